// The page in the visitor's language: every word the page shows (its title,
// heading, the picture's name and description, the keys line, its buttons,
// the loading and end lines, its meta description and manifest) in Finnish
// for a browser that prefers Finnish, from the translations the build wrote
// from po/ (words.js); in English for any other. Each word's element says
// the language the word is in, also where a translation is missing and the
// word stays English.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { withSession } from "./browser_session.mjs";

// The page's words in reading order, as a visitor or a screen reader meets
// them: each text and each attribute that is words, with the language its
// element says. The screen's text is the quiz, Finnish in every language; a
// text without letters (a digit, a version) or marked translate="no" (a key's
// name) is no language's.
const pageWords = page => page.evaluate(() => {
  const words = [];
  const add = (element, where, text) => {
    text = text.replace(/\s+/g, " ").trim();
    if (/\p{L}/u.test(text) && !element.closest("[translate=no]")) words.push({ where, text, lang: element.closest("[lang]")?.lang });
  };
  const skipped = "script, style, noscript, #screen-text, #spoken";
  const walker = document.createTreeWalker(document.documentElement, NodeFilter.SHOW_TEXT);
  for (let node; (node = walker.nextNode());) {
    const element = node.parentElement;
    if (!element.closest(skipped)) add(element, element.id || element.tagName.toLowerCase(), node.data);
  }
  for (const element of document.querySelectorAll('[aria-label], [title], [alt], meta[name="description"]')) {
    if (element.closest(skipped)) continue;
    for (const name of ["aria-label", "title", "alt", "content"]) {
      if (element.hasAttribute(name)) add(element, `${element.id || element.tagName.toLowerCase()} ${name}`, element.getAttribute(name));
    }
  }
  return words;
});

// What is wrong with a page's words in `language`, against the same page's
// words in English: each the translation of its English, in `language`, or
// its English where the translation is missing, the element saying "en".
export function wrongWords(english, words, translations, language) {
  const problems = [];
  if (words.length !== english.length) problems.push(`${words.length} words, the English page ${english.length}`);
  english.forEach((word, n) => {
    const shown = words[n] ?? {};
    const translated = Object.hasOwn(translations, word.text);
    const expected = { text: translated ? translations[word.text] : word.text, lang: translated ? language : "en" };
    if (shown.text !== expected.text) problems.push(`${word.where}: "${shown.text}", not "${expected.text}"`);
    else if (shown.lang !== expected.lang) problems.push(`${word.where}: "${shown.text}" says lang "${shown.lang}", not "${expected.lang}"`);
  });
  return problems;
}

test("the check of the page's words finds a word left English, or saying another language than its own", () => {
  const english = [{ where: "h1", text: "Quiz", lang: "en" }, { where: "more", text: "More", lang: "en" }];
  const fi = { Quiz: "Visa", More: "Lisää" };
  assert.deepEqual(wrongWords(english, [{ text: "Visa", lang: "fi" }, { text: "Lisää", lang: "fi" }], fi, "fi"), []);
  assert.deepEqual(wrongWords(english, [{ text: "Visa", lang: "fi" }, { text: "More", lang: "fi" }], fi, "fi"),
                   ['more: "More", not "Lisää"']);
  // A word that no translation has (one added to the page unmarked) stays
  // English, and must say so.
  assert.deepEqual(wrongWords(english, [{ text: "Visa", lang: "fi" }, { text: "More", lang: "fi" }], { Quiz: "Visa" }, "fi"),
                   ['more: "More" says lang "fi", not "en"']);
});

// The page as it loads (its program held back), then at its end (Esc
// during a question): its words, the language it says it is in, and its
// manifest's.
async function visit(session) {
  const { page } = session;
  await page.setRequestInterception(true);
  let release;
  const held = new Promise(resolve => { release = resolve; });
  page.on("request", request => (request.url().endsWith("quiz.wasm") ? held.then(() => request.continue()) : request.continue()));
  await page.goto(session.address, { waitUntil: "domcontentloaded" });
  const loading = await pageWords(page);
  const seen = await page.evaluate(async () => ({
    lang: document.documentElement.lang,
    translations: kPageTranslations,
    manifest: await (await fetch(document.querySelector('link[rel="manifest"]').href)).json(),
  }));
  release();
  await page.waitForSelector("#ended[hidden]");
  await page.focus("#screen");
  await page.keyboard.press(" ");
  await page.keyboard.press("Escape");
  await page.waitForSelector("#ended:not([hidden])");
  const ended = (await pageWords(page)).filter(word => word.where === "ended");
  assert.deepEqual(session.problems, []);
  return { ...seen, loading, ended };
}

