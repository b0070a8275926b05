// The time to the first frame that shows the program's picture, on
// localhost in headless Chromium: from the start of the navigation to the
// first animation frame after the first picture was put on a canvas. Medians
// of 9 loads, each in a fresh browser profile (nothing cached).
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

async function firstFrame(address) {
  const profile = mkdtempSync(join(tmpdir(), "first-frame-"));
  const flags = ["--headless=new", "--disable-gpu", "--no-first-run", ...(process.getuid() === 0 ? ["--no-sandbox"] : [])];
  const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", args: flags, userDataDir: profile });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    await page.evaluateOnNewDocument(() => {
      const put = CanvasRenderingContext2D.prototype.putImageData;
      window.firstFrame = new Promise(resolve => {
        CanvasRenderingContext2D.prototype.putImageData = function (...args) {
          requestAnimationFrame(() => resolve(performance.now()));
          return put.apply(this, args);
        };
      });
    });
    await page.goto(address);
    return await page.evaluate(() => window.firstFrame);
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const rows = [];
for (const argument of process.argv.slice(2)) {
  const [name, folder] = argument.split("=");
  const server = await serve(folder);
  const times = [];
  for (let n = 0; n < 9; ++n) times.push(await firstFrame(`http://127.0.0.1:${server.address().port}/`));
  server.close();
  rows.push([name, median(times)]);
}
for (const [name, time] of rows) {
  console.log(`${name.padEnd(14)} first frame ${time.toFixed(0).padStart(5)} ms  ${(time / rows.at(-1)[1]).toFixed(2)} x`);
}
