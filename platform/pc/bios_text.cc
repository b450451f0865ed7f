// The character and pixel services of the video BIOS (INT 10h AH = 01h-03h, 05h-0Ah, 0Ch-0Eh, 13h): the
// cursor of page 0, characters written in text mode into B800h and in the graphics modes as glyphs of the
// current graphics font (vector 43h, character height 0040:0085), scrolling, and single pixels. In the
// graphics modes these services write the planes themselves and leave the adapter's registers as the
// program set them.
#include <algorithm>

#include "bios_data.h"
#include "machine.h"

namespace pc {
namespace {

uint8_t High(uint16_t value) {
  return static_cast<uint8_t>(value >> 8);
}
uint8_t Low(uint16_t value) {
  return static_cast<uint8_t>(value);
}

struct Cursor {
  int row = 0, column = 0;
};

int Columns(const Machine& machine) {
  return std::clamp<int>(machine.Bda16(bios::kColumns), 1, 80);
}
int Rows(const Machine& machine) {
  return machine.Bda8(bios::kRowsMinusOne) + 1;
}
int CharacterHeight(const Machine& machine) {
  return std::clamp<int>(machine.Bda16(bios::kCharacterHeight), 1, 32);
}

Cursor GetCursor(const Machine& machine) {
  uint16_t position = machine.Bda16(bios::kCursorPositions);
  return Cursor{High(position), Low(position)};
}

void SetCursor(Machine& machine, Cursor cursor) {
  machine.SetBda16(bios::kCursorPositions, static_cast<uint16_t>(cursor.row << 8 | cursor.column));
}

uint32_t TextCell(int row, int column) {
  return bios::kTextMemoryLinear + static_cast<uint32_t>((row * 80 + column) * 2);
}

// Sets the four plane bits of one pixel to colour (bit 7 of colour: XOR with the pixel instead).
void PutPixel(Machine& machine, int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= 640 || y >= machine.screen_height()) return;
  auto offset = static_cast<uint32_t>(y * 80 + x / 8);
  auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
  for (int plane = 0; plane < vga::PlanarMemory::kPlaneCount; ++plane) {
    uint8_t& byte = machine.planes.plane_byte_ref(plane, static_cast<uint16_t>(offset));
    bool on = ((colour >> plane) & 1) != 0;
    if ((colour & 0x80) != 0) {
      if (on) byte ^= bit;
    } else {
      byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
    }
  }
  machine.Changed();
}

// One character cell: text mode stores character and (when given) attribute; the graphics modes draw
// the glyph in colour, the other pixels of the cell in colour 0 (or, with bit 7, XOR the glyph).
void PutCharacter(Machine& machine, Cursor at, uint8_t character, int attribute) {
  if (at.row < 0 || at.column < 0 || at.column >= 80) return;
  if (machine.text_mode()) {
    if (at.row >= 25) return;
    uint32_t cell = TextCell(at.row, at.column);
    machine.Poke8(cell, character);
    if (attribute >= 0) machine.Poke8(cell + 1, static_cast<uint8_t>(attribute));
    machine.Changed();
    return;
  }
  int height = CharacterHeight(machine);
  uint32_t glyphs =
      bios::Linear(machine.Peek16(bios::VectorAddress(0x43) + 2), machine.Peek16(bios::VectorAddress(0x43)));
  auto colour = static_cast<uint8_t>(attribute < 0 ? 0x0F : attribute);
  for (int row = 0; row < height; ++row) {
    uint8_t bits = machine.Peek8(glyphs + static_cast<uint32_t>(character * height + row));
    for (int pixel = 0; pixel < 8; ++pixel) {
      bool on = ((bits >> (7 - pixel)) & 1) != 0;
      int x = at.column * 8 + pixel, y = at.row * height + row;
      if ((colour & 0x80) != 0) {
        if (on) PutPixel(machine, x, y, colour);
      } else {
        PutPixel(machine, x, y, on ? colour : 0);
      }
    }
  }
}

// Moves the window (rows top..bottom, columns left..right) by `lines` text lines up (positive) or down
// (negative); 0 or more than its height clears it. New lines get the fill attribute (text) or colour.
void Scroll(Machine& machine, int lines, uint8_t fill, int top, int left, int bottom, int right) {
  int rows = machine.text_mode() ? 25 : Rows(machine);
  bottom = std::min(bottom, rows - 1);
  right = std::min(right, Columns(machine) - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines == 0 || std::abs(lines) > height) lines = height;
  int scan_lines = machine.text_mode() ? 1 : CharacterHeight(machine);
  auto copy_line = [&](int to, int from) {  // text line (or scan line) `from` onto `to`
    if (machine.text_mode()) {
      for (int column = left; column <= right; ++column) {
        machine.Poke16(TextCell(to, column), machine.Peek16(TextCell(from, column)));
      }
    } else {
      for (int plane = 0; plane < vga::PlanarMemory::kPlaneCount; ++plane) {
        for (int column = left; column <= right; ++column) {
          machine.planes.plane_byte_ref(plane, static_cast<uint16_t>(to * 80 + column)) =
              machine.planes.plane_byte(plane, static_cast<uint16_t>(from * 80 + column));
        }
      }
    }
  };
  auto clear_line = [&](int line) {
    if (machine.text_mode()) {
      for (int column = left; column <= right; ++column)
        machine.Poke16(TextCell(line, column), static_cast<uint16_t>(fill << 8 | ' '));
    } else {
      for (int plane = 0; plane < vga::PlanarMemory::kPlaneCount; ++plane) {
        for (int column = left; column <= right; ++column) {
          machine.planes.plane_byte_ref(plane, static_cast<uint16_t>(line * 80 + column)) =
              ((fill >> plane) & 1) != 0 ? 0xFF : 0x00;
        }
      }
    }
  };
  int screen_lines = machine.text_mode() ? 25 : machine.screen_height();
  int first = std::min(top * scan_lines, screen_lines - 1);
  int last = std::min((bottom + 1) * scan_lines - 1, screen_lines - 1);
  int shift = std::abs(lines) * scan_lines;
  if (lines > 0) {
    for (int line = first; line <= last; ++line) {
      if (line + shift <= last) {
        copy_line(line, line + shift);
      } else {
        clear_line(line);
      }
    }
  } else {
    for (int line = last; line >= first; --line) {
      if (line - shift >= first) {
        copy_line(line, line - shift);
      } else {
        clear_line(line);
      }
    }
  }
  machine.Changed();
}

// Moves the cursor to `cursor`, scrolling the screen up a line when it went below the last row.
void SettleCursor(Machine& machine, Cursor cursor) {
  int rows = machine.text_mode() ? 25 : Rows(machine);
  if (cursor.column >= Columns(machine)) {
    cursor.column = 0;
    ++cursor.row;
  }
  if (cursor.row >= rows) {
    uint8_t fill = machine.text_mode() ? machine.Peek8(TextCell(rows - 1, 0) + 1) : 0;
    Scroll(machine, 1, fill, 0, 0, rows - 1, Columns(machine) - 1);
    cursor.row = rows - 1;
  }
  SetCursor(machine, cursor);
}

// Teletype output of one character at the cursor: BEL ignored, BS back, LF down, CR to column 0, others
// written (text mode keeps the cell's attribute, graphics draw in `attribute`) with the cursor moving on.
void Teletype(Machine& machine, uint8_t character, int attribute) {
  Cursor cursor = GetCursor(machine);
  switch (character) {
    case 0x07:
      return;
    case 0x08:
      if (cursor.column > 0) --cursor.column;
      break;
    case 0x0A:
      ++cursor.row;
      break;
    case 0x0D:
      cursor.column = 0;
      break;
    default:
      PutCharacter(machine, cursor, character, attribute);
      ++cursor.column;
      break;
  }
  SettleCursor(machine, cursor);
}

}  // namespace

