#include "ui/service_interface.h"

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "core/memory_map.h"
#include "core/fatal_error.h"
#include "hardware/joystick.h"
#include "hardware/video_display.h"
#include "media/virtual_cassette.h"
#include "platform/mouse.h"
#include "core/machine.h"

ServiceState service;

namespace {

constexpr uint32_t kMemoryEnd = kAddressSpaceSize;

constexpr uint8_t kDone = 0x00;
constexpr uint8_t kNoMouse = 0x01;
constexpr uint8_t kNoSuchFunction = 0xFF;

constexpr uint8_t kReportOnly = 0x80;  // bit 7 of A: report the setting, change nothing

struct ServiceRegisters {
  uint8_t a, b;
  uint16_t x, y, u;
};

// A function takes the arguments, writes its results into out (which starts
// as a copy of them) and returns the status.
using ServiceFunction = uint8_t (*)(const ServiceRegisters& in, ServiceRegisters& out);

uint8_t rom_byte(uint16_t addr) { return bus.address_space[addr - kRomMirrorOffset]; }

// The memory array itself; $FFF0-$FFFF, which it does not hold, read as the ROM's.
uint8_t memory_byte(uint16_t addr) { return addr < kMemoryEnd ? bus.address_space[addr] : rom_byte(addr); }

uint16_t memory_word(uint16_t addr) {
  return static_cast<uint16_t>(memory_byte(addr) << 8 | memory_byte(static_cast<uint16_t>(addr + 1)));
}

bool signature_present() { return memory_byte(kServiceRegisterCall) == 0x50 && memory_byte(kServiceBlockCall) == 0x43; }

uint16_t block_address() { return memory_word(kServicePointer); }

uint16_t block_at(uint16_t block, int offset) { return static_cast<uint16_t>(block + offset); }

ServiceRegisters registers_from_cpu() { return {cpu.a, cpu.b, cpu.x, cpu.y, cpu.u}; }

ServiceRegisters registers_from_block(uint16_t block) {
  return {memory_byte(block), memory_byte(block_at(block, 1)), memory_word(block_at(block, 2)),
          memory_word(block_at(block, 4)), memory_word(block_at(block, 6))};
}

void results_to_cpu(const ServiceRegisters& results) {
  cpu.a = results.a;
  cpu.b = results.b;
  cpu.x = results.x;
  cpu.y = results.y;
  cpu.u = results.u;
}

// Stored as the program's own stores would be, in address order.
void results_to_block(uint16_t block, const ServiceRegisters& results) {
  const uint16_t words[3] = {results.x, results.y, results.u};
  mem_write(block, results.a);
  mem_write(block_at(block, 1), results.b);
  for (int k = 0; k < 3; ++k) {
    mem_write(block_at(block, 2 + 2 * k), static_cast<uint8_t>(words[k] >> 8));
    mem_write(block_at(block, 3 + 2 * k), static_cast<uint8_t>(words[k]));
  }
}

bool sets(const ServiceRegisters& in) { return !(in.a & kReportOnly); }
bool graphics_shown() { return !text_shown(); }
uint8_t nibble(uint16_t word, int position) { return static_cast<uint8_t>(word >> (4 * position) & 0x0F); }
uint8_t colour_value(uint16_t word, int high_byte) { return static_cast<uint8_t>(word >> (8 * high_byte) & 0x3F); }
uint16_t two_bytes(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

uint8_t identify(const ServiceRegisters&, ServiceRegisters& out) {
  out.a = 8;
  out.x = 0x5043;  // "PC"
  out.y = 0x0103;  // version 1.03
  return kDone;
}

uint8_t close_dos_files(const ServiceRegisters&, ServiceRegisters&) {
  cassette_close(true);
  return kDone;
}

uint8_t cursor_type(const ServiceRegisters& in, ServiceRegisters& out) {
  out.a = static_cast<uint8_t>(display.cursor_type);
  if (sets(in)) set_cursor_type(in.a > 1 ? 2 : in.a & 1);
  return kDone;
}

uint8_t lower_case(const ServiceRegisters& in, ServiceRegisters& out) {
  out.a = display.lower_case_text;
  if (sets(in)) {
    set_lower_case_text(in.a & 1);
    if ((in.a & 0x02) && text_shown()) redraw_screen();
  }
  return kDone;
}

uint8_t joystick_type(const ServiceRegisters& in, ServiceRegisters& out) {
  out.a = joystick.joy_digital;
  if (sets(in)) set_joystick_digital(in.a != 0);
  return kDone;
}

// Hex digits 3-0 of X: character and background of colour set 0, then of colour set 1.
uint8_t text_colours(const ServiceRegisters& in, ServiceRegisters& out) {
  out.x = static_cast<uint16_t>(display.text_foreground[0] << 12 | display.text_background[0] << 8 |
                                display.text_foreground[1] << 4 | display.text_background[1]);
  if (sets(in)) {
    set_text_colours({nibble(in.x, 3), nibble(in.x, 1)}, {nibble(in.x, 2), nibble(in.x, 0)});
    if ((in.a & 0x01) && text_shown()) redraw_screen();
  }
  return kDone;
}

// Entries 1-6 of the palette row travel as X = p2 p3, Y = p4 p5, U = p1 p6.
uint8_t graphics_palette(const ServiceRegisters& in, ServiceRegisters& out) {
  const int row = (in.a & 0x01) * 2 + (in.a >> 1 & 0x01);
  const uint8_t(&p)[kPairColours] = display.palette_table[row];
  out.x = two_bytes(p[1], p[2]);
  out.y = two_bytes(p[3], p[4]);
  out.u = two_bytes(p[0], p[5]);
  if (sets(in)) {
    set_palette_row(row, {colour_value(in.u, 1), colour_value(in.x, 1), colour_value(in.x, 0),
                          colour_value(in.y, 1), colour_value(in.y, 0), colour_value(in.u, 0)});
    if ((in.a & 0x04) && graphics_shown()) set_palette();
  }
  return kDone;
}

uint8_t graphics_background(const ServiceRegisters& in, ServiceRegisters& out) {
  out.x = two_bytes(display.background_colour[0], display.background_colour[1]);
  if (sets(in)) {
    set_background_colours({colour_value(in.x, 1), colour_value(in.x, 0)});
    if ((in.a & 0x01) && graphics_shown()) set_palette();
  }
  return kDone;
}

// The picture covers pointer columns 64-575 of the 640x200 screen, two
// pointer columns to a graphics pixel, eight pixels to a text column. The
// driver's position words are compared as unsigned, as the 6809 gets them.
constexpr uint16_t kPictureLeft = 64, kPictureRight = 574;
constexpr uint16_t kOffLeft = 0xFF00, kOffRightText = 0xFF1F, kOffRightGraphics = 0xFFFF;
constexpr uint16_t kOffBottomText = 0xFF0F, kOffTopText = 0xFF00;
constexpr uint16_t kLastTextRow = 15, kLastGraphicsLine = 191, kRowLimitText = 2000;

uint16_t pointer_column(uint16_t x, bool text) {
  uint16_t column = 0;
  if (x < kPictureLeft)
    column = kOffLeft;
  else if (x > kPictureRight)
    column = text ? kOffRightText : kOffRightGraphics;
  else
    column = static_cast<uint16_t>((x - kPictureLeft) / 2);
  if (text && column < kOffLeft) column /= 8;
  return column;
}

// A position above the screen would come as a word above $8000: a text
// row far beyond any there is.
uint16_t pointer_row(uint16_t y, bool text) {
  if (!text) return y > kLastGraphicsLine ? kLastGraphicsLine : y;
  const uint16_t row = y / 8;
  if (row > kRowLimitText) return kOffTopText;
  return row > kLastTextRow ? kOffBottomText : row;
}

uint8_t read_mouse(const ServiceRegisters&, ServiceRegisters& out) {
  if (!mouse_detect()) return kNoMouse;
  const MouseStatus status = mouse_status();
  out.a = status.buttons & (kMouseLeft | kMouseRight | kMouseMiddle);
  out.x = pointer_column(static_cast<uint16_t>(status.x), text_shown());
  out.y = pointer_row(static_cast<uint16_t>(status.y), text_shown());
  return kDone;
}

uint8_t return_to_dos(const ServiceRegisters&, ServiceRegisters&) { fatal_error("Return To DOS Service", true); }

uint8_t mouse_pointer(const ServiceRegisters& in, ServiceRegisters& out) {
  if (!sets(in)) {
    out.a = service.mouse_pointer_shown;
    return kDone;
  }
  if (!mouse_detect()) return kNoMouse;
  out.a = service.mouse_pointer_shown;
  const bool was_shown = service.mouse_pointer_shown;
  service.mouse_pointer_shown = in.a != 0;
  if (service.mouse_pointer_shown)
    mouse_show_pointer();
  else if (was_shown)
    mouse_hide_pointer();
  return kDone;
}

// By function code.
constexpr ServiceFunction kFunctions[] = {
    identify,     close_dos_files,  cursor_type,         lower_case, joystick_type, text_colours,
    graphics_palette, graphics_background, read_mouse, return_to_dos, mouse_pointer,
};
constexpr unsigned kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];
static_assert(kFunctionCount == 11, "function codes 0-10");

}  // namespace

uint8_t service_call(bool register_mode) {
  if (!signature_present()) return rom_byte(register_mode ? kServiceRegisterCall : kServiceBlockCall);
  const uint16_t block = block_address();
  const ServiceRegisters in = register_mode ? registers_from_cpu() : registers_from_block(block);
  if (in.b >= kFunctionCount) return kNoSuchFunction;
  ServiceRegisters out = in;
  const uint8_t status = kFunctions[in.b](in, out);
  if (register_mode)
    results_to_cpu(out);
  else
    results_to_block(block, out);
  return status;
}
