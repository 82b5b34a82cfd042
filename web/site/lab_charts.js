// The lab page's charts, in the page's colours (plain or projector): pressure
// against time, the speeds and the kinetic energies against Maxwell-Boltzmann.
"use strict";

const labCharts = (() => {
  const kB = 1.380649e-23;

  function colours() {
    return document.body.classList.contains("projector")
      ? { axis: "#ffffff", grid: "rgba(255,255,255,0.3)", first: "#7cc0ff", firstFill: "rgba(124,192,255,0.35)",
        theory: "#ff8a80", second: "#a5e89a", secondFill: "rgba(165,232,154,0.35)", secondTheory: "#e6b3ff",
        third: "#ffcc80", fourth: "#d0d0d0" }
      : { axis: "#1b1b1b", grid: "rgba(0,0,0,0.12)", first: "#0b5cad", firstFill: "rgba(11,92,173,0.35)",
        theory: "#b00020", second: "#2e7d32", secondFill: "rgba(46,125,50,0.35)", secondTheory: "#6a1b9a",
        third: "#a65c00", fourth: "#555555" };
  }

  // As wide as the chart's column, and low enough that the gas, its readouts
  // and a chart share one screen.
  function size(element) {
    const width = Math.max(260, Math.min(element.parentElement.clientWidth || 480, 900));
    return { width, height: Math.round(Math.min(width * 0.5, Math.max(140, window.innerHeight * 0.26))) };
  }

  function axes(c, x, y) {
    return [{ label: x, stroke: c.axis, grid: { stroke: c.grid }, ticks: { stroke: c.grid } },
      { label: y, size: 64, stroke: c.axis, grid: { stroke: c.grid }, ticks: { stroke: c.grid } }];
  }

  function pressure(box, data, timeUnit, pressureUnit) {
    const c = colours();
    return new uPlot({
      ...size(box), scales: { x: { time: false } }, legend: { live: false },
      axes: axes(c, "time (" + timeUnit + ")", "pressure (" + pressureUnit + ")"),
      series: [{ label: "time" }, { label: "pressure", stroke: c.first, width: 2 },
        { label: "− error", stroke: c.firstFill }, { label: "+ error", stroke: c.firstFill }],
      bands: [{ series: [3, 2], fill: c.firstFill }],
    }, data, box);
  }

  // A histogram chart: bars of the measured shares against the theory's, one
  // pair of series per species.
  function histogram(box, xLabel, names) {
    const c = colours();
    const series = [{ label: xLabel }];
    names.forEach((name, k) => {
      const suffix = names.length > 1 ? ", " + name : "";
      series.push({ label: "measured" + suffix, stroke: k ? c.second : c.first, fill: k ? c.secondFill : c.firstFill,
        paths: uPlot.paths.bars({ size: [k ? 0.6 : 0.9] }) },
      { label: "Maxwell-Boltzmann" + suffix, stroke: k ? c.secondTheory : c.theory, width: 2 });
    });
    return new uPlot({ ...size(box), scales: { x: { time: false } }, legend: { live: false }, axes: axes(c, xLabel, "share of molecules"), series },
      series.map(() => []), box);
  }

  // Counts per speed bin as shares, against the Maxwell-Boltzmann share of
  // each bin at the species' measured temperature.
  function speedShares(counts, width, mass, temperature) {
    let total = 0;
    for (const n of counts) total += n;
    const speeds = [], measured = [], expected = [];
    const a = mass / (2 * kB * Math.max(temperature, 1e-9));
    for (let i = 0; i < counts.length; ++i) {
      const v = (i + 0.5) * width;
      speeds.push(v);
      measured.push(total > 0 ? counts[i] / total : 0);
      expected.push(4 * Math.PI * Math.pow(a / Math.PI, 1.5) * v * v * Math.exp(-a * v * v) * width);
    }
    return { speeds, measured, expected, total };
  }

  // erf to 1.5e-7 (Abramowitz and Stegun 7.1.26), enough for a chart.
  function erf(x) {
    const t = 1 / (1 + 0.3275911 * x);
    const y = 1 - ((((1.061405429 * t - 1.453152027) * t + 1.421413741) * t - 0.284496736) * t + 0.254829592) * t * Math.exp(-x * x);
    return x >= 0 ? y : -y;
  }
  // The share of Maxwell-Boltzmann molecules with a kinetic energy below x kT.
  const energyBelow = (x) => (x <= 0 ? 0 : erf(Math.sqrt(x)) - 2 * Math.sqrt(x / Math.PI) * Math.exp(-x));

  const energyBins = 24;
  const energyTop = 6; // kT; the last bin holds everything above
  // Kinetic energies in units of each species' own kT, binned: `molecules`
  // holds six numbers a molecule (speed at 3, species at 4).
  function energyCounts(molecules, count, masses, temperatures, counts) {
    const width = energyTop / energyBins;
    for (let i = 0; i < count; ++i) {
      const k = molecules[6 * i + 4];
      const v = molecules[6 * i + 3];
      const x = 0.5 * masses[k] * v * v / (kB * Math.max(temperatures[k], 1e-9));
      counts[k][Math.min(energyBins - 1, Math.floor(x / width))] += 1;
    }
  }
  function energyShares(counts) {
    const width = energyTop / energyBins;
    let total = 0;
    for (const n of counts) total += n;
    const energies = [], measured = [], expected = [];
    for (let i = 0; i < energyBins; ++i) {
      energies.push((i + 0.5) * width);
      measured.push(total > 0 ? counts[i] / total : 0);
      expected.push((i === energyBins - 1 ? 1 : energyBelow((i + 1) * width)) - energyBelow(i * width));
    }
    return { energies, measured, expected, total };
  }

  return { colours, size, pressure, histogram, speedShares, energyCounts, energyShares, energyBins };
})();
