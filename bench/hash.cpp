// Digest throughput: bench_hash [MiB] prints MB/s for CRC-32, SHA-1 and SHA-256.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "launcher/mxu_hash.h"

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? size_t(strtoul(argv[1], nullptr, 10)) : 64;
  std::vector<uint8_t> data(mib << 20);
  // The product is shifted, then cut to its low byte, so byte 1 is 187 and the buffer is not one
  // repeated value.
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 2654435761u >> 13);
  auto run = [&](const char* name, auto fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The size is given in MiB but the rate is in units of 1e6 bytes: 64 MiB counts as 67.1 MB.
    printf("%-8s %8.1f MB/s\n", name, double(data.size()) / 1e6 / s);
  };
  // Volatile, so the compiler must keep each store and the digest work feeding it.
  volatile uint32_t sink = 0;
  uint8_t d[32];
  run("CRC-32", [&] { sink = sink + mxu_hash_crc32(data.data(), data.size()); });
  run("SHA-1", [&] { mxu_hash_sha1(data.data(), data.size(), d); sink = sink + d[0]; });
  run("SHA-256", [&] { mxu_hash_sha256(data.data(), data.size(), d); sink = sink + d[0]; });
  return 0;
}
