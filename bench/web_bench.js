#!/usr/bin/env node
// The browser page's costs in headless Chromium, beside the native ones:
//   - the game tick: the session of bench/play.script from the boot tick
//     (seed 1), run unpaced in the page, the time in GameTick per tick,
//     against torvalune_bench's Session/drawing (the same session natively);
//   - the CPU the browser uses while the page plays at its pace (every
//     process of Chromium's, from /proc), and the canvas paints a second,
//     at the given window sizes (WxH, or WxH:phone for a touch phone), and
//     while it stands paused;
//   - the bytes the page fetches before the first play.
// With --compare DIR, another build of the page (an earlier tree's) is
// measured the same way, alternately with this one, --rounds times.
// Every process it starts it ends by its id.
//
// usage: web_bench.js --page DIR [--bench PATH/torvalune_bench] [--compare DIR]
//                     [--seconds N] [--windows 1600x1100,1920x955,390x844:phone]
//                     [--repeat N] [--rounds N]
"use strict";

const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { Browser, serve } = require("../tests/web_e2e.js");

function parseArgs() {
  const args = { seconds: "20", windows: "1600x1100,1920x955,390x844:phone", repeat: "5",
    rounds: "2" };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) args[argv[i].replace(/^--/, "")] = argv[i + 1];
  if (!args.page) {
    console.error("usage: web_bench.js --page DIR [--bench PATH] [--compare DIR] [--seconds N] " +
      "[--windows WxH[:phone],...] [--repeat N] [--rounds N]");
    process.exit(2);
  }
  return args;
}

function scriptTicks(text) {
  let n = 0;
  for (const raw of text.split("\n")) {
    const line = raw.replace(/#.*/, "").trim();
    if (line) n += Number(line.split(/\s+/)[0]);
  }
  return n;
}

// Jiffies of each process under root (itself included), by process id.
function treeJiffies(root) {
  const parents = new Map(), times = new Map();
  for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(pid), Number(fields[1]));
      times.set(Number(pid), Number(fields[11]) + Number(fields[12]));
    } catch (e) { /* gone meanwhile */ }
  }
  const tree = new Map();
  for (const [pid, t] of times) {
    for (let p = pid; p > 1; p = parents.get(p) || 0)
      if (p === root) {
        tree.set(pid, t);
        break;
      }
  }
  return tree;
}

