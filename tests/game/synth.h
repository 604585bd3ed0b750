// Where the build put synth.nes, its digest and the programs built on it.
#pragma once

#include <string>

#include "tests/support/process.h"

namespace synth {

inline const std::string k_rom = CYC_BINARY_DIR "/tests/synth.nes";
inline const std::string k_sha256 = CYC_BINARY_DIR "/tests/synth.sha256";
inline const std::string k_program = CYC_BINARY_DIR "/tests/arcade-vorn-test";
inline const std::string k_probe = CYC_BINARY_DIR "/tests/arcade_entry_probe";

inline std::string bytes() { return cyctest::read_text(k_rom); }

}  // namespace synth
