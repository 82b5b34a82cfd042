// Reading back what the programs wrote: a small regular file whole, never a
// link, FIFO or device, and the simulator's result file parsed.
#pragma once

#include <optional>
#include <string>

#include "request/result_table.h"

namespace quendra {

// The whole of a small regular file (at most `largest` bytes), or nothing
// with the reason, naming the file ("cannot open PATH: why", "cannot read
// PATH: it is not a regular file"). A symbolic link is not followed: it is
// refused as not a regular file.
std::optional<std::string> readWholeFile(const std::string& path, std::string& reason,
                                         long largest = kLargestFileRead);

// The result file at `path`, read and parsed; nothing with the reason.
std::optional<ResultFile> readResultFile(const std::string& path, std::string& reason);

}  // namespace quendra
