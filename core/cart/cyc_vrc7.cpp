// VRC7 FM synthesizer.
//
// Sections:
//   1. Shared tables (built once; the only floating-point work)
//   2. Instruments
//   3. Operator engine: refresh, envelope, phase, output
//   4. Register writes and key state
//   5. Chip step, sample request, timing, lifecycle
#include "core/cart/cyc_vrc7.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <new>

// Synthesizes FM sound from register writes. A write decodes into patches and operator slots and
// marks derived values as stale in `pending`; `chip_step` refreshes those, moves the envelopes and
// phases of all 18 operators, then lets each modulator bend the phase of its carrier and sums six
// channels into `mix`. `cyc_vrc7_fm_calc` runs as many steps as the two rates call for. The shared
// tables must be built first, which `cyc_vrc7_fm_new` does, and this pointer must be set before
// `cyc_vrc7_fm_calc` is called.
CycVrc7Fm* g_vrc7_fm = nullptr;

namespace {

// ---------------------------------------------------------------------------
// 1. Shared tables
// ---------------------------------------------------------------------------

constexpr u32 k_env_mute = 127;
constexpr u32 k_env_max = 123;  // damp ends here; above it the operator is silent
// Still raised by key scaling in `refresh`, so the effective damp rate is 12 to 15.
constexpr u32 k_damp_rate = 12;
constexpr u32 k_am_table_size = 210;

// Waves are stored as attenuation, 256 units per halving, with bit 15 as the sign. Levels can then
// be added instead of multiplied, and `lookup` turns the sum back into a sample.
u16 s_full_sine[1024];
u16 s_half_sine[1024];
u16 s_exp[256];
// Indexed by block and the top four bits of fnum, then total level, then key scale setting.
u16 s_ksl[128][64][4];
u8 s_key_rate[16][2];
bool s_tables_built = false;

// Factors are doubled so that setting 0 can mean one half; `phase_step` divides the extra 2 out
// again.
constexpr u8 k_multiplier[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Rows follow `rate_lo` and hold four, five, six or seven ones in eight, which gives the quarter
// steps between two whole rates.
constexpr u8 k_env_pattern[4][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1},
    {0, 1, 0, 1, 1, 1, 0, 1},
    {0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1},
};

// Rows follow the top three bits of fnum, so the swing grows with pitch; columns follow the
// vibrato phase. The values are added to a doubled fnum, so 1 here is half an fnum step.
constexpr i8 k_vibrato[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 1, 0, 0, 0, -1, 0},
    {0, 1, 2, 1, 0, -1, -2, -1},
    {0, 1, 3, 1, 0, -1, -3, -1},
    {0, 2, 4, 2, 0, -2, -4, -2},
    {0, 2, 5, 2, 0, -2, -5, -2},
    {0, 3, 6, 3, 0, -3, -6, -3},
    {0, 3, 7, 3, 0, -3, -7, -3},
};

// Tremolo: 0..12 eight times each, 13 three times, 12..1 eight times each,
// then 0 seven times.
struct AmTable {
  u8 v[k_am_table_size];
  constexpr AmTable() : v() {
    u32 n = 0;
    for (u32 x = 0; x <= 12; x++)
      for (u32 k = 0; k < 8; k++) v[n++] = static_cast<u8>(x);
    for (u32 k = 0; k < 3; k++) v[n++] = 13;
    for (u32 x = 12; x >= 1; x--)
      for (u32 k = 0; k < 8; k++) v[n++] = static_cast<u8>(x);
    for (u32 k = 0; k < 7; k++) v[n++] = 0;
  }
};
constexpr AmTable k_am{};
static_assert(k_am.v[104] == 13 && k_am.v[106] == 13 && k_am.v[107] == 12 && k_am.v[203] == 0);

