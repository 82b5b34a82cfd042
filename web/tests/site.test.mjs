// The site folder as it is shipped: the pages alone with their licence and the
// notices of what they bundle, and no path of the machine that built them, in
// the text or in the WebAssembly inside the scripts.
import assert from "node:assert/strict";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, resolve } from "node:path";
import { test } from "node:test";
import { site } from "./support.mjs";

const source = process.env.QUENDRA_SOURCE ?? resolve(site, "..");

function filesUnder(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

// A file's text and, for a script with WebAssembly inside, the module's bytes.
function contents(path) {
  const text = readFileSync(path, "latin1");
  const modules = [...text.matchAll(/base64,([A-Za-z0-9+/=]{100,})/g)].map((m) =>
    Buffer.from(m[1], "base64").toString("latin1"));
  return [text, ...modules];
}

test("the site holds the pages, no build tree and no path of the build", () => {
  const files = filesUnder(site);
  const names = files.map((f) => f.slice(site.length + 1));
  for (const page of ["index.html", "lab.html", "quendra-web.js", "quendra-lab-web.js", "uPlot.iife.min.js",
    "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"]) {
    assert.ok(names.includes(page), `${page} is missing`);
  }
  for (const name of names) {
    assert.doesNotMatch(name, /(^|\/)(cmake\/|CMakeCache\.txt|CMakeFiles\/|Makefile$|build\.log$|screenshots\/)/, name);
  }
  for (const file of files) {
    for (const part of contents(file)) assert.ok(!part.includes(source), `${file} names ${source}`);
  }
});

test("the notices name every work the pages bundle, with its licence", () => {
  const notices = readFileSync(join(site, "THIRD-PARTY-NOTICES.txt"), "utf8");
  for (const [work, licence] of [["uPlot", "Leon Sorokin"], ["CLI11", "University of Cincinnati"],
    ["fast_float", "fast_float authors"], ["Emscripten", "Emscripten Authors"], ["musl", "Rich Felker"]]) {
    assert.ok(notices.includes(work) && notices.includes(licence), `${work}: ${licence}`);
  }
  assert.match(readFileSync(join(site, "LICENSE.txt"), "utf8"), /^MIT License/);
  // Every package the pages ship, at the version they ship (the test tools are
  // development dependencies and ship nothing).
  const shipped = JSON.parse(readFileSync(join(source, "web", "package.json"), "utf8")).dependencies;
  for (const [name, version] of Object.entries(shipped)) {
    assert.ok(notices.toLowerCase().includes(`${name} ${version}`.toLowerCase()),
      `the notices do not name ${name} ${version}`);
  }
});
