// The pages of 다온 in a phone's browser. Every stored text is put in with textContent, never
// as markup, so a name is shown as the characters it is.
"use strict";

const KINDS = ["양", "음", "윤"];

function el(tag, text, cls) {
  const e = document.createElement(tag);
  if (text !== undefined) e.textContent = text;
  if (cls) e.className = cls;
  return e;
}

function birthText(b) {
  if (!b || b.length < 12) return b || "";
  return `${b.slice(0, 4)}년 ${b.slice(4, 6)}월 ${b.slice(6, 8)}일 ${b.slice(8, 10)}시 ${b.slice(10, 12)}분`;
}

// A write that reaches the computer once, even when it is sent again: every POST, PUT and DELETE
// carries a key of its own, and a resend after a dropped connection carries the same one, so the
// computer answers it with the first answer instead of adding the person twice.
function requestKey() {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes); // randomUUID needs a secure origin; this does not
  return [...bytes].map((b) => b.toString(16).padStart(2, "0")).join("");
}

async function write(url, options) {
  const headers = Object.assign({ "Idempotency-Key": requestKey() }, options.headers || {});
  for (let attempt = 0; ; attempt++) {
    try {
      return await fetch(url, Object.assign({}, options, { headers }));
    } catch (e) {
      if (attempt >= 2) throw e; // the connection failed: send the same request again
    }
  }
}

// A list answer kept with its ETag for this tab: when the book has not changed the computer
// answers 304 and the kept rows are shown.
async function fetchKept(url) {
  const kept = JSON.parse(sessionStorage.getItem("daon:" + url) || "null");
  const res = await fetch(url, kept ? { headers: { "If-None-Match": kept.etag } } : {});
  if (res.status === 304 && kept) return { ok: true, doc: kept.doc };
  if (!res.ok) return { ok: false, doc: await res.json().catch(() => ({})) };
  const doc = await res.json();
  const etag = res.headers.get("ETag");
  try {
    if (etag) sessionStorage.setItem("daon:" + url, JSON.stringify({ etag, doc }));
  } catch (e) {
    // a full store keeps nothing; the next answer comes whole
  }
  return { ok: true, doc };
}

const PAGE = 100;

async function listPage() {
  const find = document.getElementById("find");
  const sort = document.getElementById("sort");
  const list = document.getElementById("records");
  const status = document.getElementById("status");
  const more = el("button", "더 보기");
  more.type = "button";
  more.hidden = true;
  list.after(more);
  let rows = [];
  let total = 0;
  let asked = 0; // each load counts up, so that an older answer is dropped
  // 궁합: the first chart tapped waits for the second.
  let pick = null;
  function show() {
    list.replaceChildren();
    for (const r of rows) {
      const li = el("li");
      const a = el("a");
      // By SEQ: no name or birth in an address or the browser's history.
      a.href = "/chart?seq=" + r.seq;
      a.append(el("span", r.name, "name"));
      const line = el("span", birthText(r.birth), "birth");
      line.append(el("span", KINDS[r.calendar] ?? "", "kind"));
      a.append(line);
      const del = el("button", "삭제");
      del.type = "button";
      del.addEventListener("click", async () => {
        if (!confirm(`'${r.name}' (${birthText(r.birth)}) 명식을 정말로 삭제하시겠습니까?`)) return;
        const res = await write("/api/records/" + r.seq, { method: "DELETE" });
        if (res.ok) load();
        else status.textContent = "삭제하지 못했습니다.";
      });
      const match = el("button", pick && pick.seq === r.seq ? "궁합 취소" : "궁합");
      match.type = "button";
      match.addEventListener("click", () => {
        if (pick && pick.seq !== r.seq) {
          location.href = `/match?seq=${pick.seq}&with=${r.seq}`;
          return;
        }
        pick = pick ? null : r;
        show();
      });
      const edit = el("a", "고치기", "button");
      edit.href = "/add?seq=" + r.seq;
      li.append(a, edit, match, del);
      list.append(li);
    }
    more.hidden = rows.length >= total;
    status.textContent = pick
      ? `궁합: ${pick.name}과(와) 볼 명식의 "궁합"을 누르십시오.`
      : total
        ? rows.length < total ? `${total}개 중 ${rows.length}개` : `${total}개`
        : find.value.trim()
          ? "일치하는 명식이 없습니다."
          : "저장된 명식이 없습니다.";
  }
  // The book a page at a time, in the order chosen; the search language of the desktop list:
  // a name, "1980-10", "甲子", "일주:甲子", "#단골" …
  async function fetchPage(offset) {
    const params = new URLSearchParams({ offset, limit: PAGE, order: sort.value });
    if (find.value.trim()) params.set("find", find.value.trim());
    return fetchKept("/api/records?" + queryOf(params));
  }
  async function load() {
    const mine = ++asked;
    const got = await fetchPage(0);
    if (mine !== asked) return;
    if (!got.ok) {
      status.textContent = got.doc.error || "목록을 읽지 못했습니다.";
      return;
    }
    rows = got.doc.records;
    total = got.doc.total;
    show();
  }
  more.addEventListener("click", async () => {
    const mine = asked;
    const got = await fetchPage(rows.length);
    if (mine !== asked || !got.ok) return;
    rows = rows.concat(got.doc.records);
    total = got.doc.total;
    show();
  });
  find.addEventListener("input", load);
  sort.addEventListener("change", load);
  await load();
}

