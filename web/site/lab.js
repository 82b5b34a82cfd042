// The lab page: an experiment script (a preset or the page's own set-up) runs
// on the lab engine; each animation frame advances the gas by the chosen
// simulated time, draws it, and feeds the readouts and the two charts.
"use strict";

(function () {
  const kB = 1.380649e-23;
  // lab::Quantity and lab::ActionKind, as numbered in lab/lab_gas.h and lab/lab_script.h.
  const Q = { temperature: 0, temperature1: 1, temperature2: 2, pressure: 3, collisionRate: 12,
    wallHitRate: 13, meanFreePath: 14, meanCollisionTime: 15, molecules: 16, molecules1: 17,
    molecules2: 18, volume: 19, effusion1: 20, effusion2: 21 };
  const Act = { wall: 0, rescale: 1, piston: 2, hold: 3, resize: 4, hole: 5, pump: 6, tag: 7 };
  const face = { xLow: 0, xHigh: 1, yLow: 2, yHigh: 3, zLow: 4, zHigh: 5 };
  const pressureUnits = { bar: 1e5, atm: 101325, kPa: 1e3 };
  const timeUnits = { ns: 1e-9, ps: 1e-12 };
  const maxPoints = 1500;

  const $ = (id) => document.getElementById(id);
  const canvas = $("gas");
  const context = canvas.getContext("2d");
  let lab = null;
  let running = false;
  let paused = false;
  let lastTime = 0;
  let frames = 0;
  let quantities = 0;
  let pressureChart = null;
  let speedChart = null;
  let pressureData = [[], [], [], []]; // time, pressure, low, high (in the chosen units)
  let pressureSi = [[], [], []];       // s, Pa and its error, kept to re-express on a change of unit

  function text(pointer) { return lab.UTF8ToString(pointer); }
  function withText(value, use) {
    const size = lab.lengthBytesUTF8(value) + 1;
    const memory = lab._malloc(size);
    lab.stringToUTF8(value, memory, size);
    try { return use(memory); } finally { lab._free(memory); }
  }
  const doubles = (pointer, count) => lab.HEAPF64.subarray(pointer / 8, pointer / 8 + count);
  const floats = (pointer, count) => lab.HEAPF32.subarray(pointer / 4, pointer / 4 + count);

  function say(message) { $("lab-message").textContent = message; }

  // --- units -----------------------------------------------------------------
  const pressureUnit = () => $("unit-pressure").value;
  const timeUnit = () => $("unit-time").value;
  function temperatureText(kelvin, error) {
    const celsius = $("unit-temperature").value === "C";
    return (celsius ? (kelvin - 273.15).toFixed(1) + " ± " + error.toFixed(1) + " °C"
      : kelvin.toFixed(1) + " ± " + error.toFixed(1) + " K");
  }
  function number(value, digits = 3) {
    if (!isFinite(value)) return "–";
    const magnitude = Math.abs(value);
    return magnitude !== 0 && (magnitude >= 1e5 || magnitude < 1e-2) ? value.toExponential(digits - 1) : value.toPrecision(digits);
  }

  // --- charts ------------------------------------------------------------------
  function chartSize(element) {
    const width = Math.max(280, Math.min(element.parentElement.clientWidth || 480, 900));
    return { width, height: Math.round(width * 0.5) };
  }

  function makeCharts() {
    if (pressureChart) pressureChart.destroy();
    if (speedChart) speedChart.destroy();
    const pressureBox = $("pressure-chart");
    pressureChart = new uPlot({
      ...chartSize(pressureBox),
      scales: { x: { time: false } },
      axes: [{ label: "time (" + timeUnit() + ")" }, { label: "pressure (" + pressureUnit() + ")", size: 70 }],
      series: [{ label: "time" },
        { label: "pressure", stroke: "#0b5cad", width: 2 },
        { label: "− error", stroke: "rgba(11,92,173,0.3)" },
        { label: "+ error", stroke: "rgba(11,92,173,0.3)" }],
      bands: [{ series: [3, 2], fill: "rgba(11,92,173,0.15)" }],
      legend: { show: true },
    }, pressureData, pressureBox);
    const speedBox = $("speed-chart");
    const two = speciesCount() === 2;
    const series = [{ label: "speed (m/s)" },
      { label: "measured", stroke: "#0b5cad", fill: "rgba(11,92,173,0.35)", paths: uPlot.paths.bars({ size: [0.9] }) },
      { label: "Maxwell-Boltzmann", stroke: "#b00020", width: 2 }];
    if (two) {
      series.push({ label: "measured, second", stroke: "#2e7d32", fill: "rgba(46,125,50,0.35)", paths: uPlot.paths.bars({ size: [0.6] }) },
        { label: "Maxwell-Boltzmann, second", stroke: "#6a1b9a", width: 2 });
    }
    speedChart = new uPlot({
      ...chartSize(speedBox),
      scales: { x: { time: false } },
      axes: [{ label: "speed (m/s)" }, { label: "share of molecules", size: 60 }],
      series,
    }, series.map(() => []), speedBox);
    window.labCharts = { pressure: pressureChart, speed: speedChart }; // for the page's tests
  }

  function speciesCount() { return lab ? doubles(lab._quendra_lab_box(), 8)[7] : 1; }

  function expressPressures() {
    const p = pressureUnits[pressureUnit()];
    const t = timeUnits[timeUnit()];
    pressureData = [pressureSi[0].map((s) => s / t), pressureSi[1].map((v) => v / p),
      pressureSi[1].map((v, i) => (v - pressureSi[2][i]) / p), pressureSi[1].map((v, i) => (v + pressureSi[2][i]) / p)];
  }

  // Counts per bin as shares, against the Maxwell-Boltzmann share of each bin
  // at the species' measured temperature.
  function speedSeries(species, mass, temperature) {
    const bins = lab._quendra_lab_bins();
    const width = lab._quendra_lab_bin_width();
    const counts = doubles(lab._quendra_lab_histogram(species), bins);
    let total = 0;
    for (const c of counts) total += c;
    const speeds = [];
    const measured = [];
    const expected = [];
    const a = mass / (2 * kB * Math.max(temperature, 1e-9));
    for (let i = 0; i < bins; ++i) {
      const v = (i + 0.5) * width;
      speeds.push(v);
      measured.push(total > 0 ? counts[i] / total : 0);
      expected.push(4 * Math.PI * Math.pow(a / Math.PI, 1.5) * v * v * Math.exp(-a * v * v) * width);
    }
    return { speeds, measured, expected, total };
  }

  // --- drawing -----------------------------------------------------------------
  const palette = [];
  for (let i = 0; i < 64; ++i) palette.push(`hsl(${Math.round(240 - 240 * i / 63)}, 85%, 48%)`);

  // Molecules are painted into the canvas's pixels, as the simulator page
  // paints its screen: far cheaper for the browser than a path per molecule.
  let pixels = null;
  let image = null;
  const discs = new Map(); // radius in pixels -> offsets of the disc's and its rim's pixels
  function discOf(radius) {
    let disc = discs.get(radius);
    if (!disc) {
      disc = { inside: [], rim: [] };
      const reach = Math.ceil(radius);
      for (let dy = -reach; dy <= reach; ++dy) {
        for (let dx = -reach; dx <= reach; ++dx) {
          const d = Math.sqrt(dx * dx + dy * dy);
          if (d <= radius) (d > radius - 1 ? disc.rim : disc.inside).push(dx, dy);
        }
      }
      discs.set(radius, disc);
    }
    return disc;
  }
  function rgba(css) {
    const probe = document.createElement("canvas").getContext("2d");
    probe.fillStyle = css;
    probe.fillRect(0, 0, 1, 1);
    const [r, g, b] = probe.getImageData(0, 0, 1, 1).data;
    return (0xff << 24 | b << 16 | g << 8 | r) >>> 0;
  }
  const shades = palette.map(rgba);

  function paint(offsets, cx, cy, colour, width, height) {
    for (let j = 0; j < offsets.length; j += 2) {
      const x = cx + offsets[j];
      const y = cy + offsets[j + 1];
      if (x >= 0 && x < width && y >= 0 && y < height) pixels[y * width + x] = colour;
    }
  }

  function draw(box, readouts) {
    const projector = document.body.classList.contains("projector");
    const [hx, hy] = [box[0], box[1]];
    const room = Math.max(hx, hy, box[2]);
    const margin = 24;
    const scale = Math.min((canvas.width - 2 * margin) / Math.max(room, hx), (canvas.height - 2 * margin) / hy);
    const x0 = margin;
    const y0 = canvas.height - margin;
    if (!image || image.width !== canvas.width || image.height !== canvas.height) {
      image = context.createImageData(canvas.width, canvas.height);
      pixels = new Uint32Array(image.data.buffer);
    }
    pixels.fill(projector ? 0xff000000 : 0xffffffff);

    // Molecules, coloured by speed against the most probable speed.
    const temperature = readouts[2 * Q.temperature];
    const count = lab._quendra_lab_molecule_count();
    const m = floats(lab._quendra_lab_molecules(), 6 * lab._quendra_lab_molecule_count());
    const masses = [box[33], box[35]];
    const diameters = [box[32], box[34]];
    const probable = masses.map((mass) => Math.sqrt(2 * kB * Math.max(temperature, 1) / mass));
    const width = canvas.width;
    const height = canvas.height;
    const rim = projector ? 0xffffffff : 0xff000000;
    for (let i = 0; i < count; ++i) {
      const k = 6 * i;
      const species = m[k + 4];
      const disc = discOf(Math.max(1.5, Math.round(diameters[species] * scale)) / 2);
      const colour = shades[Math.min(63, Math.floor(m[k + 3] / probable[species] / 2.5 * 63))];
      const cx = Math.round(x0 + m[k] * scale);
      const cy = Math.round(y0 - m[k + 1] * scale);
      paint(disc.inside, cx, cy, colour, width, height);
      paint(disc.rim, cx, cy, species === 1 ? rim : colour, width, height);
    }
    context.putImageData(image, 0, 0);
    // Walls: thick, red where they heat, blue where they cool; dashed when periodic.
    const wall = (f) => ({ thermal: box[8 + 4 * f] > 0, t: box[9 + 4 * f], hole: box[10 + 4 * f], pump: box[11 + 4 * f] });
    const edges = [
      [face.xLow, x0, y0, x0, y0 - hy * scale], [face.xHigh, x0 + hx * scale, y0, x0 + hx * scale, y0 - hy * scale],
      [face.yLow, x0, y0, x0 + hx * scale, y0], [face.yHigh, x0, y0 - hy * scale, x0 + hx * scale, y0 - hy * scale]];
    context.setLineDash(box[6] > 0 ? [6, 6] : []);
    for (const [f, ax, ay, bx, by] of edges) {
      const w = wall(f);
      context.strokeStyle = w.thermal ? (w.t > temperature ? "#d32f2f" : "#1976d2") : (projector ? "#fff" : "#333");
      context.lineWidth = f === face.xHigh && box[6] === 0 ? 7 : 3;
      context.beginPath();
      context.moveTo(ax, ay);
      context.lineTo(bx, by);
      context.stroke();
      if (w.hole > 0) {
        // The hole: a gap of its side's length in the middle of the face.
        const side = Math.sqrt(w.hole) * scale;
        const mx = (ax + bx) / 2;
        const my = (ay + by) / 2;
        const along = ax === bx ? [0, side / 2] : [side / 2, 0];
        context.strokeStyle = projector ? "#000" : "#fff";
        context.lineWidth = 9;
        context.beginPath();
        context.moveTo(mx - along[0], my - along[1]);
        context.lineTo(mx + along[0], my + along[1]);
        context.stroke();
      }
    }
    context.setLineDash([]);
    const pumping = [face.zLow, face.zHigh, face.xLow, face.yLow, face.yHigh].some((f) => wall(f).pump > 0);
    if (pumping) {
      context.fillStyle = projector ? "#ff0" : "#2e7d32";
      context.font = "bold 16px system-ui, sans-serif";
      context.fillText("pump on", x0 + 8, y0 - hy * scale + 20);
    }
    // The tagged molecule's trail and the molecule itself, ringed.
    const points = lab._quendra_lab_trail_count();
    if (points > 0) {
      const t = floats(lab._quendra_lab_trail(), 4 * points);
      context.strokeStyle = projector ? "#ff0" : "#000";
      context.lineWidth = 2;
      context.beginPath();
      for (let i = 0; i < points; ++i) {
        const px = x0 + t[4 * i] * scale;
        const py = y0 - t[4 * i + 1] * scale;
        if (i === 0 || t[4 * i + 3] > 0) context.moveTo(px, py); else context.lineTo(px, py);
      }
      context.stroke();
    }
    for (let i = 0; i < count; ++i) {
      if (m[6 * i + 5] > 0) {
        context.strokeStyle = projector ? "#ff0" : "#000";
        context.lineWidth = 3;
        context.beginPath();
        context.arc(x0 + m[6 * i] * scale, y0 - m[6 * i + 1] * scale, 8, 0, 2 * Math.PI);
        context.stroke();
      }
    }
  }

  function showReadouts(box, r) {
    const value = (q) => r[2 * q];
    const error = (q) => r[2 * q + 1];
    const p = pressureUnits[pressureUnit()];
    const t = timeUnits[timeUnit()];
    const rows = [
      ["simulated time", number(box[3] / t, 4) + " " + timeUnit()],
      ["temperature", temperatureText(value(Q.temperature), error(Q.temperature))],
      ["pressure", number(value(Q.pressure) / p) + " ± " + number(error(Q.pressure) / p, 2) + " " + pressureUnit()],
      ["volume", number(value(Q.volume) * 1e27, 4) + " nm³"],
      ["molecules", String(Math.round(value(Q.molecules)))],
      ["collisions", number(value(Q.collisionRate) * t) + " ± " + number(error(Q.collisionRate) * t, 2) + " per " + timeUnit()],
      ["mean free path", number(value(Q.meanFreePath) * 1e9) + " ± " + number(error(Q.meanFreePath) * 1e9, 2) + " nm"],
      ["time between collisions", number(value(Q.meanCollisionTime) / t) + " ± " + number(error(Q.meanCollisionTime) / t, 2) + " " + timeUnit()],
    ];
    if (box[7] === 2) {
      rows.push(["temperature, first", temperatureText(value(Q.temperature1), error(Q.temperature1))],
        ["temperature, second", temperatureText(value(Q.temperature2), error(Q.temperature2))],
        ["effusing per " + timeUnit(), number(value(Q.effusion1) * t) + " and " + number(value(Q.effusion2) * t)]);
    }
    const table = $("readouts");
    table.replaceChildren(...rows.map(([name, shown]) => {
      const row = document.createElement("div");
      const label = document.createElement("span");
      label.textContent = name;
      const figure = document.createElement("strong");
      figure.textContent = shown;
      row.append(label, figure);
      return row;
    }));
  }

  // --- the loop ------------------------------------------------------------------
  let workMs = 0; // the frame's own work, a running mean, for the frame-rate measurement
  function frame(time) {
    if (!running) return;
    const workStart = performance.now();
    const elapsed = lastTime ? Math.min(0.1, (time - lastTime) / 1000) : 1 / 60;
    lastTime = time;
    if (!paused) lab._quendra_lab_advance(elapsed * Number($("pace").value));
    const box = doubles(lab._quendra_lab_box(), 36).slice();
    const readouts = doubles(lab._quendra_lab_readouts(), 2 * quantities).slice();
    draw(box, readouts);
    ++frames;
    // The charts and the readouts four times a second, each in a frame of its own.
    const phase = frames % 15;
    const measured = lab._quendra_lab_window_frames() > 1;
    if (!paused && measured && phase === 0) {
      pressureSi[0].push(box[3]);
      pressureSi[1].push(readouts[2 * Q.pressure]);
      pressureSi[2].push(readouts[2 * Q.pressure + 1]);
      if (pressureSi[0].length > maxPoints) for (const list of pressureSi) list.shift();
      expressPressures();
      pressureChart.setData(pressureData);
      document.body.dataset.points = pressureSi[0].length;
    }
    if (!paused && measured && phase === 5) {
      const first = speedSeries(0, box[33], readouts[2 * (box[7] === 2 ? Q.temperature1 : Q.temperature)]);
      const data = [first.speeds, first.measured, first.expected];
      if (box[7] === 2) {
        const second = speedSeries(1, box[35], readouts[2 * Q.temperature2]);
        data.push(second.measured, second.expected);
      }
      speedChart.setData(data);
      document.body.dataset.histogram = first.total;
    }
    if (measured && phase === 10) {
      showReadouts(box, readouts);
      const fault = text(lab._quendra_lab_fault());
      if (fault) say(fault);
    }
    document.body.dataset.time = box[3];
    workMs += (performance.now() - workStart - workMs) / 30;
    document.body.dataset.workMs = workMs.toFixed(2);
    requestAnimationFrame(frame);
  }

  function load(script, note) {
    const fault = withText(script, (memory) => text(lab._quendra_lab_load(memory)));
    if (fault) {
      say("Cannot start: " + fault);
      return false;
    }
    say("");
    $("preset-note").textContent = note;
    pressureSi = [[], [], []];
    pressureData = [[], [], [], []];
    frames = 0;
    paused = false;
    $("pause").textContent = "Pause (Space)";
    makeCharts();
    document.body.dataset.points = 0;
    document.body.dataset.loaded = script.split("\n")[0];
    if (!running) {
      running = true;
      lastTime = 0;
      requestAnimationFrame(frame);
    }
    return true;
  }

  // The page's own set-up, written as an experiment script. The window of
  // the readouts is about two seconds of frames.
  function ownScript() {
    const gases = presetGases();
    const first = gases.find((g) => g.name === $("own-gas").value);
    const lines = ["# your own gas", `box ${$("own-boundary").value} ${$("own-edge").value} nm`,
      `species ${first.name} ${$("own-molecules").value} diameter ${first.diameter} nm mass ${first.mass} u`];
    const second = gases.find((g) => g.name === $("own-second").value);
    if (second) lines.push(`species ${second.name} ${$("own-second-molecules").value} diameter ${second.diameter} nm mass ${second.mass} u`);
    lines.push(`temperature ${$("own-temperature").value} K`, `capacity ${2 * (Number($("own-molecules").value) + (second ? Number($("own-second-molecules").value) : 0)) + 100}`,
      ...($("own-boundary").value === "walls" ? [`room ${2 * Number($("own-edge").value)} nm`] : []), "frame 10 ps", "window 120", "run 1000 ns");
    return lines.join("\n") + "\n";
  }

  function presetGases() {
    return text(lab._quendra_lab_gases()).split("\n").filter(Boolean).map((line) => {
      const [name, diameter, mass] = line.split(" ");
      return { name, diameter, mass };
    });
  }

  // A preset as written, with the readouts' window and room for the page's
  // pump and piston: set-up lines the script does not give.
  function presetScript(preset) {
    const lines = preset.text.split("\n").filter((line) => !line.startsWith("window "));
    const extra = ["window 120"];
    if (!lines.some((line) => line.startsWith("capacity "))) extra.push("capacity 4000");
    const box = lines.find((line) => line.startsWith("box "));
    if (box && box.split(" ")[1] === "walls" && !lines.some((line) => line.startsWith("room "))) extra.push(`room ${2 * parseFloat(box.split(" ")[2])} nm`);
    let first = lines.findIndex((line) => line.startsWith("at "));
    if (first < 0) first = lines.length;
    lines.splice(first, 0, ...extra);
    return lines.join("\n") + "\n";
  }

  function act(kind, fields) {
    if (!running) return;
    const f = { face: -1, species: -1, thermal: 0, value: 0, limit: 0, temperature: 0, ...fields };
    const fault = text(lab._quendra_lab_act(kind, f.face, f.species, f.thermal, f.value, f.limit, f.temperature));
    say(fault ? "Refused: " + fault : "");
  }

  function positive(id, what) {
    const v = Number($(id).value);
    if (!(v > 0) || !isFinite(v)) {
      say(what + " must be a number above 0; got '" + $(id).value + "'");
      $(id).setAttribute("aria-invalid", "true");
      return null;
    }
    $(id).removeAttribute("aria-invalid");
    return v;
  }

  function wire() {
    $("load").addEventListener("click", () => {
      const preset = labPresets.find((p) => p.name === $("preset").value);
      load(presetScript(preset), preset.text.split("\n").filter((l) => l.startsWith("#")).map((l) => l.slice(2)).join(" "));
    });
    $("own-start").addEventListener("click", () => load(ownScript(), "Your own gas."));
    $("pause").addEventListener("click", togglePause);
    $("heat").addEventListener("click", () => { const t = positive("wall-temperature", "The wall temperature"); if (t) act(Act.wall, { thermal: 1, value: t }); });
    $("cool").addEventListener("click", () => {
      const t = positive("wall-temperature", "The wall temperature");
      if (t) act(Act.wall, { thermal: 1, value: Math.min(t, 100) });
    });
    $("insulate").addEventListener("click", () => act(Act.wall, { thermal: 0 }));
    $("rescale").addEventListener("click", () => { const t = positive("set-temperature", "The temperature"); if (t) act(Act.rescale, { value: t }); });
    $("piston-in").addEventListener("click", () => { const v = positive("piston-speed", "The piston speed"); if (v) act(Act.piston, { value: -v }); });
    $("piston-out").addEventListener("click", () => { const v = positive("piston-speed", "The piston speed"); if (v) act(Act.piston, { value: v }); });
    $("piston-stop").addEventListener("click", () => act(Act.piston, { value: 0 }));
    $("pump-on").addEventListener("click", () => {
      const rate = positive("pump-rate", "The pump rate");
      const temperature = positive("set-temperature", "The temperature");
      if (rate && temperature) act(Act.pump, { face: face.zLow, value: rate * 1e9, species: Number($("pump-species").value), temperature });
    });
    $("pump-off").addEventListener("click", () => act(Act.pump, { face: face.zLow, value: 0, species: 0, temperature: 300 }));
    $("hole-open").addEventListener("click", () => { const a = positive("hole-area", "The hole area"); if (a) act(Act.hole, { face: face.yHigh, value: a * 1e-18 }); });
    $("hole-close").addEventListener("click", () => act(Act.hole, { face: face.yHigh, value: 0 }));
    $("tag").addEventListener("click", () => { if (running && lab._quendra_lab_tag_first() < 0) say("No molecule to tag."); });
    for (const id of ["unit-pressure", "unit-time"]) {
      $(id).addEventListener("change", () => { expressPressures(); makeCharts(); });
    }
    $("fullscreen").addEventListener("click", () => {
      if (document.fullscreenElement) document.exitFullscreen();
      else document.documentElement.requestFullscreen().catch(() => say("This browser refused full screen."));
    });
    $("projector").addEventListener("click", () => {
      const on = document.body.classList.toggle("projector");
      $("projector").setAttribute("aria-pressed", String(on));
    });
    document.addEventListener("keydown", (event) => {
      const target = event.target;
      if (event.key !== " " || target instanceof HTMLInputElement || target instanceof HTMLSelectElement ||
          target instanceof HTMLButtonElement) return;
      event.preventDefault();
      togglePause();
    });
    window.addEventListener("resize", () => { if (running) makeCharts(); });
  }

  function togglePause() {
    if (!running) return;
    paused = !paused;
    $("pause").textContent = paused ? "Resume (Space)" : "Pause (Space)";
    document.body.dataset.paused = String(paused);
  }

  createQuendraLab().then((loaded) => {
    lab = loaded;
    quantities = lab._quendra_lab_quantity_count();
    for (const preset of labPresets) $("preset").add(new Option(preset.name, preset.name));
    const gases = presetGases();
    for (const gas of gases) {
      $("own-gas").add(new Option(gas.name, gas.name, gas.name === "argon", gas.name === "argon"));
      $("own-second").add(new Option(gas.name, gas.name));
    }
    wire();
    document.body.dataset.ready = "true";
    const preset = new URLSearchParams(window.location.search).get("preset");
    if (preset && labPresets.some((p) => p.name === preset)) {
      $("preset").value = preset;
      $("load").click();
    }
  });
})();
