// What the browser tests share: Debian's Chromium driven headless, a guard on
// every request a page makes, a local server, the native programs, and the
// canvas against a PNG.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, mkdirSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join, extname, resolve, sep } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import pngjs from "pngjs";

export const site = process.env.QUENDRA_SITE;
export const quendra = process.env.QUENDRA;
export const quendraSim = process.env.QUENDRA_SIM;
export const siteUrl = (page) => pathToFileURL(join(site, page)).href;

export async function openBrowser() {
  return chromium.launch({
    executablePath: process.env.QUENDRA_CHROMIUM,
    headless: true,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
}

// A page whose requests are all recorded; `outside()` lists those that would
// leave the machine (anything but the page's folder, the local server, and
// data or blob addresses).
export async function openPage(browser, localOrigin = "", viewport = { width: 1280, height: 800 }) {
  const context = await browser.newContext({ acceptDownloads: true, viewport });
  const page = await context.newPage();
  const requests = [];
  const errors = [];
  page.on("request", (request) => requests.push(request.url()));
  page.on("pageerror", (error) => errors.push(error.message));
  page.outside = () => requests.filter((url) => !(url.startsWith("file://") || url.startsWith("data:") ||
    url.startsWith("blob:") || (localOrigin !== "" && url.startsWith(localOrigin + "/"))));
  page.errors = errors;
  return page;
}

// The site served on the loopback address; close() stops it.
export async function serveSite() {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png" };
  const server = createServer((request, response) => {
    const path = resolve(site, "." + decodeURIComponent(new URL(request.url, "http://x").pathname));
    let file = path;
    try {
      if (statSync(file).isDirectory()) file = join(file, "index.html");
      if (!(file + sep).startsWith(resolve(site) + sep) && file !== resolve(site)) throw new Error("outside");
      const body = readFileSync(file);
      response.writeHead(200, { "content-type": types[extname(file)] || "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return { origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((done) => { server.close(done); server.closeAllConnections(); }) };
}

// Each test fails, rather than hangs, when what it waits for never comes.
export const limit = { timeout: 240000 };

export function scratch() {
  const path = mkdtempSync(join(tmpdir(), "quendra-web-test-"));
  return { path, remove: () => rmSync(path, { recursive: true, force: true }) };
}

// The native front end, headless, with the page's options: its result file,
// final screen, summary (--summary) and the words it gave the simulator; and, for a run that ends
// by itself, the simulator's own result file from those words.
export function nativeRun(options, extra = []) {
  const limit = { timeout: 120000 };
  const where = scratch();
  try {
    const args = [];
    for (const [name, value] of Object.entries(options)) args.push("--" + name, String(value));
    const out = execFileSync(quendra, ["--headless", "--png", "final.png", "--summary", "summary.csv", ...args, ...extra],
      { cwd: where.path, encoding: "latin1", stdio: ["ignore", "pipe", "pipe"], ...limit });
    const words = /^quendra-sim (.*)$/m.exec(out)[1];
    // The table follows the line of words.
    const table = out.slice(out.indexOf("\n") + 1);
    const result = readFileSync(join(where.path, "QUENDRA.TMP"));
    const png = readFileSync(join(where.path, "final.png"));
    const summary = readFileSync(join(where.path, "summary.csv"));
    if (extra.length > 0) return { words, result, png, summary };
    mkdirSync(join(where.path, "sim"));
    execFileSync(quendraSim, words.split(" "), { cwd: join(where.path, "sim"), stdio: "ignore", ...limit });
    const simResult = readFileSync(join(where.path, "sim", "QUENDRA.TMP"));
    return { words, result, simResult, png, table, summary };
  } finally {
    where.remove();
  }
}

// The shipped experiments, the lab page's presets.
export const experiments = join(fileURLToPath(new URL("../../docs/experiments", import.meta.url)));

// `quendra lab` on a shipped experiment: the CSVs of its frames and its stages.
export function nativeLab(preset) {
  const where = scratch();
  try {
    execFileSync(quendra, ["lab", join(experiments, preset + ".txt"), "--csv", "lab.csv", "--stages", "stages.csv"],
      { cwd: where.path, stdio: "ignore", timeout: 120000 });
    return { csv: readFileSync(join(where.path, "lab.csv")), stages: readFileSync(join(where.path, "stages.csv")) };
  } finally {
    where.remove();
  }
}

// The canvas's pixels as RGBA bytes.
export async function canvasPixels(page, selector = "#screen") {
  const encoded = await page.evaluate((which) => {
    const canvas = document.querySelector(which);
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(text);
  }, selector);
  return Buffer.from(encoded, "base64");
}

// How many pixels of the canvas differ from the PNG (its size must match).
export function pixelsDifferingFrom(pixels, pngBytes) {
  const png = pngjs.PNG.sync.read(pngBytes);
  if (png.width * png.height * 4 !== pixels.length) return -1;
  let differing = 0;
  for (let i = 0; i < pixels.length; i += 4) {
    if (pixels[i] !== png.data[i] || pixels[i + 1] !== png.data[i + 1] || pixels[i + 2] !== png.data[i + 2] ||
        pixels[i + 3] !== png.data[i + 3]) ++differing;
  }
  return differing;
}

// Resolves after the page has drawn `count` more animation frames.
export function animationFrames(page, count) {
  return page.evaluate((n) => new Promise((done) => {
    const next = () => (--n <= 0 ? done() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }), count);
}

export async function downloadedBytes(page, selector) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click(selector)]);
  return readFileSync(await download.path());
}

// Where the tests leave their screenshots: docs/ when asked, else beside the
// WebAssembly build, out of the site.
export function screenshotPath(name) {
  const folder = process.env.QUENDRA_SCREENSHOTS || join(site, "..", "build-wasm", "screenshots");
  mkdirSync(folder, { recursive: true });
  return join(folder, name);
}
