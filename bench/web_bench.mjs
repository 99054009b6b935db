// The page's side of bench/web.sh: each run gives the page the text anew
// (so the reading is timed too) and times the job from the request to the
// answer inside the page. Prints "make SECONDS", "evaluate SECONDS" (medians)
// and the WebAssembly memory after each.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..");
const { chromium } = await import(path.join(root, "tests/web/node_modules/playwright-core/index.mjs"));
const [pageDir, text, ref, dictionary, runs, madeOut, figuresOut] = process.argv.slice(2);

const server = spawn("python3", [path.join(root, "scripts/serve_web.py"), pageDir, "0"], { stdio: ["ignore", "pipe", "inherit"] });
const address = await new Promise((resolve) => server.stdout.once("data", (d) => resolve(d.toString().match(/http:\S+/)[0])));
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
const page = await browser.newPage({ acceptDownloads: true });
await page.goto(address);
await page.evaluate(() => window.lexicardReady);
await page.setInputFiles("#files-input", [ref, dictionary]);

const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
const name = (file) => path.basename(file);

// With `fresh`, each run is given the text as a new File, so that reading it
// into the worker is timed too (a first job after a drop); without, the
// worker holds it from the run before (every job after).
async function timed(request, fresh) {
  const times = [];
  let answer;
  for (let i = 0; i <= Number(runs); i++) {
    if (fresh || i === 0) await page.setInputFiles("#files-input", [text]);
    answer = await page.evaluate((r) => window.lexicardRun([r]), request);
    if (answer.error) throw new Error(answer.error);
    if (i > 0) times.push(answer.milliseconds / 1000);  // the first warms up, as hyperfine's
  }
  return { seconds: median(times), answer, heap: await page.evaluate(() => window.lexicardHeap()) };
}

const make = `make\ntext=${name(text)}\nref=${name(ref)}\nout=made.pdb\nlimit=100\nkept-words=\ndropped-words=`;
const evaluate = `evaluate\nfile=${name(dictionary)}\ntext=${name(text)}`;
for (const [label, request] of [["make", make], ["evaluate", evaluate]]) {
  const read = await timed(request, true);
  const held = await timed(request, false);
  console.log(`${label} ${read.seconds.toFixed(3)} (the text read in from its File each run)`);
  console.log(`${label}-held ${held.seconds.toFixed(3)} (the text held by the worker from the run before)`);
  console.log(`heap-after-${label} ${(held.heap / 1048576).toFixed(0)} MiB`);
  if (label === "evaluate") fs.writeFileSync(figuresOut, held.answer.answers[0].output.replace(/\n$/, "") + "\n");
}
fs.writeFileSync(figuresOut, evaluated.answer.answers[0].output.replace(/\n$/, "") + "\n");

const [download] = await Promise.all([page.waitForEvent("download"), page.click(`[data-download="made.pdb"]`)]);
fs.copyFileSync(await download.path(), madeOut);
await browser.close();
server.kill();
