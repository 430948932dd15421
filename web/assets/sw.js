// The app shell of 다온's phone pages, kept so that they open at once. Only the shell: never a
// chart, a record or anything an API returns.
"use strict";
const SHELL = "daon-shell-3";
const FILES = ["/", "/chart", "/add", "/match", "/calendar", "/app.js", "/app.css", "/desktop.js", "/desktop.css",
  "/icon.svg",
  "/manifest.webmanifest"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(SHELL).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys().then((keys) =>
    Promise.all(keys.filter((k) => k !== SHELL).map((k) => caches.delete(k)))));
});

self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== location.origin) return;
  if (!FILES.includes(url.pathname)) return; // data always from the computer
  if (url.searchParams.has("key")) return; // pairing is the computer's to answer
  // The shell from the cache at once, refreshed from the computer behind it.
  event.respondWith(caches.open(SHELL).then(async (cache) => {
    const cached = await cache.match(url.pathname);
    const fresh = fetch(event.request).then((res) => {
      if (res.ok) cache.put(url.pathname, res.clone());
      return res;
    }).catch(() => cached);
    return cached || fresh;
  }));
});
