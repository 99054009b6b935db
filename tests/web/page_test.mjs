// The page in Debian's headless Chromium: files go in by drop and by the
// pickers, every action runs, and every download and figure is compared
// with what the command line writes and prints from the same inputs.
// Usage: node --test page_test.mjs   with LEXICARD_PAGE (the built page's
// folder), LEXICARD_CLI (the lexicard binary) and LEXICARD_SOURCE (the tree).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { chromium } from "playwright-core";

const pageDir = process.env.LEXICARD_PAGE;
const cli = process.env.LEXICARD_CLI;
const source = process.env.LEXICARD_SOURCE;
const epoch = "1268611200";
const work = fs.mkdtempSync(path.join(os.tmpdir(), "lexicard-page-"));
const inputs = path.join(work, "in");
const desk = path.join(work, "desk");

let server;
let address;
let browser;
let page;
const requests = [];
const problems = [];
let loaded = false;

// The command line in its own folder, dated as the page is.
function lexicard(...args) {
  try {
    const stdout = execFileSync(cli, args, { cwd: desk, env: { ...process.env, SOURCE_DATE_EPOCH: epoch, TZ: "UTC" }, stdio: ["ignore", "pipe", "pipe"] });
    return { status: 0, stdout: stdout.toString(), stderr: "" };
  } catch (e) {
    return { status: e.status, stdout: e.stdout.toString(), stderr: e.stderr.toString() };
  }
}

const deskFile = (name) => fs.readFileSync(path.join(desk, name));

function writeBoth(name, bytes) {
  fs.mkdirSync(path.dirname(path.join(inputs, name)), { recursive: true });
  fs.mkdirSync(path.dirname(path.join(desk, name)), { recursive: true });
  fs.writeFileSync(path.join(inputs, name), bytes);
  fs.writeFileSync(path.join(desk, name), bytes);
}

// The page's messages as the command line prints them.
async function messages() {
  return page.$$eval("#messages .message", (boxes) => boxes.map((box) => {
    const caption = box.querySelector("strong")?.textContent.trim() || "";
    const text = box.querySelector(".text").textContent;
    const reason = box.querySelector("small")?.textContent || "";
    if (box.classList.contains("error")) return (caption === "Error" ? "Error: " : "") + text + reason;
    if (box.classList.contains("warning")) return "Warning: " + text;
    return (caption ? caption + ": " : "") + text;
  }));
}

const cliLines = (result) => (result.stdout + result.stderr).split("\n").filter((l) => l && !l.startsWith("Note: ") && !l.startsWith("Read as:"));

async function download(name) {
  const [saved] = await Promise.all([page.waitForEvent("download"), page.click(`[data-download="${name}"]`)]);
  assert.equal(saved.suggestedFilename(), path.basename(name));
  return fs.readFileSync(await saved.path());
}

async function pick(names) {
  await page.setInputFiles("#files-input", names.map((n) => path.join(inputs, n)));
}

// A drop of files onto the page, as a file manager makes it.
async function drop(names) {
  await dropBytes(names.map((n) => ({ name: path.basename(n), bytes: fs.readFileSync(path.join(inputs, n)) })));
}

async function dropBytes(given) {
  const files = given.map(({ name, bytes }) => ({ name, bytes: [...bytes] }));
  await page.evaluate((files) => {
    const data = new DataTransfer();
    for (const f of files) data.items.add(new File([new Uint8Array(f.bytes)], f.name));
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  }, files);
}

// The page's own question: waits for it, answers with the button of `value`,
// and gives its text.
async function answer(value) {
  await page.waitForSelector("#ask[open]");
  const text = await page.textContent("#ask-text");
  await page.click(`#ask button[value="${value}"]`);
  await page.waitForSelector("#ask:not([open])", { state: "attached" });
  return text;
}

async function finished() {
  await page.waitForFunction(() => document.querySelector("#work").hidden);
}

// `reply`: the answer to the page's question the job asks.
async function runForm(selector, fields, reply) {
  for (const [name, value] of Object.entries(fields)) {
    const field = `${selector} [name="${name}"]`;
    const kind = await page.$eval(field, (e) => e.tagName + (e.type || ""));
    if (kind.startsWith("SELECT")) await page.selectOption(field, value);
    else if (kind === "INPUTcheckbox") await page.setChecked(field, value);
    else await page.fill(field, value);
  }
  const done = await page.evaluate(() => window.lexicardJobsDone || 0);
  await page.click(`${selector} button[type=submit]`);
  if (reply) await answer(reply);
  await page.waitForFunction((done) => (window.lexicardJobsDone || 0) > done, done);
}