// %20 for a blank: the computer reads a query as an address, not as a form ('+' stays '+').
function queryOf(params) {
  return [...params].map(([k, v]) => encodeURIComponent(k) + "=" + encodeURIComponent(v)).join("&");
}

// The element of a stem or branch as the chart JSON names it, as a CSS class.
const ELEMENT_CLASS = { "木": "wood", "火": "fire", "土": "earth", "\uF90A": "metal", "水": "water" };

function tile(part, big) {
  const t = el("span", part.char, "tile el-" + (ELEMENT_CLASS[part.element] || "none"));
  if (part.displayPolarity === 1) t.classList.add("yang");
  if (big) t.classList.add("big");
  return t;
}

// The chart page is drawn from the chart JSON itself: a table of the pillars, the birth moment,
// the luck (a tap on a decade shows its years, on a year its months), the readings and the
// balance. Nothing of it is a picture.
async function chartPage() {
  const params = new URLSearchParams(location.search);
  const status = document.getElementById("status");
  const warnings = document.getElementById("warnings");
  const head = document.getElementById("head");
  const natal = document.getElementById("natal");
  const decades = document.getElementById("decades");
  const years = document.getElementById("years");
  const months = document.getElementById("months");
  const yearsTitle = document.getElementById("years-title");
  const monthsTitle = document.getElementById("months-title");
  const readings = document.getElementById("readings");
  const balance = document.getElementById("balance");
  const report = document.getElementById("report");
  async function draw() {
    const q = queryOf(params);
    document.getElementById("png").href = "/chart.png?" + q;
    document.getElementById("print").href = "/chart.pdf?" + q;
    const res = await fetch("/api/chart?" + q);
    const doc = await res.json();
    if (!res.ok) {
      status.textContent = doc.error;
      return;
    }
    const r = doc.request;
    document.getElementById("title").textContent = r.name || "명식";
    status.textContent = (doc.sky === "precise" ? "절입 기준: 천문(정밀)" : "절입 기준: 평균(기본)") +
      " · 시간 기준: " + ({ standard: "표준시", "mean-solar": "지방평균시", "true-solar": "진태양시" }[doc.basis] || doc.basis);

    // The header and where the birth moment comes from.
    const age = new Date().getFullYear() + 1 - Number(String(r.solarBirth).slice(0, 4));
    head.replaceChildren(
      el("p", `${r.name}(${r.sex === 1 ? "남" : "여"}) · 세는나이 ${age}세 · ${doc.verdict}(${doc.score})`, "who"),
      el("p", `${birthText(r.solarBirth)} (양) · 음력 ${doc.lunarDate.slice(0, 4)}.${doc.lunarDate.slice(4, 6)}.${doc.lunarDate.slice(6, 8)}${doc.lunarLeapMonth ? " (윤)" : ""}`),
    );
    const moment = el("ul", undefined, "moment");
    // At a place the clocks differ: each time says which it is on.
    const clockOf = (at) => (doc.place && at ? ` (UTC${at.slice(16)})` : "");
    moment.append(el("li", "일·시주 기준 " + doc.pillarMoment + clockOf(doc.pillarMomentAt)));
    for (const c of doc.corrections)
      moment.append(el("li", "보정 " + c.reason + (c.reason.endsWith("분") ? "" : ` ${c.minutes > 0 ? "+" : ""}${c.minutes}분`)));
    const ls = doc.luckStart;
    moment.append(el("li", `대운 시작 ${ls.years}년 ${ls.months}개월 ${ls.days}일 ${ls.hours}시간 (${ls.date})`));
    moment.append(el("li", (doc.place ? "절입(한국시) " : "절입 ") + doc.termsAround.map((t) => `${t.name} ${t.moment.slice(5)}`).join(" ~ ")));
    if (doc.place) moment.append(el("li", `출생지 ${doc.place.name || doc.place.zone} (${doc.place.zone})`));
    head.append(moment);
    warnings.replaceChildren(...(doc.warnings || []).map((w) => el("li", w)));
    warnings.hidden = !(doc.warnings || []).length;

    // The pillars: the chosen year and decade, then hour, day, month, year.
    const columns = [];
    if (doc.years && params.get("year") !== null) columns.push(["세운", doc.years[Number(params.get("year"))]]);
    if (doc.years) columns.push(["대운", doc.decades[Number(params.get("decade"))]]);
    for (const [title, key] of [["시주", "hour"], ["일주", "day"], ["월주", "month"], ["연주", "year"]])
      columns.push([title, doc.natal[key]]);
    // The pillars that change within the birth time's uncertainty, marked as the window marks them.
    const hanging = new Set((doc.boundaries || []).filter((b) => b.minutes <= doc.uncertainty).map((b) => b.pillar));
    const rows = [
      ["", (t, p, i) => el("th", t, i >= columns.length - 4 && hanging.has(["hour", "day", "month", "year"][i - columns.length + 4]) ? "hanging" : "")],
      ["십신", (t, p) => el("td", p.stem.tenGod)],
      ["천간", (t, p) => { const c = el("td"); c.append(tile(p.stem, true)); return c; }],
      ["지지", (t, p) => { const c = el("td"); c.append(tile(p.branch, true)); return c; }],
      ["십신", (t, p) => el("td", p.branch.tenGod)],
      ["지장간", (t, p) => el("td", p.branch.hiddenStems)],
      ["운성", (t, p) => el("td", p.branch.stage)],
      ["납음", (t, p) => el("td", p.nabeum)],
      ["12신살", (t, p) => el("td", p.twelveStars[doc.readingOptions.starBasis === "day" ? "byDay" : "byYear"])],
      ["신살", (t, p) => el("td", (p.stars || []).join(" "), "stars")],
    ];
    natal.replaceChildren();
    for (const [label, cell] of rows) {
      const tr = el("tr");
      tr.append(el("th", label, "label"));
      columns.forEach(([title, p], i) => tr.append(p ? cell(title, p, i) : el("td")));
      natal.append(tr);
    }

    // The luck: decades, the chosen decade's years, the chosen year's months.
    function luckButton(text, chosen, current, onTap) {
      const b = el("button", text);
      b.type = "button";
      b.className = [chosen ? "chosen" : "", current ? "current" : ""].filter(Boolean).join(" ");
      b.addEventListener("click", onTap);
      return b;
    }
    decades.replaceChildren(...doc.decades.map((d, k) =>
      luckButton(`${d.startAge} ${d.pillar}`, String(k) === params.get("decade"), d.current, () => {
        if (String(k) === params.get("decade")) params.delete("decade"); else params.set("decade", k);
        params.delete("year");
        history.pushState(null, "", "?" + queryOf(params));
        draw();
      })));
    yearsTitle.hidden = !doc.years;
    years.replaceChildren(...(doc.years || []).map((y, k) =>
      luckButton(`${y.year} ${y.pillar}`, String(k) === params.get("year"), y.current, () => {
        if (String(k) === params.get("year")) params.delete("year"); else params.set("year", k);
        history.pushState(null, "", "?" + queryOf(params));
        draw();
      })));
    monthsTitle.hidden = !doc.months;
    months.replaceChildren(...(doc.months || []).map((m) => el("span", `${m.month}월 ${m.pillar}`, "month")));

    // The readings beside the chart.
    const NAMES = { hour: "시", day: "일", month: "월", year: "연", luck: "운" };
    const list = el("ul");
    list.append(el("li", `공망: 일 ${doc.gongmang.day.join("")} · 연 ${doc.gongmang.year.join("")}`));
    list.append(el("li", `태원 ${doc.taewon} · 명궁 ${doc.myeonggung} · 신궁 ${doc.singung}`));
    if (doc.sowoon.length) list.append(el("li", "소운: " + doc.sowoon.map((s) => `${s.age}세 ${s.pillar}`).join(" · ")));
    const relation = (x) => `${x.kind} ${x.positions.map((p) => NAMES[p]).join("·")} ${x.chars}${x.makes ? "→" + x.makes : ""}`;
    list.append(el("li", "관계: " + (doc.relations.map(relation).join(" · ") || "없음")));
    const chosen = doc.years && doc.decades[Number(params.get("decade"))];
    if (chosen) list.append(el("li", `대운 ${chosen.pillar}: ` + (chosen.relations.map(relation).join(" · ") || "없음")));
    list.append(el("li", `점수 ${doc.score} = ` + doc.scoreParts.map((p) => `${NAMES[p.position]}${p.part === "stem" ? "간" : "지"} ${p.points}`).join(" + ")));
    readings.replaceChildren(list);

    // The balance as bars in the elements' colours.
    const KEYS = [["목", "wood"], ["화", "fire"], ["토", "earth"], ["금", "metal"], ["수", "water"]];
    const bars = el("div", undefined, "bars");
    for (const [name, cls] of KEYS) {
      const n = doc.balance.elements[name];
      const bar = el("div", undefined, "bar");
      const fill = el("span", undefined, "fill el-" + cls);
      fill.style.height = `${(n / 8) * 100}%`;
      bar.append(el("span", String(n), "count"), fill, el("span", `${name} ${doc.balance.elementsWeighted[name].toFixed(1)}`, "name"));
      bars.append(bar);
    }
    const gods = el("p", Object.entries(doc.balance.tenGods).map(([k, v]) => `${k} ${v}`).join(" · "));
    balance.replaceChildren(bars, gods);

    const text = await fetch("/api/report?" + q);
    report.textContent = text.ok ? await text.text() : "";
  }
  window.addEventListener("popstate", () => {
    for (const k of ["decade", "year"]) params.delete(k);
    for (const [k, v] of new URLSearchParams(location.search)) params.set(k, v);
    draw();
  });
  await draw();
}

