// Prints the launcher's verdict on a game file:
//   mxu_verify FILE [--sha256 HEX] [--console NAME]
// --sha256 names the one image the game expects; --console picks the
// console row by its name.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "launcher/mxu_model.h"
#include "launcher/mxu_verify.h"

static bool parse_hex32(const char* text, uint8_t out[32]) {
  if (strlen(text) != 64) return false;
  for (int i = 0; i < 32; i++) {
    unsigned v;
    if (sscanf(text + 2 * i, "%2x", &v) != 1) return false;
    out[i] = (uint8_t)v;
  }
  return true;
}

int main(int argc, char** argv) {
  const char* file = nullptr;
  const char* console = nullptr;
  static uint8_t expected[1][32];
  bool has_expected = false;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--sha256") == 0 && i + 1 < argc) {
      if (!parse_hex32(argv[++i], expected[0])) {
        fprintf(stderr, "mxu_verify: --sha256 needs 64 hex characters\n");
        return 2;
      }
      has_expected = true;
    } else if (strcmp(argv[i], "--console") == 0 && i + 1 < argc) {
      console = argv[++i];
    } else if (!file && argv[i][0] != '-') {
      file = argv[i];
    } else {
      file = nullptr;
      break;
    }
  }
  if (!file) {
    fprintf(stderr, "usage: mxu_verify FILE [--sha256 HEX] [--console NAME]\n");
    return 2;
  }
  MxuLauncherDesc desc{};
  desc.console_name = console;
  desc.host_saves_paths = 1;  // a look, nothing remembered
  if (has_expected) {
    desc.expected_sha256 = expected;
    desc.expected_sha256_count = 1;
  }
  auto state = std::make_unique<MxuLauncherState>();
  mxu_model_init(state.get(), nullptr, &desc, file);
  char report[2048];
  mxu_verify_report(state.get(), report);
  fputs(report, stdout);
  return 0;
}
