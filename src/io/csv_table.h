// Every CSV the programs write is a table of columns: each column has a name
// and says how to print its field from a row. The header and the rows come
// from the same table, so they cannot drift apart.
//
//   constexpr CsvColumn<Run> kColumns[] = {
//       {"seed", [](const Run& r) { return csvInteger(r.seed); }},
//       {"pressure_Pa", [](const Run& r) { return csvNumber(r.pressure); }},
//   };
//   std::string text = csvHeader<Run>(kColumns) + '\n';
//   appendCsvRow<Run>(text, kColumns, run);
//
// appendCsvRow allocates nothing when the text has the room, so a stream may
// reuse one line while a gas runs.
#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace quendra {

// One field: a number printed with `digits` significant digits (%.*g), an
// integer, or a text.
struct CsvField {
  enum class Kind { Number, Integer, Text };
  Kind kind = Kind::Number;
  double number = 0;
  long long integer = 0;
  const char* text = "";
  int digits = 10;
};

constexpr CsvField csvNumber(double value, int digits = 10) {
  return {CsvField::Kind::Number, value, 0, "", digits};
}
constexpr CsvField csvInteger(long long value) {
  return {CsvField::Kind::Integer, 0, value, "", 0};
}
// The text must outlive the call and hold no comma, quote or line break.
constexpr CsvField csvText(const char* value) {
  return {CsvField::Kind::Text, 0, 0, value, 0};
}

template <typename Row>
struct CsvColumn {
  const char* name;
  CsvField (*field)(const Row&);
};

// Appends one field as the table prints it.
inline void appendCsvField(std::string& line, const CsvField& field) {
  char text[40];
  switch (field.kind) {
    case CsvField::Kind::Number:
      std::snprintf(text, sizeof text, "%.*g", field.digits, field.number);
      line += text;
      break;
    case CsvField::Kind::Integer:
      std::snprintf(text, sizeof text, "%lld", field.integer);
      line += text;
      break;
    case CsvField::Kind::Text:
      line += field.text;
      break;
  }
}

// The column names, comma-separated, without a line end.
template <typename Row>
std::string csvHeader(std::span<const CsvColumn<Row>> columns) {
  std::string line;
  for (const CsvColumn<Row>& column : columns) {
    if (!line.empty()) line += ',';
    line += column.name;
  }
  return line;
}

// Appends the row's fields, comma-separated, without a line end.
template <typename Row>
void appendCsvRow(std::string& line, std::span<const CsvColumn<Row>> columns, const Row& row) {
  bool first = true;
  for (const CsvColumn<Row>& column : columns) {
    if (!first) line += ',';
    appendCsvField(line, column.field(row));
    first = false;
  }
}

template <typename Row>
std::string csvRow(std::span<const CsvColumn<Row>> columns, const Row& row) {
  std::string line;
  appendCsvRow(line, columns, row);
  return line;
}

}  // namespace quendra
