/*
 * Opens the SDL library at run time and looks up each listed function by name, handing over the
 * table only when it is complete.
 */
#include "platform/sdl_library.h"

#include <dlfcn.h>

namespace quendra {

bool loadSdlLibrary(const char* name, SdlLibrary& sdl, std::string& reason) {
  // Never unloaded: SDL's own threads and the libraries it loaded may outlive
  // the window by a moment.
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* why = dlerror();
    reason = std::string("cannot load SDL2 (") + (why != nullptr ? why : name) +
             "); install it (Debian: apt-get install libsdl2-2.0-0) for a window";
    return false;
  }
  // Filled apart from the caller's table, so a missing function halfway through leaves that one as
  // it was.
  SdlLibrary loaded;
// For CreateWindow this looks up "SDL_CreateWindow"; the return inside leaves loadSdlLibrary
// itself at the first missing name.
#define QUENDRA_SDL_LOOKUP(function)                                                    \
  loaded.function = reinterpret_cast<decltype(loaded.function)>(dlsym(library, "SDL_" #function)); \
  if (loaded.function == nullptr) {                                                     \
    reason = std::string("cannot use SDL2 from ") + name + ": it has no SDL_" #function \
             " (SDL 2.0.5 or later is needed)";                                         \
    return false;                                                                       \
  }
  QUENDRA_SDL_FUNCTIONS(QUENDRA_SDL_LOOKUP)
#undef QUENDRA_SDL_LOOKUP
  sdl = loaded;
  return true;
}

}  // namespace quendra