// The built-in instruments 1-15 (instrument 0 is the custom one).
constexpr u8 k_vrc7_tones[16][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x03, 0x21, 0x05, 0x06, 0xE8, 0x81, 0x42, 0x27},
    {0x13, 0x41, 0x14, 0x0D, 0xD8, 0xF6, 0x23, 0x12},
    {0x11, 0x11, 0x08, 0x08, 0xFA, 0xB2, 0x20, 0x12},
    {0x31, 0x61, 0x0C, 0x07, 0xA8, 0x64, 0x61, 0x27},
    {0x32, 0x21, 0x1E, 0x06, 0xE1, 0x76, 0x01, 0x28},
    {0x02, 0x01, 0x06, 0x00, 0xA3, 0xE2, 0xF4, 0xF4},
    {0x21, 0x61, 0x1D, 0x07, 0x82, 0x81, 0x11, 0x07},
    {0x23, 0x21, 0x22, 0x17, 0xA2, 0x72, 0x01, 0x17},
    {0x35, 0x11, 0x25, 0x00, 0x40, 0x73, 0x72, 0x01},
    {0xB5, 0x01, 0x0F, 0x0F, 0xA8, 0xA5, 0x51, 0x02},
    {0x17, 0xC1, 0x24, 0x07, 0xF8, 0xF8, 0x22, 0x12},
    {0x71, 0x23, 0x11, 0x06, 0x65, 0x74, 0x18, 0x16},
    {0x01, 0x02, 0xD3, 0x05, 0xC9, 0x95, 0x03, 0x02},
    {0x61, 0x63, 0x0C, 0x00, 0x94, 0xC0, 0x33, 0xF6},
    {0x21, 0x72, 0x0D, 0x00, 0xC1, 0xD5, 0x56, 0x06},
};

CycVrc7Patch s_vrc7_set[38];     // unpacked built-in set; pairs 16-18 stay empty
const CycVrc7Patch k_empty_patch{};

// The one synthesizer lives in static storage, so a board reset cannot fail.
CycVrc7Fm s_chip;

void build_tables() {
  const double pi = 3.14159265358979323846;
  for (u32 x = 0; x < 256; x++) {
    // The half-step offset keeps the sine above 0, where the logarithm would be infinite. The
    // largest entry, at x = 0, is 2137.
    const double s = std::sin((x + 0.5) * pi / 512.0);
    s_full_sine[x] = static_cast<u16>(std::lround(-std::log2(s) * 256.0));
  }
  for (u32 x = 0; x < 256; x++) s_full_sine[256 + x] = s_full_sine[255 - x];
  for (u32 x = 0; x < 512; x++) s_full_sine[512 + x] = static_cast<u16>(0x8000u | s_full_sine[x]);
  for (u32 x = 0; x < 512; x++) s_half_sine[x] = s_full_sine[x];
  // 0x0FFF makes `lookup` shift by 15 bits, which leaves 0, so the second half of this wave is
  // silent.
  for (u32 x = 512; x < 1024; x++) s_half_sine[x] = 0x0FFF;
  for (u32 x = 0; x < 256; x++)
    s_exp[x] = static_cast<u16>(std::lround((std::pow(2.0, x / 256.0) - 1.0) * 1024.0));

  static const double base[16] = {0,     18,    24,    27.75, 30,    32.25, 33.75, 35.25,
                                  36,    37.5,  38.25, 39,    39.75, 40.5,  41.25, 42};
  for (u32 i = 0; i < 128; i++) {
    const i32 block = static_cast<i32>(i >> 4);
    // Six less for each block below 7, cut to a whole number. Results at or below 0 add no
    // attenuation further down.
    const i32 t = static_cast<i32>(base[i & 15] - 6.0 * (7 - block));
    for (u32 tl = 0; tl < 64; tl++) {
      s_ksl[i][tl][0] = static_cast<u16>(tl * 2);
      for (u32 kl = 1; kl < 4; kl++) {
        u32 v = tl * 2;
        // Each key scale setting doubles the one before. With t = 42, settings 1, 2 and 3 add 26,
        // 56 and 112; sums beyond the envelope range are clamped later in `operator_out`.
        if (t > 0) v += static_cast<u32>((t >> (3 - kl)) / 0.375);
        s_ksl[i][tl][kl] = static_cast<u16>(v);
      }
    }
  }
  for (u32 i = 0; i < 16; i++) {
    s_key_rate[i][0] = static_cast<u8>(i >> 2);  // block >> 1
    s_key_rate[i][1] = static_cast<u8>(i);       // block << 1 | fnum bit 8
  }
}

// ---------------------------------------------------------------------------
// 3. Operator engine
// ---------------------------------------------------------------------------

