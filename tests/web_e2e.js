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
//                   [--only REGEX]  (the tests whose names match)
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
function serve(pageDir, scriptDir, port = 0) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
    ".wasm": "application/wasm", ".wav": "audio/wav", ".ogg": "audio/ogg",
    ".json": "application/json", ".txt": "text/plain", ".png": "image/png",
    ".webmanifest": "application/manifest+json", ".tvr": "text/plain" };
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
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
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
  // A phone: { width, height, mobile: true, touch: true }; a language:
  // { language: "ja" } (the browser's preferred languages).
  async newPage({ width = 1600, height = 1100, mobile = false, touch = false,
    language = "en-US" } = {}) {
    const { browserContextId } = await this.send("Target.createBrowserContext");
    const { targetId } = await this.send("Target.createTarget",
      { url: "about:blank", browserContextId });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, sessionId);
    await page.send("Page.enable");
    await page.send("Runtime.enable");
    await page.send("Network.enable");
    await page.send("Network.setUserAgentOverride", {
      userAgent: (await this.send("Browser.getVersion")).userAgent, acceptLanguage: language });
    await page.send("Emulation.setDeviceMetricsOverride",
      { width, height, deviceScaleFactor: 1, mobile });
    if (touch) await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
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

  // The middle of the first element a selector finds, in CSS pixels.
  async centre(selector) {
    return this.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)})` +
      ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()");
  }

  // Fingers on the screen: a list of [x, y], one a finger (by its place in
  // the list, so a finger keeps its id and slides); an empty list lifts
  // them all. Another number of fingers lifts them all and puts the new
  // ones down, as DevTools takes a touch start as all its points pressed.
  async touch(points) {
    const before = this.fingers || 0;
    this.fingers = points.length;
    if (!before && !points.length) return;
    const touchPoints = points.map(([x, y], id) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 }));
    if (before === points.length) {
      await this.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints });
      return;
    }
    if (before) await this.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    if (points.length) await this.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints });
  }

  // Runs the page's ticks on to tick, unpaced (the page opened with &stop=).
  async runTo(tick) {
    await this.evaluate(`torvalune.setStop(${tick})`);
    await this.waitFor(`torvalune.tick >= ${tick}`, `tick ${tick}`);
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
  // The page made the loop from one pass: the jump from its end back to its
  // start is no larger a step than the tune's own from sample to sample.
  const [seam, step] = await page.evaluate(`(() => {
    const t = torvalune.audio.tune, rate = t.buffer.sampleRate;
    const start = Math.round(t.loopStart * rate), end = Math.round(t.loopEnd * rate);
    let seam = 0, step = 0;
    for (let c = 0; c < t.buffer.numberOfChannels; ++c) {
      const d = t.buffer.getChannelData(c);
      seam = Math.max(seam, Math.abs(d[start] - d[end - 1]));
      let sum = 0;
      for (let i = start + 1; i < end; ++i) sum += Math.abs(d[i] - d[i - 1]);
      step = Math.max(step, sum / (end - start));
    }
    return [seam, step]; })()`);
  assert.ok(seam <= 3 * step, `the loop's seam steps ${seam}, the tune ${step} on average`);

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

