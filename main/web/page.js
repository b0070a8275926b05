// The page's side of the program: the canvas it draws on, the keys and
// clicks it waits for, and the line that says it has ended. What it reads
// aloud is reader.js's.
"use strict";

// ---- Where the picture goes: the largest 4:3 space, the lines beside it ----

// The program's picture, in picture pixels.
const kPictureWidth = 640, kPictureHeight = 480;
// A whole number of device pixels per picture pixel shows every pixel as it
// is; it is taken wherever it fills at least this share of the space (full
// screen on a 1080p screen: 2 of 2.25).
const kWholeScaleShare = 0.85;
// The page's lines (heading, keys, buttons) go beside the picture in a
// column this wide, or below it at the page's width: whichever leaves the
// picture more room. Folded, only the button that unfolds them, the line
// that says how the program is and the touch buttons are left: a narrower
// column may do.
const kSideMinimum = 220, kSideMaximum = 400;
const kSideWidths = [260, 320, 400];
const kFoldedSideMinimum = 60;
const kFoldedSideWidths = [100, 160, 220];
// The lines fold where the picture beside them would fill less than this
// share of what it would alone: they give way before the picture shrinks
// (zoomed to 200 % on a 16:9 screen, the lines beside it would cost it 13 %:
// the picture stays as large as at 100 %, the lines folded).
const kFoldBelow = 0.9;
// Room around the picture for the focus ring, which must not hide its edge,
// in device pixels: zoomed in, the room does not grow at the picture's cost.
const kRing = 3;

// Device pixels per picture pixel for a space of w x h CSS pixels: a whole
// number where that fills enough of it; never more than the space.
function scaleFor(w, h, ratio) {
  const ring = 2 * kRing / ratio;
  const fit = Math.max(0, Math.min((w - ring) / kPictureWidth, (h - ring) / kPictureHeight) * ratio);
  const whole = Math.floor(fit);
  return whole >= 1 && whole / fit >= kWholeScaleShare ? whole : fit;
}

// The page's lines: every element of the body but the canvas and the scripts,
// stacked in the body's box. Their height when that box is `width` wide;
// none fits where one of them is wider (a word or a button that cannot wrap).
function linesHeight(body, canvas, width) {
  body.style.padding = `0 0 0 ${document.documentElement.clientWidth - width}px`;
  let height = 0;
  for (const element of body.children) {
    if (element === canvas || element.tagName === "SCRIPT" || element.tagName === "NOSCRIPT") continue;
    const style = window.getComputedStyle(element);
    if (style.display === "none" || style.position === "fixed") continue;
    const box = element.getBoundingClientRect();
    if (box.width > width + 0.5) return Infinity;
    height += box.height + parseFloat(style.marginTop) + parseFloat(style.marginBottom);
  }
  return height;
}

// The picture is placed on a whole device pixel, and on a whole CSS pixel,
// which the browser lays out without rounding, so that a whole scale stays
// exact: the nearest such place (at 150 %, every other CSS pixel).
function onDevicePixel(value, ratio) {
  const whole = x => Math.abs(x * ratio - Math.round(x * ratio)) < 1e-6;
  for (let step = 0; step <= 8; ++step) {
    for (const x of [Math.round(value) - step, Math.round(value) + step]) {
      if (x >= 0 && whole(x)) return x;
    }
  }
  return Math.round(value);
}

