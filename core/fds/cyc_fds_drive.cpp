// The RAM adapter's disk half: registers $4020-$4033, the timer IRQ, and the
// drive (motor, rewind, one byte every 150 CPU cycles, marks, CRC, writes).
//
// Sections: adapter reset; IRQ flags; registers; CRC; writes; the cycle;
// deferred steps.
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "core/cart/cyc_cart.h"
#include "core/cyc_event.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "core/fds/cyc_fds.h"

// Emulates the disk side of the adapter one CPU cycle at a time: a full step counts the timer,
// then the sound, then the rewind or byte delay, and moves a byte once that delay is out.
// Registers and steps share the CycFdsDrive inside g_cyc_cart. While stepping is deferred, steps
// that merely count are owed and later run in bulk, so code that reads or changes drive state must
// catch up first. Bytes written to disk land in the current side's live buffer and are grouped
// into runs and blocks for the event log.
CycFdsHle g_fds_hle;

static constexpr u64 k_fnv_prime = 0x100000001B3ull;

// ---- the adapter as the cartridge -------------------------------------------------

bool cyc_fds_cart_load(const u8* bios) {
  u8* prg = (u8*)std::malloc(8192);
  u8* chr = (u8*)std::calloc(1, 8192);
  // Both buffers are obtained before the current cart is touched, so a null BIOS or a failed
  // allocation leaves the loaded cart as it was.
  if (!bios || !prg || !chr) {
    std::free(prg);
    std::free(chr);
    return false;
  }
  std::memcpy(prg, bios, 8192);
  CycCart& c = g_cyc_cart;
  // The old buffers go before the memset wipes their pointers. The cart owns prg and chr, and both
  // must come from malloc or calloc.
  std::free(c.prg);
  std::free(c.chr);
  std::memset(&c, 0, sizeof c);
  c.info.prg_rom_size = 8192;
  c.info.prg_ram = 32768;
  c.info.chr_ram = 8192;
  c.info.mapper = 20;
  c.info.vertical = 1;
  c.prg = prg;
  c.prg_rom_size = 8192;
  // Banks are counted in slot units: 8192 / 4096 = 2 for PRG and 8192 / 1024 = 8 for CHR, which is
  // how the adapter reset maps them.
  c.prg_banks = 2;
  c.chr = chr;
  c.chr_size = 8192;
  c.chr_banks = 8;
  c.chr_is_ram = 1;
  c.chr_ram_size = 8192;
  c.mapper = 20;
  c.mirroring = 1;
  c.prg_ram_size = 32768;
  cyc_board_reset();
  return true;
}

// ---- adapter reset ---------------------------------------------------------------

void cyc_fds_adapter_reset() {
  // Owed steps must run on the state they were counted from; after the memset below they would be
  // subtracted from zeroed counters and wrap.
  cyc_fds_drive_catch_up();
  CycCart& c = g_cyc_cart;
  // $8000-$DFFF: RAM offsets 0x2000-0x7FFF; $E000: the BIOS.
  for (u32 i = 0; i < 6; i++) c.prg_slots[i] = CYC_SLOT_RAM | (0x2000u + i * 0x1000u);
  const u32 banks = c.prg_banks ? c.prg_banks : 1;
  c.prg_slots[6] = (0u % banks) * 0x1000u;
  c.prg_slots[7] = (1u % banks) * 0x1000u;
  for (u32 i = 0; i < 8; i++) c.chr_slots[i] = c.chr_banks ? (i % c.chr_banks) * 1024u : 0;
  c.mirroring = 1;
  c.ram_present = c.ram_readable = c.ram_writable = 1;
  if (c.prg_ram_size == 0) c.prg_ram_size = 32768;
  // This also clears end_of_head. The next full step with the motor off sets it again, and
  // plain_steps allows no deferral until then.
  std::memset(&c.fds_drive, 0, sizeof c.fds_drive);
  c.fds_drive.disk_regs = 1;
  c.fds_drive.sound_regs = 1;
  // The sound's owed steps run on the old state before it is cleared; its next due step is planned
  // further down, once master_speed has its reset value.
  if (g_cyc_board_sound_lazy != CYC_SOUND_IN_STEP) cyc_fds_sound_catch_up();
  std::memset(&c.fds_audio, 0, sizeof c.fds_audio);
  c.fds_audio.master_speed = 0xE8;
  g_fds_wave_steps = g_fds_mod_steps = 0;
  if (g_cyc_board_sound_lazy != CYC_SOUND_IN_STEP) cyc_fds_sound_plan();
  // The first six bytes survive the reset. The test below on auto_swap and fast_load relies on
  // those settings lying there, so the struct's field order matters.
  std::memset(reinterpret_cast<u8*>(&g_fds_hle) + 6, 0, sizeof g_fds_hle - 6);
  if (g_fds_hle.auto_swap || g_fds_hle.fast_load) {
    cyc_ring_record(CYC_EV_FDS_HLE, 1, (u32)(g_fds_hle.auto_swap | g_fds_hle.fast_load << 1));
    cyc_ring_third(g_fds_hle.id_check);
  }
  cyc_fds_run_fields_clear();
  cyc_ring_record(CYC_EV_FDS_SIDE, 1, g_fds_current_side < 0 ? 255u : (u32)g_fds_current_side);
}