// An effect asked for again within one tick sounds once; across ticks at
// most three copies sound at once, the oldest fading for the newest, as
// the desktop mixes them; the requests are logged as they were made.
test("an effect sounds once a tick and three copies at most", async (ctx) => {
  const page = await ctx.browser.newPage();
  await page.open(`${ctx.base}/index.html?seed=3`);
  await page.waitFor("torvalune.audio.slots[7] && torvalune.audio.slots[7].buffer !== null",
    "the chime's file");
  await page.press("KeyQ", "q", 81);  // a key the title does nothing with
  await page.waitFor("torvalune.audio.context.state === 'running'", "sound allowed", 10000);
  const sounding = "[...torvalune.audio.slots[7].sources].filter((s) => !s.givingWay).length";
  const logged = "torvalune.sounds.filter((s) => s.endsWith(' play 7')).length";
  await page.evaluate("for (let i = 0; i < 5; ++i) torvalune.audio.play(7, 1000000)");
  assert.equal(await page.evaluate(sounding), 1, "five in one tick sound once");
  await page.evaluate("for (let t = 1000001; t <= 1000004; ++t) torvalune.audio.play(7, t)");
  assert.equal(await page.evaluate(sounding), 3, "three copies at once");
  assert.equal(await page.evaluate(logged), 9, "every request logged");
  await page.waitFor("torvalune.audio.slots[7].sources.size === 3", "the oldest gone", 2000);
  await page.send("Page.close");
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
// in English, and under a Japanese browser the game's own text; no tick
// while it is open, and Enter on its OK button closes it.
test("a missing sound file: a modal message box", async (ctx) => {
  const english = await ctx.browser.newPage();
  await english.open(`${ctx.base}/missing-sound/index.html?seed=1`);
  await english.waitFor("document.querySelector('.modal')", "the message box");
  assert.match(await english.evaluate("document.querySelector('.modal').innerText"),
    /^Error\nLoading a sound file failed\ndata\/puu03\.wav\n/);
  await english.send("Page.close");
  const page = await ctx.browser.newPage({ language: "ja-JP,ja" });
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

// --- Phones and tablets.
const kPhonePortrait = { width: 390, height: 844, mobile: true, touch: true };
const kPhoneLandscape = { width: 844, height: 390, mobile: true, touch: true };

// The script's lines as [count, buttons] pairs.
function scriptLines(text) {
  const lines = [];
  for (const raw of text.split("\n")) {
    const line = raw.replace(/#.*/, "").trim();
    if (!line) continue;
    const [count, ...buttons] = line.split(/\s+/);
    lines.push([Number(count), buttons]);
  }
  return lines;
}

// On a phone the controls are there without a keyboard: each a labelled
// element at least 40 CSS px, within the screen and off the picture, the
// page not scrolling; Start by a finger starts the game; two fingers hold
// two buttons at once, each shown pressed; the long-press menu stays off.
test("a phone: touch controls, Start by touch, two fingers at once", async (ctx) => {
  for (const device of [kPhonePortrait, kPhoneLandscape]) {
    const page = await ctx.browser.newPage(device);
    await page.open(`${ctx.base}/index.html?seed=3`);
    assert.equal(await page.evaluate("torvalune.touchShown()"), true, "controls on a touch screen");
    const layout = await page.evaluate(`(() => {
      const box = (el) => { const r = el.getBoundingClientRect();
        return { x: r.x, y: r.y, w: r.width, h: r.height }; };
      return { controls: [...document.querySelectorAll("#touch [data-button]")].map((el) =>
          ({ button: el.dataset.button, label: el.getAttribute("aria-label"),
             pressed: el.getAttribute("aria-pressed"), ...box(el),
             touchAction: getComputedStyle(el).touchAction,
             select: getComputedStyle(el).userSelect })),
        picture: box(document.getElementById(torvalune.shown.mode === "sharp" ? "view" : "screen")),
        scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight],
        side: { left: document.getElementById("side").getBoundingClientRect().left,
          slide: getComputedStyle(document.getElementById("side")).transitionDuration } };
    })()`);
    const name = `${device.width}x${device.height}`;
    if (ctx.args.shots) {
      const shot = await page.send("Page.captureScreenshot", { format: "png" });
      fs.writeFileSync(path.join(ctx.args.shots, `web-phone-${name}.png`),
        Buffer.from(shot.data, "base64"));
    }
    assert.deepEqual(layout.controls.map((c) => c.button).sort(),
      ["A", "B", "C", "Down", "Left", "Right", "Start", "Up"], name);
    for (const c of layout.controls) {
      assert.ok(c.label, `${name}: ${c.button} has a label`);
      assert.equal(c.pressed, "false", `${name}: ${c.button} not held`);
      assert.ok(c.w >= 40 && c.h >= 40, `${name}: ${c.button} is ${c.w} x ${c.h}`);
      assert.ok(c.x >= 0 && c.y >= 0 && c.x + c.w <= device.width && c.y + c.h <= device.height,
        `${name}: ${c.button} on the screen at ${c.x},${c.y}`);
      const p = layout.picture;
      assert.ok(c.x >= p.x + p.w || c.x + c.w <= p.x || c.y >= p.y + p.h || c.y + c.h <= p.y,
        `${name}: ${c.button} off the picture`);
      assert.equal(c.touchAction, "none");
      assert.equal(c.select, "none");
    }
    assert.ok(layout.picture.w >= device.width * 0.6 || layout.picture.h >= device.height * 0.6,
      `${name}: the picture fills its side (${layout.picture.w} x ${layout.picture.h})`);
    assert.deepEqual(layout.scroll, [device.width, device.height], `${name}: nothing to scroll`);
    // The menu's panel is off the screen from the start, not seen sliding away.
    assert.ok(layout.side.left >= device.width - 1, `${name}: the menu's panel at ${layout.side.left}`);
    assert.equal(layout.side.slide, "0s", `${name}: the menu's panel slides before it is used`);
    assert.equal(await page.evaluate(`(() => { const e = new MouseEvent("contextmenu",
      { bubbles: true, cancelable: true });
      document.querySelector("[data-button=A]").dispatchEvent(e); return e.defaultPrevented; })()`),
    true, "no long-press menu");

    await page.waitFor("torvalune.tick > 60", "the title");
    await page.touch([await page.centre("[data-button=Start]")]);
    assert.equal(await page.evaluate(
      "document.querySelector('[data-button=Start]').getAttribute('aria-pressed')"), "true");
    await page.waitFor("torvalune.sounds.some((s) => s.endsWith(' play 9'))",
      `${name}: the game started by touch`, 20000);
    await page.touch([]);
    await page.waitFor("torvalune.audio.context.state === 'running'", "a touch to let the sound start",
      5000);
    await page.touch([await page.centre("[data-button=Left]"), await page.centre("[data-button=A]")]);
    const pressed = await page.evaluate(`[...document.querySelectorAll("#touch [data-button]")]
      .filter((el) => el.getAttribute("aria-pressed") === "true").map((el) => el.dataset.button)`);
    assert.deepEqual(pressed.sort(), ["A", "Left"]);
    const left = 1 << 1, a = 1 << 5;
    const seen = await page.waitFor(`(torvalune.buttons & ${left | a}) === ${left | a}`,
      "a tick with both held", 5000);
    assert.ok(seen);
    // A finger slides from Left to Up: Left lets go, Up is held.
    await page.touch([await page.centre("[data-button=Up]"), await page.centre("[data-button=A]")]);
    const up = 1 << 2;
    await page.waitFor(`(torvalune.buttons & ${left | up | a}) === ${up | a}`, "the slide", 5000);
    await page.touch([]);
    await page.waitFor("torvalune.buttons === 0", "every button let go", 5000);
    // The tool buttons by touch: pause and go on; the menu opens and closes.
    for (const paused of [true, false]) {
      await page.touch([await page.centre("#touch [data-command=pause]")]);
      await page.touch([]);
      await page.waitFor(`torvalune.paused === ${paused}`, `paused ${paused} by touch`, 5000);
    }
    await page.touch([await page.centre("#touch [data-command=menu]")]);
    await page.touch([]);
    await page.waitFor("document.body.classList.contains('menu-open')", "the menu open", 5000);
    await page.waitFor(`(() => { const r = document.getElementById("side").getBoundingClientRect();
      return r.right <= innerWidth + 1 && r.left >= 0; })()`, "the menu on the screen", 5000);
    await page.touch([await page.centre("#menu-close")]);
    await page.touch([]);
    await page.waitFor("!document.body.classList.contains('menu-open')", "the menu closed", 5000);
    await page.send("Page.close");
  }
});

// A script played by fingers on the touch controls, a line at a time (a
// one-tick line as a tap between two ticks): the frames and the sounds are
// the replay tool's for the same script.
test("a touch-played script matches the replay tool", async (ctx) => {
  const ticks = 700, seed = 5, frameAt = [100, 300, 500, 700];
  const text = cutScript(ctx.mash, ticks);
  const script = writeScript(ctx.scripts, "touch.txt", text);
  const want = replay(ctx.args, { seed, script, ticks, frameAt });
  const page = await ctx.browser.newPage(kPhoneLandscape);
  await page.open(`${ctx.base}/index.html?seed=${seed}&stop=0&turbo=1000&frames=${frameAt.join(",")}`);
  // The first touch, on the picture, lets the sound start.
  await page.touch([await page.centre("#stage")]);
  await page.touch([]);
  const centres = {};
  for (const b of ["Left", "Up", "Right", "Down", "A", "B", "C", "Start"])
    centres[b] = await page.centre(`[data-button=${b}]`);
  let tick = 0;
  for (const [count, buttons] of scriptLines(text)) {
    await page.touch(buttons.map((b) => centres[b]));
    if (count === 1 && buttons.length) await page.touch([]);
    tick += count;
    await page.runTo(tick);
  }
  assert.equal(tick, ticks);
  for (const t of frameAt) assertFramesEqual(await page.frame(t), want.frames[t], t);
  assert.deepEqual(await page.evaluate("torvalune.sounds"), want.sounds);
  await page.send("Page.close");
});

// The keyboard beside the game's keys: a held key's auto-repeats are no
// new taps, a key tapped between two ticks counts for one; P pauses under
// the overlay and goes on, M mutes and is remembered.
test("keys: repeats, taps, pause and mute", async (ctx) => {
  const page = await ctx.browser.newPage();
  await page.open(`${ctx.base}/index.html?seed=3&stop=0&turbo=100`);
  await page.click("stage");  // lets the page start
  const left = 1 << 1;
  await page.key("ArrowLeft", "ArrowLeft", 37, "keyDown");
  await page.runTo(3);
  assert.equal(await page.evaluate("torvalune.buttons"), left);
  await page.send("Input.dispatchKeyEvent", { type: "keyDown", code: "ArrowLeft", key: "ArrowLeft",
    windowsVirtualKeyCode: 37, autoRepeat: true });
  await page.key("ArrowLeft", "ArrowLeft", 37, "keyUp");
  await page.runTo(4);
  assert.equal(await page.evaluate("torvalune.buttons"), 0, "a repeat after the last tick is no tap");
  await page.press("ArrowLeft", "ArrowLeft", 37);
  await page.runTo(5);
  assert.equal(await page.evaluate("torvalune.buttons"), left, "a tap between two ticks counts");
  await page.runTo(6);
  assert.equal(await page.evaluate("torvalune.buttons"), 0, "for one tick");

  await page.evaluate("torvalune.setStop(-1)");
  await page.press("KeyP", "p", 80);
  assert.equal(await page.evaluate("document.getElementById('paused').hidden"), false, "the overlay");
  assert.equal(await page.evaluate("torvalune.audio.master.gain.value"), 0, "silent while paused");
  const held = await page.evaluate("torvalune.tick");
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await page.evaluate("torvalune.tick"), held, "no tick while paused");
  await page.press("Pause", "Pause", 19);
  await page.waitFor(`torvalune.tick > ${held + 5}`, "ticks again");
  assert.equal(await page.evaluate("document.getElementById('paused').hidden"), true);

  await page.press("KeyM", "m", 77);
  assert.equal(await page.evaluate("torvalune.audio.master.gain.value"), 0, "muted");
  assert.equal(await page.evaluate("document.getElementById('mute').getAttribute('aria-pressed')"),
    "true");
  await page.open(`${ctx.base}/index.html?seed=3`);
  assert.equal(await page.evaluate("torvalune.muted && torvalune.audio.master.gain.value === 0"),
    true, "still muted after a reload");
  await page.click("mute");
  assert.equal(await page.evaluate("torvalune.audio.master.gain.value"), 1, "the button unmutes");
  await page.send("Page.close");
});

// The page's texts in the browser's language: English by default, the
// catalogue's Japanese under a Japanese browser.
test("the page in the browser's language", async (ctx) => {
  for (const [language, lang, about, pause] of [["en-US,en", "en", "About", "PAUSED"],
    ["fr-FR,fr", "en", "About", "PAUSED"], ["ja-JP,ja", "ja", "ﾊﾞｰｼﾞｮﾝ情報", "一時停止"],
    ["en-GB,ja", "en", "About", "PAUSED"]]) {
    const page = await ctx.browser.newPage({ language });
    await page.open(`${ctx.base}/index.html?seed=1`);
    assert.deepEqual(await page.evaluate(`[document.documentElement.lang,
      document.getElementById("about").textContent, document.getElementById("paused").textContent]`),
    [lang, about, pause], language);
    if (lang === "ja") {
      assert.equal(await page.evaluate("document.getElementById('fullscreen').textContent"),
        "画面モードの変更");
      assert.equal(await page.evaluate("document.querySelector('[data-button=A]')" +
        ".getAttribute('aria-label')"), "赤のシールド");
    }
    await page.send("Page.close");
  }
});

// The picture as large as the window allows, on common laptop windows and
// a phone: the largest whole factor where it fills most of the space, else
// the sharp fit to the largest 4:3 size; whole factors only when asked.
test("the picture's size in laptop windows", async (ctx) => {
  for (const [width, height, mode, want] of [
    [1366, 657, "sharp", "sharp"], [1536, 730, "sharp", "sharp"], [1920, 955, "sharp", "sharp"],
    [1600, 1100, "sharp", "whole"], [2560, 1440, "sharp", "whole"], [1366, 657, "whole", "whole"],
    // A sharp fit wider than the page makes one; a whole factor of 5, which
    // the browser scales.
    [3400, 2600, "sharp", "whole"], [3800, 2900, "whole", "whole"]]) {
    const page = await ctx.browser.newPage({ width, height });
    await page.open(`${ctx.base}/index.html?seed=1&scale-mode=${mode}`);
    const [shown, box, rect] = await page.evaluate(`(() => {
      const el = document.getElementById(torvalune.shown.mode === "sharp" ? "view" : "screen");
      const r = el.getBoundingClientRect(), s = document.getElementById("stage").getBoundingClientRect();
      return [torvalune.shown, [s.width, s.height], [r.x, r.y, r.width, r.height]]; })()`);
    const name = `${width}x${height} ${mode}`;
    assert.equal(shown.mode, want, name);
    if (want === "whole") {
      assert.equal(rect[2], W * shown.factor, name);
      assert.equal(rect[3], H * shown.factor, name);
    } else {
      const fitW = Math.min(box[0], (box[1] * W) / H);
      assert.ok(rect[2] >= fitW - 1 && rect[2] <= fitW, `${name}: ${rect[2]} of ${fitW}`);
      assert.ok(Math.abs(rect[3] - (rect[2] * H) / W) <= 1, `${name}: 4:3`);
      assert.ok(rect[2] > W * Math.floor(fitW / W) / 0.85, `${name}: larger than a whole factor`);
    }
    if (ctx.args.shots && mode === "sharp" && height < 1000) {
      await page.waitFor("torvalune.tick > 130", "the title's prompt");
      const shot = await page.send("Page.captureScreenshot", { format: "png" });
      fs.writeFileSync(path.join(ctx.args.shots, `web-laptop-${width}x${height}.png`),
        Buffer.from(shot.data, "base64"));
    }
    await page.send("Page.close");
  }
});

// The sharp fit is made by the page and kept up to date only where the
// picture changed: after paced play the screen is what a fresh making of
// the whole picture shows, and each shown pixel lies within the colours of
// the game pixels around the place it shows.
test("the sharp fit follows the picture as it changes", async (ctx) => {
  for (const [width, height, mobile] of [[1920, 955, false], [390, 844, true]]) {
    const ticks = 400;
    const script = writeScript(ctx.scripts, "fit.txt", cutScript(ctx.mash, ticks));
    const want = replay(ctx.args, { seed: 3, script, ticks, frameAt: [ticks] });
    const page = await ctx.browser.newPage({ width, height, mobile, touch: mobile });
    await page.open(`${ctx.base}/index.html?seed=3&script=/scripts/fit.txt&stop=${ticks}`);
    await page.press("Enter", "Enter", 13);
    await page.waitFor(`torvalune.tick >= ${ticks}`, "the script's end");
    const name = `${width}x${height}`;
    assert.equal(await page.evaluate("torvalune.shown.mode"), "sharp", name);
    const rect = await page.evaluate("(() => { const r = document.getElementById('view')" +
      ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()");
    const shot = async () => decodePng(Buffer.from(
      (await page.send("Page.captureScreenshot", { format: "png" })).data, "base64"));
    const played = await shot();
    await page.evaluate("window.dispatchEvent(new Event('resize'))");
    const fresh = await shot();
    const last = want.frames[ticks];
    for (let y = 0; y < rect[3]; ++y)
      for (let x = 0; x < rect[2]; ++x) {
        const s = ((rect[1] + y) * fresh.width + rect[0] + x) * 3;
        for (let c = 0; c < 3; ++c) {
          if (played.rgb[s + c] !== fresh.rgb[s + c])
            assert.fail(`${name}: shown pixel (${x}, ${y}) is stale after play`);
          const gx = Math.floor(((x + 0.5) * W) / rect[2]), gy = Math.floor(((y + 0.5) * H) / rect[3]);
          let low = 255, high = 0;
          for (let v = Math.max(0, gy - 1); v <= Math.min(H - 1, gy + 1); ++v)
            for (let u = Math.max(0, gx - 1); u <= Math.min(W - 1, gx + 1); ++u) {
              low = Math.min(low, last[(v * W + u) * 3 + c]);
              high = Math.max(high, last[(v * W + u) * 3 + c]);
            }
          if (fresh.rgb[s + c] < low || fresh.rgb[s + c] > high)
            assert.fail(`${name}: shown pixel (${x}, ${y}) is ${fresh.rgb[s + c]} in channel ` +
              `${c}, not between the game pixels' ${low}..${high} around (${gx}, ${gy})`);
        }
      }
    if (ctx.args.shots) fs.writeFileSync(path.join(ctx.args.shots, `web-sharp-${name}.png`),
      Buffer.from((await page.send("Page.captureScreenshot", { format: "png" })).data, "base64"));
    await page.send("Page.close");
  }
});

// Recordings both ways: the desktop's test recording plays in the page to
// its footer; the page's recording of a whole game verifies with the
// replay tool; an edited footer is caught; a file opened by the picker plays.
test("recordings between the page and the replay tool", async (ctx) => {
  const recording = path.join(ctx.args.source, "tests", "recordings", "second-game.tvr");
  fs.copyFileSync(recording, path.join(ctx.scripts, "second-game.tvr"));
  const text = fs.readFileSync(recording, "utf8");
  const footerTicks = Number(/^# ticks: (\d+)/m.exec(text)[1]);
  const gameStart = Number(/^# game-start: (\d+)/m.exec(text)[1]);
  const frameAt = [gameStart + 300, footerTicks];
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "torvalune-web-rec-"));
  const run = spawnSync(ctx.args.replay, ["--input", recording, "--frames", dir,
    "--frame-at", frameAt.join(",")], { encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);
  const page = await ctx.browser.newPage();
  await page.open(`${ctx.base}/index.html?watch=/scripts/second-game.tvr&turbo=400` +
    `&frames=${frameAt.join(",")}`);
  await page.press("Enter", "Enter", 13);
  await page.waitFor("torvalune.watchResult", "the recording's end");
  assert.deepEqual(await page.evaluate("torvalune.watchResult"), { tick: footerTicks, why: "" });
  for (const t of frameAt) {
    const frame = decodePng(fs.readFileSync(path.join(dir, `frame-${t}.png`))).rgb;
    assertFramesEqual(await page.frame(t), frame, t);
  }
  assert.equal(await page.evaluate("torvalune.recordings.kept().length"), 0, "watching records nothing");

  // Edited: the page says so, as --verify does.
  fs.writeFileSync(path.join(ctx.scripts, "edited.tvr"), text.replace(/^# score: \d+/m, "# score: 7"));
  await page.open(`${ctx.base}/index.html?watch=/scripts/edited.tvr&turbo=400`);
  await page.press("Enter", "Enter", 13);
  await page.waitFor("torvalune.watchResult", "the edited recording's end");
  assert.match((await page.evaluate("torvalune.watchResult")).why, /score/);

  // Opened from a file: the page starts afresh with it.
  await page.open(`${ctx.base}/index.html?seed=1`);
  const { root } = await page.send("DOM.getDocument");
  const { nodeId } = await page.send("DOM.querySelector", { nodeId: root.nodeId,
    selector: "#recording-file" });
  await page.send("DOM.setFileInputFiles", { nodeId, files: [recording] });
  await page.waitFor("location.search === '?watch-opened' && window.Module && Module.calledRun",
    "the page again with the file");
  await page.press("Enter", "Enter", 13);
  await page.waitFor("torvalune.tick > 0", "the opened recording playing");
  // Or dropped on the page.
  await page.open(`${ctx.base}/index.html?seed=1`);
  await page.evaluate(`(() => { const dt = new DataTransfer();
    dt.items.add(new File([${JSON.stringify(text)}], "dropped.tvr"));
    window.dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true })); })()`);
  await page.waitFor("location.search === '?watch-opened' && window.Module && Module.calledRun",
    "the page again with the dropped file");
  await page.press("Enter", "Enter", 13);
  await page.waitFor(`torvalune.tick >= ${gameStart}`, "the dropped recording's game");
  await page.send("Page.close");

  // A whole game played in the page: its recording verifies.
  const ticks = 4600;
  const script = writeScript(ctx.scripts, "recorded.txt", cutScript(ctx.mash, ticks));
  const player = await ctx.browser.newPage();
  await player.open(`${ctx.base}/index.html?seed=11&script=/scripts/recorded.txt` +
    `&stop=${ticks}&turbo=400`);
  await player.press("Enter", "Enter", 13);
  await player.waitFor(`torvalune.tick >= ${ticks}`, "the game's end");
  const kept = await player.evaluate("torvalune.recordings.kept()");
  assert.ok(kept.length >= 1, "the game was kept");
  assert.ok(kept.includes(await player.evaluate("torvalune.recordings.best()")), "the best kept");
  assert.match(kept[0], /^# torvalune recording 1\n# seed: 11\n/);
  // Each kept game downloads as a .tvr file.
  await player.send("Page.setDownloadBehavior", { behavior: "deny" });
  const downloads = ctx.browser.events.length;
  await player.evaluate("document.querySelector('#recording-list .download').click()");
  const begun = await new Promise((resolve, reject) => {
    const end = Date.now() + 10000;
    const look = () => {
      const e = ctx.browser.events.slice(downloads).find((m) => m.method === "Page.downloadWillBegin");
      if (e) resolve(e.params);
      else if (Date.now() > end) reject(new Error("no download"));
      else setTimeout(look, 50);
    };
    look();
  });
  assert.match(begun.suggestedFilename, /^(best|game-\d{8}-\d{6})\.tvr$/);
  const file = path.join(dir, "page.tvr");
  fs.writeFileSync(file, kept[0]);
  const verify = spawnSync(ctx.args.replay, ["--verify", file], { encoding: "utf8" });
  assert.equal(verify.status, 0, `${verify.stdout}${verify.stderr}`);
  assert.match(verify.stdout, /: verified\n$/);
  // A game under way when the page goes is kept as it stands.
  await player.open(`${ctx.base}/index.html?seed=12&script=/scripts/recorded.txt&stop=400&turbo=400`);
  await player.press("Enter", "Enter", 13);
  await player.waitFor("torvalune.tick >= 400", "a game under way");
  await player.evaluate("window.dispatchEvent(new PageTransitionEvent('pagehide'))");
  const underWay = (await player.evaluate("torvalune.recordings.kept()")).at(-1);
  assert.match(underWay, /^# seed: 12$/m);
  fs.writeFileSync(file, underWay);
  const partial = spawnSync(ctx.args.replay, ["--verify", file], { encoding: "utf8" });
  assert.equal(partial.status, 0, `${partial.stdout}${partial.stderr}`);
  fs.rmSync(dir, { recursive: true, force: true });
  await player.send("Page.close");
});

// Installed and offline: the manifest, and the service worker keeping the
// page, so that a reload with the server gone plays; the first load's size.
test("installable, offline, and the first load's size", async (ctx) => {
  const own = await serve(path.resolve(ctx.args.page), ctx.scripts);
  const port = own.address().port, base = `http://127.0.0.1:${port}`;
  const page = await ctx.browser.newPage(kPhoneLandscape);
  await page.open(`${base}/index.html`);
  await page.waitFor("Object.values(torvalune.audio.slots).every((s) => s && s.buffer)",
    "every sound loaded");
  // What the page itself fetched (the service worker's copies aside).
  const bytes = await page.evaluate(`[...performance.getEntriesByType("navigation"),
    ...performance.getEntriesByType("resource")].reduce((n, e) => n + e.decodedBodySize, 0)`);
  assert.ok(bytes <= 1600000, `the first load is ${bytes} bytes`);
  console.log(`  first load: ${bytes} bytes`);
  const manifest = await page.evaluate(`fetch(document.querySelector("link[rel=manifest]").href)
    .then((r) => r.json())`);
  assert.equal(manifest.name, "torvalune");
  assert.ok(manifest.short_name && manifest.start_url);
  assert.ok(["standalone", "fullscreen"].includes(manifest.display));
  assert.equal(manifest.orientation, "landscape");
  for (const size of [192, 512]) {
    const icon = manifest.icons.find((i) => i.sizes === `${size}x${size}`);
    assert.ok(icon, `an icon of ${size}`);
    const png = decodePng(fs.readFileSync(path.join(ctx.args.page, icon.src)));
    assert.deepEqual([png.width, png.height], [size, size]);
  }
  await page.waitFor("navigator.serviceWorker.controller || navigator.serviceWorker.ready" +
    ".then((r) => !!r.active)", "the service worker");
  const cached = await page.evaluate(`caches.keys().then((names) => Promise.all(names.map((n) =>
    caches.open(n).then((c) => c.keys())))).then((lists) => lists.flat().map((r) => r.url))`);
  for (const f of ["index.html", "page.js", "torvalune.wasm", "data/torvalune.ogg", "texts.js"])
    assert.ok(cached.some((u) => u.endsWith(`/${f}`)), `${f} kept`);
  own.closeAllConnections();
  await new Promise((r) => own.close(r));
  await page.open(`${base}/index.html?seed=4`);
  await page.waitFor("Object.values(torvalune.audio.slots).every((s) => s && s.buffer)",
    "every sound from the offline copy");
  await page.touch([await page.centre("[data-button=Start]")]);
  await page.waitFor("torvalune.tick > 30 && torvalune.sounds.some((s) => s.endsWith(' play 9'))",
    "the game offline");
  await page.touch([]);

  // A new build on the server again: its worker takes over and its cache
  // replaces the old one.
  const build = fs.mkdtempSync(path.join(os.tmpdir(), "torvalune-web-build-"));
  fs.cpSync(ctx.args.page, build, { recursive: true });
  const worker = fs.readFileSync(path.join(build, "sw.js"), "utf8");
  const version = /const kVersion = "([0-9a-f]+)";/.exec(worker)[1];
  fs.writeFileSync(path.join(build, "sw.js"), worker.replace(version, "0123456789abcdef"));
  const html = path.join(build, "index.html");
  fs.writeFileSync(html, fs.readFileSync(html, "utf8").replace("<title>torvalune", "<title>new build"));
  const again = await serve(build, ctx.scripts, port);
  await page.open(`${base}/index.html`);
  await page.waitFor(`caches.keys().then((n) => n.length === 1 && n[0].endsWith(" 0123456789abcdef"))`,
    "the new build's cache alone");
  await page.open(`${base}/index.html`);
  assert.equal(await page.evaluate("document.title"), "new build", "the new build's page");
  again.closeAllConnections();
  await new Promise((r) => again.close(r));
  fs.rmSync(build, { recursive: true, force: true });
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
      if (args.only && !new RegExp(args.only).test(t.name)) continue;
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

// bench/web_bench.js drives the page with the same pieces.
module.exports = { Browser, serve };

if (require.main === module) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}