// Where the picture and the lines go in a viewport of width x height CSS
// pixels: the picture's size in device pixels, its place in CSS pixels, and
// the box left for the lines (as the body's padding). The lines are measured
// as the body's classes show them (folded or not).
function layOut(body, canvas, width, height, ratio, folded) {
  // Beside: the column the picture leaves, or a wider one where the lines
  // need it; below: what the lines need at the page's width.
  const minimum = folded ? kFoldedSideMinimum : kSideMinimum;
  const natural = Math.min(Math.max(width - height * 4 / 3, minimum), kSideMaximum);
  const wider = (folded ? [...kFoldedSideWidths, ...kSideWidths] : kSideWidths).filter(w => w > natural);
  let best = null;
  for (const side of new Set([natural, ...wider])) {
    if (side >= width || linesHeight(body, canvas, side) > height) continue;
    const scale = scaleFor(width - side, height, ratio);
    if (!best || scale > best.scale) best = { side, scale };
  }
  const underneath = linesHeight(body, canvas, width);
  const below = scaleFor(width, height - underneath, ratio);
  const sideways = best !== null && best.scale >= below;
  const scale = sideways ? best.scale : below;
  const side = sideways ? best.side : 0;
  // Between whole scales, at a whole number of device pixels per CSS pixel,
  // a whole number of CSS pixels too (the nearest: the ring's room takes
  // the half CSS pixel): the browser then draws the canvas without a
  // resampling of its own.
  const step = Number.isInteger(scale) || !Number.isInteger(ratio) ? 1 : ratio;
  const whole = step === 1 ? Math.floor : size => Math.round(size / step) * step;
  const device = { width: whole(kPictureWidth * scale), height: whole(kPictureHeight * scale) };
  const css = { width: device.width / ratio, height: device.height / ratio };
  const snap = value => onDevicePixel(Math.max(0, value), ratio);
  if (sideways) {
    const left = snap((width - css.width - side) / 2), top = snap((height - css.height) / 2);
    const right = Math.max(0, width - left - css.width - side);
    return { scale, device, css, left, top, padding: `0 ${right}px 0 ${left + css.width}px` };
  }
  const left = snap((width - css.width) / 2), top = snap((height - css.height - underneath) / 2);
  const bottom = Math.max(0, height - top - css.height - underneath);
  return { scale, device, css, left, top, padding: `${top + css.height}px 0 ${bottom}px 0` };
}

// The lines as they are, or folded where that leaves the picture enough
// more room: the place, and whether the lines fold.
function placeFor(body, canvas, width, height, ratio) {
  body.classList.remove("folded");
  const open = layOut(body, canvas, width, height, ratio, false);
  if (open.scale >= kFoldBelow * scaleFor(width, height, ratio)) return { ...open, folded: false };
  body.classList.add("folded");
  const folded = layOut(body, canvas, width, height, ratio, true);
  body.classList.toggle("folded", folded.scale > open.scale);
  return folded.scale > open.scale ? { ...folded, folded: true } : { ...open, folded: false };
}

// ---- How the picture is drawn at that size -------------------------------

// Whole scales copy each picture pixel to scale x scale device pixels. Between
// whole numbers the picture is first made a whole number of times larger with
// no smoothing, then smoothly reduced to its size: edges are at most one
// device pixel soft, and strokes are all as wide. Below one device pixel per
// picture pixel it is only reduced smoothly (every line stays, if soft).
function makeDrawer(screen) {
  const context = screen.getContext("2d");
  const enlarged = document.createElement("canvas");
  const enlargedContext = enlarged.getContext("2d");
  return function draw(picture, scale) {
    if (Number.isInteger(scale) || scale < 1) {
      context.imageSmoothingEnabled = !Number.isInteger(scale);
      context.imageSmoothingQuality = "high";
      context.drawImage(picture, 0, 0, screen.width, screen.height);
      return;
    }
    const whole = Math.ceil(scale);
    if (enlarged.width !== picture.width * whole) {
      enlarged.width = picture.width * whole;
      enlarged.height = picture.height * whole;
    }
    enlargedContext.imageSmoothingEnabled = false;
    enlargedContext.drawImage(picture, 0, 0, enlarged.width, enlarged.height);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = "low";  // bilinear
    context.drawImage(enlarged, 0, 0, screen.width, screen.height);
  };
}

// ---- The cell under a pointer -------------------------------------------------