// ---- IRQ flags ---------------------------------------------------------------------

u32 cyc_fds_irq_ack(u16 address, u32 sources) {
  CycFdsDrive& d = g_cyc_cart.fds_drive;
  u32 was = 0;
  if ((sources & 1) && d.timer_irq) was |= 1;
  if ((sources & 2) && d.disk_irq) was |= 2;
  if (sources & 1) d.timer_irq = 0;
  if (sources & 2) d.disk_irq = 0;
  if (was) cyc_ring_record(CYC_EV_FDS_ACK, address, was);
  return was;
}

static void raise_disk_irq(CycFdsDrive& d) {
  if (!d.disk_irq) cyc_ring_record(CYC_EV_FDS_IRQ, 0, 2);
  d.disk_irq = 1;
}

// ---- registers ---------------------------------------------------------------------

void cyc_fds_write_reg(u16 address, u8 value) {
  // The write may bring the next full step nearer: the bus measures again.
  cyc_fds_drive_catch_up();
  cyc_fds_drive_replan();
  CycCart& c = g_cyc_cart;
  CycFdsDrive& d = c.fds_drive;
  cyc_ring_record(CYC_EV_FDS_WRITE, address, value);
  // With the disk registers off these three writes are logged but have no effect. $4023 stays
  // reachable, since it is what turns them back on.
  if (!d.disk_regs && address >= 0x4024 && address <= 0x4026) return;
  if (address >= 0x4040) {
    if (d.sound_regs) cyc_fds_audio_write_reg(address, value);
    return;
  }
  switch (address) {
    // Changes just the reload value; a running count goes on until $4022 restarts it or it
    // expires. 0x34 here and 0x12 to $4021 give 0x1234.
    case 0x4020: d.irq_reload = (u16)((d.irq_reload & 0xFF00) | value); break;
    case 0x4021: d.irq_reload = (u16)((d.irq_reload & 0x00FF) | value << 8); break;
    case 0x4022:
      d.irq_repeat = value & 1;
      // Setting bit 1 restarts the count from the reload value even if the timer is already
      // running. With the disk registers off, the same write stops the timer and drops its IRQ.
      if ((value & 2) && d.disk_regs) {
        d.irq_counter = d.irq_reload;
        d.irq_enabled = 1;
      } else {
        d.irq_enabled = 0;
        cyc_fds_irq_ack(address, 1);
      }
      break;
    case 0x4023:
      d.disk_regs = value & 1;
      d.sound_regs = (value >> 1) & 1;
      // Turning the disk registers off stops the timer and drops both IRQs, but motor_on and the
      // head position are left alone.
      if (!(value & 1)) {
        d.irq_enabled = 0;
        cyc_fds_irq_ack(address, 3);
      }
      break;
    case 0x4024:
      d.write_data = value;
      d.transfer = 0;
      g_fds_hle.activity |= 2;
      cyc_fds_irq_ack(address, 2);
      break;
    case 0x4025: {
      const u8 motor = value & 1;
      // Compared with motor_on rather than the last value written, because the drive clears
      // motor_on itself at the end of the track. Writing the same value again then counts as a
      // change and starts the motor.
      const bool changed = motor != d.motor_on;
      d.ctrl = value;
      d.motor_on = motor;
      d.transfer_reset = (value >> 1) & 1;
      d.read_mode = (value >> 2) & 1;
      c.mirroring = (value & 8) ? 0 : 1;
      d.crc_control = (value >> 4) & 1;
      d.rw_start = (value >> 6) & 1;
      d.disk_irq_enabled = (value >> 7) & 1;
      // Any write here acknowledges the disk IRQ, even one that sets the enable bit; the next IRQ
      // comes with a later byte.
      cyc_fds_irq_ack(address, 2);
      if (changed) cyc_ring_record(CYC_EV_FDS_MOTOR, 0, motor);
      break;
    }
    case 0x4026: d.ext_out = value; break;
    default: break;  // $4027-$403F
  }
}

