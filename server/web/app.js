// The truv explorer: a form for one deck, the program's figures for it as
// the values change, and sweeps drawn as charts.  Every figure comes from
// the server, which answers with the program's own output; nothing here
// computes a result (the page only rounds figures for display and forms the
// differences of a comparison).  Text from the user or a deck is only ever
// set as textContent, never parsed as HTML.
"use strict";

// The design's governing figures, shown first.  A [group, name] pair is one
// figure of the JSON document; a table name stands for its largest value.
const KEY_FIGURES = [
  ["resultants", "PD"], ["vertical_loads", "PV"], ["residual", "RSH"], ["residual", "EQIVM"],
  ["wing_walls", "PWAX"], ["wing_walls", "PWAY"], ["wing_walls", "PWBX"], ["wing_walls", "PWBY"],
  ["wing_walls", "MW"], ["displacement", "DX"], ["displacement", "DY"], ["displacement", "DZ"],
  ["horizontal_pressure", null], ["bottom_slab_reaction", null],
];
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
  deck: [],        // the names of the deck quantities, in the order of a deck
  constants: [],   // [{name, meaning, unit, value}]
  results: [],     // [{key, name, row, unit, group, meaning, decimals}]
  catalogue: new Map(),  // name (and key) -> its catalogue entry
  outcomes: new Map(),   // outcome word -> {word, exit_status, reason}
  doc: null,       // the last JSON document, which matches the form unless `stale`
  docRequest: null,  // the request that document answers
  stale: null,     // why the figures shown no longer match the form, or null
  sequence: 0,     // of calculations asked for; older answers are dropped
  drawingUrl: null,
  pinned: null,    // {doc, url, title}
  csv: null,
  sweepRequest: null,  // the deck of the sweep shown, to see when it goes stale
  sweepAbort: null,
  deckWarnings: [],  // what reading the opened deck file said; kept until another deck opens
};

function setStatus(text) { $("status").textContent = text; }

// ---- the quantity catalogue ----

// The words and units come from the server's one catalogue; the page adds
// none of its own.
function entry(name) { return state.catalogue.get(name) || null; }
function constant(name) { return state.constants.find((c) => c.name === name) || null; }
function meaningOf(name) {
  const q = entry(name) || constant(name);
  return q && q.meaning ? q.meaning : "";
}
// The decimals the report prints a quantity with; null for one it leaves out.
function decimalsOf(name) {
  const q = entry(name);
  return q && Number.isInteger(q.decimals) && q.decimals >= 0 ? q.decimals : null;
}
function unitOf(name) {
  const q = entry(name) || constant(name);
  return q ? q.unit : "";
}
// The form's words for a quantity, as its label shows them.
function labelOf(name) {
  const m = meaningOf(name);
  return m ? name + " (" + m + ")" : name;
}

// ---- numbers as the report prints them ----

// `value` to `decimals` fixed decimals, as C's printf rounds: to the nearest,
// an exact halfway case to the even digit (JavaScript's toFixed rounds those up).
// The JSON document gives the shortest text of a float: the figure rounded is
// that float's exact value, not the double nearest the text.
function fixed(value, decimals) {
  value = Math.fround(value);
  let text = value.toFixed(decimals);
  const exact = Math.abs(value).toFixed(100);
  const cut = exact.indexOf(".") + 1 + decimals;
  if (/^50*$/.test(exact.slice(cut))) {
    const digits = exact.slice(0, cut).replace(/\.$/, "");
    const last = Number(digits[digits.length - 1]);
    if (last % 2 === 0) text = (value < 0 ? "-" : "") + digits;  // round the tie down, to even
  }
  return text;
}

// A difference is no stored figure: rounded as it is.
function fixedDouble(value, decimals) {
  const text = value.toFixed(decimals);
  return /^-0\.?0*$/.test(text) ? text.slice(1) : text;
}

function fileName(extension) {
  const title = $("f-title").value.trim();
  const safe = title.replace(/[^A-Za-z0-9._-]+/g, "-").replace(/^[-.]+|[-.]+$/g, "").slice(0, 60);
  return (safe || "culvert") + "." + extension;
}

