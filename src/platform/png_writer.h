// The screen as an indexed PNG with the standard 16-colour palette.
#pragma once

#include <string>

#include "display/graphics_surface.h"

namespace quendra {

// Writes the surface to `path` through a temporary file in the same directory
// and a rename, so a reader never sees half a picture. Returns an empty string
// on success, otherwise a one-line reason.
std::string writeSurfacePng(const GraphicsSurface& surface, const std::string& path);

}  // namespace quendra
