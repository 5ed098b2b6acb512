// The truv explorer: a form for one deck, the program's figures for it as
// the values change, and sweeps drawn as charts.  Every figure comes from
// the server, which answers with the program's own output; nothing here
// computes a result.  Text from the user or a deck is only ever set as
// textContent, never parsed as HTML.
"use strict";

const DECK = [
  ["B", "inner width of the box", "m"],
  ["H", "inner height of the box", "m"],
  ["L", "length of the culvert along its axis", "m"],
  ["T1", "top slab thickness", "m"],
  ["T2", "bottom slab thickness", "m"],
  ["T3", "side-wall thickness", "m"],
  ["D", "earth cover over the box", "m"],
  ["SITA", "skew angle", "deg"],
  ["WSITA", "wing-wall angle", "deg"],
  ["BETA0", "reaction coefficient of the bottom slab", "-"],
  ["BETA", "reaction coefficient of the side walls", "-"],
  ["PL", "wheel load", "kN"],
  ["PHL", "horizontal surcharge pressure", "kN/m²"],
  ["NN", "slope ratio of the embankment", "-"],
  ["NNW", "slope ratio used for the wing walls", "-"],
  ["MN", "slope ratio in front of the wing walls", "-"],
  ["LW", "wing-wall length (negative: the default)", "m"],
];

// The groups shown first, and the rest after the pressure table.
const MAIN_GROUPS = [
  ["geometry", "Geometry"], ["resultants", "Resultants"], ["displacement", "Displacements"],
  ["residual", "Residual force"], ["bottom_slab_reaction", "Bottom-slab reactions"],
];
const MORE_GROUPS = [
  ["wing_walls", "Wing-wall loads"], ["vertical_loads", "Vertical loads"], ["heights", "Heights"],
  ["coefficients", "Coefficients"], ["cover_depth", "Cover depths"],
  ["equivalent_coefficients", "Equivalent coefficients"], ["vertical_pressure", "Vertical pressure"],
  ["zone_widths", "Zone widths"],
];

const $ = (id) => document.getElementById(id);
const el = (tag, attrs = {}, text) => {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
};
const SVG_NS = "http://www.w3.org/2000/svg";
const svgEl = (tag, attrs = {}, text) => {
  const e = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
  if (text !== undefined) e.textContent = text;
  return e;
};

const state = {
  constants: [],   // [{name, meaning, unit, value}]
  results: [],     // [{key, name, row, unit, group}]
  doc: null,       // the last JSON document
  sequence: 0,     // of calculations asked for; older answers are dropped
  drawingUrl: null,
  csv: null,
};

function setStatus(text) { $("status").textContent = text; }

