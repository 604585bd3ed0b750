// Writes the synthetic disk-system material into a folder:
//   bios.rom              the loader BIOS (accepted by its CRC-32)
//   other.rom, other.toml another 8 KB file and a side file naming its CRC-32
//   demo.fds              one side: colour bars, a tone, a result at $6000
//   demo_headerless.fds   the same side without the 16-byte header
//   demo.qd               the same blocks as a QD side (CRCs kept)
//   write.fds             counts its runs and writes the count back to its side
//   swap.fds              two sides, each asking the disk-ID check for the other
//   poll.fds              two sides; polls $4032 forever after a check
//   sound.fds             works the sound channel while the drive reads
//   battery.nes           NROM with battery RAM counting its runs at $6000
//   make_disk DIR
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/tools/fds_material.h"

using namespace fds_material;

static bool write(const std::string& path, const std::vector<u8>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_disk DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  mkdir(dir.c_str(), 0755);
  const std::vector<u8> good = bios(true), other = bios(false), prog = demo_program();
  if (good.empty() || prog.empty()) {
    std::fprintf(stderr, "make_disk: the built-in programs do not assemble\n");
    return 1;
  }
  char toml[64];
  std::snprintf(toml, sizeof toml, "crc32 = 0x%08X\n", crc32(other.data(), other.size()));
  const auto blocks = demo_blocks();
  const std::vector<u8> plain = side(blocks, false);
  bool ok = write(dir + "/bios.rom", good) && write(dir + "/other.rom", other) &&
            write(dir + "/other.toml", std::vector<u8>(toml, toml + std::strlen(toml))) &&
            write(dir + "/demo.fds", headered({plain})) && write(dir + "/demo_headerless.fds", plain) &&
            write(dir + "/demo.qd", side(blocks, true));
  const std::vector<u8> w = write_program(), s0 = swap_program(1), s1 = swap_program(0), p = poll_program(),
                        snd = sound_program();
  if (w.empty() || s0.empty() || s1.empty() || p.empty() || snd.empty()) {
    std::fprintf(stderr, "make_disk: the built-in programs do not assemble\n");
    return 1;
  }
  ok = ok && write(dir + "/write.fds", headered({side(program_blocks(w, 0), false)})) &&
       write(dir + "/swap.fds", headered({side(program_blocks(s0, 0), false), side(program_blocks(s1, 1), false)})) &&
       write(dir + "/poll.fds", headered({side(program_blocks(p, 0), false), side(program_blocks(p, 1), false)})) &&
       write(dir + "/sound.fds", headered({side(program_blocks(snd, 0), false)})) &&
       write(dir + "/battery.nes", battery_cart());
  if (!ok) {
    std::fprintf(stderr, "make_disk: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