// The browsers' languages: the page's is the first of them that it has
// words in (English or one of the build's translations), English where none.
const kBrowsers = ["fi", "sv-SE,fi", "fi-FI,en", "de-DE", "en-GB,fi", "xx,de-DE"];
function pageLanguageFor(browser, translations) {
  const has = language => language === "en" || Object.hasOwn(translations, language);
  return browser.split(",").map(tag => tag.toLowerCase().split("-")[0]).find(has) ?? "en";
}

test("the page speaks the browser's language: Finnish for Finnish, English otherwise", { timeout: 240_000 }, async () => {
  const english = await withSession({ language: "en" }, visit);
  assert.equal(english.lang, "en");
  assert.ok(english.translations.fi, "the page has Finnish words");
  assert.equal(pageLanguageFor("fi", english.translations), "fi", "a Finnish browser gets a Finnish page");
  for (const browser of kBrowsers) {
    const c = { browser, page: pageLanguageFor(browser, english.translations) };
    const seen = await withSession({ language: c.browser }, visit);
    const what = `a browser in ${c.browser}`;
    assert.equal(seen.lang, c.page, `${what}: the page's language`);
    const translations = c.page === "en" ? {} : seen.translations[c.page];
    assert.deepEqual(wrongWords(english.loading, seen.loading, translations, c.page), [], `${what}: the page's words`);
    assert.deepEqual(wrongWords(english.ended, seen.ended, translations, c.page), [], `${what}: the end line`);
    const name = english.manifest.name, description = english.manifest.description;
    assert.deepEqual({ name: seen.manifest.name, description: seen.manifest.description, lang: seen.manifest.lang },
                     { name: translations[name] ?? name, description: translations[description] ?? description, lang: c.page },
                     `${what}: the manifest`);
  }
});

// A language the page has only in part: each word it lacks in English, saying
// so, the rest in the language.
test("a word whose translation is missing shows in English and says so", { timeout: 60_000 }, async () => {
  const english = await withSession({ language: "en" }, visit);
  let dropped = [];
  const dropSome = folder => {
    const file = join(folder, "words.js");
    const source = readFileSync(file, "utf8");
    const table = JSON.parse(/const kPageTranslations = (.*);/.exec(source)[1]);
    dropped = ["Keys and more", "Full screen", "The program has ended. Press a key or click to start it again."];
    for (const message of dropped) delete table.fi[message];
    writeFileSync(file, source.replace(/const kPageTranslations = .*;/, `const kPageTranslations = ${JSON.stringify(table)};`));
  };
  const seen = await withSession({ language: "fi", prepare: dropSome }, visit);
  for (const message of dropped) assert.ok(!Object.hasOwn(seen.translations.fi, message), `"${message}" dropped`);
  assert.deepEqual(wrongWords(english.loading, seen.loading, seen.translations.fi, "fi"), []);
  assert.deepEqual(wrongWords(english.ended, seen.ended, seen.translations.fi, "fi"), []);
  assert.ok(seen.loading.some(word => word.text === "Keys and more" && word.lang === "en"), "a word left in English");
});

// Where the program cannot start (its WebAssembly missing), the page says
// why in the visitor's language too.
test("the line that says why the quiz cannot start is in the browser's language", { timeout: 60_000 }, async () => {
  const withoutProgram = folder => rmSync(join(folder, "quiz.wasm"));
  const failure = session => session.page.goto(session.address)
    .then(() => session.page.waitForSelector("#failure:not([hidden])", { timeout: 20_000 }))
    .then(() => session.page.evaluate(() => ({ text: document.getElementById("failure").textContent,
                                               lang: document.getElementById("failure").closest("[lang]").lang,
                                               translations: kPageTranslations })));
  const english = await withSession({ language: "en", prepare: withoutProgram }, failure);
  const finnish = await withSession({ language: "fi", prepare: withoutProgram }, failure);
  assert.equal(english.lang, "en");
  assert.ok(Object.hasOwn(finnish.translations.fi, english.text), `"${english.text}" has a Finnish translation`);
  assert.deepEqual({ text: finnish.text, lang: finnish.lang }, { text: finnish.translations.fi[english.text], lang: "fi" });
});
