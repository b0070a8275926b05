// The time to the first frame that shows a picture, on localhost in headless
// Chromium: from the start of the navigation to the first animation frame
// after a picture was first drawn on the page's canvas (the quiz's intro as
// it shows it before its program is ready, or a program's own); and to the
// program's own first picture (put into a canvas by the program). Medians of
// 9 loads of each page, the pages taken in turns, each load in a fresh
// browser profile (nothing cached); each figure also as a ratio to the last
// page's.
//   node bench/web-first-frame.mjs NAME=FOLDER...
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";

const require = createRequire(new URL("../tests/web/package.json", import.meta.url));
const { default: puppeteer } = await import(require.resolve("puppeteer-core"));
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm", ".png": "image/png" };

function serve(folder) {
  const server = createServer((request, response) => {
    const name = new URL(request.url, "http://host").pathname.slice(1) || "index.html";
    try {
      const body = readFileSync(join(folder, name));
      response.writeHead(200, { "Content-Type": types[extname(name)] ?? "application/octet-stream" }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise(resolve => server.listen(0, "127.0.0.1", () => resolve(server)));
}

async function load(address) {
  const profile = mkdtempSync(join(tmpdir(), "first-frame-"));
  const flags = ["--headless=new", "--disable-gpu", "--no-first-run", ...(process.getuid() === 0 ? ["--no-sandbox"] : [])];
  const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", args: flags, userDataDir: profile });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    await page.evaluateOnNewDocument(() => {
      const prototype = CanvasRenderingContext2D.prototype, { putImageData, drawImage } = prototype;
      let frame, program;
      window.firstFrame = new Promise(resolve => { frame = resolve; });
      window.programPicture = new Promise(resolve => { program = resolve; });
      const drawn = canvas => { if (canvas.isConnected) requestAnimationFrame(() => frame(performance.now())); };
      prototype.putImageData = function (...args) {
        program(performance.now());
        const result = putImageData.apply(this, args);
        drawn(this.canvas);
        return result;
      };
      prototype.drawImage = function (...args) {
        const result = drawImage.apply(this, args);
        drawn(this.canvas);
        return result;
      };
    });
    await page.goto(address);
    return await page.evaluate(async () => ({ frame: await window.firstFrame, program: await window.programPicture }));
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const pages = [];
for (const argument of process.argv.slice(2)) {
  const [name, folder] = argument.split("=");
  const server = await serve(folder);
  pages.push({ name, server, address: `http://127.0.0.1:${server.address().port}/`, frames: [], programs: [] });
}
for (let n = 0; n < 9; ++n) {
  for (const page of pages) {
    const { frame, program } = await load(page.address);
    page.frames.push(frame);
    page.programs.push(program);
  }
}
for (const page of pages) page.server.close();
const last = pages.at(-1);
const shown = (value, anchor) => `${value.toFixed(0).padStart(5)} ms ${(value / anchor).toFixed(2).padStart(5)} x`;
for (const page of pages) {
  console.log(`${page.name.padEnd(10)} first frame ${shown(median(page.frames), median(last.frames))}` +
              `   the program's first picture ${shown(median(page.programs), median(last.programs))}`);
}
