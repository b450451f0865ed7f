// The video BIOS (INT 10h) and the power-on state of the BIOS data area.
#include <algorithm>

#include "bios_data.h"
#include "machine.h"
#include "rom_fonts.h"

namespace pc {
namespace {

struct ModeInfo {
  uint8_t mode;
  uint8_t rows;              // text rows of the mode (for 0040:0084 and font queries)
  uint8_t character_height;  // scan lines per character
  uint16_t font_offset;      // the font vector 43h points at (segment C000h)
  uint16_t page_size_bytes;
};

constexpr ModeInfo kModes[] = {
    {0x03, 25, 16, bios::kFont8x8Offset, 0x1000},
    {0x10, 25, 14, bios::kFont8x14Offset, 0x8000},
    {0x12, 30, 16, bios::kFont8x16Offset, 0xA000},
};

const ModeInfo* FindMode(uint8_t mode) {
  for (const ModeInfo& info : kModes) {
    if (info.mode == mode) return &info;
  }
  return nullptr;
}

uint8_t High(uint16_t value) {
  return static_cast<uint8_t>(value >> 8);
}
uint8_t Low(uint16_t value) {
  return static_cast<uint8_t>(value);
}
void SetHigh(uint16_t& reg, uint8_t value) {
  reg = static_cast<uint16_t>((reg & 0x00FF) | (value << 8));
}
void SetLow(uint16_t& reg, uint8_t value) {
  reg = static_cast<uint16_t>((reg & 0xFF00) | value);
}

void CopyRomFonts(Machine& machine) {
  const RomFonts& fonts = LoadedRomFonts();
  auto copy = [&machine](const std::vector<uint8_t>& glyphs, uint16_t offset) {
    std::copy(glyphs.begin(), glyphs.end(), machine.memory.begin() + bios::Linear(bios::kRomSegment, offset));
  };
  copy(fonts.font8x8, bios::kFont8x8Offset);
  copy(fonts.font8x14, bios::kFont8x14Offset);
  copy(fonts.font8x16, bios::kFont8x16Offset);
}

// Sets the graphics font vector 43h, the character height and the rows (BL row specifier: 0 = DL rows,
// 1 = 14, 2 = 25, 3 = 43).
void SetGraphicsFont(Machine& machine, uint16_t segment, uint16_t offset, uint16_t height,
                     uint8_t row_specifier, uint8_t rows) {
  machine.SetVector(0x43, segment, offset);
  machine.SetBda16(bios::kCharacterHeight, height);
  uint8_t row_count = row_specifier == 1 ? 14 : row_specifier == 2 ? 25 : row_specifier == 3 ? 43 : rows;
  if (row_count > 0) machine.SetBda8(bios::kRowsMinusOne, static_cast<uint8_t>(row_count - 1));
  machine.Changed();
}

void FontFunction(Machine& machine, Registers& r) {
  switch (Low(r.ax)) {
    case 0x21:  // user graphics font at ES:BP, CX bytes per character
      SetGraphicsFont(machine, r.es, r.bp, r.cx, Low(r.bx), Low(r.dx));
      break;
    case 0x22:
      SetGraphicsFont(machine, bios::kRomSegment, bios::kFont8x14Offset, 14, Low(r.bx), Low(r.dx));
      break;
    case 0x23:
      SetGraphicsFont(machine, bios::kRomSegment, bios::kFont8x8Offset, 8, Low(r.bx), Low(r.dx));
      break;
    case 0x24:
      SetGraphicsFont(machine, bios::kRomSegment, bios::kFont8x16Offset, 16, Low(r.bx), Low(r.dx));
      break;
    case 0x30: {  // pointer query: ES:BP; CX = height of the font on screen; DL = rows - 1
      uint16_t segment = bios::kRomSegment;
      uint16_t offset = 0;
      switch (High(r.bx)) {
        case 0:
          segment = machine.Peek16(bios::VectorAddress(0x1F) + 2);
          offset = machine.Peek16(bios::VectorAddress(0x1F));
          break;
        case 1:
          segment = machine.Peek16(bios::VectorAddress(0x43) + 2);
          offset = machine.Peek16(bios::VectorAddress(0x43));
          break;
        case 2:
          offset = bios::kFont8x14Offset;
          break;
        case 3:
          offset = bios::kFont8x8Offset;
          break;
        case 4:
          offset = bios::kFont8x8Offset + 128 * 8;
          break;
        case 5:  // 9x14 alternates: none, the table is empty (its first byte ends it) -> point at 8x14
          offset = bios::kFont8x14Offset;
          break;
        case 6:
          offset = bios::kFont8x16Offset;
          break;
        default:
          offset = bios::kFont8x16Offset;
          break;
      }
      r.es = segment;
      r.bp = offset;
      r.cx = machine.Bda16(bios::kCharacterHeight);
      SetLow(r.dx, machine.Bda8(bios::kRowsMinusOne));
      break;
    }
    default:
      break;  // text-mode character generator loads are not provided
  }
}

void PaletteFunction(Machine& machine, Registers& r) {
  vga::AttributeController& attribute = machine.attribute;
  vga::Dac& dac = machine.dac;
  switch (Low(r.ax)) {
    case 0x00:  // palette register BL := BH
      if (Low(r.bx) < vga::AttributeController::kPaletteCount) attribute.set_palette(Low(r.bx), High(r.bx));
      break;
    case 0x01:  // overscan := BH
      attribute.set_overscan_color(High(r.bx));
      break;
    case 0x02:  // all 16 palette registers and the overscan from ES:DX
      for (uint8_t i = 0; i < 16; ++i)
        attribute.set_palette(i, machine.Peek8(bios::Linear(r.es, r.dx + i)));
      attribute.set_overscan_color(machine.Peek8(bios::Linear(r.es, r.dx + 16)));
      break;
    case 0x03: {  // BL = 0: background intensity, 1: blink
      uint8_t control = attribute.mode_control();
      attribute.set_mode_control(Low(r.bx) != 0 ? (control | 0x08) : (control & ~0x08));
      machine.SetBda8(bios::kModeControl, Low(r.bx) != 0 ? 0x29 : 0x09);
      break;
    }
    case 0x07:  // BH := palette register BL
      SetHigh(r.bx, attribute.palette(Low(r.bx)));
      break;
    case 0x08:  // BH := overscan
      SetHigh(r.bx, attribute.overscan_color());
      break;
    case 0x09:  // all 16 palette registers and the overscan to ES:DX
      for (uint8_t i = 0; i < 16; ++i)
        machine.Poke8(bios::Linear(r.es, r.dx + i), attribute.palette(i));
      machine.Poke8(bios::Linear(r.es, r.dx + 16), attribute.overscan_color());
      break;
    case 0x10:  // DAC register BX := DH red, CH green, CL blue
      dac.set_color(Low(r.bx), vga::DacColor{High(r.dx), High(r.cx), Low(r.cx)});
      break;
    case 0x12:  // CX DAC registers from BX on, from ES:DX (red, green, blue bytes)
      for (uint32_t i = 0; i < r.cx && r.bx + i < 256; ++i) {
        uint32_t at = bios::Linear(r.es, static_cast<uint16_t>(r.dx + 3 * i));
        dac.set_color(static_cast<uint8_t>(r.bx + i),
                      vga::DacColor{machine.Peek8(at), machine.Peek8(at + 1), machine.Peek8(at + 2)});
      }
      break;
    case 0x13:  // BL = 0: paging mode BH; BL = 1: colour page BH
      if (Low(r.bx) == 0) {
        uint8_t control = attribute.mode_control();
        attribute.set_mode_control(High(r.bx) != 0 ? (control | 0x80) : (control & ~0x80));
      } else {
        uint8_t select = attribute.color_select();
        bool sixteen_pages = (attribute.mode_control() & 0x80) != 0;
        attribute.set_color_select(sixteen_pages
                                       ? static_cast<uint8_t>(High(r.bx) & 0x0F)
                                       : static_cast<uint8_t>((select & 0x03) | ((High(r.bx) & 3) << 2)));
      }
      break;
    case 0x15: {  // DH red, CH green, CL blue := DAC register BX
      vga::DacColor colour = dac.color(Low(r.bx));
      SetHigh(r.dx, colour.red);
      SetHigh(r.cx, colour.green);
      SetLow(r.cx, colour.blue);
      break;
    }
    case 0x17:  // CX DAC registers from BX on, to ES:DX
      for (uint32_t i = 0; i < r.cx && r.bx + i < 256; ++i) {
        uint32_t at = bios::Linear(r.es, static_cast<uint16_t>(r.dx + 3 * i));
        vga::DacColor colour = dac.color(static_cast<uint8_t>(r.bx + i));
        machine.Poke8(at, colour.red);
        machine.Poke8(at + 1, colour.green);
        machine.Poke8(at + 2, colour.blue);
      }
      break;
    case 0x18:  // pel mask := BL
      dac.set_pel_mask(Low(r.bx));
      break;
    case 0x19:  // BL := pel mask
      SetLow(r.bx, dac.pel_mask());
      break;
    case 0x1A: {  // BL := paging mode, BH := colour page
      bool sixteen_pages = (attribute.mode_control() & 0x80) != 0;
      SetLow(r.bx, sixteen_pages ? 1 : 0);
      SetHigh(r.bx,
              sixteen_pages ? attribute.color_select() : static_cast<uint8_t>(attribute.color_select() >> 2));
      break;
    }
    default:
      return;
  }
  machine.Changed();
}

}  // namespace

bool SetVideoMode(Machine& machine, uint8_t mode_and_flags) {
  uint8_t mode = mode_and_flags & 0x7F;
  const ModeInfo* info = FindMode(mode);
  if (info == nullptr) return false;
  bool keep_memory = (mode_and_flags & 0x80) != 0;
  bool text = mode == 0x03;
  machine.mode = mode;
  machine.sequencer.Reset(text);
  machine.graphics.Reset(text);
  machine.attribute.Reset(text);
  machine.dac.Reset();
  if (!keep_memory) {
    if (text) {
      for (uint32_t i = 0; i < 0x8000; i += 2)
        machine.Poke16(bios::kTextMemoryLinear + i, 0x0720);
    } else {
      machine.planes.Clear();
    }
  }
  machine.SetBda8(bios::kVideoMode, mode);
  machine.SetBda16(bios::kColumns, 80);
  machine.SetBda16(bios::kPageSize, info->page_size_bytes);
  machine.SetBda16(bios::kPageOffset, 0);
  for (uint16_t i = 0; i < 16; ++i)
    machine.SetBda8(static_cast<uint16_t>(bios::kCursorPositions + i), 0);
  machine.SetBda16(bios::kCursorShape, 0x0607);
  machine.SetBda8(bios::kActivePage, 0);
  machine.SetBda16(bios::kCrtBase, 0x3D4);
  machine.SetBda8(bios::kModeControl, text ? 0x29 : 0x09);
  machine.SetBda8(bios::kRowsMinusOne, static_cast<uint8_t>(info->rows - 1));
  machine.SetBda16(bios::kCharacterHeight, info->character_height);
  machine.SetBda8(bios::kEgaOptions, static_cast<uint8_t>(0x60 | (keep_memory ? 0x80 : 0)));
  machine.SetVector(0x43, bios::kRomSegment, info->font_offset);
  machine.Changed();
  return true;
}

void InitializeBiosData(Machine& machine) {
  std::fill(machine.memory.begin(), machine.memory.end(), 0);
  // Every vector points at an IRET until a service claims it.
  for (int number = 0; number < 256; ++number) {
    machine.SetVector(static_cast<uint8_t>(number), bios::kBiosSegment, bios::kDummyEntry);
  }
  machine.Poke8(bios::Linear(bios::kBiosSegment, bios::kDummyEntry), 0xCF);
  machine.SetVector(0x10, bios::kBiosSegment, bios::kVideoEntry);
  machine.SetVector(0x16, bios::kBiosSegment, bios::kKeyboardEntry);
  machine.SetVector(0x33, bios::kMouseSegment, bios::kMouseEntry);
  machine.SetVector(0x1F, bios::kRomSegment, bios::kFont8x8Offset + 128 * 8);
  CopyRomFonts(machine);

  machine.SetBda16(bios::kEquipmentWord, 0x0021);
  machine.SetBda16(bios::kMemorySizeKb, 640);
  machine.SetBda8(bios::kKeyboardFlags, 0);
  machine.SetBda8(bios::kKeyboardFlags2, 0);
  machine.SetBda16(bios::kKeyboardHead, bios::kKeyboardBufferStart);
  machine.SetBda16(bios::kKeyboardTail, bios::kKeyboardBufferStart);
  machine.SetBda16(bios::kKeyboardBufferStartPointer, bios::kKeyboardBufferStart);
  machine.SetBda16(bios::kKeyboardBufferEndPointer, bios::kKeyboardBufferEnd);
  machine.SetBda8(bios::kEgaSwitches, 0x09);
  machine.SetBda8(bios::kVgaFlags, 0x11);
  machine.SetBda8(bios::kDisplayCombination, 0x0B);
  SetVideoMode(machine, 0x03);
  machine.mouse.Reset(machine.screen_width(), machine.screen_height());
}

void VideoBiosCall(Machine& machine, Registers& r) {
  if (TextServiceCall(machine, r)) return;
  switch (High(r.ax)) {
    case 0x00:                           // set mode AL (bit 7: keep video memory)
      SetVideoMode(machine, Low(r.ax));  // a mode not provided changes nothing
      break;
    case 0x0F:  // AL mode (bit 7 as the last mode set asked), AH columns, BH active page
      SetLow(r.ax,
             static_cast<uint8_t>(machine.Bda8(bios::kVideoMode) | (machine.Bda8(bios::kEgaOptions) & 0x80)));
      SetHigh(r.ax, static_cast<uint8_t>(machine.Bda16(bios::kColumns)));
      SetHigh(r.bx, machine.Bda8(bios::kActivePage));
      break;
    case 0x10:
      PaletteFunction(machine, r);
      break;
    case 0x11:
      FontFunction(machine, r);
      break;
    case 0x12:
      if (Low(r.bx) == 0x10) {  // EGA information: colour, 256 KB, switches 9, no feature bits
        SetHigh(r.bx, 0x00);
        SetLow(r.bx, 0x03);
        SetHigh(r.cx, 0x00);
        SetLow(r.cx, machine.Bda8(bios::kEgaSwitches) & 0x0F);
      }
      break;
    case 0x1A:
      if (Low(r.ax) == 0x00) {  // display combination: active VGA with analog colour display, none inactive
        SetLow(r.ax, 0x1A);
        SetLow(r.bx, 0x08);
        SetHigh(r.bx, 0x00);
      }
      break;
    default:
      break;
  }
}

}  // namespace pc