before(async () => {
  fs.mkdirSync(inputs);
  fs.mkdirSync(desk);
  const sample = fs.readFileSync(path.join(source, "samples/sample.txt"));
  writeBoth("sample.txt", sample);
  writeBoth("phrases.txt", fs.readFileSync(path.join(source, "samples/phrases.txt")));
  // A held-out text, the sample's lines the other way round.
  writeBoth("held.txt", sample.toString("latin1").split("\n").reverse().join("\n"));
  writeBoth("sample.txt.gz", zlib.gzipSync(sample));
  writeBoth("corpus/one.txt", sample.subarray(0, 900));
  writeBoth("corpus/two.txt", sample.subarray(900));
  writeBoth("empty.txt", Buffer.alloc(0));
  writeBoth("images/a.png", Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52, 0, 0, 1, 0]));
  writeBoth("images/b.png", Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 0]));
  writeBoth("damaged.pdb", Buffer.concat([deskSeed(), Buffer.from("not a dictionary")]));
  writeBoth("sample.txt.bz2", Buffer.from("BZh91AY&SY" + "\0".repeat(40), "latin1"));
  fs.closeSync(fs.openSync(path.join(inputs, "huge.txt"), "w"));
  fs.truncateSync(path.join(inputs, "huge.txt"), 3 * 1024 ** 3);
  assert.equal(lexicard("new", "--out", "ref.pdb").status, 0);
  fs.copyFileSync(path.join(desk, "ref.pdb"), path.join(inputs, "ref.pdb"));

  server = spawn("python3", [path.join(source, "scripts/serve_web.py"), pageDir, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  address = await new Promise((resolve) => server.stdout.once("data", (d) => resolve(d.toString().match(/http:\S+/)[0])));
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 900 } });
  context.on("request", (r) => { if (loaded) requests.push(r.url()); });
  page = await openPage(context);
  loaded = true;
});

async function openPage(context) {
  const opened = await context.newPage();
  opened.on("console", (m) => { if (m.type() === "error" || m.type() === "warning") problems.push(m.text()); });
  opened.on("pageerror", (e) => problems.push(e.message));
  await opened.goto(`${address}?source-date-epoch=${epoch}`);
  await opened.evaluate(() => window.lexicardReady);
  return opened;
}

// A page of its own, with nothing stored from the tests before it; its
// reloads fetch the page's files again, and nothing else.
let freshContext = null;
async function freshPage(init) {
  await freshContext?.close();
  freshContext = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 900 } });
  freshContext.on("request", (r) => { if (!r.url().startsWith(address)) requests.push(r.url()); });
  if (init) await freshContext.addInitScript(init);
  page = await openPage(freshContext);
}

async function reload() {
  await page.reload();
  await page.evaluate(() => window.lexicardReady);
}

// The folder as listed: name, bytes and date of each file.
async function listed() {
  return page.$$eval("#file-table tbody tr", (rows) => rows.map((r) => [...r.cells].slice(0, 3).map((c) => c.textContent)));
}

// The storage's writes done (a page that keeps nothing has none).
async function stored() {
  await page.evaluate(() => window.lexicardStored?.());
}

// The first bytes of a .pdb with a damaged record list.
function deskSeed() {
  const head = Buffer.alloc(78);
  head.write("LexicardDB", 0, "latin1");
  head.writeUInt16BE(64, 76);
  return head;
}

after(async () => {
  await freshContext?.close();
  await browser?.close();
  server?.kill();
  fs.rmSync(work, { recursive: true, force: true });
});

test("files come in by drop, by the file picker and by the folder picker", async () => {
  await drop(["sample.txt", "phrases.txt"]);
  await pick(["held.txt", "ref.pdb", "sample.txt.gz", "empty.txt", "damaged.pdb", "sample.txt.bz2"]);
  await page.setInputFiles("#folder-input", path.join(inputs, "corpus"));
  await page.setInputFiles("#folder-input", path.join(inputs, "images"));
  const listed = await page.$$eval("#file-table tbody tr td:first-child", (cells) => cells.map((c) => c.textContent));
  for (const name of ["sample.txt", "phrases.txt", "held.txt", "ref.pdb", "corpus/one.txt", "corpus/two.txt", "images/a.png"]) {
    assert.ok(listed.includes(name), `${name} in ${listed}`);
  }
  assert.deepEqual(await download("sample.txt"), fs.readFileSync(path.join(inputs, "sample.txt")));
});