bool TextServiceCall(Machine& machine, Registers& r) {
  switch (High(r.ax)) {
    case 0x01:  // cursor shape CX
      machine.SetBda16(bios::kCursorShape, r.cx);
      return true;
    case 0x02:  // cursor of page BH := DH row, DL column
      if (High(r.bx) < 8)
        machine.SetBda16(static_cast<uint16_t>(bios::kCursorPositions + 2 * High(r.bx)), r.dx);
      return true;
    case 0x03:  // DH row, DL column, CX shape := cursor of page BH
      if (High(r.bx) < 8)
        r.dx = machine.Bda16(static_cast<uint16_t>(bios::kCursorPositions + 2 * High(r.bx)));
      r.cx = machine.Bda16(bios::kCursorShape);
      return true;
    case 0x05:  // active page: only page 0 is shown
      if (Low(r.ax) == 0) machine.SetBda8(bios::kActivePage, 0);
      return true;
    case 0x06:  // scroll up AL lines (0: clear) the window CH,CL - DH,DL, new lines in BH
    case 0x07:  // scroll down
      Scroll(machine, High(r.ax) == 0x06 ? Low(r.ax) : -static_cast<int>(Low(r.ax)), High(r.bx), High(r.cx),
             Low(r.cx), High(r.dx), Low(r.dx));
      return true;
    case 0x08: {  // AL character, AH attribute at the cursor (text mode; graphics: 0)
      Cursor cursor = GetCursor(machine);
      r.ax = machine.text_mode() && cursor.row < 25 && cursor.column < 80
                 ? machine.Peek16(TextCell(cursor.row, cursor.column))
                 : 0;
      return true;
    }
    case 0x09:    // AL character CX times at the cursor, attribute (graphics: colour) BL; the cursor stays
    case 0x0A: {  // the same, keeping the attribute in text mode
      Cursor cursor = GetCursor(machine);
      int columns = Columns(machine);
      for (uint32_t i = 0; i < r.cx && i < 80u * 60u; ++i) {
        Cursor at{cursor.row + static_cast<int>((cursor.column + i) / columns),
                  static_cast<int>((cursor.column + i) % columns)};
        bool keep = High(r.ax) == 0x0A && machine.text_mode();
        PutCharacter(machine, at, Low(r.ax), keep ? -1 : Low(r.bx));
      }
      return true;
    }
    case 0x0C:  // pixel CX, DX := AL (bit 7: XOR)
      if (!machine.text_mode())
        PutPixel(machine, static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx), Low(r.ax));
      return true;
    case 0x0D: {  // AL := pixel CX, DX
      int x = static_cast<int16_t>(r.cx), y = static_cast<int16_t>(r.dx);
      uint8_t value = 0;
      if (!machine.text_mode() && x >= 0 && y >= 0 && x < 640 && y < machine.screen_height()) {
        value = machine.planes.PixelValue(static_cast<uint32_t>(y * 80 + x / 8), 7 - x % 8);
      }
      r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | value);
      return true;
    }
    case 0x0E:  // teletype AL (graphics: colour BL)
      Teletype(machine, Low(r.ax), machine.text_mode() ? -1 : Low(r.bx));
      return true;
    case 0x13: {  // string ES:BP of CX characters at DH, DL; AL bit 0: move the cursor, bit 1: with
                  // attributes
      Cursor saved = GetCursor(machine);
      SetCursor(machine, Cursor{High(r.dx), Low(r.dx)});
      bool with_attributes = (Low(r.ax) & 0x02) != 0;
      uint32_t at = bios::Linear(r.es, r.bp);
      for (uint32_t i = 0; i < r.cx; ++i) {
        uint8_t character = machine.Peek8(at++);
        uint8_t attribute = with_attributes ? machine.Peek8(at++) : Low(r.bx);
        Teletype(machine, character, attribute);
      }
      if ((Low(r.ax) & 0x01) == 0) SetCursor(machine, saved);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace pc
