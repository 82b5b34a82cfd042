// Both pages in both colour schemes, at a projector's 1024 x 768 and a full
// HD screen: no violation of the WCAG 2 A and AA rules axe-core checks, and
// on the lab page the gas, its readouts and a chart on the screen without
// scrolling; in full screen the gas, the readouts and the law panel.
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { after, before, describe, test } from "node:test";
import { limit, openBrowser, openPage, screenshotPath, siteUrl } from "./support.mjs";

const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");
const sizes = [{ width: 1024, height: 768 }, { width: 1920, height: 1080 }];
const pages = [
  { name: "simulator", url: "index.html?molecules=60&updates=3&seed=2", ready: "body[data-state=finished]" },
  { name: "lab", url: "lab.html?preset=mixture", ready: "body[data-points]:not([data-points='0'])" },
];

async function violations(page) {
  await page.addScriptTag({ path: axePath });
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] } });
    return result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).slice(0, 4).join("; ")})`);
  });
}

// The elements whose boxes are not wholly inside the viewport, with the page scrolled to the top.
function outsideViewport(page, selectors) {
  return page.evaluate((list) => list.filter((selector) => {
    const box = document.querySelector(selector).getBoundingClientRect();
    return box.width === 0 || box.left < 0 || box.top < 0 || box.right > window.innerWidth || box.bottom > window.innerHeight;
  }), selectors);
}

// The first chart the page shows: the law panel where the experiment has one.
const firstChart = (page) => page.evaluate(() => "#" + document.querySelector(".charts figure:not([hidden]) div[role=img]").id);

async function opened(browser, setup, size, projector) {
  const page = await openPage(browser, "", size);
  const [file, query] = setup.url.split("?");
  await page.goto(siteUrl(file) + "?" + query);
  await page.waitForSelector("body[data-ready=true]");
  if (projector) await page.click("#projector");
  await page.waitForSelector(setup.ready, { timeout: 60000 });
  return page;
}

describe("the pages' accessibility and layout", () => {
  let browser;
  before(async () => { browser = await openBrowser(); });
  after(async () => { await browser.close(); });

  for (const setup of pages) {
    for (const size of sizes) {
      for (const projector of [false, true]) {
        const scheme = projector ? "projector colours" : "plain colours";
        test(`the ${setup.name} page at ${size.width} x ${size.height} in ${scheme}`, limit, async () => {
          const page = await opened(browser, setup, size, projector);
          assert.equal(await page.evaluate(() => document.body.classList.contains("projector")), projector);
          assert.deepEqual(await violations(page), []);
          if (setup.name === "lab") {
            const chart = await firstChart(page);
            assert.deepEqual(await outsideViewport(page, ["#gas", "#readouts", chart]), [],
              `the gas, the readouts and a chart (${chart}) are on the screen`);
          }
          assert.deepEqual(page.errors, []);
          await page.close();
        });
      }
    }
  }

  test("full screen shows the gas, its readouts and the law panel at 1024 x 768", limit, async () => {
    const page = await opened(browser, { url: "lab.html?preset=boyle", ready: "body[data-points]:not([data-points='0'])" },
      sizes[0], false);
    await page.click("#fullscreen");
    await page.waitForSelector("body[data-fullscreen=true]");
    await page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === "view");
    assert.equal(await page.isVisible("#law-chart"), true, "Boyle's experiment has its law panel");
    await page.waitForFunction(() => Number(document.body.dataset.lawPoints) > 0);
    assert.deepEqual(await outsideViewport(page, ["#gas", "#readouts", "#law-chart"]), []);
    await page.screenshot({ path: screenshotPath("web-lab-full-screen.png") });
    await page.click("#fullscreen");
    await page.waitForSelector("body[data-fullscreen=false]");
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
