/*
 * Turns a density-profile reading, held in units of the molecular diameter d, into CSV text, a
 * gnuplot script and SI figures for the result table. The conversions to nanometres, metres and
 * pascals happen here, with the diameter or ideal pressure passed in by the caller. At the other
 * end of a run it makes an empty profile sized for the container and feeds it snapshots, also in
 * diameters. A zero mean density, no samples and too few blocks for an error bar are handled here,
 * so that no division by zero or meaningless error reaches the output.
 */
#include "request/profile_output.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "request/frontend_options.h"
#include "request/screen_preparation.h"
#include "io/atomic_file.h"
#include "io/csv_table.h"

namespace quendra {

namespace {

// The bin pointer borrows from the reading, so a row must not outlive it; profileCsv builds each
// row and writes it within one pass of its loop.
struct ProfileRow {
  const ProfileBin* bin;
  double diameterNm;
  double meanDensity;  // per d^3
};

// A density of 0.8 per d^3 with d = 0.4 nm is 0.8 / 0.064 = 12.5 per nm^3. The same factor serves
// the density and its error.
double perNm3(const ProfileRow& r, double perD3) {
  return perD3 / (r.diameterNm * r.diameterNm * r.diameterNm);
}

// The header and the rows are both made from this array, so its order is the order of the columns.
// The error column is per nm^3, while the plot script takes its error bars over the mean.
constexpr CsvColumn<ProfileRow> kProfileColumns[] = {
    {"distance_nm", [](const ProfileRow& r) { return csvNumber(r.bin->centre * r.diameterNm); }},
    {"distance_d", [](const ProfileRow& r) { return csvNumber(r.bin->centre); }},
    {"density_per_nm3", [](const ProfileRow& r) { return csvNumber(perNm3(r, r.bin->density)); }},
    {"density_over_mean",
     [](const ProfileRow& r) {
       // Before any density is gathered the mean is 0, and the ratio is written as 0 instead of
       // dividing by it.
       return csvNumber(r.meanDensity > 0 ? r.bin->density / r.meanDensity : 0);
     }},
    {"density_error_per_nm3",
     [](const ProfileRow& r) { return csvNumber(perNm3(r, r.bin->error)); }},
};

// Text for a gnuplot string in double quotes, which reads \n as a line
// break: its own backslashes and quotes escaped.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The backslash goes in before the character it protects: a"b becomes a\"b.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string number(double value) {
  // The longest result of this format, such as -1.2345679e-308, has 15 characters, so the buffer
  // does not cut it.
  char text[32];
  std::snprintf(text, sizeof text, "%.8g", value);
  return text;
}

}  // namespace

std::string profileCsv(const ProfileReading& reading, double diameterNm) {
  const std::span<const CsvColumn<ProfileRow>> columns(kProfileColumns);
  std::string text = csvHeader(columns) + '\n';
  for (const ProfileBin& bin : reading.bins) {
    appendCsvRow(text, columns, ProfileRow{&bin, diameterNm, reading.meanDensity});
    text += '\n';
  }
  return text;
}

std::string profilePlotScript(const ProfileReading& reading, const std::string& subtitle,
                              bool walls) {
  // A mean of 1 stands in for an empty profile, so that the ratios below stay finite.
  const double mean = reading.meanDensity > 0 ? reading.meanDensity : 1;
  std::string data = "distance_d,density_over_mean,error_over_mean\n";
  for (const ProfileBin& bin : reading.bins) {
    data += number(bin.centre) + ',' + number(bin.density / mean) + ',' + number(bin.error / mean) +
            '\n';
  }
  // The scale holds the wall layers and the contact value; the bins deep in
  // the middle of a box are small, and their noise is left off the top.
  double top = 1.2;
  // The contact value raises the scale only between walls, which is also the only case where its
  // point is drawn.
  if (walls) top = std::max(top, reading.contactDensity.mean / mean);
  // The bins must run outwards, as the last one's outer edge gives the range: if it ends at 10 d,
  // the bins ending at or below 5 d may raise the top.
  const double middle = reading.bins.empty() ? 0 : reading.bins.back().to / 2;
  for (const ProfileBin& bin : reading.bins) {
    if (bin.to <= middle) top = std::max(top, bin.density / mean);
  }
  const std::string title = std::string("Density against the distance ") +
                            (walls ? "from the nearest wall" : "across the periodic box");
  // The data go in as inline blocks, so the script needs no second file. Title and subtitle are
  // escaped separately, which keeps the line break between them from being escaped too. The plot
  // command is left without a newline, because the curves below continue it with a comma and a
  // backslash.
  std::string script =
      "# The density profile of a quendra run, drawn on standard output.\n"
      "set datafile separator ','\n"
      "set datafile columnheaders\n"
      "$profile << EOD\n" +
      data +
      "EOD\n"
      "$contact << EOD\n"
      "distance_d,density_over_mean\n"
      "0," +
      number(reading.contactDensity.mean / mean) +
      "\n"
      "EOD\n"
      "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
      "  set terminal pngcairo size 900,640 font 'sans,12'\n"
      "} else {\n"
      "  set terminal png size 900,640\n"
      "}\n"
      "set output\n"
      "set grid lc rgb '#dddddd'\n"
      "set key top right box opaque\n"
      "set title \"" +
      escaped(title) + (subtitle.empty() ? "" : "\\n" + escaped(subtitle)) +
      "\" noenhanced\n"
      "set xlabel 'distance of the centres from the " +
      (walls ? std::string("wall") : std::string("face of the box")) +
      " (molecular diameters)'\n"
      "set ylabel 'number density / mean density'\n"
      "set xrange [-0.2:*]\n"
      "set yrange [0:" +
      number(1.1 * top) +
      "]\n"
      "plot $profile using 'distance_d':'density_over_mean':'error_over_mean' with yerrorbars "
      "pt 7 ps 0.4 lc rgb '#b0b0b0' title 'standard error', \\\n"
      "     $profile using 'distance_d':'density_over_mean' with lines lw 2 lc rgb '#c00000' "
      "title 'measured', \\\n"
      "     1 with lines dt 2 lw 1.5 lc rgb '#000000' title 'mean density'";
  if (reading.middleDensity.mean > 0) {
    script += ", \\\n     " + number(reading.middleDensity.mean / mean) +
              " with lines dt 3 lw 1.5 lc rgb '#0050c0' title 'middle of the box'";
  }
  if (walls && reading.contactDensity.mean > 0) {
    script +=
        ", \\\n     $contact using 'distance_d':'density_over_mean' with points pt 9 ps 2 "
        "lc rgb '#008000' title 'at contact (extrapolated)'";
  }
  // The newline ends the plot command, and setting the output again closes it, so that gnuplot
  // finishes the picture.
  script += "\nset output\n";
  return script;
}