// The picture's 80 x 30 cells of text; rows and columns from 1.
const kColumns = 80, kRows = 30;
function cellAt(canvas, e) {
  const box = canvas.getBoundingClientRect();
  const column = Math.floor((e.clientX - box.left) / box.width * kColumns) + 1;
  const row = Math.floor((e.clientY - box.top) / box.height * kRows) + 1;
  return column >= 1 && column <= kColumns && row >= 1 && row <= kRows ? { row, column } : null;
}

// ---- Touch: the buttons show where the device has it ----------------------

function watchForTouch(onTouch) {
  const coarse = window.matchMedia("(pointer: coarse), (any-pointer: coarse)");
  let touch = coarse.matches;
  coarse.addEventListener("change", () => { if (coarse.matches && !touch) { touch = true; onTouch(); } });
  window.addEventListener("touchstart", () => { if (!touch) { touch = true; onTouch(); } }, { passive: true });
  return () => touch;
}

// ---- The page --------------------------------------------------------------

// The page's side of each run of the program; `restart` starts the next run,
// at the first key or click after an end.
function makePage(document, restart) {
  const canvas = document.getElementById("screen");
  const picture = document.createElement("canvas");
  picture.width = kPictureWidth;
  picture.height = kPictureHeight;
  const pictureContext = picture.getContext("2d");
  const pixels = pictureContext.createImageData(kPictureWidth, kPictureHeight);
  const draw = makeDrawer(canvas);
  const ended = document.getElementById("ended");
  const buttons = document.getElementById("buttons");
  const reader = makeReader(document, { choose: digit => queue(keyEvent(digit, 0)), confirm: () => queue(keyEvent("Enter", 0)) });
  const fullScreen = document.getElementById("full-screen");

  // Events wait here until the program takes them; a program waiting for
  // one is woken by the first to come. After an end, the first starts the
  // next run.
  const events = [];
  let wake = null, over = false;
  function queue(event) {
    if (over) {
      over = false;
      restart();
      return;
    }
    events.push(event);
    if (wake) {
      const resume = wake;
      wake = null;
      resume();
    }
  }

  const kShift = 1, kCtrl = 2, kAlt = 4;  // the bits the back end reads (web_backend.cpp)
  function keyEvent(key, modifiers) {
    const characters = [...key];
    const character = characters.length === 1 ? characters[0].codePointAt(0) : 0;
    return { key, character, modifiers };
  }

  // The browser keeps its own shortcuts (reload, tabs, menus, full screen,
  // its tools) and its ways of moving the focus (Tab, F6); the program still
  // sees the key, as a PC would.
  function isBrowserShortcut(e) {
    return e.ctrlKey || e.metaKey || e.altKey || ["F5", "F6", "F11", "F12", "Tab"].includes(e.key);
  }
  // Enter or Space on a focused button presses it, as on any page.
  function pressesButton(e) {
    return e.target instanceof HTMLButtonElement && (e.key === "Enter" || e.key === " ");
  }

  document.addEventListener("keydown", e => {
    if (pressesButton(e)) return;
    // AltGr types characters; where it is reported as Ctrl and Alt, both go.
    const altGraph = e.getModifierState("AltGraph");
    const modifiers = (e.shiftKey ? kShift : 0) |
                      (e.ctrlKey && !altGraph ? kCtrl : 0) |
                      (e.altKey && !altGraph ? kAlt : 0);
    if (!altGraph && !isBrowserShortcut(e)) e.preventDefault();
    queue(keyEvent(e.key, modifiers));
  });

  // The touch buttons send the keys they name. A tap leaves the focus where
  // it was, so that Enter typed next is Enter, not that button again.
  for (const button of buttons.querySelectorAll("button")) {
    button.addEventListener("mousedown", e => e.preventDefault());
    button.addEventListener("click", e => {
      e.stopPropagation();
      queue(keyEvent(button.dataset.key, 0));
    });
  }
  // A click or tap: on the picture, with the cell under it (the program
  // knows what each cell stands for); elsewhere it only gives the screen's
  // list the focus, or starts the program again once it has ended.
  document.addEventListener("click", e => {
    reader.focus();
    queue({ key: "", character: 0, modifiers: 0, cell: e.target === canvas ? cellAt(canvas, e) : null });
  });

  // The whole page full screen, and back; F11 is the browser's own.
  fullScreen.hidden = !document.fullscreenEnabled;
  fullScreen.addEventListener("click", e => {
    e.stopPropagation();
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  });
  document.addEventListener("fullscreenchange", () => {
    showWords(fullScreen, document.fullscreenElement ? N_("Leave full screen") : N_("Full screen"));
  });

  // Folded lines unfold in the picture's place, and fold again.
  const more = document.getElementById("more");
  let unfolded = false;
  more.addEventListener("click", e => {
    e.stopPropagation();
    unfolded = !unfolded;
    fit();
    if (!unfolded) reader.focus();
  });

  const texts = [];  // what the reader has yet to take (showText)
  function readTexts() {
    for (const text of texts.splice(0)) reader.show(text);
  }

  let scale = 1, shown = false;  // nothing to draw before the first picture
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const root = document.documentElement, body = document.body;
    body.classList.remove("unfolded");
    const place = placeFor(body, canvas, root.clientWidth, root.clientHeight, ratio);
    unfolded &&= place.folded;
    body.classList.toggle("unfolded", unfolded);
    more.setAttribute("aria-expanded", String(unfolded));
    body.style.padding = unfolded ? "" : place.padding;
    Object.assign(canvas.style, { left: `${place.left}px`, top: `${place.top}px`,
                                  width: `${place.css.width}px`, height: `${place.css.height}px` });
    if (canvas.width !== place.device.width || canvas.height !== place.device.height || scale !== place.scale) {
      canvas.width = place.device.width;
      canvas.height = place.device.height;
      scale = place.scale;
      if (shown) draw(picture, scale);
    }
    body.classList.add("laid-out");
  }
  // The intro, which every run starts with, as the program draws it (the
  // build has it draw it): shown while the program is still on its way, in
  // its place and at its scale, so that its own first picture changes no
  // pixel. Keys typed meanwhile wait for it. The program starts once the
  // intro is on the screen (a frame after it is drawn), so that its first
  // task does not hold that frame back; without the intro, at once.
  const intro = new Image();
  intro.src = "intro.png";
  const introShown = intro.decode().then(() => {
    if (shown) return null;
    pictureContext.drawImage(intro, 0, 0);
    shown = true;
    draw(picture, scale);
    // A page in the background has no frames: there the program waits no more than a moment.
    return new Promise(resolve => { requestAnimationFrame(() => setTimeout(resolve)); setTimeout(resolve, 100); });
  }, () => null);  // the program's own picture comes all the same
  const hasTouch = watchForTouch(() => { buttons.hidden = false; fit(); });
  buttons.hidden = !hasTouch();
  window.addEventListener("resize", fit);
  // The visitor's text spacing or font changing places the page anew too, a
  // frame later: nothing is lost or covered. A paragraph of its own, unseen,
  // tells of such a change; the page's own lines changing their words (the
  // loading line) do not move the page.
  const probe = Object.assign(document.createElement("div"), { ariaHidden: "true", translate: false });
  Object.assign(probe.style, { position: "absolute", visibility: "hidden", display: "flow-root", left: "0", top: "0" });
  probe.append(Object.assign(document.createElement("p"), { textContent: "Mg Mg" }));
  document.querySelector("main").append(probe);
  new ResizeObserver(() => requestAnimationFrame(fit)).observe(probe);
  // A change of device pixels per CSS pixel alone (the browser's zoom where
  // the window's CSS size stays, a screen of another density) is no resize:
  // the page is placed anew for it too.
  (function watchDensity() {
    window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`)
      .addEventListener("change", () => { fit(); watchDensity(); }, { once: true });
  })();
  fit();

  return {
    introShown,
    nextEvent() {
      if (events.length) return Promise.resolve();
      return new Promise(resolve => { wake = resolve; });
    },
    takeEvent() { return events.shift(); },
    showPicture(rgba) {
      pixels.data.set(rgba);
      pictureContext.putImageData(pixels, 0, 0);
      shown = true;
      draw(picture, scale);
    },
    // The reader takes the screen's text in a task of its own, once the
    // picture is on its way: the picture does not wait for it, and no task
    // is long. The texts stay in order, and all are read before the end is.
    showText(text) {
      if (!texts.length) setTimeout(readTexts);
      texts.push(text);
    },
    programStarted() { ended.hidden = true; },  // its place stays: nothing moves
    programEnded(how) {
      readTexts();
      events.length = 0;  // only a key or click from now on starts it again
      wake = null;
      over = true;
      if (how) showWords(ended, N_("The program has ended (%s). Press a key or click to start it again."), how);
      else showWords(ended, N_("The program has ended. Press a key or click to start it again."));
      ended.hidden = false;
      fit();  // a longer line, which a narrow column may need more rows for
      reader.ended(ended.textContent, ended.lang);
    },
  };
}

// ---- Starting the program ----------------------------------------------------
// Loads the program onto the page: its WebAssembly, asked for early by the
// page's head, compiled while it downloads (startCompiling), its progress on
// the loading line.
// Where it cannot start, the page says why and what to do, in place of the
// keys and buttons it would have taken.
function startQuiz(document) {
  const window = document.defaultView, { location, navigator } = window;
  // Without its other scripts (refused, missing) the page stays as it is,
  // its line that says so showing.
  if (typeof showWords !== "function" || typeof makeReader !== "function") return;
  document.getElementById("no-start").remove();
  // Its look is the stylesheet's, but without it the picture is placed all the same.
  document.getElementById("screen").style.position = "fixed";
  // So are the texts only screen readers read: they take no room.
  for (const element of document.querySelectorAll(".reader-only")) {
    Object.assign(element.style, { position: "absolute", width: "1px", height: "1px", overflow: "hidden", clipPath: "inset(50%)", whiteSpace: "nowrap" });
  }
  // The reason, a marked message, its %s filled in by the values.
  function fail(reason, ...values) {
    for (const id of ["screen", "more", "keys", "full-screen", "ended", "buttons"]) document.getElementById(id).hidden = true;
    document.body.style.padding = "";  // no room kept for the picture
    document.body.classList.remove("folded", "unfolded");
    document.body.classList.add("laid-out");
    const line = document.getElementById("failure");
    showWords(line, reason, ...values);
    line.hidden = false;
  }
  const notDownloaded = N_("The quiz's program could not be downloaded whole. Check the connection and " +
                           "reload the page; if this goes on, the site lacks a file of it (quiz.js or quiz.wasm).");
  if (typeof WebAssembly !== "object") {
    return fail(N_("This browser lacks WebAssembly, which the quiz runs on. Open the page in a browser that has it: any current one does."));
  }
  if (location.protocol === "file:") {
    return fail(N_("The quiz cannot start from a file opened in the browser: the browser loads its program only from " +
                   "a web server. Serve this folder with one (python3 -m http.server, for one) and open its address."));
  }
  if (!mayCompile()) {
    return fail(N_("This site's Content-Security-Policy forbids WebAssembly, which the quiz runs on: " +
                   "the site must allow it ('wasm-unsafe-eval' in script-src)."));
  }
  if (typeof createQuiz !== "function" || !compiling) return fail(notDownloaded);
  // Any other failure, once the program is here, is said as it is: the
  // program's own error is what a report of it needs.
  const failed = error => {
    console.error(error);
    fail(N_("The quiz stopped on an error: %s. Reload the page; if this goes on, the site's copy of the quiz is faulty."), String(error));
  };
  const instantiateWasm = (imports, receive) => {
    Promise.all([compiling, page.introShown])
      .then(([module]) => WebAssembly.instantiate(module, imports).then(instance => receive(instance, module)).catch(failed),
            () => fail(notDownloaded));
    return {};  // the exports come later, to receive
  };
  // Each run is an instance of its own, made from the one compiled module:
  // the end of a run drops its instance with all it held. Where a new
  // version of the site has come meanwhile, the next run is the page anew,
  // all of it of that version.
  let updated = false;
  navigator.serviceWorker?.addEventListener("controllerchange", () => { updated = true; });
  const run = () => updated ? location.reload() : createQuiz({ page, instantiateWasm }).catch(failed);
  const page = makePage(document, run);
  run();
  registerWorker(window);
}

// The service worker, kept for offline visits and for installing as an app;
// the page works without it. A host whose policy requires Trusted Types for
// script addresses gets the worker's own through a policy that gives no
// other; where the host allows no such policy, a line says that the page
// will not play offline.
function registerWorker(window) {
  if (!window.navigator.serviceWorker) return;
  let address = "sw.js", refused = false;
  try {
    address = window.trustedTypes?.createPolicy("tuike-quiz-worker", {
      createScriptURL: url => { if (url !== "sw.js") throw new TypeError(`${url} is not the page's worker`); return url; },
    }).createScriptURL(address) ?? address;
  } catch {
    refused = true;
  }
  const offlineOff = () => {
    if (!refused) return;
    const line = window.document.getElementById("offline-off");
    showWords(line, N_("This site's Content-Security-Policy allows the page no Trusted Types policy for its service worker: the quiz plays, but not offline."));
    line.hidden = false;
    window.dispatchEvent(new Event("resize"));  // the page placed anew with its new line
  };
  try {
    window.navigator.serviceWorker.register(address).catch(offlineOff);
  } catch {
    offlineOff();
  }
}

