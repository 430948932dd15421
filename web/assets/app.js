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

function chartQuery(r) {
  const q = new URLSearchParams();
  for (const k of ["name", "birth", "calendar", "sex", "yaja", "method", "region"])
    if (r[k] !== null && r[k] !== undefined) q.set(k, r[k]);
  // The place and basis the chart was saved with.
  if (r.place)
    for (const k of ["zone", "longitude", "latitude", "basis"])
      if (r.place[k] !== undefined) q.set(k, r.place[k]);
  if (r.place && r.place.name) q.set("place", r.place.name);
  return q;
}

async function listPage() {
  const find = document.getElementById("find");
  const sort = document.getElementById("sort");
  const list = document.getElementById("records");
  const status = document.getElementById("status");
  let rows = [];
  // 궁합: the first chart tapped waits for the second.
  let pick = null;
  const compare = {
    name: (a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : a.seq - b.seq),
    birth: (a, b) => (a.birth < b.birth ? -1 : a.birth > b.birth ? 1 : a.seq - b.seq),
    calendar: (a, b) => (a.calendar ?? 9) - (b.calendar ?? 9) || a.seq - b.seq,
  };
  function show() {
    list.replaceChildren();
    const sorted = rows.slice().sort(compare[sort.value]);
    for (const r of sorted) {
      const li = el("li");
      const a = el("a");
      a.href = "/chart?" + chartQuery(r).toString();
      a.append(el("span", r.name, "name"));
      const line = el("span", birthText(r.birth), "birth");
      line.append(el("span", KINDS[r.calendar] ?? "", "kind"));
      a.append(line);
      const del = el("button", "삭제");
      del.type = "button";
      del.addEventListener("click", async () => {
        if (!confirm("정말로 삭제하시겠습니까?")) return;
        const res = await fetch("/api/records/" + r.seq, { method: "DELETE" });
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
      li.append(a, match, del);
      list.append(li);
    }
    status.textContent = pick
      ? `궁합: ${pick.name}과(와) 볼 명식의 "궁합"을 누르십시오.`
      : rows.length
        ? `${rows.length}개`
        : find.value.trim()
          ? "일치하는 명식이 없습니다."
          : "저장된 명식이 없습니다.";
  }
  async function load() {
    // The search language of the desktop list: a name, "1980-10", "甲子", "일주:甲子", "#단골" …
    const q = find.value.trim() ? "?find=" + encodeURIComponent(find.value.trim()) : "";
    const res = await fetch("/api/records" + q);
    if (!res.ok) {
      status.textContent = (await res.json().catch(() => ({}))).error || "목록을 읽지 못했습니다.";
      return;
    }
    rows = await res.json();
    show();
  }
  find.addEventListener("input", load);
  sort.addEventListener("change", show);
  await load();
}

async function chartPage() {
  const params = new URLSearchParams(location.search);
  const img = document.getElementById("chart");
  const decades = document.getElementById("decades");
  const years = document.getElementById("years");
  const yearsTitle = document.getElementById("years-title");
  const report = document.getElementById("report");
  const status = document.getElementById("status");
  const warnings = document.getElementById("warnings");
  document.getElementById("title").textContent = params.get("name") || "명식";
  async function draw() {
    const q = params.toString();
    img.src = "/chart.svg?" + q;
    document.getElementById("print").href = "/chart.pdf?" + q;
    const res = await fetch("/api/chart?" + q);
    const doc = await res.json();
    if (!res.ok) {
      status.textContent = doc.error;
      img.removeAttribute("src");
      return;
    }
    // Which sky the chart follows: the program's one choice unless the address names one.
    status.textContent = doc.sky === "precise" ? "절입 기준: 천문(정밀)" : "절입 기준: 평균(기본)";
    // Pillars that change within the birth time's uncertainty, and the other sky's pillars.
    warnings.replaceChildren(...(doc.warnings || []).map((w) => el("li", w)));
    warnings.hidden = !(doc.warnings || []).length;
    decades.replaceChildren();
    doc.decades.forEach((d, k) => {
      const b = el("button", `${d.startAge} ${d.pillar}${d.current ? " (지금)" : ""}`);
      b.type = "button";
      // The chosen one filled, today's one framed.
      b.className = [String(k) === params.get("decade") ? "chosen" : "", d.current ? "current" : ""]
        .filter(Boolean).join(" ");
      b.addEventListener("click", () => {
        params.set("decade", k);
        params.delete("year");
        draw();
      });
      decades.append(b);
    });
    years.replaceChildren();
    yearsTitle.hidden = !doc.years;
    (doc.years || []).forEach((y, k) => {
      const b = el("button", `${y.year} ${y.pillar}${y.current ? " (올해)" : ""}`);
      b.type = "button";
      b.className = [String(k) === params.get("year") ? "chosen" : "", y.current ? "current" : ""]
        .filter(Boolean).join(" ");
      b.addEventListener("click", () => {
        params.set("year", k);
        draw();
      });
      years.append(b);
    });
    const text = await fetch("/api/report?" + q);
    report.textContent = text.ok ? await text.text() : "";
  }
  await draw();
}

function addPage() {
  const form = document.getElementById("add");
  const error = document.getElementById("error");
  // The place box offers the places whose name begins with what is typed.
  const placeBox = form.elements.place;
  const options = document.getElementById("places");
  let found = [];
  placeBox.addEventListener("input", async () => {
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
  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    const f = new FormData(form);
    const body = { name: f.get("name"), birth: f.get("birth") };
    for (const k of ["calendar", "sex", "yaja", "method", "region"]) body[k] = Number(f.get(k));
    const placeName = (f.get("place") || "").trim();
    if (placeName) {
      const p = found.find((x) => x.name === placeName);
      if (!p) {
        error.textContent = `'${placeName}'(으)로 시작하는 곳이 없습니다.`;
        return;
      }
      Object.assign(body, { place: p.name, zone: p.zone, longitude: p.longitude, latitude: p.latitude });
    }
    if (f.get("basis") !== "standard") body.basis = f.get("basis");
    const res = await fetch("/api/records", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
    });
    if (res.status === 201) {
      location.href = "/";
      return;
    }
    error.textContent = (await res.json().catch(() => ({}))).error || "저장하지 못했습니다.";
  });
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

const pages = { list: listPage, chart: chartPage, add: addPage, match: matchPage };
pages[document.body.dataset.page]?.();
