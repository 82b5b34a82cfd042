/*
 * Builds CSV text from a single table that pairs each column name with a function that formats its
 * cell, so header and rows keep the same order.
 */
#include "io/csv_table.h"

#include <gtest/gtest.h>

#include <string>

namespace quendra {
namespace {

struct Sample {
  long long seed;
  double pressure;
  const char* boundary;
};

// Pressure appears twice: by default a third is cut to ten digits, and 17 digits identify a double
// exactly.
constexpr CsvColumn<Sample> kColumns[] = {
    {"seed", [](const Sample& s) { return csvInteger(s.seed); }},
    {"pressure_Pa", [](const Sample& s) { return csvNumber(s.pressure); }},
    {"exact", [](const Sample& s) { return csvNumber(s.pressure, 17); }},
    {"boundary", [](const Sample& s) { return csvText(s.boundary); }},
};

TEST(CsvTable, HeaderAndRowsComeFromOneTable) {
  EXPECT_EQ(csvHeader<Sample>(kColumns), "seed,pressure_Pa,exact,boundary");
  EXPECT_EQ(csvRow<Sample>(kColumns, {-12345678901LL, 0.1, "walls"}),
            "-12345678901,0.1,0.10000000000000001,walls");
  EXPECT_EQ(csvRow<Sample>(kColumns, {7, 1.0 / 3.0, "periodic"}),
            "7,0.3333333333,0.33333333333333331,periodic");
  std::string text = "head\n";
  appendCsvRow<Sample>(text, kColumns, {1, 2e300, ""});
  // An empty text leaves an empty cell, and no line end is added after the row.
  EXPECT_EQ(text, "head\n1,2e+300,2.0000000000000001e+300,");
}

}  // namespace
}  // namespace quendra
