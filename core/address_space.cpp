#include "core/address_space.h"

#include "core/main_loop.h"
#include "hardware/io_page.h"
#include "hardware/video_display.h"
#include "media/virtual_cassette.h"

BusState bus;

namespace {

constexpr uint16_t kUpperHalf = 0x8000;
constexpr uint16_t kCartridgeArea = 0xC000;
constexpr uint16_t kIoPage = 0xFF00;
constexpr uint16_t kRomSelectRegister = 0xFF22;  // PIA1 port B; bit 2 selects the Dragon 64's main ROM
constexpr uint8_t kRomSelectBit = 0x04;
constexpr uint16_t kTapeNameStart = 0x01D2;      // the ROM's cassette file name buffer
constexpr uint16_t kTapeNameEnd = 0x01D9;
constexpr uint16_t kCaseFlagAddress = 0x0149;    // the ROM's caps-lock flag
constexpr uint16_t kCursorAddressHigh = 0x0088;  // the ROM's text cursor address
constexpr uint16_t kCursorAddressLow = 0x0089;

bool all_ram_map() { return bus.architecture != Architecture::Dragon32 && bus.map_type == 1; }

}  // namespace

uint8_t mem_read(uint16_t addr) {
  if (addr >= kIoPage) return io_read(addr);
  if (bus.architecture == Architecture::Dragon32 || addr < kUpperHalf) return bus.address_space[addr];
  if (bus.map_type == 1) return bus.upper_ram[addr - kUpperHalf];
  if (addr >= kCartridgeArea) return bus.address_space[addr];
  bool main_rom = (bus.address_space[kRomSelectRegister] & kRomSelectBit) ||
                  bus.architecture == Architecture::TandyCoCo;
  return main_rom ? bus.address_space[addr] : bus.second_rom[addr - kUpperHalf];
}

void mem_write(uint16_t addr, uint8_t value) {
  // The display draws the new byte before it is stored, and only when it changes.
  if (in_display_window(addr) && addr < kAddressSpaceSize && bus.address_space[addr] != value) {
    render_byte(value, addr);
  }

  if (addr >= kTapeNameStart && addr <= kTapeNameEnd) {
    cassette.tape_name[addr - kTapeNameStart] = value;
  } else if (addr == kCaseFlagAddress) {
    bus.case_flag = value;
  } else if (addr >= kIoPage) {
    io_write(addr, value);
  }

  // ROM and cartridge areas are write-protected; the I/O page stores its own bytes.
  if (addr < kUpperHalf) {
    bus.address_space[addr] = value;
  } else if (all_ram_map() && addr < kIoPage) {
    bus.upper_ram[addr - kUpperHalf] = value;
  }

  if (!trace_on && (addr == kCursorAddressHigh || addr == kCursorAddressLow)) place_cursor();
}
