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

function birthText(b, hourKnown) {
  if (!b || b.length < 12) return b || "";
  if (hourKnown === false) return `${b.slice(0, 4)}년 ${b.slice(4, 6)}월 ${b.slice(6, 8)}일 시간 모름`;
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
      const line = el("span", birthText(r.birth, r.hourKnown), "birth");
      line.append(el("span", KINDS[r.calendar] ?? "", "kind"));
      a.append(line);
      const del = el("button", "삭제");
      del.type = "button";
      del.addEventListener("click", async () => {
        if (!confirm(`'${r.name}' (${birthText(r.birth, r.hourKnown)}) 명식을 정말로 삭제하시겠습니까?`)) return;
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
  // The decade and year that hold today are opened on first view (an address that names a
  // decade keeps it).
  let firstView = !params.has("decade");
  // Answers may come back in another order than asked (the computer answers on several
  // workers): only the newest draw shows what it got.
  let drawn = 0;
  async function draw() {
    const mine = ++drawn;
    const q = queryOf(params);
    document.getElementById("png").href = "/chart.png?" + q;
    document.getElementById("print").href = "/chart.pdf?" + q;
    document.getElementById("sheet").href = "/api/sheet.pdf?" + q;
    // A saved chart's sheet may list its consultations on the notes page, when chosen.
    const withHistory = document.getElementById("sheet-history");
    if (withHistory) {
      document.getElementById("sheet-history-box").hidden = !params.has("seq");
      const setSheet = () => {
        document.getElementById("sheet").href = "/api/sheet.pdf?" + q +
          (withHistory.checked && params.has("seq") ? "&history=1" : "");
      };
      withHistory.onchange = setSheet;
      setSheet();
    }
    const res = await fetch("/api/chart?" + q);
    const doc = await res.json();
    if (mine !== drawn) return;
    if (!res.ok) {
      status.textContent = doc.error;
      return;
    }
    if (firstView) {
      firstView = false;
      const now = doc.currentLuck;
      if (now && now.decade !== undefined) {
        params.set("decade", now.decade);
        if (now.year !== undefined) params.set("year", now.year);
        history.replaceState(null, "", "?" + queryOf(params));
        return draw();
      }
    }
    const r = doc.request;
    document.getElementById("title").textContent = r.name || "명식";
    status.textContent = (doc.sky === "precise" ? "절입 기준: 천문(정밀)" : "절입 기준: 평균(기본)") +
      " · 시간 기준: " + ({ standard: "표준시", "mean-solar": "지방평균시", "true-solar": "진태양시" }[doc.basis] || doc.basis);

    // The header and where the birth moment comes from.
    const age = new Date().getFullYear() + 1 - Number(String(r.solarBirth).slice(0, 4));
    head.replaceChildren(
      el("p", `${r.name}(${r.sex === 1 ? "남" : "여"}) · 세는나이 ${age}세 · ${doc.verdict}(${doc.score})`, "who"),
      el("p", `${birthText(r.solarBirth, r.hourKnown)} (양) · 음력 ${doc.lunarDate.slice(0, 4)}.${doc.lunarDate.slice(4, 6)}.${doc.lunarDate.slice(6, 8)}${doc.lunarLeapMonth ? " (윤)" : ""}`),
    );
    const moment = el("ul", undefined, "moment");
    // At a place the clocks differ: each time says which it is on.
    const clockOf = (at) => (doc.place && at ? ` (UTC${at.slice(16)})` : "");
    // Without the hour the moment read is noon of the day: it gives the day pillar only.
    moment.append(el("li", (r.hourKnown === false ? "일주 기준(정오) " : "일·시주 기준 ") + doc.pillarMoment + clockOf(doc.pillarMomentAt)));
    for (const c of doc.corrections)
      moment.append(el("li", "보정 " + c.reason + (c.reason.endsWith("분") ? "" : ` ${c.minutes > 0 ? "+" : ""}${c.minutes}분`)));
    const ls = doc.luckStart;
    moment.append(el("li", `정확한 대운 시작 ${ls.date} (${ls.years}년 ${ls.months}개월 ${ls.days}일 ${ls.hours}시간)`));
    if (ls.note) moment.append(el("li", ls.note));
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
      // An hour not known: its column says so under its title and is empty below.
      columns.forEach(([title, p], i) => tr.append(
        !p ? el("td")
          : p.hourKnown === false && label ? el("td", label === "천간" ? "시간 모름" : "", "unknown")
          : cell(title, p, i)));
      natal.append(tr);
    }

    // The luck: decades, the chosen decade's years, the chosen year's months; each with its ten
    // gods (stem/branch), twelve stage and relations to the chart, as the desktop reads them.
    const NAMES = { hour: "시", day: "일", month: "월", year: "연", luck: "운" };
    const relationShort = (x) => `${x.kind} ${x.positions.filter((p) => p !== "luck").map((p) => NAMES[p]).join("·")}`;
    function luckLines(head, p, stage, related = true) {
      const lines = [el("span", head, "head"), el("span", p.pillar, "pillar"),
        el("span", `${p.stem.tenGod}/${p.branch.tenGod}`, "gods")];
      if (stage) lines.push(el("span", stage, "stage"));
      if (related && p.relations) lines.push(el("span", p.relations.map(relationShort).join(", "), "relations"));
      return lines;
    }
    function luckButton(lines, chosen, current, onTap) {
      const b = el("button");
      b.append(...lines);
      b.type = "button";
      b.className = [chosen ? "chosen" : "", current ? "current" : ""].filter(Boolean).join(" ");
      b.addEventListener("click", onTap);
      return b;
    }
    decades.replaceChildren(...doc.decades.map((d, k) =>
      luckButton(luckLines(`${d.startAge} · ${d.startYear}`, d, d.branch.stage, false), String(k) === params.get("decade"), d.current, () => {
        if (String(k) === params.get("decade")) params.delete("decade"); else params.set("decade", k);
        params.delete("year");
        history.pushState(null, "", "?" + queryOf(params));
        draw();
      })));
    yearsTitle.hidden = !doc.years;
    years.replaceChildren(...(doc.years || []).map((y, k) =>
      luckButton(luckLines(`${y.year}`, y, y.branch.stage), String(k) === params.get("year"), y.current, () => {
        if (String(k) === params.get("year")) params.delete("year"); else params.set("year", k);
        history.pushState(null, "", "?" + queryOf(params));
        draw();
      })));
    monthsTitle.hidden = !doc.months;
    months.replaceChildren(...(doc.months || []).map((m) => {
      const cell = el("span", undefined, "month");
      cell.append(...luckLines(`${m.month}월`, m, m.stage));
      return cell;
    }));

    // The readings beside the chart.
    const list = el("ul");
    list.append(el("li", `공망: 일 ${doc.gongmang.day.join("")} · 연 ${doc.gongmang.year.join("")}`));
    list.append(el("li", `태원 ${doc.taewon} · 명궁 ${doc.myeonggung ?? "시간 모름"} · 신궁 ${doc.singung ?? "시간 모름"}`));
    if (doc.sowoon.length) list.append(el("li", "소운: " + doc.sowoon.map((s) => `${s.age}세 ${s.pillar}`).join(" · ")));
    const relation = (x) => `${x.kind} ${x.positions.map((p) => NAMES[p]).join("·")} ${x.chars}${x.makes ? "→" + x.makes : ""}`;
    list.append(el("li", "관계: " + (doc.relations.map(relation).join(" · ") || "없음")));
    const chosen = doc.years && doc.decades[Number(params.get("decade"))];
    if (chosen) list.append(el("li", `대운 ${chosen.pillar}: ` + (chosen.relations.map(relation).join(" · ") || "없음")));
    const year = doc.months && doc.years[Number(params.get("year"))];
    if (year) list.append(el("li", `세운 ${year.pillar}(${year.year}): ` + (year.relations.map(relation).join(" · ") || "없음")));
    list.append(el("li", `점수 ${doc.score} = ` + doc.scoreParts.map((p) => `${NAMES[p.position]}${p.part === "stem" ? "간" : "지"} ${p.points}`).join(" + ")));
    // What a practitioner reads next; the 격국 and the 용신 are hints named by their method.
    if (doc.saryeong) {
      const s = doc.saryeong;
      const days = Math.floor(s.daysElapsed);
      const hours = Math.floor((s.daysElapsed - days) * 24);
      list.append(el("li", `사령: ${s.stem} (${s.part}) · ${s.month}월 절입 후 ${days}일 ${hours}시간`));
    }
    if (doc.gyeokguk) {
      const g = doc.gyeokguk;
      list.append(el("li", `격국: ${g.name} (${g.rule})` + (g.other ? ` · 달리 보면 ${g.other.name} (${g.other.rule})` : "")));
    }
    if (doc.yongsin) {
      const e = doc.yongsin.eokbu, j = doc.yongsin.johu;
      list.append(el("li", `용신 힌트(억부): ` + (e.stems.length ? e.stems.join(" ") + " · " : "") + e.reason));
      list.append(el("li", `용신 힌트(조후): ${j.stems.join(" ")} · ${j.reason}`));
    }
    if (doc.samjae) {
      const now = doc.samjae.years.filter((y) => y.current).map((y) => `${y.year} ${y.kind}`);
      list.append(el("li", `삼재: ${doc.samjae.branches.join("")}년` + (now.length ? " · 이번 대운: " + now.join(", ") : "")));
    }
    if (doc.sinsal) {
      list.append(el("li", "신살: " + (doc.sinsal.map((x) => `${NAMES[x.position]}${x.char} ${x.name}(${x.basis})`).join(" · ") || "없음")));
    }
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

    // The readable summary; the compact report stays at /api/report without a format.
    const text = await fetch("/api/report?format=summary&" + q);
    const summary = text.ok ? await text.text() : "";
    if (mine === drawn) report.textContent = summary;
  }
  window.addEventListener("popstate", () => {
    firstView = false;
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
    // 시간 모름: the date alone (its first 8 digits); the chart has three pillars.
    if (f.get("hourUnknown")) {
      b.birth = String(b.birth || "").slice(0, 8);
      b.hourKnown = false;
    }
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
    if (form.elements.phone) b.phone = (f.get("phone") || "").trim();
    if (form.elements.email) b.email = (f.get("email") || "").trim();
    b.tags = (f.get("tags") || "").split(",").map((t) => t.trim()).filter(Boolean);
    if (!String(b.name || "").trim()) return "성명을 입력해 주세요.";
    return b;
  }
  // The tag of the saved chart the form holds (its ETag), sent back as If-Match.
  let etag = null;
  function fill(r, tag) {
    etag = tag;
    form.elements.name.value = r.name;
    form.elements.birth.value = r.hourKnown === false ? r.birth.slice(0, 8) : r.birth;
    form.elements.hourUnknown.checked = r.hourKnown === false;
    for (const s of form.querySelectorAll("select[data-code]")) if (r[s.name] != null) s.value = r[s.name];
    storedPlace = r.place || null;
    form.elements.place.value = r.place ? r.place.name || "" : "";
    if (r.place) form.elements.basis.value = r.place.basis;
    form.elements.fold.value = (r.place && r.place.fold) || "earlier";
    placeNamed();
    form.elements.memo.value = r.memo || "";
    if (form.elements.phone) form.elements.phone.value = r.phone || "";
    if (form.elements.email) form.elements.email.value = r.email || "";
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
      if (p.hourKnown === false) col.append(el("span", "시간 모름", "unknown"));
      else col.append(tile(p.stem, true), tile(p.branch, true));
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
    card.append(el("span", birthText(p.birth, p.hourKnown) + " " + (KINDS[p.calendar] ?? ""), "birth"));
    // Each pillar under its position; an hour not known shows as such.
    const NAMES4 = ["시", "일", "월", "연"];
    card.append(el("span", p.pillars.map((x, i) => `${NAMES4[i]} ${x || "모름"}`).join(" · "), "pillars"));
    people.append(card);
  }
  document.getElementById("masters").textContent =
    `일간: A에게 B는 ${doc.dayMasters.aToB}, B에게 A는 ${doc.dayMasters.bToA}`;
  const NAMES = { hour: "시", day: "일", month: "월", year: "연" };
  const s = doc.summary;
  document.getElementById("summary").textContent = `조화 ${s.harmony} · 긴장 ${s.tension}: ${s.verdict}`;
  const kind = (r) => r.kind + (r.makes ? `(${r.makes})` : "");
  const group = (id, g) => {
    const list = document.getElementById(id);
    list.append(el("li", `A ${g.a} · B ${g.b}: ` + (g.relations.map(kind).join(", ") || "없음")));
  };
  group("dayMasters", s.dayMasters);
  group("spousePalaces", s.spousePalaces);
  group("yearBranches", s.yearBranches);
  const decade = (d) => (d ? `${d.pillar} 대운(${d.startAge}세부터)` : "대운 밖");
  document.getElementById("decades").append(
    el("li", `${s.year}년: A ${decade(s.decades.a)} · B ${decade(s.decades.b)}` +
      (s.decades.a && s.decades.b ? ": " + (s.decades.relations.map(kind).join(", ") || "없음") : "")));
  const relations = document.getElementById("relations");
  for (const r of s.others)
    relations.append(
      el("li", `${kind(r)} ${r.chars}: ` + r.pairs.map(([a, b]) => `A${NAMES[a]}·B${NAMES[b]}`).join(", ")),
    );
  if (!s.others.length) relations.append(el("li", "없음"));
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
  let drawn = 0; // only the newest month asked for is shown
  async function draw() {
    const mine = ++drawn;
    monthBox.value = `${String(year).padStart(4, "0")}-${String(month).padStart(2, "0")}`;
    const q = `year=${year}&month=${month}` + (sky.value ? `&sky=${sky.value}` : "") +
      (lunar.value ? `&lunar=${lunar.value}` : "");
    const res = await fetch("/api/calendar?" + q);
    const doc = await res.json();
    if (mine !== drawn) return;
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

// A saved chart's consultations under its chart (/chart?seq=N): newest first, and a form to add
// one (the day defaults to today).
async function historySection() {
  const seq = new URLSearchParams(location.search).get("seq");
  const section = document.getElementById("consultations");
  if (!seq || !section) return;
  const list = document.getElementById("history");
  const form = document.getElementById("consult");
  const error = document.getElementById("consult-error");
  const url = "/api/records/" + encodeURIComponent(seq) + "/history";
  const today = () => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  };
  function show(entries) {
    list.replaceChildren(...entries.map((c) => {
      const li = el("li");
      li.append(el("span", c.date, "date"), el("p", c.text, "text"));
      return li;
    }));
    if (!entries.length) list.append(el("li", "상담 기록이 없습니다.", "empty"));
  }
  const res = await fetch(url);
  if (!res.ok) return;
  section.hidden = false;
  form.elements.date.value = today();
  show(await res.json());
  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    const text = form.elements.text.value;
    if (!text.trim()) {
      error.textContent = "상담 내용을 입력해 주세요.";
      return;
    }
    const sent = await write(url, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ date: form.elements.date.value || today(), text }),
    });
    const doc = await sent.json().catch(() => ({}));
    if (!sent.ok) {
      error.textContent = doc.error || "추가하지 못했습니다.";
      return;
    }
    error.textContent = "";
    form.elements.text.value = "";
    show(doc);
  });
}
if (document.body.dataset.page === "chart") historySection();

const pages = { list: listPage, chart: chartPage, add: addPage, match: matchPage, calendar: calendarPage };
// The app shell opens at once next time (where the browser allows a service worker).
if ("serviceWorker" in navigator) navigator.serviceWorker.register("/sw.js").catch(() => {});
pages[document.body.dataset.page]?.();
