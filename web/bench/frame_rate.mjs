// Frames per second of the two pages in headless Chromium, counted with
// requestAnimationFrame over ten seconds: the simulator page with 666
// molecules as discs, and the lab page with 2,000 molecules. A frame counts
// as dropped when it came more than 1.5 display periods after the one before.
//   QUENDRA_CHROMIUM=/usr/bin/chromium QUENDRA_SITE=build-web node web/bench/frame_rate.mjs
import { openBrowser, openPage, siteUrl } from "../tests/support.mjs";

const seconds = Number(process.env.QUENDRA_SECONDS || 10);

async function measure(page) {
  return page.evaluate((span) => new Promise((done) => {
    const times = [];
    const tick = (t) => {
      times.push(t);
      if (t - times[0] < span * 1000) requestAnimationFrame(tick);
      else done(times);
    };
    requestAnimationFrame(tick);
  }), seconds).then((times) => {
    const gaps = times.slice(1).map((t, i) => t - times[i]);
    const sorted = [...gaps].sort((a, b) => a - b);
    const period = sorted[Math.floor(sorted.length / 2)];
    return {
      fps: (gaps.length / ((times.at(-1) - times[0]) / 1000)).toFixed(1),
      displayPeriodMs: period.toFixed(2),
      dropped: gaps.filter((g) => g > 1.5 * period).length,
      longestMs: sorted.at(-1).toFixed(1),
      frames: gaps.length,
    };
  });
}

const browser = await openBrowser();
try {
  const simulator = await openPage(browser);
  await simulator.goto(siteUrl("index.html") + "?molecules=666&molecules-as=discs&updates=0&seed=1");
  await simulator.waitForFunction(() => Number(document.body.dataset.cycles) > 30);
  const before = Number(await simulator.getAttribute("body", "data-cycles"));
  const sim = await measure(simulator);
  const after = Number(await simulator.getAttribute("body", "data-cycles"));
  console.log(`simulator page, 666 molecules as discs: ${sim.fps} frames/s over ${sim.frames} frames ` +
    `(display period ${sim.displayPeriodMs} ms), ${sim.dropped} dropped, longest gap ${sim.longestMs} ms, ` +
    `${((after - before) / seconds).toFixed(1)} display cycles/s at pace ${await simulator.getAttribute("body", "data-pace")}`);

  const lab = await openPage(browser);
  await lab.goto(siteUrl("lab.html"));
  await lab.waitForSelector("body[data-ready=true]");
  await lab.fill("#own-molecules", "2000");
  await lab.fill("#own-edge", "40");
  await lab.click("#own-start");
  await lab.waitForFunction(() => Number(document.body.dataset.points) >= 3);
  const labRate = await measure(lab);
  console.log(`lab page, 2000 molecules: ${labRate.fps} frames/s over ${labRate.frames} frames ` +
    `(display period ${labRate.displayPeriodMs} ms), ${labRate.dropped} dropped, longest gap ${labRate.longestMs} ms, ` +
    `the page's own work ${await lab.getAttribute("body", "data-work-ms")} ms a frame`);
} finally {
  await browser.close();
}