inline u32 param_rate(const CycVrc7Slot& s) {
  if (!s.carrier && !s.key_on) return 0;
  const CycVrc7Patch& p = *s.patch;
  switch (s.env_state) {
    case CYC_VRC7_ATTACK: return static_cast<u32>(p.ar);
    case CYC_VRC7_DECAY: return static_cast<u32>(p.dr);
    // `eg` chooses between holding the level and fading at `rr` while the key is still down.
    case CYC_VRC7_SUSTAIN: return p.eg ? 0u : static_cast<u32>(p.rr);
    case CYC_VRC7_RELEASE:
      if (s.sustain_on) return 5;
      return p.eg ? static_cast<u32>(p.rr) : 7u;
    case CYC_VRC7_DAMP: return k_damp_rate;
    default: return 0;
  }
}

// Recomputes just the marked values. The key rate has to come before the envelope rates, which are
// built from it.
inline void refresh(CycVrc7Slot& s) {
  const CycVrc7Patch& p = *s.patch;
  const u32 due = s.pending;
  if (due & CYC_VRC7_UPD_WAVE) s.wave = p.ws ? s_half_sine : s_full_sine;
  if (due & CYC_VRC7_UPD_LEVEL) {
    // A carrier takes its level from the channel volume; its patch has no total level of its own.
    const u32 tl = static_cast<u32>(s.carrier ? s.volume : p.tl) & 63;
    s.level = s_ksl[s.block_fnum >> 5][tl][p.kl & 3];
  }
  if (due & CYC_VRC7_UPD_KEY_RATE) s.key_rate = s_key_rate[s.block_fnum >> 8][p.kr & 1];
  if (due & (CYC_VRC7_UPD_KEY_RATE | CYC_VRC7_UPD_ENV)) {
    const u32 rate = param_rate(s);
    // Tested before key scaling is added, so rate 0 stands still at every pitch.
    if (rate == 0) {
      s.rate_hi = 0;
      s.rate_lo = 0;
      s.env_shift = 0;
    } else {
      // The upper part of the key rate raises the rate and the lower two bits select the pattern
      // row. Rate 13 with key rate 15 gives 16, which is held at 15.
      const u32 hi = rate + (s.key_rate >> 2u);
      s.rate_hi = static_cast<u8>(hi < 15 ? hi : 15);
      s.rate_lo = static_cast<u8>(s.key_rate & 3);
      const bool shifted = s.env_state == CYC_VRC7_ATTACK ? (s.rate_hi > 0 && s.rate_hi < 12) : (s.rate_hi < 13);
      // The envelope moves once per 2^shift counts: decay rate 4 gives shift 9, one chance to move
      // every 512 steps.
      s.env_shift = shifted ? 13u - s.rate_hi : 0u;
    }
  }
  s.pending = 0;
}

// Returns a shift count, not an amount: a smaller one makes the attack faster, and 0 means no
// movement on this count.
inline u32 attack_step(const CycVrc7Slot& s, u32 c) {
  const u8* pat = k_env_pattern[s.rate_lo];
  switch (s.rate_hi) {
    case 12: return 4u - pat[(c >> 1) & 6];
    case 13: return 3u - pat[(c >> 1) & 6];
    case 14: return 2u - pat[(c >> 1) & 6];
    case 0: case 15: return 0;
    default: return pat[(c >> s.env_shift) & 7] ? 4u : 0u;
  }
}

// Returns the amount to add to the level. The three fastest rates move by up to 2 without waiting
// for a shifted counter.
inline u32 decay_step(const CycVrc7Slot& s, u32 c) {
  const u8* pat = k_env_pattern[s.rate_lo];
  switch (s.rate_hi) {
    case 0: return 0;
    case 13: return pat[((c >> 1) & 6) | (c & 1)];
    case 14: return pat[(c >> 1) & 6] + 1u;
    case 15: return 2;
    default: return pat[(c >> s.env_shift) & 7];
  }
}

inline void start_envelope(CycVrc7Slot& s) {
  // `attack_step` gives 0 at rate 15, so an attack that fast would never finish; it is skipped and
  // the level drops to 0 at once. For example, `ar` 13 with key rate 8 reaches 15.
  if (static_cast<u32>(s.patch->ar) + (s.key_rate >> 2u) >= 15) {
    s.env_state = CYC_VRC7_DECAY;
    s.env_level = 0;
  } else {
    s.env_state = CYC_VRC7_ATTACK;
  }
  s.pending |= CYC_VRC7_UPD_ENV;
}