// A bad CRC shows in $4030 if the option asks for it, with profile 2, or with profile 1 on a QD
// image. A profile number out of range counts as 0.
static bool crc_reported() {
  const u32 p = g_fds_options.profile < 3 ? g_fds_options.profile : 0;
  return g_fds_options.crc_check || p == 2 || (p == 1 && g_fds_image_qd);
}

bool cyc_fds_read_reg(u16 address, u8* value) {
  cyc_fds_drive_catch_up();
  CycCart& c = g_cyc_cart;
  CycFdsDrive& d = c.fds_drive;
  if (address >= 0x4040 && d.sound_regs) {
    if (!cyc_fds_audio_read_reg(address, value)) return false;
    cyc_ring_record(CYC_EV_FDS_READ, address, *value);
    return true;
  }
  // $4040 and up also end here when the sound registers are off. False leaves *value as the caller
  // set it.
  if (address < 0x4030 || address > 0x4033 || !d.disk_regs) return false;
  const CycFdsProfile& p = cyc_fds_profile();
  // Starts from the caller's *value, so bits that a register does not set or clear keep what was
  // there.
  u8 v = *value;
  switch (address) {
    case 0x4030:
      v = (u8)(v & p.status_mask);
      if (d.timer_irq) v |= 1;
      if (d.transfer) v |= 2;
      if (p.report_mirroring && c.mirroring == 0) v |= 8;
      if (crc_reported() && d.bad_crc) v |= 0x10;
      if (p.report_end && d.at_end) v |= 0x40;
      // Reading the status has side effects, so the flags are gathered above before transfer and
      // both IRQs are cleared. A $4031 read leaves the timer IRQ pending.
      d.transfer = 0;
      cyc_fds_irq_ack(address, 3);
      break;
    case 0x4031:
      v = d.read_data;
      d.transfer = 0;
      cyc_fds_irq_ack(address, 2);
      g_fds_hle.activity |= 2;
      break;
    case 0x4032: {
      const bool empty = g_fds_current_side < 0;
      // With no side in, the low three bits all read 1 (7); with a writable side in and scanning
      // they read 0. Bit 1 stays set through the rewind.
      v = (u8)(v & 0xF8);
      if (empty) v |= 1;
      if (empty || !d.scanning) v |= 2;
      if (empty || g_fds_options.write_protect) v |= 4;
      g_fds_hle.status_reads += 1;
      break;
    }
    default:  // $4033
      // With battery_bit, bit 7 is the inverse of transfer_reset and the rest comes from $4026:
      // ext_out 0xFF under transfer reset reads 0x7F.
      v = p.battery_bit ? (u8)((d.transfer_reset ? 0 : 0x80) | (d.ext_out & 0x7F)) : d.ext_out;
      break;
  }
  *value = v;
  cyc_ring_record(CYC_EV_FDS_READ, address, v);
  return true;
}

// ---- CRC --------------------------------------------------------------------------------

