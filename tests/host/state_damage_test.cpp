// Damaged and foreign state files: one row per refusal text, each leaving the
// machine exactly as it was; the region, Zapper and host-section rules.
#include <gtest/gtest.h>

#include <functional>

#include "tests/host/state_support.h"

using namespace statetest;

namespace {

using Edit = std::function<void(std::vector<u8>&)>;

// Edits one section of the file through the editor.
Edit sec(std::function<void(StateFile&)> fn) {
  // Wraps fn so that a row can speak of sections instead of byte offsets: the bytes are parsed
  // into a StateFile, fn changes it, and the rebuilt bytes replace the old ones. The vector is
  // edited in place, so the caller sees the damaged file in the same variable.
  return [fn](std::vector<u8>& s) {
    StateFile f(s);
    fn(f);
    s = f.bytes();
  };
}
// Views the payload of section t as a T and lets fn change it in place, so the section keeps its
// size and just the field differs. T must be named by the caller, since it cannot be deduced from
// a lambda. The section has to be in the file because the record pointer is dereferenced at once,
// and t is kept as a bare pointer, so it must outlive the edit, as the string literals do.
template <class T>
Edit rec(const char* t, std::function<void(T&)> fn) {
  return sec([t, fn](StateFile& f) { fn(*f.record<T>(t)); });
}
// Overwrites four header bytes at byte offset `off`, leaving the sections alone. No bound is
// checked: the file must hold at least off + 4 bytes, which the 32-byte header gives for the
// offsets used below (8 to 24).
Edit header(size_t off, u32 v) {
  return [off, v](std::vector<u8>& s) { memcpy(&s[off], &v, 4); };
}

// One damaged file and the answer it must get. The name becomes part of the test's name, so it has
// to be unique and made of letters, digits and underscores.
struct Row {
  const char* name;
  Edit edit;
  const char* text;  // "" when the file must load
};

// Many rows share one of these texts, so the text alone does not tell which check refused the
// file. A row should therefore break one rule at a time.
const char* const k_mismatch = "save state sections do not match this machine";
const char* const k_budget = "invalid CPU budget enhancement state";
const char* const k_zapper = "invalid Zapper state";
const char* const k_region = "save state has incompatible region or invalid clock phase";
const char* const k_host = "save state's host section does not match this host";

// Each edit gets a fresh version-2 NTSC file, so the order of the rows does not matter. Limits are
// tested from the first bad value where possible: dot 341 and fine_x 8 are refused since a line
// has dots 0 to 340 and fine x is three bits. Rows with an empty text guard the other side, values
// that look odd but must still load.
const Row k_rows[] = {
    {"short_file", [](std::vector<u8>& s) { s.resize(20); }, "not a save state"},
    {"bad_magic", [](std::vector<u8>& s) { s[3] = 'X'; }, "not a save state"},
    {"version_0", header(8, 0), "save state of another version"},
    {"version_5", header(8, 5), "save state of another version"},
    {"other_prg_rom", header(12, 0x12345678), "save state of another program"},
    {"reserved_set", header(16, 1), "save state of another program"},
    {"other_program_name", header(24, 7), "save state of another program"},
    {"other_build", header(20, 0x7AEA8EA0), "save state of another build"},
    {"header_only", [](std::vector<u8>& s) { s.resize(32); }, "truncated save state"},
    {"cut_in_a_section", [](std::vector<u8>& s) { s.resize(40000); }, "truncated save state"},
    {"cut_before_end", [](std::vector<u8>& s) { s.erase(s.end() - 8, s.end()); }, "truncated save state"},
    {"trailing_byte", [](std::vector<u8>& s) { s.push_back(0); }, "trailing bytes after the save state"},
    {"unknown_sections_skipped", sec([](StateFile& f) {
       while (f.secs.size() < 256) f.add("XTRA", {1, 2});
     }),
     ""},
    {"end_is_entry_257", sec([](StateFile& f) {
       while (f.secs.size() < 257) f.add("XTRA", {});
     }),
     "truncated save state"},
    {"cpu_size", sec([](StateFile& f) { f.find("CPU ")->data.pop_back(); }), k_mismatch},
    {"apu_missing", sec([](StateFile& f) { f.remove("APU "); }), k_mismatch},
    {"chr_ram_on_chr_rom", sec([](StateFile& f) { f.add("CHRR", std::vector<u8>(8192)); }), k_mismatch},
    {"time_missing", sec([](StateFile& f) { f.remove("TIME"); }), k_budget},
    {"time_on_other_board", rec<CycExtraScanlines>("TIME", [](auto& t) { t.scanlines = 5; }), k_budget},
    {"time_line_without_active", rec<CycExtraScanlines>("TIME", [](auto& t) { t.line = 3; }), k_budget},
    {"time_reserved", rec<CycExtraScanlines>("TIME", [](auto& t) { t.reserved[2] = 1; }), k_budget},
    {"zapper_in_version_2", sec([](StateFile& f) { f.add("ZAPP", std::vector<u8>(24)); }), k_zapper},
    {"zapper_missing_in_version_3", header(8, 3), k_zapper},
    {"region_in_version_2", sec([](StateFile& f) { f.add("REGN", std::vector<u8>(8)); }), k_region},
    {"pal_state_on_ntsc", [](std::vector<u8>& s) {
       // The version and the section have to change together. REGN in a version-2 file is refused
       // with the same text by the row above, so without the new version this row would not reach
       // the question of a foreign region.
       StateFile f(s);
       f.set_header_u32(8, 4);
       f.add("REGN", {1, 0, 0, 0, 0, 0, 0, 0});
       s = f.bytes();
     },
     k_region},
    {"disk_program_state", sec([](StateFile& f) { f.add("FDSM", {0}); }), "save state of a disk program"},
    {"host_missing", sec([](StateFile& f) { f.remove("HOST"); }), k_host},
    {"host_39_bytes", sec([](StateFile& f) { f.find("HOST")->data.pop_back(); }), k_host},
    {"host_version_2", sec([](StateFile& f) { f.find("HOST")->data[0] = 2; }), k_host},
    {"host_negative_frame", sec([](StateFile& f) { f.find("HOST")->data[15] = 0x80; }), k_host},
    // The checks of every stored index, size, offset and slot word.
    {"cart_other_mapper", rec<CycCart>("CART", [](auto& c) { c.mapper = 3; }), k_mismatch},
    {"cart_other_info", rec<CycCart>("CART", [](auto& c) { c.info.prg_ram = 8192; }), k_mismatch},
    {"cart_other_prg_size", rec<CycCart>("CART", [](auto& c) { c.prg_banks = 64; }), k_mismatch},
    {"cart_other_ram_size", rec<CycCart>("CART", [](auto& c) { c.prg_ram_size = 8192; }), k_mismatch},
    {"cart_other_chr_ram", rec<CycCart>("CART", [](auto& c) { c.chr_ram_size = 8192; }), k_mismatch},
    {"prg_slot_past_rom", rec<CycCart>("CART", [](auto& c) { c.prg_slots[3] = 0x8000; }), k_mismatch},
    {"prg_slot_open_bus", rec<CycCart>("CART", [](auto& c) { c.prg_slots[3] = CYC_SLOT_OPEN | 0x7FFFF; }), ""},
    {"prg_slot_past_ram", rec<CycCart>("CART", [](auto& c) { c.prg_slots[3] = CYC_SLOT_RAM | 0x20000; }),
     k_mismatch},
    {"prg_slot_in_ram", rec<CycCart>("CART", [](auto& c) { c.prg_slots[3] = CYC_SLOT_RAM | 0x1F000; }), ""},
    {"chr_slot_past_chr", rec<CycCart>("CART", [](auto& c) { c.chr_slots[7] = 0x2000; }), k_mismatch},
    {"chr_slot_on_nametables", rec<CycCart>("CART", [](auto& c) {
       c.chr_slots[7] = 0x7FFFFC00;
       // 0x80 is bit 7, matching chr_slots[7]. With that bit set the slot is not held to the CHR
       // size, so 0x7FFFFC00 loads although the row above refuses 0x2000.
       c.chr_ciram_mask = 0x80;
     }),
     ""},
    {"ram_bank_without_ram", rec<CycCart>("CART", [](auto& c) { c.prg_ram_bank = 0x2000; }), k_mismatch},
    {"ram_present_without_ram", rec<CycCart>("CART", [](auto& c) { c.ram_present = 1; }), k_mismatch},
    {"eeprom_size", rec<CycCart>("CART", [](auto& c) { c.eeprom[0].size = 256; }), k_mismatch},
    {"eeprom_line_state", rec<CycCart>("CART", [](auto& c) { c.eeprom[1].state = 7; }), k_mismatch},
    {"barcode_past_its_bits", rec<CycCart>("CART", [](auto& c) { c.barcode.bit_count = 193; }), k_mismatch},
    {"alignment_4", rec<CycHw>("HW  ", [](auto& h) { h.align = 4; }), k_mismatch},
    {"master_tick_13_ntsc", rec<CycHw>("HW  ", [](auto& h) { h.tick = 13; }), k_mismatch},
    {"scanline_262_ntsc", rec<CycPpu>("PPU ", [](auto& p) { p.scanline = 262; }), k_mismatch},
    {"dot_341", rec<CycPpu>("PPU ", [](auto& p) { p.dot = 341; }), k_mismatch},
    {"secondary_oam_address_32", rec<CycPpu>("PPU ", [](auto& p) { p.oam2_addr = 32; }), k_mismatch},
    {"oam_copy_index_33", rec<CycPpu>("PPU ", [](auto& p) { p.oamc_index = 33; }), k_mismatch},
    {"emphasis_8", rec<CycPpu>("PPU ", [](auto& p) { p.emphasis = 8; }), k_mismatch},
    {"fine_x_8", rec<CycPpu>("PPU ", [](auto& p) { p.fine_x = 8; }), k_mismatch},
    {"picture_value_512", rec<u16>("PICI", [](auto& px) { (&px)[1000] = 512; }), k_mismatch},
    {"pulse_duty_step_8", rec<CycApu>("APU ", [](auto& a) { a.pulse2_step = 8; }), k_mismatch},
    {"triangle_step_32", rec<CycApu>("APU ", [](auto& a) { a.tri_step = 32; }), k_mismatch},
    {"triangle_level_16", rec<CycApu>("APU ", [](auto& a) { a.tri_output = 16; }), k_mismatch},
    {"envelope_16", rec<CycApu>("APU ", [](auto& a) { a.noise_env_volume = 16; }), k_mismatch},
    {"dmc_level_128", rec<CycApu>("APU ", [](auto& a) { a.dmc_level = 128; }), k_mismatch},
};

class StateDamage : public ::testing::TestWithParam<Row> {};

// The file is taken after frame 3 and the machine compared after frame 5, so a load that applied
// some sections before refusing would show up as a difference.
TEST_P(StateDamage, RefusedWithItsTextAndMachineUntouched) {
  // The limits in the rows depend on this image. Two 16 KB PRG units make 0x8000 bytes, so slot
  // offset 0x8000 is the first one past the ROM; one 8 KB CHR unit does the same for 0x2000.
  // Another image size would need other numbers in the table.
  ASSERT_TRUE(boot(cyctest::ines_image(2, 1)));
  for (int i = 0; i < 3; i++) cyc_run_frame();
  std::vector<u8> file = write_state();
  ASSERT_FALSE(file.empty());
  for (int i = 0; i < 2; i++) cyc_run_frame();  // the machine moves on
  const std::vector<u8> before = write_state();
  // Read after the save into `before`, so that save is not counted. One refused read and one more
  // save follow, which gives the + 2 below; read one line earlier, the difference would be 3.
  const u64 events = g_cyc_event_totals[CYC_EV_STATE];

  GetParam().edit(file);
  const std::string text = read_state(file);
  // Not an ASSERT, so a wrong text still lets the check for an untouched machine run.
  EXPECT_EQ(text, GetParam().text);
  // An accepted file has put the machine back to frame 3, so comparing it with `before` would have
  // no meaning.
  if (text.empty()) return;
  EXPECT_EQ(write_state(), before) << "a refused state changed the machine";
  // The refusal is recorded (then the save above).
  EXPECT_EQ(g_cyc_event_totals[CYC_EV_STATE], events + 2);
}

INSTANTIATE_TEST_SUITE_P(Files, StateDamage, ::testing::ValuesIn(k_rows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

// PAL and NTSC states do not cross; within PAL the version-4 clock checks hold.
TEST(StateRegion, PalAndNtscDoNotCross) {
  const std::vector<u8> img = cyctest::ines_image(2, 1);
  // The region is set before each boot() here, so that the machine starts in it.
  g_cyc_region_setting = 1;
  ASSERT_TRUE(boot(img));
  for (int i = 0; i < 4; i++) cyc_run_frame();
  const std::vector<u8> pal = write_state();
  // PAL alone raises the version to 4. The REGN section is asserted next because the phase edit
  // below dereferences it.
  EXPECT_EQ(StateFile(pal).header_u32(8), 4u);
  ASSERT_NE(StateFile(pal).find("REGN"), nullptr);
  // The unedited file must load first; otherwise the three refusals below could have another cause
  // than their edits.
  EXPECT_EQ(read_state(pal), "");

  StateFile bad(pal);
  // A PAL CPU cycle lasts 16 master ticks against 12 on NTSC, hence 17 here where the NTSC row
  // uses 13. The text differs too: on PAL a bad clock value is reported as a region error, not as
  // a section mismatch.
  bad.record<CycHw>("HW  ")->tick = 17;
  EXPECT_EQ(read_state(bad.bytes()), k_region);
  StateFile phase(pal);
  phase.record<CycRegion>("REGN")->phase = 5;
  EXPECT_EQ(read_state(phase.bytes()), k_region);
  StateFile line(pal);
  // A PAL frame has 312 scanlines, so counting from 0 the number 312 is the first one past the
  // end. NTSC has 262.
  line.record<CycPpu>("PPU ")->scanline = 312;
  EXPECT_EQ(read_state(line.bytes()), k_region);

  g_cyc_region_setting = 0;
  ASSERT_TRUE(boot(img));
  // Both directions are tried with genuine files: the PAL file on an NTSC machine here, then this
  // NTSC file, which has no REGN section, on a PAL machine.
  const std::vector<u8> ntsc = write_state();
  EXPECT_EQ(read_state(pal), k_region);
  g_cyc_region_setting = 1;
  ASSERT_TRUE(boot(img));
  EXPECT_EQ(read_state(ntsc), k_region);
  // The setting is a global that outlives the test, and the tests after this one expect NTSC.
  g_cyc_region_setting = 0;
}

TEST(StateZapper, VersionThreeCarriesItAndVersionTwoDetaches) {
  const std::vector<u8> img = cyctest::ines_image(2, 1);
  ASSERT_TRUE(boot(img));
  // The value is the port, with 0 for no Zapper. Any attached port makes the writer choose version
  // 3.
  g_cyc_zapper.attached = 2;
  g_cyc_zapper.x = 100;
  g_cyc_zapper.y = 50;
  const std::vector<u8> v3 = write_state();
  EXPECT_EQ(StateFile(v3).header_u32(8), 3u);
  // Only the port is cleared. The position stays at 100, 50, but a version-2 file has no Zapper
  // section to carry it.
  g_cyc_zapper.attached = 0;
  const std::vector<u8> v2 = write_state();
  EXPECT_EQ(StateFile(v2).header_u32(8), 2u);

  ASSERT_EQ(read_state(v3), "");
  EXPECT_EQ(g_cyc_zapper.attached, 2);
  EXPECT_EQ(g_cyc_zapper.x, 100);
  // A version-2 file does not leave the Zapper alone: loading it detaches the one just restored
  // and moves its position from 100, 50 to -1, -1.
  ASSERT_EQ(read_state(v2), "");
  EXPECT_EQ(g_cyc_zapper.attached, 0);
  EXPECT_EQ(g_cyc_zapper.x, -1);
  EXPECT_EQ(g_cyc_zapper.y, -1);

  struct ZRow {
    std::function<void(CycZapper&)> edit;
    bool ok;
  };
  // Each row starts from port 2 at 100, 50. The position must be inside 256 by 240 or be -1 in
  // both coordinates; x = -1 with y still 50 is refused. light_until may lie at most 6820 past
  // dot_count, so with a count of 10 the value 6830 loads and 6831 does not.
  const ZRow rows[] = {
      {[](CycZapper& z) { z.attached = 3; }, false},
      {[](CycZapper& z) { z.trigger = 2; }, false},
      {[](CycZapper& z) { z.x = 256; }, false},
      {[](CycZapper& z) { z.y = 240; }, false},
      {[](CycZapper& z) { z.x = z.y = -1; }, true},
      {[](CycZapper& z) { z.x = -1; }, false},
      {[](CycZapper& z) { z.reserved[1] = 1; }, false},
      {[](CycZapper& z) { z.dot_count = 10, z.light_until = 10 + 6820; }, true},
      {[](CycZapper& z) { z.dot_count = 10, z.light_until = 10 + 6821; }, false},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    // A new copy for each row, so that one row's edit does not add to the next.
    StateFile f(v3);
    rows[i].edit(*f.record<CycZapper>("ZAPP"));
    EXPECT_EQ(read_state(f.bytes()), rows[i].ok ? "" : k_zapper) << "row " << i;
  }
}

// The boards' own fields: board 76 indexes its bank registers with the stored selector.
TEST(StateBoards, BoardFieldsAreChecked) {
  ASSERT_TRUE(boot(cyctest::ines_image(8, 8, 76)));
  // Without this check a machine on another board could pass or fail the loop for reasons that
  // have nothing to do with bank_select.
  ASSERT_EQ(g_cyc_cart.mapper, 76);
  const std::vector<u8> s = write_state();
  // The selector is an index into eight registers: 7 is the last valid one and 8 the first that
  // would reach past them.
  for (u8 sel : {7, 8}) {
    StateFile f(s);
    f.record<CycCart>("CART")->bank_select = sel;
    // The cast makes the failure message print a number; a u8 would be printed as a character.
    EXPECT_EQ(read_state(f.bytes()), sel <= 7 ? "" : k_mismatch) << (int)sel;
  }
}

// Without a host hook a "HOST" section is foreign; with one it is needed.
TEST(StateHost, HookDecidesTheSection) {
  ASSERT_TRUE(boot(cyctest::ines_image(2, 1)));
  const std::vector<u8> with = write_state();
  ASSERT_NE(StateFile(with).find("HOST"), nullptr);
  EXPECT_EQ(StateFile(with).find("HOST")->data.size(), 40u);
  // An empty hook stands for a machine with no host part. The file with its HOST section is now
  // refused, the opposite case of the row host_missing, where the hook is there and the section is
  // not.
  g_cyc_state_host_hook = {};
  EXPECT_EQ(read_state(with), k_host);
  const std::vector<u8> without = write_state();
  EXPECT_EQ(StateFile(without).find("HOST"), nullptr);
  EXPECT_EQ(read_state(without), "");
}

}  // namespace
