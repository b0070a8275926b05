// The web page played in headless Chromium: a whole run from the intro to
// the result and back, the end and a new start. At each stop the canvas must
// hold exactly the picture that the native program's --screenshot writes.
//
//   QUIZ_SITE=build/web/site QUIZ_NATIVE=build/default/main/quiz node --test tests/web/page_test.mjs
//
// QUIZ_WEB_SCREENSHOT=FILE.png also saves a picture of the page on a question.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { inflateSync } from "node:zlib";
import puppeteer from "puppeteer-core";

const site = process.env.QUIZ_SITE;
const native = process.env.QUIZ_NATIVE;
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const scratch = mkdtempSync(join(tmpdir(), "quiz-page-"));

// ---- The native program's pictures -----------------------------------------

// A PNG's pixels as RGBA (8-bit palette, grey and colour images, any depth
// up to 8 bits, not interlaced: what the program writes).
function decodePng(bytes) {
  let at = 8, header, palette, data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at), type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9], interlace: body[12] };
    if (type === "PLTE") palette = body;
    if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const { width, height, depth, colour } = header;
  assert.equal(header.interlace, 0, "an interlaced PNG");
  const channels = { 0: 1, 2: 3, 3: 1, 6: 4 }[colour];
  const bitsPerPixel = channels * depth, stride = Math.ceil(width * bitsPerPixel / 8);
  const step = Math.max(1, bitsPerPixel / 8);
  const raw = inflateSync(Buffer.concat(data));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= step ? rows[y * stride + i - step] : 0, b = y ? rows[(y - 1) * stride + i] : 0;
      const c = i >= step && y ? rows[(y - 1) * stride + i - step] : 0;
      const paeth = () => { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c); return pa <= pb && pa <= pc ? a : pb <= pc ? b : c; };
      const predicted = [0, a, b, (a + b) >> 1, paeth()][filter] ?? assert.fail(`PNG filter ${filter}`);
      rows[y * stride + i] = (line[i] + predicted) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  const sample = (y, n) => depth === 8 ? rows[y * stride + n] : (rows[y * stride + ((n * depth) >> 3)] >> (8 - depth - ((n * depth) & 7))) & ((1 << depth) - 1);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const out = (y * width + x) * 4;
      if (colour === 3) {
        const index = sample(y, x);
        palette.copy(rgba, out, index * 3, index * 3 + 3);
      } else if (colour === 0) {
        rgba.fill(sample(y, x) * (255 / ((1 << depth) - 1)), out, out + 3);
      } else {
        for (let k = 0; k < 3; ++k) rgba[out + k] = rows[y * stride + x * channels + k];
      }
      rgba[out + 3] = 255;
    }
  }
  return { width, height, rgba };
}

// The last screen of a headless run that reads these bytes as its keys.
// Headless keys are bytes: where the page gets arrows, the native run gets the
// digit they come to.
function nativePicture(keys) {
  const file = join(scratch, `native-${Buffer.from(keys).toString("hex") || "none"}.png`);
  execFileSync(native, ["--display=headless", "--screenshot", file], { input: keys });
  return decodePng(readFileSync(file));
}

// ---- The page --------------------------------------------------------------

let server, browser, page;
const problems = [];  // console errors and failed loads on the page

function serve(directory) {
  return new Promise((resolve, reject) => {
    server = spawn("/usr/bin/python3", ["-u", "-m", "http.server", "--bind", "127.0.0.1", "0", "--directory", directory],
                   { stdio: ["ignore", "pipe", "pipe"] });
    server.on("error", reject);
    server.stdout.on("data", chunk => {
      const port = /port (\d+)/.exec(chunk.toString());
      if (port) resolve(`http://127.0.0.1:${port[1]}/`);
    });
  });
}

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
  const expected = nativePicture(keys);
  assert.equal(expected.width, 640);
  assert.equal(expected.height, 480);
  let actual;
  for (let tries = 0; tries < 200; ++tries) {
    actual = await canvasPixels();
    if (actual.equals(expected.rgba)) return;
    await new Promise(resolve => setTimeout(resolve, 50));
  }
  assert.fail(`the canvas is not the native picture ${what}: ${firstDifference(actual, expected.rgba)}`);
}

async function press(...keys) {
  for (const key of keys) await page.keyboard.press(key);
}

const isShown = selector => page.$eval(selector, element => !element.hidden);