// Moves the level first and checks for a change of state afterwards. A new state only marks its
// rates as stale, so they take effect after the next `refresh`.
inline void env_step(CycVrc7Slot& s, CycVrc7Slot& partner, u32 counter, bool force) {
  const u32 c = counter & 0xFFFF;
  const u32 mask = (1u << s.env_shift) - 1;
  if (s.env_state == CYC_VRC7_ATTACK) {
    // Ignoring the low two bits lets a slow attack act on four counts in a row: with shift 5,
    // counts 0 to 3 of every 32.
    if (s.env_level > 0 && s.rate_hi > 0 && (c & mask & ~3u) == 0) {
      const u32 step = attack_step(s, c);
      // The fall slows as the level nears 0: with step 4, 127 goes to 119. The extra 1 makes sure
      // 0 is reached, and level 1 lands on it exactly.
      if (step > 0) s.env_level = s.env_level - (s.env_level >> step) - 1;
    }
  } else if (s.rate_hi > 0 && (c & mask) == 0) {
    const u32 v = s.env_level + decay_step(s, c);
    s.env_level = v < k_env_mute ? v : k_env_mute;
  }
  switch (s.env_state) {
    case CYC_VRC7_DAMP:
      if (s.env_level >= k_env_max && (c & mask) == 0) {
        start_envelope(s);
        // Only the carrier restarts the phases, and it does so for both operators, so the pair
        // begins the note aligned.
        if (s.carrier) {
          s.phase = 0;
          partner.phase = 0;
        }
      }
      break;
    case CYC_VRC7_ATTACK:
      if (s.env_level == 0) {
        s.env_state = CYC_VRC7_DECAY;
        s.pending |= CYC_VRC7_UPD_ENV;
      }
      break;
    case CYC_VRC7_DECAY:
      // Equality is enough because the level rises by at most 2 and each sustain value covers a
      // band of eight; `sl` 4 matches levels 32 to 39.
      if ((s.env_level >> 3) == static_cast<u32>(s.patch->sl)) {
        s.env_state = CYC_VRC7_SUSTAIN;
        s.pending |= CYC_VRC7_UPD_ENV;
      }
      break;
    default:
      break;
  }
  // Comes last so that it overrides whatever level was worked out above.
  if (force) s.env_level = 0;
}

inline void phase_step(CycVrc7Slot& s, u32 pm_phase, bool reset) {
  const CycVrc7Patch& p = *s.patch;
  // Row 0 is all zeros and the other rows need fnum of at least 64, so a negative offset cannot
  // take the increment below 0.
  const i32 v = p.pm ? k_vibrato[(s.fnum >> 6) & 7][(pm_phase >> 10) & 7] : 0;
  if (reset) s.phase = 0;
  const u32 inc = static_cast<u32>((s.fnum & 511) * 2 + v) * k_multiplier[p.ml & 15];
  // With fnum 256, block 4 and `ml` 1, the increment is 1024 and the phase moves by 4096. The
  // phase has 19 bits, so one wave takes 128 steps.
  s.phase = (s.phase + ((inc << s.block) >> 2)) & 0x7FFFF;
  s.phase_out = s.phase >> 9;
}

// The low byte is the fraction, the next seven bits count halvings and bit 15 is the sign. Index 0
// gives 4084 and index 256 gives 2042. The fraction is reversed because a larger index means a
// quieter sample.
inline i16 lookup(u16 i) {
  const i32 t = s_exp[(i & 255) ^ 255] + 1024;
  const u32 shift = (i >> 8) & 127;
  assert(shift < 31);  // wave entries and attenuation stay below 0x1800 in magnitude
  i32 r = t >> shift;
  // Inverting the bits gives -r - 1, so index 0x8000 yields -4086, not -4084.
  if (i & 0x8000) r = ~r;
  return static_cast<i16>(r * 2);
}

inline i16 operator_out(CycVrc7Slot& s, u32 x, u32 am) {
  // Keeps the previous sample for feedback, so it must run before `out[0]` is replaced.
  s.out[1] = s.out[0];
  if (s.env_level > k_env_max) {
    s.out[0] = 0;
  } else {
    u32 att = s.env_level + s.level + am;
    if (att > k_env_mute) att = k_env_mute;
    // One envelope step is 16 wave units, so 16 steps halve the output. The mask wraps a phase
    // that modulation has pushed out of range, including below 0.
    s.out[0] = lookup(static_cast<u16>(s.wave[x & 1023] + att * 16));
  }
  return s.out[0];
}

