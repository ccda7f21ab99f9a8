// The page around the game: reads the address, shows the canvas as large
// as the window allows, plays the sound through Web Audio, draws the touch
// controls, keeps the recordings, shows message boxes and the about box in
// the browser's language, and starts the program (torvalune.js and .wasm).
// The program reaches all of this through Module.tv.
"use strict";

(function () {
  const params = new URLSearchParams(location.search);
  const status = document.getElementById("status");
  const canvas = document.getElementById("screen");
  const view = document.getElementById("view");
  const stage = document.getElementById("stage");
  const context = canvas.getContext("2d", { alpha: false });

  // --- The texts: English, or the catalogue's language when the browser
  // prefers it (texts.js is made from po/ at build time).
  const catalogues = self.TORVALUNE_TEXTS || {};
  const languages = navigator.languages && navigator.languages.length ?
    navigator.languages : [navigator.language || "en"];
  let language = "en";
  for (const tag of languages) {
    const base = String(tag).toLowerCase().split("-")[0];
    if (base === "en") break;
    if (catalogues[base]) {
      language = base;
      break;
    }
  }
  const catalogue = catalogues[language] || {};
  // A text in the player's language; marked _() for po/update.sh.
  function _(text) { return catalogue[text] || text; }
  // Marks a text translated where it is shown.
  const N_ = (text) => text;
  document.documentElement.lang = language;

  const texts = {
    paused: _("PAUSED"),
    start: _("Start"),
    fullscreen: _("Full screen"),
    pause: _("Pause"),
    mute: _("Sound off"),
    picture: _("Picture:"),
    sharp: _("as large as fits, sharp"),
    whole: _("whole factors only"),
    about: _("About"),
    controls: _("Controls"),
    padNote: _("A game pad: the stick or the D-pad walks, buttons A, B and X raise the red, " +
      "blue and yellow shields, and any of the first nine buttons starts."),
    touchNote: _("On a touch screen the buttons are beside the picture; several can be held " +
      "at once."),
    keysNote: _("Keys work by their place on the keyboard, whatever its layout. Sound starts " +
      "with the first key press or touch. The game pauses and falls silent while the page is in " +
      "the background."),
    exitNote: _("The desktop program's exit command has no place in a page: close the tab " +
      "to stop."),
    recordings: _("Recordings"),
    recordingsNote: _("Every game is recorded in the browser: the last 20 and the best. A " +
      "recording plays back in the page or in the desktop program."),
    open: _("Watch a recording from a file:"),
    ownGame: _("Play a game of your own"),
  };
  const kControls = [
    [["←", "↑", "→", "↓"], _("walk; Up and Down pick the starting round on the title")],
    [["Z", "Space"], _("red shield; hold to pick up a cell, let go elsewhere to swap")],
    [["X"], _("blue shield (and pick up)")],
    [["C"], _("yellow shield (and pick up)")],
    [["Enter"], _("start")],
    [["P", "Pause"], _("pause and go on")],
    [["M"], _("sound off and on")],
  ];
  const kTouchLabels = {
    Left: _("Left"), Up: _("Up"), Right: _("Right"), Down: _("Down"),
    A: _("Red shield"), B: _("Blue shield"), C: _("Yellow shield"), Start: _("Start"),
  };
  const kToolLabels = { pause: _("Pause"), mute: _("Sound off"), menu: _("Menu") };
  document.getElementById("menu-close").setAttribute("aria-label", _("Close"));
  for (const el of document.querySelectorAll("[data-text]")) el.textContent = texts[el.dataset.text];
  const controlsTable = document.getElementById("controls");
  for (const [keys, what] of kControls) {
    const row = controlsTable.insertRow();
    const th = document.createElement("th");
    for (const k of keys) {
      const kbd = document.createElement("kbd");
      kbd.textContent = k;
      th.append(kbd);
    }
    row.append(th);
    row.insertCell().textContent = what;
  }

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
  // ?watch=URL, or ?watch-opened for a file the player opened (kept in the
  // tab's session storage across the reload that starts it afresh).
  const watchUrl = params.get("watch");
  const kOpenedKey = "torvalune/opened.tvr";
  const watchOpened = params.has("watch-opened");
  const waitsForKey = scriptUrl !== null || watchUrl !== null || watchOpened;

  const tv = {
    scriptText: undefined,
    watchText: undefined,
    // Test records: the canvas's pixels after the asked ticks, and every
    // sound request as the replay tool writes them ("TICK play|stop SLOT"),
    // up to a bound.
    frames: {},
    sounds: [],
    logSounds: scriptUrl !== null || params.has("seed") || watchUrl !== null,
    tick: 0,
    paints: 0,
    buttons: 0,  // the flags the last tick read, as a mask
    // A scripted run waits for the first key, so that its sound plays.
    started: !waitsForKey,
    active: true,
    paused: false,
    muted: false,
    modal: 0,
    language,
  };
  window.torvalune = tv;

  function stored(key) {
    try {
      return localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }
  function store(key, value) {
    try {
      localStorage.setItem(key, value);
      return true;
    } catch (e) {
      console.log(`torvalune: the browser's storage refused ${key}: ${e}`);
      return false;
    }
  }

  // --- The picture. Its pixels stay in the program's memory, which the
  // canvases read; only the changed rectangle reaches them.
  let image = null;
  tv.paint = function (memory, pixels, w, h, left, top, cols, rows) {
    if (!image || image.data.buffer !== memory)
      image = new ImageData(new Uint8ClampedArray(memory, pixels, w * h * 4), w, h);
    context.putImageData(image, 0, 0, left, top, cols, rows);
  };
  // The picture at the screen's resolution, made by the program; the
  // browser shows it as it is.
  let viewImage = null;
  const viewContext = view.getContext("2d", { alpha: false });
  tv.paintView = function (memory, pixels, w, h, left, top, cols, rows) {
    if (!viewImage || viewImage.data.buffer !== memory || viewImage.width !== w ||
        viewImage.height !== h)
      viewImage = new ImageData(new Uint8ClampedArray(memory, pixels, w * h * 4), w, h);
    viewContext.putImageData(viewImage, 0, 0, left, top, cols, rows);
  };
  tv.painted = () => { tv.paints += 1; };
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
  tv.frameDone = function (tick, tickMs) {
    tv.tick = tick;
    tv.tickMs = tickMs;
  };
  tv.option = (name) => (name in options ? options[name] : -1);
  // Tests move the stop on to run a few more ticks.
  tv.setStop = (tick) => { options.stop = tick; };

  // --- The picture's size. "whole": the largest whole factor that fits, in
  // device pixels, so that every game pixel is the same square of screen
  // pixels. "sharp": that too when it fills most of the space, else the
  // picture at the next whole factor up, nearest-neighbour, then smoothly
  // down to the largest 4:3 size that fits, which keeps the edges crisp.
  const kScaleKey = "torvalune/scale-mode";
  const kWholeFills = 0.85;  // of the largest fit's width
  const scaleSelect = document.getElementById("scale-mode");
  tv.scaleMode = stored(kScaleKey) === "whole" ? "whole" : "sharp";
  if (params.get("scale-mode") === "whole" || params.get("scale-mode") === "sharp")
    tv.scaleMode = params.get("scale-mode");
  scaleSelect.value = tv.scaleMode;
  scaleSelect.addEventListener("change", () => {
    tv.scaleMode = scaleSelect.value;
    store(kScaleKey, tv.scaleMode);
    fit();
  });
  // The picture the program makes, in device pixels, and its prescale; at a
  // whole factor too large for that, the browser scales the 640 x 480 canvas.
  const kMaxShown = [2560, 1920];  // as sharp_fit.h has them
  let shownPicture = [0, 0, 0];
  let programReady = false;
  function showPicture() {
    if (programReady && !Module._WebShowPicture(...shownPicture))
      console.log(`torvalune: no picture of ${shownPicture[0]} x ${shownPicture[1]}`);
  }
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();
    const boxW = box.width * ratio, boxH = box.height * ratio;
    const factor = Math.max(1, Math.floor(Math.min(boxW / canvas.width, boxH / canvas.height)));
    const fitW = Math.min(boxW, (boxH * canvas.width) / canvas.height);
    // Smaller than the picture itself (a phone): smoothly down, whatever the mode.
    const fitsWhole = canvas.width * factor <= boxW && canvas.height * factor <= boxH;
    const fitH = Math.floor((fitW * canvas.height) / canvas.width);
    // A sharp fit larger than the program makes one: the whole factor.
    const sharp = !fitsWhole || (tv.scaleMode === "sharp" &&
      canvas.width * factor < kWholeFills * fitW && fitW <= kMaxShown[0] && fitH <= kMaxShown[1]);
    let viewW, viewH, prescale;
    if (sharp) {
      viewW = Math.floor(fitW);
      viewH = fitH;
      prescale = Math.ceil(fitW / canvas.width);
    } else {
      viewW = canvas.width * factor;
      viewH = canvas.height * factor;
      prescale = factor;
    }
    const w = viewW / ratio, h = viewH / ratio;
    const made = viewW <= kMaxShown[0] && viewH <= kMaxShown[1];
    if (made && (view.width !== viewW || view.height !== viewH)) {
      view.width = viewW;
      view.height = viewH;
    }
    shownPicture = made ? [viewW, viewH, prescale] : [0, 0, 0];
    showPicture();
    tv.shown = { mode: sharp ? "sharp" : "whole", factor: prescale };
    view.hidden = !made;
    canvas.classList.toggle("behind", made);
    const snap = (v) => Math.round(v * ratio) / ratio;
    for (const el of [canvas, view]) {
      el.style.width = `${w}px`;
      el.style.height = `${h}px`;
      el.style.left = `${snap(box.left + Math.max(0, box.width - w) / 2) - box.left}px`;
      el.style.top = `${snap(box.top + Math.max(0, box.height - h) / 2) - box.top}px`;
    }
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

  // --- Activation: in the background, or paused, the game stands still and
  // falls silent under the pause overlay.
  const pausedOverlay = document.getElementById("paused");
  function showActivity() {
    pausedOverlay.hidden = !(tv.started && (tv.paused || !tv.active));
    for (const el of document.querySelectorAll("[data-command=pause]"))
      el.setAttribute("aria-pressed", tv.paused ? "true" : "false");
  }
  function setActive(active) {
    tv.active = active;
    showActivity();
    if (window.Module && Module.calledRun) Module._WebActivationChanged();
  }
  window.addEventListener("blur", () => setActive(false));
  window.addEventListener("focus", () => setActive(true));
  document.addEventListener("visibilitychange", () => {
    setActive(document.visibilityState === "visible" && document.hasFocus());
  });
  // The program's frame loop stops while the game stands still.
  function wake() {
    if (window.Module && Module.calledRun) Module._WebWake();
  }
  tv.pageActive = () => tv.active && !tv.paused;
  tv.held = () => tv.modal > 0 || !tv.started;
  tv.togglePause = function () {
    tv.paused = !tv.paused;
    setActive(tv.active);
  };

  // --- Message boxes: modal overlays; no tick runs while one is open.
  function modalBox(caption, lines, onClose) {
    releaseTouches();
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
      wake();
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
  // The program's messages are marked GameText in English; shown in the
  // player's language.
  tv.messageBox = function (text, caption, details) {
    console.log(`${caption}: ${text}${details ? ` (${details})` : ""}`);
    modalBox(_(caption), details ? [_(text), details] : [_(text)]);
  };
  document.getElementById("about").addEventListener("click", () => {
    modalBox(_("About"), [_("torvalune ver.2.0"), _("Web browser edition")]);
  });
  document.getElementById("fullscreen").addEventListener("click", () => tv.toggleFullscreen());

  // --- Sound.
  const kMixChannels = 32;  // as many as the desktop mixes at once
  // The desktop's rule for an effect asked for many times
  // (desktop/effect_voices.h): once a tick, at most three copies at once,
  // the oldest fading out over 10 ms for the newest.
  const kEffectVoices = 3;
  const kGiveWaySeconds = 0.01;
  const kSoundLogMax = 1000000;
  const audio = {
    context: null,
    master: null,
    on: true,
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
      this.applyVolume();
      return true;
    },
    resume() {
      if (this.context && this.context.state === "suspended") this.context.resume();
    },
    // A tune's file was rendered from its MIDI file at build time, once
    // through with its last notes ringing out. A looping tune is made of it
    // here: the pass as it is, then the pass again with the first one's
    // ringing laid over its start; the loop runs over that second pass, so
    // the notes ringing over the loop point still sound.
    loopedTune(once, points) {
      const pass = Math.round(points.loopStart * once.sampleRate);
      const looped = this.context.createBuffer(once.numberOfChannels, 2 * pass, once.sampleRate);
      for (let c = 0; c < once.numberOfChannels; ++c) {
        const from = once.getChannelData(c), to = looped.getChannelData(c);
        to.set(from.subarray(0, pass));
        to.set(from.subarray(0, pass), pass);
        const ringing = Math.min(from.length - pass, pass);
        for (let i = 0; i < ringing; ++i) to[pass + i] += from[pass + i];
      }
      return { buffer: looped, loop: { loopStart: pass / once.sampleRate,
        loopEnd: (2 * pass) / once.sampleRate } };
    },
    load(slot, path, isMidi, looping) {
      const stem = path.replace(/\.mid$/i, "");
      const file = isMidi ? `${stem}.ogg` : path;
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
        .then(([bytes, points]) => this.context.decodeAudioData(bytes)
          .then((buffer) => (points ? this.loopedTune(buffer, points) : { buffer, loop: null })))
        .then(({ buffer, loop: points }) => {
          entry.loop = points;
          entry.buffer = buffer;
          this.startPendingTune();
        })
        .catch((e) => {
          console.log(`torvalune: ${file}: ${e}`);
          tv.messageBox(N_("Loading a sound file failed"), "Error", file);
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
        if (entry.lastTick === tick) return;
        entry.lastTick = tick;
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
      if (!entry.isMidi && this.voices >= kMixChannels) return;
      const source = this.context.createBufferSource();
      source.buffer = entry.buffer;
      if (entry.isMidi) {
        source.connect(this.master);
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
        // In the order started, so the first still sounding is the oldest.
        const sounding = [...entry.sources].filter((s) => !s.givingWay);
        if (sounding.length >= kEffectVoices) {
          const oldest = sounding[0], now = this.context.currentTime;
          oldest.givingWay = true;
          oldest.fade.gain.setValueAtTime(1, now);
          oldest.fade.gain.linearRampToValueAtTime(0, now + kGiveWaySeconds);
          oldest.stop(now + kGiveWaySeconds);
        }
        source.fade = this.context.createGain();
        source.connect(source.fade);
        source.fade.connect(this.master);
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
    // The program's mute (the page in the background) and the player's.
    volume(on) {
      this.on = !!on;
      this.applyVolume();
    },
    applyVolume() {
      if (this.master) this.master.gain.value = this.on && !tv.muted ? 1 : 0;
    },
    release() {
      if (this.context) this.context.close();
      this.context = null;
    },
  };
  tv.audio = audio;

  const kMuteKey = "torvalune/mute";
  tv.muted = stored(kMuteKey) === "1";
  function showMute() {
    for (const el of document.querySelectorAll("[data-command=mute]"))
      el.setAttribute("aria-pressed", tv.muted ? "true" : "false");
  }
  tv.toggleMute = function () {
    tv.muted = !tv.muted;
    store(kMuteKey, tv.muted ? "1" : "0");
    audio.applyVolume();
    showMute();
  };
  showMute();

  // Browsers let a page sound only after the user has done something; the
  // first key or touch also starts a scripted run or a watched recording.
  function firstInput() {
    audio.resume();
    if (!tv.started) {
      tv.started = true;
      wake();
      if (status.dataset.waiting) status.textContent = "";
    }
  }
  window.addEventListener("keydown", firstInput, true);
  window.addEventListener("pointerdown", firstInput, true);
  // A finger lets the sound start only once it is lifted.
  window.addEventListener("pointerup", () => audio.resume(), true);
  window.addEventListener("touchend", () => audio.resume(), true);

  // The page's own keys, by their place on the keyboard: P and Pause pause,
  // M mutes; a held key's repeats toggle nothing.
  window.addEventListener("keydown", (e) => {
    if (e.repeat || e.ctrlKey || e.altKey || e.metaKey || tv.modal > 0) return;
    if (e.code === "KeyP" || e.code === "Pause") tv.togglePause();
    else if (e.code === "KeyM") tv.toggleMute();
    else return;
    e.preventDefault();
  });
  for (const el of document.querySelectorAll("[data-command=pause]"))
    el.addEventListener("click", () => tv.togglePause());
  for (const el of document.querySelectorAll("[data-command=mute]"))
    el.addEventListener("click", () => tv.toggleMute());

  // --- Touch controls: shown on a touch screen until a key is used. Each
  // finger holds the control it is on, sliding from one to the next; the
  // program takes them as it takes keys (a tap between two ticks counts).
  const kButtonFlags = { Left: 1, Up: 2, Right: 3, Down: 4, A: 5, B: 6, C: 7, Start: 13 };
  const touch = document.getElementById("touch");
  const controls = [...touch.querySelectorAll("[data-button]")];
  for (const el of controls) {
    el.setAttribute("aria-label", kTouchLabels[el.dataset.button]);
    el.setAttribute("aria-pressed", "false");
  }
  for (const el of touch.querySelectorAll("[data-command]"))
    el.setAttribute("aria-label", kToolLabels[el.dataset.command]);
  const fingers = new Map();  // pointerId -> the control under it, or null
  const heldControls = new Set();
  function controlAt(x, y) {
    const el = document.elementFromPoint(x, y);
    return el && el.closest ? el.closest("#touch [data-button]") : null;
  }
  function applyFingers() {
    const now = new Set([...fingers.values()].filter((c) => c));
    for (const el of controls) {
      const down = now.has(el);
      if (down === heldControls.has(el)) continue;
      if (down) heldControls.add(el);
      else heldControls.delete(el);
      el.setAttribute("aria-pressed", down ? "true" : "false");
      if (window.Module && Module.calledRun)
        Module._WebTouchButton(kButtonFlags[el.dataset.button], down ? 1 : 0);
    }
  }
  function releaseTouches() {
    fingers.clear();
    applyFingers();
  }
  function showTouch(on) {
    touch.hidden = !on;
    document.body.classList.toggle("touch", on);
    if (!on) releaseTouches();
    fit();
  }
  tv.touchShown = () => !touch.hidden;
  touch.addEventListener("pointerdown", (e) => {
    if (e.target.closest("[data-command]")) return;
    e.preventDefault();
    fingers.set(e.pointerId, controlAt(e.clientX, e.clientY));
    applyFingers();
  });
  touch.addEventListener("pointermove", (e) => {
    if (!fingers.has(e.pointerId)) return;
    fingers.set(e.pointerId, controlAt(e.clientX, e.clientY));
    applyFingers();
  });
  for (const type of ["pointerup", "pointercancel"]) {
    touch.addEventListener(type, (e) => {
      if (!fingers.delete(e.pointerId)) return;
      applyFingers();
    });
  }
  // The browser's own gestures stay off the controls and the picture: no
  // long-press menu, no selection, no scrolling or zooming (the CSS too).
  for (const el of [touch, stage])
    el.addEventListener("contextmenu", (e) => e.preventDefault());
  // (The tool buttons keep their clicks, which a prevented touch would lose.)
  touch.addEventListener("touchstart", (e) => {
    if (!e.target.closest("[data-command]")) e.preventDefault();
  }, { passive: false });
  // The rest of the page is behind the menu button, and goes away with a
  // touch beside it.
  document.querySelector("[data-command=menu]").addEventListener("click", () => {
    document.body.classList.add("menu-used");
    document.body.classList.toggle("menu-open");
  });
  document.getElementById("menu-close").addEventListener("click", () => {
    document.body.classList.remove("menu-open");
  });
  stage.addEventListener("pointerdown", () => document.body.classList.remove("menu-open"));
  const hasTouch = navigator.maxTouchPoints > 0 || matchMedia("(pointer: coarse)").matches;
  let keyUsed = false;
  window.addEventListener("keydown", () => {
    if (keyUsed) return;
    keyUsed = true;
    showTouch(false);
  }, true);
  window.addEventListener("pointerdown", (e) => {
    if (e.pointerType === "touch" && !keyUsed && touch.hidden) showTouch(true);
  }, true);
  showTouch(hasTouch);

  // --- Recordings: every game the program hands over, in the format the
  // desktop writes; the last kKept and the best one kept in localStorage.
  const kRecordingsKey = "torvalune/recordings";
  const kBestKey = "torvalune/best.tvr";
  const kKept = 20;
  const list = document.getElementById("recording-list");
  function keptGames() {
    try {
      const games = JSON.parse(stored(kRecordingsKey) || "[]");
      return Array.isArray(games) ? games.filter((g) => g && typeof g.text === "string") : [];
    } catch (e) {
      return [];
    }
  }
  function recordingName(text) {
    const date = /^# recorded: (\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)/m.exec(text);
    return date ? `game-${date.slice(1, 4).join("")}-${date.slice(4, 7).join("")}.tvr` : "game.tvr";
  }
  function footerScore(text) {
    const m = /^# score: (-?\d+)/m.exec(text);
    return m ? Number(m[1]) : 0;
  }
  function download(name, text) {
    const url = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }
  function showRecordings() {
    list.textContent = "";
    const entries = keptGames().reverse().map((g) => ({ name: g.name, text: g.text }));
    const best = stored(kBestKey);
    if (best) entries.unshift({ name: "best.tvr", text: best });
    for (const { name, text } of entries) {
      const li = document.createElement("li");
      const label = document.createElement("span");
      label.textContent = `${name} (${footerScore(text)})`;
      const save = document.createElement("button");
      save.type = "button";
      save.textContent = _("Download");
      save.className = "download";
      save.addEventListener("click", () => download(name, text));
      const watch = document.createElement("button");
      watch.type = "button";
      watch.textContent = _("Watch");
      watch.className = "watch";
      watch.addEventListener("click", () => watchText(text));
      li.append(label, " ", save, " ", watch);
      list.append(li);
    }
  }
  let pieces = [];
  tv.recordings = {
    begin() { pieces = []; },
    put(text) { pieces.push(text); },
    end(score, best) {
      const text = pieces.join("");
      pieces = [];
      const games = keptGames();
      games.push({ name: recordingName(text), text });
      // The oldest go first when the storage is full.
      while (games.length > kKept || (games.length && !store(kRecordingsKey, JSON.stringify(games))))
        games.shift();
      if (!games.length) store(kRecordingsKey, "[]");
      if (best) store(kBestKey, text);
      showRecordings();
    },
    kept: () => keptGames().map((g) => g.text),
    best: () => stored(kBestKey),
  };
  window.addEventListener("pagehide", () => {
    if (window.Module && Module.calledRun) Module._WebPageHidden();
  });
  showRecordings();

  // A recording to watch starts the page afresh with it: the game's records
  // must be as the recorded run had them.
  function watchText(text) {
    try {
      sessionStorage.setItem(kOpenedKey, text);
    } catch (e) {
      modalBox("Error", [_("cannot watch the recording"), String(e)]);
      return;
    }
    location.href = `${location.pathname}?watch-opened`;
  }
  function watchFile(file) {
    file.text().then(watchText, (e) => modalBox("Error", [_("cannot watch the recording"),
      `${file.name}: ${e}`]));
  }
  document.getElementById("recording-file").addEventListener("change", (e) => {
    if (e.target.files.length) watchFile(e.target.files[0]);
  });
  window.addEventListener("dragover", (e) => e.preventDefault());
  window.addEventListener("drop", (e) => {
    e.preventDefault();
    const file = e.dataTransfer && e.dataTransfer.files[0];
    if (file) watchFile(file);
  });
  const watching = document.getElementById("watching");
  const watchLine = document.getElementById("watch-text");
  tv.watchStarted = function () {
    watchLine.textContent = _("Watching a recording.");
  };
  // At the end, the recording is checked against its footer, as
  // torvalune-replay --verify does.
  tv.watchEnded = function (tick, why) {
    tv.watchResult = { tick, why };
    watchLine.textContent = why === "" ?
      _("The recording played to its end and agrees with its footer.") :
      `${_("The recording diverges at its end:")} ${why} (${tick})`;
  };
  tv.watchRefused = function (why) {
    tv.watchResult = { tick: 0, why };
    modalBox("Error", [_("cannot watch the recording"), why]);
  };

  // --- Installed and offline: the service worker keeps every file of the
  // page once it has been loaded (not where there is none, as on file:).
  if ("serviceWorker" in navigator && window.isSecureContext)
    navigator.serviceWorker.register("sw.js").catch((e) => {
      console.log(`torvalune: no offline copy: ${e}`);
    });

  // --- The program.
  window.Module = {
    tv: tv,
    print: (text) => console.log(text),
    printErr: (text) => console.log(text),
    onRuntimeInitialized() {
      programReady = true;
      showPicture();
      if (!tv.started) {
        status.dataset.waiting = "1";
        status.textContent = watchUrl !== null || watchOpened ?
          _("Press a key or touch the page to watch the recording.") :
          _("Press a key to start the scripted run.");
      } else {
        status.textContent = "";
      }
      canvas.focus();
    },
  };

  function startProgram() {
    const script = document.createElement("script");
    script.src = "torvalune.js";
    script.onerror = () => { status.textContent = "torvalune.js could not be loaded."; };
    document.body.append(script);
  }

  function fetchText(url) {
    return fetch(url).then((r) => {
      if (!r.ok) throw new Error(`${r.status} ${r.statusText}`);
      return r.text();
    });
  }

  status.textContent = _("Loading ...");
  if (watchOpened || watchUrl !== null) {
    watching.hidden = false;
    watchLine.textContent = _("Watching a recording.");
  }
  if (watchOpened) {
    let text = null;
    try {
      text = sessionStorage.getItem(kOpenedKey);
    } catch (e) { /* none */ }
    tv.watchText = text || "";
    startProgram();
  } else if (watchUrl !== null) {
    fetchText(watchUrl)
      .then((text) => {
        tv.watchText = text;
        startProgram();
      })
      .catch((e) => { status.textContent = `${_("cannot watch the recording")}: ${watchUrl}: ${e}`; });
  } else if (scriptUrl === null) {
    startProgram();
  } else {
    fetchText(scriptUrl)
      .then((text) => {
        tv.scriptText = text;
        startProgram();
      })
      .catch((e) => { status.textContent = `The script ${scriptUrl} could not be loaded: ${e}`; });
  }
})();
