// 다온 in a desktop browser (1024 px and wider): the client book keeps the chart beside it, the
// arrow keys move in the list and Enter charts. Under 1024 px this does nothing and the pages
// stay the phone app. app.js draws the pages; this only arranges them.
"use strict";

(() => {
  const wide = window.matchMedia("(min-width: 1024px)");
  const page = document.body.dataset.page;
  // A chart shown in the list's pane drops its own header.
  if (window.self !== window.top) document.documentElement.classList.add("embedded");

  // Keys typed in a box are the box's, except the ones that move in the list from the search box.
  function typing(e) {
    const t = e.target;
    return t instanceof HTMLElement && (t.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(t.tagName));
  }

  function listDesk() {
    const main = document.querySelector("main");
    const list = document.getElementById("records");
    const find = document.getElementById("find");
    let pane = null;
    let empty = null;
    let selected = null; // the SEQ shown in the pane
    function ensurePane() {
      if (pane || !wide.matches) return;
      pane = document.createElement("iframe");
      pane.id = "pane";
      pane.title = "명식";
      pane.hidden = true;
      empty = document.createElement("p");
      empty.id = "pane-empty";
      empty.textContent = "명식을 고르면 여기에 보입니다. (↑↓로 옮기고 Enter로 엽니다)";
      main.append(pane, empty);
    }
    function links() {
      return [...list.querySelectorAll("li > a:first-child")];
    }
    function seqOf(a) {
      return new URL(a.href, location.href).searchParams.get("seq");
    }
    function mark() {
      for (const a of links()) {
        const on = seqOf(a) === selected;
        a.parentElement.classList.toggle("selected", on);
        if (on) a.setAttribute("aria-current", "true");
        else a.removeAttribute("aria-current");
      }
    }
    function choose(a, focus) {
      ensurePane();
      selected = seqOf(a);
      mark();
      a.parentElement.scrollIntoView({ block: "nearest" });
      if (focus) a.focus();
      if (pane) {
        pane.hidden = false;
        empty.hidden = true;
        pane.src = a.getAttribute("href");
      }
    }
    list.addEventListener("click", (e) => {
      const a = e.target.closest("li > a:first-child");
      if (!a || !wide.matches || e.ctrlKey || e.metaKey || e.shiftKey) return;
      e.preventDefault();
      choose(a, false);
    });
    // The list is drawn anew on every search: keep the chosen row marked.
    new MutationObserver(mark).observe(list, { childList: true });
    document.addEventListener("keydown", (e) => {
      if (!wide.matches) return;
      if (e.key !== "ArrowDown" && e.key !== "ArrowUp" && e.key !== "Enter") return;
      if (typing(e) && e.target !== find) return;
      const all = links();
      if (!all.length) return;
      const at = all.findIndex((a) => seqOf(a) === selected);
      if (e.key === "Enter") {
        if (at < 0) return;
        e.preventDefault();
        location.href = all[at].getAttribute("href"); // the chart on a page of its own
        return;
      }
      e.preventDefault();
      const next = at < 0 ? 0 : Math.min(all.length - 1, Math.max(0, at + (e.key === "ArrowDown" ? 1 : -1)));
      choose(all[next], e.target !== find);
    });
    wide.addEventListener("change", ensurePane);
    ensurePane();
  }

  function addDesk() {
    // Enter in a box shows the chart (명식 보기); saving stays a button of its own.
    const form = document.getElementById("add");
    const show = document.getElementById("show");
    if (!form || !show) return;
    form.addEventListener("keydown", (e) => {
      if (e.key !== "Enter" || e.isComposing || e.target.tagName === "TEXTAREA" || e.target.tagName === "BUTTON") return;
      e.preventDefault();
      show.click();
    });
  }

  function chartDesk() {
    const title = document.getElementById("title");
    const main = document.querySelector("main");
    const natal = document.getElementById("natal");
    const months = document.getElementById("months");
    if (!title || !main || !natal || !months) return;
    // Two columns where there is room: the pillars and the luck, then the readings and the rest.
    // The CSS makes the boxes no boxes at a phone's width.
    const first = natal.closest("main > *");
    const cols = document.createElement("div");
    cols.className = "cols";
    const left = document.createElement("div");
    left.className = "left";
    const side = document.createElement("div");
    side.className = "side";
    main.insertBefore(cols, first);
    for (let n = first, past = false; n; ) {
      const next = n.nextElementSibling;
      (past ? side : left).append(n);
      if (n === months) past = true;
      n = next;
    }
    cols.append(left, side);
    // The printed sheet is headed by whose chart it is.
    const set = () => main.setAttribute("data-print-title", "다온 · " + title.textContent);
    new MutationObserver(set).observe(title, { childList: true, characterData: true, subtree: true });
    set();
  }

  ({ list: listDesk, add: addDesk, chart: chartDesk })[page]?.();
})();