// The jiffies used between two readings by the processes alive at both,
// in all and by Chromium's process type.
function jiffiesBetween(before, after) {
  let total = 0;
  const byType = {};
  for (const [pid, t] of after) {
    if (!before.has(pid)) continue;
    total += t - before.get(pid);
    let type = "browser";
    try {
      const m = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, "utf8"));
      if (m) type = m[1];
    } catch (e) { /* gone */ }
    byType[type] = (byType[type] || 0) + t - before.get(pid);
  }
  return { total, byType };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const args = parseArgs();
  const source = path.resolve(__dirname, "..");
  const scripts = fs.mkdtempSync(path.join(os.tmpdir(), "torvalune-web-bench-"));
  const playScript = fs.readFileSync(path.join(source, "bench", "play.script"), "utf8");
  fs.writeFileSync(path.join(scripts, "play.txt"), playScript);
  fs.copyFileSync(path.join(source, "tests", "golden", "mash.txt"), path.join(scripts, "mash.txt"));
  const ticks = scriptTicks(playScript);
  const server = await serve(path.resolve(args.page), scripts);
  const base = `http://127.0.0.1:${server.address().port}`;
  const other = args.compare ? await serve(path.resolve(args.compare), scripts) : null;
  const browser = new Browser();
  process.on("exit", () => { if (browser.proc.exitCode === null) browser.proc.kill("SIGKILL"); });
  const hz = Number(spawnSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).stdout) || 100;

  // The tick: the session unpaced in the page against the native one.
  async function tickSideBySide() {
    const out = path.join(scripts, "native.json");
    const native = spawnSync(args.bench, ["--benchmark_filter=^Session/drawing$",
      `--benchmark_repetitions=${args.repeat}`, "--benchmark_report_aggregates_only=true",
      `--benchmark_out=${out}`, "--benchmark_out_format=json"], { encoding: "utf8" });
    if (native.status !== 0) throw new Error(`torvalune_bench: ${native.stderr}`);
    const med = JSON.parse(fs.readFileSync(out, "utf8")).benchmarks
      .find((b) => b.aggregate_name === "median" || b.run_type === "iteration");
    const nativeUs = (med.real_time * { ms: 1000, us: 1, ns: 0.001 }[med.time_unit]) / ticks;
    const pageUs = [];
    for (let i = 0; i < Number(args.repeat); ++i) {
      const page = await browser.newPage();
      await page.open(`${base}/index.html?seed=1&script=/scripts/play.txt&turbo=2000&stop=${ticks}`);
      await page.press("Enter", "Enter", 13);
      await page.waitFor(`torvalune.tick >= ${ticks}`, "the session's end", 300000);
      const ms = await page.evaluate("torvalune.tickMs");
      if (ms === undefined) break;  // a page from before the ticks were timed
      pageUs.push((1000 * ms) / ticks);
      await page.send("Page.close");
    }
    const wasmUs = pageUs.length ? median(pageUs) : NaN;
    console.log(`tick (bench/play.script, ${ticks} ticks, with the drawing): ` +
      `native ${nativeUs.toFixed(1)} us, page ${wasmUs.toFixed(1)} us ` +
      `(${(wasmUs / nativeUs).toFixed(2)} x)`);
  }

  // The browser's CPU over a window of play (or, paused, of standing still).
  async function playing(where, size, paused) {
    const [dims, kind] = size.split(":");
    const [width, height] = dims.split("x").map(Number);
    const phone = kind === "phone";
    const page = await browser.newPage({ width, height, mobile: phone, touch: phone });
    await page.open(`${where}/index.html?seed=1&script=/scripts/mash.txt`);
    await page.press("Enter", "Enter", 13);
    await page.waitFor("torvalune.tick > 200", "play under way");
    let label = "";
    if (paused) {
      await page.press("KeyP", "p", 80);
      await new Promise((r) => setTimeout(r, 500));
      label = (await page.evaluate("torvalune.paused === true")) ? ", paused" : ", not pausable";
    }
    const j0 = treeJiffies(browser.proc.pid), t0 = Date.now();
    const [tick0, paints0] = await page.evaluate("[torvalune.tick, torvalune.paints || 0]");
    await new Promise((r) => setTimeout(r, Number(args.seconds) * 1000));
    const j1 = treeJiffies(browser.proc.pid), t1 = Date.now();
    const [tick1, paints1, shown] = await page.evaluate(
      "[torvalune.tick, torvalune.paints || 0, torvalune.shown || { mode: 'whole', factor: '?' }]");
    const seconds = (t1 - t0) / 1000;
    const used = jiffiesBetween(j0, j1);
    const share = (j) => `${((100 * j) / hz / seconds).toFixed(1)} %`;
    const parts = Object.entries(used.byType).map(([type, j]) => `${type} ${share(j)}`).join(", ");
    console.log(`${where === base ? "page" : "compared"} at ${size}${label} ` +
      `(${shown.mode} x${shown.factor}): ${share(used.total)} of a core (${parts}), ` +
      `${((tick1 - tick0) / seconds).toFixed(1)} ticks/s, ` +
      `${((paints1 - paints0) / seconds).toFixed(1)} paints/s`);
    await page.send("Page.close");
  }

  try {
    // --- The tick, side by side.
    if (args.bench) await tickSideBySide();

    // --- The page playing at its pace, alternately with the compared one.
    const wheres = other ? [base, `http://127.0.0.1:${other.address().port}`] : [base];
    for (let round = 0; round < Number(args.rounds); ++round) {
      const order = round % 2 ? [...wheres].reverse() : wheres;
      for (const size of args.windows.split(","))
        for (const where of order) await playing(where, size, false);
      for (const where of order) await playing(where, args.windows.split(",")[0], true);
    }

    // --- The first load.
    const page = await browser.newPage();
    await page.open(`${base}/index.html`);
    await page.waitFor("Object.values(torvalune.audio.slots).every((s) => s && s.buffer)",
      "every sound loaded");
    const bytes = await page.evaluate(`[...performance.getEntriesByType("navigation"),
      ...performance.getEntriesByType("resource")].reduce((n, e) => n + e.decodedBodySize, 0)`);
    console.log(`first load: ${(bytes / 1e6).toFixed(2)} MB`);
    await page.send("Page.close");
  } finally {
    browser.close();
    server.close();
    if (other) other.close();
    fs.rmSync(scripts, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
