// The page's side of the program: the canvas it draws on, the keys and
// clicks it waits for, and the line that says it has ended.
"use strict";

function makePage(document) {
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d");
  const picture = context.createImageData(canvas.width, canvas.height);
  const ended = document.getElementById("ended");
  const buttons = document.getElementById("buttons");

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
    for (const element of document.body.children) {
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
    },
    programStarted() { ended.hidden = true; fit(); },
    programEnded(how) {
      events.length = 0;  // only a key or click from now on starts it again
      ended.textContent = `The program has ended${how ? ` (${how})` : ""}. Press a key or click to start it again.`;
      ended.hidden = false;
      fit();
    },
  };
}
