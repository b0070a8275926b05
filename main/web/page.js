// The page's side of the program: the canvas it draws on, the keys and
// clicks it waits for, and the line that says it has ended.
"use strict";

function makePage(document) {
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d");
  const picture = context.createImageData(canvas.width, canvas.height);
  const ended = document.getElementById("ended");
  const buttons = document.getElementById("buttons");
  const reader = makeReader(document);

  // Events wait here until the program takes them; a program waiting for
  // one is woken by the first to come.
  const events = [];
  let wake = null;
  function queue(event) {
    events.push(event);
    if (wake) {
      const resume = wake;
      wake = null;
      resume();
    }
  }

  const kShift = 1, kCtrl = 2, kAlt = 4;  // the bits the back end reads (web_backend.cpp)
  function keyEvent(key, modifiers) {
    const characters = [...key];
    const character = characters.length === 1 ? characters[0].codePointAt(0) : 0;
    return { key, character, modifiers };
  }

  // The browser keeps its own shortcuts (reload, tabs, menus, full screen,
  // its tools); the program still sees the key, as a PC would.
  function isBrowserShortcut(e) {
    return e.ctrlKey || e.metaKey || e.altKey || e.key === "F5" || e.key === "F11" || e.key === "F12";
  }

  document.addEventListener("keydown", e => {
    // AltGr types characters; where it is reported as Ctrl and Alt, both go.
    const altGraph = e.getModifierState("AltGraph");
    const modifiers = (e.shiftKey ? kShift : 0) |
                      (e.ctrlKey && !altGraph ? kCtrl : 0) |
                      (e.altKey && !altGraph ? kAlt : 0);
    if (!altGraph && !isBrowserShortcut(e)) e.preventDefault();
    if (!buttons.hidden) {
      buttons.hidden = true;  // someone has a keyboard
      fit();
    }
    queue(keyEvent(e.key, modifiers));
  });

  // The touch buttons send the keys they name.
  for (const button of buttons.querySelectorAll("button")) {
    button.addEventListener("click", e => {
      e.stopPropagation();
      queue(keyEvent(button.dataset.key, 0));
      canvas.focus();
    });
  }
  document.addEventListener("click", () => {
    canvas.focus();
    queue({ key: "", character: 0, modifiers: 0 });
  });

  // The largest whole-number scale at which the picture and the lines
  // around it fit the window.
  function outerHeight(element) {
    if (element.hidden) return 0;
    const style = window.getComputedStyle(element);
    return element.offsetHeight + parseFloat(style.marginTop) + parseFloat(style.marginBottom);
  }
  function fit() {
    let around = 0;
    for (const element of canvas.parentElement.children) {
      if (element !== canvas && element.tagName !== "SCRIPT") around += outerHeight(element);
    }
    const scale = Math.max(1, Math.floor(Math.min(window.innerWidth / canvas.width,
                                                  (window.innerHeight - around) / canvas.height)));
    canvas.style.width = canvas.width * scale + "px";
    canvas.style.height = canvas.height * scale + "px";
  }
  window.addEventListener("resize", fit);
  fit();
  canvas.focus();

  return {
    nextEvent() {
      if (events.length) return Promise.resolve();
      return new Promise(resolve => { wake = resolve; });
    },
    takeEvent() { return events.shift(); },
    showPicture(rgba) {
      picture.data.set(rgba);
      context.putImageData(picture, 0, 0);
      document.getElementById("loading").hidden = true;
    },
    showText(text) { reader.show(text); },
    programStarted() { ended.hidden = true; fit(); },
    programEnded(how) {
      events.length = 0;  // only a key or click from now on starts it again
      ended.textContent = `The program has ended${how ? ` (${how})` : ""}. Press a key or click to start it again.`;
      ended.hidden = false;
      reader.ended(ended.textContent);
      fit();
    },
  };
}

