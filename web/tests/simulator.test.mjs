// The simulator page in Chromium against the native programs: the same result
// file and the same final screen for fixed seeds, the window's keys, and bad
// form values refused next to their field.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  animationFrames, canvasPixels, downloadedBytes, limit, nativeRun, openBrowser, openPage,
  pixelsDifferingFrom, screenshotPath, serveSite, siteUrl,
} from "./support.mjs";

const defaults = {
  gas: "argon", molecules: 200, temperature: 300, "packing-fraction": 0.05, container: "cube",
  boundary: "walls", start: "random", velocities: "rms", collisions: "on", seed: 1,
  "molecules-as": "discs", histogram: "current", updates: 200,
};

// Runs of a fixed seed; half are set up through the form, half through a link.
const cases = [
  { name: "argon, the defaults, 40 updates", through: "form", options: { updates: 40 } },
  { name: "helium at 100 K in a sphere, dots, averaged histogram", through: "link",
    options: { gas: "helium", temperature: 100, molecules: 300, container: "sphere", "molecules-as": "dots",
      histogram: "average", seed: 5, updates: 12 } },
  { name: "666 nitrogen molecules, periodic lattice, traces, Gaussian", through: "form",
    options: { gas: "nitrogen", molecules: 666, boundary: "periodic", start: "lattice", "molecules-as": "traces",
      velocities: "gaussian", seed: -7, updates: 4 } },
  { name: "50 xenon molecules, all energy in one, dense", through: "link",
    options: { gas: "xenon", molecules: 50, velocities: "single", "packing-fraction": 0.2, seed: 11, updates: 30 } },
  // The volume by pressure, volume or density in everyday units, the temperature in degrees Celsius.
  { name: "neon at 27 °C and 2 bar", through: "form",
    options: { gas: "neon", molecules: 150, temperature: 27, "temperature-unit": "C", "volume-by": "pressure", pressure: 2,
      "pressure-unit": "bar", seed: 4, updates: 10 },
    native: { gas: "neon", molecules: 150, temperature: 300.15, pressure: "2bar", seed: 4, updates: 10 } },
  { name: "krypton in 50,000 nm³", through: "link",
    options: { gas: "krypton", "volume-by": "volume", volume: 50000, seed: 6, updates: 8 },
    native: { gas: "krypton", volume: 50000, seed: 6, updates: 8 } },
  { name: "helium at 0.05 mol/L", through: "form",
    options: { gas: "helium", "volume-by": "density", density: 0.05, seed: 8, updates: 8 },
    native: { gas: "helium", density: "0.05mol/L", seed: 8, updates: 8 } },
];

// The native options of a case: the page's, or those the case names, with
// the defaults' way of setting the volume replaced by its own.
function nativeOptions(setup) {
  if (!setup.native) return { ...defaults, ...setup.options };
  const options = { ...defaults, ...setup.native };
  delete options["packing-fraction"];
  return options;
}

async function fillForm(page, options) {
  const all = { ...defaults, ...options };
  if (all["volume-by"]) await page.selectOption("#volume-by", all["volume-by"]);
  for (const [name, value] of Object.entries(all)) {
    const field = page.locator("#" + name);
    if (!(await field.isVisible())) await field.evaluate((element, v) => { element.value = v; }, String(value));
    else if (await field.evaluate((element) => element.tagName === "SELECT")) await field.selectOption(String(value));
    else await field.fill(String(value));
  }
}

function linkTo(options) {
  const query = new URLSearchParams();
  for (const [name, value] of Object.entries({ ...defaults, ...options })) query.set(name, String(value));
  return siteUrl("index.html") + "?" + query.toString();
}

async function runToTheEnd(page, setup) {
  if (setup.through === "form") {
    await page.goto(siteUrl("index.html"));
    await page.waitForSelector("body[data-ready=true]");
    await fillForm(page, setup.options);
    await page.click("#run");
  } else {
    await page.goto(linkTo(setup.options));
  }
  // A short run may be over before it is looked at.
  await page.waitForSelector("body[data-state]");
  await page.keyboard.press("f");
  await page.waitForSelector("body[data-state=finished]", { timeout: 120000 });
}