inline i16 modulator_out(CycVrc7Fm& chip, CycVrc7Slot& s) {
  const CycVrc7Patch& p = *s.patch;
  // Feedback uses the last two outputs, read before `operator_out` shifts them. Setting 7 divides
  // their sum by 4, setting 1 by 256, and 0 turns feedback off.
  const i32 f = p.fb > 0 ? (s.out[1] + s.out[0]) >> (9 - p.fb) : 0;
  return operator_out(s, s.phase_out + static_cast<u32>(f), p.am ? chip.am_level : 0u);
}

inline i16 carrier_out(CycVrc7Fm& chip, CycVrc7Slot& s, i16 m) {
  const CycVrc7Patch& p = *s.patch;
  return operator_out(s, s.phase_out + static_cast<u32>(2 * (m >> 1)), p.am ? chip.am_level : 0u);
}

// ---------------------------------------------------------------------------
// 4. Register writes and key state
// ---------------------------------------------------------------------------

inline CycVrc7Slot& mod_of(CycVrc7Fm& chip, u32 ch) { return chip.operators[ch * 2]; }
inline CycVrc7Slot& car_of(CycVrc7Fm& chip, u32 ch) { return chip.operators[ch * 2 + 1]; }

// Marks `bits` on the modulators (carrier false) or carriers of the channels
// that play the custom instrument.
void mark_custom(CycVrc7Fm& chip, bool carrier, u32 bits) {
  for (u32 ch = 0; ch < 9; ch++)
    if (chip.instrument[ch] == 0) chip.operators[ch * 2 + (carrier ? 1 : 0)].pending |= bits;
}

// Slots point into the chip's own `patches`, so a chip copied elsewhere would still refer to the
// old one. `num` must be 0 to 15 to land on a built-in or custom pair.
void set_patch(CycVrc7Fm& chip, u32 ch, u32 num) {
  chip.instrument[ch] = static_cast<i32>(num);
  mod_of(chip, ch).patch = &chip.patches[num * 2];
  car_of(chip, ch).patch = &chip.patches[num * 2 + 1];
  mod_of(chip, ch).pending |= CYC_VRC7_UPD_ALL;
  car_of(chip, ch).pending |= CYC_VRC7_UPD_ALL;
}

void set_fnum_block(CycVrc7Fm& chip, u32 ch, u32 fnum, u32 block) {
  for (u32 k = 0; k < 2; k++) {
    CycVrc7Slot& s = chip.operators[ch * 2 + k];
    s.fnum = static_cast<u16>(fnum & 511);
    s.block = static_cast<u8>(block & 7);
    s.block_fnum = static_cast<u16>((s.block << 9) | s.fnum);
    // Key scaling of both level and rates depends on the pitch, so all three are marked.
    s.pending |= CYC_VRC7_UPD_ENV | CYC_VRC7_UPD_KEY_RATE | CYC_VRC7_UPD_LEVEL;
  }
}

void update_keys(CycVrc7Fm& chip) {
  u32 bits = 0;
  for (u32 ch = 0; ch < 9; ch++)
    if (chip.regs[0x20 + ch] & 0x10) bits |= 3u << (ch * 2);
  // Only changed bits act, so rewriting a register while its key stays down does not restart the
  // note.
  const u32 changed = chip.key_bits ^ bits;
  for (u32 n = 0; n < 18; n++) {
    if (!((changed >> n) & 1)) continue;
    CycVrc7Slot& s = chip.operators[n];
    if ((bits >> n) & 1) {
      s.key_on = 1;
      // A new note first fades out what is still sounding; `env_step` starts the attack once the
      // damp has finished.
      s.env_state = CYC_VRC7_DAMP;
    } else {
      s.key_on = 0;
      // The modulator keeps its state here; `param_rate` freezes it while its key is off.
      if (s.carrier) s.env_state = CYC_VRC7_RELEASE;
    }
    s.pending |= CYC_VRC7_UPD_ENV;
  }
  chip.key_bits = bits;
}

