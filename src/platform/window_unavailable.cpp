// A build without SDL2 has no window: every run is headless.
#include "platform/sdl_window.h"

namespace quendra {

std::unique_ptr<GasWindow> openGasWindow(const std::string&, const WindowRequest&,
                                         std::string& reason) {
  reason = "this build has no window (SDL2 was not found when it was configured)";
  return nullptr;
}

}  // namespace quendra