describe("the simulator page", () => {
  let browser;
  before(async () => { browser = await openBrowser(); });
  after(async () => { await browser.close(); });

  for (const setup of cases) {
    test(`gives the native result file and final screen: ${setup.name}`, limit, async () => {
      const native = nativeRun(nativeOptions(setup));
      assert.deepEqual(native.result, native.simResult, "quendra and quendra-sim agree");
      const page = await openPage(browser);
      await runToTheEnd(page, setup);
      assert.equal(await page.textContent("#words"), "quendra-sim " + native.words);
      const result = await downloadedBytes(page, "#download");
      assert.equal(result.length, native.simResult.length);
      assert.ok(result.equals(native.simResult), "the downloaded QUENDRA.TMP is quendra-sim's, byte for byte");
      assert.equal(pixelsDifferingFrom(await canvasPixels(page), native.png), 0, "pixels differing from the native PNG");
      assert.ok((await downloadedBytes(page, "#download-summary")).equals(native.summary),
        "the table's CSV is quendra --summary's, byte for byte");
      assert.match(await page.textContent("#table"), /pressure from the virial/);
      assert.equal(await page.textContent("#table"), native.table,
        "the page's table is quendra's, error bars and all");
      if (setup === cases[0]) await page.screenshot({ path: screenshotPath("web-simulator.png") });
      assert.deepEqual(page.outside(), []);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test("pauses, steps one display cycle, changes pace and ends on Escape as the window does", limit, async () => {
    const options = { molecules: 120, seed: 3, updates: 0, "molecules-as": "dots" };
    const page = await openPage(browser);
    await page.goto(linkTo(options));
    await page.waitForFunction(() => Number(document.body.dataset.counted) >= 10);
    for (const [key, pace] of [["+", "2x"], ["-", "1x"], ["-", "1/2x"], ["f", "full speed"], ["f", "1/2x"]]) {
      await page.keyboard.press(key);
      await page.waitForSelector(`body[data-pace="${pace}"]`);
    }
    await page.keyboard.press("Space");
    await page.waitForSelector("body[data-state=paused]");
    const cycles = Number(await page.getAttribute("body", "data-cycles"));
    const screen = await canvasPixels(page);
    await animationFrames(page, 30);
    assert.equal(Number(await page.getAttribute("body", "data-cycles")), cycles, "nothing moves while paused");
    assert.ok((await canvasPixels(page)).equals(screen));

    await page.keyboard.press("ArrowRight");
    await page.waitForFunction((c) => Number(document.body.dataset.cycles) > c, cycles);
    await animationFrames(page, 30);
    assert.equal(Number(await page.getAttribute("body", "data-cycles")), cycles + 1, "Right steps one cycle");
    assert.equal(await page.getAttribute("body", "data-state"), "paused");

    await page.keyboard.press("Escape");
    await page.waitForSelector("body[data-state=finished]");
    const counted = Number(await page.getAttribute("body", "data-counted"));
    const result = await downloadedBytes(page, "#download");
    // Natively: Escape at the same key poll, the one after the last counted cycle.
    const native = nativeRun({ ...defaults, ...options }, ["--stop-after", String(counted + 1)]);
    assert.ok(result.equals(native.result), "the result file of a run ended by Escape");
    assert.ok((await downloadedBytes(page, "#download-summary")).equals(native.summary), "its CSV says it was cut short");
    assert.equal(pixelsDifferingFrom(await canvasPixels(page), native.png), 0);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("the on-screen buttons do what their keys do", limit, async () => {
    const page = await openPage(browser);
    await page.goto(linkTo({ molecules: 40, updates: 0 }));
    await page.waitForSelector("body[data-state=running]");
    await page.click("text=Pause / resume");
    await page.waitForSelector("body[data-state=paused]");
    await page.click("text=End (Escape)");
    await page.waitForSelector("body[data-state=finished]");
    await page.close();
  });

  const badValues = [
    ["temperature", "abc"], ["temperature", "-5"], ["molecules", "1000"], ["molecules", "0"],
    ["packing-fraction", "0.5"], ["seed", "40000"], ["updates", "2.5"], ["gas", "unobtainium"],
    ["pressure", "lots"], ["volume", "-3"], ["density", "0"], ["temperature", "-300", { "temperature-unit": "C" }],
  ];
  test("refuses a bad value with a message next to its field, and runs nothing", limit, async () => {
    const page = await openPage(browser);
    await page.goto(siteUrl("index.html"));
    await page.waitForSelector("body[data-ready=true]");
    for (const [name, value, units = {}] of badValues) {
      const volumeBy = ["pressure", "volume", "density"].includes(name) ? { "volume-by": name } : {};
      await fillForm(page, { ...volumeBy, ...units });
      if (name === "gas") {
        await page.locator("#gas").evaluate((select, v) => { select.add(new Option(v, v)); select.value = v; }, value);
      } else {
        await page.fill("#" + name, value);
      }
      await page.click("#run");
      const message = await page.textContent(`#${name}-message`);
      assert.match(message, new RegExp(`got '${value}'`), `${name} = ${value}: ${message}`);
      assert.equal(await page.getAttribute("#" + name, "aria-invalid"), "true");
      assert.equal(await page.evaluate((n) => document.activeElement.id, name), name, "the field has the focus");
      assert.match(await page.textContent("#status"), /^Not run/);
      assert.equal(await page.getAttribute("body", "data-state"), null, `${name} = ${value} started a run`);
      // The other fields stay clear.
      for (const other of ["temperature", "molecules", "seed"].filter((n) => n !== name)) {
        assert.equal(await page.textContent(`#${other}-message`), "");
      }
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("loads from a local server, with no request leaving the machine", limit, async () => {
    const server = await serveSite();
    try {
      const page = await openPage(browser, server.origin);
      await page.goto(server.origin + "/?molecules=60&updates=5&seed=2");
      await page.waitForSelector("body[data-state]");
      await page.keyboard.press("f");
      await page.waitForSelector("body[data-state=finished]");
      const result = await downloadedBytes(page, "#download");
      assert.ok(result.equals(nativeRun({ ...defaults, molecules: 60, updates: 5, seed: 2 }).simResult));
      assert.deepEqual(page.outside(), []);
      await page.close();
    } finally {
      await server.close();
    }
  });
});
