// The lab page's data out of the browser: the frames' CSV and the stages'
// CSV, as `quendra lab --csv/--stages` writes them, the stages table as it
// grows, and the points the student records, kept and downloaded as CSV.
"use strict";

const labData = (() => {
  const $ = (id) => document.getElementById(id);
  // lab::Quantity numbers of the readouts a point keeps.
  const Q = { temperature: 0, pressure: 3, molecules: 16, volume: 19 };
  const points = [];
  let shownStages = "";

  // Nine significant digits, as the native CSV writes its numbers.
  const figure = (v) => String(Number(v.toPrecision(9)));

  function save(name, content) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([content], { type: "text/csv" }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  }

  function stem() {
    const loaded = document.body.dataset.loaded || "";
    const preset = new URLSearchParams($("share-link").search).get("preset");
    return preset || (loaded.startsWith("# your own gas") ? "own-gas" : "lab");
  }

  function pointsCsv() {
    const rows = ["time_s,temperature_K,temperature_error_K,volume_m3,pressure_Pa,pressure_error_Pa,molecules"];
    for (const p of points) rows.push([p.time, p.temperature, p.temperatureError, p.volume, p.pressure, p.pressureError].map(figure).join(",") + "," + p.molecules);
    return rows.join("\n") + "\n";
  }

  function showPoints() {
    const body = $("points").tBodies[0];
    body.replaceChildren(...points.map((p) => {
      const row = document.createElement("tr");
      for (const shown of [(p.time * 1e9).toPrecision(4), p.temperature.toFixed(1), (p.volume * 1e27).toPrecision(5),
        p.pressure.toPrecision(4), p.pressureError.toPrecision(2), String(p.molecules)]) {
        const cell = document.createElement("td");
        cell.textContent = shown;
        row.append(cell);
      }
      return row;
    }));
    document.body.dataset.recorded = String(points.length);
  }

  // The stages so far as a table, from their CSV.
  function showStages(lab) {
    const csv = lab.UTF8ToString(lab._quendra_lab_stages_csv());
    if (csv === shownStages) return;
    shownStages = csv;
    const lines = csv.split("\n").filter(Boolean);
    $("stages-area").hidden = lines.length < 2;
    const table = $("stages");
    const head = document.createElement("thead");
    const headRow = document.createElement("tr");
    for (const name of lines[0] ? lines[0].split(",") : []) {
      const cell = document.createElement("th");
      cell.scope = "col";
      cell.textContent = name;
      headRow.append(cell);
    }
    head.append(headRow);
    const body = document.createElement("tbody");
    for (const line of lines.slice(1)) {
      const row = document.createElement("tr");
      for (const value of line.split(",")) {
        const cell = document.createElement("td");
        const v = Number(value);
        cell.textContent = value !== "" && Number.isFinite(v) && !Number.isInteger(v) ? v.toPrecision(4) : value;
        row.append(cell);
      }
      body.append(row);
    }
    table.replaceChildren(head, body);
    document.body.dataset.stages = String(lines.length - 1);
  }

  function reset() {
    shownStages = "";
    $("stages-area").hidden = true;
    $("stages").replaceChildren();
  }

  function wire(lab, running) {
    $("record").addEventListener("click", () => {
      if (!running()) return;
      const module = lab();
      const at = module._quendra_lab_readouts() / 8;
      const r = module.HEAPF64.subarray(at, at + 40).slice();
      const time = module.HEAPF64[module._quendra_lab_box() / 8 + 3];
      points.push({ time, temperature: r[2 * Q.temperature], temperatureError: r[2 * Q.temperature + 1],
        volume: r[2 * Q.volume], pressure: r[2 * Q.pressure], pressureError: r[2 * Q.pressure + 1],
        molecules: Math.round(r[2 * Q.molecules]) });
      showPoints();
    });
    $("download-points").addEventListener("click", () => save(stem() + "-points.csv", pointsCsv()));
    $("clear-points").addEventListener("click", () => { points.length = 0; showPoints(); });
    $("download-csv").addEventListener("click", () => {
      if (running()) save(stem() + ".csv", lab().UTF8ToString(lab()._quendra_lab_csv()));
    });
    $("download-stages").addEventListener("click", () => {
      if (running()) save(stem() + "-stages.csv", lab().UTF8ToString(lab()._quendra_lab_stages_csv()));
    });
  }

  return { wire, reset, showStages, pointsCsv };
})();
