// The web page played in a headless browser (Chromium, or Firefox with
// QUIZ_BROWSER=firefox): a whole run from the intro to the result and back,
// the end and a new start. At each stop the canvas must hold exactly the
// picture that the native program's --screenshot writes. Then the page in a
// table of screens, from a phone to a full-screen desktop.
//
//   QUIZ_SITE=build/web/site QUIZ_NATIVE=build/default/main/quiz node --test tests/web/page_test.mjs
//
// QUIZ_WEB_SCREENSHOTS=FOLDER also saves pictures of the page on a desktop
// and on a phone there (web-desktop.png, web-phone.png).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { openSession, openPage, withSession, nativePicture, decodePng, eventually, isFirefox, shownName } from "./browser_session.mjs";

// ---- The page --------------------------------------------------------------

let session, page;
const inChromium = !isFirefox, browserName = isFirefox ? "firefox" : "chromium";

async function canvasPixels() {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, "base64");
}

function firstDifference(actual, expected) {
  for (let i = 0; i < expected.length; i += 4) {
    if (actual.compare(expected, i, i + 4, i, i + 4) !== 0) {
      const pixel = i / 4;
      return `first at x ${pixel % 640}, y ${Math.floor(pixel / 640)}: ${[...actual.subarray(i, i + 4)]} instead of ${[...expected.subarray(i, i + 4)]}`;
    }
  }
  return "none";
}

// Waits until the canvas shows the native picture, pixel for pixel; the
// program takes the keys in its own time.
async function expectPicture(keys, what) {
  const expected = nativePicture(session, keys);
  assert.equal(expected.width, 640);
  assert.equal(expected.height, 480);
  await eventually(async () => firstDifference(await canvasPixels(), expected.rgba), "none",
                   `the canvas is not the native picture ${what}`);
}

async function press(...keys) {
  for (const key of keys) await page.keyboard.press(key);
}

async function chord(modifier, key) {
  await page.keyboard.down(modifier);
  await press(key);
  await page.keyboard.up(modifier);
}

// A click on the middle of a cell of the picture (rows and columns from 1).
async function clickCell(on, row, column) {
  const box = await on.$eval("#screen", canvas => { const { left, top, width, height } = canvas.getBoundingClientRect(); return { left, top, width, height }; });
  await on.mouse.click(box.left + (column - 0.5) * box.width / 80, box.top + (row - 0.5) * box.height / 30);
}

const isShown = selector => page.$eval(selector, element => !element.hidden);
// Where the canvas and the page's lines are (a centred line may grow
// sideways as its text does).
const places = on => on.evaluate(() => [...document.querySelectorAll("main > *")].map(element => {
  const { left, top, width, height } = element.getBoundingClientRect();
  return `${element.id || element.tagName}: ${element.tagName === "CANVAS" ? [left, top, width, height] : [top, height]}`;
}));

before(async () => {
  session = await openSession();
  // A whole scale of 1 here: the test reads the picture from the canvas.
  page = await openPage(session, { width: 1000, height: 520, address: session.address });
});

after(() => session?.close());

