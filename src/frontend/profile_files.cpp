/*
 * Turns a density profile into its files: a CSV from writeProfileCsv, and a plot whose bytes
 * gnuplot hands back in memory for the atomic writer to put at the path. Failures travel as
 * strings, empty meaning success, until writeProfileFiles prints them and folds them into a status
 * of 0 or 1. The two files are independent: one that fails does not stop the other.
 */
#include "frontend/profile_files.h"

#include <cstdio>

#include "io/atomic_file.h"
#include "model/printable_text.h"
#include "platform/gnuplot_pipe.h"

namespace quendra {

std::string writeProfilePng(const std::string& path, const ProfileReading& reading,
                            const std::string& subtitle, bool walls, const std::string& gnuplot) {
  // Refused before gnuplot runs: a link or a directory at the name.
  if (std::string refusal = refusalToReplace(path); !refusal.empty()) return refusal;
  const GnuplotRun run = runGnuplot(gnuplot, profilePlotScript(reading, subtitle, walls));
  if (run.outcome == GnuplotOutcome::NoGnuplot) {
    return "no plot, as gnuplot is not installed (" + run.reason +
           "); install it (apt-get install gnuplot-nox) and run again";
  }
  if (run.outcome != GnuplotOutcome::Done) return run.reason;
  // Output that does not begin like a PNG is turned down here, before it can replace a picture
  // already at the path.
  if (!run.output.starts_with("\x89PNG")) return "gnuplot drew no PNG";
  return writeFileAtomically(path, run.output);
}

int writeProfileFiles(const FrontEndRequest& request, const ProfileReading& reading,
                      double diameterNm, const std::string& subtitle, bool walls) {
  if (reading.samples == 0) {
    // A run stopped before its first snapshot has no profile to give.
    std::fputs(
        "quendra: --profile: the run ended before a snapshot of the positions was taken; "
        "no profile written\n",
        stderr);
    // Leaving here, ahead of both writers, keeps earlier files at these paths as they were.
    return 1;
  }
  // Each failure sets the status to 1 and nothing resets it, so a later success cannot hide it.
  int status = 0;
  if (!request.profilePath.empty()) {
    const std::string failure = writeProfileCsv(request.profilePath, reading, diameterNm);
    if (failure.empty()) {
      std::fprintf(stderr, "quendra: the density profile is in %s\n", printableText(request.profilePath).c_str());
    } else {
      std::fprintf(stderr, "quendra: --profile: %s\n", printableText(failure).c_str());
      status = 1;
    }
  }
  if (!request.profilePngPath.empty()) {
    const std::string failure =
        writeProfilePng(request.profilePngPath, reading, subtitle, walls, request.gnuplot);
    if (failure.empty()) {
      std::fprintf(stderr, "quendra: the density profile's plot is in %s\n",
                   printableText(request.profilePngPath).c_str());
    } else {
      std::fprintf(stderr, "quendra: --profile-png: %s\n", printableText(failure).c_str());
      status = 1;
    }
  }
  return status;
}

}  // namespace quendra
