// The page's own words in the visitor's language, from the same translations
// (po/) as the program's: its HTML's, put in place as soon as the page is
// read, and those its scripts show, each through _(). A message without a
// translation shows in English, its element saying so (lang), as does the
// whole page where the browser prefers no language the page has.
"use strict";

// Each language's translations, English message to translation: written in
// here by the build (cmake/page_words.py).
const kPageTranslations = {};

// The first of the browser's languages that the page has words in; English,
// the words' own, where it has none of them.
function pageLanguage(languages) {
  for (const tag of languages) {
    const language = String(tag).toLowerCase().split("-")[0];
    if (language === "en" || Object.hasOwn(kPageTranslations, language)) return language;
  }
  return "en";
}
const kPageLanguage = pageLanguage(navigator.languages?.length ? navigator.languages : [navigator.language ?? "en"]);
const kPageWords = kPageTranslations[kPageLanguage] ?? {};

// A message in the page's language, or in English where it has no
// translation; its "%s" filled in by `values`, one after the other.
function _(message, ...values) {
  let text = Object.hasOwn(kPageWords, message) ? kPageWords[message] : message;
  for (const value of values) text = text.replace("%s", () => value);
  return text;
}

// Only marks a message for translation, where it is shown later (showWords).
function N_(message) { return message; }

// The language a message shows in.
function languageOf(message) {
  return Object.hasOwn(kPageWords, message) ? kPageLanguage : "en";
}

// An element's words: the message in the page's language, the element's own
// language said where the message had to stay in English.
function showWords(element, message, ...values) {
  element.textContent = _(message, ...values);
  markLanguage(element, languageOf(message));
}

function markLanguage(element, language) {
  if (language === kPageLanguage) element.removeAttribute("lang");
  else element.lang = language;
}

// The page's HTML in the page's language: each element marked
// data-translate, its text ("text") and the attributes it names, read as the
// build reads them (white space collapsed); the manifest of the language.
function translatePage(document) {
  const collapsed = text => text.replace(/\s+/g, " ").trim();
  document.documentElement.lang = kPageLanguage;
  for (const element of document.querySelectorAll("[data-translate]")) {
    for (const what of (element.dataset.translate || "text").split(" ")) {
      const message = collapsed(what === "text" ? element.textContent : element.getAttribute(what) ?? "");
      if (what === "text") element.textContent = _(message);
      else element.setAttribute(what, _(message));
      markLanguage(element, languageOf(message));
    }
  }
  const manifest = document.querySelector('link[rel="manifest"]');
  if (manifest && kPageLanguage !== "en") manifest.href = `manifest.${kPageLanguage}.webmanifest`;
}

translatePage(document);
