// The page: a folder of files held in memory, forms that become requests to
// the core in a worker, and what the answers show. Nothing is sent anywhere:
// files come in from the user's disk and go out as downloads.
"use strict";

const $ = (selector, root = document) => root.querySelector(selector);
const $$ = (selector, root = document) => [...root.querySelectorAll(selector)];

// ---- The folder: every file given or written, by its path, kept in the
// browser's own storage (IndexedDB) across reloads and visits. ----

const folder = new Map();
let nextId = 1;

const cleanPath = (path) => path.replace(/\n/g, " ").replace(/^\/+/, "");

// The page reads no more than this (as the worker), so it keeps no more.
const largestKept = 1024 * 1024 * 1024;

const storage = {
  opening: null,
  open() {
    this.opening ??= new Promise((resolve) => {
      if (!window.indexedDB) return resolve(null);
      const request = indexedDB.open("lexicard", 1);
      request.onupgradeneeded = () => request.result.createObjectStore("files", { keyPath: "path" });
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
    });
    return this.opening;
  },
  async run(mode, work) {
    const db = await this.open();
    if (!db) throw new Error("this browser keeps no files for the page");
    return new Promise((resolve, reject) => {
      const transaction = db.transaction("files", mode);
      const request = work(transaction.objectStore("files"));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onabort = transaction.onerror = () => reject(transaction.error || request.error);
    });
  },
  all() { return this.run("readonly", (files) => files.getAll()); },
  put(file) { return this.run("readwrite", (files) => files.put({ path: file.path, blob: file.blob, modified: file.modified })); },
  remove(path) { return this.run("readwrite", (files) => files.delete(path)); },
  clear() { return this.run("readwrite", (files) => files.clear()); },
};

// Writes not yet done, for the tests; files the storage refused, by reason.
const storing = new Set();
const notKept = new Map();

function addFile(path, blob, { id = "p" + nextId++, modified = Date.now() } = {}) {
  path = cleanPath(path);
  const file = { path, id, blob, modified, kept: false };
  folder.set(path, file);
  notKept.delete(path);
  track(keep(file));
  return file;
}

function track(write) {
  const done = write.catch(() => {}).finally(() => {
    storing.delete(done);
    showFolder();
  });
  storing.add(done);
}

async function keep(file) {
  try {
    if (file.blob.size > largestKept) throw new Error("more than the page can read");
    await storage.put(file);
    file.kept = true;
  } catch (e) {
    // A later file of the same path has taken its place.
    if (folder.get(file.path) !== file) return;
    notKept.set(file.path, e && e.name === "QuotaExceededError" ? "full" : (e && e.message) || String(e));
  }
}

async function restoreFolder() {
  let stored = [];
  try {
    stored = await storage.all();
  } catch (e) {
    return;
  }
  // A file given while the storage was read is the newer one.
  for (const { path, blob, modified } of stored) {
    if (!folder.has(path)) folder.set(path, { path, id: "p" + nextId++, blob, modified, kept: true });
  }
  showFolder();
}

function removeFile(path) {
  folder.delete(path);
  notKept.delete(path);
  track(storage.remove(path));
  showFolder();
}

async function removeAll() {
  if (!folder.size) return;
  const answer = await choose(`Remove all ${folder.size.toLocaleString("en")} files from this page and from the browser's storage?`,
    [["remove", "Remove all"], ["cancel", "Cancel"]], "cancel");
  if (answer !== "remove") return;
  folder.clear();
  notKept.clear();
  track(storage.clear());
  showFolder();
}

// "Mine.pdb" kept beside another as "Mine (2).pdb", then "(3)"...
function freeName(path, taken = folder) {
  const slash = path.lastIndexOf("/") + 1;
  const name = path.slice(slash);
  const dot = name.lastIndexOf(".");
  const stem = (dot > 0 ? name.slice(0, dot) : name).replace(/ \(\d+\)$/, "");
  const extension = dot > 0 ? name.slice(dot) : "";
  for (let n = 2; ; n++) {
    const free = `${path.slice(0, slash)}${stem} (${n})${extension}`;
    if (!taken.has(free)) return free;
  }
}

