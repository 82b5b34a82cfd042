// The density profile's files after a run of either engine: the CSV of
// `--profile FILE` and the plot of `--profile-png FILE`, drawn by gnuplot.
#pragma once

#include <string>

#include "request/frontend_options.h"
#include "request/profile_output.h"

namespace quendra {

// Draws the plot with `gnuplot` and writes it at `path` through the atomic
// writer: empty, or why not (gnuplot missing says how to install it).
std::string writeProfilePng(const std::string& path, const ProfileReading& reading,
                            const std::string& subtitle, bool walls,
                            const std::string& gnuplot = "gnuplot");

// Writes the files the request asks for and says on standard error where
// they are; returns 0, or 1 when one could not be written (said there too).
int writeProfileFiles(const FrontEndRequest& request, const ProfileReading& reading,
                      double diameterNm, const std::string& subtitle, bool walls);

}  // namespace quendra