function download(name, blob) {
  const url = URL.createObjectURL(blob);
  const a = el("a", { href: url, download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

async function post(path, body) {
  const response = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  return response;
}

async function errorOf(response) {
  try {
    const e = await response.json();
    return e.error || ("HTTP " + response.status);
  } catch (_) {
    return "HTTP " + response.status;
  }
}

// ---- the form ----

function field(container, id, name, meaning, unit) {
  const row = el("div", { class: "field" });
  const label = el("label", { for: id });
  label.append(el("span", { class: "name" }, name), " " + meaning + " ", el("span", { class: "unit" }, "(" + unit + ")"));
  const input = el("input", { type: "text", id, name, inputmode: "decimal", spellcheck: "false" });
  row.append(label, input);
  container.append(row);
  return input;
}

function buildForm() {
  const values = $("deck-values");
  for (const [name, meaning, unit] of DECK) field(values, "f-" + name, name, meaning, unit);
  const constants = $("constants");
  for (const c of state.constants) field(constants, "c-" + c.name, c.name, c.meaning, c.unit);
  $("deck-form").addEventListener("input", scheduleCalculation);
  $("deck-form").addEventListener("submit", (e) => { e.preventDefault(); calculateNow(); });
}

// The request for the deck in the form: the values as typed, so that the
// program rounds them from their digits.
function formRequest() {
  const values = {};
  for (const [name] of DECK) {
    const text = $("f-" + name).value.trim();
    if (text !== "") values[name] = text;
  }
  const constants = {};
  for (const c of state.constants) {
    const text = $("c-" + c.name).value.trim();
    if (text !== "") constants[c.name] = text;
  }
  return { title: $("f-title").value, values, constants };
}

function fillForm(deck, constants) {
  $("f-title").value = deck.title;
  for (const [name] of DECK) $("f-" + name).value = String(deck.values[name]);
  for (const c of state.constants) {
    $("c-" + c.name).value = String(constants && c.name in constants ? constants[c.name] : c.value);
  }
}

function markInvalid(message) {
  for (const input of document.querySelectorAll("#deck-form input")) input.removeAttribute("aria-invalid");
  const m = /^(values|constants)\.([A-Z0-9]+)/.exec(message || "");
  if (m) {
    const input = $((m[1] === "values" ? "f-" : "c-") + m[2]);
    if (input) input.setAttribute("aria-invalid", "true");
  }
}

// ---- calculation ----

let timer = null;
function scheduleCalculation() {
  clearTimeout(timer);
  timer = setTimeout(calculateNow, 60);
}

async function calculateNow() {
  const sequence = ++state.sequence;
  const request = formRequest();
  request.include = ["report", "svg"];
  let response;
  try {
    response = await post("/api/calculate", request);
  } catch (e) {
    if (sequence === state.sequence) setStatus("The server cannot be reached: " + e.message);
    return;
  }
  if (sequence !== state.sequence) return;
  if (!response.ok) {
    const message = await errorOf(response);
    if (sequence !== state.sequence) return;
    markInvalid(message);
    $("deck-error").textContent = message;
    $("deck-error").hidden = false;
    setStatus("Not calculated: " + message);
    return;
  }
  const doc = await response.json();
  if (sequence !== state.sequence) return;
  markInvalid("");
  $("deck-error").hidden = true;
  state.doc = doc;
  show(doc);
}

function show(doc) {
  const outcome = $("outcome");
  // Every outcome but ok carries its own reason.
  if (doc.status === "skew-check-stop") {
    outcome.textContent = "STOP " + doc.stop.code + ": " + doc.stop.reason;
    outcome.hidden = false;
  } else if (doc.status !== "ok") {
    outcome.textContent = doc.status + ": " + doc.reason;
    outcome.hidden = false;
  } else {
    outcome.hidden = true;
  }
  setStatus("Calculated: " + doc.title + " — status " + doc.status);
  showDrawing(doc.svg);
  showGroups($("main-results"), MAIN_GROUPS, doc);
  showGroups($("more-results"), MORE_GROUPS, doc);
  showPressure(doc.horizontal_pressure);
  $("report").textContent = doc.report.replace(/\r\n/g, "\n").replace(/\r\f/g, "\n\f");
}

function showDrawing(svgText) {
  // As an image: whatever the drawing holds, it cannot run or fetch anything.
  const url = URL.createObjectURL(new Blob([svgText], { type: "image/svg+xml" }));
  $("drawing").src = url;
  if (state.drawingUrl) URL.revokeObjectURL(state.drawingUrl);
  state.drawingUrl = url;
}

function valueCell(value, key) {
  if (value === null) return el("td", { class: "undefined", "data-key": key, title: "not a finite number" }, "undefined");
  return el("td", { "data-key": key }, String(value));
}

function showGroups(container, groups, doc) {
  const tables = [];
  for (const [group, caption] of groups) {
    if (!doc[group]) continue;
    const table = el("table", { id: "g-" + group });
    table.append(el("caption", {}, caption));
    for (const [name, q] of Object.entries(doc[group])) {
      const tr = el("tr");
      tr.append(el("th", { scope: "row" }, name), valueCell(q.value, name), el("td", { class: "unit" }, q.unit));
      table.append(tr);
    }
    tables.push(table);
  }
  container.replaceChildren(...tables);
}

function showPressure(pressure) {
  const table = $("pressure-table");
  if (!pressure) {
    table.replaceChildren(el("caption", {}, "No pressure tables (the calculation stopped)."));
    return;
  }
  const names = Object.keys(pressure);
  const head = el("tr");
  for (const n of names) head.append(el("th", { scope: "col" }, n + (n === "Y" ? " (m)" : "")));
  const rows = [head];
  const count = pressure[names[0]].value.length;
  for (let i = count - 1; i >= 0; --i) {  // top row first, as the wall stands
    const tr = el("tr");
    for (const n of names) tr.append(valueCell(pressure[n].value[i], n + "(" + (i + 1) + ")"));
    rows.push(tr);
  }
  table.replaceChildren(...rows);
}

// ---- decks from and to files ----

async function loadDeckText(text, source) {
  let response;
  try {
    response = await post("/api/deck", { deck: text });
  } catch (e) {
    setStatus("The server cannot be reached: " + e.message);
    return;
  }
  if (!response.ok) {
    const e = await response.json().catch(() => ({ error: "HTTP " + response.status }));
    $("deck-error").textContent = source + ": " + e.error;
    $("deck-error").hidden = false;
    setStatus(source + " cannot be read");
    return;
  }
  fillForm(await response.json(), null);
  $("deck-error").hidden = true;
  await calculateNow();
  setStatus("Opened " + source + ": " + $("f-title").value.trim());
}

async function loadFile(file) {
  if (file.size > 512 * 1024) {
    setStatus(file.name + " is too large for a deck");
    return;
  }
  await loadDeckText(await file.text(), file.name);
}

async function saveDeck() {
  const request = formRequest();
  delete request.constants;
  const response = await post("/api/deck", request);
  if (!response.ok) {
    setStatus("Not saved: " + await errorOf(response));
    return;
  }
  const deck = await response.json();
  download("culvert.deck", new Blob([deck.text], { type: "text/plain" }));
}

async function loadReference() {
  const response = await fetch("/reference.deck");
  await loadDeckText(await response.text(), "reference.deck");
}

function setupFiles() {
  $("deck-file").addEventListener("change", (e) => {
    if (e.target.files.length > 0) loadFile(e.target.files[0]);
    e.target.value = "";
  });
  const zone = $("deck-form");
  zone.addEventListener("dragover", (e) => { e.preventDefault(); $("drop-zone").classList.add("dragging"); });
  zone.addEventListener("dragleave", () => $("drop-zone").classList.remove("dragging"));
  zone.addEventListener("drop", (e) => {
    e.preventDefault();
    $("drop-zone").classList.remove("dragging");
    if (e.dataTransfer.files.length > 0) loadFile(e.dataTransfer.files[0]);
  });
  $("save-deck").addEventListener("click", saveDeck);
  $("reset-deck").addEventListener("click", loadReference);
  $("download-report").addEventListener("click", () => {
    if (state.doc) download("culvert.report", new Blob([state.doc.report], { type: "text/plain" }));
  });
  $("download-json").addEventListener("click", async () => {
    // The document exactly as the program writes it, without the parts added
    // for the page.
    const response = await post("/api/calculate", formRequest());
    if (!response.ok) {
      setStatus("Not calculated: " + await errorOf(response));
      return;
    }
    download("culvert.json", await response.blob());
  });
}

// ---- sweeps ----

// The inputs of one swept quantity: its name and its range.
function buildAxis(div) {
  const p = div.dataset.axis;
  const [from, to, step] = div.dataset.range.split(":");
  div.append(el("label", { for: p + "-name" }, "Quantity"), el("select", { id: p + "-name" }));
  for (const [part, value] of [["from", from], ["to", to], ["step", step]]) {
    div.append(el("label", { for: p + "-" + part }, part),
      el("input", { id: p + "-" + part, type: "text", inputmode: "decimal", value, size: 6 }));
  }
}

function setupSweep() {
  for (const div of document.querySelectorAll("div.axis")) buildAxis(div);
  const names = DECK.map((d) => d[0]).concat(state.constants.map((c) => c.name));
  for (const id of ["sx-name", "sy-name"]) {
    const select = $(id);
    if (id === "sy-name") select.append(el("option", { value: "" }, "(none)"));
    for (const n of names) select.append(el("option", { value: n }, n));
  }
  $("sx-name").value = "D";
  $("sy-name").value = "SITA";
  const columns = $("sweep-columns");
  const seen = new Set();
  for (const q of state.results) {
    // A table offers its name (its nine rows) once.
    const key = q.row === 0 ? q.key : q.name;
    if (seen.has(key)) continue;
    seen.add(key);
    const label = key + " (" + q.unit + ")" + (q.row === 0 ? "" : ", nine rows");
    columns.append(el("option", { value: key }, label));
  }
  columns.value = "PD";
  for (const o of columns.options) if (o.value === "RSH") o.selected = true;
  $("sweep-form").addEventListener("submit", (e) => { e.preventDefault(); runSweep(); });
  $("download-csv").addEventListener("click", () => {
    if (state.csv) download("sweep.csv", new Blob([state.csv], { type: "text/csv" }));
  });
}

async function runSweep() {
  const axis = (p) => $(p + "-name").value + "=" + $(p + "-from").value.trim() + ":" +
    $(p + "-to").value.trim() + ":" + $(p + "-step").value.trim();
  const x = $("sx-name").value;
  const series = $("sy-name").value;
  // The first sweep varies slowest: one line's points come together.
  const sweeps = series ? [axis("sy"), axis("sx")] : [axis("sx")];
  const columns = Array.from($("sweep-columns").selectedOptions).map((o) => o.value);
  if (columns.length === 0) {
    $("sweep-status").textContent = "Choose at least one result to show.";
    return;
  }
  const request = formRequest();
  request.sweeps = sweeps;
  request.columns = columns;
  $("sweep-status").textContent = "Running " + sweeps.join(", ") + "…";
  const response = await post("/api/sweep", request);
  if (!response.ok) {
    $("sweep-status").textContent = "Not run: " + await errorOf(response);
    return;
  }
  const csv = await response.text();
  state.csv = csv;
  $("download-csv").disabled = false;
  const table = parseCsv(csv);
  $("sweep-status").textContent = "Sweep of " + sweeps.join(", ") + ": " + table.rows.length + " runs.";
  const charts = [];
  for (const column of table.header.slice(table.header.indexOf("status") + 1)) {
    charts.push(chart(table, x, series, column));
  }
  $("charts").replaceChildren(...charts);
}

function parseCsv(text) {
  const lines = text.split("\n").filter((l) => l.length > 0);
  const header = lines[0].split(",");
  const rows = lines.slice(1).map((l) => {
    const fields = l.split(",");
    const row = {};
    header.forEach((h, i) => { row[h] = fields[i]; });
    return row;
  });
  return { header, rows };
}

// A number of the table, or null for an empty field, nan or an infinity.
function finite(text) {
  if (text === undefined || text === "" || text === "nan" || text === "inf" || text === "-inf") return null;
  const v = Number(text);
  return Number.isFinite(v) ? v : null;
}

function ticks(low, high, count) {
  if (!(high > low)) { high = low + 1; low -= 1; }
  const raw = (high - low) / count;
  const magnitude = Math.pow(10, Math.floor(Math.log10(raw)));
  const step = [1, 2, 2.5, 5, 10].map((m) => m * magnitude).find((s) => s >= raw);
  const out = [];
  for (let v = Math.ceil(low / step) * step; v <= high + step * 1e-9; v += step) out.push(Number(v.toPrecision(12)));
  return { low, high, values: out };
}

const COLOURS = ["#1f5fa8", "#c0392b", "#2e8b57", "#8e44ad", "#d35400", "#16a085", "#7f6000", "#555555"];

function chart(table, x, series, column) {
  const W = 640, H = 340, left = 64, right = 130, top = 28, bottom = 44;
  const lines = new Map();  // series value -> [[x, y, row]]
  for (const row of table.rows) {
    const key = series ? row[series] : "";
    if (!lines.has(key)) lines.set(key, []);
    lines.get(key).push([finite(row[x]), finite(row[column]), row]);
  }
  const xs = [], ys = [];
  for (const points of lines.values()) {
    for (const [px, py] of points) {
      if (px !== null) xs.push(px);
      if (px !== null && py !== null) ys.push(py);
    }
  }
  const svg = svgEl("svg", { class: "chart", viewBox: `0 0 ${W} ${H}`, role: "img", "aria-label": column + " against " + x });
  svg.append(svgEl("title", {}, column + " against " + x + (series ? ", one line per " + series : "")));
  svg.append(svgEl("text", { x: left, y: 16, "font-weight": "bold" }, column));
  if (xs.length === 0) return svg;
  const tx = ticks(Math.min(...xs), Math.max(...xs), 8);
  const ty = ys.length ? ticks(Math.min(...ys), Math.max(...ys), 6) : ticks(0, 1, 2);
  const sx = (v) => left + (v - tx.low) / (tx.high - tx.low) * (W - left - right);
  const sy = (v) => H - bottom - (v - ty.low) / (ty.high - ty.low) * (H - top - bottom);
  for (const v of ty.values) {
    svg.append(svgEl("line", { class: "grid", x1: left, x2: W - right, y1: sy(v), y2: sy(v) }));
    svg.append(svgEl("text", { x: left - 6, y: sy(v) + 4, "text-anchor": "end" }, String(v)));
  }
  for (const v of tx.values) {
    svg.append(svgEl("line", { class: "grid", x1: sx(v), x2: sx(v), y1: top, y2: H - bottom }));
    svg.append(svgEl("text", { x: sx(v), y: H - bottom + 16, "text-anchor": "middle" }, String(v)));
  }
  svg.append(svgEl("line", { class: "axisline", x1: left, x2: W - right, y1: H - bottom, y2: H - bottom }));
  svg.append(svgEl("line", { class: "axisline", x1: left, x2: left, y1: top, y2: H - bottom }));
  svg.append(svgEl("text", { x: (left + W - right) / 2, y: H - 8, "text-anchor": "middle" }, x));
  let index = 0;
  for (const [key, points] of lines) {
    const colour = COLOURS[index % COLOURS.length];
    const g = svgEl("g", { class: "series", "data-series": key });
    let d = "", pen = false;
    for (const [px, py] of points) {
      if (px === null || py === null) { pen = false; continue; }  // a gap where there is no value
      d += (pen ? "L" : "M") + sx(px).toFixed(2) + " " + sy(py).toFixed(2);
      pen = true;
    }
    g.append(svgEl("path", { class: "line", d, stroke: colour }));
    for (const [px, py, row] of points) {
      if (px === null || py === null) continue;
      const text = (series ? series + "=" + key + ", " : "") + x + "=" + row[x] + ": " + column + "=" + row[column];
      const dot = svgEl("circle", { cx: sx(px).toFixed(2), cy: sy(py).toFixed(2), r: 3, fill: colour, tabindex: 0 });
      dot.append(svgEl("title", {}, text));
      const read = () => { $("sweep-readout").textContent = text; };
      dot.addEventListener("mouseenter", read);
      dot.addEventListener("focus", read);
      g.append(dot);
    }
    svg.append(g);
    const ly = top + 14 * index;
    svg.append(svgEl("line", { x1: W - right + 10, x2: W - right + 28, y1: ly, y2: ly, stroke: colour, "stroke-width": 2 }));
    svg.append(svgEl("text", { x: W - right + 32, y: ly + 4 }, series ? series + " = " + key : column));
    ++index;
  }
  return svg;
}

// ---- start ----

async function start() {
  try {
    const meta = await (await fetch("/api/quantities")).json();
    state.constants = meta.constants;
    state.results = meta.results;
  } catch (e) {
    setStatus("The server cannot be reached: " + e.message);
    return;
  }
  buildForm();
  setupFiles();
  setupSweep();
  await loadReference();
}

document.addEventListener("DOMContentLoaded", start);
