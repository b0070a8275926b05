// The page as a screen reader and an accessibility audit meet it, and a new
// start from the middle of a run. The native program's screen dump for the
// same keys says what the screen holds.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { withSession, nativeText, eventually, isFirefox } from "./browser_session.mjs";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

async function press(page, ...keys) {
  for (const key of keys) await page.keyboard.press(key);
}

// The screen's text on the page, item by item (paragraphs and answers).
const pageText = page => page.$$eval("#screen-text p, #screen-text [role=option]", items => items.map(item => item.textContent));
const spoken = page => page.$eval("#spoken", region => region.textContent);

// What a screen reader gets of the screen's text, from Chromium's
// accessibility tree: the texts in order, the list box of answers with its
// name, and each answer, the selected one marked.
async function readAloud(page, cdp) {
  const { root } = await cdp.send("DOM.getDocument");
  const { nodeId } = await cdp.send("DOM.querySelector", { nodeId: root.nodeId, selector: "#screen-text" });
  const { node } = await cdp.send("DOM.describeNode", { nodeId });
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  const byId = new Map(nodes.map(n => [n.nodeId, n]));
  const lines = [];
  const visit = n => {
    const role = n.role?.value, name = n.name?.value;
    if (!n.ignored && role === "option") {
      const selected = n.properties?.find(p => p.name === "selected")?.value.value;
      lines.push(`option: ${name}${selected ? " (selected)" : ""}`);
      return;
    }
    if (!n.ignored && role === "listbox") lines.push(`listbox: ${name}`);
    if (!n.ignored && role === "StaticText") lines.push(name);
    if (role !== "StaticText") for (const id of n.childIds ?? []) visit(byId.get(id));
  };
  visit(nodes.find(n => n.backendDOMNodeId === node.backendNodeId));
  return lines;
}

async function audit(page) {
  // Evaluated, not added as a script: the page's policy forbids inline scripts.
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(axeSource);
  return page.evaluate(async () => (await window.axe.run(document)).violations.map(v => `${v.id}: ${v.help} (${v.nodes.map(n => n.target).join(", ")})`));
}

test("a screen reader reads the screen in Finnish, the selected answer and the end", { skip: isFirefox && "Chromium's accessibility tree", timeout: 120_000 }, () => withSession({}, async session => {
  const { page } = session;
  const cdp = await page.createCDPSession();
  await page.goto(session.address);
  const native = keys => nativeText(session, keys);

  const intro = native("");  // seven rows of text, an empty row, the last line
  await eventually(() => readAloud(page, cdp), [intro.slice(0, 7).join(" "), intro[7]], "the intro");
  assert.equal(await page.$eval("#screen-text", region => region.closest("[lang]").lang), "fi");

  // § types a character of the PC's set: it starts the quiz as any key does.
  for (const type of ["keyDown", "keyUp"]) {
    await cdp.send("Input.dispatchKeyEvent", { type, key: "§", code: "Backquote", text: type === "keyDown" ? "§" : undefined });
  }
  await press(page, "3");
  const question = native(" 3");  // the header, two rows of question, five answers
  const asked = `${question[1]} ${question[2]}`;
  const answers = selected => question.slice(3).map((answer, n) => `option: ${answer}${n === selected ? " (selected)" : ""}`);
  await eventually(() => readAloud(page, cdp), ["Kysymys 1 / 10", asked, `listbox: ${asked}`, ...answers(2)], "question 1, answer 3 selected");
  assert.equal(await spoken(page), question[5], "the new highlight is spoken");

  await press(page, "ArrowDown");
  await eventually(() => readAloud(page, cdp), ["Kysymys 1 / 10", asked, `listbox: ${asked}`, ...answers(3)], "after Down");
  assert.equal(await spoken(page), question[6]);

  await press(page, "Enter");
  // A new question is spoken whole, then its highlighted answer (the first).
  const next = native(" 4\r");
  const said = async () => (await spoken(page)).replace(/\s+/g, " ");
  await eventually(said, [...next, next.find(row => row.startsWith("1. "))].join(" "), "the next question spoken");

  await press(page, ...Array(9).fill("Enter"));
  const result = native(" 4\r" + "\r".repeat(9));
  assert.match(result[1], /^Sait nimittäin yhteensä \d+ pistettä\./);
  await eventually(() => readAloud(page, cdp), [result.join(" ")], "the result with its score");

  await press(page, "b");
  await eventually(() => spoken(page), "The program has ended. Press a key or click to start it again.", "the end spoken");
  assert.deepEqual(await readAloud(page, cdp), [result.join(" ")], "the last screen stays readable");

  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  const live = nodes.filter(n => n.properties?.some(p => p.name === "live" && p.value.value === "polite"));
  assert.equal(live.length, 1, "one polite live region");
  assert.deepEqual(session.problems, [], "no errors on the page");
}));

test("the audit finds no violations on the intro, a question, the result and the end", { timeout: 120_000 }, () => withSession({}, async session => {
  const { page } = session;
  await page.goto(session.address);
  const stops = [
    { what: "the intro", keys: [], text: nativeText(session, "") },
    { what: "a question", keys: [" ", "3"], text: nativeText(session, " 3") },
    { what: "the result", keys: Array(10).fill("Enter"), text: nativeText(session, " 3" + "\r".repeat(10)) },
  ];
  for (const stop of stops) {
    await press(page, ...stop.keys);
    await eventually(async () => (await pageText(page)).join(" "), stop.text.join(" "), stop.what);
    assert.deepEqual(await audit(page), [], stop.what);
  }
  await press(page, "b");
  await page.waitForSelector("#ended:not([hidden])");
  assert.deepEqual(await audit(page), [], "the end");
}));

test("a new start from the middle of a run begins at question 1 with no score", { timeout: 120_000 }, () => withSession({}, async session => {
  const { page } = session;
  await page.goto(session.address);
  const text = async () => (await pageText(page)).join(" ");
  // Answers 2 and 1 score on the first two questions; Esc ends on the third.
  await press(page, " ", "2", "Enter", "1", "Enter");
  await eventually(text, nativeText(session, " 2\r1\r").join(" "), "question 3 after two points");
  await press(page, "Escape");
  await page.waitForSelector("#ended:not([hidden])");

  await page.mouse.click(5, 5);
  await eventually(text, nativeText(session, "").join(" "), "the intro of the new run");
  await press(page, " ");
  await eventually(async () => (await pageText(page))[0], "Kysymys 1 / 10", "the new run's first header");
  await press(page, ...Array(10).fill("Enter"));
  await eventually(text, nativeText(session, " " + "\r".repeat(10)).join(" "), "the new run's result, scored from 0");
}));