void cyc_fds_crc_bits(u8 byte) {
  // Bits go in lowest first and enter at the top after the shift, so the register lags the data by
  // 16 bits. From crc 0, byte 0x01 sets 0x8000, and seven more shifts leave 0x0100.
  u16 crc = g_cyc_cart.fds_drive.crc;
  for (int i = 0; i < 8; i++) {
    const bool out = crc & 1;
    crc >>= 1;
    if (out) crc ^= 0x8408;
    if ((byte >> i) & 1) crc ^= 0x8000;
  }
  g_cyc_cart.fds_drive.crc = crc;
}

void cyc_fds_crc_update(u8 byte) {
  if (!cyc_fds_profile().bytewise_crc) {
    cyc_fds_crc_bits(byte);
    return;
  }
  g_cyc_cart.fds_drive.crc = cyc_fds_crc16(g_cyc_cart.fds_drive.crc, &byte, 1);
}

// ---- writes -----------------------------------------------------------------------------

void cyc_fds_write_run_end() {
  // With no run open this does nothing, so the read path can call it for each byte.
  if (!g_fds_write_run) return;
  cyc_ring_record(CYC_EV_FDS_WRUN, (u16)(g_fds_run_changed > 0xFFFF ? 0xFFFF : g_fds_run_changed),
                  ((u32)g_fds_run_side << 24) | (g_fds_run_start & 0xFFFFFF));
  cyc_ring_third(g_fds_run_written);
  cyc_fds_run_fields_clear();
}

// Stores one byte in the current side and extends the write run. Flag 0x20 is set when the byte is
// accepted, even if it equals what was there; a protected disk, a missing side or a position past
// the end leaves everything untouched.
void cyc_fds_write_byte(u32 position, u8 byte, u32* flags) {
  const int side = g_fds_current_side;
  if (g_fds_options.write_protect || side < 0 || (u32)side >= g_fds_side_count) return;
  CycFdsSide& s = g_fds_sides[side];
  if (position >= s.live_length) return;
  const bool changed = s.live[position] != byte;
  if (changed) {
    s.live[position] = byte;
    g_fds_disk_writes += 1;
    // Mixes side, position and value in write order, so the same final contents reached by other
    // writes can give another hash.
    g_fds_change_hash =
        (g_fds_change_hash ^ (((u64)side << 32) | ((u64)position << 8) | byte)) * k_fnv_prime;
    g_fds_generation += 1;
  }
  *flags |= 0x20;
  if (!g_fds_write_run) {
    cyc_fds_run_fields_clear();
    g_fds_write_run = 1;
    g_fds_run_side = side;
    g_fds_run_start = position;
  }
  g_fds_run_written += 1;
  if (changed) g_fds_run_changed += 1;
  const CycFdsDrive& d = g_cyc_cart.fds_drive;
  // Dropping rw_start in the middle of a block abandons it, and no block event is logged.
  if (!d.rw_start) {
    g_fds_block_state = 0;
    return;
  }
  // State 0 waits for the first nonzero byte, state 1 takes the next byte as the block code, and
  // state 2 runs until two CRC bytes have passed. A block starting at 100 whose second CRC byte
  // lands at 160 is logged with length 61.
  switch (g_fds_block_state) {
    case 0:
      if (byte != 0 && !d.crc_control) {
        g_fds_block_state = 1;
        g_fds_block_start = position;
        g_fds_block_crc_bytes = 0;
      }
      break;
    case 1:
      g_fds_block_state = 2;
      g_fds_block_code = byte;
      break;
    default:
      if (d.crc_control) {
        g_fds_block_crc_bytes += 1;
        if (g_fds_block_crc_bytes == 2) {
          cyc_ring_record(CYC_EV_FDS_WBLOCK, (u16)(((u32)side << 8) | g_fds_block_code), g_fds_block_start);
          cyc_ring_third(position - g_fds_block_start + 1);
          g_fds_block_state = 0;
        }
      }
      break;
  }
}

// ---- the cycle --------------------------------------------------------------------------

