/*
 * On Windows, switches both output streams to binary mode; elsewhere the function does nothing.
 */
#include "platform/standard_streams.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace quendra {

void printBytesAsWritten() {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

}  // namespace quendra
