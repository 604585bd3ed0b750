// Writes synth.nes, the small NROM program the game layer's tests run in
// place of the real game: synth_nes OUT.nes
//
// It shows the same facts the game layer looks for in the real game:
//   title: sprite 0 is the cursor (tile $A2, X 56, Y 127 + 16 * row); Select
//     moves it one row (four rows), Start or 150 frames start the game; a
//     pulse tone sounds for the first 60 frames; $44 = 1 on entry.
//   gameplay (1,200 frames, then the title again: a game over): nametable
//     $2363 = $30 (the ground, opaque at (24, 221)), $0691 = 60, the music
//     bytes ($53 = 1, $59 = 1, $FC = $12, $54/$58/$5E/$9A/$F3 = 0), a BCD
//     score in $25-$27 rising by 1 a frame, the top score in $21-$23; the
//     player (sprites 0-3, tiles $10-$13, palette 0) bouncing 1 px a frame and
//     a second group (sprites 4-7) moving 1, 2, 3 px a frame, both through
//     the sprite page at $0200 (one DMA a frame, every 64th frame skipped);
//     `LDA $FC` at $FC9D, $FD0F and $FD1D, the values read kept in $10-$12.
//
// Zero page of the program: $00 state (0 title, 1 gameplay), $01/$02 frames in
// the state, $03 cursor row, $04 pad, $05 previous pad, $06 newly pressed,
// $07 NMI count, $08 player X, $09 player direction, $0A group X, $0B group
// step, $0C DMA frame count, $0D skip the next DMA, $0E PPUCTRL copy,
// $13 scratch.
//
// Sections: the emitter; the program; the pattern tables; the file.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// ---- the emitter ---------------------------------------------------------
// Opcodes are written by hand; the emitter only places bytes and resolves
// labels for branches, jumps and absolute operands.

struct Fix {
  uint16_t at;
  std::string label;
  bool relative;
};

struct Asm {
  std::vector<uint8_t> prg = std::vector<uint8_t>(16384, 0xFF);  // $C000-$FFFF
  uint16_t pc = 0xC000;
  std::map<std::string, uint16_t> labels;
  std::vector<Fix> fixes;
  bool failed = false;

  void org(uint16_t a) { pc = a; }
  void put(uint8_t v) { prg[(uint16_t)(pc++ - 0xC000)] = v; }
  void label(const std::string& n) {
    if (labels.count(n)) failed = true;
    labels[n] = pc;
  }
  // Opcode with no operand, one byte or a two-byte number.
  void op(uint8_t o) { put(o); }
  void op(uint8_t o, uint8_t v) {
    put(o);
    put(v);
  }
  void op16(uint8_t o, uint16_t v) {
    put(o);
    put((uint8_t)v);
    put((uint8_t)(v >> 8));
  }
  // Opcode with an absolute label operand (JMP, JSR, LDA abs ...).
  void opl(uint8_t o, const std::string& l) {
    put(o);
    fixes.push_back({pc, l, false});
    put(0);
    put(0);
  }
  // Branch to a label.
  void br(uint8_t o, const std::string& l) {
    put(o);
    fixes.push_back({pc, l, true});
    put(0);
  }
  void word_at(uint16_t a, const std::string& l) {
    uint16_t save = pc;
    pc = a;
    fixes.push_back({pc, l, false});
    put(0);
    put(0);
    pc = save;
  }
  bool resolve() {
    for (const Fix& f : fixes) {
      auto it = labels.find(f.label);
      if (it == labels.end()) {
        fprintf(stderr, "synth_nes: no label %s\n", f.label.c_str());
        return false;
      }
      uint8_t* p = &prg[f.at - 0xC000];
      if (f.relative) {
        int d = (int)it->second - (int)(f.at + 1);
        if (d < -128 || d > 127) {
          fprintf(stderr, "synth_nes: branch to %s out of range\n", f.label.c_str());
          return false;
        }
        p[0] = (uint8_t)(int8_t)d;
      } else {
        p[0] = (uint8_t)it->second;
        p[1] = (uint8_t)(it->second >> 8);
      }
    }
    return !failed;
  }
};

// ---- the program -----------------------------------------------------------