std::string writeProfileCsv(const std::string& path, const ProfileReading& reading,
                            double diameterNm) {
  return writeFileAtomically(path, profileCsv(reading, diameterNm));
}

std::optional<WallContact> wallContactOf(const ProfileReading& reading, bool walls, double d,
                                         double idealPressure) {
  // Contact figures need a wall and at least one snapshot.
  if (!walls || reading.samples == 0) return std::nullopt;
  const double volume = d * d * d;
  // A spread needs two blocks; with fewer the error is left empty, not 0, which would read as an
  // exact figure.
  auto error = [&](double e) {
    return reading.blocks >= 2 ? std::optional<double>(e) : std::nullopt;
  };
  WallContact w;
  w.meanDensity = reading.meanDensity / volume;
  w.density = {reading.contactDensity.mean / volume,
               error(reading.contactDensity.standardError / volume)};
  // The contact Z is a ratio to the ideal pressure: 1.5 at 100000 Pa gives 150000 Pa, and its
  // error scales alike.
  w.pressure = {reading.contactZ.mean * idealPressure,
                error(reading.contactZ.standardError * idealPressure)};
  return w;
}

std::optional<MeasuredFigure> middlePackingFractionOf(const ProfileReading& reading) {
  if (reading.samples == 0) return std::nullopt;
  // A packing fraction has no unit, so unlike the wall figures it needs no diameter.
  MeasuredFigure middle{reading.middlePackingFraction.mean, std::nullopt};
  if (reading.blocks >= 2) middle.error = reading.middlePackingFraction.standardError;
  return middle;
}

ProfileSummary profileSummaryOf(const ProfileReading& reading, bool walls, double d,
                                double idealPressure) {
  return {wallContactOf(reading, walls, d, idealPressure), middlePackingFractionOf(reading)};
}

bool wantsProfile(const FrontEndRequest& request) {
  return !request.profilePath.empty() || !request.profilePngPath.empty();
}

DensityProfile exactRunProfile(const RunParameters& p) {
  const PhysicalModel model = theoryModelOf(p);
  // The profile measures lengths in diameters. A half size of 5 gives a cube of side 10 or a
  // sphere of radius 5.
  const double half = model.halfSize / model.diameter;
  const double n = p.moleculeCount;
  // The boundary is tested before the container, so a periodic run gets the cube whatever its
  // container says.
  if (p.boundary == BoundaryPeriodic)
    return makeDensityProfile(ProfileBox::PeriodicCube, 2 * half, n);
  if (p.container == ContainerSphere) return makeDensityProfile(ProfileBox::WalledSphere, half, n);
  return makeDensityProfile(ProfileBox::WalledCube, 2 * half, n);
}

void sampleMolecules(DensityProfile& profile, const MoleculeSet& m, int n, double diameter) {
  // Molecules are numbered from 1, so element 0 is not read.
  for (int i = 1; i <= n; ++i) {
    addCentre(profile, m.x[i] / diameter, m.y[i] / diameter, m.z[i] / diameter);
  }
  // Closes the snapshot once, after all its centres are in; calling it inside the loop would count
  // every molecule as a snapshot.
  endSample(profile);
}

}  // namespace quendra