// Each question: the keys typed on the page, the digit they come to, and the
// key that confirms it (Enter, or Ctrl+M as on a PC).
const answers = [
  { keys: ["3", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowUp", "x", "F1", "7"], digit: "5" },  // 3 4 5 1 5
  { keys: ["ArrowUp"], digit: "5" },                       // from 1 up to 5
  { keys: ["2"], digit: "2", confirm: ["Control", "m"] },
  { keys: ["ArrowDown", "ArrowDown"], digit: "3" },
  { keys: ["4", "ArrowDown", "ArrowDown"], digit: "1" },   // 5, then round to 1
  { keys: ["1", "Shift", "Home"], digit: "1" },
  { keys: ["5", "ArrowUp"], digit: "4" },
  { keys: [], digit: "1" },
  { keys: ["3", "Insert", "b"], digit: "3" },
  { keys: ["ArrowUp", "ArrowUp"], digit: "4" },
];
const nativeRun = " " + answers.map(answer => answer.digit + "\r").join("");

async function answer({ keys, confirm }) {
  await press(...keys);
  await chord("Alt", "m");  // a key of its own, which the questions ignore
  if (confirm) await chord(...confirm);
  else await press("Enter");
}

// What the browser does with a key: whether the page kept it from the browser.
async function keysPrevented(...keys) {
  await page.evaluate(() => {
    window.keysPrevented = {};
    window.addEventListener("keydown", e => { window.keysPrevented[e.key] = e.defaultPrevented; }, { once: false });
  });
  await press(...keys);
  return page.evaluate(() => window.keysPrevented);
}

// The focused element, and whether a ring shows where it is: on the picture
// while the screen's (unseen) list has the focus.
const focused = () => page.evaluate(() => {
  const element = document.activeElement;
  const shown = element.closest("#screen-text") ? document.getElementById("screen") : element, style = getComputedStyle(shown);
  return { id: element.id || element.textContent, ring: style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2 };
});

test(`the page plays a whole run, ends, and starts again (${browserName})`, { timeout: 180_000 }, async t => {
  assert.equal(await page.title(), shownName);
  assert.equal(await page.evaluate(() => document.getElementById("screen").tabIndex), -1, "the canvas is no stop of the focus");
  await expectPicture("", "of the intro");
  const place = await places(page);

  await press("Enter", ...answers[0].keys);
  await expectPicture(" " + answers[0].digit, "of the first question, answer 5 highlighted");

  // Idle on a question: the program waits for a key without running (the
  // main thread's busy time is Chromium's to tell).
  if (inChromium) {
    const before = await page.metrics();
    await new Promise(resolve => setTimeout(resolve, 5000));
    const after = await page.metrics();
    const busy = (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
    t.diagnostic(`idle main thread: ${(busy * 100).toFixed(3)} % over 5 s`);
    assert.ok(busy < 0.01, `idle main thread busy ${(busy * 100).toFixed(2)} %`);
  }

  // The browser keeps its own keys, and moves the focus as on any page, with
  // a ring where it is; the program's keys are the page's alone. The focus
  // is with the highlighted answer, the last: Tab goes on past it.
  await eventually(focused, { id: "answer-5", ring: true }, "the highlighted answer has the focus");
  await press("Tab");
  assert.deepEqual(await focused(), { id: "full-screen", ring: true }, "Tab goes on to the next control");
  await chord("Shift", "Tab");
  assert.deepEqual(await focused(), { id: "answer-5", ring: true }, "Shift+Tab comes back to the answer");
  assert.deepEqual(await keysPrevented("ArrowLeft", "F5", "F6", "F12"),
                   { ArrowLeft: true, F5: false, F6: false, F12: false });
  await page.bringToFront();  // F6 may have taken the focus to the browser's own bar

  // The button takes the page to full screen and back (headless Firefox has
  // no full screen to go to).
  // Its label says what it does next.
  const fullScreenLabel = () => page.$eval("#full-screen", button => button.textContent);
  assert.equal(await fullScreenLabel(), "Full screen");
  for (const full of inChromium ? [true, false] : []) {
    await page.click("#full-screen");
    await page.waitForFunction(full => (document.fullscreenElement !== null) === full, {}, full);
    await eventually(fullScreenLabel, full ? "Leave full screen" : "Full screen", "the full-screen button's label");
  }
  await page.focus("#answer-5");
  await expectPicture(" " + answers[0].digit, "of the first question after the keys the quiz ignores");

  for (const [n, next] of answers.entries()) await answer(n ? next : { keys: [] });
  await expectPicture(nativeRun, "of the result");

  // Alt+Q and Ctrl+B are keys of their own, which the result ignores; Q starts again.
  await chord("Alt", "q");
  await chord("Control", "b");
  await press("q");
  await expectPicture(nativeRun + "q", "of the intro again after Q");

  // Ctrl+[ is Esc: it ends the program, the last screen stays and the page
  // says so, with nothing moved.
  await press(" ");
  await chord("Control", "[");
  await expectPicture(nativeRun + "q \x1b", "of the question that Esc left");
  assert.ok(await isShown("#ended"), "the page says that the program has ended");
  assert.equal(await page.$eval("#ended", element => element.textContent),
               "The program has ended. Press a key or click to start it again.");
  assert.deepEqual(await places(page), place, "the canvas and the lines stay where they were");

  // A click starts it again, afresh: an unanswered run scores from 0.
  await page.mouse.click(5, 5);
  await expectPicture("", "of the intro after the new start");
  assert.ok(!(await isShown("#ended")));
  // A click on the picture is the key its cell stands for: any key on the
  // intro, an answer's digit on its row, nothing elsewhere on a question.
  await clickCell(page, 30, 80);
  await expectPicture(" ", "of question 1 after a click on the intro");
  for (const [row, column] of [[8, 1], [8, 80]]) {
    await clickCell(page, row, column);
    await expectPicture(" 3", `after a click on row ${row}, column ${column}: answer 3`);
  }
  for (const [row, column] of [[11, 12], [5, 12], [1, 40], [30, 1]]) await clickCell(page, row, column);
  await press("Alt");  // a key the question ignores: the clicks before it are taken
  await expectPicture(" 3", "after clicks beside the answers: still answer 3");
  await press(...Array(10).fill("Enter"));
  await expectPicture(" 3" + "\r".repeat(10), "of the result of the new run");
  await press("b");
  await page.waitForSelector("#ended:not([hidden])");

  assert.deepEqual(session.problems, [], "no errors on the page");
});

// Each run is an instance of the program of its own, made anew at each start:
// a hundred runs leave only the one running, once the browser has collected
// what the others held.
test("a hundred runs leave one instance of the program behind (chromium)",
     { skip: !inChromium && "the collector is asked for through Chromium's protocol", timeout: 300_000 }, async t => {
  const runs = await openPage(session, { width: 1000, height: 520 });
  await runs.evaluateOnNewDocument(() => {
    const instantiate = WebAssembly.instantiate;
    window.instances = [];
    WebAssembly.instantiate = async (...args) => {
      const made = await instantiate(...args);
      window.instances.push(new WeakRef(made.instance ?? made));
      return made;
    };
  });
  await runs.goto(session.address);
  await runs.waitForSelector("#ended[hidden]");
  for (let n = 0; n < 100; ++n) {
    await runs.keyboard.press(" ");
    await runs.keyboard.press("Escape");
    await runs.waitForSelector("#ended:not([hidden])");
    await runs.keyboard.press(" ");
    await runs.waitForSelector("#ended[hidden]");
  }
  const protocol = await runs.createCDPSession();
  const alive = async () => {
    await protocol.send("HeapProfiler.collectGarbage");
    return runs.evaluate(() => [window.instances.length, window.instances.filter(instance => instance.deref()).length]);
  };
  await eventually(alive, [101, 1], "instances made, and alive after the collector");
  t.diagnostic(`JavaScript heap after 100 runs: ${((await protocol.send("Runtime.getHeapUsage")).usedSize / 1e6).toFixed(2)} MB`);
  await runs.close();
});

// ---- The page on every screen ---------------------------------------------

// A screenshot of the page, in device pixels.
async function screenshot(on) {
  return decodePng(Buffer.from(await on.screenshot({ type: "png" })));
}

// Whether the screenshot shows the native picture at a whole scale with its
// top left corner at (left, top): every device pixel as the picture's.
function showsAtScale(shot, picture, scale, left, top) {
  for (let y = 0; y < picture.height * scale; ++y) {
    for (let x = 0; x < picture.width * scale; ++x) {
      const at = ((top + y) * shot.width + left + x) * 4;
      const from = (Math.floor(y / scale) * picture.width + Math.floor(x / scale)) * 4;
      if (shot.rgba.compare(picture.rgba, from, from + 3, at, at + 3) !== 0) {
        return `device pixel x ${left + x}, y ${top + y}: ${[...shot.rgba.subarray(at, at + 3)]} instead of ${[...picture.rgba.subarray(from, from + 3)]}`;
      }
    }
  }
  return null;
}

// The share of the screenshot's colour values that are more than a quarter
// of their range from the native picture seen at a scale between whole
// numbers as an ideal reduction would show it (each device pixel the mean of
// the picture over its area). Edges at most one device pixel soft stay
// close to it; a plain blur spreads each edge over several device pixels,
// and strokes of uneven width put whole pixels where the mean is half of each.
function farFromIdeal(shot, picture, { left, top, width, height }) {
  const spans = (count, pixels) => Array.from({ length: count }, (_, n) => {
    const from = n * pixels / count, to = (n + 1) * pixels / count, parts = [];
    for (let p = Math.floor(from); p < to; ++p) parts.push([p, (Math.min(to, p + 1) - Math.max(from, p)) * count / pixels]);
    return parts;
  });
  const columns = spans(width, picture.width), rows = spans(height, picture.height);
  let far = 0;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = ((top + y) * shot.width + left + x) * 4;
      for (let k = 0; k < 3; ++k) {
        let mean = 0;
        for (const [py, wy] of rows[y]) for (const [px, wx] of columns[x]) mean += wy * wx * picture.rgba[(py * picture.width + px) * 4 + k];
        if (Math.abs(mean - shot.rgba[at + k]) > 64) far += 1;
      }
    }
  }
  return far / (width * height * 3);
}

// Whether the screenshot shows the picture as it should be at the canvas's
// place: at a whole scale exactly, between whole numbers sharp; null if so.
function pictureProblem(shot, picture, place, scale) {
  if (scale) return showsAtScale(shot, picture, scale, place.left, place.top);
  const far = farFromIdeal(shot, picture, place);
  return far <= 1 / 5000 ? null : `${(far * 100).toFixed(3)} % of the colour values are far from the ideal reduction`;
}

// The screens: `scale` where the space gives a whole number of device pixels
// per picture pixel; `share`, the least share of its 4:3 space the picture
// fills (the lines fold first). Touch screens are tapped: the keys are the
// page's buttons.
const screens = [
  { name: "laptop window", width: 1280, height: 657, shot: "desktop" },
  { name: "1080p browser maximised", width: 1920, height: 937 },
  { name: "short window", width: 700, height: 357 },
  { name: "1080p full screen", width: 1920, height: 1080, scale: 2 },
  { name: "laptop at 125 %", width: 1280, height: 657, ratio: 1.25 },
  { name: "1080p full screen at 125 %", width: 1536, height: 864, ratio: 1.25, scale: 2 },
  { name: "laptop at 150 %", width: 1280, height: 657, ratio: 1.5, scale: 2 },
  { name: "laptop at 200 %", width: 1280, height: 657, ratio: 2 },
  { name: "phone", width: 390, height: 844, ratio: 3, touch: true, shot: "phone" },
  { name: "phone on its side", width: 844, height: 390, ratio: 3, touch: true },
  { name: "small phone", width: 360, height: 740, ratio: 2, touch: true, scale: 1 },
  { name: "tablet", width: 820, height: 1180, ratio: 2, touch: true },
  { name: "laptop at 400 %", width: 320, height: 180, ratio: 4, share: 0.5 },
  { name: "narrow window", width: 320, height: 256, share: 0.5 },
  { name: "small phone on its side", width: 568, height: 320, ratio: 2, touch: true, share: 0.5 },
  { name: "short wide touch screen", width: 1280, height: 400, touch: true },
];

// Where the page is on the screen: the canvas, the page's lines and buttons
// shown, the scroll.
const pageGeometry = on => on.evaluate(() => {
  const box = element => { const r = element.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height }; };
  const root = document.documentElement;
  const laidOut = element => element.getClientRects().length > 0 && !element.classList.contains("reader-only") &&
                              getComputedStyle(element).clipPath === "none" && getComputedStyle(element).visibility !== "hidden";
  return {
    canvas: box(document.getElementById("screen")),
    lines: [...document.querySelectorAll("main > :not(canvas)")].filter(laidOut).map(element => ({ id: element.id || element.tagName, ...box(element) })),
    buttons: [...document.querySelectorAll("button")].filter(b => b.offsetParent !== null).map(b => ({ key: b.dataset.key, ...box(b) })),
    touchButtons: !document.getElementById("buttons").hidden,
    folded: document.body.classList.contains("folded"),
    scroll: { x: window.scrollX, y: window.scrollY, width: root.scrollWidth, height: root.scrollHeight,
              clientWidth: root.clientWidth, clientHeight: root.clientHeight },
  };
});