// Leaves the slot silent and pointing at an empty patch, so it is valid even before `set_patch`
// runs.
void reset_slot(CycVrc7Slot& s, u32 n) {
  std::memset(&s, 0, sizeof s);
  s.number = static_cast<u8>(n);
  s.carrier = static_cast<u8>(n & 1);
  s.wave = s_full_sine;
  s.env_state = CYC_VRC7_RELEASE;
  s.env_level = k_env_mute;
  s.patch = &k_empty_patch;
}

}  // namespace

// ---------------------------------------------------------------------------
// 2. Instruments
// ---------------------------------------------------------------------------

void cyc_vrc7_fm_patch_unpack(const u8* b, CycVrc7Patch* pair) {
  CycVrc7Patch& m = pair[0];
  CycVrc7Patch& c = pair[1];
  m = CycVrc7Patch{};
  c = CycVrc7Patch{};
  m.am = (b[0] >> 7) & 1;
  m.pm = (b[0] >> 6) & 1;
  m.eg = (b[0] >> 5) & 1;
  m.kr = (b[0] >> 4) & 1;
  m.ml = b[0] & 15;
  c.am = (b[1] >> 7) & 1;
  c.pm = (b[1] >> 6) & 1;
  c.eg = (b[1] >> 5) & 1;
  c.kr = (b[1] >> 4) & 1;
  c.ml = b[1] & 15;
  m.kl = (b[2] >> 6) & 3;
  m.tl = b[2] & 63;
  c.kl = (b[3] >> 6) & 3;
  c.ws = (b[3] >> 4) & 1;
  m.ws = (b[3] >> 3) & 1;
  m.fb = b[3] & 7;
  m.ar = (b[4] >> 4) & 15;
  m.dr = b[4] & 15;
  c.ar = (b[5] >> 4) & 15;
  c.dr = b[5] & 15;
  m.sl = (b[6] >> 4) & 15;
  m.rr = b[6] & 15;
  c.sl = (b[7] >> 4) & 15;
  c.rr = b[7] & 15;
}

void cyc_vrc7_fm_init_tables() {
  if (s_tables_built) return;
  build_tables();
  for (u32 i = 0; i < 16; i++) cyc_vrc7_fm_patch_unpack(k_vrc7_tones[i], &s_vrc7_set[i * 2]);
  s_tables_built = true;
}

// Replaces the custom instrument in pair 0 as well, so custom registers have to be written after
// this. It marks nothing as stale.
void cyc_vrc7_fm_load_tone_set(CycVrc7Fm* chip, u32 set) {
  (void)set;  // the VRC7 set is the only one built in
  std::memcpy(chip->patches, s_vrc7_set, sizeof chip->patches);
}

// ---------------------------------------------------------------------------
// Operator engine entries
// ---------------------------------------------------------------------------

u16 cyc_vrc7_fm_ksl_table(u32 index, u32 tl, u32 kl) { return s_ksl[index & 127][tl & 63][kl & 3]; }
void cyc_vrc7_fm_slot_refresh(CycVrc7Slot* slot) { refresh(*slot); }
void cyc_vrc7_fm_env_step(CycVrc7Slot* slot, CycVrc7Slot* partner, u32 counter, bool force) {
  env_step(*slot, *partner, counter, force);
}
// Returns the amount the level would rise at this count, not the rate itself.
u32 cyc_vrc7_fm_env_rate(const CycVrc7Slot* slot, u32 counter) { return decay_step(*slot, counter & 0xFFFF); }
i16 cyc_vrc7_fm_lookup(u16 index) { return lookup(index); }
const u16* cyc_vrc7_fm_wave(u32 ws) { return ws ? s_half_sine : s_full_sine; }

// ---------------------------------------------------------------------------
// 4. Register writes
// ---------------------------------------------------------------------------

