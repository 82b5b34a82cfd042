// The lab page's law panel: the stage means with their error bars and the
// theory line through them, as `quendra lab --png` draws them, on a canvas of
// its own, with a legend in the page's text.
"use strict";

const labLaw = (() => {
  const margin = { left: 70, right: 12, top: 10, bottom: 44 };

  // About five round steps (1, 2 or 5 times a power of ten) across a range.
  function ticks(low, high) {
    const step0 = (high - low) / 5;
    const power = Math.pow(10, Math.floor(Math.log10(step0)));
    const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= step0) || step0;
    const list = [];
    for (let t = Math.ceil(low / step) * step; t <= high + step * 1e-9; t += step) list.push(Math.abs(t) < step * 1e-9 ? 0 : t);
    return list;
  }
  const label = (v) => (Math.abs(v) >= 1e5 || (Math.abs(v) < 1e-3 && v !== 0) ? v.toExponential(1) : String(Number(v.toPrecision(6))));

  function range(plot, axis) {
    let low = Infinity, high = -Infinity;
    for (const s of plot.series) {
      const values = s[axis], errors = s[axis + "Error"];
      values.forEach((v, i) => {
        if (v === null || !isFinite(v)) return;
        const e = errors.length ? errors[i] || 0 : 0;
        low = Math.min(low, v - e);
        high = Math.max(high, v + e);
      });
    }
    if (!isFinite(low)) return [0, 1];
    if ((axis === "x" && plot.xFromZero) || (axis === "y" && plot.yFromZero)) low = Math.min(low, 0);
    if (axis === "y" && plot.yMax > 0) high = plot.yMax;
    if (high <= low) { high = low + Math.abs(low || 1) * 0.1; low -= Math.abs(low || 1) * 0.1; }
    const pad = (high - low) * 0.05;
    return [(axis === "x" && plot.xFromZero) || (axis === "y" && plot.yFromZero) ? low : low - pad, high + pad];
  }

  // Draws `plot` into the figure's box: a canvas and a legend of the series.
  function draw(box, plot, colours, size) {
    let canvas = box.querySelector("canvas");
    if (!canvas) {
      canvas = document.createElement("canvas");
      box.append(canvas, Object.assign(document.createElement("ul"), { className: "law-legend" }));
    }
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(size.width * ratio);
    canvas.height = Math.round(size.height * ratio);
    canvas.style.width = size.width + "px";
    canvas.style.height = size.height + "px";
    const c = canvas.getContext("2d");
    c.setTransform(ratio, 0, 0, ratio, 0, 0);
    c.clearRect(0, 0, size.width, size.height);
    const [x0, x1] = range(plot, "x");
    const [y0, y1] = range(plot, "y");
    const w = size.width - margin.left - margin.right, h = size.height - margin.top - margin.bottom;
    const px = (x) => margin.left + (x - x0) / (x1 - x0) * w;
    const py = (y) => margin.top + h - (y - y0) / (y1 - y0) * h;
    c.font = "12px system-ui, sans-serif";
    c.strokeStyle = colours.grid;
    c.fillStyle = colours.axis;
    c.lineWidth = 1;
    c.textAlign = "center";
    for (const t of ticks(x0, x1)) {
      c.beginPath(); c.moveTo(px(t), margin.top); c.lineTo(px(t), margin.top + h); c.stroke();
      c.fillText(label(t), px(t), margin.top + h + 14);
    }
    c.textAlign = "right";
    for (const t of ticks(y0, y1)) {
      c.beginPath(); c.moveTo(margin.left, py(t)); c.lineTo(margin.left + w, py(t)); c.stroke();
      c.fillText(label(t), margin.left - 4, py(t) + 4);
    }
    c.strokeStyle = colours.axis;
    c.strokeRect(margin.left, margin.top, w, h);
    c.textAlign = "center";
    c.font = "bold 12px system-ui, sans-serif";
    c.fillText(plot.xLabel, margin.left + w / 2, size.height - 8);
    c.save();
    c.translate(14, margin.top + h / 2);
    c.rotate(-Math.PI / 2);
    c.fillText(plot.yLabel, 0, 0);
    c.restore();

    const palette = [colours.first, colours.theory, colours.second, colours.secondTheory, colours.third, colours.fourth];
    const legend = box.querySelector("ul");
    legend.replaceChildren();
    let colourIndex = 0;
    c.save();
    c.beginPath();
    c.rect(margin.left, margin.top, w, h);
    c.clip();
    for (const s of plot.series) {
      const colour = s.style === "theory" ? colours.axis : palette[colourIndex++ % palette.length];
      c.strokeStyle = colour;
      c.fillStyle = colour;
      if (s.style === "points") {
        c.lineWidth = 1.5;
        s.x.forEach((x, i) => {
          const y = s.y[i];
          if (x === null || y === null) return;
          const ex = s.xError.length ? s.xError[i] || 0 : 0, ey = s.yError.length ? s.yError[i] || 0 : 0;
          c.beginPath();
          if (ey > 0) { c.moveTo(px(x), py(y - ey)); c.lineTo(px(x), py(y + ey)); }
          if (ex > 0) { c.moveTo(px(x - ex), py(y)); c.lineTo(px(x + ex), py(y)); }
          c.stroke();
          c.beginPath(); c.arc(px(x), py(y), 4, 0, 2 * Math.PI); c.fill();
        });
      } else {
        c.lineWidth = s.style === "thin" ? 1 : 2.5;
        c.setLineDash(s.style === "theory" ? [7, 4] : []);
        c.beginPath();
        let open = false;
        s.x.forEach((x, i) => {
          const y = s.y[i];
          if (x === null || y === null) { open = false; return; }
          if (open) c.lineTo(px(x), py(y)); else c.moveTo(px(x), py(y));
          open = true;
        });
        c.stroke();
        c.setLineDash([]);
      }
      const item = document.createElement("li");
      const swatch = document.createElement("span");
      swatch.className = "law-swatch";
      swatch.style.borderColor = colour;
      swatch.style.borderStyle = s.style === "theory" ? "dashed" : "solid";
      item.append(swatch, document.createTextNode(s.title));
      legend.append(item);
    }
    c.restore();
    // How many points the panel drew, lines' corners included.
    return { points: plot.series.reduce((n, s) => n + s.x.filter((x, i) => x !== null && s.y[i] !== null).length, 0) };
  }

  return { draw };
})();
