// A window on a desktop that shows the 640 x 480 surface, sets the pace at
// which the gas is shown, and takes the keys. It is an SDL2 window when the
// build found SDL2; otherwise no window can be opened and runs are headless.
//
// Keys the window keeps for itself:
//   Space        pause and resume
//   Right arrow  one display cycle while paused
//   + and -      double or halve the animation speed
//   F            full speed on and off
//   F11          full screen on and off
//   S            save a PNG of the screen in the working directory
//   H or F1      show these keys in the window and list them on the terminal
// Escape, q, Ctrl-C and closing the window end the run as Escape does; every
// other key goes on to the simulator's key poll. A strip below the picture
// (or, with no room there, over its lowest rows for a moment) says whether the
// run is paused, its pace, that it finished, and the keys; a saved PNG is the
// surface alone and never holds the strip.
#pragma once

#include <memory>
#include <string>

#include "display/graphics_surface.h"

namespace quendra {

struct RunState;

class GasWindow {
 public:
  virtual ~GasWindow() = default;

  // The next key for the simulator, or 0; Escape (27) from the moment the
  // user pressed Escape or closed the window.
  virtual int pollKey() = 0;

  // At the end of every display cycle: handles the window's events, holds the
  // run while paused or ahead of its pace, and presents the surface.
  virtual void afterCycle(const RunState& state) = 0;

  // Shows the surface at once.
  virtual void show(const GraphicsSurface& surface) = 0;

  // Shows the final screen until a key is pressed or the window is closed
  // (S and H still work there). Returns at once when the window was closed.
  virtual void holdFinalScreen(const GraphicsSurface& surface) = 0;

  // True when the window was closed by the user.
  virtual bool closed() const = 0;
};

// True when the environment names a display (X11 or Wayland).
bool displayNamed();

struct WindowRequest {
  bool fullScreen = false;  // open on the whole screen (F11 leaves it)
};

// Opens the window with `caption` in its title, or returns null with the reason.
std::unique_ptr<GasWindow> openGasWindow(const std::string& caption, const WindowRequest& request,
                                         std::string& reason);

// The keys above, as printed on the terminal.
const char* windowKeysText();

}  // namespace quendra