test("the four jobs write the command line's files and say its messages", async () => {
  await page.click("[data-tab=classic]");
  const cases = [
    ["[data-action=scan]", { text: "sample.txt", words: "word.txt", max: "20" }, ["scan", "--text", "sample.txt", "--words", "word.txt", "--max", "20"], ["word.txt"]],
    ["[data-action=build]", { words: "word.txt", phrases: "phrases.txt", ref: "ref.pdb", out: "Built.pdb", name: "Pocket", limit: "10" },
      ["build", "--words", "word.txt", "--phrases", "phrases.txt", "--ref", "ref.pdb", "--out", "Built.pdb", "--name", "Pocket", "--limit", "10"], ["Built.pdb"]],
    ["[data-action=export]", { pdb: "Built.pdb", words: "words-out.txt", phrases: "phrases-out.txt", encoding: "utf-8" },
      ["export", "--pdb", "Built.pdb", "--words", "words-out.txt", "--phrases", "phrases-out.txt", "--encoding", "utf-8"], ["words-out.txt", "phrases-out.txt"]],
    ["[data-action=convert]", { to: "wde", in: "Built.pdb", out: "Built.wde" }, ["convert", "--to", "wde", "--in", "Built.pdb", "--out", "Built.wde"], ["Built.wde"]],
    ["[data-action=convert]", { to: "pdb", in: "Built.wde", out: "Back.pdb" }, ["convert", "--to", "pdb", "--in", "Built.wde", "--out", "Back.pdb"], ["Back.pdb"]],
    ["[data-action=new]", { out: "Empty.pdb", name: "Pocket" }, ["new", "--out", "Empty.pdb", "--name", "Pocket"], ["Empty.pdb"]],
    ["[data-action=convert]", { to: "pdb", in: "Built.wde", out: "Named.pdb", name: "Harbour" },
      ["convert", "--to", "pdb", "--in", "Built.wde", "--out", "Named.pdb", "--name", "Harbour"], ["Named.pdb"]],
    // A name the header cannot hold as given is refused, not cut.
    ["[data-action=new]", { out: "Long.pdb", name: "b".repeat(32) }, ["new", "--out", "Long.pdb", "--name", "b".repeat(32)], []],
    // A job that fails: its error, and nothing written.
    ["[data-action=build]", { words: "missing.txt", phrases: "", ref: "ref.pdb", out: "Never.pdb", name: "Pocket", limit: "10" },
      ["build", "--words", "missing.txt", "--phrases", "", "--ref", "ref.pdb", "--out", "Never.pdb", "--name", "Pocket", "--limit", "10"], []],
  ];
  for (const [form, fields, args, written] of cases) {
    await runForm(form, fields);
    const said = lexicard(...args);
    assert.deepEqual(await messages(), cliLines(said), args.join(" "));
    for (const name of written) assert.deepEqual(await download(name), deskFile(name), name);
  }
  assert.equal(await page.$("[data-download='Never.pdb']"), null);
  assert.equal(await page.$("[data-download='Long.pdb']"), null);
});

