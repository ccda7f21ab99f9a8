#!/usr/bin/env node
// The browser page end to end, in Debian's Chromium without a window.
//
// Serves the built page from 127.0.0.1, drives Chromium through the DevTools
// protocol on a pipe (no browser download, no npm package) and checks the
// page against the replay tool run on the same seed and buttons: the
// canvas's pixels after given ticks, the sound requests in order, the high
// score across a reload, the keyboard, a pad, pausing in the background and
// the whole-factor scaling. Every process it starts it ends by its id.
//
// usage: web_e2e.js --page DIR --replay PATH --script FILE [--shots DIR]
"use strict";

const assert = require("node:assert/strict");
const { spawn, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");

const W = 640, H = 480;

function parseArgs() {
  const args = {};
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith("--") || i + 1 >= argv.length) usage();
    args[argv[i].slice(2)] = argv[i + 1];
  }
  if (!args.page || !args.replay || !args.script) usage();
  args.source = path.resolve(__dirname, "..");
  return args;
}

function usage() {
  console.error("usage: web_e2e.js --page DIR --replay PATH --script FILE [--shots DIR]");
  process.exit(2);
}

// --- PNG: 8-bit RGB or RGBA, not interlaced (the replay tool's frames and
// Chromium's screenshots).
function decodePng(bytes) {
  assert.equal(bytes.subarray(0, 8).toString("latin1"), "\x89PNG\r\n\x1a\n");
  let pos = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (pos < bytes.length) {
    const length = bytes.readUInt32BE(pos);
    const type = bytes.subarray(pos + 4, pos + 8).toString("latin1");
    const body = bytes.subarray(pos + 8, pos + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, "8-bit PNG");
      assert.equal(body[12], 0, "not interlaced");
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels, `PNG colour type ${body[9]}`);
    } else if (type === "IDAT") {
      data.push(body);
    }
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rgb = Buffer.alloc(width * height * 3);
  let prev = Buffer.alloc(stride), line = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let v = src[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = v & 0xff;
    }
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 3; ++k) rgb[(y * width + x) * 3 + k] = line[x * channels + k];
    [prev, line] = [line, prev];
  }
  return { width, height, rgb };
}

// --- The replay tool: the reference for every check.
function replay(args, { seed, script, ticks, frameAt, workdir }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "torvalune-web-replay-"));
  const cmd = ["--seed", String(seed), "--input", script, "--ticks", String(ticks),
    "--sounds", path.join(dir, "sounds.txt")];
  if (frameAt.length) cmd.push("--frames", dir, "--frame-at", frameAt.join(","));
  if (workdir) cmd.push("--workdir", workdir);
  const run = spawnSync(args.replay, cmd, { encoding: "utf8" });
  assert.equal(run.status, 0, `torvalune-replay failed: ${run.stderr}`);
  const result = {
    sounds: fs.readFileSync(path.join(dir, "sounds.txt"), "utf8").split("\n").filter(Boolean),
    frames: {},
  };
  for (const t of frameAt)
    result.frames[t] = decodePng(fs.readFileSync(path.join(dir, `frame-${t}.png`))).rgb;
  fs.rmSync(dir, { recursive: true, force: true });
  return result;
}

// --- A static server for the page and the test's scripts, on loopback only.
function serve(pageDir, scriptDir) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
    ".wasm": "application/wasm", ".wav": "audio/wav", ".ogg": "audio/ogg",
    ".json": "application/json", ".txt": "text/plain" };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    let root = pageDir, rel = decodeURIComponent(url.pathname);
    if (rel.startsWith("/scripts/")) {
      root = scriptDir;
      rel = rel.slice("/scripts".length);
    }
    // The page again, with one sound file gone.
    if (rel.startsWith("/missing-sound/")) {
      rel = rel.slice("/missing-sound".length);
      if (rel === "/data/puu03.wav") rel = "/nothing-here";
    }
    const file = path.join(root, path.normalize(rel === "/" ? "/index.html" : rel));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// --- Chromium over the DevTools protocol on fds 3 and 4.
