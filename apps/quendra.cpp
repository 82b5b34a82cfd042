// quendra: the front end. Named options with units become the simulator's
// fourteen words; the screen is prepared, the gas is run in a window or
// headless, and the results are set against kinetic theory.
#include <string>
#include <vector>

#include "frontend/frontend_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return quendra::runFrontEnd(arguments);
}
