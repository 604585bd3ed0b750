// libFuzzer target for the save-state reader.
//
// Each input is read twice: as a whole file, and as an edit of a valid state
// of the running machine (so the edits reach the deep checks). A state the
// reader takes is then run for a few thousand instructions, so that a field
// the checks let through but the machine cannot use shows up under ASan;
// afterwards the valid state is put back, so every input starts alike.
//
// Edit form: byte 0 selects overwrite (0), overwrite and cut (1) or insert
// (2); bytes 1-4 are the offset (modulo the state size), bytes 5-8 the cut
// length for form 1; the rest are the bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "core/fds/cyc_disk_action_state.h"
#include "core/fds/cyc_fds.h"
#include "host/cyc_state.h"
#include "tests/tools/fds_material.h"

namespace {

std::vector<u8> g_base;

u32 le32(const uint8_t* p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }

// The board is $CYC_FUZZ_MAPPER (default 0, NROM-256 with 8 KB CHR RAM);
// other boards get 128 KB PRG and CHR ROM. 8 KB PRG RAM. The program, in
// the last 32 KB, loops over loads, stores and PPU register writes.
std::vector<u8> image() {
  const char* env = getenv("CYC_FUZZ_MAPPER");
  const unsigned mapper = env ? (unsigned)atoi(env) & 0xFF : 0;
  const size_t prg16 = mapper ? 8 : 2, chr8 = mapper ? 16 : 0;
  std::vector<u8> img(16 + prg16 * 16384 + chr8 * 8192, 0);
  memcpy(img.data(), "NES\x1A", 4);
  img[4] = (u8)prg16;
  img[5] = (u8)chr8;
  img[6] = (u8)((mapper & 15) << 4 | 2);
  img[7] = (u8)(mapper & 0xF0);
  img[8] = 1;
  for (size_t i = 16 + prg16 * 16384; i < img.size(); i++) img[i] = (u8)(i * 7);
  u8* prg = img.data() + 16 + (prg16 - 2) * 16384;
  const u8 code[] = {0xA9, 0x80, 0x8D, 0x00, 0x20, 0xA9, 0x1E, 0x8D, 0x01, 0x20, 0xE8, 0x8E, 0x06, 0x20,
                     0x8D, 0x07, 0x20, 0xAD, 0x02, 0x20, 0x9D, 0x00, 0x60, 0x4C, 0x0A, 0x80};
  memcpy(prg, code, sizeof code);
  prg[0x7FFA] = 0x40;  // NMI at $8040: RTI
  prg[0x7FFB] = 0x80;
  prg[0x40] = 0x40;
  prg[0x7FFC] = 0x00;
  prg[0x7FFD] = 0x80;
  prg[0x7FFE] = 0x40;
  prg[0x7FFF] = 0x80;
  return img;
}

// Board 20 boots the synthetic disk program instead (its state carries the
// disk set and the assistance record).
bool load_disk_program() {
  const std::vector<u8> img = fds_material::headered({fds_material::side(fds_material::demo_blocks(), false)});
  const std::vector<u8> bios = fds_material::bios();
  CycFdsOptions o = {};
  return cyc_fds_load_image(img.data(), img.size(), &o) && cyc_fds_cart_load(bios.data());
}

void boot() {
  const char* env = getenv("CYC_FUZZ_MAPPER");
  const bool disk = env && atoi(env) == 20;
  const std::vector<u8> img = image();
  if (disk ? !load_disk_program() : !cyc_machine_load_cart(img.data(), img.size())) abort();
  cyc_machine_power_on(0);
  memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  g_cyc_cpu.reset_request = 1;
  cyc_view_init();
  g_cyc_state_host_hook = {cyc_disk_action_state_save, cyc_disk_action_state_load};
  g_cyc_ppu_bg_capture = 1;
  cyc_state_register_section("cyc.background", cyc_present_bg_state_save, cyc_present_bg_state_load);
  cyc_state_set_section_check("cyc.background", cyc_present_bg_state_check);
  g_cyc_events_off = 1;
  for (int i = 0; i < (disk ? 30 : 3); i++) cyc_run_frame();
  u8* data = nullptr;
  size_t size = 0;
  if (!cyc_state_write(&data, &size, nullptr)) abort();
  g_base.assign(data, data + size);
  free(data);
}

void try_state(const std::vector<u8>& s) {
  char err[CYC_STATE_ERR_SIZE];
  if (!cyc_state_read(s.data(), s.size(), err)) return;
  for (int i = 0; i < 3000; i++) cyc_cpu_step();
  if (!cyc_state_read(g_base.data(), g_base.size(), err)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  boot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try_state(std::vector<u8>(data, data + size));
  if (size < 9) return 0;
  std::vector<u8> s = g_base;
  const size_t at = le32(data + 1) % s.size();
  const uint8_t* bytes = data + 9;
  const size_t n = size - 9;
  switch (data[0] % 3) {
    case 0:
    case 1:
      for (size_t i = 0; i < n && at + i < s.size(); i++) s[at + i] = bytes[i];
      if (data[0] % 3 == 1) s.resize(le32(data + 5) % (s.size() + 1));
      break;
    default:
      s.insert(s.begin() + (long)at, bytes, bytes + n);
      break;
  }
  try_state(s);
  return 0;
}
