// Experiment scripts for the lab engine: set-up lines, then timed actions.
//
//   # Boyle: p V at constant T
//   box walls 20 nm            (or: box periodic 10 nm)
//   room 40 nm                 the largest edge the piston or a resize may reach
//   species argon 500          a gas of the table by its name (any case); a second line adds a second species
//   species mygas 200 diameter 0.34 nm mass 39.948 u   a gas of its own (or the table's, changed)
//   temperature 300 K          (or 27 C)
//   start maxwell              (or: equal, one-fast)
//   capacity 2000              slots, room for what a pump adds
//   seed 7
//   frame 10 ps                one row of measurements per frame
//   window 20                  frames in the windowed readouts
//   run 10 ns
//   tag 3                      keep the path of molecule 3
//   plot pressure against 1/volume     the law panel (lab/lab_laws.h); one line each
//   at 2 ns heat walls to 600 K        (heat wall x- to 600 K; cool ...; insulate walls)
//   at 3 ns set temperature 400 K      (an instant rescale; "of species 2" for one)
//   at 5 ns piston in at 50 m/s for 1 ns   (out; "to 10 nm"; piston stop)
//   at 6 ns piston hold 1 bar          the piston moves to keep this pressure on it
//   at 7 ns resize to 8000 nm^3        (resize by 2)
//   at 8 ns open hole 1 nm^2           (in y+; close hole)
//   at 9 ns pump 1e12 /s of species 1 at 300 K   (through z-; pump off)
//
// Faces: x- x+ y- y+ z- z+ (x+ is the piston). Units: fs ps ns us s; pm nm um
// m; nm^2 m^2; nm^3 m^3; m/s; K or C (degrees Celsius); Pa kPa MPa bar atm; u kg; /s /ns.
// Sizes, masses, temperatures and the events a frame takes are bounded
// (lab/lab_bounds.h).
// Standard library only.
#pragma once

#include <string>
#include <vector>

#include "lab/lab_gas.h"
#include "lab/lab_laws.h"

namespace quendra::lab {

enum class ActionKind {
  WallTemperature,  // face (-1 all), thermal, temperature
  Rescale,          // temperature, species (-1 all)
  Piston,           // speed (m/s, + outward), limit (m, 0 none)
  PistonHold,       // pressure (Pa; 0 lets go)
  Resize,           // volume (m^3) or factor
  Hole,             // face, area
  Pump,             // face, rate, species, temperature
  Tag,              // slot
};

struct LabAction {
  double time = 0;  // s
  ActionKind kind = ActionKind::Tag;
  int line = 0;     // in the script, for messages
  int face = -1;
  int species = -1;
  bool thermal = false;
  double value = 0;        // temperature, speed, pressure, volume, area or rate
  double factor = 0;       // resize by a factor when positive
  double limit = 0;        // piston: x position to stop at
  double temperature = 0;  // pump
};

struct LabScript {
  LabSetup setup;
  std::vector<std::string> speciesNames;
  double frame = 0;    // s
  double runTime = 0;  // s
  std::vector<LabAction> actions;  // in time order
  // What the script does that a user may not have meant, "line N: ...": the
  // run goes ahead, and the driver shows each line before it.
  std::vector<std::string> notes;
  std::vector<LawPanel> plots;     // the law panels, in the script's order
  // Of a refused script: the line at fault, the fault without its "line N: ",
  // and the first word of that line ("species", "temperature", "at"),
  // for a form that wrote the script to show beside its own field.
  int faultLine = 0;
  std::string faultReason;
  std::string faultWord;
};

// Reads a script; returns "" or "line N: fault".
std::string parseLabScript(const std::string& text, LabScript& script);

// Applies one action to the gas; returns "" or the engine's reason.
std::string applyAction(LabGas& gas, const LabAction& action);

// True when a pump is on and every slot is filled: it can add no more until
// the hole empties one.
bool pumpFull(const LabGas& gas);

// Pressure the piston should hold (Pa), or 0: kept by the caller from the
// PistonHold actions; holdPiston moves the piston towards it once a frame.
void holdPiston(LabGas& gas, double pressure, double frame);

}  // namespace quendra::lab
