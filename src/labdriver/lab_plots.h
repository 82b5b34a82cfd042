// The PNG of `quendra lab`: the script's law panels on top, drawn from the
// stages, and below them the measurements against time, leaving out those
// that never change (N of a closed box, V of a fixed one, T of a gas that
// keeps its energy).
#pragma once

#include <string>
#include <vector>

#include "lab/lab_laws.h"
#include "lab/lab_script.h"
#include "lab/lab_stages.h"

namespace quendra {

// Which of the six panels against time change: temperature, pressure,
// volume, molecules, mean speed, collision rates.
std::vector<bool> changingPanels(const lab::LabRecord& record, int species);

// The gnuplot script that draws `plot.png` from `lab.csv` (the frames' CSV)
// and the law panels, whose data it holds.
std::string labPlotScript(const std::string& title, const lab::LabScript& script,
                          const lab::LabRecord& record, const std::vector<lab::LabStage>& stages);

// One law panel as gnuplot commands (its data in blocks named $law<index>_<series>);
// a series whose title begins with one of two species' names is drawn in that
// species' colour.
std::string lawPanelCommands(const lab::LawPlot& plot, int index,
                             const std::vector<std::string>& names = {});

}  // namespace quendra