// Files given or written: a name already in the folder asks first, replace
// or keep both, unless the user has already said to replace it.
async function takeFiles(files, replacing = new Set()) {
  const clashes = files.map((f) => cleanPath(f.path)).filter((p) => folder.has(p) && !replacing.has(p));
  let answer = "replace";
  if (clashes.length) {
    const names = clashes.length === 1 ? clashes[0] + " is" : clashes.join(", ") + " are";
    answer = await choose(`${names} already in your files. Replace, or keep both (the new one as ${freeName(clashes[0])})?`,
      [["replace", "Replace"], ["keep", "Keep both"]], "keep");
  }
  const taken = new Set(folder.keys());
  for (const file of files) {
    let path = cleanPath(file.path);
    if (answer === "keep" && clashes.includes(path)) path = freeName(path, taken);
    taken.add(path);
    addFile(path, file.blob, { id: file.id, modified: file.modified });
  }
  if (files.length) showFolder();
}

// ---- Questions, in the page: a promise of the value of the button chosen;
// Escape gives `otherwise`. One at a time. ----

let asking = Promise.resolve();

function choose(text, choices, otherwise) {
  const answer = asking.then(() => new Promise((resolve) => {
    const dialog = $("#ask");
    $("#ask-text").textContent = text;
    $("#ask-choices").replaceChildren(...choices.map(([value, label]) => {
      const b = button(label, () => dialog.close(value));
      b.value = value;
      return b;
    }));
    dialog.returnValue = otherwise;
    dialog.addEventListener("close", () => resolve(dialog.returnValue || otherwise), { once: true });
    dialog.showModal();
  }));
  asking = answer;
  return answer;
}

// The names a field can take: each file, and each folder that holds files.
function folderNames() {
  const names = new Set();
  for (const path of [...folder.keys()].sort()) {
    const parts = path.split("/");
    for (let i = 1; i < parts.length; i++) names.add(parts.slice(0, i).join("/") + "/");
    names.add(path);
  }
  return [...names].sort();
}

const dateShown = (ms) => new Date(ms).toLocaleString("en-GB", { dateStyle: "medium", timeStyle: "short" });

function showFolder() {
  const body = $("#file-table tbody");
  body.replaceChildren();
  for (const path of [...folder.keys()].sort()) {
    const file = folder.get(path);
    const row = body.insertRow();
    row.insertCell().textContent = path;
    const bytes = row.insertCell();
    bytes.className = "number";
    bytes.textContent = file.blob.size.toLocaleString("en");
    const date = row.insertCell();
    date.textContent = dateShown(file.modified);
    if (notKept.has(path)) {
      row.dataset.notKept = "";
      date.textContent += " (not saved)";
    }
    const actions = row.insertCell();
    const download = button("Download", () => downloadFile(path));
    download.dataset.download = path;
    const remove = button("Remove", () => removeFile(path));
    remove.dataset.remove = path;
    actions.append(download, " ", remove);
  }
  $("#no-files").hidden = folder.size > 0;
  $("#remove-all").hidden = folder.size === 0;
  showNotKept();
  const names = folderNames();
  $("#file-names").replaceChildren(...names.map((n) => new Option(n)));
  for (const select of $$("select.files")) {
    const chosen = new Set($$("option", select).filter((o) => o.selected).map((o) => o.value));
    const options = names.map((n) => new Option(n, n, false, chosen.has(n)));
    if (select.dataset.none !== undefined) options.unshift(new Option(select.dataset.none, "", false, !chosen.size));
    select.replaceChildren(...options);
  }
}