void cyc_vrc7_fm_write_reg(CycVrc7Fm* chip_ptr, u32 reg, u8 v) {
  CycVrc7Fm& chip = *chip_ptr;
  if (reg > 0x3F) return;
  // These addresses mirror the channel registers nine below: 0x19 acts as 0x10 and 0x3F as 0x36.
  if ((reg >= 0x19 && reg <= 0x1F) || (reg >= 0x29 && reg <= 0x2F) || (reg >= 0x39 && reg <= 0x3F)) reg -= 9;
  reg &= 0x3F;  // already in range; tells the compiler so
  // Stored before decoding because `update_keys` reads the key bits back from `regs`.
  chip.regs[reg] = v;
  CycVrc7Patch* custom = chip.patches;
  switch (reg) {
    case 0x00: case 0x01: {
      CycVrc7Patch& p = custom[reg];
      p.am = (v >> 7) & 1;
      p.pm = (v >> 6) & 1;
      p.eg = (v >> 5) & 1;
      p.kr = (v >> 4) & 1;
      p.ml = v & 15;
      // Only `eg` and `kr` feed cached values. `am`, `pm` and `ml` are read from the patch at each
      // step and need no mark.
      mark_custom(chip, reg == 1, CYC_VRC7_UPD_KEY_RATE | CYC_VRC7_UPD_ENV);
      return;
    }
    case 0x02:
      custom[0].kl = (v >> 6) & 3;
      custom[0].tl = v & 63;
      mark_custom(chip, false, CYC_VRC7_UPD_LEVEL);
      return;
    case 0x03:
      custom[1].kl = (v >> 6) & 3;
      custom[1].ws = (v >> 4) & 1;
      custom[0].ws = (v >> 3) & 1;
      custom[0].fb = v & 7;
      // The modulator needs no level mark, since this register holds the carrier's key scale;
      // feedback is read directly at each sample.
      mark_custom(chip, false, CYC_VRC7_UPD_WAVE);
      mark_custom(chip, true, CYC_VRC7_UPD_WAVE | CYC_VRC7_UPD_LEVEL);
      return;
    case 0x04: case 0x05: {
      CycVrc7Patch& p = custom[reg - 4];
      p.ar = (v >> 4) & 15;
      p.dr = v & 15;
      mark_custom(chip, reg == 5, CYC_VRC7_UPD_ENV);
      return;
    }
    case 0x06: case 0x07: {
      CycVrc7Patch& p = custom[reg - 6];
      p.sl = (v >> 4) & 15;
      p.rr = v & 15;
      mark_custom(chip, reg == 7, CYC_VRC7_UPD_ENV);
      return;
    }
    case 0x0E:
      return;  // rhythm control: not on this chip
    case 0x0F:
      chip.test = v;
      return;
    default:
      break;
  }
  if (reg >= 0x10 && reg <= 0x18) {
    const u32 ch = reg - 0x10;
    const u8 hi = chip.regs[0x20 + ch];
    // Pitch is split over two registers, so each write is joined with the stored other half. 0x20
    // here with 0x19 in the high register gives fnum 288, block 4.
    set_fnum_block(chip, ch, v | ((hi & 1u) << 8), (hi >> 1) & 7);
  } else if (reg >= 0x20 && reg <= 0x28) {
    const u32 ch = reg - 0x20;
    set_fnum_block(chip, ch, chip.regs[0x10 + ch] | ((v & 1u) << 8), (v >> 1) & 7);
    CycVrc7Slot& car = car_of(chip, ch);
    car.sustain_on = (v >> 5) & 1;
    car.pending |= CYC_VRC7_UPD_ENV;
    update_keys(chip);
  } else if (reg >= 0x30 && reg <= 0x38) {
    const u32 ch = reg - 0x30;
    set_patch(chip, ch, (v >> 4) & 15);
    CycVrc7Slot& car = car_of(chip, ch);
    // Volume 15 becomes 60 on the total level scale, which is 120 envelope steps before key
    // scaling.
    car.volume = (v & 15) * 4;
    car.pending |= CYC_VRC7_UPD_LEVEL;
  }
}

// ---------------------------------------------------------------------------
// 5. Chip step, sample request, timing, lifecycle
// ---------------------------------------------------------------------------

