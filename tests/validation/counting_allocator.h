// A global operator new that counts, for the program that proves the running
// gas allocates nothing. Linked into that program alone.
#pragma once

namespace quendra::validation {

// Allocations made through operator new since the program started.
long allocationCount();

}  // namespace quendra::validation
