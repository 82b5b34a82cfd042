// The lab page's picture of the gas: the molecules painted into the canvas's
// pixels, coloured by speed, the walls (red heating, blue cooling, dashed
// when periodic), the hole, the pump and the tagged molecule's trail.
"use strict";

const labDraw = (() => {
  const kB = 1.380649e-23;
  const Q = { temperature: 0 };
  const face = { xLow: 0, xHigh: 1, yLow: 2, yHigh: 3, zLow: 4, zHigh: 5 };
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

  // Draws the gas of `lab` (the page's program) into the canvas; returns the
  // molecules drawn, six numbers each.
  function draw(lab, canvas, box, readouts) {
    const context = canvas.getContext("2d");
    const floats = (pointer, n) => lab.HEAPF32.subarray(pointer / 4, pointer / 4 + n);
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
    return { m, count };
  }


  return { draw };
})();
