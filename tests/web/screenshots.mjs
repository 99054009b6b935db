// Takes the README's screenshots of the page in Debian's headless Chromium,
// on a generated text big enough to draw a real curve.
// Usage: node screenshots.mjs PAGE_DIR BIN_DIR SOURCE_DIR OUT_DIR
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const [pageDir, bin, source, out] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "lexicard-shots-"));
const corpus = path.join(work, "corpus.txt");
const long = path.join(work, "long-corpus.txt");
execFileSync(path.join(bin, "make_corpus"), ["text", corpus, "8"]);
execFileSync(path.join(bin, "make_corpus"), ["text", long, "200"]);
fs.copyFileSync(path.join(source, "samples/phrases.txt"), path.join(work, "phrases.txt"));

const server = spawn("python3", [path.join(source, "scripts/serve_web.py"), pageDir, "0"], { stdio: ["ignore", "pipe", "inherit"] });
const address = await new Promise((resolve) => server.stdout.once("data", (d) => resolve(d.toString().match(/http:\S+/)[0])));
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
await page.goto(address);
await page.evaluate(() => window.lexicardReady);
await page.setInputFiles("#files-input", [corpus, path.join(work, "phrases.txt")]);

const jobDone = async (click) => {
  const before = await page.evaluate(() => window.lexicardJobsDone || 0);
  await click();
  await page.waitForFunction((n) => (window.lexicardJobsDone || 0) > n, before, { timeout: 600000 });
};
const shot = (name) => page.screenshot({ path: path.join(out, name), fullPage: true });

await page.click("[data-tab=make]");
await page.selectOption("#make-form [name=text]", ["corpus.txt"]);
await page.fill("#make-form [name=phrases]", "phrases.txt");
await page.check("#fresh-header");
await page.fill("#make-form [name=limit]", "100");
await jobDone(() => page.click("#sweep"));
await page.$eval("#sweep-chart", (svg) => svg.scrollIntoView());
const box = await page.$eval("#sweep-chart", (svg) => { const r = svg.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; });
await page.mouse.click(box.x + ((50 + 0.2 * 570) / 640) * box.w, box.y + box.h / 2);
await jobDone(() => page.click("#make-form button[type=submit]"));
await shot("web-sweep.png");

await page.click("[data-tab=dictionary]");
await page.click("#open-form button");
await page.waitForSelector("#header-table tr");
await page.fill("#prefix", "the");
await page.waitForSelector("#offers li");
await shot("web-dictionary.png");

await page.click("[data-tab=evaluate]");
await page.selectOption("#evaluate-form [name=text]", "corpus.txt");
await jobDone(() => page.click("#evaluate-form button[type=submit]"));
await shot("web-evaluate.png");

await page.setInputFiles("#files-input", [long]);
await page.click("[data-tab=make]");
await page.selectOption("#make-form [name=text]", ["long-corpus.txt"]);
await page.click("#make-form button[type=submit]");
await page.waitForFunction(() => /\d/.test(document.querySelector("#work-bar").value) && document.querySelector("#work-bar").value > 0 && !/Working/.test(document.querySelector("#work-step").textContent), null, { timeout: 120000 });
await page.waitForTimeout(300);
await page.screenshot({ path: path.join(out, "web-progress.png") });
await page.click("#stop");

await browser.close();
server.kill();
fs.rmSync(work, { recursive: true, force: true });