const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const inside = (box, width, height) => box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height;

function checkGeometry(geometry, { width, height, touch = false, share = 0.85 }, when) {
  const { canvas, lines, buttons, scroll } = geometry;
  assert.ok(inside(canvas, width, height), `the whole picture is on the screen ${when}: ${JSON.stringify(canvas)}`);
  const space = Math.min(width, height * 4 / 3);
  assert.ok(canvas.width >= share * space, `the picture, ${canvas.width} wide, fills ${share} of its 4:3 space of ${space} ${when}`);
  assert.deepEqual([scroll.x, scroll.y], [0, 0], `the page has not scrolled ${when}`);
  assert.ok(scroll.width <= scroll.clientWidth && scroll.height <= scroll.clientHeight,
            `nothing is outside the screen ${when}: ${JSON.stringify(scroll)}`);
  for (const line of lines) {
    assert.ok(inside(line, width, height), `the line ${line.id} is on the screen ${when}: ${JSON.stringify(line)}`);
    assert.ok(!overlap(line, canvas), `the line ${line.id} is beside the picture ${when}: ${JSON.stringify({ line, canvas })}`);
  }
  assert.equal(geometry.touchButtons, touch, "the touch buttons show where there is touch");
  for (const button of buttons) {
    assert.ok(button.width >= 44 && button.height >= 44, `a button of at least 44 × 44: ${JSON.stringify(button)}`);
    assert.ok(inside(button, width, height), `the button is on the screen: ${JSON.stringify(button)}`);
  }
}