namespace {

// Advances the synthesizer by one internal sample. Envelopes and phases of all operators move
// before any output is computed, so both halves of a channel see the same moment.
void chip_step(CycVrc7Fm& chip) {
  const u32 test = chip.test;
  if (test & 2) {
    chip.pm_phase = 0;
    chip.am_phase = 0;
  } else {
    chip.pm_phase += (test & 8) ? 1024u : 1u;
    // Wraps rather than overflowing; read as unsigned so the index stays in the table.
    chip.am_phase = static_cast<i32>(static_cast<u32>(chip.am_phase) + ((test & 8) ? 64u : 1u));
  }
  // Each tremolo entry lasts 64 steps, so the table repeats after 13440. With test bit 3 set it
  // moves one entry per step.
  chip.am_level = k_am.v[(static_cast<u32>(chip.am_phase) >> 6) % k_am_table_size];

  chip.env_counter++;
  const bool force_env = test & 1, reset_phase = test & 4;
  for (u32 n = 0; n < 18; n++) {
    CycVrc7Slot& s = chip.operators[n];
    // Must come before `env_step`, which relies on the cached rates.
    if (s.pending) refresh(s);
    // Flipping the lowest bit finds the other operator of the channel: 0 with 1, 2 with 3.
    env_step(s, chip.operators[n ^ 1], chip.env_counter, force_env);
    phase_step(s, chip.pm_phase, reset_phase);
  }

  for (u32 ch = 0; ch < 6; ch++) {
    if ((chip.mask >> ch) & 1) continue;
    const i16 m = modulator_out(chip, mod_of(chip, ch));
    const i16 c = carrier_out(chip, car_of(chip, ch), m);
    // Inverts and halves the carrier. A carrier at -4086 gives 2043, and six of those add up to
    // 12258, which fits the 16-bit mix.
    chip.channel_out[ch] = static_cast<i16>((-static_cast<i32>(c)) >> 1);
  }
  i32 sum = 0;
  for (i16 o : chip.channel_out) sum += o;
  chip.mix = static_cast<i16>(static_cast<u16>(sum));
}

}  // namespace

i16 cyc_vrc7_fm_calc() {
  CycVrc7Fm& chip = *g_vrc7_fm;
  // With the default clock and rate, `out_step` is about 49715.9 and `in_step` 49716, so a call
  // normally runs one step. The small surplus builds up until a call runs none and repeats the
  // last mix. The rate must be above 0 or the loop would not end.
  while (chip.out_step > chip.out_time) {
    chip.out_time += chip.in_step;
    chip_step(chip);
  }
  chip.out_time -= chip.out_step;
  return chip.mix;
}

// Has to be called again after `clock` or `rate` changes; it also drops the accumulated time.
void cyc_vrc7_fm_set_rate(CycVrc7Fm* chip) {
  chip->in_step = chip->rate;
  chip->out_step = chip->clock / 72.0;
  chip->out_time = 0;
}

void cyc_vrc7_fm_reset(CycVrc7Fm* chip_ptr) {
  CycVrc7Fm& chip = *chip_ptr;
  chip.address = 0;
  chip.pm_phase = 0;
  chip.am_phase = 0;
  chip.mask = 0;
  chip.key_bits = 0;
  chip.env_counter = 0;
  cyc_vrc7_fm_set_rate(&chip);
  for (u32 n = 0; n < 18; n++) reset_slot(chip.operators[n], n);
  // Runs after the slots are cleared, since `reset_slot` would undo the patch pointers.
  for (u32 ch = 0; ch < 9; ch++) set_patch(chip, ch, 0);
  // Zeroing the registers through the normal path also clears the custom instrument. `key_bits` is
  // already 0, so no key change is seen.
  for (u32 r = 0; r < 0x40; r++) cyc_vrc7_fm_write_reg(&chip, r, 0);
  std::memset(chip.channel_out, 0, sizeof chip.channel_out);
}

// Returns the same static object every time, so a second call restarts the chip that earlier
// callers hold. It does not set `g_vrc7_fm`.
CycVrc7Fm* cyc_vrc7_fm_new() {
  cyc_vrc7_fm_init_tables();
  CycVrc7Fm* chip = &s_chip;
  *chip = CycVrc7Fm();
  for (CycVrc7Slot& s : chip->operators) s.patch = &k_empty_patch;
  chip->clock = 3579545;
  chip->rate = 49716;
  cyc_vrc7_fm_reset(chip);
  // Loading after the reset still works because the reset leaves updates pending, and the first
  // step reads the loaded patches.
  cyc_vrc7_fm_load_tone_set(chip, 1);
  return chip;
}

// Releases no memory, as the chip is static; it only detaches the global pointer. Null is
// accepted.
void cyc_vrc7_fm_free(CycVrc7Fm* chip) {
  if (chip && g_vrc7_fm == chip) g_vrc7_fm = nullptr;
}