function download(name, blob) {
  const url = URL.createObjectURL(blob);
  const a = el("a", { href: url, download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

async function post(path, body, signal) {
  return fetch(path, {
    method: "POST",
    headers: { "Content-Type": "application/json", Accept: "application/json, text/csv" },
    body: JSON.stringify(body),
    credentials: "same-origin",
    signal,
  });
}

async function errorOf(response) {
  try {
    return await response.json();
  } catch (_) {
    return { error: "the server answered " + response.status };
  }
}

// The server names the member of its request ("values.D: ..."); the page
// names the field as the form labels it.
function plainMessage(message) {
  return String(message || "").replace(/^"?(values|constants)"?\.([A-Za-z0-9_]+)(:?)/,
    (_, kind, name, colon) => labelOf(name) + colon);
}
function fieldOf(message) {
  const m = /^"?(values|constants)"?\.([A-Za-z0-9_]+)/.exec(message || "");
  return m ? { input: $((m[1] === "values" ? "f-" : "c-") + m[2]), name: m[2] } : null;
}

// ---- the form ----

function field(container, id, name, meaning, unit) {
  const row = el("div", { class: "field" });
  const label = el("label", { for: id });
  label.append(el("span", { class: "name" }, name), " " + meaning + " ", el("span", { class: "unit" }, "(" + unit + ")"));
  const input = el("input", { type: "text", id, name, inputmode: "decimal", spellcheck: "false",
    "aria-describedby": id + "-message" });
  const message = el("p", { class: "message", id: id + "-message", hidden: "" });
  row.append(label, input, message);
  container.append(row);
  return input;
}

function buildForm() {
  const values = $("deck-values");
  for (const name of state.deck) field(values, "f-" + name, name, meaningOf(name), unitOf(name));
  const constants = $("constants");
  for (const c of state.constants) field(constants, "c-" + c.name, c.name, c.meaning, c.unit);
  $("deck-form").addEventListener("input", () => {
    markConstants();
    scheduleCalculation();
  });
  $("deck-form").addEventListener("submit", (e) => { e.preventDefault(); calculateNow(); });
}

// The request for the deck in the form: the values as typed, so that the
// program rounds them from their digits.
function formRequest() {
  const values = {};
  for (const name of state.deck) {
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

// The constants of the form that differ from the built-in ones.
function changedConstants() {
  const out = [];
  for (const c of state.constants) {
    const text = $("c-" + c.name).value.trim();
    const v = Number(text);
    if (text === "" || !Number.isFinite(v) || Math.fround(v) !== Math.fround(c.value)) out.push(c);
  }
  return out;
}
function markConstants() {
  const changed = new Set(changedConstants().map((c) => c.name));
  for (const c of state.constants) $("c-" + c.name).classList.toggle("changed", changed.has(c.name));
  if (changed.size === 0) $("save-notice").hidden = true;
}

function fillForm(title, values, constants) {
  $("f-title").value = title;
  for (const name of state.deck) $("f-" + name).value = name in values ? String(values[name]) : "";
  for (const c of state.constants) {
    $("c-" + c.name).value = String(constants && c.name in constants ? constants[c.name] : c.value);
  }
  markConstants();
}

function markInvalid(message) {
  for (const input of document.querySelectorAll("#deck-form input")) {
    input.removeAttribute("aria-invalid");
    const m = $(input.id + "-message");
    if (m) m.hidden = true;
  }
  const f = fieldOf(message);
  if (f && f.input) {
    f.input.setAttribute("aria-invalid", "true");
    const m = $(f.input.id + "-message");
    m.textContent = plainMessage(message);
    m.hidden = false;
  }
}

// ---- errors of opening a deck: they stay until a deck opens ----

function showDeckError(text) {
  $("deck-error-text").textContent = text;
  $("deck-error").hidden = false;
}
function clearDeckError() { $("deck-error").hidden = true; }

// ---- calculation ----

let timer = null;
function scheduleCalculation() {
  clearTimeout(timer);
  timer = setTimeout(calculateNow, 60);
}

// The figures shown are marked as no longer the form's, with the reason.
function setStale(reason) {
  state.stale = reason;
  $("results").classList.toggle("stale", reason !== null);
  $("stale").textContent = reason ? "Not recalculated: " + reason + ". The figures below are for the previous inputs." : "";
  $("stale").hidden = reason === null;
  for (const id of ["pin", "download-report", "download-json"]) $(id).disabled = reason !== null;
  for (const b of document.querySelectorAll("#drawing-downloads button")) b.disabled = reason !== null;
}

async function calculateNow() {
  clearTimeout(timer);
  const sequence = ++state.sequence;
  const request = formRequest();
  request.include = ["report", "svg"];
  let response;
  try {
    response = await post("/api/calculate", request);
  } catch (e) {
    if (sequence === state.sequence) {
      setStale("the server cannot be reached (" + e.message + ")");
      setStatus("The server cannot be reached: " + e.message);
    }
    return false;
  }
  if (sequence !== state.sequence) return false;
  if (!response.ok) {
    const e = await errorOf(response);
    if (sequence !== state.sequence) return false;
    markInvalid(e.error);
    const message = plainMessage(e.error);
    setStale(message);
    setStatus("Not calculated: " + message);
    markSweep();
    return false;
  }
  const doc = await response.json();
  if (sequence !== state.sequence) return false;
  markInvalid("");
  state.doc = doc;
  state.docRequest = request;
  setStale(null);
  show(doc);
  markSweep();
  return true;
}

// The outcome in words beside the figures: its word and exit status, the
// reason the document gives (the catalogue's when it gives none) and, for a
// skew stop, the line the report ends with.
function showOutcome(doc) {
  let text = "";
  if (doc.status !== "ok") {
    const o = state.outcomes.get(doc.status);
    const exit = typeof doc.exit_status === "number" ? doc.exit_status : o ? o.exit_status : null;
    const reasons = [doc.reason || (o ? o.reason : "")];
    if (doc.stop) reasons.push("the report ends with STOP " + doc.stop.code + ": " + doc.stop.reason);
    text = "Status " + doc.status + (exit !== null ? " (exit status " + exit + ")" : "") + ": " +
      reasons.filter((r) => r).join("; ");
  }
  const domain = Array.isArray(doc.domain_warnings) ? doc.domain_warnings.map((w) => String(w.reason)) : [];
  // "warnings" names the values that are null (the tables mark each of
  // them, and a reason, where there is one, names them already), then the
  // conditions of the method the deck fails: those are always shown, as is
  // what reading the opened deck said.
  const nulls = Array.isArray(doc.warnings) && !doc.reason
    ? doc.warnings.map(String).filter((w) => !domain.includes(w)) : [];
  const items = state.deckWarnings.concat(domain).map((w) => el("li", {}, "warning: " + w));
  if (nulls.length) items.push(el("li", {}, "not a finite number: " + nulls.join(", ")));
  $("outcome-text").textContent = text;
  $("outcome-text").hidden = text === "";
  $("warnings").replaceChildren(...items);
  $("outcome").hidden = text === "" && items.length === 0;
}

function show(doc) {
  showOutcome(doc);
  setStatus("Calculated: " + doc.title.trim() + " — status " + doc.status);
  state.drawingUrl = showDrawing($("drawing"), doc.svg, state.drawingUrl);
  $("drawing-caption").textContent = "Drawing: " + doc.title.trim();
  showKeyFigures(doc);
  showGroups($("main-results"), MAIN_GROUPS, doc);
  showGroups($("more-results"), MORE_GROUPS, doc);
  showPressure(doc.horizontal_pressure);
  showCompare(doc);
  $("report").textContent = doc.report.replace(/\r\n/g, "\n").replace(/\r\f/g, "\n\f");
}

function showDrawing(img, svgText, oldUrl) {
  // As an image: whatever the drawing holds, it cannot run or fetch anything.
  const url = URL.createObjectURL(new Blob([svgText], { type: "image/svg+xml" }));
  img.src = url;
  if (oldUrl) URL.revokeObjectURL(oldUrl);
  return url;
}

// A figure cell: the report's decimals, aligned on the point; the full
// single-precision value in its title and copied on a click.
function valueCell(value, key, name) {
  if (value === undefined) {  // a figure the calculation did not reach (the skew stop)
    return el("td", { class: "num", "data-key": key, title: "not calculated" }, "—");
  }
  if (value === null) {
    return el("td", { class: "num undefined", "data-key": key, title: "not a finite number" }, "undefined");
  }
  const decimals = decimalsOf(name);
  const td = el("td", { class: "num", "data-key": key, "data-value": String(value),
    title: key + " = " + String(value) + (decimals === null ? " (not in the report" : " (full value") + "; click to copy)" });
  // A figure the report leaves out has no printed precision: its full value.
  return aligned(td, decimals === null ? String(value) : fixed(value, decimals));
}

// A number split at its point, so that a column of them lines up on it.
function aligned(td, text) {
  const dot = text.indexOf(".");
  td.append(el("span", { class: "i" }, dot < 0 ? text : text.slice(0, dot)),
    el("span", { class: "f" }, dot < 0 ? "" : text.slice(dot)));
  return td;
}

function copyValue(e) {
  const td = e.target.closest("td.num[data-value]");
  if (!td) return;
  const text = td.dataset.value;
  if (navigator.clipboard && window.isSecureContext) navigator.clipboard.writeText(text).catch(() => {});
  setStatus(td.dataset.key + " = " + text + (navigator.clipboard && window.isSecureContext ? " (copied)" : ""));
}

// A quantity's name; with a meaning, a button that shows it (hover or tap).
function nameCell(name, label) {
  const th = el("th", { scope: "row", class: "q" });
  const meaning = meaningOf(name);
  if (!meaning) {
    th.textContent = label || name;
    return th;
  }
  const button = el("button", { type: "button", class: "qname", title: meaning, "aria-expanded": "false" }, label || name);
  const text = el("span", { class: "meaning", hidden: "" }, meaning);
  button.addEventListener("click", () => {
    const open = text.hidden;
    text.hidden = !open;
    button.setAttribute("aria-expanded", String(open));
  });
  th.append(button, text);
  return th;
}

// The largest value of a group (a table's or a group of scalars), and where.
function largest(doc, group) {
  const g = doc[group];
  if (!g) return null;
  let best = null;
  for (const [name, q] of Object.entries(g)) {
    if (name === "Y") continue;
    const values = Array.isArray(q.value) ? q.value : [q.value];
    values.forEach((v, i) => {
      if (v === null) return;
      if (best === null || v > best.value) {
        best = { name, key: Array.isArray(q.value) ? name + "(" + (i + 1) + ")" : name, value: v, unit: q.unit };
      }
    });
  }
  return best;
}

// The key figures of a document: [{id, name, key, value, unit, what}].
function keyFigures(doc) {
  const out = [];
  for (const [group, name] of KEY_FIGURES) {
    if (name === null) {
      const best = largest(doc, group);
      const what = group === "horizontal_pressure" ? "largest horizontal earth pressure" : "largest bottom-slab reaction";
      out.push({ id: "max-" + group, name: best ? best.name : "", key: best ? best.key : "—", value: best ? best.value : undefined,
        unit: best ? best.unit : "", what: best ? what + " (" + best.key + ")" : what });
    } else {
      const q = doc[group] && doc[group][name];
      out.push({ id: name, name, key: name, value: q ? q.value : undefined, unit: q ? q.unit : "", what: meaningOf(name) });
    }
  }
  return out;
}

function difference(pinned, current) {
  if (typeof pinned !== "number" || typeof current !== "number") return null;
  const d = Math.fround(current) - Math.fround(pinned);
  return { d, percent: pinned === 0 ? null : d / Math.abs(pinned) * 100 };
}

function differenceCells(name, key, pinned, current) {
  const diff = difference(pinned, current);
  if (diff === null) return [el("td", { class: "num", "data-diff": key }, "—"), el("td", { class: "num", "data-percent": key }, "—")];
  const decimals = decimalsOf(name);
  const d = el("td", { class: "num", "data-diff": key, title: "current − pinned = " + String(diff.d) });
  aligned(d, (diff.d > 0 ? "+" : "") + (decimals === null ? String(Math.fround(diff.d)) : fixedDouble(diff.d, decimals)));
  const p = el("td", { class: "num", "data-percent": key },
    diff.percent === null ? "—" : (diff.percent > 0 ? "+" : "") + diff.percent.toFixed(2) + " %");
  return [d, p];
}

function showKeyFigures(doc) {
  const table = $("key-figures");
  const pinned = state.pinned ? keyFigures(state.pinned.doc) : null;
  const head = el("tr");
  const titles = pinned ? ["Figure", "Pinned", "Current", "Unit", "Difference", "Difference %", "Meaning"]
    : ["Figure", "Value", "Unit", "Meaning"];
  for (const t of titles) head.append(el("th", { scope: "col" }, t));
  const body = el("tbody");
  keyFigures(doc).forEach((f, i) => {
    const tr = el("tr", { "data-figure": f.id });
    tr.append(nameCell(f.name || f.key, f.id.startsWith("max-") ? f.key : f.name));
    const current = valueCell(f.value, f.key, f.name);
    const unit = el("td", { class: "unit" }, f.unit);
    if (pinned) {
      // The largest pressure may lie elsewhere in the pinned design: its own place is named.
      const p = pinned[i];
      const pc = valueCell(p.value, p.key, p.name);
      pc.removeAttribute("data-key");
      pc.setAttribute("data-pinned", f.key);
      if (p.key !== f.key) pc.title = p.key + " = " + String(p.value);
      tr.append(pc, current, unit, ...differenceCells(f.name, f.key, p.value, f.value));
    } else {
      tr.append(current, unit);
    }
    const what = el("td", { class: "what" });
    what.append(el("span", {}, f.what));
    tr.append(what);
    body.append(tr);
  });
  table.replaceChildren(el("caption", {}, "Key figures" + (pinned ? ": current against pinned (" + state.pinned.title + ")" : "")),
    el("thead", {}), body);
  table.tHead.append(head);
}

function showGroups(container, groups, doc) {
  const boxes = [];
  for (const [group, caption] of groups) {
    if (!doc[group]) continue;
    const table = el("table", { id: "g-" + group, class: "figures" });
    table.append(el("caption", {}, caption));
    for (const [name, q] of Object.entries(doc[group])) {
      const tr = el("tr");
      tr.append(nameCell(name), valueCell(q.value, name, name), el("td", { class: "unit" }, q.unit));
      table.append(tr);
    }
    const box = el("div", { class: "scroll", tabindex: "0", role: "region", "aria-label": caption });
    box.append(table);
    boxes.push(box);
  }
  container.replaceChildren(...boxes);
}

function showPressure(pressure) {
  const table = $("pressure-table");
  if (!pressure) {
    table.replaceChildren(el("caption", {}, "No pressure tables (the calculation stopped)."));
    return;
  }
  const names = Object.keys(pressure);
  const head = el("tr");
  for (const n of names) {
    const th = el("th", { scope: "col", title: meaningOf(n) || n }, n);
    th.append(el("br"), el("span", { class: "unit" }, "(" + pressure[n].unit + ")"));
    head.append(th);
  }
  const rows = [el("thead")];
  rows[0].append(head);
  const body = el("tbody");
  const count = pressure[names[0]].value.length;
  for (let i = count - 1; i >= 0; --i) {  // top row first, as the wall stands
    const tr = el("tr");
    for (const n of names) tr.append(valueCell(pressure[n].value[i], n + "(" + (i + 1) + ")", n));
    body.append(tr);
  }
  rows.push(body);
  table.replaceChildren(...rows);
}

// ---- comparing with a pinned design ----

function scalarFigures(doc) {
  const out = [];
  for (const [group] of MAIN_GROUPS.concat(MORE_GROUPS)) {
    for (const [name, q] of Object.entries(doc[group] || {})) out.push({ group, name, value: q.value, unit: q.unit });
  }
  return out;
}

function showCompare(doc) {
  const on = state.pinned !== null;
  $("compare-all").hidden = !on;
  $("pinned-figure").hidden = !on;
  $("drawings").classList.toggle("two", on);
  $("pin").textContent = on ? "Pin this design instead" : "Pin for comparison";
  $("unpin").hidden = !on;
  if (!on) return;
  const pinned = new Map(scalarFigures(state.pinned.doc).map((f) => [f.group + "." + f.name, f]));
  const head = el("tr");
  for (const t of ["Figure", "Pinned", "Current", "Unit", "Difference", "Difference %"]) head.append(el("th", { scope: "col" }, t));
  const body = el("tbody");
  for (const f of scalarFigures(doc)) {
    const p = pinned.get(f.group + "." + f.name);
    const tr = el("tr");
    const pc = valueCell(p ? p.value : undefined, f.name, f.name);
    const cc = valueCell(f.value, f.name, f.name);
    for (const c of [pc, cc]) c.removeAttribute("data-key");
    tr.append(nameCell(f.name), pc, cc, el("td", { class: "unit" }, f.unit),
      ...differenceCells(f.name, f.name, p ? p.value : undefined, f.value));
    body.append(tr);
  }
  const thead = el("thead");
  thead.append(head);
  $("compare-table").replaceChildren(thead, body);
}

function pin() {
  if (!state.doc || state.stale) return;
  const old = state.pinned;
  state.pinned = { doc: state.doc, title: state.doc.title.trim() || "untitled", url: null };
  state.pinned.url = showDrawing($("pinned-drawing"), state.doc.svg, old ? old.url : null);
  $("pinned-caption").textContent = "Drawing of the pinned design: " + state.pinned.title;
  show(state.doc);
  setStatus("Pinned: " + state.pinned.title + ". Change the inputs to compare.");
}

function unpin() {
  if (state.pinned && state.pinned.url) URL.revokeObjectURL(state.pinned.url);
  state.pinned = null;
  if (state.doc) show(state.doc);
  else showCompare(null);
}

// ---- decks and cases from and to files ----

// A case: the deck, the constants and the sweep settings, which a deck
// cannot hold all of.
const CASE_FORMAT = "truv-case";

function caseOfPage() {
  const request = formRequest();
  return {
    format: CASE_FORMAT, version: 1, title: request.title, values: request.values, constants: request.constants,
    sweep: {
      x: axisSettings("sx"), series: axisSettings("sy"),
      columns: chosenColumns(),
    },
  };
}

function openCase(data, source) {
  const known = new Set(state.deck);
  const constants = new Set(state.constants.map((c) => c.name));
  const bad = (why) => { throw new Error(source + ": " + why); };
  if (data === null || typeof data !== "object" || data.format !== CASE_FORMAT) bad("not a case file of this page");
  if (typeof data.title !== "string") bad("the case has no title");
  for (const [part, names] of [["values", known], ["constants", constants]]) {
    const v = data[part] || {};
    if (typeof v !== "object") bad("\"" + part + "\" is not a set of values");
    for (const [k, x] of Object.entries(v)) {
      if (!names.has(k)) bad("unknown quantity " + k + " in \"" + part + "\"");
      if (typeof x !== "string" && typeof x !== "number") bad(k + " is not a number");
    }
  }
  fillForm(data.title, data.values || {}, data.constants || {});
  if (data.sweep) {
    setAxis("sx", data.sweep.x);
    setAxis("sy", data.sweep.series);
    if (Array.isArray(data.sweep.columns)) setColumns(data.sweep.columns.map(String));
  }
}

async function loadDeckText(text, source) {
  if (/^\s*\{/.test(text)) {
    try {
      openCase(JSON.parse(text), source);
      state.deckWarnings = [];
    } catch (e) {
      showDeckError(e instanceof SyntaxError ? source + ": not valid JSON (" + e.message + ")" : e.message);
      setStatus(source + " cannot be read");
      return;
    }
  } else {
    let response;
    try {
      response = await post("/api/deck", { deck: text });
    } catch (e) {
      setStatus("The server cannot be reached: " + e.message);
      return;
    }
    if (!response.ok) {
      const e = await errorOf(response);
      let message = String(e.error || "");
      if (typeof e.line === "number") {
        // "deck:3:16: value 8 of 17 (SITA): ..." in the words of the form.
        message = source + ", line " + e.line + ", column " + e.column + ": " +
          (e.message || message).replace(/\s*\(([A-Z0-9]+)\):/, (_, n) => ", " + labelOf(n) + ":");
      } else {
        message = source + ": " + message.replace(/^deck: ?/, "");
      }
      showDeckError(message + ". The form still holds the previous deck.");
      setStatus(source + " cannot be read");
      return;
    }
    const deck = await response.json();
    // Values left over after the seventeenth: said until another deck opens.
    state.deckWarnings = (Array.isArray(deck.warnings) ? deck.warnings : [])
      .map((w) => String(w).replace(/^deck:/, source + ":"));
    const values = {};
    for (const name of state.deck) values[name] = deck.values[name] === null ? "" : deck.values[name];
    // A deck holds no constants: it is the design with the built-in ones.
    fillForm(deck.title, values, null);
  }
  clearDeckError();
  await calculateNow();
  setStatus("Opened " + source + ": " + $("f-title").value.trim());
}

async function loadFile(file) {
  if (file.size > 512 * 1024) {
    showDeckError(file.name + " is too large for a deck (" + file.size + " bytes)");
    return;
  }
  await loadDeckText(await file.text(), file.name);
}

async function saveDeck() {
  const request = formRequest();
  delete request.constants;
  let response;
  try {
    response = await post("/api/deck", request);
  } catch (e) {
    setStatus("Not saved: the server cannot be reached (" + e.message + ")");
    return;
  }
  if (!response.ok) {
    const error = (await errorOf(response)).error;
    setStatus("Not saved: " + plainMessage(error));
    markInvalid(error);
    return;
  }
  const deck = await response.json();
  download(fileName("deck"), new Blob([deck.text], { type: "text/plain" }));
  const changed = changedConstants();
  if (changed.length > 0) {
    $("save-notice-text").textContent = "Saved " + fileName("deck") + ". A deck cannot hold the constants, and these differ " +
      "from the built-in ones: " + changed.map((c) => c.name + " = " + $("c-" + c.name).value.trim() +
      " (built-in " + c.value + ")").join(", ") + ". Save the whole case to keep them.";
    $("save-notice").hidden = false;
  } else {
    setStatus("Saved " + fileName("deck"));
  }
}

function saveCase() {
  const text = JSON.stringify(caseOfPage(), null, 2) + "\n";
  download(fileName("case.json"), new Blob([text], { type: "application/json" }));
  $("save-notice").hidden = true;
  setStatus("Saved " + fileName("case.json") + " (deck, constants and sweep settings)");
}

async function loadReference() {
  const response = await fetch("/reference.deck");
  await loadDeckText(await response.text(), "reference.deck");
}

// The downloads of the drawing: one entry per format the server offers,
// either part of the calculated document or, for the calculation book,
// asked for when wanted (a PDF on every keystroke would be wasted work).
const DRAWING_FORMATS = [
  { label: "SVG", extension: "svg", type: "image/svg+xml", from: (doc) => doc.svg },
  { label: "PDF (calculation book)", extension: "pdf", type: "application/pdf", fetch: bookOf },
];

// The calculation book of the inputs the figures shown were calculated
// from, as bytes; null when the figures changed meanwhile.
async function bookOf(doc) {
  const response = await post("/api/calculate", { ...state.docRequest, include: ["pdf"] });
  if (!response.ok) throw new Error((await errorOf(response)).error);
  const text = (await response.json()).pdf;
  if (state.doc !== doc || state.stale) return null;
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

function setupFiles() {
  $("deck-file").addEventListener("change", (e) => {
    if (e.target.files.length > 0) loadFile(e.target.files[0]);
    e.target.value = "";
  });
  const zone = $("input");
  zone.addEventListener("dragover", (e) => { e.preventDefault(); $("drop-zone").classList.add("dragging"); });
  zone.addEventListener("dragleave", () => $("drop-zone").classList.remove("dragging"));
  zone.addEventListener("drop", (e) => {
    e.preventDefault();
    $("drop-zone").classList.remove("dragging");
    if (e.dataTransfer.files.length > 0) loadFile(e.dataTransfer.files[0]);
  });
  $("deck-error-close").addEventListener("click", clearDeckError);
  $("save-deck").addEventListener("click", saveDeck);
  $("save-case").addEventListener("click", saveCase);
  $("save-notice-case").addEventListener("click", saveCase);
  $("save-notice-close").addEventListener("click", () => { $("save-notice").hidden = true; });
  $("reset-deck").addEventListener("click", loadReference);
  $("pin").addEventListener("click", pin);
  $("unpin").addEventListener("click", unpin);
  $("results").addEventListener("click", copyValue);
  $("download-report").addEventListener("click", () => {
    if (state.doc && !state.stale) download(fileName("report"), new Blob([state.doc.report], { type: "text/plain" }));
  });
  $("download-json").addEventListener("click", async () => {
    // The document exactly as the program writes it, without the parts added
    // for the page.
    const response = await post("/api/calculate", formRequest());
    if (!response.ok) {
      setStatus("Not calculated: " + plainMessage((await errorOf(response)).error));
      return;
    }
    download(fileName("json"), await response.blob());
  });
  for (const f of DRAWING_FORMATS) {
    const b = el("button", { type: "button" }, "Download " + f.label);
    b.addEventListener("click", async () => {
      if (!state.doc || state.stale) return;
      if (f.from) return download(fileName(f.extension), new Blob([f.from(state.doc)], { type: f.type }));
      const name = fileName(f.extension);
      b.disabled = true;
      setStatus("Making the " + f.label + "…");
      try {
        const bytes = await f.fetch(state.doc);
        if (bytes === null) {
          setStatus("Not downloaded: the figures changed while the " + f.label + " was made.");
        } else {
          download(name, new Blob([bytes], { type: f.type }));
          setStatus("Downloaded " + name + ".");
        }
      } catch (e) {
        setStatus("The " + f.label + " could not be made: " + e.message);
      } finally {
        b.disabled = state.stale !== null;
      }
    });
    $("drawing-downloads").append(b);
  }
  viewer($("drawing-figure"));
  viewer($("pinned-figure"));
}

// ---- zoom and pan of a drawing ----

function viewer(figure) {
  const frame = figure.querySelector(".viewer");
  const img = frame.querySelector("img");
  const tools = figure.querySelector(".viewer-tools");
  tools.prepend(el("button", { type: "button", "data-zoom": "in", "aria-label": "Zoom in" }, "+"),
    el("button", { type: "button", "data-zoom": "out", "aria-label": "Zoom out" }, "−"),
    el("button", { type: "button", "data-zoom": "fit" }, "Fit"),
    el("button", { type: "button", "data-zoom": "full" }, "Full screen"));
  let scale = 1, x = 0, y = 0;
  const apply = () => {
    const w = frame.clientWidth, h = frame.clientHeight;
    // Keep some of the drawing in the frame whatever the pan.
    x = Math.min(w * 0.5, Math.max(w * 0.5 - w * scale, x));
    y = Math.min(h * 0.5, Math.max(h * 0.5 - img.clientHeight * scale, y));
    img.style.transform = `translate(${x}px, ${y}px) scale(${scale})`;
  };
  const zoom = (factor, cx = frame.clientWidth / 2, cy = frame.clientHeight / 2) => {
    const next = Math.min(16, Math.max(1, scale * factor));
    x = cx - (cx - x) * next / scale;
    y = cy - (cy - y) * next / scale;
    scale = next;
    if (scale === 1) { x = 0; y = 0; }
    apply();
  };
  tools.addEventListener("click", (e) => {
    const action = e.target.closest("button") && e.target.closest("button").dataset.zoom;
    if (action === "in") zoom(1.5);
    else if (action === "out") zoom(1 / 1.5);
    else if (action === "fit") { scale = 1; x = 0; y = 0; apply(); }
    else if (action === "full") {
      if (document.fullscreenElement) document.exitFullscreen();
      else if (frame.requestFullscreen) frame.requestFullscreen().then(() => { scale = 1; x = 0; y = 0; apply(); }).catch(() => {});
    }
  });
  frame.addEventListener("wheel", (e) => {
    e.preventDefault();
    const r = frame.getBoundingClientRect();
    zoom(e.deltaY < 0 ? 1.2 : 1 / 1.2, e.clientX - r.left, e.clientY - r.top);
  }, { passive: false });
  frame.addEventListener("keydown", (e) => {
    const step = 40;
    const keys = { "+": () => zoom(1.5), "=": () => zoom(1.5), "-": () => zoom(1 / 1.5), "0": () => zoom(1 / scale),
      ArrowLeft: () => { x += step; apply(); }, ArrowRight: () => { x -= step; apply(); },
      ArrowUp: () => { y += step; apply(); }, ArrowDown: () => { y -= step; apply(); } };
    if (keys[e.key]) { e.preventDefault(); keys[e.key](); }
  });
  // One pointer pans; two pinch.
  const pointers = new Map();
  let pinch = null;
  frame.addEventListener("pointerdown", (e) => {
    frame.setPointerCapture(e.pointerId);
    pointers.set(e.pointerId, [e.clientX, e.clientY]);
    if (pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      pinch = Math.hypot(a[0] - b[0], a[1] - b[1]);
    }
  });
  frame.addEventListener("pointermove", (e) => {
    if (!pointers.has(e.pointerId)) return;
    const [px, py] = pointers.get(e.pointerId);
    pointers.set(e.pointerId, [e.clientX, e.clientY]);
    if (pointers.size === 2 && pinch) {
      const [a, b] = [...pointers.values()];
      const d = Math.hypot(a[0] - b[0], a[1] - b[1]);
      const r = frame.getBoundingClientRect();
      zoom(d / pinch, (a[0] + b[0]) / 2 - r.left, (a[1] + b[1]) / 2 - r.top);
      pinch = d;
    } else if (scale > 1) {
      x += e.clientX - px;
      y += e.clientY - py;
      apply();
    }
  });
  const up = (e) => { pointers.delete(e.pointerId); if (pointers.size < 2) pinch = null; };
  frame.addEventListener("pointerup", up);
  frame.addEventListener("pointercancel", up);
  window.addEventListener("resize", apply);
}

// ---- sweeps ----

// The inputs of one swept quantity: its name and its range.
function buildAxis(div) {
  const p = div.dataset.axis;
  const [from, to, step] = div.dataset.range.split(":");
  div.append(el("label", { for: p + "-name" }, "Quantity"), el("select", { id: p + "-name" }));
  for (const [part, value] of [["from", from], ["to", to], ["step", step]]) {
    div.append(el("label", { for: p + "-" + part }, part),
      el("input", { id: p + "-" + part, type: "text", inputmode: "decimal", value, spellcheck: "false" }));
  }
}
function axisSettings(p) {
  return { name: $(p + "-name").value, from: $(p + "-from").value, to: $(p + "-to").value, step: $(p + "-step").value };
}
function setAxis(p, a) {
  if (!a || typeof a !== "object") return;
  if (typeof a.name === "string" && [...$(p + "-name").options].some((o) => o.value === a.name)) $(p + "-name").value = a.name;
  for (const part of ["from", "to", "step"]) if (part in a) $(p + "-" + part).value = String(a[part]);
}

function chosenColumns() {
  return [...document.querySelectorAll("#sweep-columns input:checked")].map((i) => i.value);
}
function setColumns(names) {
  const wanted = new Set(names);
  for (const i of document.querySelectorAll("#sweep-columns input")) i.checked = wanted.has(i.value);
  showChosen();
}
function showChosen() {
  const chosen = chosenColumns();
  $("column-chosen").textContent = chosen.length ? "Chosen: " + chosen.join(", ") : "None chosen";
}

function setupSweep() {
  for (const div of document.querySelectorAll("div.axis")) buildAxis(div);
  const names = state.deck.concat(state.constants.map((c) => c.name));
  for (const id of ["sx-name", "sy-name"]) {
    const select = $(id);
    if (id === "sy-name") select.append(el("option", { value: "" }, "(none)"));
    for (const n of names) select.append(el("option", { value: n }, labelOf(n)));
  }
  $("sx-name").value = "D";
  $("sy-name").value = "SITA";
  // The searchable list of results: a table offers its name (its nine rows) once.
  const columns = $("sweep-columns");
  const seen = new Set();
  for (const q of state.results) {
    const key = q.row === 0 ? q.key : q.name;
    if (seen.has(key)) continue;
    seen.add(key);
    const id = "col-" + key.replace(/[^A-Za-z0-9_]/g, "_");
    const label = el("label", { for: id });
    const box = el("input", { type: "checkbox", id, value: key });
    const meaning = q.meaning || "";
    label.append(box, el("span", { class: "name" }, key), el("span", { class: "unit" }, "(" + q.unit + ")" + (q.row === 0 ? "" : ", nine rows")));
    if (meaning) label.append(el("span", { class: "meaning" }, meaning));
    label.dataset.search = (key + " " + q.unit + " " + meaning + " " + q.group).toLowerCase();
    columns.append(label);
  }
  setColumns(["PD", "RSH"]);
  columns.addEventListener("change", showChosen);
  $("column-search").addEventListener("input", () => {
    const words = $("column-search").value.toLowerCase().split(/\s+/).filter((w) => w);
    for (const label of columns.children) label.hidden = !words.every((w) => label.dataset.search.includes(w));
  });
  $("sweep-form").addEventListener("submit", (e) => { e.preventDefault(); runSweep(); });
  $("download-csv").addEventListener("click", () => {
    if (state.csv) download(fileName("sweep.csv"), new Blob([state.csv], { type: "text/csv" }));
  });
}

// The charts belong to the deck they were run for: marked when it changes.
function markSweep() {
  if (!state.sweepRequest) return;
  const now = JSON.stringify(formRequest());
  const stale = now !== state.sweepRequest;
  $("charts").classList.toggle("stale", stale);
  if (stale) $("sweep-status").textContent = "The deck has changed since this sweep: run it again to bring the charts up to date.";
  else if (state.sweepSummary) $("sweep-status").textContent = state.sweepSummary;
}

function clearSweep() {
  state.csv = null;
  state.sweepRequest = null;
  state.sweepSummary = "";
  $("download-csv").disabled = true;
  $("charts").replaceChildren();
  $("charts").classList.remove("stale");
  $("sweep-readout").textContent = "";
}

async function runSweep() {
  if (state.sweepAbort) {  // the button cancels a sweep that runs
    state.sweepAbort.abort();
    return;
  }
  const axis = (p) => $(p + "-name").value + "=" + $(p + "-from").value.trim() + ":" +
    $(p + "-to").value.trim() + ":" + $(p + "-step").value.trim();
  const x = $("sx-name").value;
  const series = $("sy-name").value;
  // The first sweep varies slowest: one line's points come together.
  const sweeps = series ? [axis("sy"), axis("sx")] : [axis("sx")];
  const columns = chosenColumns();
  if (columns.length === 0) {
    clearSweep();
    $("sweep-status").textContent = "Choose at least one result to show.";
    return;
  }
  const request = formRequest();
  const deckKey = JSON.stringify(request);
  request.sweeps = sweeps;
  request.columns = columns;
  const abort = new AbortController();
  state.sweepAbort = abort;
  $("run-sweep").textContent = "Cancel sweep";
  $("sweep-status").textContent = "Running " + sweeps.join(", ") + "…";
  let response, csv;
  try {
    response = await post("/api/sweep", request, abort.signal);
    csv = response.ok ? await response.text() : null;
  } catch (e) {
    clearSweep();
    $("sweep-status").textContent = abort.signal.aborted ? "Sweep cancelled." : "Not run: the server cannot be reached (" + e.message + ")";
    return;
  } finally {
    state.sweepAbort = null;
    $("run-sweep").textContent = "Run sweep";
  }
  if (!response.ok) {
    clearSweep();
    $("sweep-status").textContent = "Not run: " + plainMessage((await errorOf(response)).error);
    return;
  }
  state.csv = csv;
  state.sweepRequest = deckKey;
  $("download-csv").disabled = false;
  const table = parseCsv(csv);
  state.sweepSummary = "Sweep of " + sweeps.join(", ") + ": " + table.rows.length + " runs.";
  $("sweep-status").textContent = state.sweepSummary;
  const charts = [];
  for (const column of table.header.slice(table.header.indexOf("status") + 1)) {
    charts.push(chart(table, x, series, column));
  }
  $("charts").replaceChildren(...charts);
  markSweep();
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
  if (!(high > low)) {
    const half = Math.abs(low) > 0 ? Math.abs(low) * 0.1 : 1;
    high = low + half;
    low -= half;
  }
  const raw = (high - low) / count;
  const magnitude = Math.pow(10, Math.floor(Math.log10(raw)));
  const step = [1, 2, 2.5, 5, 10].map((m) => m * magnitude).find((s) => s >= raw);
  const out = [];
  for (let v = Math.ceil(low / step - 1e-9) * step; v <= high + step * 1e-9; v += step) out.push(Number(v.toPrecision(12)));
  return { low, high, values: out };
}

// The unit of a sweep column: "A0PY(3)" has the unit of A0PY.
function columnUnit(column) {
  const q = entry(column) || entry(column.replace(/\(\d+\)$/, ""));
  return q ? q.unit : unitOf(column);
}
const withUnit = (name, unit) => (unit && unit !== "-" ? name + " (" + unit + ")" : name + " (-)");

const COLOURS = ["#1f5fa8", "#c0392b", "#2e7d4f", "#8e44ad", "#b35300", "#127a6a", "#7f6000", "#555555"];

function chart(table, x, series, column) {
  const W = 640, H = 360, left = 74, right = 150, top = 30, bottom = 50;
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
  const xUnit = unitOf(x), yUnit = columnUnit(column), sUnit = series ? unitOf(series) : "";
  const title = column + " against " + x + (series ? ", one line per " + series : "");
  const box = el("figure", { class: "chart-box" });
  const svg = svgEl("svg", { class: "chart", viewBox: `0 0 ${W} ${H}`, role: "group", "aria-label": title });
  svg.append(svgEl("title", {}, title));
  svg.append(svgEl("text", { x: left, y: 18, class: "title" }, withUnit(column, yUnit) + (meaningOf(column) ? ": " + meaningOf(column) : "")));
  box.append(svg);
  if (xs.length === 0) return box;
  // A little room at both ends, so that no point sits on an axis.
  const xpad = (Math.max(...xs) - Math.min(...xs)) * 0.03;
  const tx = ticks(Math.min(...xs) - xpad, Math.max(...xs) + xpad, 8);
  // The y range leaves a margin above and below the curves.
  let ylo = ys.length ? Math.min(...ys) : 0, yhi = ys.length ? Math.max(...ys) : 1;
  const pad = (yhi - ylo) * 0.08 || Math.abs(yhi) * 0.08 || 1;
  ylo -= pad;
  yhi += pad;
  const ty = ticks(ylo, yhi, 6);
  const sx = (v) => left + (v - tx.low) / (tx.high - tx.low) * (W - left - right);
  const sy = (v) => H - bottom - (v - ty.low) / (ty.high - ty.low) * (H - top - bottom);
  for (const v of ty.values) {
    if (v < ty.low || v > ty.high) continue;
    svg.append(svgEl("line", { class: "grid", x1: left, x2: W - right, y1: sy(v), y2: sy(v) }));
    svg.append(svgEl("text", { x: left - 6, y: sy(v) + 4, "text-anchor": "end" }, String(v)));
  }
  for (const v of tx.values) {
    if (v < tx.low || v > tx.high) continue;
    svg.append(svgEl("line", { class: "grid", x1: sx(v), x2: sx(v), y1: top, y2: H - bottom }));
    svg.append(svgEl("text", { x: sx(v), y: H - bottom + 16, "text-anchor": "middle" }, String(v)));
  }
  svg.append(svgEl("line", { class: "axisline", x1: left, x2: W - right, y1: H - bottom, y2: H - bottom }));
  svg.append(svgEl("line", { class: "axisline", x1: left, x2: left, y1: top, y2: H - bottom }));
  svg.append(svgEl("text", { x: (left + W - right) / 2, y: H - 12, "text-anchor": "middle", class: "axis-title" }, withUnit(x, xUnit)));
  const yt = svgEl("text", { x: 0, y: 0, "text-anchor": "middle", class: "axis-title",
    transform: `translate(16 ${(top + H - bottom) / 2}) rotate(-90)` }, withUnit(column, yUnit));
  svg.append(yt);
  let index = 0;
  for (const [key, points] of lines) {
    const colour = COLOURS[index % COLOURS.length];
    const name = series ? series + " = " + key + (sUnit && sUnit !== "-" ? " " + sUnit : "") : column;
    const g = svgEl("g", { class: "series", "data-series": key, role: "list", "aria-label": name });
    let d = "", pen = false;
    for (const [px, py] of points) {
      if (px === null || py === null) { pen = false; continue; }  // a gap where there is no value
      d += (pen ? "L" : "M") + sx(px).toFixed(2) + " " + sy(py).toFixed(2);
      pen = true;
    }
    g.append(svgEl("path", { class: "line", d, stroke: colour, "aria-hidden": "true" }));
    const dots = [];
    for (const [px, py, row] of points) {
      if (px === null || py === null) continue;
      const text = (series ? series + "=" + key + ", " : "") + x + "=" + row[x] + ": " + column + "=" + row[column];
      const spoken = (series ? name + ", " : "") + x + " = " + row[x] + " " + xUnit + ": " + column + " = " + row[column] + " " + yUnit;
      const dot = svgEl("circle", { cx: sx(px).toFixed(2), cy: sy(py).toFixed(2), r: 3.5, fill: colour, tabindex: 0,
        role: "listitem", "aria-label": spoken });
      dot.append(svgEl("title", {}, text));
      const read = () => { $("sweep-readout").textContent = spoken; };
      dot.addEventListener("mouseenter", read);
      dot.addEventListener("focus", read);
      dots.push(dot);
      g.append(dot);
    }
    // Arrow keys step along a line once one of its points has the focus.
    dots.forEach((dot, i) => dot.addEventListener("keydown", (e) => {
      const next = e.key === "ArrowRight" ? dots[i + 1] : e.key === "ArrowLeft" ? dots[i - 1] : null;
      if (next) { e.preventDefault(); next.focus(); }
    }));
    svg.append(g);
    const ly = top + 16 * index;
    svg.append(svgEl("line", { x1: W - right + 10, x2: W - right + 28, y1: ly, y2: ly, stroke: colour, "stroke-width": 2.5 }));
    svg.append(svgEl("text", { x: W - right + 32, y: ly + 4, class: "legend" }, name));
    ++index;
  }
  return box;
}

// ---- start ----

async function start() {
  try {
    const meta = await (await fetch("/api/quantities")).json();
    state.deck = meta.deck;
    state.constants = meta.constants;
    state.results = meta.results;
    for (const o of meta.outcomes) state.outcomes.set(o.word, o);
    for (const q of meta.results) {
      if (!state.catalogue.has(q.name)) state.catalogue.set(q.name, q);
      state.catalogue.set(q.key, q);
    }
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
