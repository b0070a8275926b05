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

// The screen's text on the page, item by item (paragraphs and answers, an
// answer without the state said before it).
const pageText = page => page.$$eval("#screen-text p, #screen-text [role=option]", items => items.map(item => item.lastChild?.textContent ?? ""));
const spoken = page => page.$eval("#spoken", region => region.textContent);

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
  const list = node && nodes.find(n => n.childIds?.includes(node.nodeId));
  return { role: node?.role?.value, name: node?.name?.value, list: list?.name?.value };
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

// The words the page says before the highlighted answer, as the line
// display writes them (the page's language here is English).
const kHighlighted = "Highlighted: ";

test("a screen reader reads the screen in Finnish, the focus on the highlighted answer with its state, the end in the page's language", { skip: isFirefox && "Chromium's accessibility tree", timeout: 120_000 }, () => withSession({}, async session => {
  const { page } = session;
  const cdp = await page.createCDPSession();
  await page.evaluateOnNewDocument(() => {
    // Everything the live region says, in order, with the language it is said in.
    window.said = [];
    new MutationObserver(() => {
      const region = document.getElementById("spoken");
      for (const part of region?.children ?? []) window.said.push({ text: part.textContent, lang: part.closest("[lang]")?.lang });
    }).observe(document, { childList: true, subtree: true });
  });
  await page.goto(session.address);
  const native = keys => nativeText(session, keys);
  const saidTexts = () => page.evaluate(() => window.said.map(part => part.text.replace(/\s+/g, " ")));

  // At load the focus stays where the page has it: the intro, its last line
  // the one option of its list, is said through the live region, once.
  const intro = native("");  // seven rows of text, an empty row, the last line
  const introText = intro.slice(0, 7).join(" ");
  await eventually(() => readAloud(page, cdp), [introText, `listbox: ${introText}`, `option: ${intro[7]}`], "the intro");
  assert.equal(await page.$eval("#screen-text", region => region.closest("[lang]").lang), "fi");
  await eventually(async () => (await saidTexts()).some(text => text.includes(intro[0])), true, "the intro said");
  assert.equal((await saidTexts()).filter(text => text.includes(intro[0])).length, 1, "the intro said once");
  const canvas = await page.$eval("#screen", c => ({ tabIndex: c.tabIndex, hidden: c.getAttribute("aria-hidden") }));
  assert.deepEqual(canvas, { tabIndex: -1, hidden: "true" }, "the canvas is no stop of the focus and left to the text");
  const { nodes: loaded } = await cdp.send("Accessibility.getFullAXTree");
  const about = loaded.filter(n => !n.ignored && n.role?.value === "StaticText").map(n => n.name.value).join(" ");
  for (const words of ["driving-school test", "Any key starts", "1 to 5", "Up and Down", "Enter confirms", "Esc ends", "Q plays again", "B ends"]) {
    assert.ok(about.includes(words), `the page says "${words}": ${about}`);
  }

  // § types a character of the PC's set: it starts the quiz as any key does.
  for (const type of ["keyDown", "keyUp"]) {
    await cdp.send("Input.dispatchKeyEvent", { type, key: "§", code: "Backquote", text: type === "keyDown" ? "§" : undefined });
  }
  await press(page, "3");
  const question = native(" 3");  // the header, two rows of question, five answers
  const asked = `${question[0]} ${question[1]} ${question[2]}`;
  const answers = selected => question.slice(3).map((answer, n) => `option: ${n === selected ? kHighlighted : ""}${answer}${n === selected ? " (selected)" : ""}`);
  await eventually(() => readAloud(page, cdp), ["Kysymys 1 / 10", `${question[1]} ${question[2]}`, `listbox: ${asked}`, ...answers(2)], "question 1, answer 3 selected");
  // The focus is with the highlighted answer, which says its state; what the
  // focus says, the live region does not say again.
  await eventually(() => focusedNode(page, cdp), { role: "option", name: kHighlighted + question[5], list: asked }, "the focus on answer 3");
  await press(page, "ArrowDown");
  await eventually(() => focusedNode(page, cdp), { role: "option", name: kHighlighted + question[6], list: asked }, "Down: the focus on answer 4");
  assert.deepEqual((await saidTexts()).filter(text => text.includes("Kysymys") || text.includes(question[6])), [],
                   "the live region says nothing of what the focus says");

  // Once spoken, the live region empties: browse mode meets each text once.
  await eventually(() => spoken(page), "", "the live region empties after it has spoken");
  const texts = await browseText(cdp);
  for (const text of [question[1], question[3]]) {
    assert.equal(texts.filter(t => t.includes(text)).length, 1, `"${text}" once in browse mode: ${JSON.stringify(texts)}`);
  }

  // Activating an option (a screen reader's click, a double tap) highlights
  // it as its digit does, the focus on it; Enter confirms it.
  await page.$eval("#screen-text [role=option]:nth-child(2)", option => option.click());
  await eventually(() => readAloud(page, cdp), ["Kysymys 1 / 10", `${question[1]} ${question[2]}`, `listbox: ${asked}`, ...answers(1)], "answer 2 activated");
  await eventually(() => focusedNode(page, cdp), { role: "option", name: kHighlighted + question[4], list: asked }, "the focus on answer 2");
  await press(page, "Enter");
  // The next question's list takes the focus, its first answer highlighted.
  const next = native(" 2\r"), first = next.findIndex(row => row.startsWith("1. "));
  await eventually(() => focusedNode(page, cdp), { role: "option", name: kHighlighted + next[first], list: next.slice(0, first).join(" ") }, "the next question's answers have the focus");

  // Seen elsewhere (a link has the focus), the screen's changes are said
  // through the live region.
  await page.evaluate(() => [...document.querySelectorAll("main button, main a")].find(control => control.offsetParent).focus());
  await press(page, "2");
  await eventually(async () => (await saidTexts()).at(-1), next[first + 1], "a highlight said while the focus is elsewhere");
  await page.$eval("#answer-2", option => option.focus());

  await press(page, ...Array(9).fill("Enter"));
  const result = native(" 2\r2" + "\r".repeat(9));
  assert.match(result[1], /^Sait nimittäin yhteensä \d+ pistettä\./);
  await eventually(() => readAloud(page, cdp), ["listbox: the quiz's screen", `option: ${result.join(" ")} (selected)`], "the result with its score, its list focused");

  // The end line is the page's own words: said in the page's language.
  await press(page, "b");
  const end = "The program has ended. Press a key or click to start it again.";
  await eventually(async () => (await page.evaluate(() => window.said)).at(-1), { text: end, lang: "en" }, "the end spoken in the page's language");
  assert.deepEqual(await readAloud(page, cdp), ["listbox: the quiz's screen", `option: ${result.join(" ")} (selected)`], "the last screen stays readable");

  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  const live = nodes.filter(n => n.properties?.some(p => p.name === "live" && p.value.value === "polite"));
  assert.equal(live.length, 1, "one polite live region");
  assert.deepEqual(session.problems, [], "no errors on the page");
}));

