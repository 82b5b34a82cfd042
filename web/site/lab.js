// The lab page: an experiment script (a preset or the page's own set-up) is
// played on the lab engine as `quendra lab` plays it, the same frames and the
// same CSV rows; each animation frame runs the gas for the simulated time the
// chosen pace asks, within a budget of the screen's time, draws it, and feeds
// the readouts and the charts.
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
  const frameBudget = 0.008; // seconds of running the gas per animation frame, at most
  // The presets in the order a course meets them; any other after them.
  const lessonOrder = ["boyle", "charles", "gay-lussac", "adiabatic", "effusion", "mixture", "relaxation"];
  const ownFields = ["gas", "molecules", "edge", "temperature", "boundary", "second", "second-molecules"];

  const $ = (id) => document.getElementById(id);
  const canvas = $("gas");
  let lab = null;
  let running = false;
  let paused = false;
  let ended = false;
  let lastTime = 0;
  let frames = 0;
  let eventsPerFrame = 0; // a running mean, to bound what a change may cost
  let quantities = 0;
  let names = ["first"];
  let charts = {};
  let energyRing = []; // the last few energy counts, per species
  let lastHistograms = null; // what the speed and energy charts show
  let pressureData = [[], [], [], []]; // time, pressure, low, high (in the chosen units)
  let pressureSi = [[], [], []];       // s, Pa and its error, kept to re-express on a change of unit
  let loaded = null; // { kind: "preset", name } or { kind: "own" }

  function text(pointer) { return lab.UTF8ToString(pointer); }
  function withText(value, use) {
    const size = lab.lengthBytesUTF8(value) + 1;
    const memory = lab._malloc(size);
    lab.stringToUTF8(value, memory, size);
    try { return use(memory); } finally { lab._free(memory); }
  }
  const doubles = (pointer, count) => lab.HEAPF64.subarray(pointer / 8, pointer / 8 + count);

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
  function makeCharts() {
    for (const chart of Object.values(charts)) chart.destroy();
    const shown = names.slice(0, speciesCount());
    charts = {
      pressure: labCharts.pressure($("pressure-chart"), pressureData, timeUnit(), pressureUnit()),
      speed: labCharts.histogram($("speed-chart"), "speed (m/s)", shown),
      energy: labCharts.histogram($("energy-chart"), "kinetic energy (kT)", shown),
    };
    // A chart made again (a new size, unit or colour) keeps what it showed.
    if (lastHistograms && lastHistograms.speed.length === 1 + 2 * shown.length) {
      charts.speed.setData(lastHistograms.speed);
      charts.energy.setData(lastHistograms.energy);
    }
    drawLaw();
    window.labCharts = charts; // for the page's tests
  }

  const simulatedTime = () => doubles(lab._quendra_lab_box(), 4)[3];
  // The script's law panels, drawn from the stages so far.
  let lawPanels = [];
  function drawLaw(fresh = false) {
    if (fresh) lawPanels = lab ? JSON.parse(text(lab._quendra_lab_law_panels())) : [];
    $("law-figure").hidden = lawPanels.length === 0;
    if (lawPanels.length === 0) return;
    const plot = lawPanels[Number($("law-panel").value || 0)] || lawPanels[0];
    $("law-caption").textContent = plot.title;
    const drawn = labLaw.draw($("law-chart"), plot, labCharts.colours(), labCharts.size($("law-chart")));
    document.body.dataset.lawPoints = String(drawn.points);
  }
  function showLawPanels() {
    lawPanels = JSON.parse(text(lab._quendra_lab_law_panels()));
    const choice = $("law-panel");
    choice.replaceChildren(...lawPanels.map((plot, k) => new Option(plot.title, String(k))));
    choice.hidden = lawPanels.length < 2;
  }

  function speciesCount() { return lab ? doubles(lab._quendra_lab_box(), 8)[7] : 1; }

  function expressPressures() {
    const p = pressureUnits[pressureUnit()];
    const t = timeUnits[timeUnit()];
    pressureData = [pressureSi[0].map((s) => s / t), pressureSi[1].map((v) => v / p),
      pressureSi[1].map((v, i) => (v - pressureSi[2][i]) / p), pressureSi[1].map((v, i) => (v + pressureSi[2][i]) / p)];
  }

  function speedSeries(species, mass, temperature) {
    const counts = doubles(lab._quendra_lab_histogram(species), lab._quendra_lab_bins());
    return labCharts.speedShares(counts, lab._quendra_lab_bin_width(), mass, temperature);
  }

  // The energies of the molecules now, pooled over the last ten chart updates.
  function energySeries(molecules, count, box, readouts) {
    const two = box[7] === 2;
    const temperatures = two ? [readouts[2 * Q.temperature1], readouts[2 * Q.temperature2]]
      : [readouts[2 * Q.temperature], readouts[2 * Q.temperature]];
    const counts = [new Array(labCharts.energyBins).fill(0), new Array(labCharts.energyBins).fill(0)];
    labCharts.energyCounts(molecules, count, [box[33], box[35]], temperatures, counts);
    energyRing.push(counts);
    if (energyRing.length > 10) energyRing.shift();
    const data = [];
    for (let k = 0; k < (two ? 2 : 1); ++k) {
      const pooled = new Array(labCharts.energyBins).fill(0);
      for (const c of energyRing) c[k].forEach((n, i) => { pooled[i] += n; });
      const shares = labCharts.energyShares(pooled);
      if (k === 0) data.push(shares.energies);
      data.push(shares.measured, shares.expected);
    }
    return data;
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
      rows.push(["temperature, " + names[0], temperatureText(value(Q.temperature1), error(Q.temperature1))],
        ["temperature, " + names[1], temperatureText(value(Q.temperature2), error(Q.temperature2))],
        ["molecules, " + names[0] + " and " + names[1], Math.round(value(Q.molecules1)) + " and " + Math.round(value(Q.molecules2))],
        ["effusing per " + timeUnit(), number(value(Q.effusion1) * t) + " and " + number(value(Q.effusion2) * t)]);
    }
    $("readouts").replaceChildren(...rows.map(([name, shown]) => {
      const row = document.createElement("div");
      const label = document.createElement("span");
      label.textContent = name;
      const figure = document.createElement("strong");
      figure.textContent = shown;
      row.append(label, figure);
      return row;
    }));
    // The key of the speed colours, in m/s for the first species.
    const probable = Math.sqrt(2 * kB * Math.max(value(box[7] === 2 ? Q.temperature1 : Q.temperature), 1) / box[33]);
    $("key-slow").textContent = "0 m/s";
    $("key-fast").textContent = Math.round(2.5 * probable) + " m/s and faster";
    $("key-words").textContent = "Colour: speed, blue at rest to red at 2.5 times the most probable (" +
      Math.round(2.5 * probable) + " m/s for " + names[0] + ")" +
      (box[7] === 2 ? "; " + names[1] + ", ringed, against its own." : ".");
  }

  // --- the loop ------------------------------------------------------------------
  let workMs = 0; // the frame's own work, a running mean, for the frame-rate measurement
  function frame(time) {
    if (!running) return;
    const workStart = performance.now();
    let endedNow = false;
    const elapsed = lastTime ? Math.min(0.1, (time - lastTime) / 1000) : 1 / 60;
    lastTime = time;
    if (!paused) {
      const before = lab._quendra_lab_events();
      const from = simulatedTime();
      lab._quendra_lab_advance_within(elapsed * Number($("pace").value), frameBudget);
      const done = simulatedTime() - from;
      // Events a frame of the script costs, a running mean, to bound what a change may cost.
      if (done > 0) {
        const perFrame = (lab._quendra_lab_events() - before) * lab._quendra_lab_frame() / done;
        eventsPerFrame += (perFrame - eventsPerFrame) / (eventsPerFrame ? 8 : 1);
      }
      // At the end of the script's run the gas stops once; Resume goes on beyond it.
      if (!ended && lab._quendra_lab_ended()) {
        ended = true;
        endedNow = true;
        say("The experiment's run is over: its CSV is ready. Resume to go on beyond it.");
        $("pause").textContent = "Resume (Space)";
        paused = true;
        document.body.dataset.paused = "true";
      }
    }
    const box = doubles(lab._quendra_lab_box(), 36).slice();
    const readouts = doubles(lab._quendra_lab_readouts(), 2 * quantities).slice();
    labDraw.draw(lab, canvas, box, readouts);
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
      charts.pressure.setData(pressureData);
      document.body.dataset.points = pressureSi[0].length;
    }
    if (!paused && measured && phase === 5) {
      const first = speedSeries(0, box[33], readouts[2 * (box[7] === 2 ? Q.temperature1 : Q.temperature)]);
      const data = [first.speeds, first.measured, first.expected];
      if (box[7] === 2) {
        const second = speedSeries(1, box[35], readouts[2 * Q.temperature2]);
        data.push(second.measured, second.expected);
      }
      const at = lab._quendra_lab_molecules() / 4;
      const count = lab._quendra_lab_molecule_count();
      const molecules = lab.HEAPF32.subarray(at, at + 6 * count);
      lastHistograms = { speed: data, energy: energySeries(molecules, count, box, readouts) };
      charts.speed.setData(lastHistograms.speed);
      charts.energy.setData(lastHistograms.energy);
      document.body.dataset.histogram = first.total;
    }
    if (measured && (phase === 10 || endedNow)) {
      showReadouts(box, readouts);
      const fault = text(lab._quendra_lab_fault());
      if (fault) say("Refused: " + fault);
      labData.showStages(lab);
      if (frames % 60 === 10 || endedNow) drawLaw(true);
    }
    document.body.dataset.time = box[3];
    document.body.dataset.ended = String(ended);
    workMs += (performance.now() - workStart - workMs) / 30;
    document.body.dataset.workMs = workMs.toFixed(2);
    requestAnimationFrame(frame);
  }

  // Sets up a script's gas and starts playing it; "" or the reason it cannot.
  function load(script) {
    const fault = withText(script, (memory) => text(lab._quendra_lab_load(memory)));
    if (fault) return fault;
    say("");
    names = text(lab._quendra_lab_species_names()).split("\n").filter(Boolean);
    if (names.length === 0) names = ["the gas"];
    const pump = $("pump-species");
    pump.replaceChildren(...names.map((name, k) => new Option(name, String(k))));
    pressureSi = [[], [], []];
    pressureData = [[], [], [], []];
    frames = 0;
    eventsPerFrame = 0;
    paused = false;
    ended = false;
    document.body.dataset.paused = "false";
    $("pause").textContent = "Pause (Space)";
    energyRing = [];
    lastHistograms = null;
    showLawPanels();
    makeCharts();
    labData.reset();
    document.body.dataset.points = 0;
    document.body.dataset.loaded = script.split("\n")[0];
    if (!running) {
      running = true;
      lastTime = 0;
      requestAnimationFrame(frame);
    }
    return "";
  }

  function presetGases() {
    return text(lab._quendra_lab_gases()).split("\n").filter(Boolean).map((line) => {
      const [name, diameter, mass] = line.split(" ");
      return { name, diameter: Number(diameter), mass: Number(mass) };
    });
  }

  // The page's own set-up, written as an experiment script once every field
  // is checked. Frames of 2 ps, the readouts' window 120 frames; a run of
  // 100 ns, whose frames the stages keep (some 16 MB; a longer run would keep
  // more), and Resume goes on beyond it.
  function ownScript() {
    const gases = presetGases();
    const first = gases.find((g) => g.name === $("own-gas").value);
    const second = gases.find((g) => g.name === $("own-second").value);
    const checked = labForms.ownGas({ molecules: $("own-molecules").value, edge: $("own-edge").value,
      temperature: $("own-temperature").value, secondMolecules: $("own-second-molecules").value }, first, second);
    for (const [field, name] of [["molecules", "own-molecules"], ["edge", "own-edge"], ["temperature", "own-temperature"],
      ["secondMolecules", "own-second-molecules"]]) {
      flag(name, checked.errors[field] || "");
    }
    if (Object.keys(checked.errors).length > 0) return null;
    const g = checked.gas;
    const lines = ["# your own gas", `box ${$("own-boundary").value} ${g.edge} nm`,
      `species ${first.name} ${g.molecules} diameter ${first.diameter} nm mass ${first.mass} u`];
    if (second) lines.push(`species ${second.name} ${g.secondMolecules} diameter ${second.diameter} nm mass ${second.mass} u`);
    const total = g.molecules + (second ? g.secondMolecules : 0);
    lines.push(`temperature ${g.temperature} K`, `capacity ${Math.max(2 * total + 100, labForms.caps.molecules)}`,
      ...($("own-boundary").value === "walls" ? [`room ${2 * g.edge} nm`] : []), "frame 2 ps", "window 120", "run 100 ns");
    return lines.join("\n") + "\n";
  }

  // A preset as written, so that its CSV is the one `quendra lab` writes;
  // room for the piston where the script leaves none changes nothing else.
  function presetScript(preset) {
    const lines = preset.text.split("\n");
    const box = lines.find((line) => line.startsWith("box "));
    if (box && box.split(" ")[1] === "walls" && !lines.some((line) => line.startsWith("room "))) {
      lines.splice(lines.indexOf(box) + 1, 0, `room ${2 * parseFloat(box.split(" ")[2])} nm`);
    }
    return lines.join("\n").replace(/\n*$/, "\n");
  }

  function startPreset(name) {
    const preset = labPresets.find((p) => p.name === name);
    const fault = load(presetScript(preset));
    if (fault) { say("Cannot start " + name + ": " + fault); return; }
    loaded = { kind: "preset", name };
    $("preset-note").textContent = preset.text.split("\n").filter((l) => l.startsWith("#")).map((l) => l.slice(2)).join(" ");
    // A pace at which the whole run takes about twenty seconds.
    const wanted = lab._quendra_lab_run_time() / 20;
    let best = $("pace").options[0];
    for (const option of $("pace").options) {
      if (Math.abs(Math.log(option.value / wanted)) < Math.abs(Math.log(best.value / wanted))) best = option;
    }
    $("pace").value = best.value;
    updateShare();
  }

  function startOwn() {
    const script = ownScript();
    if (!script) { say("Not started: see the fields marked."); return; }
    const fault = load(script);
    // The script is the page's, not the user's: its line numbers mean nothing to them.
    if (fault) { say("This gas cannot be set up: " + fault.replace(/^line \d+: /, "")); return; }
    loaded = { kind: "own" };
    $("preset-note").textContent = "Your own gas.";
    updateShare();
  }

  function flag(id, message) {
    const spot = $(id + "-message");
    if (spot) spot.textContent = message;
    if (message) $(id).setAttribute("aria-invalid", "true");
    else $(id).removeAttribute("aria-invalid");
    return message === "";
  }

  function act(kind, fields) {
    if (!running) return;
    const f = { face: -1, species: -1, thermal: 0, value: 0, limit: 0, temperature: 0, ...fields };
    const fault = text(lab._quendra_lab_act(kind, f.face, f.species, f.thermal, f.value, f.limit, f.temperature));
    say(fault ? "Refused: " + fault : "");
  }

  // A field's value through its check, flagged next to it when refused.
  function checked(id, check) {
    const result = check($(id).value);
    flag(id, result.error || "");
    if (result.error) say("Refused: see the field marked.");
    return result.error ? null : result.value;
  }
  // A temperature the gas would reach, refused when its frames would cost too much.
  const temperatureOf = (id) => checked(id, (v) => {
    const result = labForms.temperature(v);
    if (result.error || !running) return result;
    const now = doubles(lab._quendra_lab_readouts(), 2)[0];
    const error = labForms.affordable(result.value, now, eventsPerFrame);
    return error ? { error } : result;
  });
  const caps = labForms.caps;

  function faceArea() {
    const box = doubles(lab._quendra_lab_box(), 3);
    return box[0] * box[2] * 1e18; // nm^2 of the y+ face, where the hole opens
  }

  // --- the link to this set-up ----------------------------------------------------
  const shownFields = ["pace", "unit-pressure", "unit-temperature", "unit-time"];
  function setupQuery() {
    const query = new URLSearchParams();
    if (loaded && loaded.kind === "preset") query.set("preset", loaded.name);
    else for (const name of ownFields) query.set(name, $("own-" + name).value.trim());
    for (const name of shownFields) query.set(name, $(name).value);
    if (document.body.classList.contains("projector")) query.set("projector", "on");
    return "?" + query.toString();
  }
  function updateShare() { $("share-link").href = setupQuery(); }

  function fromLink() {
    const query = new URLSearchParams(window.location.search);
    for (const name of shownFields) if (query.has(name)) $(name).value = query.get(name);
    if (query.get("projector") === "on") $("projector").click();
    const preset = query.get("preset");
    if (preset && labPresets.some((p) => p.name === preset)) {
      $("preset").value = preset;
      const pace = $("pace").value;
      startPreset(preset);
      if (query.has("pace")) $("pace").value = pace;
      updateShare();
      return;
    }
    if (ownFields.some((name) => query.has(name))) {
      for (const name of ownFields) if (query.has(name)) $("own-" + name).value = query.get(name);
      startOwn();
    }
  }

  function wire() {
    $("load").addEventListener("click", () => startPreset($("preset").value));
    $("own-form").addEventListener("submit", (event) => { event.preventDefault(); startOwn(); });
    $("pause").addEventListener("click", togglePause);
    const wall = (cool) => {
      const t = temperatureOf("wall-temperature");
      if (t !== null) act(Act.wall, { thermal: 1, value: cool ? Math.min(t, 100) : t });
    };
    $("heat").addEventListener("click", () => wall(false));
    $("cool").addEventListener("click", () => wall(true));
    $("insulate").addEventListener("click", () => act(Act.wall, { thermal: 0 }));
    $("rescale").addEventListener("click", () => { const t = temperatureOf("set-temperature"); if (t !== null) act(Act.rescale, { value: t }); });
    const speed = () => checked("piston-speed", (v) => labForms.positive(v, caps.pistonSpeed, "faster, the piston outruns the molecules it pushes"));
    $("piston-in").addEventListener("click", () => { const v = speed(); if (v !== null) act(Act.piston, { value: -v }); });
    $("piston-out").addEventListener("click", () => { const v = speed(); if (v !== null) act(Act.piston, { value: v }); });
    $("piston-stop").addEventListener("click", () => act(Act.piston, { value: 0 }));
    $("pump-on").addEventListener("click", () => {
      const rate = checked("pump-rate", (v) => labForms.positive(v, caps.pumpPerNs, "faster, the box fills within a few frames"));
      const temperature = temperatureOf("set-temperature");
      if (rate !== null && temperature !== null) act(Act.pump, { face: face.zLow, value: rate * 1e9, species: Number($("pump-species").value), temperature });
    });
    $("pump-off").addEventListener("click", () => act(Act.pump, { face: face.zLow, value: 0, species: 0, temperature: 300 }));
    $("hole-open").addEventListener("click", () => {
      if (!running) return;
      const area = faceArea();
      const a = checked("hole-area", (v) => labForms.positive(v, Math.floor(area), `the hole cannot be larger than its face, ${number(area)} nm²`));
      if (a !== null) act(Act.hole, { face: face.yHigh, value: a * 1e-18 });
    });
    $("hole-close").addEventListener("click", () => act(Act.hole, { face: face.yHigh, value: 0 }));
    $("tag").addEventListener("click", () => { if (running && lab._quendra_lab_tag_first() < 0) say("No molecule to tag."); });
    for (const id of ["unit-pressure", "unit-time"]) {
      $(id).addEventListener("change", () => { expressPressures(); makeCharts(); });
    }
    for (const id of [...shownFields, "preset"]) $(id).addEventListener("change", updateShare);
    $("law-panel").addEventListener("change", () => drawLaw());
    $("own-form").addEventListener("input", () => { if (!loaded || loaded.kind === "own") updateShare(); });
    $("fullscreen").addEventListener("click", () => {
      if (document.fullscreenElement) document.exitFullscreen();
      else $("view").requestFullscreen().catch(() => say("This browser refused full screen."));
    });
    document.addEventListener("fullscreenchange", () => {
      $("fullscreen").textContent = document.fullscreenElement ? "Leave full screen" : "Full screen";
      document.body.dataset.fullscreen = String(Boolean(document.fullscreenElement));
      if (running) requestAnimationFrame(makeCharts);
    });
    $("projector").addEventListener("click", () => {
      const on = document.body.classList.toggle("projector");
      $("projector").setAttribute("aria-pressed", String(on));
      if (running) makeCharts();
      updateShare();
    });
    $("share").addEventListener("click", () => {
      const link = new URL(setupQuery(), window.location.href).href;
      const done = () => say("The link to this set-up is copied: " + link);
      if (navigator.clipboard && window.isSecureContext) navigator.clipboard.writeText(link).then(done, () => say("Copy this link: " + link));
      else say("Copy this link: " + link);
    });
    labData.wire(() => lab, () => running);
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

  createQuendraLab().then((loadedModule) => {
    lab = loadedModule;
    quantities = lab._quendra_lab_quantity_count();
    const order = (name) => (lessonOrder.includes(name) ? lessonOrder.indexOf(name) : lessonOrder.length);
    const presets = [...labPresets].sort((a, b) => order(a.name) - order(b.name) || a.name.localeCompare(b.name));
    for (const preset of presets) $("preset").add(new Option(preset.name, preset.name));
    for (const gas of presetGases()) {
      $("own-gas").add(new Option(gas.name, gas.name, gas.name === "argon", gas.name === "argon"));
      $("own-second").add(new Option(gas.name, gas.name));
    }
    wire();
    updateShare();
    document.body.dataset.ready = "true";
    fromLink();
  });
})();