static void transfer_step(CycFdsDrive& d) {
  // The caller has checked that a side is in, since it is used as an index here, and that the
  // motor runs and the delay is 0.
  const CycFdsProfile& p = cyc_fds_profile();
  if (!d.scanning) {
    cyc_ring_record(CYC_EV_FDS_READY, 0, d.position);
    g_fds_hle.seeking = 0;
  }
  d.scanning = 1;
  if (!d.transfer_reset) g_fds_hle.activity |= 2;
  const CycFdsSide& s = g_fds_sides[g_fds_current_side];
  u32 flags;
  u8 byte;
  if (d.read_mode) {
    flags = 0;
    cyc_fds_write_run_end();
    byte = d.position < s.live_length ? s.live[d.position] : 0;
    // Tests the previous byte's flag, so the byte on which CRC control first appears is still
    // summed before the check below looks at the remainder.
    if (!d.prev_crc_control) cyc_fds_crc_update(byte);
    if (!d.rw_start) {
      d.gap_ended = 0;
      d.crc = 0;
      if (p.bytewise_crc) d.bad_crc = 0;
    } else if (!d.gap_ended) {
      // The first nonzero byte ends the gap and is delivered without an IRQ. For 0, 0, 0x80, 0x01
      // the zeros are skipped, 0x80 sets transfer, and 0x01 is the first that can raise the IRQ.
      if (byte != 0) {
        d.gap_ended = 1;
        d.transfer = 1;
        d.read_data = byte;
        flags |= 2 | 4;
      }
    } else {
      d.transfer = 1;
      d.read_data = byte;
      flags |= 4;
      if (d.disk_irq_enabled) {
        raise_disk_irq(d);
        flags |= 8;
      }
    }
    // The remainder is judged once, on the byte where CRC control switches on; zero means a good
    // block.
    if (!d.prev_crc_control && d.crc_control) {
      d.bad_crc = d.crc != 0;
      cyc_ring_record(CYC_EV_FDS_CRC, d.bad_crc, d.crc);
    }
  } else {
    flags = 1;
    byte = 0;
    if (!d.crc_control) {
      byte = d.write_data;
      d.transfer = 1;
      flags |= 4;
      if (d.disk_irq_enabled) {
        raise_disk_irq(d);
        flags |= 8;
      }
    }
    // In the gap zeros go to the disk, although write_data was taken and the transfer flag raised
    // as usual.
    if (!d.rw_start) {
      byte = 0;
      if (p.bytewise_crc) d.crc = 0;
    }
    if (!d.crc_control) {
      cyc_fds_crc_update(byte);
    } else {
      // The bitwise CRC lags by 16 bits, so two zero bytes push the data through before the first
      // CRC byte goes out. The low byte is written first: 0x1234 gives 0x34, then 0x12.
      if (!p.bytewise_crc && !d.prev_crc_control) {
        cyc_fds_crc_bits(0);
        cyc_fds_crc_bits(0);
      }
      byte = (u8)d.crc;
      d.crc = (u16)(d.crc >> 8);
    }
    // With any other write_at, a byte lands two places behind the head: position 10 stores at 8,
    // and positions 0 and 1 store nothing.
    if (g_fds_options.write_at == 0) cyc_fds_write_byte(d.position, byte, &flags);
    else if (d.position >= 2) cyc_fds_write_byte(d.position - 2, byte, &flags);
    d.gap_ended = 0;
    if (p.bytewise_crc) d.bad_crc = 0;
  }
  if (d.crc_control) flags |= 0x10;
  cyc_ring_record(CYC_EV_FDS_BYTE, (u16)flags, ((u32)byte << 24) | (d.position & 0xFFFFFF));
  d.prev_crc_control = d.crc_control;
  d.position += 1;
  if (d.position < s.live_length) {
    // A delay of N takes N counting cycles and the byte moves on the next, so 149 would give one
    // byte every 150 cycles.
    d.delay = p.byte_period;
    return;
  }
  cyc_fds_write_run_end();
  // The drive stops itself here. The next full step sees the motor off, clears scanning and marks
  // the head for a rewind.
  d.motor_on = 0;
  d.at_end = 1;
  cyc_ring_record(CYC_EV_FDS_END, 0, s.live_length);
  cyc_ring_record(CYC_EV_FDS_MOTOR, 1, 0);
  if (p.end_irq && d.disk_irq_enabled) raise_disk_irq(d);
}