// Tab and Space alone (a switch user): every answer reached, each highlighted
// as the focus comes to it, and confirmed; the page's own marks, in any browser.
test("Tab reaches every answer and highlights it, Space confirms it; the focus is never on the canvas", { timeout: 120_000 }, () => withSession({}, async session => {
  const { page } = session;
  await page.goto(session.address);
  await press(page, " ");
  const marks = () => page.evaluate(() => {
    const list = document.getElementById("answers");
    return { focused: document.activeElement.id, selected: [...(list?.querySelectorAll("[aria-selected=true]") ?? [])].map(option => option.id) };
  });
  await eventually(marks, { focused: "answer-1", selected: ["answer-1"] }, "question 1, answer 1 focused");
  for (const n of [2, 3, 4, 5]) {
    await press(page, "Tab");
    await eventually(marks, { focused: `answer-${n}`, selected: [`answer-${n}`] }, `Tab to answer ${n}`);
  }
  const text = async () => (await pageText(page)).join(" ");
  await eventually(text, nativeText(session, " 5").join(" "), "the program highlights answer 5");
  await page.keyboard.down("Shift");
  await press(page, "Tab");
  await page.keyboard.up("Shift");
  await eventually(marks, { focused: "answer-4", selected: ["answer-4"] }, "Shift+Tab back to answer 4");
  await press(page, " ");
  await eventually(text, nativeText(session, " 4\r").join(" "), "Space confirms answer 4: question 2");
  await eventually(marks, { focused: "answer-1", selected: ["answer-1"] }, "question 2, its first answer focused");
  // A click on an option highlights it, the focus with it.
  await page.$eval("#answer-4", option => option.click());
  await eventually(marks, { focused: "answer-4", selected: ["answer-4"] }, "answer 4 clicked");
  await eventually(() => spoken(page), "", "the live region empties after it has spoken");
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