test("an output that is a file of a folder given as a text, or one of several texts, is refused as the command line refuses it", async () => {
  await page.click("[data-tab=make]");
  const cases = [
    [{ text: ["corpus/"], ref: "ref.pdb", out: "corpus/one.txt", limit: "10", "kept-words": "", "dropped-words": "" },
      ["--text", "corpus/", "--ref", "ref.pdb", "--out", "corpus/one.txt", "--limit", "10"]],
    [{ text: ["sample.txt", "corpus/"], ref: "ref.pdb", out: "Never.pdb", limit: "10", "kept-words": "corpus/two.txt", "dropped-words": "" },
      ["--text", "sample.txt", "--text", "corpus/", "--ref", "ref.pdb", "--out", "Never.pdb", "--limit", "10", "--kept-words", "corpus/two.txt"]],
  ];
  for (const [fields, args] of cases) {
    await runForm("#make-form", fields);
    const said = lexicard("make", ...args);
    assert.equal(said.status, 1, said.stderr);
    assert.match(said.stderr, /it is the same file as text file corpus\//);
    assert.deepEqual(await messages(), cliLines(said));
  }
  for (const name of ["corpus/one.txt", "corpus/two.txt"]) assert.deepEqual(await download(name), fs.readFileSync(path.join(inputs, name)), name);
  assert.equal(await page.$("[data-download='Never.pdb']"), null);
});

test("make, from texts, a folder and a .gz, gives the command line's dictionary and lists", async () => {
  await page.click("[data-tab=make]");
  const cases = [
    [{ text: ["sample.txt"], phrases: "phrases.txt", ref: "ref.pdb", out: "Made.pdb", limit: "10", "kept-words": "kept.txt", "dropped-words": "dropped.txt" },
      ["--text", "sample.txt", "--phrases", "phrases.txt", "--ref", "ref.pdb", "--out", "Made.pdb", "--limit", "10", "--kept-words", "kept.txt", "--dropped-words", "dropped.txt"],
      ["Made.pdb", "kept.txt", "dropped.txt"]],
    [{ text: ["corpus/", "sample.txt.gz"], phrases: "", ref: "ref.pdb", out: "Folder.pdb", limit: "10", "kept-words": "", "dropped-words": "" },
      ["--text", "corpus/", "--text", "sample.txt.gz", "--ref", "ref.pdb", "--out", "Folder.pdb", "--limit", "10"], ["Folder.pdb"]],
    // The kept list, a word and a count a line, as a count file.
    [{ text: [], counts: ["kept.txt"], out: "Counted.pdb" },
      ["--counts", "kept.txt", "--ref", "ref.pdb", "--out", "Counted.pdb", "--limit", "10"], ["Counted.pdb"]],
  ];
  for (const [fields, args, written] of cases) {
    await runForm("#make-form", fields);
    const said = lexicard("make", ...args);
    assert.equal(said.status, 0, said.stderr);
    assert.deepEqual(await messages(), cliLines(said));
    for (const name of written) assert.deepEqual(await download(name), deskFile(name), name);
  }
  // A fresh header, as new makes it, in place of a reference.
  await page.check("#fresh-header");
  await runForm("#make-form", { text: ["sample.txt"], out: "Fresh.pdb", name: "Fresh", "kept-words": "", "dropped-words": "" });
  await page.uncheck("#fresh-header");
  lexicard("new", "--out", "fresh-ref.pdb", "--name", "Fresh");
  lexicard("make", "--text", "sample.txt", "--ref", "fresh-ref.pdb", "--out", "Fresh.pdb", "--name", "Fresh");
  assert.deepEqual(await download("Fresh.pdb"), deskFile("Fresh.pdb"));
});

test("the savings curve has the sweep's points, and the limit follows a click and a drag", async () => {
  await page.selectOption("#make-form [name=text]", ["sample.txt"]);
  await page.selectOption("#make-form [name=held-out]", "held.txt");
  await page.click("#sweep");
  await finished();
  const drawn = await page.$$eval("#sweep-chart circle", (cs) => cs.map((c) => [c.dataset.series, Number(c.dataset.limit), Number(c.dataset.savings)]));
  const swept = JSON.parse(lexicard("sweep", "--text", "sample.txt", "--held-out", "held.txt", "--json").stdout);
  const expected = [
    ...swept.points.map((p) => ["classicSavings", p.limit, p.classicSavings]),
    ...swept.points.map((p) => ["savings", p.limit, p.savings]),
  ];
  assert.deepEqual(drawn, expected);
  await page.$eval("#sweep-chart", (svg) => svg.scrollIntoView());
  const box = await page.$eval("#sweep-chart", (svg) => { const r = svg.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; });
  const at = (limit) => box.x + ((50 + (limit / 1000) * 570) / 640) * box.w;
  await page.mouse.click(at(300), box.y + box.h / 2);
  assert.equal(await page.inputValue("#make-form [name=limit]"), "300");
  await page.mouse.move(at(300), box.y + box.h / 2);
  await page.mouse.down();
  await page.mouse.move(at(500), box.y + box.h / 2, { steps: 5 });
  await page.mouse.up();
  assert.equal(await page.inputValue("#make-form [name=limit]"), "500");
  assert.equal(await page.$eval("#limit-marker", (l) => Math.round(Number(l.getAttribute("x1")))), Math.round(50 + 0.5 * 570));
});

test("evaluate gives the command line's figures", async () => {
  await page.click("[data-tab=evaluate]");
  await runForm("#evaluate-form", { file: "Made.pdb", text: "held.txt", count: "5" });
  const said = lexicard("evaluate", "Made.pdb", "held.txt");
  assert.equal(await page.textContent("#evaluate-output"), said.stdout);
  await runForm("#diff-form", { a: "Made.pdb", b: "Folder.pdb" });
  const diff = lexicard("diff", "Made.pdb", "Folder.pdb");
  assert.equal(diff.status, 1);
  assert.equal(await page.textContent("#diff-output"), diff.stdout);
});

test("the open dictionary shows, offers, edits, undoes and downloads as the command line does", async () => {
  await page.click("[data-tab=dictionary]");
  await page.fill("#open-form [name=file]", "Made.pdb");
  await page.click("#open-form button");
  await page.waitForSelector("#header-table tr");
  assert.equal((await page.textContent("#check")).trim(), lexicard("check", "Made.pdb").stdout.trim());
  assert.equal(await page.$$eval("#bucket-chart rect", (r) => r.length), 63);
  const info = JSON.parse(lexicard("info", "Made.pdb", "--json").stdout);
  assert.deepEqual(await page.$$eval("#bucket-chart rect", (r) => r.map((b) => Number(b.dataset.bytes))), info.buckets.map((b) => b.bytes));

  const offers = async () => page.$$eval("#offers li", (items) => items.map((i) => `${i.dataset.frequency}\t${i.dataset.entry}`).join("\n"));
  await page.fill("#prefix", "th");
  await page.waitForSelector("#offers li");
  assert.equal(await offers(), lexicard("predict", "Made.pdb", "th").stdout.trimEnd());

  // Add, undo, redo, change: the offers follow each step.
  await page.fill("#edit-form [name=text]", "thimbleful");
  await page.fill("#edit-form [name=frequency]", "32000");
  await page.click("#edit-form button[type=submit]");
  const offered = (entry) => page.waitForFunction((entry) => [...document.querySelectorAll("#offers li")].some((i) => i.dataset.entry === entry), entry);
  await offered("thimbleful");
  await page.click("#undo");
  await page.waitForFunction(() => ![...document.querySelectorAll("#offers li")].some((i) => i.dataset.entry === "thimbleful"));
  assert.equal(await offers(), lexicard("predict", "Made.pdb", "th").stdout.trimEnd());
  await page.click("#redo");
  await offered("thimbleful");
  await page.fill("#edit-form [name=text]", "the");
  await page.fill("#edit-form [name=frequency]", "7");
  await page.click("[data-edit=set]");
  await page.waitForFunction(() => ![...document.querySelectorAll("#offers li")].some((i) => i.dataset.entry === "the" && i.dataset.frequency !== "7"));
  await page.check('#entry-table input[value="than"]');
  await page.click("#remove-selected");
  await page.waitForFunction(() => ![...document.querySelectorAll("#offers li")].some((i) => i.dataset.entry === "than"));
  await page.fill("#edit-form [name=frequency]", "0");
  await page.click("[data-edit=set]");
  await page.waitForSelector("#messages .message.error");
  assert.match((await messages())[0], /the frequency must be between 1 and 32767/);

  fs.copyFileSync(path.join(desk, "Made.pdb"), path.join(desk, "Edited.pdb"));
  assert.equal(lexicard("edit", "Edited.pdb", "--add", "thimbleful=32000", "--set", "the=7", "--remove", "than").status, 0);
  lexicard("convert", "--in", "Edited.pdb", "--out", "Edited.wde");
  const [wde] = await Promise.all([page.waitForEvent("download"), page.click("#save-wde")]);
  assert.equal(wde.suggestedFilename(), "Made.wde");
  assert.deepEqual(fs.readFileSync(await wde.path()), deskFile("Edited.wde"));
  // The .pdb read stays as it was; the edited one is saved beside it.
  await page.click("#save-pdb");
  const [pdb] = await Promise.all([page.waitForEvent("download"), answer("keep")]);
  assert.equal(pdb.suggestedFilename(), "Made (2).pdb");
  assert.deepEqual(fs.readFileSync(await pdb.path()), deskFile("Edited.pdb"));
  assert.deepEqual(await download("Made.pdb"), deskFile("Made.pdb"));
});

test("bad input gets the command line's message, and what was open stays", async () => {
  await page.fill("#open-form [name=file]", "damaged.pdb");
  await page.click("#open-form button");
  await page.waitForSelector("#messages .message.error");
  assert.deepEqual(await messages(), cliLines(lexicard("info", "damaged.pdb")));
  assert.match(await page.textContent("#header-table"), /Made \(2\)\.pdb/);

  await page.click("[data-tab=make]");
  const refused = [
    [{ text: ["empty.txt"], out: "E.pdb" }, ["--text", "empty.txt", "--out", "E.pdb"]],
    [{ text: ["images/"], out: "E.pdb" }, ["--text", "images/", "--out", "E.pdb"]],
  ];
  for (const [fields, args] of refused) {
    await runForm("#make-form", { ref: "ref.pdb", counts: [], "kept-words": "", "dropped-words": "", ...fields });
    assert.deepEqual(await messages(), cliLines(lexicard("make", "--ref", "ref.pdb", ...args)), args.join(" "));
  }
  // What the desktop unpacks and the page does not, and more than it can hold.
  await runForm("#make-form", { text: ["sample.txt.bz2"], out: "E.pdb" });
  assert.match((await messages()).join("\n"), /sample\.txt\.bz2.*the page cannot read.*the desktop lexicard reads/);
  await pick(["huge.txt"]);
  await runForm("#make-form", { text: ["huge.txt"], out: "E.pdb" });
  assert.match((await messages()).join("\n"), /huge\.txt: it is 3\.0 GB, more than the page can hold/);
  assert.equal(await page.$("[data-download='E.pdb']"), null);
});

test("Stop ends long work at once, writes nothing, and the next job runs", async () => {
  // About 40 MB of text, made in the page itself.
  await page.evaluate(async () => {
    const words = "harbour lantern tide anchor compass rope keel mast sail gull wave spray".split(" ");
    const lines = [];
    for (let i = 0; i < 400000; i++) lines.push(Array.from({ length: 14 }, (_, j) => words[(i * 7 + j * 5) % words.length] + (i % 97)).join(" "));
    const blob = new Blob([lines.join("\n")]);
    // Through the page's own way in, as a drop would give it.
    const data = new DataTransfer();
    data.items.add(new File([blob], "long.txt"));
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await page.waitForSelector("[data-download='long.txt']");
  await page.selectOption("#make-form [name=text]", ["long.txt"]);
  await page.fill("#make-form [name=out]", "Long.pdb");
  await page.click("#make-form button[type=submit]");
  await page.waitForSelector("#work:not([hidden])");
  await page.click("#stop");
  await finished();
  assert.deepEqual(await messages(), ["Stopped: nothing was written."]);
  assert.equal(await page.$("[data-download='Long.pdb']"), null);
  await runForm("#make-form", { text: ["sample.txt"], out: "After.pdb", name: "LexicardDB", limit: "10" });
  lexicard("make", "--text", "sample.txt", "--ref", "ref.pdb", "--out", "After.pdb", "--limit", "10");
  assert.deepEqual(await download("After.pdb"), deskFile("After.pdb"));
});

test("the files stay after a reload with their names, sizes, dates and bytes, and go to the jobs", async () => {
  await freshPage();
  await drop(["sample.txt", "phrases.txt", "ref.pdb"]);
  await page.setInputFiles("#folder-input", path.join(inputs, "corpus"));
  await page.click("[data-tab=classic]");
  await runForm("[data-action=scan]", { text: "sample.txt", words: "word.txt", max: "20" });
  lexicard("scan", "--text", "sample.txt", "--words", "word.txt", "--max", "20");
  await stored();
  const kept = await listed();
  const names = ["corpus/one.txt", "corpus/two.txt", "phrases.txt", "ref.pdb", "sample.txt", "word.txt"];
  assert.deepEqual(kept.map(([name]) => name), names);
  await reload();
  assert.deepEqual(await listed(), kept);
  for (const name of names) assert.deepEqual(await download(name), deskFile(name), name);
  // The worker is given them as they are now.
  await page.click("[data-tab=make]");
  await runForm("#make-form", { text: ["corpus/"], phrases: "phrases.txt", ref: "ref.pdb", out: "Restored.pdb", limit: "10", "kept-words": "", "dropped-words": "" });
  assert.equal(lexicard("make", "--text", "corpus/", "--phrases", "phrases.txt", "--ref", "ref.pdb", "--out", "Restored.pdb", "--limit", "10").status, 0);
  assert.deepEqual(await download("Restored.pdb"), deskFile("Restored.pdb"));
});

test("Remove and Remove all take files away from the storage too", async () => {
  await freshPage();
  await drop(["sample.txt", "phrases.txt", "ref.pdb"]);
  await page.click('[data-remove="phrases.txt"]');
  await stored();
  await reload();
  assert.deepEqual((await listed()).map(([name]) => name), ["ref.pdb", "sample.txt"]);
  await page.click("#remove-all");
  assert.match(await answer("cancel"), /Remove all 2 files/);
  assert.equal((await listed()).length, 2);
  await page.click("#remove-all");
  await answer("remove");
  await stored();
  await reload();
  assert.deepEqual(await listed(), []);
  assert.equal(await page.isVisible("#no-files"), true);
});

// The beforeunload prompts a reload meets; Chromium asks only after the
// user has done something on the page, so a click comes first.
async function leavingPrompts() {
  await page.click("[data-tab=dictionary]");
  return promptsOnReload();
}

// The dialogs a reload raises, each accepted.
async function promptsOnReload() {
  const seen = [];
  const onDialog = (dialog) => {
    seen.push(dialog.type());
    dialog.accept();
  };
  page.on("dialog", onDialog);
  await reload();
  page.off("dialog", onDialog);
  return seen;
}

async function openDictionaryOf(name) {
  await page.click("[data-tab=dictionary]");
  await page.fill("#open-form [name=file]", name);
  await page.click("#open-form button");
}

async function addEntry(text) {
  await page.fill("#edit-form [name=text]", text);
  await page.fill("#edit-form [name=frequency]", "9");
  await page.click("#edit-form button[type=submit]");
  await page.waitForSelector(`#entry-table input[value="${text}"]`);
}

test("leaving asks during a job and with edits not saved, and not otherwise", async () => {
  await freshPage();
  await drop(["ref.pdb", "sample.txt"]);
  assert.deepEqual(await leavingPrompts(), [], "files only");
  await openDictionaryOf("ref.pdb");
  await page.waitForSelector("#header-table tr");
  assert.deepEqual(await leavingPrompts(), [], "a dictionary open, not edited");

  await openDictionaryOf("ref.pdb");
  await addEntry("lantern");
  assert.deepEqual(await leavingPrompts(), ["beforeunload"], "edited");

  await openDictionaryOf("ref.pdb");
  await addEntry("lantern");
  await page.click("#undo");
  await page.waitForSelector('#entry-table input[value="lantern"]', { state: "detached" });
  assert.deepEqual(await leavingPrompts(), [], "edited and undone");

  await openDictionaryOf("ref.pdb");
  await addEntry("lantern");
  await page.click("#save-pdb");
  await Promise.all([page.waitForEvent("download"), answer("keep")]);
  assert.deepEqual(await leavingPrompts(), [], "edited and downloaded");

  // A job waiting on its question of a name already there is still
  // running, however fast the machine: a deterministic "during a job".
  await page.click("[data-tab=make]");
  await page.selectOption("#make-form [name=text]", ["sample.txt"]);
  await page.fill("#make-form [name=ref]", "ref.pdb");
  await page.fill("#make-form [name=limit]", "10");
  await page.click("#make-form button[type=submit]");
  await finished();
  await page.click("#make-form button[type=submit]");
  await page.waitForSelector("#ask[open]");
  assert.deepEqual(await promptsOnReload(), ["beforeunload"], "during a job");
  assert.deepEqual(await leavingPrompts(), [], "after the job was left");
});

test("a name already in the folder asks: replace, or keep both", async () => {
  await freshPage();
  const mine = (text) => [{ name: "Mine.pdb", bytes: Buffer.from(text) }];
  await dropBytes(mine("first"));
  const cases = [
    ["replace", "second", { "Mine.pdb": "second" }],
    ["keep", "third", { "Mine (2).pdb": "third", "Mine.pdb": "second" }],
    ["keep", "fourth", { "Mine (2).pdb": "third", "Mine (3).pdb": "fourth", "Mine.pdb": "second" }],
  ];
  for (const [choice, text, expected] of cases) {
    await dropBytes(mine(text));
    assert.match(await answer(choice), /^Mine\.pdb is already in your files\. Replace, or keep both/);
    await stored();
    assert.deepEqual((await listed()).map(([name]) => name), Object.keys(expected), choice + " " + text);
    for (const [name, bytes] of Object.entries(expected)) assert.equal((await download(name)).toString(), bytes, name);
  }
  await reload();
  assert.deepEqual((await listed()).map(([name]) => name), ["Mine (2).pdb", "Mine (3).pdb", "Mine.pdb"]);
  assert.equal((await download("Mine.pdb")).toString(), "second");

  // A picked file, and a job's output, ask the same.
  await pick(["sample.txt"]);
  await pick(["sample.txt"]);
  await answer("keep");
  await page.click("[data-tab=classic]");
  await runForm("[data-action=scan]", { text: "sample.txt", words: "sample (2).txt", max: "20" }, "replace");
  assert.equal(await page.$("[data-download='sample (3).txt']"), null);
  lexicard("scan", "--text", "sample.txt", "--words", "word.txt", "--max", "20");
  assert.deepEqual(await download("sample (2).txt"), deskFile("word.txt"));
  assert.deepEqual(await download("sample.txt"), deskFile("sample.txt"));
  await runForm("[data-action=scan]", { text: "sample.txt", words: "sample (2).txt", max: "10" }, "keep");
  lexicard("scan", "--text", "sample.txt", "--words", "word10.txt", "--max", "10");
  assert.deepEqual(await download("sample (2).txt"), deskFile("word.txt"));
  assert.deepEqual(await download("sample (3).txt"), deskFile("word10.txt"));
  // "Replace a file of that name" has answered already.
  await runForm("[data-action=new]", { out: "Mine.pdb", name: "Pocket", force: true });
  lexicard("new", "--out", "Pocket.pdb", "--name", "Pocket");
  assert.deepEqual(await download("Mine.pdb"), deskFile("Pocket.pdb"));
});

test("opening another dictionary with edits not saved asks first", async () => {
  lexicard("new", "--out", "other.pdb", "--name", "Other");
  fs.copyFileSync(path.join(desk, "other.pdb"), path.join(inputs, "other.pdb"));
  await freshPage();
  await drop(["ref.pdb", "other.pdb"]);
  await openDictionaryOf("ref.pdb");
  await addEntry("lantern");
  await openDictionaryOf("other.pdb");
  assert.equal(await answer("cancel"), "ref.pdb has edits that are not saved. Open other.pdb and lose them?");
  assert.match(await page.textContent("#header-table"), /ref\.pdb/);
  assert.equal(await page.isVisible('#entry-table input[value="lantern"]'), true);
  await openDictionaryOf("other.pdb");
  await answer("discard");
  await page.waitForFunction(() => /other\.pdb/.test(document.querySelector("#header-table").textContent));
  // Nothing was edited in this one: no question.
  await openDictionaryOf("ref.pdb");
  await page.waitForFunction(() => /ref\.pdb/.test(document.querySelector("#header-table").textContent));
  assert.equal(await page.$("#ask[open]"), null);
});

test("a file the full storage refuses is named, and the others are kept", async () => {
  // The storage refuses what is larger than 1000 bytes, as a full one does.
  await freshPage(() => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (value, ...rest) {
      if (value?.blob?.size > 1000) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      return put.call(this, value, ...rest);
    };
  });
  await drop(["phrases.txt", "sample.txt"]);
  await stored();
  assert.equal(await page.textContent("#storage-note"),
    "The browser's storage for this page is full: sample.txt was not saved, and will be gone when the page is closed or reloaded. " +
    "Remove files you no longer need to make room.");
  assert.deepEqual(await page.$$eval("#file-table tr[data-not-kept] td:first-child", (c) => c.map((e) => e.textContent)), ["sample.txt"]);
  await reload();
  assert.deepEqual((await listed()).map(([name]) => name), ["phrases.txt"]);
  assert.equal(await page.isVisible("#storage-note"), false);
});

test("builds, makes and a sweep one after another in one page give the command line's bytes each time", async () => {
  await freshPage();
  lexicard("scan", "--text", "sample.txt", "--words", "word.txt");
  fs.copyFileSync(path.join(desk, "word.txt"), path.join(inputs, "word.txt"));
  await drop(["word.txt", "phrases.txt", "ref.pdb", "sample.txt", "held.txt"]);
  await page.click("[data-tab=classic]");
  const build = { words: "word.txt", phrases: "phrases.txt", ref: "ref.pdb", out: "Twice.pdb", name: "Pocket", limit: "10" };
  assert.equal(lexicard("build", "--words", "word.txt", "--phrases", "phrases.txt", "--ref", "ref.pdb", "--out", "Twice.pdb", "--name", "Pocket", "--limit", "10").status, 0);
  await runForm("[data-action=build]", build);
  await runForm("[data-action=build]", build, "keep");
  assert.deepEqual(await download("Twice.pdb"), deskFile("Twice.pdb"), "the first build");
  assert.deepEqual(await download("Twice (2).pdb"), deskFile("Twice.pdb"), "the second build");

  await page.click("[data-tab=make]");
  const make = { text: ["sample.txt"], phrases: "phrases.txt", ref: "ref.pdb", out: "MadeTwice.pdb", limit: "10", "kept-words": "", "dropped-words": "" };
  assert.equal(lexicard("make", "--text", "sample.txt", "--phrases", "phrases.txt", "--ref", "ref.pdb", "--out", "MadeTwice.pdb", "--limit", "10").status, 0);
  for (const [run, reply] of [["the first make", undefined], ["the second make", "replace"]]) {
    await runForm("#make-form", make, reply);
    assert.deepEqual(await download("MadeTwice.pdb"), deskFile("MadeTwice.pdb"), run);
  }

  const swept = await page.evaluate(() => window.lexicardRun(["sweep\ntext=sample.txt\nheld-out=held.txt\njson=1"]));
  assert.deepEqual(JSON.parse(swept.answers[0].output), JSON.parse(lexicard("sweep", "--text", "sample.txt", "--held-out", "held.txt", "--json").stdout));
  await page.click("[data-tab=classic]");
  await runForm("[data-action=build]", build, "replace");
  assert.deepEqual(await download("Twice.pdb"), deskFile("Twice.pdb"), "a build after the makes and the sweep");
});

test("after loading, nothing was fetched and nothing went wrong", async () => {
  assert.deepEqual(requests.filter((url) => /^https?:/.test(url)), []);
  assert.deepEqual(problems, []);
  const policy = await page.$eval("meta[http-equiv=Content-Security-Policy]", (m) => m.content);
  assert.match(policy, /default-src 'self'/);
  assert.doesNotMatch(policy, /https?:|\*/);
});