// What the storage refused, said until the file is removed or replaced.
function showNotKept() {
  const full = [...notKept].filter(([, why]) => why === "full").map(([path]) => path);
  const lines = [];
  if (full.length) {
    lines.push(`The browser's storage for this page is full: ${full.join(", ")} ${full.length === 1 ? "was" : "were"} not saved, ` +
      "and will be gone when the page is closed or reloaded. Remove files you no longer need to make room.");
  }
  for (const [path, why] of notKept) {
    if (why !== "full") lines.push(`${path} was not saved in the browser's storage (${why}), and will be gone when the page is closed or reloaded.`);
  }
  $("#storage-note").textContent = lines.join("\n");
  $("#storage-note").hidden = !lines.length;
}

function button(text, onClick) {
  const b = document.createElement("button");
  b.type = "button";
  b.textContent = text;
  b.addEventListener("click", onClick);
  return b;
}

function downloadFile(path) {
  const file = folder.get(path);
  if (!file) return;
  const url = URL.createObjectURL(file.blob);
  const a = document.createElement("a");
  a.href = url;
  a.download = path.split("/").pop();
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// Files and folders dropped or picked; a folder's files keep their paths.
async function entryFiles(entry, into) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    into.push({ path: entry.fullPath.replace(/^\//, ""), file });
  } else if (entry.isDirectory) {
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (batch.length === 0) break;
      for (const child of batch) await entryFiles(child, into);
    }
  }
}

async function takeDrop(event) {
  event.preventDefault();
  document.body.classList.remove("dropping");
  const entries = [...event.dataTransfer.items]
    .map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null)).filter(Boolean);
  const found = [];
  if (entries.length) {
    for (const entry of entries) await entryFiles(entry, found);
  } else {
    for (const file of event.dataTransfer.files) found.push({ path: file.name, file });
  }
  await takeFiles(found.map(({ path, file }) => ({ path, blob: file, modified: file.lastModified })));
}

async function takePicked(input) {
  const files = [...input.files].map((file) => ({ path: file.webkitRelativePath || file.name, blob: file, modified: file.lastModified }));
  input.value = "";
  await takeFiles(files);
}

// ---- Workers: one for the open dictionary, one for the jobs. ----

class Worker_ {
  constructor(name) {
    this.name = name;
    this.worker = null;
    this.pending = new Map();
    this.onProgress = null;
  }

  start() {
    this.worker = new Worker(page.workerUrl);
    this.worker.postMessage({ kind: "module", module: page.module, epoch: page.epoch });
    this.worker.onmessage = (event) => {
      const message = event.data;
      if (message.kind === "progress") {
        if (this.onProgress) this.onProgress(message);
        return;
      }
      const resolve = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (resolve) resolve(message);
    };
    // A worker that dies answers what it was asked, and a new one takes over.
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.fail("The work stopped in the page: " + (event.message || "the worker failed"));
    };
  }

  fail(error) {
    const pending = [...this.pending.values()];
    this.stop();
    for (const resolve of pending) resolve({ error, files: [] });
  }

  stop() {
    if (this.worker) this.worker.terminate();
    this.worker = null;
    this.pending.clear();
  }

  // `replacing`: the paths the user has said to write over.
  async ask(requests, replacing = new Set()) {
    await ready;
    if (!this.worker) this.start();
    const id = nextId++;
    const files = [...folder.values()];
    return new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.worker.postMessage({ id, files, requests });
    }).then(async (answer) => {
      await takeFiles(answer.files, replacing);
      if (answer.heap) lastHeap = answer.heap;
      // A module that aborted cannot be trusted with the next request.
      if (answer.error && /abort|RuntimeError|memory/i.test(answer.error)) this.stop();
      return answer;
    });
  }
}

// Everything the page needs is fetched once, as it loads; workers started
// later (after Stop, or a failure) are made from what is held here.
// ?source-date-epoch=SECONDS dates the files written as SOURCE_DATE_EPOCH
// does on the desktop, for files that can be made again byte for byte.
const epochGiven = new URLSearchParams(location.search).get("source-date-epoch") || "";
const page = { workerUrl: "", module: null, epoch: /^\d{1,12}$/.test(epochGiven) ? epochGiven : "" };
const loaded = Promise.all([
  fetch("lexicard.js").then((r) => r.text()),
  fetch("worker.js").then((r) => r.text()),
  fetch("lexicard.wasm").then((r) => r.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes)),
]).then(([glue, worker, module]) => {
  page.workerUrl = URL.createObjectURL(new Blob([glue, "\n", worker], { type: "text/javascript" }));
  page.module = module;
});