// Whether the page may compile WebAssembly: a Content-Security-Policy without
// 'wasm-unsafe-eval' refuses even the smallest module.
function mayCompile() {
  try {
    return new WebAssembly.Module(Uint8Array.of(0, 0x61, 0x73, 0x6d, 1, 0, 0, 0)) instanceof WebAssembly.Module;
  } catch {
    return false;
  }
}

// The program's WebAssembly as it downloads, each part counted on its way to
// the compiler. Its whole size is known where it comes as it is (not
// compressed on the way).
async function download(url, progress) {
  const response = await fetch(url, { credentials: "same-origin" });
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  const length = Number(response.headers.get("Content-Length"));
  const total = response.headers.has("Content-Encoding") || !length ? 0 : length;
  let loaded = 0;
  const counted = response.body.pipeThrough(new TransformStream({
    transform(part, stream) {
      loaded += part.byteLength;
      progress(loaded, total);
      stream.enqueue(part);
    },
  }));
  return new Response(counted, { headers: { "Content-Type": "application/wasm" } });
}

// The loading line counts the download in per cent, or in KB where the
// whole is not known; the live region says it at each quarter.
function loadingLine(document) {
  const line = document.getElementById("ended"), spoken = document.getElementById("spoken");
  const start = line.textContent;
  let said = "";
  return (loaded, total) => {
    const share = total ? Math.min(100, Math.floor(loaded * 100 / total)) : 0;
    line.textContent = `${start} ${total ? `${share} %` : `${Math.round(loaded / 1024)} KB`}`;
    const step = total ? `${Math.floor(share / 25) * 25} %` : `${Math.floor(loaded / 102400) * 100} KB`;
    if (step !== said) {
      spoken.textContent = `${start} ${said = step}`;
      spoken.lang = line.lang || document.documentElement.lang;
    }
  };
}

// The program's WebAssembly, downloaded and compiled while the rest of the
// page starts (this script runs once the page is read, before the program's
// JavaScript); none where the page cannot start it.
function startCompiling(document) {
  if (typeof WebAssembly !== "object" || document.defaultView.location.protocol === "file:" || !mayCompile()) return null;
  const module = WebAssembly.compileStreaming(download(new URL("quiz.wasm", document.baseURI), loadingLine(document)));
  module.catch(() => {});  // said when the program would start
  return module;
}

const compiling = startCompiling(document);
document.addEventListener("DOMContentLoaded", () => startQuiz(document));
