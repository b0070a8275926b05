// How the page starts: on the hosts it is served from, a line while the
// program loads, a plain message where it cannot start, and after one visit a
// start with the network off, from one whole version of the site.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFileSync, readdirSync, rmSync, statSync, truncateSync, utimesSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { gzipSync } from "node:zlib";
import { withSession, openPage, nativeText, eventually, outsideAddress, isFirefox, shownName } from "./browser_session.mjs";

// The screen's text on the page (an answer without the state said before it).
const pageText = page => page.$$eval("#screen-text p, #screen-text [role=option]", items => items.map(item => item.lastChild?.textContent ?? "").join(" "));
const shown = (page, id) => page.$eval(`#${id}`, element => !element.hidden);

// The policy a strict host sends, and one that forbids WebAssembly.
const strictPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";
const noWasmPolicy = "default-src 'self'; script-src 'self'; style-src 'self'";

// The hosts the page is served from: each plays the intro and a question,
// with no problem on the page.
test("the page plays wherever it is served", { timeout: 180_000 }, async () => {
  const outside = outsideAddress();
  const servings = [
    { what: "from a site's root" },
    { what: "under a subpath", serving: { base: "/games/tuike/" } },
    { what: "as precompressed .gz files alone", prepare: folder => {
      for (const name of readdirSync(folder).filter(name => /\.(html|js|css|wasm)$/.test(name))) {
        writeFileSync(join(folder, `${name}.gz`), gzipSync(readFileSync(join(folder, name)), { level: 9 }));
        rmSync(join(folder, name));
      }
    } },
    { what: "under a strict Content-Security-Policy", serving: { headers: { "Content-Security-Policy": strictPolicy } } },
    { what: "under a policy that requires Trusted Types for scripts' addresses",
      serving: { headers: { "Content-Security-Policy": `${strictPolicy}; require-trusted-types-for 'script'` } } },
    { what: "under a policy that requires Trusted Types and allows no policy (where the browser has them)",
      serving: { headers: { "Content-Security-Policy": `${strictPolicy}; require-trusted-types-for 'script'; trusted-types 'none'` } },
      offlineOff: true },
    { what: "over plain http, not a secure context: without its worker", serving: { host: outside }, insecure: true,
      skip: !outside && "no address but loopback" },
  ];
  for (const { what, serving, prepare, insecure, skip, offlineOff } of servings) {
    if (skip) continue;
    await withSession({ serving, prepare }, async session => {
      const { page } = session;
      await page.goto(session.address);
      await eventually(() => pageText(page), nativeText(session, "").join(" "), `${what}: the intro`);
      await page.keyboard.press(" ");
      await page.keyboard.press("3");
      await eventually(() => pageText(page), nativeText(session, " 3").join(" "), `${what}: a question`);
      const secure = await page.evaluate(() => [window.isSecureContext, "serviceWorker" in navigator]);
      assert.deepEqual(secure, insecure ? [false, false] : [true, true], `${what}: a secure context, and its worker`);
      // Offline play: the worker registered, or a line that says it is off.
      const trustedTypes = await page.evaluate(() => "trustedTypes" in window);
      if (!insecure) {
        const expected = offlineOff && trustedTypes ? "off" : "worker";
        await eventually(() => page.evaluate(async () => {
          if (!document.getElementById("offline-off").hidden) return "off";
          return await navigator.serviceWorker.getRegistration() ? "worker" : "none";
        }), expected, `${what}: offline play`);
      }
      const problems = offlineOff && trustedTypes ? session.problems.filter(problem => !/trusted-types|TrustedScriptURL|Trusted Type/i.test(problem)) : session.problems;
      assert.deepEqual(problems, [], `${what}: no problems on the page`);
    });
  }
});

