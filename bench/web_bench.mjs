// The page's side of bench/web.sh, with the command line's runs interleaved
// with the page's so that both meet the machine in the same state: for each
// job, each round runs the command line on one core (taskset -c 0), then
// the page given the text as a new File (so reading it into the worker is
// timed too: a first job after a drop), then the page again with the text
// held from the run before (every job after). The page's time is from the
// request to the answer, inside the page. Prints the medians.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..");
const { chromium } = await import(path.join(root, "tests/web/node_modules/playwright-core/index.mjs"));
const [pageDir, lexicard, text, ref, dictionary, runs, madeOut, figuresOut] = process.argv.slice(2);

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

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const name = (file) => path.basename(file);

function commandLine(args) {
  const started = process.hrtime.bigint();
  const run = spawnSync("taskset", ["-c", "0", lexicard, ...args], { stdio: ["ignore", "ignore", "inherit"] });
  if (run.status !== 0) throw new Error(`lexicard ${args.join(" ")} failed`);
  return Number(process.hrtime.bigint() - started) / 1e9;
}

// The text taken away first, so that giving it again asks nothing; the job's
// output replaces the run before's unasked.
async function inPage(request, fresh) {
  if (fresh) {
    if (await page.$(`[data-remove="${name(text)}"]`)) await page.click(`[data-remove="${name(text)}"]`);
    await page.setInputFiles("#files-input", [text]);
  }
  const answer = await page.evaluate((r) => window.lexicardRun([r], new Set(["made.pdb"])), request);
  if (answer.error) throw new Error(answer.error);
  return { seconds: answer.milliseconds / 1000, answer };
}

const jobs = [
  ["make", ["--quiet", "make", "--text", text, "--ref", ref, "--out", path.join(path.dirname(madeOut), "web-cli.pdb"), "--limit", "100"],
    `make\ntext=${name(text)}\nref=${name(ref)}\nout=made.pdb\nlimit=100\nkept-words=\ndropped-words=`],
  ["evaluate", ["evaluate", dictionary, text], `evaluate\nfile=${name(dictionary)}\ntext=${name(text)}`],
];
for (const [label, args, request] of jobs) {
  const times = { cli: [], read: [], held: [] };
  let last;
  for (let round = 0; round <= Number(runs); round++) {
    const cli = commandLine(args);
    const read = await inPage(request, true);
    last = await inPage(request, false);
    if (round === 0) continue;  // a warm-up, as hyperfine's
    times.cli.push(cli);
    times.read.push(read.seconds);
    times.held.push(last.seconds);
  }
  console.log(`${label}-cli ${median(times.cli).toFixed(3)}`);
  console.log(`${label} ${median(times.read).toFixed(3)}`);
  console.log(`${label}-held ${median(times.held).toFixed(3)}`);
  console.log(`heap-after-${label} ${(await page.evaluate(() => window.lexicardHeap()) / 1048576).toFixed(0)} MiB`);
  if (label === "evaluate") fs.writeFileSync(figuresOut, last.answer.answers[0].output.replace(/\n$/, "") + "\n");
}

const [download] = await Promise.all([page.waitForEvent("download"), page.click(`[data-download="made.pdb"]`)]);
fs.copyFileSync(await download.path(), madeOut);
await browser.close();
server.kill();