// Folded lines unfold in the picture's place and fold again, the button
// saying which they are.
async function checkFolding(on) {
  const state = () => on.evaluate(() => ({
    expanded: document.getElementById("more").getAttribute("aria-expanded"),
    keys: document.getElementById("keys").getClientRects().length > 0,
    picture: document.getElementById("screen").getClientRects().length > 0,
  }));
  assert.deepEqual(await state(), { expanded: "false", keys: false, picture: true }, "folded");
  await on.click("#more");
  assert.deepEqual(await state(), { expanded: "true", keys: true, picture: false }, "unfolded");
  await on.click("#more");
  assert.deepEqual(await state(), { expanded: "false", keys: false, picture: true }, "folded again");
}

// The page's loads held: the scripts `scriptDelay` ms, the program's
// WebAssembly until the returned function releases it.
async function holdLoads(on, { scriptDelay = 0 } = {}) {
  // From the network, which the worker of an earlier visit would answer for
  // it (Firefox here cannot bypass it: it goes).
  if (inChromium) await on.setBypassServiceWorker(true);
  else await page.evaluate(async () => { for (const worker of await navigator.serviceWorker.getRegistrations()) await worker.unregister(); });
  await on.setRequestInterception(true);
  let release;
  const released = new Promise(resolve => { release = resolve; });
  on.on("request", request => {
    const path = new URL(request.url()).pathname;
    if (path.endsWith("/quiz.wasm")) released.then(() => request.continue());
    else if (scriptDelay && path.endsWith(".js")) setTimeout(() => request.continue(), scriptDelay);
    else request.continue();
  });
  return release;
}

