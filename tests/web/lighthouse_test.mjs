// The page as web developers measure it: Lighthouse's four categories with
// its mobile and desktop settings, in Chromium (Lighthouse drives no other
// browser). The scores are printed, not held: performance is a simulation
// from the main thread's times as this machine gives them, which a busy test
// host stretches. What the page itself decides is held, as no load moves it:
// - no long task: each of the page's main-thread tasks by the processor
//   time it took, not the wall time a busy machine stretches, under 50 ms
//   (the web's long task). Printed too, times the settings' slowdown (a
//   quarter of this machine's speed on mobile): that figure a busy machine
//   still moves, by half and more, as its cores share their caches;
// - the bytes: nothing loaded twice or from elsewhere, at most the site's
//   own files;
// - no layout shift to speak of, well below what Web Vitals counts as good;
// - every audit of the four categories that is not a timing (a pass or a
//   fail: names, contrast, the document's language, the policy...) passed.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import lighthouse from "lighthouse";
import desktopConfig from "lighthouse/core/config/desktop-config.js";
import { withSession, isFirefox } from "./browser_session.mjs";

const categories = ["performance", "accessibility", "best-practices", "seo"];
const presets = [
  { name: "mobile", config: undefined },
  { name: "desktop", config: desktopConfig },
];
const kLongTask = 50;  // ms

// The main-thread tasks of the page's renderer from the page's navigation
// on, longest first by processor time: [{ cpu, wall, what }] in ms.
function pageTasks(traceEvents, address) {
  const start = traceEvents.find(e => e.name === "navigationStart" && e.args?.data?.documentLoaderURL === address);
  assert.ok(start, `the trace has the navigation to ${address}`);
  const mainThread = traceEvents.find(e => e.ph === "M" && e.name === "thread_name" && e.pid === start.pid && e.args.name === "CrRendererMain");
  const tasks = traceEvents.filter(e => e.ph === "X" && e.name === "RunTask" && e.pid === start.pid && e.tid === mainThread?.tid && e.ts >= start.ts);
  // What took the time: the events inside, by name, their processor time together.
  const inside = task => {
    const sums = new Map();
    for (const e of traceEvents) {
      if (e.ph !== "X" || e.pid !== task.pid || e.tid !== task.tid || e === task || e.ts < task.ts || e.ts >= task.ts + task.dur) continue;
      sums.set(e.name, (sums.get(e.name) ?? 0) + (e.tdur ?? e.dur ?? 0) / 1000);
    }
    return [...sums].sort((a, b) => b[1] - a[1]).slice(0, 6).map(([what, ms]) => `${what} ${ms.toFixed(1)}`).join(", ");
  };
  return tasks.map(task => ({ cpu: (task.tdur ?? task.dur) / 1000, wall: task.dur / 1000, task }))
              .sort((a, b) => b.cpu - a.cpu).map(({ cpu, wall, task }) => ({ cpu, wall, what: () => inside(task) }));
}

const siteBytes = folder => readdirSync(folder).reduce((sum, name) => sum + statSync(join(folder, name)).size, 0);

for (const { name, config } of presets) {
  test(`Lighthouse: no long task, no byte twice, no layout shift, every audit that is not a timing passed (${name})`,
       { skip: isFirefox && "Lighthouse drives Chromium", timeout: 180_000 }, t => withSession({}, async session => {
    const page = await session.browser.newPage();
    const { lhr, artifacts } = await lighthouse(session.address, { logLevel: "error", output: "json", onlyCategories: categories }, config, page);
    assert.deepEqual(lhr.runtimeError ?? null, null, "Lighthouse ran");
    const audits = lhr.audits;
    const slowdown = lhr.configSettings.throttling.cpuSlowdownMultiplier;
    const tasks = pageTasks(artifacts.Trace.traceEvents, session.address);
    const bytes = audits["total-byte-weight"].numericValue;
    t.diagnostic(`${name}: ${categories.map(id => `${id} ${lhr.categories[id].score}`).join(", ")}; ` +
                 `CLS ${audits["cumulative-layout-shift"].numericValue.toFixed(3)}, ` +
                 `FCP ${Math.round(audits["first-contentful-paint"].numericValue)} ms, ` +
                 `TBT ${Math.round(audits["total-blocking-time"].numericValue)} ms, ` +
                 `max potential FID ${Math.round(audits["max-potential-fid"].numericValue)} ms; ` +
                 `the longest task ${tasks[0].cpu.toFixed(1)} ms of processor time (${tasks[0].wall.toFixed(1)} ms on the clock), ` +
                 `${slowdown} × slower ${(tasks[0].cpu * slowdown).toFixed(1)} ms (${tasks[0].what()}); ${bytes} bytes; ` +
                 `the machine's benchmark index ${lhr.environment.benchmarkIndex}`);
    for (const task of tasks.filter(task => task.cpu >= kLongTask)) {
      assert.fail(`a task of ${task.cpu.toFixed(1)} ms of processor time, over ${kLongTask} ms: ${task.what()}`);
    }
    assert.ok(bytes <= siteBytes(session.folder), `${bytes} bytes loaded, more than the site's files together (${siteBytes(session.folder)})`);
    assert.ok(audits["cumulative-layout-shift"].numericValue < 0.01, "no layout shift to speak of");
    const inCategories = new Set(categories.flatMap(id => lhr.categories[id].auditRefs.map(ref => ref.id)));
    const failed = [...inCategories].map(id => audits[id]).filter(audit => audit.scoreDisplayMode === "binary" && audit.score !== 1);
    assert.deepEqual(failed.map(audit => `${audit.id}: ${audit.title}`), [], "every audit that is not a timing passed");
  }));
}
