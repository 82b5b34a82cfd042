// What the lab page's fields accept, and why: each check returns the value or
// a message for the field. The bounds keep every frame of the gas short
// enough for the screen's refresh, so the page never stalls.
"use strict";

const labForms = (() => {
  const caps = {
    molecules: 5000,     // in all; the page moves and draws each one every frame
    edgeNm: [2, 100],    // a smaller box holds no useful gas; a larger one needs more cells than the page keeps
    packing: 0.3,        // the share of the box the molecules fill: above it they cannot be placed at random
    kelvin: [1, 10000],  // collisions a frame grow with the square root of the temperature
    pistonSpeed: 1000,   // m/s; faster, the piston outruns the molecules
    pumpPerNs: 10000,    // molecules per ns; faster, the box fills within a few frames
    eventsPerFrame: 250000, // what one frame of the gas may cost, so that the page keeps answering
  };
  const why = {
    molecules: "the page simulates and draws every molecule in each frame of the screen, and so many already take a third of a frame on a classroom machine",
    kelvin: `hotter molecules need more collisions a frame (they grow as the square root of the temperature); outside ${caps.kelvin[0]} to ${caps.kelvin[1].toLocaleString("en")} K a frame outlasts the screen's`,
  };

  const plain = (text) => /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(text);

  // A whole number of molecules from `least` to the cap.
  function molecules(text, least = 1) {
    const t = text.trim();
    const n = Number(t);
    if (!plain(t)) return { error: `give a whole number of molecules; got '${t}'` };
    if (!Number.isInteger(n)) return { error: `give a whole number of molecules; got '${t}'` };
    if (n < least) return { error: least === 1 ? "give at least 1 molecule: an empty box measures nothing" : `give at least ${least}; got '${t}'` };
    if (n > caps.molecules) return { error: `at most ${caps.molecules.toLocaleString("en")} molecules: ${why.molecules}` };
    return { value: n };
  }

  // A temperature: a number of kelvin, or of degrees Celsius with C or °C.
  function temperature(text) {
    const t = text.trim();
    const match = /^(.*?)\s*(K|°C|C)?$/i.exec(t);
    const figure = match ? match[1] : "";
    if (!plain(figure)) return { error: `give a temperature in K (300) or °C (27 C); got '${t}'` };
    const unit = (match[2] || "K").toUpperCase();
    const kelvin = unit === "K" ? Number(figure) : Number(figure) + 273.15;
    if (!(kelvin >= caps.kelvin[0] && kelvin <= caps.kelvin[1])) {
      return { error: `from ${caps.kelvin[0]} K to ${caps.kelvin[1].toLocaleString("en")} K: ${why.kelvin}; got '${t}'` };
    }
    return { value: kelvin };
  }

  // A number above 0 and at most `most`, with what the bound is for.
  function positive(text, most, reason) {
    const t = text.trim();
    if (!plain(t) || !(Number(t) > 0)) return { error: `give a number above 0; got '${t}'` };
    if (Number(t) > most) return { error: `at most ${most.toLocaleString("en")}: ${reason}; got '${t}'` };
    return { value: Number(t) };
  }

  function edge(text) {
    const t = text.trim();
    const v = Number(t);
    if (!plain(t) || !(v > 0)) return { error: `give the box's edge in nm; got '${t}'` };
    if (v < caps.edgeNm[0] || v > caps.edgeNm[1]) {
      return { error: `from ${caps.edgeNm[0]} to ${caps.edgeNm[1]} nm: a smaller box holds too few molecules to measure, a larger one needs more cells than the page keeps; got '${t}'` };
    }
    return { value: v };
  }

  // The own-gas form: every field checked at once. `fields` holds the texts,
  // `gases` the presets' diameters (nm). Returns { errors: {field: message}, gas }.
  function ownGas(fields, first, second) {
    const errors = {};
    const gas = {};
    const take = (name, result) => {
      if (result.error) errors[name] = result.error;
      else gas[name] = result.value;
    };
    take("molecules", molecules(fields.molecules));
    take("edge", edge(fields.edge));
    take("temperature", temperature(fields.temperature));
    if (second) take("secondMolecules", molecules(fields.secondMolecules));
    if (!errors.molecules && !errors.secondMolecules && second && gas.molecules + gas.secondMolecules > caps.molecules) {
      errors.secondMolecules = `at most ${caps.molecules.toLocaleString("en")} molecules in all: ${why.molecules}`;
    }
    if (!errors.molecules && !errors.edge && !errors.secondMolecules) {
      const volume = Math.pow(gas.edge, 3);
      const spheres = (n, d) => n * Math.PI / 6 * Math.pow(d, 3);
      const filled = (spheres(gas.molecules, first.diameter) + (second ? spheres(gas.secondMolecules, second.diameter) : 0)) / volume;
      if (filled > caps.packing) {
        errors.edge = `too small for these molecules: they would fill ${(100 * filled).toFixed(0)} % of the box, and above ${100 * caps.packing} % they cannot be placed at random; give at least ${Math.cbrt(filled / caps.packing * volume).toFixed(1)} nm`;
      }
    }
    return { errors, gas };
  }

  // A change to `kelvin` from the gas's `now`: refused when the events of a
  // frame, which grow as the molecules' speed, would pass the cap.
  function affordable(kelvin, now, eventsPerFrame) {
    if (!(eventsPerFrame > 0) || !(now > 0)) return "";
    const expected = eventsPerFrame * Math.sqrt(kelvin / now);
    if (expected <= caps.eventsPerFrame) return "";
    return `a gas at ${Math.round(kelvin).toLocaleString("en")} K would need about ${Math.round(expected).toLocaleString("en")} events (collisions, wall hits, cell crossings) a frame; ` +
      `the page keeps a frame under ${caps.eventsPerFrame.toLocaleString("en")} so that it keeps answering: ` +
      `at most ${Math.floor(now * Math.pow(caps.eventsPerFrame / eventsPerFrame, 2)).toLocaleString("en")} K for this gas`;
  }

  return { caps, why, molecules, temperature, positive, edge, ownGas, affordable };
})();