function addPage() {
  const form = document.getElementById("add");
  const error = document.getElementById("error");
  const preview = document.getElementById("preview");
  // Editing a saved chart: /add?seq=N (its SEQ only in the address).
  const seq = new URLSearchParams(location.search).get("seq");
  // The place box offers the places whose name begins with what is typed.
  const placeBox = form.elements.place;
  const options = document.getElementById("places");
  let found = [];
  let storedPlace = null;
  // A place brings its own longitude minutes: the region list waits at 기준시 while one is named.
  const regionBox = form.elements.region;
  function placeNamed() {
    const named = placeBox.value.trim() !== "";
    if (regionBox) {
      if (named) regionBox.value = "0";
      regionBox.disabled = named;
    }
  }
  placeBox.addEventListener("input", async () => {
    storedPlace = null;
    placeNamed();
    const q = placeBox.value.trim();
    if (!q) return;
    const res = await fetch("/api/places?q=" + encodeURIComponent(q));
    if (!res.ok) return;
    found = await res.json();
    options.replaceChildren(...found.map((p) => {
      const o = el("option");
      o.value = p.name;
      o.label = `${p.region}, ${p.country}`;
      return o;
    }));
  });
  // The form as the request body; an error message instead when it cannot be one.
  function body() {
    const f = new FormData(form);
    const b = { name: f.get("name"), birth: f.get("birth") };
    // The coded fields are the page's lists marked data-code (their default), as the server wrote them.
    for (const s of form.querySelectorAll("select[data-code]")) b[s.name] = Number(f.get(s.name) ?? s.dataset.code);
    const placeName = (f.get("place") || "").trim();
    if (placeName) {
      const p = storedPlace && storedPlace.name === placeName ? storedPlace : found.find((x) => x.name === placeName);
      if (!p) return `'${placeName}'(으)로 시작하는 곳이 없습니다.`;
      Object.assign(b, { place: p.name, zone: p.zone, longitude: p.longitude, latitude: p.latitude });
    }
    if (f.get("basis") !== "standard") b.basis = f.get("basis");
    if (f.get("fold") === "later") b.fold = "later";
    if (f.get("sky")) b.sky = f.get("sky");
    if (f.get("lunar")) b.lunar = f.get("lunar");
    b.memo = f.get("memo") || "";
    b.tags = (f.get("tags") || "").split(",").map((t) => t.trim()).filter(Boolean);
    if (!String(b.name || "").trim()) return "성명을 입력해 주세요.";
    return b;
  }
  // The tag of the saved chart the form holds (its ETag), sent back as If-Match.
  let etag = null;
  function fill(r, tag) {
    etag = tag;
    form.elements.name.value = r.name;
    form.elements.birth.value = r.birth;
    for (const s of form.querySelectorAll("select[data-code]")) if (r[s.name] != null) s.value = r[s.name];
    storedPlace = r.place || null;
    form.elements.place.value = r.place ? r.place.name || "" : "";
    if (r.place) form.elements.basis.value = r.place.basis;
    form.elements.fold.value = (r.place && r.place.fold) || "earlier";
    placeNamed();
    form.elements.memo.value = r.memo || "";
    form.elements.tags.value = (r.tags || []).join(", ");
  }
  async function send(url, method) {
    const b = body();
    if (typeof b === "string") {
      error.textContent = b;
      return null;
    }
    error.textContent = "";
    const headers = { "Content-Type": "application/json" };
    // An edit is made from the revision the form was filled from.
    if (method === "PUT" && etag) headers["If-Match"] = etag;
    const res = await write(url, { method, headers, body: JSON.stringify(b) });
    const doc = await res.json().catch(() => ({}));
    if (res.status === 412 && doc.record) {
      // Saved elsewhere since: the form shows what is stored now, and says why.
      fill(doc.record, res.headers.get("ETag"));
      error.textContent = doc.error || "다른 곳에서 고쳐진 명식이라 다시 불러왔습니다.";
      return null;
    }
    if (!res.ok) {
      error.textContent = doc.error || "저장하지 못했습니다.";
      return null;
    }
    return doc;
  }
  // The chart before saving: its pillars and warnings.
  document.getElementById("show").addEventListener("click", async () => {
    const doc = await send("/api/chart", "POST");
    if (!doc) return;
    const row = el("div", undefined, "pillars-preview");
    for (const key of ["hour", "day", "month", "year"]) {
      const p = doc.natal[key];
      const col = el("div");
      col.append(tile(p.stem, true), tile(p.branch, true));
      row.append(col);
    }
    preview.replaceChildren(row, ...(doc.warnings || []).map((w) => el("p", w, "warning")));
  });
  // A new chart starts on the program's time basis (one setting for every surface).
  if (!seq)
    fetch("/api/settings").then(async (res) => {
      if (res.ok) form.elements.basis.value = (await res.json()).basis;
    });
  if (seq) {
    document.querySelector("h1").textContent = "명식 고치기";
    form.querySelector("button[type=submit]").textContent = "고쳐 저장";
    fetch("/api/records/" + encodeURIComponent(seq)).then(async (res) => {
      if (!res.ok) {
        error.textContent = "없는 명식입니다.";
        return;
      }
      fill(await res.json(), res.headers.get("ETag"));
    });
  }
  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    const saved = seq ? await send("/api/records/" + encodeURIComponent(seq), "PUT")
                      : await send("/api/records", "POST");
    // The chart just saved, by its SEQ.
    if (saved) location.href = saved.seq ? "/chart?seq=" + saved.seq : "/";
  });
  // Saving waits for this script: the form itself would send the birth as a plain form.
  form.querySelector("button[type=submit]").disabled = false;
}

