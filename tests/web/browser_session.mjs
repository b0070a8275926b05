// What the browser tests share: the page's folder served on a free port, the
// browser (Chromium, or Firefox ESR with QUIZ_BROWSER=firefox), the problems
// the page reports, and the native program's screen dump and screenshot as the
// oracles of what the page must show.
import assert from "node:assert/strict";
import { spawnSync, execFileSync } from "node:child_process";
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { networkInterfaces, tmpdir } from "node:os";
import { join } from "node:path";
import { isDeepStrictEqual } from "node:util";
import { inflateSync } from "node:zlib";
import puppeteer from "puppeteer-core";

export const site = process.env.QUIZ_SITE;
export const native = process.env.QUIZ_NATIVE;
export const isFirefox = process.env.QUIZ_BROWSER === "firefox";
export const shownName = process.env.QUIZ_SHOWN_NAME;  // the page's title in English, as the build names it

// A session: the server, the browser, one page, a scratch folder; close()
// ends them all and leaves nothing behind.
// `prepare(folder)` may change a copy of the page's folder before it is
// served; `serving` says how the server serves it (see serve).
// `mouseAndTouch` gives the browser's device a mouse and a touch screen, the
// mouse as its main pointer (a laptop with a touch screen).
// `language` is the browser's language (its Accept-Language and
// navigator.languages): English unless a test says otherwise, whatever the
// machine's locale.
export async function openSession({ prepare, serving, mouseAndTouch = false, language = "en" } = {}) {
  assert.ok(site && native, "QUIZ_SITE and QUIZ_NATIVE name the page's folder and the native program");
  const scratch = mkdtempSync(join(tmpdir(), "quiz-page-"));
  const session = { scratch, problems: [], folder: site };
  session.close = async () => {
    await session.browser?.close();
    await session.stopServer?.();
    rmSync(scratch, { recursive: true, force: true });
  };
  try {
    if (prepare) {
      session.folder = join(scratch, "site");
      cpSync(site, session.folder, { recursive: true });
      prepare(session.folder);
    }
    session.address = await serve(session, session.folder, serving);
    session.browser = await launch(scratch, mouseAndTouch, language);
    session.page = await openPage(session, { width: 800, height: 640 });
  } catch (failure) {
    await session.close();
    throw failure;
  }
  return session;
}

// A new page of the session's browser on a screen: CSS pixels, device pixels
// per CSS pixel, and whether it has touch; its problems go to the session's.
// With `address`, the page is opened there.
export async function openPage(session, { width, height, ratio = 1, touch = false, address }) {
  const page = await session.browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: ratio, hasTouch: touch && !isFirefox, isMobile: touch && !isFirefox });
  watchProblems(page, session.problems);
  if (address) {
    await page.goto(address);
    // Firefox here has no touch to emulate: a touch event tells the page.
    if (touch && isFirefox) await page.evaluate(() => window.dispatchEvent(new Event("touchstart")));
  }
  return page;
}

// Keeps what a page reports as wrong: console errors and failed loads.
export function watchProblems(page, problems) {
  page.on("console", message => { if (message.type() === "error") problems.push(message.text()); });
  page.on("pageerror", error => problems.push(error.message));
  page.on("requestfailed", request => problems.push(`${request.url()}: ${request.failure()?.errorText}`));
  page.on("response", response => { if (response.status() >= 400) problems.push(`${response.url()}: ${response.status()}`); });
}

// Runs `body` with a session of its own, closed whatever happens.
export async function withSession(options, body) {
  const session = await openSession(options);
  try {
    return await body(session);
  } finally {
    await session.close();
  }
}

// The test's web server, a plain static host: each file of the folder with
// its type and its time (Last-Modified, and 304 to a browser that has it),
// nothing said about caching, so that the browser guesses from a file's age
// as it does on most hosts. A serving may add headers, put the site under a
// subpath (`base`), bind another address than loopback (`host`), and give a
// file from its .gz copy, compressed on the way, where the file itself is
// gone. A path for which `session.drops(name)` is true has its connection
// cut, as on a network that fails.
const types = { html: "text/html; charset=utf-8", js: "text/javascript", css: "text/css", wasm: "application/wasm",
                webmanifest: "application/manifest+json", png: "image/png", txt: "text/plain; charset=utf-8" };

function serve(session, folder, { headers = {}, base = "/", host = "127.0.0.1" } = {}) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://host").pathname);
    if (!path.startsWith(base) || path.includes("..")) return answer(response, 404);
    const name = path.slice(base.length) || "index.html";
    if (session.drops?.(name)) return request.socket.destroy();
    const file = join(folder, name), packed = `${file}.gz`;
    const found = statSync(file, { throwIfNoEntry: false }) ?? statSync(packed, { throwIfNoEntry: false });
    if (!found?.isFile()) return answer(response, 404);
    const modified = new Date(Math.floor(found.mtimeMs / 1000) * 1000);
    const type = types[name.split(".").pop()] ?? "application/octet-stream";
    const head = { ...headers, "Content-Type": type, "Last-Modified": modified.toUTCString() };
    const since = Date.parse(request.headers["if-modified-since"] ?? "");
    if (since >= modified.getTime()) return answer(response, 304, head);
    const compressed = !existsSync(file);
    const body = readFileSync(compressed ? packed : file);
    if (compressed) head["Content-Encoding"] = "gzip";
    answer(response, 200, { ...head, "Content-Length": body.length }, body);
  });
  session.stopServer = () => new Promise(resolve => { server.close(resolve); server.closeAllConnections(); });
  return new Promise((resolve, reject) => {
    server.on("error", reject);
    server.listen(0, host, () => resolve(`http://${host}:${server.address().port}${base}`));
  });
}