class Browser {
  constructor() {
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), "torvalune-web-profile-"));
    const flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--disable-extensions",
      "--disable-default-apps", "--disable-dev-shm-usage", "--mute-audio",
      `--user-data-dir=${this.profile}`,
      "--remote-debugging-pipe", "--window-size=1600,1100", "about:blank"];
    // Chromium's sandbox refuses to run as root, and only there is it left out.
    if (process.getuid() === 0) flags.unshift("--no-sandbox");
    this.proc = spawn(process.env.CHROMIUM || "/usr/bin/chromium", flags,
      { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    this.proc.stderr.on("data", () => {});
    this.nextId = 1;
    this.pending = new Map();
    this.events = [];
    this.waiters = [];
    let buffered = Buffer.alloc(0);
    this.proc.stdio[4].on("data", (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      let end;
      while ((end = buffered.indexOf(0)) >= 0) {
        const message = JSON.parse(buffered.subarray(0, end).toString("utf8"));
        buffered = buffered.subarray(end + 1);
        this.receive(message);
      }
    });
  }

  receive(message) {
    if (message.id && this.pending.has(message.id)) {
      const { resolve, reject } = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.error) reject(new Error(JSON.stringify(message.error)));
      else resolve(message.result);
    } else if (message.method) {
      this.events.push(message);
      for (const w of this.waiters.splice(0)) w();
    }
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.proc.stdio[3].write(JSON.stringify(message) + "\0");
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  // A page in a browser context of its own, with storage of its own: no
  // test sees the high score another one left.
  async newPage() {
    const { browserContextId } = await this.send("Target.createBrowserContext");
    const { targetId } = await this.send("Target.createTarget",
      { url: "about:blank", browserContextId });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, sessionId);
    await page.send("Page.enable");
    await page.send("Runtime.enable");
    await page.send("Emulation.setDeviceMetricsOverride",
      { width: 1600, height: 1100, deviceScaleFactor: 1, mobile: false });
    return page;
  }

  close() {
    try { this.proc.kill("SIGTERM"); } catch (e) { /* already gone */ }
    const deadline = Date.now() + 5000;
    while (this.proc.exitCode === null && this.proc.signalCode === null && Date.now() < deadline)
      spawnSync("sleep", ["0.1"]);
    if (this.proc.exitCode === null && this.proc.signalCode === null) this.proc.kill("SIGKILL");
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.console = [];
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  async evaluate(expression) {
    const r = await this.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${JSON.stringify(r.exceptionDetails)}`);
    return r.result.value;
  }

  async waitFor(expression, what, timeoutMs = 60000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression).catch(() => undefined);
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  async open(url) {
    await this.send("Page.navigate", { url });
    await this.waitFor("window.torvalune && torvalune.audio.context !== null && !!Module.calledRun",
      "the program to start");
  }

  // A real key press through the browser's input pipeline.
  async key(code, key, keyCode, type) {
    const event = { type, code, key, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
    if (type === "keyDown" && key === "Enter") event.text = "\r";  // as a keyboard types it
    await this.send("Input.dispatchKeyEvent", event);
  }

  async press(code, key, keyCode) {
    await this.key(code, key, keyCode, "keyDown");
    await this.key(code, key, keyCode, "keyUp");
  }

  // A real click in the middle of an element.
  async click(id) {
    const [x, y] = await this.evaluate(`(() => { const r = document.getElementById("${id}")` +
      ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()");
    for (const type of ["mousePressed", "mouseReleased"])
      await this.send("Input.dispatchMouseEvent", { type, x, y, button: "left", clickCount: 1 });
  }

  async frame(tick) {
    const b64 = await this.evaluate(`torvalune.frameRgb(${tick})`);
    assert.ok(b64, `the page kept no frame for tick ${tick}`);
    return Buffer.from(b64, "base64");
  }
}

function firstDifference(a, b) {
  for (let i = 0; i < a.length; i += 3)
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
      const p = i / 3;
      return `pixel (${p % W}, ${Math.floor(p / W)}): page ${a.subarray(i, i + 3).join(",")}, ` +
        `replay ${b.subarray(i, i + 3).join(",")}`;
    }
  return null;
}

function assertFramesEqual(pageFrame, replayFrame, tick) {
  assert.equal(pageFrame.length, W * H * 3);
  const diff = firstDifference(pageFrame, replayFrame);
  assert.equal(diff, null, `tick ${tick}: the canvas differs from the replay tool's frame at ${diff}`);
}

function writeScript(dir, name, text) {
  fs.writeFileSync(path.join(dir, name), text);
  return path.join(dir, name);
}

// The first `ticks` ticks of a script, as a script.
function cutScript(text, ticks) {
  const out = [];
  let left = ticks;
  for (const raw of text.split("\n")) {
    const line = raw.replace(/#.*/, "").trim();
    if (!line || left <= 0) continue;
    const [count, ...buttons] = line.split(/\s+/);
    const n = Math.min(Number(count), left);
    left -= n;
    out.push([n, ...buttons].join(" "));
  }
  return out.join("\n") + "\n";
}

const tests = [];
function test(name, body) { tests.push({ name, body }); }

// Paced play, as a player has it: title, the wipe, play with carries,
// shields and vanishes; frames and sounds as the replay tool has them, and
// the canvas shown at a whole factor with every pixel a clean square.
test("scripted play matches the replay tool, paced", async (ctx) => {
  const ticks = 600, seed = 5, frameAt = [40, 75, 200, 400, 600];
  const script = writeScript(ctx.scripts, "play.txt", cutScript(ctx.mash, ticks));
  const want = replay(ctx.args, { seed, script, ticks, frameAt });
  const page = await ctx.browser.newPage();
  await page.open(`${ctx.base}/index.html?seed=${seed}&script=/scripts/play.txt` +
    `&frames=${frameAt.join(",")}&stop=${ticks}`);
  assert.equal(await page.evaluate("torvalune.tick"), 0, "a scripted run waits for a key");
  assert.equal(await page.evaluate("torvalune.audio.context.state"), "suspended",
    "no sound before the first key");
  await page.press("Enter", "Enter", 13);
  const started = Date.now();
  await page.waitFor(`torvalune.tick >= ${ticks}`, "the script's end");
  const seconds = (Date.now() - started) / 1000;
  // Never faster than the desktop's 14 ms a tick (a busy machine may be slower).
  assert.ok(ticks / seconds < 1000 / 14 + 4, `${(ticks / seconds).toFixed(1)} ticks a second`);
  console.log(`  pace: ${(ticks / seconds).toFixed(1)} ticks a second`);
  for (const t of frameAt) assertFramesEqual(await page.frame(t), want.frames[t], t);
  assert.deepEqual(await page.evaluate("torvalune.sounds"), want.sounds);
  assert.equal(await page.evaluate("torvalune.audio.context.state"), "running",
    "the key press let the sound start");
  // The main tune loops over its second pass, which the file holds whole.
  const tune = await page.evaluate(`(() => { const t = torvalune.audio.tune;
    return t && [t.loop, t.loopStart, t.loopEnd, t.buffer.duration]; })()`);
  assert.ok(tune && tune[0], "the main tune plays, looping");
  assert.ok(tune[1] > 1 && Math.abs(tune[2] - 2 * tune[1]) < 1e-6 && tune[3] >= tune[2] - 0.01,
    `loop ${tune[1]}..${tune[2]} s in ${tune[3]} s`);

  // The picture on the screen: a whole factor, each game pixel a square.
  const rect = await page.evaluate("(() => { const r = document.getElementById('screen')" +
    ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()");
  const factor = rect[2] / W;
  assert.ok(Number.isInteger(factor) && factor >= 2 && rect[3] === H * factor, `canvas at ${rect}`);
  const shot = await page.send("Page.captureScreenshot", { format: "png" });
  const png = Buffer.from(shot.data, "base64");
  if (ctx.args.shots) fs.writeFileSync(path.join(ctx.args.shots, "web-play.png"), png);
  const picture = decodePng(png);
  const last = want.frames[ticks];
  for (let y = 0; y < H * factor; ++y)
    for (let x = 0; x < W * factor; ++x) {
      const s = ((rect[1] + y) * picture.width + rect[0] + x) * 3;
      const g = (Math.floor(y / factor) * W + Math.floor(x / factor)) * 3;
      if (picture.rgb[s] !== last[g] || picture.rgb[s + 1] !== last[g + 1] ||
          picture.rgb[s + 2] !== last[g + 2])
        assert.fail(`screen pixel (${x}, ${y}) at factor ${factor} is not game pixel ` +
          `(${Math.floor(x / factor)}, ${Math.floor(y / factor)}): ` +
          `${picture.rgb.subarray(s, s + 3).join(",")} against ${last.subarray(g, g + 3).join(",")}` +
          ` (canvas at ${rect})`);
    }
  await page.send("Page.close");
});

// A whole game to its end, unpaced: the high score is written to the
// browser's storage and read back by the page loaded again, whose play
// screen then shows it as the replay tool does with that file.
test("the high score survives a reload", async (ctx) => {
  const ticks = 4600, seed = 1;
  const script = writeScript(ctx.scripts, "game.txt", cutScript(ctx.mash, ticks));
  const workdir = fs.mkdtempSync(path.join(os.tmpdir(), "torvalune-web-work-"));
  const want = replay(ctx.args, { seed, script, ticks, frameAt: [], workdir });
  const stored = fs.readFileSync(path.join(workdir, "high_score.txt"), "utf8");
  assert.ok(Number(stored) > 0);
  const page = await ctx.browser.newPage();
  await page.open(`${ctx.base}/index.html?seed=${seed}&script=/scripts/game.txt` +
    `&stop=${ticks}&turbo=200`);
  assert.equal(await page.evaluate("localStorage.getItem('torvalune/high_score.txt')"), null);
  await page.press("Enter", "Enter", 13);
  await page.waitFor(`torvalune.tick >= ${ticks}`, "the game's end");
  assert.deepEqual(await page.evaluate("torvalune.sounds"), want.sounds);
  assert.equal(await page.evaluate("localStorage.getItem('torvalune/high_score.txt')"), stored);

  // Loaded again: a new game's screen shows the kept high score.
  const again = 200, frameAt = [again];
  const next = writeScript(ctx.scripts, "next.txt", "60\n20 Start\n");
  const wantNext = replay(ctx.args, { seed: 2, script: next, ticks: again, frameAt, workdir });
  const plain = replay(ctx.args, { seed: 2, script: next, ticks: again, frameAt });
  assert.notEqual(firstDifference(wantNext.frames[again], plain.frames[again]), null,
    "the play screen shows the high score");
  await page.open(`${ctx.base}/index.html?seed=2&script=/scripts/next.txt` +
    `&frames=${again}&stop=${again}&turbo=50`);
  await page.press("Enter", "Enter", 13);
  await page.waitFor(`torvalune.tick >= ${again}`, "the second run's end");
  assertFramesEqual(await page.frame(again), wantNext.frames[again], again);
  fs.rmSync(workdir, { recursive: true, force: true });
  await page.send("Page.close");
});

// Without a script the buttons are the keyboard's and the pad's; in the
// background the game stops and falls silent, and goes on in front again;
// the full-screen button.
test("keys, a pad and the page in the background", async (ctx) => {
  const page = await ctx.browser.newPage();
  // A stand-in for the Gamepad API: one standard pad whose Start button
  // the test holds.
  await page.send("Page.addScriptToEvaluateOnNewDocument", { source: `
    window.testPad = { held: false };
    navigator.getGamepads = () => [{ id: "test pad", index: 0, connected: true, mapping: "standard",
      timestamp: performance.now(), axes: [0, 0, 0, 0],
      buttons: Array.from({ length: 17 }, (_, i) => ({ pressed: i === 9 && window.testPad.held,
        value: i === 9 && window.testPad.held ? 1 : 0 })) }];` });
  const tuneStarted = "torvalune.sounds.some((s) => s.endsWith(' play 9'))";
  for (const source of ["keyboard", "pad"]) {
    await page.open(`${ctx.base}/index.html?seed=3`);
    await page.waitFor("torvalune.tick > 60", "the title");
    if (source === "keyboard") {
      await page.press("Enter", "Enter", 13);
    } else {
      await page.evaluate("testPad.held = true");
      await page.waitFor("torvalune.tick > 70", "a tick with the pad's button held");
      await page.evaluate("testPad.held = false");
    }
    await page.waitFor(tuneStarted, `the game started by the ${source}`, 20000);
  }

  // Muted at once: a page in the background may get no animation frame.
  assert.equal(await page.evaluate(
    "window.dispatchEvent(new Event('blur')), torvalune.audio.master.gain.value"), 0);
  const stopped = await page.evaluate("torvalune.tick");
  await new Promise((r) => setTimeout(r, 400));
  assert.equal(await page.evaluate("torvalune.tick"), stopped, "no tick in the background");
  await page.evaluate("window.dispatchEvent(new Event('focus'))");
  await page.waitFor(`torvalune.tick > ${stopped + 5}`, "ticks again in front");
  assert.equal(await page.evaluate("torvalune.audio.master.gain.value"), 1);

  // The screen-mode command is the page's full screen, and back.
  await page.click("fullscreen");
  await page.waitFor("document.fullscreenElement && document.fullscreenElement.id === 'game'",
    "full screen");
  await page.click("fullscreen");
  await page.waitFor("!document.fullscreenElement", "the page again");
  await page.send("Page.close");
});

// A round played to its clear, unpaced: the clear wait sleeps in every tick,
// which in a page delays the next tick instead, and the game goes on the same.
test("a tune asked for before sound may start plays once it may", async (ctx) => {
  const page = await ctx.browser.newPage();
  await page.open(`${ctx.base}/index.html?seed=3`);
  await page.waitFor("torvalune.audio.slots[9] && torvalune.audio.slots[9].buffer !== null",
    "the main tune's file");
  assert.equal(await page.evaluate("torvalune.audio.context.state"), "suspended",
    "no sound before the first key");
  await page.evaluate("torvalune.audio.play(9, 0)");
  assert.equal(await page.evaluate("torvalune.audio.tune"), null, "nothing sounds yet");
  await page.press("KeyQ", "q", 81);  // a key the title does nothing with
  await page.waitFor("torvalune.audio.tune !== null && torvalune.audio.tuneSlot === 9",
    "the waiting tune", 10000);
  assert.equal(await page.evaluate("torvalune.audio.pendingTune"), -1, "none left waiting");
});

test("a round to its clear matches the replay tool", async (ctx) => {
  const ticks = 13400, seed = 3, frameAt = [13250, 13320, 13400];
  const script = path.join(ctx.args.source, "docs", "screenshots", "round1.txt");
  fs.copyFileSync(script, path.join(ctx.scripts, "round1.txt"));
  const want = replay(ctx.args, { seed, script, ticks, frameAt });
  assert.ok(want.sounds.some((s) => s.endsWith(" play 7")), "blocks vanish in the round");
  const page = await ctx.browser.newPage();
  await page.open(`${ctx.base}/index.html?seed=${seed}&script=/scripts/round1.txt` +
    `&frames=${frameAt.join(",")}&stop=${ticks}&turbo=400`);
  await page.press("Enter", "Enter", 13);
  await page.waitFor(`torvalune.tick >= ${ticks}`, "the round's clear");
  for (const t of frameAt) assertFramesEqual(await page.frame(t), want.frames[t], t);
  assert.deepEqual(await page.evaluate("torvalune.sounds"), want.sounds);
  await page.send("Page.close");
});

// A sound file that cannot be had: the load step's message in a modal box,
// no tick while it is open, and Enter on its OK button closes it.
test("a missing sound file: a modal message box", async (ctx) => {
  const page = await ctx.browser.newPage();
  await page.open(`${ctx.base}/missing-sound/index.html?seed=1`);
  await page.waitFor("document.querySelector('.modal')", "the message box");
  const text = await page.evaluate("document.querySelector('.modal').innerText");
  assert.match(text, /Error/);
  assert.match(text, /セグメント作成（ファイルをロード）に失敗/);
  assert.match(text, /data\/puu03\.wav/);
  const held = await page.evaluate("torvalune.tick");
  await new Promise((r) => setTimeout(r, 400));
  assert.equal(await page.evaluate("torvalune.tick"), held, "no tick behind the box");
  await page.press("Enter", "Enter", 13);
  await page.waitFor("!document.querySelector('.modal')", "the box to close");
  await page.waitFor(`torvalune.tick > ${held + 10}`, "ticks again");
  await page.send("Page.close");
});

// The title, unpaced, for the pictures in docs/.
test("the title screen", async (ctx) => {
  const ticks = 130;  // the prompt shown
  const script = writeScript(ctx.scripts, "title.txt", `${ticks}\n`);
  const want = replay(ctx.args, { seed: 1, script, ticks, frameAt: [ticks] });
  const page = await ctx.browser.newPage();
  await page.open(`${ctx.base}/index.html?seed=1&script=/scripts/title.txt` +
    `&frames=${ticks}&stop=${ticks}`);
  await page.press("Enter", "Enter", 13);
  await page.waitFor(`torvalune.tick >= ${ticks}`, "the title");
  assertFramesEqual(await page.frame(ticks), want.frames[ticks], ticks);
  if (ctx.args.shots) {
    const shot = await page.send("Page.captureScreenshot", { format: "png" });
    fs.writeFileSync(path.join(ctx.args.shots, "web-title.png"), Buffer.from(shot.data, "base64"));
  }
  await page.send("Page.close");
});

async function main() {
  const args = parseArgs();
  const scripts = fs.mkdtempSync(path.join(os.tmpdir(), "torvalune-web-scripts-"));
  const server = await serve(path.resolve(args.page), scripts);
  const ctx = {
    args, scripts,
    base: `http://127.0.0.1:${server.address().port}`,
    mash: fs.readFileSync(args.script, "utf8"),
    browser: new Browser(),
  };
  // However this script ends, the browser ends with it.
  process.on("exit", () => { if (ctx.browser.proc.exitCode === null) ctx.browser.proc.kill("SIGKILL"); });
  for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => process.exit(1));
  let passed = 0, failed = 0;
  try {
    for (const t of tests) {
      const started = Date.now();
      try {
        await t.body(ctx);
        ++passed;
        console.log(`ok: ${t.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
      } catch (e) {
        ++failed;
        console.log(`FAILED: ${t.name}: ${e.stack || e}`);
      }
    }
  } finally {
    ctx.browser.close();
    server.close();
    fs.rmSync(scripts, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