static void run_owed(u64 to);
static u64 s_at;

void cyc_fds_drive_cycle() {
  if (g_fds_drive_lazy) {
    // Owed steps come first, then s_at moves past this cycle, so a catch-up made from inside the
    // step cannot run it twice.
    run_owed(g_cyc_hw.cycles);
    s_at = g_cyc_hw.cycles + 1;  // this step, which may catch the sound up
  }
  CycFdsDrive& d = g_cyc_cart.fds_drive;
  if (d.irq_enabled) {
    // The IRQ comes on the step after the counter reaches 0: a reload of 3 fires on the fourth
    // step.
    if (d.irq_counter != 0) {
      d.irq_counter -= 1;
    } else {
      if (!d.timer_irq) cyc_ring_record(CYC_EV_FDS_IRQ, 0, 1);
      d.irq_counter = d.irq_reload;
      d.timer_irq = 1;
      if (!d.irq_repeat) d.irq_enabled = 0;
    }
  }
  // The sound's step, or its count while it runs behind.
  if (g_cyc_board_sound_lazy == CYC_SOUND_IN_STEP) cyc_fds_audio_cycle();
  else if (++g_fds_sound_lag.drive == g_fds_sound_lag.due) cyc_fds_sound_due();
  // Stopping or ejecting loses the head position: end_of_head makes the next start rewind to byte
  // 0.
  if (g_fds_current_side < 0 || !d.motor_on) {
    if (g_fds_write_run) cyc_fds_write_run_end();
    d.end_of_head = 1;
    d.scanning = 0;
    return;
  }
  // Transfer reset holds the drive before scanning, which pauses the rewind and its delay; once
  // scanning has begun it no longer stops the head.
  if (d.transfer_reset && !d.scanning) return;
  if (d.end_of_head) {
    cyc_fds_write_run_end();
    d.end_of_head = d.gap_ended = d.at_end = 0;
    d.position = 0;
    d.delay = cyc_fds_profile().rewind_delay;
    cyc_ring_record(CYC_EV_FDS_REWIND, 0, d.delay);
    g_fds_hle.activity |= 4;
    g_fds_hle.seeking = 1;
    g_fds_hle.hold_frames = 0;
    return;
  }
  if (d.delay != 0) {
    d.delay -= 1;
    return;
  }
  transfer_step(d);
}

// ---- deferred steps ----------------------------------------------------------------------

u8 g_fds_drive_lazy;
u8 g_fds_drive_fast;
u8 g_fds_hook_wanted;
// The 4 KB PRG slots, counted from $8000, that hold the two bytes of the disk-ID check's address.
u8 g_fds_hook_slot[2];
u8 g_fds_hooked;
u64 g_fds_hook_reads;
u64 g_fds_drive_owed_total;
// s_at: the first cycle whose step has not run (while deferred).

// Steps from here that only count, as the cycle above would run them: the
// timer's down to 0, the sound's up to the one that clocks an envelope, the
// byte delay's down to 0; a stopped drive's once it is at its end, and a
// waiting one's (transfer reset, not scanning) for ever.
static u32 plain_steps() {
  if (g_cyc_board_sound_lazy == CYC_SOUND_IN_STEP) return 0;
  const CycFdsDrive& d = g_cyc_cart.fds_drive;
  // The step that brings drive up to due must run in full, hence the 1: due 100 and drive 90 leave
  // nine plain steps. drive has to be below due, or this wraps.
  u32 n = g_fds_sound_lag.due - g_fds_sound_lag.drive - 1u;
  if (d.irq_enabled && d.irq_counter < n) n = d.irq_counter;
  if (g_fds_current_side < 0 || !d.motor_on) {
    if (g_fds_write_run || !d.end_of_head || d.scanning) return 0;
  } else if (!(d.transfer_reset && !d.scanning)) {
    if (d.end_of_head) return 0;
    if (d.delay < n) n = d.delay;
  }
  return n;
}

