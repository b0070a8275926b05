// The page's side for the back end's tests under node: the events come from
// a script, one batch each time the program waits for one, and what the
// program tells the page is kept for the test to read.
Module.page = {
  waiting: [],
  script: [],
  started: 0,
  ended: 0,
  lastPicture: null,
  lastText: null,
  endedHow: null,
  nextEvent() {
    if (this.waiting.length) return Promise.resolve();
    const batch = this.script.shift();
    if (!batch) return Promise.reject(new Error("the program waits for an event the test never sends"));
    return new Promise(resolve => setTimeout(() => { this.waiting.push(...batch); resolve(); }, 0));
  },
  takeEvent() { return this.waiting.shift(); },
  showPicture(rgba) { this.lastPicture = rgba.slice(); },
  showText(text) { this.lastText = text; },
  programStarted() { this.started += 1; },
  // The run has ended, and with it this instance of the program: the test
  // checks what follows and ends the process with its status.
  programEnded(how) {
    this.ended += 1;
    this.endedHow = how;
    process.exit(Module._checks_after_end());
  },
};
