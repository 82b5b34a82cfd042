// What the lab page takes from the student and gives back: the own-gas form
// refuses what it cannot run, every bad field flagged at once, and never
// names a line of a script the student never saw; changes the gas could not
// run at a usable pace are refused before they act; the recorded points
// download as CSV; the link to a set-up starts that set-up; the presets come
// in the order a course meets them.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { downloadedBytes, limit, openBrowser, openPage, siteUrl } from "./support.mjs";

async function opened(browser, query = "") {
  const page = await openPage(browser);
  await page.goto(siteUrl("lab.html") + query);
  await page.waitForSelector("body[data-ready=true]");
  return page;
}

// Fills the own-gas form's fields (inputs and selects, by id) and starts it.
async function startOwn(page, fields) {
  for (const [id, value] of Object.entries(fields)) {
    if (await page.locator("#" + id).evaluate((e) => e.tagName === "SELECT")) await page.selectOption("#" + id, value);
    else await page.fill("#" + id, value);
  }
  await page.click("#own-start");
}

// The page answers: it draws two more animation frames.
const answering = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

const ownFields = ["own-molecules", "own-edge", "own-temperature", "own-second-molecules"];

describe("the lab page's inputs and outputs", () => {
  let browser;
  before(async () => { browser = await openBrowser(); });
  after(async () => { await browser.close(); });

  test("100,000 molecules are refused within a second, next to the field, and the page still answers", limit, async () => {
    const page = await opened(browser);
    await startOwn(page, { "own-molecules": "100000" });
    // The second is this test's own bound on waiting for the page's answer.
    await page.waitForFunction(() => document.getElementById("own-molecules-message").textContent !== "", null, { timeout: 1000 });
    assert.match(await page.textContent("#own-molecules-message"), /at most 5,000 molecules: the page simulates and draws every molecule/);
    assert.equal(await page.getAttribute("#own-molecules", "aria-invalid"), "true");
    await answering(page);
    assert.equal(await page.getAttribute("body", "data-loaded"), null, "no gas was set up");
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  const badForms = [
    { name: "every bad field at once", fill: { "own-molecules": "abc", "own-edge": "0.5", "own-temperature": "1e300" },
      second: "helium", extra: { "own-second-molecules": "-4" },
      messages: { "own-molecules": /whole number of molecules; got 'abc'/, "own-edge": /from 2 to 100 nm.*got '0.5'/,
        "own-temperature": /from 1 K to 10,000 K: hotter molecules need more collisions a frame.*got '1e300'/,
        "own-second-molecules": /at least 1 molecule/ } },
    { name: "no molecules", fill: { "own-molecules": "0" }, messages: { "own-molecules": /at least 1 molecule: an empty box measures nothing/ } },
    { name: "a fraction of a molecule", fill: { "own-molecules": "2.5" }, messages: { "own-molecules": /whole number of molecules; got '2.5'/ } },
    { name: "below absolute zero in Celsius", fill: { "own-temperature": "-300 C" }, messages: { "own-temperature": /from 1 K.*got '-300 C'/ } },
    { name: "too many in all", fill: { "own-molecules": "4000" }, second: "neon", extra: { "own-second-molecules": "1500" },
      messages: { "own-second-molecules": /at most 5,000 molecules in all/ } },
    { name: "too dense for the box", fill: { "own-molecules": "5000", "own-edge": "5" },
      messages: { "own-edge": /too small for these molecules: they would fill \d+ % of the box.*give at least [\d.]+ nm/ } },
  ];
  test("a bad own gas is refused, each bad field flagged next to it and the others left clear", limit, async () => {
    const page = await opened(browser);
    const good = { "own-molecules": "500", "own-edge": "20", "own-temperature": "300", "own-second-molecules": "200" };
    for (const form of badForms) {
      await startOwn(page, { ...good, "own-second": form.second || "", ...form.fill, ...form.extra });
      for (const id of ownFields) {
        const message = await page.textContent(`#${id}-message`);
        if (form.messages[id]) {
          assert.match(message, form.messages[id], `${form.name}: ${id}`);
          assert.equal(await page.getAttribute("#" + id, "aria-invalid"), "true", `${form.name}: ${id} flagged`);
        } else {
          assert.equal(message, "", `${form.name}: ${id} stays clear`);
        }
      }
      assert.doesNotMatch(await page.textContent("#lab-message"), /line \d/);
      assert.equal(await page.getAttribute("body", "data-loaded"), null, `${form.name}: no gas was set up`);
    }
    // Degrees Celsius are taken, and a good form starts its gas.
    await startOwn(page, { ...good, "own-temperature": "27 C", "own-second": "", "own-molecules": "300" });
    await page.waitForSelector("body[data-loaded='# your own gas']");
    await page.waitForFunction(() => /molecules300/.test(document.getElementById("readouts").textContent));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  const badActions = [
    ["wall-temperature", "1e300", "#heat", /from 1 K to 10,000 K/],
    ["wall-temperature", "1e-300", "#cool", /from 1 K to 10,000 K/],
    ["set-temperature", "1e300", "#rescale", /from 1 K to 10,000 K/],
    ["set-temperature", "9000", "#rescale", /would need about [\d,]+ events .* a frame; the page keeps a frame under 250,000/],
    ["piston-speed", "1e9", "#piston-in", /at most 1,000: faster, the piston outruns the molecules/],
    ["pump-rate", "1e15", "#pump-on", /at most 10,000/],
    ["hole-area", "1e6", "#hole-open", /the hole cannot be larger than its face/],
    ["piston-speed", "fast", "#piston-out", /a number above 0; got 'fast'/],
  ];
  test("changes the gas could not run at a usable pace are refused before they act", limit, async () => {
    const page = await opened(browser, "?preset=adiabatic");
    await page.waitForFunction(() => Number(document.body.dataset.points) >= 2, null, { timeout: 60000 });
    for (const [id, value, button, message] of badActions) {
      await page.fill("#" + id, value);
      await page.click(button);
      assert.match(await page.textContent(`#${id}-message`), message, `${id} = ${value}`);
      assert.equal(await page.getAttribute("#" + id, "aria-invalid"), "true");
    }
    // Nothing acted: the walls give no heat, and the gas goes on.
    const time = Number(await page.getAttribute("body", "data-time"));
    await page.waitForFunction((t) => Number(document.body.dataset.time) > t, time);
    const temperature = await page.evaluate(() => [...document.querySelectorAll("#readouts div")]
      .find((row) => row.firstChild.textContent === "temperature").lastChild.textContent);
    assert.ok(parseFloat(temperature) < 1000, `the gas stays near 300 K: ${temperature}`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("the recorded points show in a table and download as CSV", limit, async () => {
    const page = await opened(browser, "?preset=boyle");
    await page.waitForFunction(() => Number(document.body.dataset.points) >= 3, null, { timeout: 60000 });
    await page.click("#record");
    await page.waitForFunction(() => Number(document.body.dataset.time) > 0);
    const time = Number(await page.getAttribute("body", "data-time"));
    await page.waitForFunction((t) => Number(document.body.dataset.time) > t, time);
    await page.click("#record");
    assert.equal(await page.locator("#points tbody tr").count(), 2);
    const lines = (await downloadedBytes(page, "#download-points")).toString().trim().split("\n");
    assert.equal(lines[0], "time_s,temperature_K,temperature_error_K,volume_m3,pressure_Pa,pressure_error_Pa,molecules");
    assert.equal(lines.length, 3);
    const rows = lines.slice(1).map((line) => line.split(",").map(Number));
    const shown = await page.$$eval("#points tbody tr", (trs) => trs.map((tr) => [...tr.cells].map((c) => Number(c.textContent))));
    rows.forEach((row, i) => {
      assert.ok(row[0] > 0 && (i === 0 || row[0] > rows[i - 1][0]), "time goes on");
      assert.equal(row[6], 1000, "the molecules");
      assert.ok(Math.abs(row[1] - shown[i][1]) < 0.06, "the temperature the table shows");
      assert.ok(Math.abs(row[3] * 1e27 - shown[i][2]) < 1e-3 * shown[i][2], "the volume the table shows");
      assert.ok(row[4] > 0 && row[5] > 0 && row[5] < row[4], "a pressure with its error");
    });
    await page.click("#clear-points");
    assert.equal(await page.locator("#points tbody tr").count(), 0);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("the link to a set-up starts that set-up, units and pace included", limit, async () => {
    const page = await opened(browser);
    await page.selectOption("#unit-pressure", "atm");
    await startOwn(page, { "own-gas": "neon", "own-molecules": "321", "own-edge": "18", "own-second": "krypton",
      "own-second-molecules": "55" });
    await page.waitForSelector("body[data-loaded='# your own gas']");
    await page.selectOption("#pace", "2e-11");
    const link = await page.getAttribute("#share-link", "href");
    const copy = await opened(browser, link);
    await copy.waitForSelector("body[data-loaded='# your own gas']");
    for (const id of ["own-gas", "own-molecules", "own-edge", "own-second", "own-second-molecules", "unit-pressure", "pace"]) {
      assert.equal(await copy.inputValue("#" + id), await page.inputValue("#" + id), id);
    }
    await copy.waitForFunction(() => /molecules, neon and krypton321 and 55/.test(document.getElementById("readouts").textContent));
    await copy.close();

    await page.selectOption("#preset", "effusion");
    await page.click("#load");
    const presetLink = await page.getAttribute("#share-link", "href");
    assert.match(presetLink, /preset=effusion/);
    const preset = await opened(browser, presetLink);
    await preset.waitForSelector("body[data-loaded^='# Graham']");
    await preset.close();
    await page.close();
  });

  test("the presets come in the order a course meets them", limit, async () => {
    const page = await opened(browser);
    const names = await page.$$eval("#preset option", (options) => options.map((o) => o.value));
    const course = ["boyle", "charles", "gay-lussac", "adiabatic", "effusion", "mixture", "relaxation"].filter((n) => names.includes(n));
    assert.deepEqual(names.slice(0, course.length), course);
    assert.ok(course.length >= 6);
    await page.close();
  });
});