// The cycle whose step runs next in full.
static u64 event_cycle() { return s_at + plain_steps(); }

// Runs the owed steps of the cycles before `to`, all plain.
static void run_owed(u64 to) {
  if (to <= s_at) return;
  const u64 n64 = to - s_at;
  s_at = to;
  // A full step must never be skipped; going beyond the plain steps would carry a counter below 0.
  assert(n64 <= plain_steps());
  const u32 n = (u32)n64;
  g_fds_drive_owed_total += n;
  CycFdsDrive& d = g_cyc_cart.fds_drive;
  if (d.irq_enabled) d.irq_counter = (u16)(d.irq_counter - n);
  g_fds_sound_lag.drive += n;
  // The same test as in plain_steps: a stopped or waiting drive keeps its delay.
  if (g_fds_current_side >= 0 && d.motor_on && !(d.transfer_reset && !d.scanning)) d.delay -= n;
}

// The cycles whose step is due: this one's too once its tick 11 (PAL: 15)
// has run, which the tick count says (0: the cycle's ticks done, before its
// access).
static u64 due_to() {
  // In cycle 500, tick 5 gives 500, so that cycle's step is not yet due; tick 12 or 0 gives 501.
  const u32 t = g_cyc_hw.tick;
  return g_cyc_hw.cycles + ((t == 0 || t > 11u) ? 1u : 0u);
}

void cyc_fds_drive_catch_up() {
  if (g_fds_drive_lazy) run_owed(due_to());
}

void cyc_fds_drive_replan() {
  // Pulls the horizon back to what is already owed, never forward, so no plan made before the
  // write is used.
  if (g_fds_drive_lazy && g_cyc_ppu_horizon > g_cyc_ppu_owed) g_cyc_ppu_horizon = g_cyc_ppu_owed;
}

void cyc_fds_drive_defer(bool on) {
  // PAL is left out because the horizon below counts 12 master ticks to a CPU cycle.
  g_fds_drive_lazy = on && g_cyc_cart.mapper == 20 && g_cyc_cart.is_fds && !g_cyc_region.pal &&
                     g_cyc_board_sound_lazy != CYC_SOUND_IN_STEP;
  g_fds_drive_fast = g_fds_drive_lazy;
  const u16 at = g_fds_hle.id_check;
  g_fds_hook_wanted = at >= 0x8000;
  g_fds_hook_slot[0] = (u8)((at >> 12) & 7);
  // The second byte may lie in the next slot: 0xEFFF gives slots 6 and 7. At 0xFFFF the sum would
  // land in slot 0, so the first slot is repeated.
  g_fds_hook_slot[1] = at == 0xFFFF ? g_fds_hook_slot[0] : (u8)(((at + 1) >> 12) & 7);
  // Counting restarts from now and nothing owed is run here, so steps still owed must be caught up
  // before the call.
  s_at = due_to();
}

u32 cyc_fds_drive_horizon(u32 horizon, u32 tick) {
  // Phases (one each second master tick from `tick`, 12 and on: the next
  // cycle's) up to tick 0 of the event's cycle.
  const u64 e = event_cycle(), c = g_cyc_hw.cycles;
  // Returns 0 when the event is already due, which also keeps the unsigned subtraction below from
  // wrapping.
  if (e < c || (e - c) * 12u + 1u <= tick) return 0;
  const u64 ticks = (e - c) * 12u + 1u - tick;
  // Rounds up so tick 0 of the event's cycle is included: two cycles ahead at tick 12 gives 13
  // ticks and 7 phases, 12 to 24 in twos.
  const u64 phases = (ticks + 1u) / 2u;
  return phases < horizon ? (u32)phases : horizon;
}

bool cyc_fds_state_ok(const CycCart* saved) {
  // States of other mappers pass unchecked, as these ranges concern the disk adapter's sound
  // alone.
  if (saved->mapper != 20) return true;
  const CycFdsAudio& a = saved->fds_audio;
  return a.wave_pos < 64 && a.mod_pos < 64 && a.master_vol < 4;
}