before(async () => {
  assert.ok(site && native, "QUIZ_SITE and QUIZ_NATIVE name the page's folder and the native program");
  const address = await serve(site);
  const flags = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync"];
  if (process.getuid?.() === 0) flags.push("--no-sandbox");  // Chromium will not start as root otherwise
  browser = await puppeteer.launch({ executablePath: chromium, args: flags, userDataDir: join(scratch, "profile") });
  page = await browser.newPage();
  await page.setViewport({ width: 800, height: 640 });
  page.on("console", message => { if (message.type() === "error") problems.push(message.text()); });
  page.on("pageerror", error => problems.push(error.message));
  page.on("requestfailed", request => problems.push(`${request.url()}: ${request.failure()?.errorText}`));
  page.on("response", response => { if (response.status() >= 400) problems.push(`${response.url()}: ${response.status()}`); });
  await page.goto(address);
});

after(async () => {
  await browser?.close();
  server?.kill();
  rmSync(scratch, { recursive: true, force: true });
});

// Each question: the keys typed on the page, and the digit they come to.
const answers = [
  { keys: ["3", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowUp", "x", "F1", "7"], digit: "5" },  // 3 4 5 1 5
  { keys: ["ArrowUp"], digit: "5" },                       // from 1 up to 5
  { keys: ["2"], digit: "2" },
  { keys: ["ArrowDown", "ArrowDown"], digit: "3" },
  { keys: ["4", "ArrowDown", "ArrowDown"], digit: "1" },   // 5, then round to 1
  { keys: ["1", "Shift", "Home"], digit: "1" },
  { keys: ["5", "ArrowUp"], digit: "4" },
  { keys: [], digit: "1" },
  { keys: ["3", "Tab", "b"], digit: "3" },
  { keys: ["ArrowUp", "ArrowUp"], digit: "4" },
];
const nativeRun = " " + answers.map(answer => answer.digit + "\r").join("");

test("the page plays a whole run, ends, and starts again", { timeout: 180_000 }, async t => {
  assert.equal(await page.title(), "Tuike Quiz");
  assert.equal(await page.evaluate(() => document.activeElement.id), "screen", "the canvas has the focus");
  assert.equal(await page.$eval("canvas", c => getComputedStyle(c).imageRendering), "pixelated");
  await expectPicture("", "of the intro");

  // A touch button sends its key; the first key typed hides the buttons.
  assert.ok(await isShown("#buttons"));
  await page.click('#buttons button[data-key="Enter"]');
  await press(...answers[0].keys);
  assert.ok(!(await isShown("#buttons")), "the touch buttons are hidden once a key is typed");
  await expectPicture(" " + answers[0].digit, "of the first question, answer 5 highlighted");

  // Idle on a question: the program waits for a key without running.
  const before = await page.metrics();
  await new Promise(resolve => setTimeout(resolve, 5000));
  const after = await page.metrics();
  const busy = (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
  t.diagnostic(`idle main thread: ${(busy * 100).toFixed(3)} % over 5 s`);
  assert.ok(busy < 0.01, `idle main thread busy ${(busy * 100).toFixed(2)} %`);
  if (process.env.QUIZ_WEB_SCREENSHOT) await page.screenshot({ path: process.env.QUIZ_WEB_SCREENSHOT });

  // The browser keeps its own keys; the program's keys are the page's alone.
  await page.evaluate(() => {
    window.keysPrevented = {};
    window.addEventListener("keydown", e => { window.keysPrevented[e.key] = e.defaultPrevented; });
  });
  await press("ArrowLeft", "F12");
  const prevented = await page.evaluate(() => window.keysPrevented);
  assert.deepEqual(prevented, { ArrowLeft: true, F12: false });

  for (const [n, answer] of answers.entries()) await press(...(n ? answer.keys : []), "Enter");
  await expectPicture(nativeRun, "of the result");

  // Alt+Q and Ctrl+B are keys of their own, which the result ignores; Q starts again.
  for (const [modifier, key] of [["Alt", "q"], ["Control", "b"]]) {
    await page.keyboard.down(modifier);
    await press(key);
    await page.keyboard.up(modifier);
  }
  await press("q");
  await expectPicture(nativeRun + "q", "of the intro again after Q");

  // Esc ends the program: the last screen stays and the page says so.
  await press(" ", "Escape");
  await expectPicture(nativeRun + "q \x1b", "of the question that Esc left");
  assert.ok(await isShown("#ended"), "the page says that the program has ended");
  assert.equal(await page.$eval("#ended", element => element.textContent),
               "The program has ended. Press a key or click to start it again.");

  // A click starts it again, afresh: an unanswered run scores from 0.
  await page.mouse.click(5, 5);
  await expectPicture("", "of the intro after the new start");
  assert.ok(!(await isShown("#ended")));
  await press(" ", ...Array(10).fill("Enter"));
  await expectPicture(" " + "\r".repeat(10), "of the result of the new run");
  await press("b");
  await page.waitForSelector("#ended:not([hidden])");

  assert.deepEqual(problems, [], "no errors on the page");
});
