#include "hardware/io_page.h"

#include "core/address_space.h"
#include "core/main_loop.h"
#include "hardware/joystick.h"
#include "hardware/keyboard.h"
#include "hardware/printer.h"
#include "hardware/sound.h"
#include "hardware/video_display.h"
#include "platform/bios.h"
#include "ui/service_interface.h"

SamState sam;

namespace {

constexpr uint16_t kPia0DataA = 0xFF00;
constexpr uint16_t kPia0ControlA = 0xFF01;
constexpr uint16_t kPia0DataB = 0xFF02;
constexpr uint16_t kPia1DataA = 0xFF20;
constexpr uint16_t kPia1DataB = 0xFF22;
constexpr uint16_t kDirectionSlotOffset = 8;
constexpr uint16_t kPiaEnd = 0xFF40;
constexpr uint16_t kImmediateSlot = 0xFFBE;
constexpr uint16_t kSamFirst = 0xFFC0;
constexpr uint16_t kSamLast = 0xFFDF;
constexpr uint16_t kSamDisplayLast = 0xFFD3;
constexpr uint16_t kServiceArea = 0xFFE0;
constexpr uint16_t kServiceRegisterCall = 0xFFEE;
constexpr uint16_t kServiceBlockCall = 0xFFEF;
constexpr uint16_t kVectorArea = 0xFFF0;
constexpr uint16_t kRomMirrorOffset = 0x4000;  // $FFE0-$FFFF read the ROM's $BFE0-$BFFF
constexpr uint8_t kUnmappedRead = 0x7E;
constexpr uint8_t kBiosShiftAndCaps = 0x43;

uint8_t* image() { return bus.address_space; }

// The Dragon 64 decodes eight bytes per PIA, the others four.
uint16_t fold_pia_address(uint16_t addr) {
  return addr & (bus.architecture == Architecture::Dragon64 ? 0xFF27 : 0xFF23);
}

bool is_pia_data_port(uint16_t addr) {
  return addr == kPia0DataA || addr == kPia0DataB || addr == kPia1DataA || addr == kPia1DataB;
}

// Bit 2 of a port's control register selects the data register over the direction register.
bool direction_register_selected(uint16_t data_addr) { return (image()[data_addr + 1] & 0x04) == 0; }

bool service_signature_present() { return image()[0xFFEE] == 0x50 && image()[0xFFEF] == 0x43; }

void and_strobed_columns_into_port_a() {
  const uint8_t strobe = image()[kPia0DataB];
  for (int column = 0; column < 8; ++column)
    if (!(strobe >> column & 1)) image()[kPia0DataA] &= image()[kColumnBytes + column];
}

bool bios_shift_state_changed() {
  return ((bios_shift_state() & kBiosShiftAndCaps) != 0) != (keyboard.shift_snapshot != 0);
}

// The BIOS matrix holds each key down for a few reads, then shows it released.
void scan_bios_matrix() {
  loop.fields_since_key_read = 0;
  if (++keyboard.matrix_hold_count > 14) {
    keyboard.matrix_hold_count = 0;
    refresh_bios_matrix();
  } else if (image()[kAnyKeyByte] == 0xFF && (bios_key_buffered() || bios_shift_state_changed())) {
    keyboard.matrix_hold_count = 0;
    refresh_bios_matrix();
  }
  if (keyboard.matrix_hold_count < 12) and_strobed_columns_into_port_a();
}

void sample_joystick_position() {
  if (joystick.joy_read_count >= options.joy_rate) {
    joystick.joy_read_count = 0;
    joystick_update(kJoystickCopy);
  } else {
    ++joystick.joy_read_count;
  }
}

// The joystick comparator: the DAC against the axis that $FF01 bit 3 selects.
void apply_comparator() {
  const uint32_t axis = (image()[kPia0ControlA] & 0x08) ? joystick.joy_y : joystick.joy_x;
  const uint32_t dac = image()[kPia1DataA] >> 2;
  if (dac > axis) image()[kPia0DataA] &= 0x7F;
}

// A data read of PIA0 port A: keyboard rows, fire buttons and the comparator.
uint8_t read_keyboard_port() {
  image()[kPia0DataA] = 0xFF;
  if (image()[kPia0DataB] != 0xFF) {
    if (key_hook_active) {
      build_hardware_matrix();
      and_strobed_columns_into_port_a();
    } else {
      scan_bios_matrix();
    }
  }
  if (loop.fields_since_button_read > 1) {
    loop.fields_since_button_read = 0;
    buttons_update();
  }
  image()[kPia0DataA] &= image()[kButtonByte];
  sample_joystick_position();
  apply_comparator();
  return image()[kPia0DataA];
}

// Bit 0 of PIA1 port B is the printer's busy line.
uint8_t read_printer_port() {
  const uint8_t busy = printer_ready() ? 0 : 1;
  return static_cast<uint8_t>((image()[kPia1DataB] & 0xFE) | busy);
}

uint8_t read_pia(uint16_t addr) {
  addr = fold_pia_address(addr);
  if (is_pia_data_port(addr) && direction_register_selected(addr)) return image()[addr + kDirectionSlotOffset];
  if (addr == kPia0DataA) return read_keyboard_port();
  if (addr == kPia1DataB) return read_printer_port();
  return image()[addr];
}

// Each SAM address pair clears or sets one bit: V0-V2, then F0-F6 of the display offset.
void write_sam_bit(uint16_t addr) {
  const int bit = (addr - kSamFirst) >> 1;
  const bool set = addr & 1;
  if (bit < 3) {
    const uint8_t mask = static_cast<uint8_t>(1 << bit);
    sam.sam_video_mode = set ? (sam.sam_video_mode | mask) : (sam.sam_video_mode & ~mask);
  } else {
    const uint16_t mask = static_cast<uint16_t>(0x0200 << (bit - 3));
    sam.display_base = set ? (sam.display_base | mask) : (sam.display_base & ~mask);
  }
  loop.fields_since_sam_write = 0;
}

void write_sam(uint16_t addr) {
  if (addr <= kSamDisplayLast)
    write_sam_bit(addr);
  else if (addr == 0xFFDE)
    bus.map_type = 0;
  else if (addr == 0xFFDF && bus.architecture != Architecture::Dragon32)
    bus.map_type = 1;
}

// A data write changes only the bits whose direction bit is 1 (outputs).
void store_data_port(uint16_t addr, uint8_t value) {
  const uint8_t outputs = image()[addr + kDirectionSlotOffset];
  image()[addr] = static_cast<uint8_t>((image()[addr] & ~outputs) | (value & outputs));
}

void write_pia_data(uint16_t addr, uint8_t value) {
  if (addr == kPia1DataA && (image()[kPia1DataA + kDirectionSlotOffset] & 0x02))
    printer_capture(value, image()[kPia1DataA]);
  else if (addr == kPia1DataB)
    display_set_vdg(value);
  store_data_port(addr, value);
  sound_pia_written(addr);
}

}  // namespace

uint8_t io_read(uint16_t addr) {
  if (addr >= kVectorArea) return image()[addr - kRomMirrorOffset];
  if (addr < kPiaEnd) return read_pia(addr);
  if (addr == kImmediateSlot || addr == kImmediateSlot + 1) return image()[addr];
  if (addr == kServiceRegisterCall) return service_call(true);
  if (addr == kServiceBlockCall) return service_call(false);
  if (addr >= kServiceArea) return service_signature_present() ? image()[addr] : image()[addr - kRomMirrorOffset];
  return kUnmappedRead;  // $FF40-$FFBD and the SAM addresses
}

void io_write(uint16_t addr, uint8_t value) {
  if (addr < kPiaEnd) {
    addr = fold_pia_address(addr);
    if (is_pia_data_port(addr)) {
      if (direction_register_selected(addr))
        image()[addr + kDirectionSlotOffset] = value;
      else
        write_pia_data(addr, value);
      return;
    }
  } else if (addr >= kSamFirst && addr <= kSamLast) {
    write_sam(addr);
  } else if (addr >= kVectorArea) {
    return;  // the vectors are ROM
  }
  image()[addr] = value;
  if (addr < kPiaEnd) sound_pia_written(addr);
}