void program(Asm& a) {
  // -- reset --
  a.org(0xC000);
  a.label("reset");
  a.op(0x78);                  // SEI            no IRQs
  a.op(0xD8);                  // CLD
  a.op(0xA2, 0x40);            // LDX #$40
  a.op16(0x8E, 0x4017);        // STX $4017      frame-counter IRQ off
  a.op(0xA2, 0xFF);            // LDX #$FF
  a.op(0x9A);                  // TXS            stack at $01FF
  a.op(0xE8);                  // INX            X = 0
  a.op16(0x8E, 0x2000);        // STX $2000      NMI off
  a.op16(0x8E, 0x2001);        // STX $2001      rendering off
  a.op16(0x8E, 0x4010);        // STX $4010      DMC IRQ off
  a.label("vwait1");
  a.op16(0x2C, 0x2002);        // BIT $2002      wait for the first vertical blank
  a.br(0x10, "vwait1");        // BPL vwait1
  a.op(0xA9, 0x00);            // LDA #$00
  a.label("clear");
  a.op16(0x9D, 0x0000);        // STA $0000,X    clear the RAM, page by page
  a.op16(0x9D, 0x0100);        // STA $0100,X
  a.op16(0x9D, 0x0300);        // STA $0300,X
  a.op16(0x9D, 0x0400);        // STA $0400,X
  a.op16(0x9D, 0x0500);        // STA $0500,X
  a.op16(0x9D, 0x0600);        // STA $0600,X
  a.op16(0x9D, 0x0700);        // STA $0700,X
  a.op(0xE8);                  // INX
  a.br(0xD0, "clear");         // BNE clear
  a.label("vwait2");
  a.op16(0x2C, 0x2002);        // BIT $2002      second vertical blank: the PPU is ready
  a.br(0x10, "vwait2");        // BPL vwait2
  a.opl(0x20, "palette");      // JSR palette
  a.opl(0x20, "title_enter");  // JSR title_enter
  a.op(0xA9, 0x88);            // LDA #$88       NMI on, sprites from $1000, background from $0000
  a.op(0x85, 0x0E);            // STA $0E
  a.op16(0x8D, 0x2000);        // STA $2000
  a.label("main");
  a.op(0xA5, 0x07);            // LDA $07        NMI count
  a.label("main_wait");
  a.op(0xC5, 0x07);            // CMP $07
  a.br(0xF0, "main_wait");     // BEQ main_wait  until the next NMI
  a.opl(0x20, "frame");        // JSR frame
  a.opl(0x4C, "main");         // JMP main

  // -- NMI: sprite DMA (unless skipped), rendering on, scroll 0 --
  a.label("nmi");
  a.op(0x48);                  // PHA
  a.op(0x8A);                  // TXA
  a.op(0x48);                  // PHA
  a.op(0xA5, 0x0D);            // LDA $0D        skip this frame's DMA?
  a.br(0xD0, "nmi_nodma");     // BNE nmi_nodma
  a.op(0xA9, 0x00);            // LDA #$00
  a.op16(0x8D, 0x2003);        // STA $2003      OAM address 0
  a.op(0xA9, 0x02);            // LDA #$02
  a.op16(0x8D, 0x4014);        // STA $4014      copy the page $0200 into OAM
  a.label("nmi_nodma");
  a.op(0xA9, 0x00);            // LDA #$00
  a.op(0x85, 0x0D);            // STA $0D        the next DMA runs again
  a.op16(0xAD, 0x2002);        // LDA $2002      reset the address latch
  a.op(0xA9, 0x1E);            // LDA #$1E
  a.op16(0x8D, 0x2001);        // STA $2001      background and sprites on, left 8 pixels too
  a.op(0xA9, 0x00);            // LDA #$00
  a.op16(0x8D, 0x2005);        // STA $2005      scroll X 0
  a.op16(0x8D, 0x2005);        // STA $2005      scroll Y 0
  a.op(0xA5, 0x0E);            // LDA $0E
  a.op16(0x8D, 0x2000);        // STA $2000      nametable $2000
  a.op(0xE6, 0x07);            // INC $07        wake the main loop
  a.op(0x68);                  // PLA
  a.op(0xAA);                  // TAX
  a.op(0x68);                  // PLA
  a.label("irq");
  a.op(0x40);                  // RTI

  // -- one frame of the program --
  a.label("frame");
  a.opl(0x20, "read_pad");     // JSR read_pad
  a.op(0xE6, 0x01);            // INC $01        frames in this state
  a.br(0xD0, "frame_counted"); // BNE frame_counted
  a.op(0xE6, 0x02);            // INC $02
  a.label("frame_counted");
  a.op(0xA5, 0x00);            // LDA $00
  a.br(0xF0, "title_frame");   // BEQ title_frame
  a.opl(0x4C, "game_frame");   // JMP game_frame

  // -- title frame --
  a.label("title_frame");
  a.op(0xA5, 0x01);            // LDA $01
  a.op(0xC9, 60);              // CMP #60        about a second of tone
  a.br(0xD0, "title_tone");    // BNE title_tone
  a.op(0xA9, 0x00);            // LDA #$00
  a.op16(0x8D, 0x4015);        // STA $4015      tone off
  a.label("title_tone");
  a.op(0xA5, 0x06);            // LDA $06        newly pressed buttons
  a.op(0x29, 0x20);            // AND #$20       Select
  a.br(0xF0, "title_nosel");   // BEQ title_nosel
  a.op(0xE6, 0x03);            // INC $03
  a.op(0xA5, 0x03);            // LDA $03
  a.op(0x29, 0x03);            // AND #$03       four rows
  a.op(0x85, 0x03);            // STA $03
  a.op(0x0A);                  // ASL A
  a.op(0x0A);                  // ASL A
  a.op(0x0A);                  // ASL A
  a.op(0x0A);                  // ASL A          row * 16
  a.op(0x18);                  // CLC
  a.op(0x69, 127);             // ADC #127
  a.op16(0x8D, 0x0200);        // STA $0200      cursor Y
  a.label("title_nosel");
  a.op(0xA5, 0x06);            // LDA $06
  a.op(0x29, 0x10);            // AND #$10       Start
  a.br(0xD0, "title_start");   // BNE title_start
  a.op(0xA5, 0x01);            // LDA $01
  a.op(0xC9, 150);             // CMP #150       or the title ran its time
  a.br(0xF0, "title_start");   // BEQ title_start
  a.op(0x60);                  // RTS
  a.label("title_start");
  a.opl(0x4C, "game_enter");   // JMP game_enter

  // -- enter the title: screen, cursor, tone --
  a.label("title_enter");
  a.op(0xA9, 0x00);            // LDA #$00
  a.op16(0x8D, 0x2001);        // STA $2001      rendering off while the screen is written
  a.op(0x85, 0x00);            // STA $00        state title
  a.op(0x85, 0x01);            // STA $01
  a.op(0x85, 0x02);            // STA $02
  a.op(0x85, 0x03);            // STA $03        cursor row 0
  a.op(0x85, 0x53);            // STA $53        no music track
  a.op(0x85, 0x59);            // STA $59
  a.op(0x85, 0xFC);            // STA $FC
  a.op16(0x8D, 0x0691);        // STA $0691
  a.op(0xA9, 0x01);            // LDA #$01
  a.op(0x85, 0x44);            // STA $44        title flag
  a.opl(0x20, "hide_sprites"); // JSR hide_sprites
  a.op(0xA9, 127);             // LDA #127
  a.op16(0x8D, 0x0200);        // STA $0200      cursor Y (row 0)
  a.op(0xA9, 0xA2);            // LDA #$A2
  a.op16(0x8D, 0x0201);        // STA $0201      cursor tile
  a.op(0xA9, 0x00);            // LDA #$00
  a.op16(0x8D, 0x0202);        // STA $0202      attributes
  a.op(0xA9, 56);              // LDA #56
  a.op16(0x8D, 0x0203);        // STA $0203      cursor X
  a.op(0xA9, 0x24);            // LDA #$24       blank tile
  a.opl(0x20, "fill_nt");      // JSR fill_nt
  a.op(0xA2, 0x21);            // LDX #$21
  a.op(0xA0, 0x08);            // LDY #$08
  a.opl(0x20, "set_vram");     // JSR set_vram   row 8, column 8: the banner
  a.op(0xA9, 0x31);            // LDA #$31       banner tile
  a.op(0xA2, 16);              // LDX #16
  a.label("title_banner");
  a.op16(0x8D, 0x2007);        // STA $2007
  a.op(0xCA);                  // DEX
  a.br(0xD0, "title_banner");  // BNE title_banner
  a.op(0xA9, 0x01);            // LDA #$01
  a.op16(0x8D, 0x4015);        // STA $4015      pulse 1 on
  a.op(0xA9, 0xB8);            // LDA #$B8
  a.op16(0x8D, 0x4000);        // STA $4000      duty 50%, length halted, constant volume 8
  a.op(0xA9, 0x08);            // LDA #$08
  a.op16(0x8D, 0x4001);        // STA $4001      sweep off (negate, so it never mutes)
  a.op(0xA9, 0xFD);            // LDA #$FD
  a.op16(0x8D, 0x4002);        // STA $4002      period $0FD: about 440 Hz
  a.op(0xA9, 0x00);            // LDA #$00
  a.op16(0x8D, 0x4003);        // STA $4003      period high bits, start
  a.op(0x60);                  // RTS

  // -- enter gameplay: screen, music bytes, score, sprites --
  a.label("game_enter");
  a.op(0xA9, 0x00);            // LDA #$00
  a.op16(0x8D, 0x2001);        // STA $2001      rendering off while the screen is written
  a.op16(0x8D, 0x4015);        // STA $4015      tone off
  a.op(0x85, 0x01);            // STA $01
  a.op(0x85, 0x02);            // STA $02
  a.op(0x85, 0x54);            // STA $54        music bytes that allow the replacement track
  a.op(0x85, 0x58);            // STA $58
  a.op(0x85, 0x5E);            // STA $5E
  a.op(0x85, 0x9A);            // STA $9A
  a.op(0x85, 0xF3);            // STA $F3
  a.op(0x85, 0x25);            // STA $25        score 000000
  a.op(0x85, 0x26);            // STA $26
  a.op(0x85, 0x27);            // STA $27
  a.op(0x85, 0x09);            // STA $09        player moves right
  a.op(0x85, 0x0A);            // STA $0A        group X 0
  a.op(0x85, 0x0B);            // STA $0B        group step 0
  a.op(0xA9, 0x01);            // LDA #$01
  a.op(0x85, 0x00);            // STA $00        state gameplay
  a.op(0x85, 0x53);            // STA $53        track 1
  a.op(0x85, 0x59);            // STA $59        music on
  a.op(0xA9, 0x12);            // LDA #$12
  a.op(0x85, 0xFC);            // STA $FC        the game's music request bits
  a.op(0xA9, 60);              // LDA #60
  a.op16(0x8D, 0x0691);        // STA $0691
  a.op(0xA9, 40);              // LDA #40
  a.op(0x85, 0x08);            // STA $08        player X
  a.opl(0x20, "hide_sprites"); // JSR hide_sprites
  a.opl(0x20, "sprites");      // JSR sprites
  a.op(0xA9, 0x24);            // LDA #$24
  a.opl(0x20, "fill_nt");      // JSR fill_nt
  a.op(0xA2, 0x23);            // LDX #$23
  a.op(0xA0, 0x60);            // LDY #$60
  a.opl(0x20, "set_vram");     // JSR set_vram   row 27: the ground (holds $2363)
  a.op(0xA9, 0x30);            // LDA #$30       ground tile
  a.op(0xA2, 96);              // LDX #96        rows 27-29
  a.label("game_ground");
  a.op16(0x8D, 0x2007);        // STA $2007
  a.op(0xCA);                  // DEX
  a.br(0xD0, "game_ground");   // BNE game_ground
  a.op(0x60);                  // RTS

  // -- gameplay frame --
  a.label("game_frame");
  a.op(0xA5, 0x02);            // LDA $02
  a.op(0xC9, 0x04);            // CMP #$04
  a.br(0xD0, "game_on");       // BNE game_on
  a.op(0xA5, 0x01);            // LDA $01
  a.op(0xC9, 0xB0);            // CMP #$B0       1,200 frames: game over
  a.br(0xD0, "game_on");       // BNE game_on
  a.opl(0x4C, "title_enter");  // JMP title_enter
  a.label("game_on");
  a.opl(0x20, "score_up");     // JSR score_up
  a.opl(0x20, "top_score");    // JSR top_score
  a.op16(0x20, 0xFC9D);        // JSR $FC9D      the three reads of $FC
  a.op16(0x20, 0xFD0F);        // JSR $FD0F
  a.op16(0x20, 0xFD1D);        // JSR $FD1D
  a.op(0xA5, 0x09);            // LDA $09        player: bounce between X 40 and 200
  a.br(0xD0, "player_left");   // BNE player_left
  a.op(0xE6, 0x08);            // INC $08
  a.op(0xA5, 0x08);            // LDA $08
  a.op(0xC9, 200);             // CMP #200
  a.br(0xD0, "player_done");   // BNE player_done
  a.op(0xE6, 0x09);            // INC $09        turn left
  a.br(0xD0, "player_done");   // BNE player_done (always)
  a.label("player_left");
  a.op(0xC6, 0x08);            // DEC $08
  a.op(0xA5, 0x08);            // LDA $08
  a.op(0xC9, 40);              // CMP #40
  a.br(0xD0, "player_done");   // BNE player_done
  a.op(0xC6, 0x09);            // DEC $09        turn right
  a.label("player_done");
  a.op(0xE6, 0x0B);            // INC $0B        group: steps of 1, 2, 3 pixels
  a.op(0xA5, 0x0B);            // LDA $0B
  a.op(0xC9, 0x03);            // CMP #3
  a.br(0x90, "group_step");    // BCC group_step
  a.op(0xA9, 0x00);            // LDA #$00
  a.op(0x85, 0x0B);            // STA $0B
  a.label("group_step");
  a.op(0x38);                  // SEC            X += step + 1
  a.op(0x65, 0x0A);            // ADC $0A
  a.op(0x85, 0x0A);            // STA $0A
  a.op(0xE6, 0x0C);            // INC $0C        every 64th frame skips its DMA
  a.op(0xA5, 0x0C);            // LDA $0C
  a.op(0x29, 0x3F);            // AND #$3F
  a.br(0xD0, "game_dma");      // BNE game_dma
  a.op(0xE6, 0x0D);            // INC $0D
  a.label("game_dma");
  a.opl(0x4C, "sprites");      // JMP sprites    next frame's sprite page

  // -- sprite page: player (0-3) and group (4-7) --
  a.label("sprites");
  a.op(0xA2, 0x00);            // LDX #0
  a.label("spr_loop");
  a.opl(0xBD, "spr_y");        // LDA spr_y,X
  a.op16(0x9D, 0x0200);        // STA $0200,X    Y
  a.opl(0xBD, "spr_tile");     // LDA spr_tile,X
  a.op16(0x9D, 0x0201);        // STA $0201,X    tile
  a.opl(0xBD, "spr_attr");     // LDA spr_attr,X
  a.op16(0x9D, 0x0202);        // STA $0202,X    attributes
  a.opl(0xBD, "spr_dx");       // LDA spr_dx,X
  a.op(0xE0, 16);              // CPX #16        sprites 4-7 follow the group
  a.br(0xB0, "spr_group");     // BCS spr_group  (else the carry is clear)
  a.op(0x65, 0x08);            // ADC $08        player X + offset
  a.br(0x90, "spr_x");         // BCC spr_x (no carry: X stays below 256)
  a.label("spr_group");
  a.op(0x18);                  // CLC
  a.op(0x65, 0x0A);            // ADC $0A        group X + offset
  a.label("spr_x");
  a.op16(0x9D, 0x0203);        // STA $0203,X    X
  a.op(0xE8);                  // INX
  a.op(0xE8);                  // INX
  a.op(0xE8);                  // INX
  a.op(0xE8);                  // INX
  a.op(0xE0, 32);              // CPX #32
  a.br(0xD0, "spr_loop");      // BNE spr_loop
  a.op(0x60);                  // RTS

  // -- score: +1 in BCD, lowest byte first --
  a.label("score_up");
  a.op(0xA2, 0x02);            // LDX #2         $27
  a.label("score_digit");
  a.op(0xB5, 0x25);            // LDA $25,X
  a.op(0x18);                  // CLC
  a.op(0x69, 0x01);            // ADC #1
  a.op(0x95, 0x25);            // STA $25,X
  a.op(0x29, 0x0F);            // AND #$0F
  a.op(0xC9, 0x0A);            // CMP #$0A
  a.br(0xD0, "score_done");    // BNE score_done low digit still 0..9
  a.op(0xB5, 0x25);            // LDA $25,X
  a.op(0x18);                  // CLC
  a.op(0x69, 0x06);            // ADC #6         carry into the high digit
  a.op(0x95, 0x25);            // STA $25,X
  a.op(0xC9, 0xA0);            // CMP #$A0
  a.br(0x90, "score_done");    // BCC score_done high digit still 0..9
  a.op(0xA9, 0x00);            // LDA #0
  a.op(0x95, 0x25);            // STA $25,X      00 and carry into the next byte
  a.op(0xCA);                  // DEX
  a.br(0x10, "score_digit");   // BPL score_digit
  a.label("score_done");
  a.op(0x60);                  // RTS

  // -- top score: $21-$23 = score when the score is higher --
  a.label("top_score");
  a.op(0xA2, 0x00);            // LDX #0         most significant byte first
  a.label("top_cmp");
  a.op(0xB5, 0x25);            // LDA $25,X
  a.op(0xD5, 0x21);            // CMP $21,X
  a.br(0x90, "top_done");      // BCC top_done   lower
  a.br(0xD0, "top_copy");      // BNE top_copy   higher
  a.op(0xE8);                  // INX
  a.op(0xE0, 0x03);            // CPX #3
  a.br(0xD0, "top_cmp");       // BNE top_cmp
  a.op(0x60);                  // RTS            equal
  a.label("top_copy");
  a.op(0xA5, 0x25);            // LDA $25
  a.op(0x85, 0x21);            // STA $21
  a.op(0xA5, 0x26);            // LDA $26
  a.op(0x85, 0x22);            // STA $22
  a.op(0xA5, 0x27);            // LDA $27
  a.op(0x85, 0x23);            // STA $23
  a.label("top_done");
  a.op(0x60);                  // RTS

  // -- pad 1 into $04, newly pressed into $06 --
  a.label("read_pad");
  a.op(0xA5, 0x04);            // LDA $04
  a.op(0x85, 0x05);            // STA $05        previous
  a.op(0xA9, 0x01);            // LDA #1
  a.op16(0x8D, 0x4016);        // STA $4016      strobe
  a.op(0xA9, 0x00);            // LDA #0
  a.op16(0x8D, 0x4016);        // STA $4016
  a.op(0xA2, 0x08);            // LDX #8
  a.label("pad_bit");
  a.op16(0xAD, 0x4016);        // LDA $4016      A, B, Select, Start, Up, Down, Left, Right
  a.op(0x4A);                  // LSR A
  a.op(0x26, 0x04);            // ROL $04        first button ends in bit 7
  a.op(0xCA);                  // DEX
  a.br(0xD0, "pad_bit");       // BNE pad_bit
  a.op(0xA5, 0x05);            // LDA $05
  a.op(0x49, 0xFF);            // EOR #$FF
  a.op(0x25, 0x04);            // AND $04        pressed now, not before
  a.op(0x85, 0x06);            // STA $06
  a.op(0x60);                  // RTS

  // -- all 64 sprites hidden --
  a.label("hide_sprites");
  a.op(0xA9, 0xF8);            // LDA #$F8
  a.op(0xA2, 0x00);            // LDX #0
  a.label("hide_loop");
  a.op16(0x9D, 0x0200);        // STA $0200,X
  a.op(0xE8);                  // INX
  a.br(0xD0, "hide_loop");     // BNE hide_loop
  a.op(0x60);                  // RTS

  // -- VRAM address X:Y --
  a.label("set_vram");
  a.op16(0xAD, 0x2002);        // LDA $2002      reset the address latch
  a.op16(0x8E, 0x2006);        // STX $2006
  a.op16(0x8C, 0x2006);        // STY $2006
  a.op(0x60);                  // RTS

  // -- nametable 0 filled with tile A, attributes 0 --
  a.label("fill_nt");
  a.op(0x85, 0x13);            // STA $13
  a.op(0xA2, 0x20);            // LDX #$20
  a.op(0xA0, 0x00);            // LDY #$00
  a.opl(0x20, "set_vram");     // JSR set_vram   $2000
  a.op(0xA5, 0x13);            // LDA $13
  a.op(0xA0, 0x04);            // LDY #4         four pages (the attributes follow)
  a.op(0xA2, 0x00);            // LDX #0
  a.label("fill_loop");
  a.op16(0x8D, 0x2007);        // STA $2007
  a.op(0xE8);                  // INX
  a.br(0xD0, "fill_loop");     // BNE fill_loop
  a.op(0x88);                  // DEY
  a.br(0xD0, "fill_loop");     // BNE fill_loop
  a.op(0xA2, 0x23);            // LDX #$23
  a.op(0xA0, 0xC0);            // LDY #$C0
  a.opl(0x20, "set_vram");     // JSR set_vram   attribute table
  a.op(0xA9, 0x00);            // LDA #0
  a.op(0xA2, 64);              // LDX #64
  a.label("attr_loop");
  a.op16(0x8D, 0x2007);        // STA $2007
  a.op(0xCA);                  // DEX
  a.br(0xD0, "attr_loop");     // BNE attr_loop
  a.op(0x60);                  // RTS

  // -- palettes --
  a.label("palette");
  a.op(0xA2, 0x3F);            // LDX #$3F
  a.op(0xA0, 0x00);            // LDY #$00
  a.opl(0x20, "set_vram");     // JSR set_vram   $3F00
  a.op(0xA2, 0x00);            // LDX #0
  a.label("pal_loop");
  a.opl(0xBD, "pal_data");     // LDA pal_data,X
  a.op16(0x8D, 0x2007);        // STA $2007
  a.op(0xE8);                  // INX
  a.op(0xE0, 32);              // CPX #32
  a.br(0xD0, "pal_loop");      // BNE pal_loop
  a.op(0x60);                  // RTS

  // -- data --
  static const uint8_t pal[32] = {0x0F, 0x16, 0x27, 0x18, 0x0F, 0x11, 0x21, 0x31, 0x0F, 0x19, 0x29,
                                  0x39, 0x0F, 0x00, 0x10, 0x30, 0x0F, 0x16, 0x27, 0x37, 0x0F, 0x12,
                                  0x22, 0x32, 0x0F, 0x14, 0x24, 0x34, 0x0F, 0x1A, 0x2A, 0x3A};
  a.label("pal_data");
  for (uint8_t v : pal) a.put(v);
  // Per sprite (indexed by 4 * n): Y, tile, attributes, X offset.
  static const uint8_t y[32] = {199, 0, 0, 0, 199, 0, 0, 0, 207, 0, 0, 0, 207, 0, 0, 0,
                                150, 0, 0, 0, 150, 0, 0, 0, 158, 0, 0, 0, 158, 0, 0, 0};
  static const uint8_t tile[32] = {0x10, 0, 0, 0, 0x11, 0, 0, 0, 0x12, 0, 0, 0, 0x13, 0, 0, 0,
                                   0x40, 0, 0, 0, 0x41, 0, 0, 0, 0x42, 0, 0, 0, 0x43, 0, 0, 0};
  static const uint8_t attr[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  static const uint8_t dx[32] = {0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0,
                                 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0};
  a.label("spr_y");
  for (uint8_t v : y) a.put(v);
  a.label("spr_tile");
  for (uint8_t v : tile) a.put(v);
  a.label("spr_attr");
  for (uint8_t v : attr) a.put(v);
  a.label("spr_dx");
  for (uint8_t v : dx) a.put(v);
  a.label("code_end");

  // -- the three reads of $FC at the addresses the game uses --
  a.org(0xFC9D);
  a.op(0xA5, 0xFC);            // LDA $FC
  a.op(0x85, 0x10);            // STA $10
  a.op(0x60);                  // RTS
  a.org(0xFD0F);
  a.op(0xA5, 0xFC);            // LDA $FC
  a.op(0x85, 0x11);            // STA $11
  a.op(0x60);                  // RTS
  a.org(0xFD1D);
  a.op(0xA5, 0xFC);            // LDA $FC
  a.op(0x85, 0x12);            // STA $12
  a.op(0x60);                  // RTS

  a.word_at(0xFFFA, "nmi");
  a.word_at(0xFFFC, "reset");
  a.word_at(0xFFFE, "irq");
}

// ---- the pattern tables ------------------------------------------------------

void tile(uint8_t* chr, int index, const uint8_t plane0[8], const uint8_t plane1[8]) {
  memcpy(chr + index * 16, plane0, 8);
  memcpy(chr + index * 16 + 8, plane1, 8);
}

void patterns(uint8_t* chr) {
  // Background ($0000): $24 blank; $30 ground (opaque everywhere, mortar in
  // colour 3); $31 the title banner.
  static const uint8_t solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  static const uint8_t mortar[8] = {0xFF, 0x08, 0x08, 0x08, 0xFF, 0x80, 0x80, 0x80};
  static const uint8_t check[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  static const uint8_t none[8] = {0};
  tile(chr, 0x30, solid, mortar);
  tile(chr, 0x31, check, none);
  // Sprites ($1000): the player's four quarters, the group's four, the cursor.
  uint8_t* spr = chr + 0x1000;
  static const uint8_t body_tl[8] = {0x07, 0x1F, 0x3F, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF};
  static const uint8_t body_tr[8] = {0xE0, 0xF8, 0xFC, 0xFE, 0xFE, 0xFF, 0xFF, 0xFF};
  static const uint8_t body_bl[8] = {0xFF, 0xFF, 0xFF, 0x7F, 0x7F, 0x3F, 0x1F, 0x07};
  static const uint8_t body_br[8] = {0xFF, 0xFF, 0xFF, 0xFE, 0xFE, 0xFC, 0xF8, 0xE0};
  static const uint8_t eye_l[8] = {0x00, 0x00, 0x0C, 0x0C, 0x00, 0x00, 0x00, 0x00};
  static const uint8_t eye_r[8] = {0x00, 0x00, 0x30, 0x30, 0x00, 0x00, 0x00, 0x00};
  static const uint8_t mouth_l[8] = {0x00, 0x00, 0x10, 0x0F, 0x00, 0x00, 0x00, 0x00};
  static const uint8_t mouth_r[8] = {0x00, 0x00, 0x08, 0xF0, 0x00, 0x00, 0x00, 0x00};
  tile(spr, 0x10, body_tl, eye_l);
  tile(spr, 0x11, body_tr, eye_r);
  tile(spr, 0x12, body_bl, mouth_l);
  tile(spr, 0x13, body_br, mouth_r);
  static const uint8_t gem_tl[8] = {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};
  static const uint8_t gem_tr[8] = {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
  static const uint8_t gem_bl[8] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
  static const uint8_t gem_br[8] = {0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80};
  tile(spr, 0x40, gem_tl, gem_bl);
  tile(spr, 0x41, gem_tr, gem_br);
  tile(spr, 0x42, gem_bl, gem_tl);
  tile(spr, 0x43, gem_br, gem_tr);
  static const uint8_t arrow[8] = {0x80, 0xC0, 0xE0, 0xF0, 0xF0, 0xE0, 0xC0, 0x80};
  tile(spr, 0xA2, arrow, arrow);
}

}  // namespace

// ---- the file ---------------------------------------------------------------

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: synth_nes OUT.nes\n");
    return 2;
  }
  Asm a;
  program(a);
  if (!a.resolve()) return 1;
  if (a.labels["code_end"] > 0xFC9D) {
    fprintf(stderr, "synth_nes: the program runs into $FC9D\n");
    return 1;
  }
  // NROM: one 16 KB PRG bank (mirrored at $8000), one 8 KB CHR bank,
  // horizontal mirroring, no battery, no trainer.
  static const uint8_t header[16] = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> chr(8192, 0);
  patterns(chr.data());
  std::string tmp = std::string(argv[1]) + ".tmp";
  FILE* f = fopen(tmp.c_str(), "wb");
  if (!f) {
    perror(tmp.c_str());
    return 1;
  }
  bool ok = fwrite(header, 1, 16, f) == 16 && fwrite(a.prg.data(), 1, a.prg.size(), f) == a.prg.size() &&
            fwrite(chr.data(), 1, chr.size(), f) == chr.size();
  ok = (fclose(f) == 0) && ok;
  if (!ok || rename(tmp.c_str(), argv[1]) != 0) {
    perror(argv[1]);
    remove(tmp.c_str());
    return 1;
  }
  return 0;
}
