// Writes the sound chips' tone programs (bench/chip_tones.h):
//   bench_chip_tones DIR   (DIR/tones_5b.nes, tones_n163.nes, tones_vrc6.nes, tones_vrc7.nes)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/chip_tones.h"

namespace {

bool write(const std::string& path, const std::vector<u8>& img) {
  // image() hands back an empty vector when the program fails to assemble; testing it before fopen
  // leaves a file already at that path untouched.
  if (img.empty()) {
    fprintf(stderr, "%s: the program does not assemble\n", path.c_str());
    return false;
  }
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    perror(path.c_str());
    return false;
  }
  const bool ok = fwrite(img.data(), 1, img.size(), f) == img.size();
  // fclose comes first in the test so the file is closed even after a short write; its result
  // counts because buffered bytes may fail only when flushed.
  if (fclose(f) != 0 || !ok) {
    perror(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: bench_chip_tones DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  using namespace chip_tones;
  // The && chain stops at the first failure, leaving earlier files written and later ones not
  // attempted.
  const bool ok = write(dir + "/tones_5b.nes", image(program_5b())) &&
                  write(dir + "/tones_n163.nes", image(program_n163())) &&
                  write(dir + "/tones_vrc6.nes", image(program_vrc6())) &&
                  write(dir + "/tones_vrc7.nes", image(program_vrc7()));
  return ok ? 0 : 1;
}