// The picture the page shows before its program is ready, kept on the page
// as it is on the canvas; then, once the program has put its first picture
// (the page's only putImageData, drawn on the canvas at once), the first
// device pixel where that differs.
const watchFirstPictures = on => on.evaluateOnNewDocument(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    window.programHasDrawn = true;
    return put.apply(this, args);
  };
});
const keepEarlyPicture = on => on.evaluate(() => {
  const canvas = document.getElementById("screen");
  const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
  if (pixels.data[3] !== 255 || window.programHasDrawn) return false;
  window.earlyPicture = pixels;
  return true;
});
const firstPicturesDifference = on => on.evaluate(() => {
  const canvas = document.getElementById("screen"), early = window.earlyPicture;
  if (canvas.width !== early.width || canvas.height !== early.height) {
    return `the canvas was ${early.width} × ${early.height}, then ${canvas.width} × ${canvas.height}`;
  }
  const now = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  for (let i = 0; i < now.length; ++i) {
    if (now[i] !== early.data[i]) {
      const pixel = i >> 2, at = i & ~3;
      return `first at device pixel ${pixel % canvas.width}, ${Math.floor(pixel / canvas.width)}: ` +
             `${[...early.data.subarray(at, at + 4)]} before the program, ${[...now.subarray(at, at + 4)]} from it`;
    }
  }
  return "none";
});

// The layout shift of a page from its start (Chromium's to tell), with each
// file 100 ms away (and the scripts held further by holdLoads), so that the
// page is surely painted before they run.
async function watchLayoutShift(on) {
  const cdp = await on.createCDPSession();
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 100, downloadThroughput: -1, uploadThroughput: -1 });
  await on.evaluateOnNewDocument(() => {
    window.layoutShift = 0;
    new PerformanceObserver(list => {
      for (const entry of list.getEntries()) if (!entry.hadRecentInput) window.layoutShift += entry.value;
    }).observe({ type: "layout-shift", buffered: true });
  });
  return async () => {
    const shift = await on.evaluate(() => window.layoutShift);
    await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    return shift;
  };
}

async function tap(on, key) {
  const button = await on.$(`#buttons button[data-key="${key}"]`);
  if (inChromium) await button.tap();
  else await button.click();
}