// ---- The screen read aloud ---------------------------------------------------
// What the canvas shows, as text for screen readers, in reading order and in
// Finnish: each run of rows as a paragraph, and a run of numbered rows ("1.
// ...") as the answers, a list box whose selected option is the row in a
// colour of its own (the highlight). A new screen, a new highlight and the
// end are spoken through a polite live region.
function makeReader(document) {
  const region = document.getElementById("screen-text");
  const spoken = document.getElementById("spoken");
  let shown = { key: "", selected: -1 };

  // The screen dump's form: 30 rows of text, an empty line, 30 rows of colours.
  function blocksOf(text) {
    const lines = text.split("\n");
    const rows = lines.slice(0, 30), colours = lines.slice(31, 61);
    const blocks = [];
    let block = null;
    rows.forEach((row, n) => {
      const words = row.replace(/\s+/g, " ").trim();
      if (!words) { block = null; return; }
      const kind = /^\d\. /.test(words) ? "answers" : "text";
      if (!block || block.kind !== kind) blocks.push(block = { kind, rows: [], colours: [] });
      block.rows.push(words);
      block.colours.push(colours[n][[...row].findIndex(c => c !== " ")]);
    });
    return blocks;
  }
  // The one answer in a colour the others do not have; none otherwise.
  function highlighted(block) {
    const count = colour => block.colours.filter(c => c === colour).length;
    return block.rows.length > 1 ? block.colours.findIndex(c => count(c) === 1) : -1;
  }

  function say(text, lang) {
    spoken.replaceChildren(Object.assign(document.createElement("span"), { lang, textContent: text }));
  }

  function build(blocks) {
    region.replaceChildren();
    let labelId = null;
    blocks.forEach((block, n) => {
      if (block.kind === "text") {
        const paragraph = document.createElement("p");
        paragraph.id = labelId = `screen-text-${n}`;
        paragraph.textContent = block.rows.join(" ");
        region.append(paragraph);
        return;
      }
      const list = document.createElement("div");
      list.setAttribute("role", "listbox");
      if (labelId) list.setAttribute("aria-labelledby", labelId);
      for (const row of block.rows) {
        const option = document.createElement("div");
        option.setAttribute("role", "option");
        option.textContent = row;
        list.append(option);
      }
      region.append(list);
    });
  }

  function select(index) {
    const options = region.querySelectorAll("[role=option]");
    options.forEach((option, n) => option.setAttribute("aria-selected", String(n === index)));
    return options[index]?.textContent ?? "";
  }

  return {
    show(text) {
      const blocks = blocksOf(text);
      const answers = blocks.find(block => block.kind === "answers");
      const key = JSON.stringify(blocks.map(block => block.rows));
      const selected = answers ? highlighted(answers) : -1;
      if (key !== shown.key) {
        build(blocks);
        const chosen = select(selected);
        say(blocks.map(block => block.rows.join(" ")).join("\n") + (chosen ? `\n${chosen}` : ""), "fi");
      } else if (selected !== shown.selected) {
        say(select(selected), "fi");
      }
      shown = { key, selected };
    },
    ended(line) { say(line, document.documentElement.lang); },
  };
}

// ---- Starting the program ----------------------------------------------------
// Loads the program onto the page. Where it cannot start, the page says why
// and what to do, in place of the keys and buttons it would have taken.
function startQuiz(document) {
  const location = document.defaultView.location, navigator = document.defaultView.navigator;
  function fail(reason) {
    for (const id of ["loading", "keys", "ended", "buttons"]) document.getElementById(id).hidden = true;
    const line = document.getElementById("failure");
    line.textContent = reason;
    line.hidden = false;
  }
  const notDownloaded = "The quiz's program could not be downloaded whole. Check the connection and " +
                        "reload the page; if this goes on, the site lacks a file of it (quiz.js or quiz.wasm).";
  if (typeof WebAssembly !== "object") {
    return fail("This browser lacks WebAssembly, which the quiz runs on. Open the page in a browser that has it: any current one does.");
  }
  if (location.protocol === "file:") {
    return fail("The quiz cannot start from a file opened in the browser: the browser loads its program only from " +
                "a web server. Serve this folder with one (python3 -m http.server, for one) and open its address.");
  }
  if (typeof createQuiz !== "function") return fail(notDownloaded);
  createQuiz({ page: makePage(document) }).catch(() => fail(notDownloaded));
  // Kept for offline visits and for installing as an app; the page works without it.
  navigator.serviceWorker?.register("sw.js").catch(() => {});
}
