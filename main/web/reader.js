// The screen as screen readers meet it on the page (page.js hands it the
// program's reading of each new screen).
"use strict";

// ---- The screen read aloud ---------------------------------------------------
// What the canvas shows, as text for screen readers, in reading order and in
// Finnish, as the program reads it: each run of rows as a paragraph, and a
// run of answer rows as a list box whose selected option is the highlighted
// answer. Activating an option (a screen reader's click, a double tap)
// chooses it as its digit does, and the list box takes the focus, its active
// option the selected one. A new screen, a new highlight and the end are
// spoken through a polite live region, which empties once it has spoken, so
// that a reader going through the page meets each text once.
const kSpokenFor = 1500;  // milliseconds

function makeReader(document, { choose, leave }) {
  const region = document.getElementById("screen-text");
  const spoken = document.getElementById("spoken");
  let shown = { key: "", selected: -1 };
  let silence = null;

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

  function say(text, lang) {
    clearTimeout(silence);
    spoken.replaceChildren(Object.assign(document.createElement("span"), { lang, textContent: text }));
    silence = setTimeout(() => spoken.replaceChildren(), kSpokenFor);
  }

  function listOf(rows, labelId) {
    const list = document.createElement("div");
    list.id = "answers";
    list.setAttribute("role", "listbox");
    list.tabIndex = -1;  // reached by a reader or a click, not by Tab: the picture is the stop
    if (labelId) list.setAttribute("aria-labelledby", labelId);
    for (const row of rows) {
      const option = document.createElement("div");
      option.setAttribute("role", "option");
      option.id = `answer-${row[0]}`;
      option.textContent = row;
      option.addEventListener("click", e => {
        e.stopPropagation();
        list.focus();
        choose(row[0]);
      });
      list.append(option);
    }
    return list;
  }

  function build(blocks) {
    const hadFocus = region.contains(document.activeElement);
    region.replaceChildren();
    let labelId = null;
    blocks.forEach((block, n) => {
      if (block.answers) {
        region.append(listOf(block.rows, labelId));
        return;
      }
      const paragraph = document.createElement("p");
      paragraph.id = labelId = `screen-text-${n}`;
      paragraph.textContent = block.rows.join(" ");
      region.append(paragraph);
    });
    // The focus stays with the answers from one question to the next.
    if (!hadFocus) return;
    const list = document.getElementById("answers");
    if (list) list.focus();
    else leave();
  }

  function select(index) {
    const list = document.getElementById("answers");
    if (!list) return "";
    const options = list.querySelectorAll("[role=option]");
    options.forEach((option, n) => option.setAttribute("aria-selected", String(n === index)));
    if (options[index]) list.setAttribute("aria-activedescendant", options[index].id);
    else list.removeAttribute("aria-activedescendant");
    return options[index]?.textContent ?? "";
  }

  return {
    show(text) {
      const blocks = blocksOf(text);
      const answers = blocks.find(block => block.answers);
      const key = JSON.stringify(blocks.map(block => block.rows));
      const selected = answers ? answers.selected : -1;
      if (key !== shown.key) {
        build(blocks);
        const chosen = select(selected);
        say(blocks.map(block => block.rows.join(" ")).join("\n") + (chosen ? `\n${chosen}` : ""), "fi");
      } else if (selected !== shown.selected) {
        say(select(selected), "fi");
      }
      shown = { key, selected };
    },
    ended(line, lang) { say(line, lang || document.documentElement.lang); },
  };
}