async function matchPage() {
  const params = new URLSearchParams(location.search);
  const status = document.getElementById("status");
  const res = await fetch("/api/match?" + params.toString());
  const doc = await res.json();
  if (!res.ok) {
    status.textContent = doc.error;
    return;
  }
  const people = document.getElementById("people");
  for (const [label, p] of [["A", doc.a], ["B", doc.b]]) {
    const card = el("div", undefined, "person");
    card.append(el("strong", `${label} ${p.name} (${p.sex === 1 ? "남" : "여"})`));
    card.append(el("span", birthText(p.birth) + " " + (KINDS[p.calendar] ?? ""), "birth"));
    card.append(el("span", p.pillars.join(" "), "pillars"));
    people.append(card);
  }
  document.getElementById("masters").textContent =
    `일간: A에게 B는 ${doc.dayMasters.aToB}, B에게 A는 ${doc.dayMasters.bToA}`;
  const NAMES = { hour: "시", day: "일", month: "월", year: "연" };
  const relations = document.getElementById("relations");
  for (const r of doc.relations)
    relations.append(
      el("li", `${r.kind} · A ${NAMES[r.a]} ${r.chars.slice(0, 1)} · B ${NAMES[r.b]} ${r.chars.slice(1)}` +
        (r.makes ? ` → ${r.makes}` : "")),
    );
  if (!doc.relations.length) relations.append(el("li", "없음"));
  const elements = document.getElementById("elements");
  const line = (b) => Object.entries(b).map(([k, v]) => `${k}${v}`).join(" ");
  elements.append(el("li", "A " + line(doc.balance.a)), el("li", "B " + line(doc.balance.b)));
  elements.append(el("li", "A의 약한 오행을 B가 채움: " + (doc.supplied.aFromB.join(", ") || "없음")));
  elements.append(el("li", "B의 약한 오행을 A가 채움: " + (doc.supplied.bFromA.join(", ") || "없음")));
}

