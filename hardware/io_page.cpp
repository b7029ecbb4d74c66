#include "hardware/io_page.h"

#include "core/address_space.h"
#include "core/machine_profile.h"
#include "core/memory_map.h"
#include "hardware/joystick.h"
#include "hardware/keyboard.h"
#include "hardware/printer.h"
#include "hardware/sound.h"
#include "hardware/video_display.h"
#include "core/machine.h"


namespace {

constexpr uint8_t kUnmappedRead = 0x7E;
// In a PIA control register: the flag of the C1 input and its interrupt enable.
constexpr uint8_t kInterruptFlag = 0x80;
constexpr uint8_t kInterruptEnable = 0x01;

uint8_t* image() { return bus.address_space.get(); }

uint8_t unsigned_service_call(bool register_mode) {
  return image()[(register_mode ? kServiceRegisterCall : kServiceBlockCall) - kRomMirrorOffset];
}

ServiceHandler service_handler = unsigned_service_call;

// The Dragon 64 decodes eight bytes per PIA, the others four.
uint16_t fold_pia_address(uint16_t addr) {
  return addr & machine_profile().pia_fold_mask;
}

bool is_pia_data_port(uint16_t addr) {
  return addr == kPia0DataA || addr == kPia0DataB || addr == kPia1DataA || addr == kPia1DataB;
}

// Bit 2 of a port's control register selects the data register over the direction register.
bool direction_register_selected(uint16_t data_addr) { return (image()[data_addr + 1] & 0x04) == 0; }

bool service_signature_present() { return image()[kServiceRegisterCall] == 0x50 && image()[kServiceBlockCall] == 0x43; }

void and_strobed_columns_into_port_a() {
  const uint8_t strobe = image()[kPia0DataB];
  for (int column = 0; column < 8; ++column)
    if (!(strobe >> column & 1)) image()[kPia0DataA] &= image()[kColumnBytes + column];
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
    } else if (scan_bios_matrix()) {
      and_strobed_columns_into_port_a();
    }
  }
  buttons_sample();
  image()[kPia0DataA] &= image()[kButtonByte];
  joystick_sample();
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
  if (addr == kPia1DataB) {
    image()[kPia1ControlB] &= ~kInterruptFlag;  // the PIA clears CB1's flag on a data read
    return read_printer_port();
  }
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
  display_sam_written();
}

void write_sam(uint16_t addr) {
  if (addr <= kSamDisplayLast)
    write_sam_bit(addr);
  else if (addr == kSamRomMap)
    bus.map_type = 0;
  else if (addr == kSamRamMap && machine_profile().has_upper_ram)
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

bool io_cartridge_line() {
  image()[kPia1ControlB] |= kInterruptFlag;
  return image()[kPia1ControlB] & kInterruptEnable;
}

void io_install_service(ServiceHandler handler) { service_handler = handler ? handler : unsigned_service_call; }

uint8_t io_read(uint16_t addr) {
  if (addr >= kVectorArea) return image()[addr - kRomMirrorOffset];
  if (addr < kPiaEnd) return read_pia(addr);
  if (addr == kImmediateSlot || addr == kImmediateSlot + 1) return image()[addr];
  if (addr == kServiceRegisterCall) return service_handler(true);
  if (addr == kServiceBlockCall) return service_handler(false);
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
