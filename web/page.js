// The page around the game: reads the address, shows the canvas at a whole
// factor, plays the sound through Web Audio, shows message boxes and the
// about box, and starts the program (torvalune.js and .wasm). The program
// reaches all of this through Module.tv.
"use strict";

(function () {
  const params = new URLSearchParams(location.search);
  const status = document.getElementById("status");
  const canvas = document.getElementById("screen");
  const stage = document.getElementById("stage");
  const context = canvas.getContext("2d", { alpha: false });

  // Test runs: ?seed=N&script=URL&frames=LIST&stop=N&turbo=N.
  const options = {};
  for (const name of ["seed", "stop", "turbo"]) {
    if (!params.has(name)) continue;
    const n = Number(params.get(name));
    if (Number.isInteger(n) && n >= 0 && n <= 4294967295) options[name] = n;
    else console.log(`torvalune: ?${name}=${params.get(name)} is not a whole number; ignored`);
  }
  const frameTicks = new Set(
    (params.get("frames") || "").split(",").filter((t) => t !== "").map(Number));
  const scriptUrl = params.get("script");

  const tv = {
    scriptText: undefined,
    // Test records: the canvas's pixels after the asked ticks, and every
    // sound request as the replay tool writes them ("TICK play|stop SLOT"),
    // up to a bound.
    frames: {},
    sounds: [],
    logSounds: scriptUrl !== null || params.has("seed"),
    tick: 0,
    // A scripted run waits for the first key, so that its sound plays.
    started: scriptUrl === null,
    active: true,
    modal: 0,
  };
  window.torvalune = tv;

  // --- The picture.
  let image = null;
  tv.paint = function (bytes, w, h) {
    if (!image) image = context.createImageData(w, h);
    image.data.set(bytes);
    context.putImageData(image, 0, 0);
  };
  tv.wantsFrame = (tick) => frameTicks.has(tick);
  tv.keepFrame = function (tick) {
    tv.frames[tick] = context.getImageData(0, 0, canvas.width, canvas.height).data.slice();
  };
  // A kept frame as base64 RGB bytes, for the tests.
  tv.frameRgb = function (tick) {
    const rgba = tv.frames[tick];
    if (!rgba) return null;
    let text = "";
    const chunk = new Uint8Array(3 * 4096);
    for (let p = 0; p < rgba.length; p += 4 * 4096) {
      const n = Math.min(4096, (rgba.length - p) / 4);
      for (let i = 0; i < n; ++i) {
        chunk[3 * i] = rgba[p + 4 * i];
        chunk[3 * i + 1] = rgba[p + 4 * i + 1];
        chunk[3 * i + 2] = rgba[p + 4 * i + 2];
      }
      text += String.fromCharCode.apply(null, chunk.subarray(0, 3 * n));
    }
    return btoa(text);
  };
  tv.frameDone = function (tick) { tv.tick = tick; };
  tv.option = (name) => (name in options ? options[name] : -1);

  // The largest whole factor that fits, in device pixels, so that every
  // game pixel is the same square of screen pixels; and placed on whole
  // device pixels, or the browser would smear it over two.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();
    const factor = Math.max(1, Math.floor(
      Math.min((box.width * ratio) / canvas.width, (box.height * ratio) / canvas.height)));
    const w = (canvas.width * factor) / ratio, h = (canvas.height * factor) / ratio;
    const snap = (v) => Math.round(v * ratio) / ratio;
    canvas.style.width = `${w}px`;
    canvas.style.height = `${h}px`;
    canvas.style.left = `${snap(box.left + Math.max(0, box.width - w) / 2) - box.left}px`;
    canvas.style.top = `${snap(box.top + Math.max(0, box.height - h) / 2) - box.top}px`;
  }
  new ResizeObserver(fit).observe(stage);
  window.addEventListener("resize", fit);

  tv.toggleFullscreen = function () {
    const game = document.getElementById("game");
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (game.requestFullscreen) game.requestFullscreen().catch((e) => {
      console.log(`torvalune: full screen refused: ${e}`);
    });
  };

  // --- Activation: in the background the game stops and falls silent.
  function setActive(active) {
    tv.active = active;
    if (window.Module && Module.calledRun) Module._WebActivationChanged();
  }
  window.addEventListener("blur", () => setActive(false));
  window.addEventListener("focus", () => setActive(true));
  document.addEventListener("visibilitychange", () => {
    setActive(document.visibilityState === "visible" && document.hasFocus());
  });
  tv.pageActive = () => tv.active;
  tv.held = () => tv.modal > 0 || !tv.started;

  // --- Message boxes: modal overlays; no tick runs while one is open.
  function modalBox(caption, lines, onClose) {
    const overlay = document.createElement("div");
    overlay.className = "modal";
    const box = document.createElement("div");
    box.className = "box";
    box.setAttribute("role", "dialog");
    box.setAttribute("aria-modal", "true");
    const title = document.createElement("div");
    title.className = "caption";
    title.textContent = caption;
    box.append(title);
    for (const line of lines) {
      const p = document.createElement("div");
      p.className = "text";
      p.textContent = line;
      box.append(p);
    }
    const buttons = document.createElement("div");
    buttons.className = "buttons";
    const ok = document.createElement("button");
    ok.type = "button";
    ok.textContent = "OK";
    buttons.append(ok);
    box.append(buttons);
    overlay.append(box);
    // The box has the keyboard: no key reaches the game behind it.
    for (const type of ["keydown", "keyup"]) {
      overlay.addEventListener(type, (e) => {
        e.stopPropagation();
        if (type === "keydown" && e.code === "Escape") close();
      });
    }
    const before = document.activeElement;
    function close() {
      overlay.remove();
      tv.modal -= 1;
      if (before && before.focus) before.focus();
      if (onClose) onClose();
    }
    ok.addEventListener("click", close);
    tv.modal += 1;
    document.body.append(overlay);
    ok.focus();
  }
  // The debug channel: the browser's console.
  tv.debugOutput = (line) => console.log(line.endsWith("\n") ? line.slice(0, -1) : line);
  tv.messageBox = function (text, caption, details) {
    console.log(`${caption}: ${text}${details ? ` (${details})` : ""}`);
    modalBox(caption, details ? [text, details] : [text]);
  };
  document.getElementById("about").addEventListener("click", () => {
    modalBox("ﾊﾞｰｼﾞｮﾝ情報", ["torvalune ver.2.0", "Web browser edition"]);
  });
  document.getElementById("fullscreen").addEventListener("click", () => tv.toggleFullscreen());

  // --- Sound.
  const kEffectVoices = 32;  // as many as the desktop mixes at once
  const kSoundLogMax = 1000000;
  const audio = {
    context: null,
    master: null,
    slots: [],
    tune: null,
    tuneSlot: -1,
    // A tune asked for before it could sound (its file still decoding, or
    // the browser not yet letting sound start after the first key): it
    // starts as soon as it can, rather than being lost for the round.
    pendingTune: -1,
    voices: 0,
    init() {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return false;
      try {
        this.context = new Context();
      } catch (e) {
        console.log(`torvalune: no audio: ${e}`);
        return false;
      }
      this.master = this.context.createGain();
      this.master.connect(this.context.destination);
      this.context.onstatechange = () => this.startPendingTune();
      return true;
    },
    resume() {
      if (this.context && this.context.state === "suspended") this.context.resume();
    },
    // A tune's file was rendered from its MIDI file at build time: once
    // through with its last notes ringing out, or twice through for looping,
    // the loop running over the second pass so the notes ringing over the
    // loop point still sound.
    load(slot, path, isMidi, looping) {
      const stem = path.replace(/\.mid$/i, "");
      const file = !isMidi ? path : looping ? `${stem}-loop.ogg` : `${stem}.ogg`;
      const entry = { buffer: null, isMidi: !!isMidi, looping: !!looping, loop: null,
        sources: new Set() };
      this.slots[slot] = entry;
      const fetchBytes = (url) => fetch(url).then((r) => {
        if (!r.ok) throw new Error(`${url}: ${r.status} ${r.statusText}`);
        return r;
      });
      const loop = isMidi && looping ?
        fetchBytes(`${stem}-loop.json`).then((r) => r.json()) : Promise.resolve(null);
      Promise.all([fetchBytes(file).then((r) => r.arrayBuffer()), loop])
        .then(([bytes, points]) => {
          entry.loop = points;
          return this.context.decodeAudioData(bytes);
        })
        .then((buffer) => {
          entry.buffer = buffer;
          this.startPendingTune();
        })
        .catch((e) => {
          console.log(`torvalune: ${file}: ${e}`);
          tv.messageBox("セグメント作成（ファイルをロード）に失敗", "Error", file);
        });
    },
    startPendingTune() {
      const slot = this.pendingTune;
      const entry = this.slots[slot];
      if (slot < 0 || !entry || !entry.buffer || this.context.state !== "running") return;
      this.pendingTune = -1;
      this.start(slot);
    },
    play(slot, tick) {
      if (tv.logSounds && tv.sounds.length < kSoundLogMax) tv.sounds.push(`${tick} play ${slot}`);
      const entry = this.slots[slot];
      if (!entry) return;
      if (!entry.isMidi) {
        this.start(slot);
        return;
      }
      this.pendingTune = slot;
      this.startPendingTune();
      // Not able to start yet: what played is replaced all the same.
      if (this.pendingTune === slot && this.tune) {
        this.tune.stop();
        this.tune = null;
      }
    },
    start(slot) {
      const entry = this.slots[slot];
      // Before the first key press the browser lets nothing sound.
      if (!entry.buffer || this.context.state !== "running") return;
      if (!entry.isMidi && this.voices >= kEffectVoices) return;
      const source = this.context.createBufferSource();
      source.buffer = entry.buffer;
      source.connect(this.master);
      if (entry.isMidi) {
        // One tune at a time: a request replaces what plays, from the top.
        if (this.tune) this.tune.stop();
        this.tune = source;
        this.tuneSlot = slot;
        if (entry.looping && entry.loop) {
          source.loop = true;
          source.loopStart = entry.loop.loopStart;
          source.loopEnd = entry.loop.loopEnd;
        }
        source.onended = () => {
          if (this.tune === source) this.tune = null;
        };
      } else {
        entry.sources.add(source);
        this.voices += 1;
        source.onended = () => {
          entry.sources.delete(source);
          this.voices -= 1;
        };
      }
      source.start();
    },
    stop(slot, tick) {
      if (tv.logSounds && tv.sounds.length < kSoundLogMax) tv.sounds.push(`${tick} stop ${slot}`);
      const entry = this.slots[slot];
      if (!entry) return;
      for (const source of entry.sources) source.stop();
      if (this.pendingTune === slot) this.pendingTune = -1;
      if (entry.isMidi && this.tune && this.tuneSlot === slot) {
        this.tune.stop();
        this.tune = null;
      }
    },
    volume(on) {
      if (this.master) this.master.gain.value = on ? 1 : 0;
    },
    release() {
      if (this.context) this.context.close();
      this.context = null;
    },
  };
  tv.audio = audio;

  // Browsers let a page sound only after the user has done something; the
  // first key also starts a scripted run.
  function firstInput() {
    audio.resume();
    tv.started = true;
  }
  window.addEventListener("keydown", firstInput, true);
  window.addEventListener("pointerdown", firstInput, true);

  // --- The program.
  window.Module = {
    tv: tv,
    print: (text) => console.log(text),
    printErr: (text) => console.log(text),
    onRuntimeInitialized() {
      status.textContent = scriptUrl === null ? "" : "Press a key to start the scripted run.";
      const clear = () => { if (tv.started) status.textContent = ""; else setTimeout(clear, 100); };
      clear();
      canvas.focus();
    },
  };

  function startProgram() {
    const script = document.createElement("script");
    script.src = "torvalune.js";
    script.onerror = () => { status.textContent = "torvalune.js could not be loaded."; };
    document.body.append(script);
  }

  if (scriptUrl === null) {
    startProgram();
  } else {
    fetch(scriptUrl)
      .then((r) => {
        if (!r.ok) throw new Error(`${r.status} ${r.statusText}`);
        return r.text();
      })
      .then((text) => {
        tv.scriptText = text;
        startProgram();
      })
      .catch((e) => { status.textContent = `The script ${scriptUrl} could not be loaded: ${e}`; });
  }
})();
