// The bytes a program prints are the same on every system: where the C
// library would turn each line break into CR LF (Windows), standard output
// and standard error are switched to binary. Call first thing in main.
#pragma once

namespace quendra {

void printBytesAsWritten();

}  // namespace quendra
