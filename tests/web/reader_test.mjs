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

// Everything the live region says from now on, in order (it empties after
// each, so it is caught as it changes).
const listenToSpoken = page => page.evaluate(() => {
  const region = document.getElementById("spoken");
  window.said = [];
  new MutationObserver(() => { if (region.textContent) window.said.push(region.textContent); })
    .observe(region, { childList: true, subtree: true, characterData: true });
});
const said = page => page.evaluate(() => window.said.map(text => text.replace(/\s+/g, " ")));

// Every text of the page as browse mode reads it (the accessibility tree's
// texts in order, hidden ones left out).
async function browseText(cdp) {
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  return nodes.filter(n => !n.ignored && n.role?.value === "StaticText").map(n => n.name.value);
}

// The focused element as a screen reader meets it: its role, name,
// description and the option it says is active.
async function focusedNode(page, cdp) {
  const { result } = await cdp.send("Runtime.evaluate", { expression: "document.activeElement" });
  const { node: focused } = await cdp.send("DOM.describeNode", { objectId: result.objectId });
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  const node = nodes.find(n => n.backendDOMNodeId === focused.backendNodeId);
  const active = node?.properties?.find(p => p.name === "activedescendant")?.value.relatedNodes?.[0];
  const activeNode = active && nodes.find(n => n.backendDOMNodeId === active.backendDOMNodeId);
  return { role: node?.role?.value, name: node?.name?.value, description: node?.description?.value,
           active: activeNode?.name?.value };
}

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
  await listenToSpoken(page);

  // The focus at the start: the screen, named and described in the page's
  // words, the keys that play it among them.
  const start = await focusedNode(page, cdp);
  assert.deepEqual([start.role, start.name], ["application", "the quiz's screen"]);
  for (const words of ["driving-school test", "Any key starts", "1 to 5", "Up and Down", "Enter confirms", "Esc ends", "Q plays again", "B ends"]) {
    assert.ok(start.description?.includes(words), `the screen's description says "${words}": ${start.description}`);
  }

  // § types a character of the PC's set: it starts the quiz as any key does.
  for (const type of ["keyDown", "keyUp"]) {
    await cdp.send("Input.dispatchKeyEvent", { type, key: "§", code: "Backquote", text: type === "keyDown" ? "§" : undefined });
  }
  await press(page, "3");
  const question = native(" 3");  // the header, two rows of question, five answers
  const asked = `${question[1]} ${question[2]}`;
  const answers = selected => question.slice(3).map((answer, n) => `option: ${answer}${n === selected ? " (selected)" : ""}`);
  await eventually(() => readAloud(page, cdp), ["Kysymys 1 / 10", asked, `listbox: ${asked}`, ...answers(2)], "question 1, answer 3 selected");
  await eventually(async () => (await said(page)).at(-1), question[5], "the new highlight is spoken");

  // Once spoken, the live region empties: browse mode meets each text once.
  await eventually(() => spoken(page), "", "the live region empties after it has spoken");
  const texts = await browseText(cdp);
  for (const text of [question[1], question[3]]) {
    assert.equal(texts.filter(t => t.includes(text)).length, 1, `"${text}" once in browse mode: ${JSON.stringify(texts)}`);
  }

  await press(page, "ArrowDown");
  await eventually(() => readAloud(page, cdp), ["Kysymys 1 / 10", asked, `listbox: ${asked}`, ...answers(3)], "after Down");
  await eventually(async () => (await said(page)).at(-1), question[6], "Down spoken");

  // Activating an option (a screen reader's click, a double tap) highlights
  // it as its digit does; the list box takes the focus, its active option the
  // highlighted one; Enter confirms it.
  await page.$eval("#screen-text [role=option]:nth-child(2)", option => option.click());
  await eventually(() => readAloud(page, cdp), ["Kysymys 1 / 10", asked, `listbox: ${asked}`, ...answers(1)], "answer 2 activated");
  assert.deepEqual(await focusedNode(page, cdp), { role: "listbox", name: asked, description: undefined, active: question[4] },
                   "the list box has the focus, answer 2 active");
  await press(page, "ArrowUp");
  await eventually(async () => (await focusedNode(page, cdp)).active, question[3], "Up in the list box");
  await page.$eval("#screen-text [role=option]:nth-child(4)", option => option.click());
  await eventually(async () => (await focusedNode(page, cdp)).active, question[6], "answer 4 activated");

  await press(page, "Enter");
  // A new question is spoken whole, then its highlighted answer (the first);
  // the focus stays with its answers.
  const next = native(" 4\r"), first = next.findIndex(row => row.startsWith("1. "));
  await eventually(async () => (await said(page)).at(-1), [...next, next[first]].join(" "), "the next question spoken");
  assert.deepEqual(await focusedNode(page, cdp), { role: "listbox", name: next.slice(1, first).join(" "), description: undefined, active: next[first] },
                   "the next question's answers have the focus");

  await press(page, ...Array(9).fill("Enter"));
  const result = native(" 4\r" + "\r".repeat(9));
  assert.match(result[1], /^Sait nimittäin yhteensä \d+ pistettä\./);
  await eventually(() => readAloud(page, cdp), [result.join(" ")], "the result with its score");

  await press(page, "b");
  await eventually(async () => (await said(page)).at(-1), "The program has ended. Press a key or click to start it again.", "the end spoken");
  assert.deepEqual(await readAloud(page, cdp), [result.join(" ")], "the last screen stays readable");

  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  const live = nodes.filter(n => n.properties?.some(p => p.name === "live" && p.value.value === "polite"));
  assert.equal(live.length, 1, "one polite live region");
  assert.deepEqual(session.problems, [], "no errors on the page");
}));

// The list box and the live region as any browser keeps them (the test
// above reads Chromium's accessibility tree; this one the page's own marks).
test("an activated answer is highlighted and its list box focused; the live region empties", { timeout: 120_000 }, () => withSession({}, async session => {
  const { page } = session;
  await page.goto(session.address);
  await press(page, " ");
  const marks = () => page.evaluate(() => {
    const list = document.getElementById("answers");
    return { focused: document.activeElement.id, active: list?.getAttribute("aria-activedescendant"),
             selected: [...(list?.querySelectorAll("[aria-selected=true]") ?? [])].map(option => option.id) };
  });
  await eventually(marks, { focused: "screen", active: "answer-1", selected: ["answer-1"] }, "question 1, answer 1");
  await page.$eval("#answer-4", option => option.click());
  await eventually(marks, { focused: "answers", active: "answer-4", selected: ["answer-4"] }, "answer 4 activated");
  await eventually(() => spoken(page), "", "the live region empties after it has spoken");
  await press(page, "Enter");
  await eventually(marks, { focused: "answers", active: "answer-1", selected: ["answer-1"] }, "question 2, its answers focused");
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
