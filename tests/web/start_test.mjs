// How the page starts: a line while the program loads, a plain message where
// it cannot start, and after one visit a start with the network off.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, rmSync, statSync, truncateSync, utimesSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { withSession, nativeText, eventually, isFirefox } from "./browser_session.mjs";

const pageText = page => page.$$eval("#screen-text p, #screen-text [role=option]", items => items.map(item => item.textContent).join(" "));
const shown = (page, id) => page.$eval(`#${id}`, element => !element.hidden);

test("where the program cannot start, the page says why and promises no keys", { timeout: 120_000 }, async () => {
  const cases = [
    { what: "quiz.wasm missing", prepare: folder => rmSync(join(folder, "quiz.wasm")), says: /could not be downloaded/ },
    { what: "quiz.wasm cut short", prepare: folder => truncateSync(join(folder, "quiz.wasm"), Math.floor(statSync(join(folder, "quiz.wasm")).size / 2)), says: /could not be downloaded/ },
    { what: "quiz.js missing", prepare: folder => rmSync(join(folder, "quiz.js")), says: /could not be downloaded/ },
    { what: "no WebAssembly", withoutWebAssembly: true, says: /lacks WebAssembly/ },
    { what: "opened from a file", fromFile: true, says: /cannot start from a file.*web server/ },
  ];
  for (const c of cases) {
    await withSession({ prepare: c.prepare }, async session => {
      const { page } = session;
      if (c.withoutWebAssembly) await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
      await page.goto(c.fromFile ? pathToFileURL(join(session.folder, "index.html")).href : session.address);
      await page.waitForSelector("#failure:not([hidden])", { timeout: 20_000 });
      assert.match(await page.$eval("#failure", line => line.textContent), c.says, c.what);
      for (const id of ["keys", "ended", "buttons"]) assert.ok(!(await shown(page, id)), `${c.what}: #${id} hidden`);
      const [width, lineWidth] = await page.$eval("#failure", line => [window.innerWidth, line.scrollWidth]);
      assert.ok(lineWidth <= width, `${c.what}: the message wraps (${lineWidth} px in ${width} px)`);
    });
  }
});

test("a line says the page is loading until the first picture", { timeout: 60_000 }, () => withSession({}, async session => {
  const { page } = session;
  // The program's download held back: the loading line shows meanwhile.
  await page.setRequestInterception(true);
  let release;
  const held = new Promise(resolve => { release = resolve; });
  page.on("request", request => {
    if (request.url().endsWith("quiz.wasm")) held.then(() => request.continue());
    else request.continue();
  });
  await page.goto(session.address, { waitUntil: "domcontentloaded" });
  const loading = async () => (await shown(page, "ended")) && await page.$eval("#ended", line => line.textContent);
  assert.equal(await loading(), "Loading the quiz\u2026", "a loading line while the program downloads");
  release();
  await eventually(async () => (await loading()) || await pageText(page), nativeText(session, "").join(" "),
                   "the intro in place of the loading line");
  assert.deepEqual(session.problems, []);
}));

test("after one visit the page can be installed, is updated on the next, and plays a whole run offline", { skip: isFirefox && "Chromium's network emulation", timeout: 120_000 }, () => withSession({ prepare: () => {} }, async session => {
  const { page } = session;
  await page.goto(session.address);
  assert.equal(await page.title(), "Tuike Quiz");
  // Its files are kept once its worker is active.
  assert.ok(await page.evaluate(() => Promise.race([navigator.serviceWorker.ready.then(() => true),
                                                    new Promise(resolve => setTimeout(resolve, 20_000, false))])),
            "the service worker is active");
  const cdp = await page.createCDPSession();
  const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
  assert.deepEqual(installabilityErrors, [], "installable as an app");

  // A file changed on the site is what the next visit gets.
  const index = join(session.folder, "index.html");
  writeFileSync(index, readFileSync(index, "utf8").replace("<title>Tuike Quiz</title>", "<title>Tuike Quiz, updated</title>"));
  const later = new Date(Date.now() + 60_000);  // the server tells changes by whole seconds of their time
  utimesSync(index, later, later);
  await page.reload();
  assert.equal(await page.title(), "Tuike Quiz, updated");

  // The network off, and the server gone too.
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions", { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  session.server.kill();
  await page.reload();
  await eventually(() => pageText(page), nativeText(session, "").join(" "), "the intro offline");
  assert.equal(await page.title(), "Tuike Quiz, updated", "the files of the last visit");
  for (const key of [" ", ...Array(10).fill("Enter")]) await page.keyboard.press(key);
  await eventually(() => pageText(page), nativeText(session, " " + "\r".repeat(10)).join(" "), "the result offline");
}));

test("without JavaScript a line says that the page needs it, and none says it is loading", { skip: isFirefox && "Chromium's switch for scripts", timeout: 60_000 }, () => withSession({}, async session => {
  const { page } = session;
  await page.setJavaScriptEnabled(false);
  await page.goto(session.address);
  const lines = await page.evaluate(() => document.body.innerText.split("\n").map(line => line.trim()).filter(Boolean));
  assert.ok(lines.includes("The quiz needs JavaScript: allow it for this page."), lines.join(" | "));
  assert.ok(!lines.some(line => line.startsWith("Loading")), lines.join(" | "));
}));