for (const screen of screens) {
  const { name, width, height, ratio = 1, touch = false, scale } = screen;
  test(`the page on a ${name}: ${width} × ${height}, ratio ${ratio}${touch ? ", touch" : ""} (${browserName})`,
       { timeout: 60_000 }, async t => {
    const shown = await openPage(session, screen);
    try {
      const layoutShift = inChromium && await watchLayoutShift(shown);
      const release = await holdLoads(shown, { scriptDelay: inChromium ? 300 : 0 });
      await watchFirstPictures(shown);
      await shown.goto(session.address, { waitUntil: "domcontentloaded" });
      // Firefox here has no touch to emulate: a touch event tells the page.
      if (touch && !inChromium) await shown.evaluate(() => window.dispatchEvent(new Event("touchstart")));
      // The intro shows while the program is held back; its own first
      // picture is the same, pixel for pixel.
      await eventually(() => keepEarlyPicture(shown), true, "the intro shown before the program is ready");
      release();
      await shown.waitForSelector("#ended[hidden]");  // the program has started
      await eventually(() => shown.evaluate(() => window.programHasDrawn === true), true, "the program's first picture");
      assert.equal(await firstPicturesDifference(shown), "none", "the picture before the program is its first picture");
      if (layoutShift) {
        const shift = await layoutShift();
        t.diagnostic(`layout shift at load: ${shift.toFixed(4)}`);
        assert.ok(shift < 0.1, `the layout shifts by ${shift} at load`);
      }
      const geometry = await pageGeometry(shown);
      checkGeometry(geometry, screen, "at the start");
      if (geometry.folded) await checkFolding(shown);
      // Answer 4 to the first question, tapped where there is touch, with
      // keys typed as well: the buttons stay, and a tap keeps no focus that
      // would take the Enter typed next.
      if (touch) {
        await tap(shown, "Enter");
        await tap(shown, "3");
      } else {
        await shown.keyboard.press("Enter");
        await shown.keyboard.press("3");
      }
      await shown.keyboard.press("ArrowDown");
      await shown.keyboard.press("Enter");
      const keys = " 4\r";
      checkGeometry(await pageGeometry(shown), screen, touch ? "after taps" : "after keys");
      // Read back in device pixels from a screenshot of the page. Below one
      // device pixel per picture pixel the picture is only reduced smoothly.
      const { canvas } = await pageGeometry(shown);
      const place = { left: Math.round(canvas.left * ratio), top: Math.round(canvas.top * ratio),
                      width: Math.round(canvas.width * ratio), height: Math.round(canvas.height * ratio) };
      if (scale) assert.equal(place.width, 640 * scale, `a whole scale of ${scale}`);
      if (place.width >= 640) {
        const picture = nativePicture(session, keys);
        await eventually(async () => {
          const shot = await screenshot(shown);
          assert.ok(Math.abs(shot.width - width * ratio) < 1 && Math.abs(shot.height - height * ratio) < 1,
                    `a screenshot in device pixels: ${shot.width} × ${shot.height}`);
          return pictureProblem(shot, picture, place, scale);
        }, null, "the picture on the screen");
      }
      if (screen.shot && process.env.QUIZ_WEB_SCREENSHOTS) {
        await shown.screenshot({ path: join(process.env.QUIZ_WEB_SCREENSHOTS, `web-${screen.shot}.png`) });
      }
    } finally {
      await shown.close();
    }
    assert.deepEqual(session.problems, [], "no errors on the page");
  });
}

// Zoomed in (browser zoom is CSS pixels shrinking): the quiz's text as large
// as at 100 % or larger, in device pixels, and the page's own text as many
// times larger as the zoom. 1280 × 720 device pixels at 100 %, 200 %, 400 %.
test(`zoomed to 200 % and 400 %, the quiz's text stays as large as at 100 %, the page's text grows (${browserName})`,
     { timeout: 60_000 }, async () => {
  const sizes = {};
  for (const zoom of [1, 2, 4]) {
    const shown = await openPage(session, { width: 1280 / zoom, height: 720 / zoom, ratio: zoom, address: session.address });
    try {
      await shown.waitForSelector("#ended[hidden]");
      sizes[zoom] = await shown.evaluate(zoom => ({
        row: document.getElementById("screen").height / 30,
        text: parseFloat(getComputedStyle(document.getElementById("ended")).fontSize) * zoom,
      }), zoom);
    } finally {
      await shown.close();
    }
  }
  for (const zoom of [2, 4]) {
    assert.ok(sizes[zoom].row >= sizes[1].row, `at ${zoom * 100} % a row of the quiz is ${sizes[zoom].row} device pixels, at 100 % ${sizes[1].row}`);
    assert.equal(sizes[zoom].text, zoom * sizes[1].text, `the page's text at ${zoom * 100} %`);
  }
  assert.deepEqual(session.problems, [], "no errors on the page");
});

