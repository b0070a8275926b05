// What the browser tests share: the page's folder served on a free port, the
// browser (Chromium, or Firefox ESR with QUIZ_BROWSER=firefox), the problems
// the page reports, and the native program's screen dump as the oracle of
// what the page must show.
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

export const site = process.env.QUIZ_SITE;
export const native = process.env.QUIZ_NATIVE;
export const isFirefox = process.env.QUIZ_BROWSER === "firefox";

// A session: the server, the browser, one page, a scratch folder; close()
// ends them all and leaves nothing behind.
// `prepare(folder)` may change a copy of the page's folder before it is served.
export async function openSession({ prepare } = {}) {
  assert.ok(site && native, "QUIZ_SITE and QUIZ_NATIVE name the page's folder and the native program");
  const scratch = mkdtempSync(join(tmpdir(), "quiz-page-"));
  const session = { scratch, problems: [], folder: site };
  session.close = async () => {
    await session.browser?.close();
    session.server?.kill();
    rmSync(scratch, { recursive: true, force: true });
  };
  try {
    if (prepare) {
      session.folder = join(scratch, "site");
      cpSync(site, session.folder, { recursive: true });
      prepare(session.folder);
    }
    session.address = await serve(session, session.folder);
    session.browser = await launch(scratch);
    const page = session.page = await session.browser.newPage();
    await page.setViewport({ width: 800, height: 640 });
    watchProblems(page, session.problems);
  } catch (failure) {
    await session.close();
    throw failure;
  }
  return session;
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

function serve(session, directory) {
  return new Promise((resolve, reject) => {
    const server = session.server = spawn("/usr/bin/python3",
      ["-u", "-m", "http.server", "--bind", "127.0.0.1", "0", "--directory", directory], { stdio: ["ignore", "pipe", "pipe"] });
    server.on("error", reject);
    server.stdout.on("data", chunk => {
      const port = /port (\d+)/.exec(chunk.toString());
      if (port) resolve(`http://127.0.0.1:${port[1]}/`);
    });
  });
}

function launch(scratch) {
  const userDataDir = join(scratch, "profile");
  if (isFirefox) return puppeteer.launch({ browser: "firefox", executablePath: "/usr/bin/firefox-esr", headless: true, userDataDir });
  const flags = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync"];
  if (process.getuid?.() === 0) flags.push("--no-sandbox");  // Chromium will not start as root otherwise
  return puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", args: flags, userDataDir });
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

// Waits until `read` gives what `expected` is (deepEqual); the program takes
// the keys in its own time.
export async function eventually(read, expected, what) {
  let actual;
  for (let tries = 0; tries < 200; ++tries) {
    actual = await read();
    try {
      assert.deepEqual(actual, expected);
      return;
    } catch {
      await new Promise(resolve => setTimeout(resolve, 50));
    }
  }
  assert.deepEqual(actual, expected, what);
}