test("where the program cannot start, the page says why and promises no keys", { timeout: 120_000 }, async () => {
  const cases = [
    { what: "quiz.wasm missing", prepare: folder => rmSync(join(folder, "quiz.wasm")), says: /could not be downloaded/ },
    { what: "quiz.wasm cut short", prepare: folder => truncateSync(join(folder, "quiz.wasm"), Math.floor(statSync(join(folder, "quiz.wasm")).size / 2)), says: /could not be downloaded/ },
    { what: "quiz.js missing", prepare: folder => rmSync(join(folder, "quiz.js")), says: /could not be downloaded/ },
    { what: "no WebAssembly", withoutWebAssembly: true, says: /lacks WebAssembly/ },
    { what: "a policy that forbids WebAssembly", serving: { headers: { "Content-Security-Policy": noWasmPolicy } },
      says: /Content-Security-Policy forbids WebAssembly/ },
    { what: "opened from a file", fromFile: true, says: /cannot start from a file.*web server/ },
    // Where the page's own scripts never run, the line in its HTML shows.
    { what: "page.js missing", prepare: folder => rmSync(join(folder, "page.js")), noStart: true },
    { what: "reader.js missing", prepare: folder => rmSync(join(folder, "reader.js")), noStart: true },
    { what: "every script refused", serving: { headers: { "Content-Security-Policy": "script-src 'none'" } }, noStart: true },
  ];
  for (const c of cases) {
    await withSession({ prepare: c.prepare, serving: c.serving }, async session => {
      const { page } = session;
      if (c.withoutWebAssembly) await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
      await page.goto(c.fromFile ? pathToFileURL(join(session.folder, "index.html")).href : session.address);
      if (c.noStart) {
        await eventually(() => page.$eval("#no-start", line => getComputedStyle(line).visibility), "visible", `${c.what}: the line`);
        assert.match(await page.$eval("#no-start", line => line.textContent), /scripts did not load/, c.what);
        return;
      }
      await page.waitForSelector("#failure:not([hidden])", { timeout: 20_000 });
      assert.match(await page.$eval("#failure", line => line.textContent), c.says, c.what);
      for (const id of ["keys", "ended", "buttons"]) assert.ok(!(await shown(page, id)), `${c.what}: #${id} hidden`);
      const [width, lineWidth] = await page.$eval("#failure", line => [window.innerWidth, line.scrollWidth]);
      assert.ok(lineWidth <= width, `${c.what}: the message wraps (${lineWidth} px in ${width} px)`);
    });
  }
});

test("without its stylesheet the page still plays", { timeout: 60_000 }, () => withSession({ prepare: folder => rmSync(join(folder, "page.css")) }, async session => {
  const { page } = session;
  await page.goto(session.address);
  await eventually(() => pageText(page), nativeText(session, "").join(" "), "the intro");
  await page.keyboard.press(" ");
  await page.keyboard.press("3");
  await eventually(() => pageText(page), nativeText(session, " 3").join(" "), "a question");
  const picture = await page.$eval("#screen", canvas => [canvas.width, canvas.height, canvas.getBoundingClientRect().width]);
  assert.ok(picture.every(size => size >= 320), `the picture shows: ${picture}`);
  assert.equal(await page.$("#no-start"), null, "no line says the scripts did not load");
}));

test("while the program loads, a line says so, the intro shows and keys typed wait for it", { timeout: 60_000 }, () => withSession({}, async session => {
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
  assert.match(await loading(), /^Loading the quiz\u2026/, "a loading line while the program downloads");
  // The intro shows meanwhile, and the keys typed on it wait for the program.
  const drawn = () => page.evaluate(() => {
    const canvas = document.getElementById("screen");
    return canvas.getContext("2d").getImageData(0, 0, 1, 1).data[3] === 255;
  });
  await eventually(drawn, true, "the intro before the program");
  await page.keyboard.press(" ");
  await page.keyboard.press("3");
  release();
  await eventually(async () => (await loading()) || await pageText(page), nativeText(session, " 3").join(" "),
                   "the keys typed before the program was ready, taken by it");
  assert.deepEqual(session.problems, []);
}));

// What the page shows while it loads on a slow network (Chromium's Slow 3G):
// the share of the program downloaded, on the line and in the live region.
// The program's download starts once the page is read, as it would where it
// is much larger than the page's other files: here it is not.
test("on a slow network the loading line counts the download in per cent", { skip: isFirefox && "Chromium's network emulation", timeout: 120_000 }, () => withSession({}, async session => {
  const { page } = session;
  await page.setRequestInterception(true);
  let read;
  const pageRead = new Promise(resolve => { read = resolve; });
  page.on("request", request => {
    if (request.url().endsWith("quiz.wasm")) pageRead.then(() => request.continue());
    else request.continue();
  });
  await page.evaluateOnNewDocument(() => {
    window.heard = { line: [], spoken: [] };
    document.addEventListener("DOMContentLoaded", () => {
      for (const [id, list] of [["ended", heard.line], ["spoken", heard.spoken]]) {
        new MutationObserver(() => list.push(document.getElementById(id).textContent))
          .observe(document.getElementById(id), { childList: true, characterData: true, subtree: true });
      }
    });
  });
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  // Slow 3G as the browser's tools have it: 400 ms, 50 KB/s down.
  await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 2000, downloadThroughput: 50_000, uploadThroughput: 50_000 });
  await page.goto(session.address, { waitUntil: "domcontentloaded", timeout: 60_000 });
  read();
  await eventually(() => pageText(page), nativeText(session, "").join(" "), "the intro", { within: 60_000 });
  const { line, spoken } = await page.evaluate(() => window.heard);
  const shares = line.map(text => /^Loading the quiz\u2026 (\d+) %$/.exec(text)?.[1]).filter(Boolean).map(Number);
  assert.ok(shares.some(share => share > 0 && share < 100), `a share between 0 and 100 %: ${line.join(" | ")}`);
  assert.deepEqual(shares, [...shares].sort((a, b) => a - b), "the share only grows");
  assert.ok(spoken.includes("Loading the quiz\u2026 50 %"), `the live region says it: ${spoken.join(" | ")}`);
}));