// The text spacing a visitor may set (WCAG 1.4.12: line height 1.5, letter
// spacing 0.12 em, word spacing 0.16 em, 2 em after a paragraph), applied
// once the page is up: it places itself anew, nothing lost or covered.
test(`the visitor's text spacing applied after load: nothing lost or covered (${browserName})`,
     { timeout: 90_000 }, async () => {
  const spaced = [
    { name: "1280 × 720 at 200 %", width: 640, height: 360, ratio: 2 },
    { name: "phone", width: 390, height: 844, ratio: 3, touch: true },
    { name: "tablet", width: 768, height: 1024, ratio: 2, touch: true },
  ];
  for (const screen of spaced) {
    const shown = await openPage(session, { ...screen, address: session.address });
    try {
      if (screen.touch && !inChromium) await shown.evaluate(() => window.dispatchEvent(new Event("touchstart")));
      await shown.waitForSelector("#ended[hidden]");
      // Set through the style sheets' object model: the page's policy
      // forbids a style sheet of the test's own.
      await shown.evaluate(() => {
        for (const element of document.querySelectorAll("main, main *")) {
          Object.assign(element.style, { lineHeight: "1.5", letterSpacing: "0.12em", wordSpacing: "0.16em" });
          if (element.tagName === "P") element.style.marginBottom = "2em";
        }
      });
      await eventually(async () => {
        try {
          checkGeometry(await pageGeometry(shown), { share: 0.5, ...screen }, `with the text spaced on a ${screen.name}`);
          return null;
        } catch (failure) {
          return failure.message;
        }
      }, null, `the page placed anew for its spaced text on a ${screen.name}`);
    } finally {
      await shown.close();
    }
  }
  assert.deepEqual(session.problems, [], "no errors on the page");
});

// A laptop with a touch screen beside its mouse, the mouse its main pointer:
// the touch buttons show from the start, not only once the screen is touched.
test(`the page on a laptop with a mouse and a touch screen shows the touch buttons at once (${browserName})`,
     { timeout: 60_000 }, () => withSession({ mouseAndTouch: true }, async laptop => {
  const screen = { width: 1280, height: 657, touch: true };
  const shown = await openPage(laptop, { width: screen.width, height: screen.height, address: laptop.address });
  await shown.waitForSelector("#ended[hidden]");
  checkGeometry(await pageGeometry(shown), screen, "before any touch");
  assert.deepEqual(laptop.problems, [], "no errors on the page");
}));

// The page placed anew where only the device pixels per CSS pixel change
// (the zoom of a window whose CSS size stays, a screen of another density),
// as a page opened there places itself. Chromium's emulation of a density
// tells the page no change of it (no media query, no resize).
test(`a change of device pixels per CSS pixel alone places the page anew (${browserName})`,
     { skip: inChromium && "Chromium's emulated density changes no media query", timeout: 60_000 }, async () => {
  const changes = [
    { width: 1200, height: 900, from: 1, to: 2 },
    { width: 1100, height: 800, from: 1, to: 2 },
    { width: 600, height: 450, from: 2, to: 1 },
  ];
  const placed = async on => {
    const { canvas, folded } = await pageGeometry(on);
    return { folded, canvas: [canvas.left, canvas.top, canvas.width, canvas.height] };
  };
  for (const { width, height, from, to } of changes) {
    const changed = await openPage(session, { width, height, ratio: from, address: session.address });
    const fresh = await openPage(session, { width, height, ratio: to, address: session.address });
    try {
      await changed.waitForSelector("#ended[hidden]");
      await fresh.waitForSelector("#ended[hidden]");
      await changed.setViewport({ width, height, deviceScaleFactor: to });
      const expected = await placed(fresh);
      await eventually(() => placed(changed), expected, `${width} × ${height} from ${from} to ${to} device pixels per CSS pixel`);
    } finally {
      await changed.close();
      await fresh.close();
    }
  }
  assert.deepEqual(session.problems, [], "no errors on the page");
});
