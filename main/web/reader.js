// The screen as screen readers meet it on the page (page.js hands it the
// program's reading of each new screen).
"use strict";

// ---- The screen read aloud ---------------------------------------------------
// What the canvas shows, as text for screen readers, in reading order and in
// Finnish, as the program reads it: each run of rows as a paragraph, and the
// screen's answers as a list box labelled by the paragraphs before them; on a
// screen without answers its last paragraph is that list box's one option.
// The focus is on the list box's highlighted option (a focused list box puts
// a screen reader in its focus mode, where every key reaches the quiz), the
// highlighted answer's state said in the page's language. Every option is
// reached by Tab as well, which highlights it; Space confirms it as Enter
// does, so that Tab and Space alone play the quiz. What the focus says is not
// said again: a new screen and a new highlight are spoken through a polite
// live region only while the focus is elsewhere, and the end always; the
// region empties once it has spoken, so that a reader going through the page
// meets each text once.
const kSpokenFor = 1500;  // milliseconds
// The words before the highlighted answer, as the line display writes them,
// in the page's language (words.js).
const kHighlighted = N_("Highlighted: ");
// The name of a list that no paragraph before it labels.
const kScreenName = N_("the quiz's screen");

function makeReader(document, { choose, confirm }) {
  const region = document.getElementById("screen-text");
  const spoken = document.getElementById("spoken");
  let shown = { key: "", selected: -1 };
  let silence = null;
  // The answer a focus moved by Tab asked for, until the screen shows it:
  // meanwhile the focus does not follow the highlight back.
  let asked = null;

  // The program's reading of the screen: a line for each row with text,
  // "row kind text", the kind T for text, A for an answer, H for the
  // highlighted answer. Rows next to each other of one kind are a block.
  function blocksOf(reading) {
    const blocks = [];
    let block = null, last = 0;
    for (const line of reading.split("\n")) {
      const [, number, kind, text] = /^(\d+) ([TAH]) (.*)$/.exec(line) ?? [];
      if (!number) continue;
      const row = Number(number), words = text.replace(/\s+/g, " ").trim();
      const answers = kind !== "T";
      if (!block || block.answers !== answers || row !== last + 1) blocks.push(block = { answers, rows: [], selected: -1 });
      if (kind === "H") block.selected = block.rows.length;
      block.rows.push(words);
      last = row;
    }
    return blocks;
  }

  const pageLanguage = () => document.documentElement.lang;
  const listHasFocus = () => region.contains(document.activeElement);

  // Said in the live region: parts of text, each in its language.
  function say(parts) {
    clearTimeout(silence);
    spoken.replaceChildren(...parts.map(([text, lang]) => Object.assign(document.createElement("span"), { lang, textContent: text })));
    silence = setTimeout(() => spoken.replaceChildren(), kSpokenFor);
  }

  function optionOf(row, n, answers) {
    const option = document.createElement("div");
    option.setAttribute("role", "option");
    option.tabIndex = 0;
    option.dataset.text = row;
    if (answers) {
      option.id = `answer-${row[0]}`;
      option.dataset.digit = row[0];
    } else {
      option.id = `screen-line-${n}`;
    }
    option.textContent = row;
    // Reached by Tab, a click or a screen reader's own move: the answer is
    // highlighted at once, as its digit highlights it.
    option.addEventListener("focus", () => {
      if (!answers || option.getAttribute("aria-selected") === "true") return;
      mark(option);
      asked = option.dataset.digit;
      choose(asked);
    });
    option.addEventListener("click", e => {
      e.stopPropagation();
      option.focus({ preventScroll: true });
    });
    option.addEventListener("keydown", e => {
      if (!answers || e.key !== " ") return;
      e.preventDefault();
      e.stopPropagation();
      confirm();
    });
    return option;
  }

  // Labelled by the paragraphs' words themselves, not by a reference to
  // them: a list made and focused at once is said with its label only so.
  function listOf(block, labels) {
    const list = document.createElement("div");
    list.id = "answers";
    list.setAttribute("role", "listbox");
    list.setAttribute("aria-label", labels.length ? labels.join(" ") : _(kScreenName));
    // An answer on each option; the text the list is made of on one.
    const rows = block.answers ? block.rows : [block.rows.join(" ")];
    list.append(...rows.map((row, n) => optionOf(row, n, block.answers)));
    return list;
  }

  let current = null;  // the newest screen's list
  const answerOptions = () => [...(current?.children ?? [])].filter(option => option.dataset.digit);

  // The one answer marked as the highlighted one, its state in words.
  function mark(selected) {
    for (const option of answerOptions()) {
      const on = option === selected;
      option.setAttribute("aria-selected", String(on));
      const state = on ? [Object.assign(document.createElement("span"), { lang: languageOf(kHighlighted), textContent: _(kHighlighted) })] : [];
      option.replaceChildren(...state, option.dataset.text);
    }
  }

  // The page's first screen leaves the focus where it is (a screen reader
  // says only the focus of a page that has just loaded, not the list it is
  // in); after it, the list takes the focus wherever nothing else has it.
  // The old screen goes only once the focus has moved from its list to the
  // new one, a frame later, when the browser has told screen readers of the
  // new list: a focus whose list has gone is taken for a new page's, and not
  // said.
  let finishing = null, focusing = false;
  function build(blocks) {
    finishing?.();
    const focusHere = listHasFocus() || (shown.key !== "" && document.activeElement === document.body);
    const old = [...region.childNodes];
    for (const node of region.querySelectorAll("[id]")) node.removeAttribute("id");  // the new screen's now
    const answersAt = blocks.findIndex(block => block.answers);
    const listAt = answersAt >= 0 ? answersAt : blocks.length - 1;
    const labels = [];
    current = null;
    blocks.forEach((block, n) => {
      if (n === listAt) {
        region.append(current = listOf(block, labels));
        return;
      }
      const paragraph = document.createElement("p");
      paragraph.id = `screen-text-${n}`;
      paragraph.textContent = block.rows.join(" ");
      region.append(paragraph);
      if (n < listAt) labels.push(paragraph.textContent);
    });
    const list = current;
    const finish = () => {
      if (finishing !== finish) return;
      finishing = null;
      if (focusHere && list) focusIn(list);
      for (const node of old) node.remove();
    };
    finishing = finish;
    focusing = focusHere;
    // A page in the background has no frames: there it is done in a moment.
    requestAnimationFrame(() => setTimeout(finish));
    setTimeout(finish, 100);
    return focusHere;
  }

  // The focus on a list: its highlighted option, or its first.
  function focusIn(list) {
    const all = [...list.children];
    (all.find(option => option.getAttribute("aria-selected") === "true") ?? all[0])?.focus({ preventScroll: true });
  }
  function focus() {
    if (current) focusIn(current);
  }

  // The highlighted answer marked, the focus with it while the list has it.
  function select(index) {
    const selected = answerOptions()[index];
    if (selected && asked === selected.dataset.digit) asked = null;
    mark(selected);
    if (selected && !finishing && asked === null && current.contains(document.activeElement) && document.activeElement !== selected) {
      selected.focus({ preventScroll: true });
    }
    return selected ? [[_(kHighlighted), languageOf(kHighlighted)], [selected.dataset.text, "fi"]] : [];
  }

  return {
    show(text) {
      const blocks = blocksOf(text);
      const answers = blocks.find(block => block.answers);
      const key = JSON.stringify(blocks.map(block => block.rows));
      const selected = answers ? answers.selected : -1;
      if (key !== shown.key) {
        asked = null;
        const focused = build(blocks);
        const chosen = select(selected);
        if (!focused) say([[blocks.map(block => block.rows.join(" ")).join("\n"), "fi"], ...chosen]);
      } else if (selected !== shown.selected) {
        const chosen = select(selected);
        if (!listHasFocus() && !(finishing && focusing)) say(chosen);
      }
      shown = { key, selected };
    },
    focus,
    // The end line is the page's words, in the language they show in.
    ended(line, lang) { say([[line, lang || pageLanguage()]]); },
  };
}
