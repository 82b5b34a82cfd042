// What the window and headless builds share: whether a display is named, and the key list.
#include <cstdlib>

#include "platform/sdl_window.h"

namespace quendra {

bool displayNamed() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

const char* windowKeysText() {
  return "Keys in the window:\n"
         "  Space        pause and resume\n"
         "  Right arrow  one display cycle while paused\n"
         "  + and -      double or halve the animation speed\n"
         "  F            full speed on and off\n"
         "  F11          full screen on and off\n"
         "  S            save a PNG of the screen in the working directory\n"
         "  H or F1      this list, in the window and on the terminal\n"
         "  Escape or q  end the run (Ctrl-C and closing the window do the same)\n";
}

}  // namespace quendra
