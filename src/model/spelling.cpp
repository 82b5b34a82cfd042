/*
 * Matches a typed word against a list of accepted ones, ignoring case, and words the hint for a
 * refusal. nearestSpelling tries the cheap, certain tests first: an equal word, then a unique
 * beginning, and only then the edit distance to each choice. An empty string means no match, which
 * didYouMean turns into no hint.
 */
#include "model/spelling.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace quendra {

namespace {

char lower(char c) {
  // std::tolower is undefined for negative values other than EOF, so a plain char must pass
  // through unsigned char.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Edits (insert, delete, replace, swap of neighbours) from a to b, ignoring case.
size_t editDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b; row and column
  // 0 stand for the empty beginning.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap counts as one edit: "tmep" to "temp" costs 1 here, not two replacements.
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
          lower(a[i - 2]) == lower(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

bool startsWithIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && sameIgnoringCase(text.substr(0, start.size()), start);
}

}  // namespace

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string nearestSpelling(std::string_view typed, std::span<const std::string> choices) {
  if (typed.empty()) return {};
  // A word far longer than every choice is no misspelling of one (and its
  // edit distances would cost its length times theirs).
  std::size_t longest = 0;
  for (const std::string& choice : choices) longest = std::max(longest, choice.size());
  if (typed.size() > 2 * longest + 3) return {};
  for (const std::string& choice : choices) {
    if (sameIgnoringCase(typed, choice)) return choice;
  }
  // A unique beginning: --temp for --temperature.
  const std::string* begun = nullptr;
  int begins = 0;
  for (const std::string& choice : choices) {
    if (typed.size() >= 3 && startsWithIgnoringCase(choice, typed)) {
      begun = &choice;
      ++begins;
    }
  }
  // Several matching beginnings decide nothing, so the edit distance chooses.
  if (begins == 1) return *begun;
  const std::string* best = nullptr;
  size_t bestDistance = 0;
  for (const std::string& choice : choices) {
    const size_t distance = editDistance(typed, choice);
    // The strict comparison keeps the earlier choice on a tie.
    if (best == nullptr || distance < bestDistance) {
      best = &choice;
      bestDistance = distance;
    }
  }
  // Near enough: 1 edit in a short word, 2 from six letters, 3 from twelve.
  const size_t letters = std::min(typed.size(), best->size());
  const size_t allowed = letters >= 12 ? 3 : letters >= 6 ? 2 : 1;
  return bestDistance <= allowed ? *best : std::string();
}

std::string nearestSpelling(std::string_view typed,
                            std::initializer_list<std::string_view> choices) {
  std::vector<std::string> names(choices.begin(), choices.end());
  // The result is returned by value, so it outlives names.
  return nearestSpelling(typed, names);
}

std::string didYouMean(std::string_view typed, std::span<const std::string> choices) {
  const std::string nearest = nearestSpelling(typed, choices);
  return nearest.empty() ? std::string() : "; did you mean " + nearest + "?";
}

}  // namespace quendra
