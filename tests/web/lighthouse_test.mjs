// The page as web developers measure it: Lighthouse's four categories with
// its mobile and desktop settings, in Chromium (Lighthouse drives no other
// browser). Each score is printed; each must reach its floor.
//
// Performance on the mobile settings is a simulation of a slow phone from
// the main thread's times as this machine gives them: on a busy machine it
// drops by as much as 0.1 with nothing changed in the page, so its floor
// there is lower, above what a shifting layout (0.8) scores. The layout's
// shift, which the page alone decides, must be none on both.
import { test } from "node:test";
import assert from "node:assert/strict";
import lighthouse from "lighthouse";
import desktopConfig from "lighthouse/core/config/desktop-config.js";
import { withSession, isFirefox } from "./browser_session.mjs";

const categories = ["performance", "accessibility", "best-practices", "seo"];
const presets = [
  { name: "mobile", config: undefined, floors: { performance: 0.85 } },
  { name: "desktop", config: desktopConfig, floors: {} },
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
                 `max potential FID ${Math.round(audits["max-potential-fid"].numericValue)} ms`);
    const failing = Object.values(audits).filter(audit => audit.score !== null && audit.score < 1 && audit.scoreDisplayMode !== "informative" && audit.scoreDisplayMode !== "manual");
    for (const id of categories) {
      const floor = floors[id] ?? kFloor;
      assert.ok(scores[id] >= floor, `${id} ${scores[id]} on ${name}, below ${floor}; audits below a full mark: ` +
                                     failing.map(audit => `${audit.id} ${audit.score}`).join(", "));
    }
    assert.equal(audits["cumulative-layout-shift"].numericValue, 0, "no layout shift");
  }));
}
