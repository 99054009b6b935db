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
  const files = names.map((n) => ({ name: path.basename(n), bytes: [...fs.readFileSync(path.join(inputs, n))] }));
  await page.evaluate((files) => {
    const data = new DataTransfer();
    for (const f of files) data.items.add(new File([new Uint8Array(f.bytes)], f.name));
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  }, files);
}

async function finished() {
  await page.waitForFunction(() => document.querySelector("#work").hidden);
}

async function runForm(selector, fields) {
  for (const [name, value] of Object.entries(fields)) {
    const field = `${selector} [name="${name}"]`;
    const kind = await page.$eval(field, (e) => e.tagName + (e.type || ""));
    if (kind.startsWith("SELECT")) await page.selectOption(field, value);
    else if (kind === "INPUTcheckbox") await page.setChecked(field, value);
    else await page.fill(field, value);
  }
  const done = await page.evaluate(() => window.lexicardJobsDone || 0);
  await page.click(`${selector} button[type=submit]`);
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
  const address = await new Promise((resolve) => server.stdout.once("data", (d) => resolve(d.toString().match(/http:\S+/)[0])));
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 900 } });
  page = await context.newPage();
  context.on("request", (r) => { if (loaded) requests.push(r.url()); });
  page.on("console", (m) => { if (m.type() === "error" || m.type() === "warning") problems.push(m.text()); });
  page.on("pageerror", (e) => problems.push(e.message));
  await page.goto(`${address}?source-date-epoch=${epoch}`);
  await page.evaluate(() => window.lexicardReady);
  loaded = true;
});

// The first bytes of a .pdb with a damaged record list.
function deskSeed() {
  const head = Buffer.alloc(78);
  head.write("LexicardDB", 0, "latin1");
  head.writeUInt16BE(64, 76);
  return head;
}

after(async () => {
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
  const [pdb] = await Promise.all([page.waitForEvent("download"), page.click("#save-pdb")]);
  assert.equal(pdb.suggestedFilename(), "Made.pdb");
  assert.deepEqual(fs.readFileSync(await pdb.path()), deskFile("Edited.pdb"));
});

test("bad input gets the command line's message, and what was open stays", async () => {
  await page.fill("#open-form [name=file]", "damaged.pdb");
  await page.click("#open-form button");
  await page.waitForSelector("#messages .message.error");
  assert.deepEqual(await messages(), cliLines(lexicard("info", "damaged.pdb")));
  assert.match(await page.textContent("#header-table"), /Made\.pdb/);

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

test("after loading, nothing was fetched and nothing went wrong", async () => {
  assert.deepEqual(requests.filter((url) => /^https?:/.test(url)), []);
  assert.deepEqual(problems, []);
  const policy = await page.$eval("meta[http-equiv=Content-Security-Policy]", (m) => m.content);
  assert.match(policy, /default-src 'self'/);
  assert.doesNotMatch(policy, /https?:|\*/);
});
