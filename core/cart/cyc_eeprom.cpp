// Serial EEPROM at pin level. States: 0 idle, 1 device/address byte, 2 word
// address, 3 data in, 4 acknowledge, 5 data out, 6 master acknowledge.
//
// The chip acknowledges by pulling SDA low on the falling SCL edge after the
// eighth bit and lets go on the next falling edge; it drives read data on
// falling edges so the master samples it while SCL is high.
#include "core/cart/cyc_eeprom.h"

namespace {

enum : u8 { IDLE = 0, DEVICE = 1, WORD = 2, DATA_IN = 3, ACK = 4, DATA_OUT = 5, MASTER_ACK = 6 };

void drive_bit(CycEeprom* e) {
  const u8 byte = e->data[e->address];
  e->drive_low = ((byte >> (7 - e->bit_count)) & 1) ? 0 : 1;
  e->bit_count++;
}

// The eighth bit of a byte has been shifted in.
void byte_in(CycEeprom* e) {
  const u8 b = e->shift_in;
  u8 next = IDLE;
  switch (e->state) {
    case DEVICE:
      if (e->size == 128) {
        e->address = b >> 1;  // X24C01: seven address bits, then R/W
        next = (b & 1) ? DATA_OUT : DATA_IN;
      } else if ((b & 0xFE) == 0xA0) {
        next = (b & 1) ? DATA_OUT : WORD;
      }
      break;
    case WORD:
      e->address = b;
      next = DATA_IN;
      break;
    default: {  // DATA_IN: the byte waits in the page buffer until STOP
      const u32 slot = e->address & 3;
      e->page[slot] = b;
      e->page_mask = static_cast<u8>(e->page_mask | (1u << slot));
      e->page_base = e->address & 0xFC;
      e->address = static_cast<u8>((e->address & 0xFC) | ((e->address + 1) & 3));
      next = DATA_IN;
      break;
    }
  }
  e->state = ACK;
  e->next_state = next;
  e->ack_phase = 0;
  e->bit_count = 0;
  e->shift_in = 0;
}

}  // namespace

void cyc_board_eeprom_commit(CycEeprom* e, u64 now) {
  if (e->write_due == 0 || now < e->write_due) return;
  for (u32 i = 0; i < 4; i++)
    if ((e->page_mask >> i) & 1) e->data[(e->page_base + i) & 0xFF] = e->page[i];
  e->page_mask = 0;
  e->write_due = 0;
}

void cyc_board_eeprom_io(CycEeprom* e, u8 scl, u8 sda, u64 now) {
  if (e->size == 0) return;
  scl = scl ? 1 : 0;
  sda = sda ? 1 : 0;
  cyc_board_eeprom_commit(e, now);
  if (e->write_due != 0) {  // busy writing: the pins are not looked at
    e->scl = scl;
    e->sda = sda;
    return;
  }

  if (scl && !e->scl) {
    switch (e->state) {
      case DEVICE: case WORD: case DATA_IN:
        e->shift_in = static_cast<u8>((e->shift_in << 1) | sda);
        if (++e->bit_count == 8) byte_in(e);
        break;
      case MASTER_ACK:
        if (sda) {
          e->state = IDLE;
        } else {
          e->state = DATA_OUT;
          e->bit_count = 0;
        }
        break;
      case ACK:
        if (e->ack_phase == 1) e->ack_phase = 2;
        break;
      default:
        break;
    }
  } else if (scl && e->scl && sda != e->sda && !e->drive_low) {
    if (!sda) {  // START
      e->state = DEVICE;
      e->page_mask = 0;
      e->bit_count = 0;
      e->shift_in = 0;
    } else {  // STOP
      e->state = IDLE;
      if (e->page_mask) e->write_due = now + CYC_EEPROM_WRITE_CYCLES;
    }
  } else if (!scl && e->scl) {
    switch (e->state) {
      case ACK:
        if (e->ack_phase == 0) {
          e->drive_low = e->next_state != IDLE;
          e->ack_phase = 1;
        } else if (e->ack_phase == 2) {
          e->drive_low = 0;
          e->state = e->next_state;
          e->bit_count = 0;
          e->shift_in = 0;
          if (e->state == DATA_OUT) drive_bit(e);
        }
        break;
      case DATA_OUT:
        if (e->bit_count < 8) {
          drive_bit(e);
        } else {
          e->drive_low = 0;
          e->state = MASTER_ACK;
          e->bit_count = 0;
          e->address = static_cast<u8>((e->address + 1u) % e->size);
        }
        break;
      default:
        break;
    }
  }
  e->scl = scl;
  e->sda = sda;
}