const restored = new Promise((resolve) => document.addEventListener("DOMContentLoaded", resolve))
  .then(restoreFolder);
const ready = Promise.all([loaded, restored]);

const dictionaryWorker = new Worker_("dictionary");
const jobWorker = new Worker_("jobs");
let lastHeap = 0;

// ---- Messages ----

function say(kind, caption, text, reason = "") {
  const box = document.createElement("div");
  box.className = "message " + kind;
  if (caption) {
    const strong = document.createElement("strong");
    strong.textContent = caption;
    box.append(strong, " ");
  }
  const span = document.createElement("span");
  span.className = "text";
  span.textContent = text;
  box.append(span);
  if (reason) {
    const small = document.createElement("small");
    small.textContent = " (" + reason + ")";
    box.append(small);
  }
  box.append(button("×", () => box.remove()));
  $("#messages").append(box);
  $("#messages").scrollIntoView({ block: "nearest" });
}

function clearMessages() {
  $("#messages").replaceChildren();
}

// A job's message boxes; a looking command's error lines.
function show(answer) {
  if (answer.error === stopped) {
    say("information", "", stopped);
    return false;
  }
  if (answer.error) {
    say("error", "Error", answer.error);
    return false;
  }
  let ok = true;
  for (const a of answer.answers) {
    if (a.messages) {
      for (const m of a.messages) {
        say(m.kind, m.kind === "warning" ? "Warning" : m.caption, m.text, m.reason);
      }
      ok = ok && a.ok;
    } else if ("exit" in a) {
      for (const line of a.error.split("\n").filter(Boolean)) {
        const warning = line.startsWith("Warning: ");
        say(warning ? "warning" : "error", "", line);
      }
      ok = ok && a.exit === 0;
    } else if (a.ok === false) {
      say("error", "", a.message);
      ok = false;
    }
  }
  return ok;
}

// ---- Long work: its progress, and Stop. ----

let working = false;

async function runJob(requests, replacing) {
  if (working) return null;
  working = true;
  clearMessages();
  $("#work").hidden = false;
  const bar = $("#work-bar");
  bar.removeAttribute("value");
  $("#work-step").textContent = "Working…";
  jobWorker.onProgress = (p) => {
    if (p.total > 0) {
      bar.max = p.total;
      bar.value = p.done;
    }
    $("#work-step").textContent = p.step + (p.file ? " " + p.file : "");
  };
  const started = performance.now();
  try {
    const answer = await jobWorker.ask(requests, replacing);
    answer.milliseconds = performance.now() - started;
    return answer;
  } finally {
    working = false;
    $("#work").hidden = true;
    window.lexicardJobsDone = (window.lexicardJobsDone || 0) + 1;
  }
}

function stopJob() {
  if (!working) return;
  jobWorker.fail(stopped);
}

const stopped = "Stopped: nothing was written.";

// ---- Forms become requests: the action, then KEY=VALUE a line. ----

function requestOf(form, action = form.dataset.action) {
  const lines = [action];
  for (const field of form.elements) {
    if (!field.name) continue;
    if (field.type === "checkbox") {
      if (field.checked) lines.push(field.name + "=1");
    } else if (field.multiple) {
      for (const option of field.selectedOptions) lines.push(field.name + "=" + option.value);
    } else {
      lines.push(field.name + "=" + field.value.replace(/\n/g, " "));
    }
  }
  return lines.join("\n");
}

