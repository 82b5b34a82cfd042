// The simulator page: the form gives the front end's options, the program
// checks them and runs the gas; each animation frame computes the display
// cycles that are due and draws the 640 x 480 screen into the canvas.
"use strict";

(function () {
  const width = 640;
  const height = 480;
  const frameBudget = 0.010; // seconds of computing per animation frame
  const keyCodes = { " ": 32, ArrowRight: 4097, "+": 43, "=": 61, "-": 45, f: 102, F: 70, Escape: 27 };
  // The form's fields, named as the options of `quendra` without their dashes.
  const fields = ["gas", "molecules", "temperature", "packing-fraction", "container", "boundary",
    "start", "velocities", "collisions", "seed", "molecules-as", "histogram", "updates"];
  // The four ways to set the volume, one given at a time, and the units the
  // form offers beside their fields.
  const volumeWays = ["packing-fraction", "pressure", "volume", "density"];
  const units = ["temperature-unit", "pressure-unit", "volume-by"];
  const volumeBy = document.getElementById("volume-by");

  const form = document.getElementById("setup");
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d");
  const image = context.createImageData(width, height);
  const pixels = new Uint32Array(image.data.buffer);
  const status = document.getElementById("status");
  const download = document.getElementById("download");
  const summary = document.getElementById("download-summary");
  const table = document.getElementById("table");
  const share = document.getElementById("share");
  const formMessage = document.getElementById("form-message");
  const cycleCount = document.getElementById("cycles");

  let program = null;
  let running = false;
  let colours = null; // the palette as canvas pixels

  function text(pointer) { return program.UTF8ToString(pointer); }

  function call(name, argument) {
    if (argument === undefined) return text(program["_" + name]());
    const size = program.lengthBytesUTF8(argument) + 1;
    const memory = program._malloc(size);
    program.stringToUTF8(argument, memory, size);
    try { return text(program["_" + name](memory)); } finally { program._free(memory); }
  }

  function draw() {
    const start = program._quendra_web_surface();
    const surface = program.HEAPU8.subarray(start, start + width * height);
    for (let i = 0; i < surface.length; ++i) pixels[i] = colours[surface[i] & 15];
    context.putImageData(image, 0, 0);
  }

  // The canvas keeps its 640 x 480 pixels; it is scaled to the space there
  // is, without smoothing, so that every pixel stays sharp.
  function fit() {
    const frame = document.getElementById("frame");
    const room = frame.clientWidth;
    const tall = Math.max(240, window.innerHeight - frame.getBoundingClientRect().top - 16);
    const scale = Math.min(room / width, tall / height);
    canvas.style.width = Math.floor(width * scale) + "px";
    canvas.style.height = Math.floor(height * scale) + "px";
  }

  const valueOf = (name) => document.getElementById(name).value.trim();
  const sentFields = () => fields.filter((name) => !volumeWays.includes(name)).concat(volumeBy.value);

  // What the front end is given for a field: a temperature in degrees
  // Celsius in kelvin, a pressure or density with its unit.
  function optionValue(name) {
    const value = valueOf(name);
    const numeric = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(value);
    if (name === "temperature" && valueOf("temperature-unit") === "C" && numeric) return String(Number(value) + 273.15);
    // The unit goes only with a figure it can qualify, so that a refusal quotes what was typed.
    if (name === "pressure" && numeric && Number(value) > 0) return value + valueOf("pressure-unit");
    if (name === "density" && numeric && Number(value) > 0) return value + "mol/L";
    return value;
  }

  function options() {
    const lines = [];
    for (const name of sentFields()) lines.push("--" + name, optionValue(name));
    return lines.join("\n");
  }

  function setupQuery() {
    const query = new URLSearchParams();
    for (const name of sentFields()) query.set(name, valueOf(name));
    for (const name of units) query.set(name, valueOf(name));
    return "?" + query.toString();
  }

  function showVolumeWay() {
    for (const field of document.querySelectorAll("[data-volume]")) field.hidden = field.dataset.volume !== volumeBy.value;
  }

  // A temperature in degrees Celsius at or below absolute zero is refused here:
  // in kelvin the front end's message would show a figure the user never typed.
  function celsiusRefusal() {
    const value = valueOf("temperature");
    if (valueOf("temperature-unit") !== "C" || !(Number(value) <= -273.15)) return "";
    return "--temperature accepts a temperature above absolute zero, -273.15 °C; got '" + value + "'";
  }

  function clearMessages() {
    formMessage.textContent = "";
    for (const name of fields.concat(volumeWays.slice(1))) {
      document.getElementById(name + "-message").textContent = "";
      document.getElementById(name).removeAttribute("aria-invalid");
    }
  }

  // A refusal names its option first ("--temperature accepts ..."): the
  // message goes next to that field, or under the form when it names none.
  function showRefusal(line) {
    const named = /^--([a-z-]+)/.exec(line);
    if (named && (fields.includes(named[1]) || volumeWays.includes(named[1]))) {
      const field = document.getElementById(named[1]);
      document.getElementById(named[1] + "-message").textContent = line.replace(/^--[a-z-]+ /, "");
      field.setAttribute("aria-invalid", "true");
      field.focus();
    } else {
      formMessage.textContent = line;
    }
    status.textContent = "Not run: " + line;
  }

  function showStatus() {
    const state = text(program._quendra_web_status());
    const cycles = program._quendra_web_cycles();
    const said = state === "finished" ? "Finished after " + cycles + " display cycles. The result file is ready."
      : state === "paused" ? "Paused at display cycle " + cycles + ": Space resumes, Right steps one cycle."
        : "Running at " + state + ".";
    if (status.textContent !== said) status.textContent = said;
    cycleCount.textContent = "display cycle " + cycles;
    document.body.dataset.state = state === "finished" || state === "paused" ? state : "running";
    document.body.dataset.pace = state;
    document.body.dataset.cycles = cycles;
    document.body.dataset.counted = program._quendra_web_counted_cycles();
  }

  function finish() {
    running = false;
    const result = call("quendra_web_result");
    const bytes = new Uint8Array(result.length);
    for (let i = 0; i < result.length; ++i) bytes[i] = result.charCodeAt(i);
    if (download.href) URL.revokeObjectURL(download.href);
    download.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    download.hidden = false;
    if (summary.href) URL.revokeObjectURL(summary.href);
    summary.href = URL.createObjectURL(new Blob([call("quendra_web_summary")], { type: "text/csv" }));
    summary.hidden = false;
    table.textContent = call("quendra_web_table");
    showStatus();
  }

  function frame(time) {
    if (!running) return;
    const flags = program._quendra_web_frame(time / 1000, frameBudget);
    if (flags & 1) draw();
    if (flags & 2) {
      finish();
      return;
    }
    showStatus();
    requestAnimationFrame(frame);
  }

  function start() {
    clearMessages();
    share.href = setupQuery();
    const refusal = celsiusRefusal() || call("quendra_web_start", options());
    if (refusal !== "") {
      running = false;
      showRefusal(refusal);
      return;
    }
    download.hidden = true;
    summary.hidden = true;
    table.textContent = "";
    document.getElementById("words").textContent = "quendra-sim " + call("quendra_web_words");
    draw();
    const wasRunning = running;
    running = true;
    showStatus();
    canvas.focus();
    if (!wasRunning) requestAnimationFrame(frame);
  }

  function press(code) {
    if (!program) return;
    program._quendra_web_key(code);
    showStatus(); // a step and Escape take effect at the next frame
  }

  document.addEventListener("keydown", (event) => {
    const target = event.target;
    const typing = target instanceof HTMLInputElement || target instanceof HTMLSelectElement;
    if (typing || event.ctrlKey || event.metaKey || event.altKey) return;
    const code = keyCodes[event.key];
    if (code === undefined || !running) return;
    event.preventDefault();
    press(code);
  });
  for (const button of document.querySelectorAll("[data-key]")) {
    button.addEventListener("click", () => { if (running) press(Number(button.dataset.key)); });
  }
  form.addEventListener("submit", (event) => { event.preventDefault(); start(); });
  form.addEventListener("input", () => { share.href = setupQuery(); });
  volumeBy.addEventListener("change", showVolumeWay);
  window.addEventListener("resize", fit);
  document.getElementById("projector").addEventListener("click", (event) => {
    const on = document.body.classList.toggle("projector");
    event.currentTarget.setAttribute("aria-pressed", String(on));
    fit();
  });

  createQuendra().then((loaded) => {
    program = loaded;
    const paletteStart = program._quendra_web_palette() / 4;
    const palette = program.HEAPU32.subarray(paletteStart, paletteStart + 16);
    // Canvas pixels are bytes R, G, B, A in memory order.
    colours = new Uint32Array(16);
    for (let i = 0; i < 16; ++i) {
      const rgb = palette[i];
      colours[i] = (0xff << 24 | (rgb & 0xff) << 16 | (rgb & 0xff00) | (rgb >> 16 & 0xff)) >>> 0;
    }
    const gas = document.getElementById("gas");
    for (const name of call("quendra_web_gases").split("\n").filter(Boolean)) {
      gas.add(new Option(name, name, name === "argon", name === "argon"));
    }
    fit();
    // A link with a set-up fills the form and runs it at once.
    const query = new URLSearchParams(window.location.search);
    let given = false;
    for (const name of fields.concat(volumeWays, units)) {
      if (query.has(name)) {
        document.getElementById(name).value = query.get(name);
        given = true;
      }
    }
    // An older link names its way of setting the volume without volume-by.
    if (!query.has("volume-by")) volumeBy.value = volumeWays.find((name) => query.has(name)) || "packing-fraction";
    showVolumeWay();
    share.href = setupQuery();
    document.body.dataset.ready = "true";
    if (given) start();
  });
})();