function answer(response, status, headers = {}, body) {
  response.writeHead(status, headers);
  response.end(body);
}

// An address of this machine that is not loopback, where a page is not a
// secure context; undefined where there is none.
export function outsideAddress() {
  return Object.values(networkInterfaces()).flat().find(a => a.family === "IPv4" && !a.internal)?.address;
}

async function launch(scratch, mouseAndTouch, language) {
  const userDataDir = join(scratch, "profile");
  if (isFirefox) {
    sayOnce(`Firefox's own sandbox (seccomp; user namespaces ${userNamespaces() ? "used" : "not given by the kernel"})`);
    // Its pointers' capabilities: 1 coarse, 2 fine, 4 hover.
    const extraPrefsFirefox = { "intl.accept_languages": language,
                                ...(mouseAndTouch ? { "ui.primaryPointerCapabilities": 6, "ui.allPointerCapabilities": 7 } : {}) };
    return puppeteer.launch({ browser: "firefox", executablePath: "/usr/bin/firefox-esr", headless: true, userDataDir, extraPrefsFirefox });
  }
  const sandbox = chromiumSandbox();
  const flags = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", `--lang=${language}`, `--accept-lang=${language}`, ...sandbox.flags];
  // Pointer types: 2 coarse, 4 fine; hover types: 1 none, 2 hover.
  if (mouseAndTouch) flags.push("--blink-settings=primaryPointerType=4,availablePointerTypes=6,primaryHoverType=2,availableHoverTypes=3");
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", args: flags, userDataDir });
  if (!said) await checkChromiumSandbox(browser, sandbox);
  return browser;
}

// Which sandbox Chromium runs in. Chromium refuses its sandbox to root, so
// there alone it runs without one; anyone else gets its sandbox on user
// namespaces, or where the kernel gives none, on the setuid helper of the
// Debian package chromium-sandbox. Never without one silently.
const chromiumHelper = process.env.CHROME_DEVEL_SANDBOX || "/usr/lib/chromium/chrome-sandbox";  // where Chromium looks for it
function chromiumSandbox() {
  if (process.getuid() === 0) return { flags: ["--no-sandbox"], expected: "None", name: "none: Chromium refuses its sandbox to root" };
  if (userNamespaces()) return { flags: [], expected: "Namespace", name: "its own, on user namespaces" };
  const helper = statSync(chromiumHelper, { throwIfNoEntry: false });
  if (helper && helper.uid === 0 && (helper.mode & 0o4000)) {
    return { flags: [], expected: "SUID", name: `the setuid helper ${chromiumHelper} (the kernel gives no user namespaces)` };
  }
  throw new Error(`Chromium has no sandbox here: the kernel gives no user namespaces, and ${chromiumHelper} is missing ` +
                  "or not setuid root. Install the Debian package chromium-sandbox (scripts/install-deps --tests --web).");
}

function userNamespaces() {
  return spawnSync("unshare", ["--user", "true"], { stdio: "ignore" }).status === 0;
}

// Chromium's own word on its sandbox, once a run: the first layer that its
// status page names must be the one chosen.
async function checkChromiumSandbox(browser, sandbox) {
  const page = await browser.newPage();
  await page.goto("chrome://sandbox");
  const layer = await page.waitForFunction(() => /Layer 1 Sandbox\s+(\w+)/.exec(document.body.innerText)?.[1]).then(found => found.jsonValue());
  await page.close();
  sayOnce(`Chromium's sandbox: ${sandbox.name}; its status page says ${layer}`);
  assert.equal(layer, sandbox.expected, "Chromium runs in the sandbox chosen for it");
}

let said = false;
function sayOnce(line) {
  if (!said) process.stderr.write(`browser sandbox: ${line}\n`);
  said = true;
}

// The native program's last screen for these keys (bytes, as headless reads
// them): its rows of text, each with its whitespace run together, the empty
// ones left out.
export function nativeText(session, keys) {
  const file = join(session.scratch, "dump.txt");
  execFileSync(native, ["--display=headless", "--screen-dump", file], { input: keys });
  const rows = readFileSync(file, "utf8").split("\n").slice(0, 30);
  return rows.map(row => row.replace(/\s+/g, " ").trim()).filter(Boolean);
}

// The native program's last screen for these keys as a picture (RGBA).
// Headless keys are bytes: where the page gets arrows, the native run gets
// the digit they come to.
export function nativePicture(session, keys) {
  const file = join(session.scratch, `native-${Buffer.from(keys).toString("hex") || "none"}.png`);
  execFileSync(native, ["--display=headless", "--screenshot", file], { input: keys });
  return decodePng(readFileSync(file));
}

// A PNG's pixels as RGBA (8-bit palette, grey and colour images, any depth
// up to 8 bits, not interlaced: what the program writes).
export function decodePng(bytes) {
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

// Waits until `read` gives what `expected` is (deepEqual), for `within`
// milliseconds at the most; the program takes the keys in its own time.
// Returns what was read.
export async function eventually(read, expected, what, { within = 20_000 } = {}) {
  const deadline = Date.now() + within;
  for (;;) {
    const actual = await read();
    if (isDeepStrictEqual(actual, expected)) return actual;
    if (Date.now() > deadline) assert.deepEqual(actual, expected, what);
    await new Promise(resolve => setTimeout(resolve, 50));
  }
}
