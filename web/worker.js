// The page's heavy work, off its thread: the WebAssembly core with its own
// memory file system. The page sends the files it holds with each request;
// this side puts the ones the request names, runs it, and sends back every
// file the request wrote.
"use strict";

// The page builds this worker from the module's glue and this file, and
// sends the compiled module first: a new worker fetches nothing.

// The most the page hands to the core in one file: wasm32 addresses 4 GiB,
// and the work needs room beside the text.
const LARGEST_FILE = 1024 * 1024 * 1024;

let core = null;
let ready = null;

function load(compiled, epoch) {
  ready = createLexicard({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
      return {};
    },
  }).then((module) => {
    core = module;
    if (epoch) call("lx_set_epoch", epoch);
  });
}
// What each path of the core's file system holds: the page's id of it and
// the stamp the core gave it.
const held = new Map();

function cString(text) {
  const size = core.lengthBytesUTF8(text) + 1;
  const at = core._malloc(size);
  core.stringToUTF8(text, at, size);
  return at;
}

// A call into the core, its strings passed as C strings for the call's time.
function call(name, ...args) {
  const strings = [];
  const passed = args.map((arg) => {
    if (typeof arg !== "string") return arg;
    strings.push(cString(arg));
    return strings[strings.length - 1];
  });
  try {
    return core["_" + name](...passed);
  } finally {
    strings.forEach((p) => core._free(p));
  }
}

function size(bytes) {
  if (bytes >= 1024 * 1024 * 1024) return (bytes / 1024 / 1024 / 1024).toFixed(1) + " GB";
  return (bytes / 1024 / 1024).toFixed(1) + " MB";
}

// Each path of the core's file system and when it was last written.
function stamps() {
  const stamps = new Map();
  for (const line of core.UTF8ToString(call("lx_paths")).split("\n")) {
    if (!line) continue;
    const tab = line.lastIndexOf("\t");
    stamps.set(line.slice(1, tab), line.slice(tab + 1));  // without the leading "/"
  }
  return stamps;
}

const CHUNK = 64 * 1024 * 1024;

// A file's bytes put where the core reads them, read straight into its
// memory; a gzip file unpacked by the browser first, as the desktop unpacks it.
async function putFile(path, blob) {
  const head = new Uint8Array(await blob.slice(0, 2).arrayBuffer());
  if (head.length === 2 && head[0] === 0x1f && head[1] === 0x8b) {
    const unpacked = blob.stream().pipeThrough(new DecompressionStream("gzip"));
    try {
      blob = await new Response(unpacked).blob();
    } catch (e) {
      throw new Error("it is damaged or cut short");
    }
  }
  const at = call("lx_room", path, blob.size);
  if (!at) throw new Error("a folder of that name is in the way");
  const reader = new FileReaderSync();
  for (let done = 0; done < blob.size; done += CHUNK) {
    const piece = reader.readAsArrayBuffer(blob.slice(done, done + CHUNK));
    core.HEAPU8.set(new Uint8Array(piece), at + done);
  }
}

// Puts the page's files that the request names, and those in a folder it
// names; takes away what the page no longer holds.
async function sync(files, request) {
  const named = request.split("\n").slice(1).map((line) => line.slice(line.indexOf("=") + 1))
    .filter((value) => value !== "").map((value) => value.replace(/^\.\//, "").replace(/\/+$/, ""));
  const wanted = (path) => named.some((n) => path === n || path.startsWith(n + "/"));
  const given = new Map(files.map((f) => [f.path, f]));
  for (const path of held.keys()) {
    if (!given.has(path)) {
      call("lx_remove", path);
      held.delete(path);
    }
  }
  const before = stamps();
  const put = [];
  for (const file of files) {
    const holding = held.get(file.path);
    if (holding && holding.id === file.id && before.get(file.path) === holding.stamp) continue;
    if (!wanted(file.path)) continue;
    if (file.blob.size > LARGEST_FILE) {
      throw new Error(`Cannot read ${file.path}: it is ${size(file.blob.size)}, more than the ` +
        `page can hold (${size(LARGEST_FILE)}); the desktop lexicard reads it`);
    }
    try {
      await putFile(file.path, file.blob);
    } catch (e) {
      throw new Error(`Cannot read ${file.path}: ${e.message}`);
    }
    put.push(file);
  }
  if (!put.length) return;
  const after = stamps();
  for (const file of put) held.set(file.path, { id: file.id, stamp: after.get(file.path) });
}

// The files the request wrote, as blobs for the page.
function written() {
  const out = [];
  for (const [path, stamp] of stamps()) {
    const holding = held.get(path);
    if (holding && holding.stamp === stamp) continue;
    // A fresh header made for a job, and the core's scratch files, stay here.
    if (path.startsWith(".fresh-") || path.startsWith("tmp/")) continue;
    const at = call("lx_get", path);
    const bytes = core.HEAPU8.slice(at, at + core._lx_size());
    const id = "w" + Math.random().toString(36).slice(2) + Date.now().toString(36);
    held.set(path, { id, stamp });
    out.push({ path, id, blob: new Blob([bytes]) });
  }
  return out;
}

function run(request) {
  const answer = core.UTF8ToString(call("lx_request", request));
  return JSON.parse(answer);
}

onmessage = async (event) => {
  if (event.data.kind === "module") {
    load(event.data.module, event.data.epoch);
    return;
  }
  const { id, files, requests } = event.data;
  try {
    await ready;
    const answers = [];
    for (const request of requests) {
      await sync(files, request);
      answers.push(run(request));
    }
    const out = written();
    postMessage({ kind: "answer", id, answers, files: out, heap: core._lx_heap() });
  } catch (e) {
    postMessage({ kind: "answer", id, error: e.message || String(e), files: [], heap: core ? core._lx_heap() : 0 });
  }
};