// The 만세력: a month of day pillars in the element colours with lunar dates and the terms; the
// buttons (or a swipe) move a month; a tapped day opens the chart of 12:00 that day.
async function calendarPage() {
  const grid = document.getElementById("grid");
  const terms = document.getElementById("terms");
  const status = document.getElementById("status");
  const monthBox = document.getElementById("month");
  const sky = document.getElementById("sky");
  const lunar = document.getElementById("lunar");
  const now = new Date();
  let year = now.getFullYear();
  let month = now.getMonth() + 1;
  async function draw() {
    monthBox.value = `${String(year).padStart(4, "0")}-${String(month).padStart(2, "0")}`;
    const q = `year=${year}&month=${month}` + (sky.value ? `&sky=${sky.value}` : "") +
      (lunar.value ? `&lunar=${lunar.value}` : "");
    const res = await fetch("/api/calendar?" + q);
    const doc = await res.json();
    if (!res.ok) {
      status.textContent = doc.error;
      return;
    }
    status.textContent = `${doc.yearPillar}년 · 절입 기준: ${doc.sky === "precise" ? "천문(정밀)" : "평균"}`;
    const head = el("tr");
    for (const d of ["일", "월", "화", "수", "목", "금", "토"]) head.append(el("th", d));
    const rows = [head];
    let tr = el("tr");
    for (let i = 0; i < doc.days[0].weekday; ++i) tr.append(el("td"));
    for (const d of doc.days) {
      const td = el("td");
      const a = el("a");
      a.href = `/chart?birth=${String(year).padStart(4, "0")}${String(month).padStart(2, "0")}${String(d.day).padStart(2, "0")}1200`;
      a.append(el("span", String(d.day), "day" + (d.weekday === 0 ? " sunday" : "")));
      const p = el("span", undefined, "pillar");
      p.append(el("span", d.pillar.slice(0, 1), "el-" + ELEMENT_CLASS[d.stemElement]),
        el("span", d.pillar.slice(1), "el-" + ELEMENT_CLASS[d.branchElement]));
      a.append(p, el("span", d.lunar, "lunar"));
      td.append(a);
      tr.append(td);
      if (d.weekday === 6) {
        rows.push(tr);
        tr = el("tr");
      }
    }
    if (tr.children.length) rows.push(tr);
    grid.replaceChildren(...rows);
    terms.replaceChildren(...doc.terms.map((t) => el("li", `${t.name} ${t.moment.slice(5)}`)));
  }
  function move(by) {
    month += by;
    if (month < 1) { month = 12; --year; }
    if (month > 12) { month = 1; ++year; }
    draw();
  }
  document.getElementById("prev").addEventListener("click", () => move(-1));
  document.getElementById("next").addEventListener("click", () => move(1));
  monthBox.addEventListener("change", () => {
    const [y, m] = monthBox.value.split("-").map(Number);
    if (y && m) { year = y; month = m; draw(); }
  });
  sky.addEventListener("change", draw);
  lunar.addEventListener("change", draw);
  let startX = null;
  grid.addEventListener("touchstart", (e) => { startX = e.touches[0].clientX; });
  grid.addEventListener("touchend", (e) => {
    if (startX === null) return;
    const dx = e.changedTouches[0].clientX - startX;
    if (Math.abs(dx) > 60) move(dx < 0 ? 1 : -1);
    startX = null;
  });
  await draw();
}

const pages = { list: listPage, chart: chartPage, add: addPage, match: matchPage, calendar: calendarPage };
// The app shell opens at once next time (where the browser allows a service worker).
if ("serviceWorker" in navigator) navigator.serviceWorker.register("/sw.js").catch(() => {});
pages[document.body.dataset.page]?.();
