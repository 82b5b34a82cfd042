// The lab page in Chromium: every preset runs, its charts show data and its
// CSV is the one `quendra lab` writes; the controls act on the gas, every
// control is reached by the keyboard and named for a screen reader, and no
// request leaves the machine.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { readdirSync } from "node:fs";
import { downloadedBytes, experiments, limit, nativeLab, openBrowser, openPage, screenshotPath, siteUrl } from "./support.mjs";

const presets = readdirSync(experiments).filter((f) => f.endsWith(".txt")).map((f) => f.slice(0, -4));

const number = (page, name) => page.evaluate((n) => Number(document.body.dataset[n]), name);

async function started(page, preset) {
  await page.goto(siteUrl("lab.html"));
  await page.waitForSelector("body[data-ready=true]");
  await page.selectOption("#preset", preset);
  await page.click("#load");
  await page.waitForFunction(() => Number(document.body.dataset.points) >= 5, null, { timeout: 60000 });
}

describe("the lab page", () => {
  let browser;
  before(async () => { browser = await openBrowser(); });
  after(async () => { await browser.close(); });

  for (const preset of presets) {
    test(`runs the ${preset} preset and charts its pressure and speeds`, limit, async () => {
      const page = await openPage(browser);
      await started(page, preset);
      assert.equal(await page.textContent("#lab-message"), "");
      const charts = await page.evaluate(() => {
        const { pressure, speed } = window.labCharts;
        return { times: pressure.data[0], pressures: pressure.data[1], measured: speed.data[1], expected: speed.data[2] };
      });
      assert.ok(charts.times.length >= 5);
      assert.ok(charts.pressures.every((p) => Number.isFinite(p) && p > 0), "pressures are positive numbers");
      for (let i = 1; i < charts.times.length; ++i) assert.ok(charts.times[i] > charts.times[i - 1], "time goes on");
      const share = (list) => list.reduce((a, b) => a + b, 0);
      assert.ok(Math.abs(share(charts.measured) - 1) < 1e-9, "the histogram holds every molecule");
      assert.ok(share(charts.expected) > 0.9, "the Maxwell-Boltzmann curve is drawn");
      assert.match(await page.textContent("#readouts"), /temperature.*K/);
      const energies = await page.evaluate(() => window.labCharts.energy.data);
      assert.ok(Math.abs(share(energies[1]) - 1) < 1e-9 && Math.abs(share(energies[2]) - 1) < 1e-6,
        "the kinetic-energy histogram holds every molecule, against the whole Maxwell-Boltzmann law");
      if (preset === "mixture") {
        assert.match(await page.textContent("#readouts"), /temperature, helium.*temperature, xenon/);
        await page.screenshot({ path: screenshotPath("web-lab.png") });
      }

      // Run to the end at the fastest pace: the CSV is quendra lab's, byte for byte.
      await page.selectOption("#pace", "1e-8");
      await page.waitForSelector("body[data-ended=true]", { timeout: 180000 });
      const csv = await downloadedBytes(page, "#download-csv");
      const native = nativeLab(preset);
      assert.equal(csv.toString().split("\n").length, native.csv.toString().split("\n").length, "rows");
      assert.ok(csv.equals(native.csv), `the page's CSV of ${preset} is quendra lab's, byte for byte`);
      const stages = await downloadedBytes(page, "#download-stages");
      assert.ok(stages.equals(native.stages), `the page's stages CSV of ${preset} is quendra lab's, byte for byte`);
      // The stages table shows them all, and the law panel draws their points.
      assert.equal(await page.locator("#stages tbody tr").count(), native.stages.toString().trim().split("\n").length - 1);
      assert.equal(await page.isVisible("#law-figure"), true, "the law panel is shown");
      await page.waitForFunction(() => Number(document.body.dataset.lawPoints) > 0);
      assert.deepEqual(page.outside(), []);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test("the controls act on the gas: heat, piston, pump, hole, tag, units, pause", limit, async () => {
    const page = await openPage(browser);
    await page.goto(siteUrl("lab.html"));
    await page.waitForSelector("body[data-ready=true]");
    await page.selectOption("#own-second", "helium");
    await page.fill("#own-molecules", "300");
    await page.click("#own-start");
    await page.waitForFunction(() => Number(document.body.dataset.points) >= 3);
    const readout = (name) => page.evaluate((n) => {
      for (const row of document.querySelectorAll("#readouts div")) {
        if (row.firstChild.textContent === n) return row.lastChild.textContent;
      }
      return "";
    }, name);
    const molecules = async () => Number(await readout("molecules"));
    assert.equal(await molecules(), 500);

    await page.fill("#pump-rate", "5000");
    await page.click("#pump-on");
    await page.waitForFunction(() => Number([...document.querySelectorAll("#readouts div")]
      .find((row) => row.firstChild.textContent === "molecules").lastChild.textContent) > 520);
    await page.click("#pump-off");

    await page.fill("#wall-temperature", "900");
    await page.click("#heat");
    await page.waitForFunction(() => parseFloat([...document.querySelectorAll("#readouts div")]
      .find((row) => row.firstChild.textContent === "temperature").lastChild.textContent) > 400, null, { timeout: 60000 });

    await page.click("#tag");
    await page.click("#hole-open");
    assert.equal(await page.textContent("#lab-message"), "");
    await page.click("#hole-close");

    const volume = parseFloat(await readout("volume"));
    await page.fill("#piston-speed", "200");
    await page.click("#piston-in");
    await page.waitForFunction((v) => parseFloat([...document.querySelectorAll("#readouts div")]
      .find((row) => row.firstChild.textContent === "volume").lastChild.textContent) < 0.9 * v, volume, { timeout: 60000 });
    await page.click("#piston-stop");

    await page.fill("#hole-area", "zero");
    await page.click("#hole-open");
    assert.match(await page.textContent("#hole-area-message"), /a number above 0; got 'zero'/);
    assert.equal(await page.getAttribute("#hole-area", "aria-invalid"), "true");

    await page.selectOption("#unit-pressure", "atm");
    await page.selectOption("#unit-temperature", "C");
    await page.waitForFunction(() => document.querySelector("#readouts").textContent.includes("atm") &&
      document.querySelector("#readouts").textContent.includes("°C"));

    await page.click("#pause");
    const time = await number(page, "time");
    await page.evaluate(() => new Promise((done) => { let n = 20; const f = () => (--n ? requestAnimationFrame(f) : done()); requestAnimationFrame(f); }));
    assert.equal(await number(page, "time"), time, "a paused gas stands still");
    await page.click("#projector");
    assert.equal(await page.getAttribute("#projector", "aria-pressed"), "true");
    assert.ok(await page.evaluate(() => document.body.classList.contains("projector")));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("every control is reached with Tab and has a name for a screen reader", limit, async () => {
    const page = await openPage(browser);
    await page.goto(siteUrl("lab.html"));
    await page.waitForSelector("body[data-ready=true]");
    const controls = await page.evaluate(() => [...document.querySelectorAll("main button, main input, main select")]
      .filter((c) => c.offsetParent !== null).map((c) => ({ id: c.id, name: c.getAttribute("aria-label") || (c.labels && c.labels.length ? c.labels[0].textContent : c.textContent).trim() })));
    for (const control of controls) assert.ok(control.id && control.name.length > 2, `${control.id} is named`);
    const reached = new Set();
    for (let i = 0; i < controls.length + 10; ++i) {
      await page.keyboard.press("Tab");
      reached.add(await page.evaluate(() => document.activeElement.id));
    }
    for (const control of controls) assert.ok(reached.has(control.id), `Tab reaches ${control.id}`);
    assert.ok(await page.getAttribute("#gas", "aria-label"));
    await page.close();
  });
});
