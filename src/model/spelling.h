// The nearest of a list of words to one typed: for a did-you-mean in every
// refusal of a misspelt option, gas or script word.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace quendra {

// The entry of `choices` nearest to `typed`, when it is near enough to be
// what was meant: the same but for case, a unique beginning, or a couple of
// letters off (fewer for short words). Empty otherwise.
std::string nearestSpelling(std::string_view typed, std::span<const std::string> choices);
std::string nearestSpelling(std::string_view typed,
                            std::initializer_list<std::string_view> choices);

// "; did you mean X?" for the nearest spelling, or empty.
std::string didYouMean(std::string_view typed, std::span<const std::string> choices);

// True when a and b are equal but for the case of ASCII letters.
bool sameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace quendra
