// The page as web developers measure it: Lighthouse's four categories with
// its mobile and desktop settings, in Chromium (Lighthouse drives no other
// browser). Each score is printed; each must reach its floor.
//
// Performance is a simulation (on the mobile settings, of a phone with a
// quarter of this machine's speed) from the main thread's times as this
// machine gives them. The page's longest task is short (its blocking time
// stays under 70 ms on a machine with every core busy, and scores 1), but a
// shared test host may be busier still: its floor leaves 0.1 of room. The layout's shift, which the page alone decides, must stay
// well below a shift that Web Vitals counts as good (0.1) on both.
import { test } from "node:test";
import assert from "node:assert/strict";
import lighthouse from "lighthouse";
import desktopConfig from "lighthouse/core/config/desktop-config.js";
import { withSession, isFirefox } from "./browser_session.mjs";

const categories = ["performance", "accessibility", "best-practices", "seo"];
const presets = [
  { name: "mobile", config: undefined, floors: { performance: 0.9 } },
  { name: "desktop", config: desktopConfig, floors: { performance: 0.9 } },
];
const kFloor = 0.95;

for (const { name, config, floors } of presets) {
  test(`Lighthouse scores the page at its floors, with no layout shift (${name})`,
       { skip: isFirefox && "Lighthouse drives Chromium", timeout: 180_000 }, t => withSession({}, async session => {
    const page = await session.browser.newPage();
    const result = await lighthouse(session.address, { logLevel: "error", output: "json", onlyCategories: categories }, config, page);
    const { lhr } = result;
    assert.deepEqual(lhr.runtimeError ?? null, null, "Lighthouse ran");
    const scores = Object.fromEntries(categories.map(id => [id, lhr.categories[id].score]));
    const audits = lhr.audits;
    t.diagnostic(`${name}: ${categories.map(id => `${id} ${scores[id]}`).join(", ")}; ` +
                 `CLS ${audits["cumulative-layout-shift"].numericValue.toFixed(3)}, ` +
                 `FCP ${Math.round(audits["first-contentful-paint"].numericValue)} ms, ` +
                 `TBT ${Math.round(audits["total-blocking-time"].numericValue)} ms, ` +
                 `max potential FID ${Math.round(audits["max-potential-fid"].numericValue)} ms; ` +
                 `the machine's benchmark index ${lhr.environment.benchmarkIndex}`);
    const failing = Object.values(audits).filter(audit => audit.score !== null && audit.score < 1 && audit.scoreDisplayMode !== "informative" && audit.scoreDisplayMode !== "manual");
    for (const id of categories) {
      const floor = floors[id] ?? kFloor;
      assert.ok(scores[id] >= floor, `${id} ${scores[id]} on ${name}, below ${floor}; audits below a full mark: ` +
                                     failing.map(audit => `${audit.id} ${audit.score}`).join(", "));
    }
    assert.ok(audits["cumulative-layout-shift"].numericValue < 0.01, "no layout shift to speak of");
  }));
}