// Offline: every path's connection cut, and in Chromium its network off too.
async function goOffline(session, cdp) {
  session.drops = () => true;
  await cdp?.send("Network.emulateNetworkConditions", { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
}

async function goOnline(session, cdp, drops = null) {
  session.drops = drops;
  await cdp?.send("Network.emulateNetworkConditions", { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
}

const workerActive = page => page.evaluate(() => Promise.race([navigator.serviceWorker.ready.then(() => true),
                                                               new Promise(resolve => setTimeout(resolve, 20_000, false))]));

// The host says to store nothing, so that offline only the worker can answer,
// not the browser's cache.
test("after one visit the page can be installed and plays a whole run offline at once", { timeout: 120_000 }, () => withSession({ serving: { headers: { "Cache-Control": "no-store" } } }, async session => {
  const { page } = session;
  await page.goto(session.address);
  assert.ok(await workerActive(page), "the service worker is active");
  const cdp = isFirefox ? null : await page.createCDPSession();
  if (cdp) {
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, [], "installable as an app");
    await cdp.send("Network.enable");
  }
  await goOffline(session, cdp);
  await page.reload();
  await eventually(() => pageText(page), nativeText(session, "").join(" "), "the intro offline");
  for (const key of [" ", ...Array(10).fill("Enter")]) await page.keyboard.press(key);
  await eventually(() => pageText(page), nativeText(session, " " + "\r".repeat(10)).join(" "), "the result offline");
}));

// Two versions of the site: A, as built, its files a day old (a host's
// browser cache would keep them for hours by their age alone), and C, which
// differs in every file the program is made of, its worker listing them as
// the build would.
const programFiles = ["index.html", "words.js", "page.js", "reader.js", "page.css", "quiz.js", "quiz.wasm"];
const dayOld = new Date(Date.now() - 86_400_000);

function ageSite(folder) {
  for (const name of readdirSync(folder)) utimesSync(join(folder, name), dayOld, dayOld);
}

const digest = bytes => createHash("sha256").update(bytes).digest("hex");

function makeVersionC(folder) {
  const change = (name, edit) => writeFileSync(join(folder, name), edit(readFileSync(join(folder, name))));
  change("index.html", html => html.toString().replace(`>${shownName}</title>`, `>${shownName} C</title>`));
  for (const name of ["words.js", "page.js", "reader.js", "quiz.js", "page.css"]) change(name, text => `${text}\n/* version C */\n`);
  // A custom section at the end: the same program, other bytes.
  change("quiz.wasm", wasm => Buffer.concat([wasm, Buffer.from([0, 3, 2, 0x43, 0x43])]));
  change("sw.js", worker => worker.toString()
    .replace(/const version = "\w+"/, `const version = "${versionC}"`)
    .replace(/\["([^"]+)", "[0-9a-f]{64}"\]/g, (_, name) => `["${name}", "${digest(readFileSync(join(folder, name === "./" ? "index.html" : name)))}"]`));
}

const versionOf = folder => Object.fromEntries(programFiles.map(name => [name, digest(readFileSync(join(folder, name)))]));

// The program's files as the page gets them (from its worker), as their digests.
const servedVersion = page => page.evaluate(async names => {
  const hex = bytes => [...new Uint8Array(bytes)].map(b => b.toString(16).padStart(2, "0")).join("");
  const sums = await Promise.all(names.map(async name => hex(await crypto.subtle.digest("SHA-256", await (await fetch(name)).arrayBuffer()))));
  return Object.fromEntries(names.map((name, n) => [name, sums[n]]));
}, programFiles);

// The update the site has now, to its end: the new worker's last state
// ("redundant" where it could not keep the version whole; "activated" too
// where it already was, its copy there).
const versionC = "c".repeat(16);
const checkForUpdate = page => page.evaluate(async copy => {
  const registration = await navigator.serviceWorker.getRegistration();
  await registration.update().catch(() => {});
  const worker = registration.installing ?? registration.waiting;
  if (!worker) return await caches.has(copy) ? "activated" : "none";
  // A worker that waits (for the old pages to close) is said as it is.
  return new Promise(resolve => {
    const settled = () => ["activated", "redundant"].includes(worker.state) && resolve(worker.state);
    worker.addEventListener("statechange", settled);
    settled();
    setTimeout(() => resolve(worker.state), 20_000);
  });
}, `tuike-quiz-${versionC}`);

const cacheNames = page => page.evaluate(() => caches.keys());

test("an update is kept whole or not at all, and reaches the next page opened: a reload, the next run", { timeout: 240_000 }, () => withSession({ prepare: ageSite }, async session => {
  let page = session.page, cdp;
  const network = async () => {
    cdp = isFirefox ? null : await page.createCDPSession();
    await cdp?.send("Network.enable");
  };
  await network();
  const a = versionOf(session.folder);
  await page.goto(session.address);
  assert.ok(await workerActive(page), "the service worker is active");
  // Another program of the same site keeps a cache of its own.
  await page.evaluate(async () => (await caches.open("another-program")).put("kept", new Response("its own")));

  const offlineVisit = async (version, title) => {
    await goOffline(session, cdp);
    await page.reload();
    await eventually(() => pageText(page), nativeText(session, "").join(" "), `the intro offline, ${title}`);
    assert.equal(await page.title(), title);
    assert.deepEqual(await servedVersion(page), version, `every file of the program from ${title}`);
    await goOnline(session, cdp);
  };

  // Version C on the site, visited while the network drops its WebAssembly,
  // then while its WebAssembly is half copied to the host.
  makeVersionC(session.folder);
  const c = versionOf(session.folder);
  await goOnline(session, cdp, name => name === "quiz.wasm");
  await page.goto(session.address);
  assert.equal(await checkForUpdate(page), "redundant", "an update cut short on the way is not kept");
  await goOnline(session, cdp);
  const wasmC = readFileSync(join(session.folder, "quiz.wasm"));
  writeFileSync(join(session.folder, "quiz.wasm"), wasmC.subarray(0, wasmC.length >> 1));
  await page.goto(session.address);
  assert.equal(await checkForUpdate(page), "redundant", "an update with a file cut short on the host is not kept");
  await offlineVisit(a, shownName);

  // Two pages of A open, one of whose runs has ended; then C whole.
  const other = await openPage(session, { width: 800, height: 640, address: session.address });
  await eventually(() => pageText(other), nativeText(session, "").join(" "), "the intro on a second page of A");
  await page.keyboard.press(" ");
  await page.keyboard.press("Escape");
  await page.waitForSelector("#ended:not([hidden])");
  // Copied whole a moment later, its time later than the half copy's.
  writeFileSync(join(session.folder, "quiz.wasm"), wasmC);
  const later = new Date(Date.now() + 2000);
  utimesSync(join(session.folder, "quiz.wasm"), later, later);
  assert.equal(await checkForUpdate(page), "activated", "the update kept whole");
  assert.deepEqual(await servedVersion(page), a, "the open page whose run ended still gets every file from A");
  assert.deepEqual(await servedVersion(other), a, "the other open page too");
  assert.ok((await cacheNames(page)).includes("another-program"), "the site's other cache kept");

  // A reload is C whole; so is the next run on the page whose run ended.
  await other.reload();
  assert.equal(await other.title(), `${shownName} C`, "a reload gives the new version");
  assert.deepEqual(await servedVersion(other), c, "every file of the reloaded page from C");
  await eventually(() => pageText(other), nativeText(session, "").join(" "), "the intro of C");
  await other.close();
  await Promise.all([page.waitForNavigation(), page.keyboard.press(" ")]);
  assert.equal(await page.title(), `${shownName} C`, "the next run after an end is of the new version");
  assert.deepEqual(await servedVersion(page), c, "every file of the next run from C");
  await eventually(() => pageText(page), nativeText(session, "").join(" "), "the intro of C after the end");

  // No page of A is open: its copy goes at the next visit; the other cache stays.
  await page.reload();
  await eventually(async () => (await cacheNames(page)).filter(name => name !== "tuike-quiz-pages").sort().join(" "),
                   ["another-program", `tuike-quiz-${versionC}`].sort().join(" "),
                   "the caches: C's copy and the other program's");
  await offlineVisit(c, `${shownName} C`);
}));

test("without JavaScript a line says that the page needs it, and none says it is loading", { skip: isFirefox && "Chromium's switch for scripts", timeout: 60_000 }, () => withSession({}, async session => {
  const { page } = session;
  await page.setJavaScriptEnabled(false);
  await page.goto(session.address);
  const lines = await page.evaluate(() => document.body.innerText.split("\n").map(line => line.trim()).filter(Boolean));
  assert.ok(lines.includes("The quiz needs JavaScript: allow it for this page."), lines.join(" | "));
  assert.ok(!lines.some(line => line.startsWith("Loading")), lines.join(" | "));
}));
