# Writes the version header (see version.cmake). Called with -DSOURCE, -DOUT,
# -DVERSION and -DGIT (empty when git is not installed).
cmake_minimum_required(VERSION 3.25)
set(commit "")
if(GIT AND EXISTS ${SOURCE}/.git)
  execute_process(COMMAND ${GIT} -C ${SOURCE} describe --tags --always --dirty
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(commit "")
  endif()
  # Only the characters of a plain name reach the C++ string.
  string(REGEX REPLACE "[^A-Za-z0-9._+-]" "" commit "${commit}")
endif()
set(line "quendra ${VERSION}")
if(commit)
  string(APPEND line " (git ${commit})")
endif()
set(text "// Written by the build: the version every program states.
#pragma once

namespace quendra {

inline constexpr const char* kVersion = \"${VERSION}\";
inline constexpr const char* kVersionLine = \"${line}\";

}  // namespace quendra
")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
