// The system's SDL2, loaded when a window is wanted and not before: a run
// without a window never maps SDL nor the desktop libraries it pulls in
// (sound, X11, Wayland, the session bus), so it starts in a fraction of the
// time and takes its stop signals from its first milliseconds on.
#pragma once

#include <SDL.h>

#include <string>

namespace quendra {

// Every SDL function the window calls, one field each.
#define QUENDRA_SDL_FUNCTIONS(X)                                                             \
  X(CreateRenderer) X(CreateTexture) X(CreateWindow) X(Delay) X(DestroyRenderer)             \
  X(DestroyTexture) X(DestroyWindow) X(GetCurrentDisplayMode) X(GetCurrentVideoDriver)        \
  X(GetDisplayBounds) X(GetDisplayUsableBounds) X(GetError) X(GetPerformanceCounter)          \
  X(GetPerformanceFrequency) X(GetRendererOutputSize) X(GetWindowDisplayIndex)                \
  X(GetWindowPosition) X(GetWindowSize) X(InitSubSystem) X(PollEvent) X(Quit) X(RenderClear)  \
  X(RenderCopy) X(RenderPresent) X(SetHint) X(SetRenderDrawColor) X(SetWindowBordered)        \
  X(SetWindowFullscreen) X(SetWindowPosition) X(SetWindowSize) X(SetWindowTitle)              \
  X(UpdateTexture)

struct SdlLibrary {
#define QUENDRA_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
  QUENDRA_SDL_FUNCTIONS(QUENDRA_SDL_POINTER)
#undef QUENDRA_SDL_POINTER
};

// The name under which the system keeps SDL2's shared library.
inline constexpr const char* kSdlLibraryName = "libSDL2-2.0.so.0";

// Loads the shared library `name` and fills `sdl` with its functions; false,
// with `sdl` untouched and the reason (the library, and the loader's own
// words or the missing function), when it cannot. The library stays loaded
// for the rest of the program.
bool loadSdlLibrary(const char* name, SdlLibrary& sdl, std::string& reason);

}  // namespace quendra