async function submitJob(form) {
  const requests = [requestOf(form)];
  if (form.id === "make-form" && $("#fresh-header").checked) {
    const name = form.elements.name.value;
    requests.unshift(["new", "out=.fresh-header.pdb", "name=" + name, "force=1"].join("\n"));
    requests[1] = requests[1].replace(/^ref=.*$/m, "ref=.fresh-header.pdb");
  }
  // "Replace a file of that name" has answered the question already.
  const replacing = new Set();
  if (form.elements.force?.checked && form.elements.out) replacing.add(cleanPath(form.elements.out.value));
  const answer = await runJob(requests, replacing);
  if (!answer) return;
  if (form.dataset.output) {
    $(form.dataset.output).textContent = answer.answers ? answer.answers[0].output : "";
  }
  // The fresh header's own message says nothing the user asked about.
  if (answer.answers && requests.length > 1) answer.answers.shift();
  show(answer);
}

// ---- The savings-by-size curve ----

const svgNs = "http://www.w3.org/2000/svg";

function svg(name, attributes, parent) {
  const element = document.createElementNS(svgNs, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (parent) parent.append(element);
  return element;
}

const sweepBox = { left: 50, right: 620, top: 15, bottom: 265 };
let sweepPoints = [];

function sweepX(limit) {
  return sweepBox.left + (limit / 1000) * (sweepBox.right - sweepBox.left);
}

function drawSweep() {
  const chart = $("#sweep-chart");
  chart.replaceChildren();
  const top = Math.max(10, ...sweepPoints.map((p) => 100 * Math.max(p.savings, p.classicSavings || 0)));
  const ceiling = Math.ceil(top / 10) * 10;
  const y = (savings) => sweepBox.bottom - (100 * savings / ceiling) * (sweepBox.bottom - sweepBox.top);
  svg("line", { x1: sweepBox.left, y1: sweepBox.bottom, x2: sweepBox.right, y2: sweepBox.bottom, class: "axis" }, chart);
  svg("line", { x1: sweepBox.left, y1: sweepBox.top, x2: sweepBox.left, y2: sweepBox.bottom, class: "axis" }, chart);
  for (let k = 0; k <= 1000; k += 200) {
    svg("text", { x: sweepX(k), y: sweepBox.bottom + 16, class: "tick", "text-anchor": "middle" }, chart)
      .textContent = k + "K";
  }
  for (let s = 0; s <= ceiling; s += ceiling / 5) {
    svg("text", { x: sweepBox.left - 6, y: y(s / 100) + 4, class: "tick", "text-anchor": "end" }, chart)
      .textContent = s + "%";
  }
  const line = (key, cls) => {
    const points = sweepPoints.filter((p) => p[key] !== null);
    if (!points.length) return;
    svg("polyline", { points: points.map((p) => sweepX(p.limit) + "," + y(p[key])).join(" "), class: cls }, chart);
    for (const p of points) {
      const point = svg("circle", { cx: sweepX(p.limit), cy: y(p[key]), r: 3.5, class: cls,
        "data-limit": p.limit, "data-savings": p[key], "data-series": key }, chart);
      svg("title", {}, point).textContent =
        `${p.limit}K: ${(100 * p[key]).toFixed(1)}% of the keystrokes saved (${cls === "made" ? "make" : "scan + build"})`;
    }
  };
  line("classicSavings", "classic");
  line("savings", "made");
  svg("text", { x: sweepBox.right - 4, y: sweepBox.bottom - 26, class: "legend made", "text-anchor": "end" }, chart)
    .textContent = "make";
  svg("text", { x: sweepBox.right - 4, y: sweepBox.bottom - 10, class: "legend classic", "text-anchor": "end" }, chart)
    .textContent = "scan + build";
  const limit = Number($("#make-form").elements.limit.value) || 999;
  svg("line", { id: "limit-marker", x1: sweepX(limit), y1: sweepBox.top, x2: sweepX(limit), y2: sweepBox.bottom, class: "marker" }, chart);
  const right = limit > 850;  // the label stays inside the chart
  svg("text", { x: sweepX(limit) + (right ? -4 : 4), y: sweepBox.top + 44, class: "tick",
    "text-anchor": right ? "end" : "start" }, chart).textContent = limit + "K";
}

function limitAt(event) {
  const chart = $("#sweep-chart");
  const point = chart.createSVGPoint();
  point.x = event.clientX;
  point.y = event.clientY;
  const x = point.matrixTransform(chart.getScreenCTM().inverse()).x;
  const limit = Math.round(((x - sweepBox.left) / (sweepBox.right - sweepBox.left)) * 1000);
  return Math.min(999, Math.max(10, limit));
}

async function sweep() {
  const form = $("#make-form");
  const lines = requestOf(form, "sweep").split("\n").filter((line) =>
    /^(sweep|text|counts|phrases|held-out|min|max|encoding)(=|$)/.test(line));
  lines.push("json=1");
  const answer = await runJob([lines.join("\n")]);
  if (!answer || !show(answer)) return;
  sweepPoints = JSON.parse(answer.answers[0].output).points;
  $("#sweep-figure").hidden = false;
  drawSweep();
  $("#sweep-figure").scrollIntoView({ block: "nearest" });
}

// ---- The open dictionary ----

let opened = null;  // the document's state
let entries = [];   // [text, frequency] of the kind shown

async function ask(request, replacing) {
  const answer = await dictionaryWorker.ask([request], replacing);
  if (answer.error) {
    say("error", "Error", answer.error);
    return null;
  }
  return answer.answers[0];
}

function showDocument(state) {
  opened = state;
  $("#document").hidden = false;
  const facts = [
    ["File", state.path], ["Kind", state.kind === "wde" ? ".wde database file" : ".pdb"],
    ["Name", state.name], ["Type", state.type], ["Creator", state.creator],
    ["Created", state.created], ["Modified", state.modified],
    ["Words", state.words], ["Phrases", state.phrases],
    ["Total size", state.totalSize.toLocaleString("en") + " bytes"],
    ["Largest frequency", state.maxFrequency],
  ];
  $("#header-table tbody").replaceChildren(...facts.filter(([, v]) => v !== "").map(([k, v]) => {
    const row = document.createElement("tr");
    const th = document.createElement("th");
    th.textContent = k;
    const td = document.createElement("td");
    td.textContent = v;
    row.append(th, td);
    return row;
  }));
  $("#check").textContent = state.check + (state.readOnly ? "\nDamaged: open to look at only." : "");
  drawBuckets(state.buckets);
  $("#undo").disabled = !state.canUndo;
  $("#undo").textContent = state.canUndo ? "Undo " + state.undoName : "Undo";
  $("#redo").disabled = !state.canRedo;
  $("#redo").textContent = state.canRedo ? "Redo " + state.redoName : "Redo";
  for (const b of $$("#edit-form button")) if (!b.id.startsWith("undo") && !b.id.startsWith("redo")) b.disabled = state.readOnly;
}

function drawBuckets(buckets) {
  const chart = $("#bucket-chart");
  chart.replaceChildren();
  const left = 40, right = 630, top = 10, bottom = 190;
  const y = (bytes) => bottom - (bytes / 65536) * (bottom - top);
  const width = (right - left) / buckets.length;
  buckets.forEach((b, i) => {
    const bar = svg("rect", { x: left + i * width + 1, y: y(b.bytes), width: width - 2,
      height: bottom - y(b.bytes), class: b.full ? "bar full" : "bar", "data-bytes": b.bytes }, chart);
    svg("title", {}, bar).textContent = `${b.char}: ${b.bytes} bytes, ${b.entries} entries`;
    if (i % 4 === 0 || buckets.length < 30) {
      svg("text", { x: left + (i + 0.5) * width, y: bottom + 14, class: "tick", "text-anchor": "middle" }, chart)
        .textContent = b.char;
    }
  });
  svg("line", { x1: left, y1: y(64000), x2: right, y2: y(64000), class: "marker" }, chart);
  svg("text", { x: left - 4, y: y(64000) + 4, class: "tick", "text-anchor": "end" }, chart).textContent = "64000";
  svg("text", { x: left - 4, y: bottom + 4, class: "tick", "text-anchor": "end" }, chart).textContent = "0";
}

const shownAtMost = 500;

function showEntries() {
  const prefix = $("#prefix").value.toLowerCase();
  const body = $("#entry-table tbody");
  const matching = prefix ? entries.filter(([text]) => text.toLowerCase().startsWith(prefix)) : entries;
  body.replaceChildren(...matching.slice(0, shownAtMost).map(([text, frequency]) => {
    const row = document.createElement("tr");
    const pick = document.createElement("input");
    pick.type = "checkbox";
    pick.value = text;
    pick.setAttribute("aria-label", "Select " + text);
    row.insertCell().append(pick);
    row.insertCell().textContent = text;
    const f = row.insertCell();
    f.className = "number";
    f.textContent = frequency;
    row.addEventListener("dblclick", () => {
      $("#edit-form").elements.text.value = text;
      $("#edit-form").elements.frequency.value = frequency;
    });
    return row;
  }));
  $("#shown-count").textContent = matching.length > shownAtMost
    ? `${shownAtMost} of ${matching.length.toLocaleString("en")} shown` : `${matching.length.toLocaleString("en")} shown`;
}

const phrasesShown = () => ($("#show-phrases").checked ? "1" : "0");

async function refreshEntries() {
  const answer = await ask("entries\nphrase=" + phrasesShown());
  if (!answer || !answer.ok) return;
  entries = answer.entries;
  $("#entries-title").textContent = phrasesShown() === "1" ? "Phrases" : "Words";
  showEntries();
  await refreshOffers();
}

async function refreshOffers() {
  const prefix = $("#prefix").value;
  const list = $("#offers");
  if (!prefix) {
    list.replaceChildren();
    return;
  }
  const answer = await ask(`offers\nprefix=${prefix}\nphrase=${phrasesShown()}\ncount=10`);
  if (!answer || !answer.ok) return;
  list.replaceChildren(...answer.offers.map(([text, frequency]) => {
    const item = document.createElement("li");
    item.textContent = `${text} (${frequency})`;
    item.dataset.entry = text;
    item.dataset.frequency = frequency;
    return item;
  }));
}

// A request that answers with the document: shown, or its error said.
async function askDocument(request, replacing) {
  const answer = await ask(request, replacing);
  if (!answer) return false;
  if (!answer.ok) {
    say("error", "Error", answer.message);
    return false;
  }
  showDocument(answer.document);
  return true;
}

const edited = () => opened !== null && !opened.clean;

async function openDictionary(path) {
  if (edited()) {
    const answer = await choose(`${opened.path} has edits that are not saved. Open ${path} and lose them?`,
      [["discard", "Discard the edits"], ["cancel", "Cancel"]], "cancel");
    if (answer !== "discard") return;
  }
  clearMessages();
  if (await askDocument("open\nfile=" + path)) await refreshEntries();
}

async function edit(requests) {
  if (!opened) return;
  clearMessages();
  const answer = await dictionaryWorker.ask(requests);
  if (answer.error) {
    say("error", "Error", answer.error);
    return;
  }
  for (const a of answer.answers) {
    if (!a.ok) say("error", "", a.message);
    if (a.document) showDocument(a.document);
  }
  await refreshEntries();
}

function editRequest(action) {
  const form = $("#edit-form");
  return [action, "phrase=" + phrasesShown(), "text=" + form.elements.text.value,
    "frequency=" + form.elements.frequency.value].join("\n");
}

// Saved into the folder, then downloaded. A file of that name in the folder
// stays unless the user says to replace it; the file the dictionary was read
// from, unedited, is downloaded as it is.
async function saveAs(extension) {
  if (!opened) return;
  const own = cleanPath(opened.path);
  let path = own.replace(/\.[^./]*$/, "") + "." + extension;
  if (path === own && opened.clean && folder.has(path)) {
    downloadFile(path);
    return;
  }
  const replacing = new Set();
  if (folder.has(path)) {
    const answer = await choose(`${path} is already in your files. Replace it with the dictionary as it is now, ` +
      `or keep both (this one as ${freeName(path)})?`, [["replace", "Replace"], ["keep", "Keep both"]], "keep");
    if (answer === "replace") replacing.add(path);
    else path = freeName(path);
  }
  if (await askDocument("save\nfile=" + path, replacing)) downloadFile(path);
}

// ---- Wiring ----

function selectTab(name) {
  for (const tab of $$("#tabs button")) tab.setAttribute("aria-selected", String(tab.dataset.tab === name));
  for (const section of $$(".tab")) section.hidden = section.id !== "tab-" + name;
}

document.addEventListener("DOMContentLoaded", () => {
  $("#pick-files").addEventListener("click", () => $("#files-input").click());
  $("#pick-folder").addEventListener("click", () => $("#folder-input").click());
  $("#files-input").addEventListener("change", (e) => takePicked(e.target));
  $("#folder-input").addEventListener("change", (e) => takePicked(e.target));
  document.addEventListener("dragover", (e) => {
    e.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", (e) => {
    if (!e.relatedTarget) document.body.classList.remove("dropping");
  });
  document.addEventListener("drop", takeDrop);

  for (const tab of $$("#tabs button")) tab.addEventListener("click", () => selectTab(tab.dataset.tab));
  for (const form of $$("form.job")) {
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      submitJob(form);
    });
  }
  $("#stop").addEventListener("click", stopJob);
  $("#sweep").addEventListener("click", sweep);
  const chart = $("#sweep-chart");
  const moveLimit = (e) => {
    $("#make-form").elements.limit.value = limitAt(e);
    drawSweep();
  };
  chart.addEventListener("pointerdown", (e) => {
    chart.setPointerCapture(e.pointerId);
    moveLimit(e);
  });
  chart.addEventListener("pointermove", (e) => {
    if (e.buttons & 1) moveLimit(e);
  });
  $("#make-form").elements.limit.addEventListener("input", () => sweepPoints.length && drawSweep());
  // The other way round, the file names swap with it.
  const convert = $("form[data-action=convert]");
  convert.elements.to.addEventListener("change", () => {
    const [input, output] = [convert.elements.in, convert.elements.out];
    [input.value, output.value] = [output.value, input.value];
  });
  $("#fresh-header").addEventListener("change", (e) => { $("#make-form").elements.ref.disabled = e.target.checked; });

  $("#open-form").addEventListener("submit", (e) => {
    e.preventDefault();
    openDictionary($("#open-form").elements.file.value);
  });
  $("#prefix").addEventListener("input", () => {
    showEntries();
    refreshOffers();
  });
  $("#show-phrases").addEventListener("change", refreshEntries);
  $("#edit-form").addEventListener("submit", (e) => {
    e.preventDefault();
    edit([editRequest("add")]);
  });
  $("[data-edit=set]").addEventListener("click", () => edit([editRequest("set")]));
  $("#remove-selected").addEventListener("click", () => {
    const picked = $$("#entry-table tbody input:checked").map((box) => box.value);
    if (!picked.length) {
      clearMessages();
      say("information", "", "Tick the entries to remove in the list first.");
      return;
    }
    edit(picked.map((text) => `remove\nphrase=${phrasesShown()}\ntext=${text}`));
  });
  $("#undo").addEventListener("click", () => edit(["undo"]));
  $("#redo").addEventListener("click", () => edit(["redo"]));
  $("#save-pdb").addEventListener("click", () => saveAs("pdb"));
  $("#save-wde").addEventListener("click", () => saveAs("wde"));
  $("#remove-all").addEventListener("click", removeAll);
  // Leaving asks while a job runs or the open dictionary has edits not saved.
  window.addEventListener("beforeunload", (event) => {
    if (!working && !edited()) return;
    event.preventDefault();
    event.returnValue = "";
  });
  showFolder();
});

// For the tests and the benchmark: when the page has all it fetches, what
// the core's memory holds, and a job run by its requests.
window.lexicardReady = ready;
window.lexicardStored = async () => {
  while (storing.size) await Promise.allSettled([...storing]);
};
window.lexicardHeap = () => lastHeap;
window.lexicardRun = runJob;
