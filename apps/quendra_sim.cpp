// quendra-sim: the simulator itself, started with exactly fourteen words.
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  std::fputs("not yet\n", stderr);
  return words.empty() ? 1 : 1;
}
