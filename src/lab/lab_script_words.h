// The words of one line of a lab script and the reading of its numbers,
// quantities with their units, faces and keywords; every fault names the
// word as typed (escaped and cut to a readable length) and, for a near miss,
// the word meant. For lab_script.cpp alone. Standard library only.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quendra::lab {

enum class Dimension { Time, Length, Area, Volume, Speed, Temperature, Pressure, Mass, Rate };

// A word of the script, quoted for a message.
std::string quoted(std::string_view word);
// "; did you mean X?" when `typed` is near one of `choices`, else "".
std::string nearWord(std::string_view typed, std::initializer_list<std::string_view> choices);

// A line's words and a cursor over them; the first fault found is kept.
struct Words {
  std::vector<std::string> w;
  std::size_t at = 0;
  std::string fault;

  bool done() const { return at >= w.size(); }
  bool fail(const std::string& why) {
    if (fault.empty()) fault = why;
    return false;
  }
  bool next(std::string& out, const char* what);
  bool peek(const char* word) const { return !done() && w[at] == word; }
  bool accept(const char* word) {
    if (!peek(word)) return false;
    ++at;
    return true;
  }
  // The word, or a fault naming what stands there (with a did-you-mean).
  bool expect(const char* word);
  bool number(double& out, const char* what);
  bool count(int& out, const char* what, int most);
  // A number and its unit, as one word ("20nm") or two ("20 nm"), in SI;
  // a temperature in K or degrees C ("27 C"), above absolute zero.
  bool quantity(double& out, Dimension d, const char* what);
  bool face(int& out);
  bool end();
};

}  // namespace quendra::lab
