#include "core/address_space.h"

#include "core/machine_profile.h"
#include "core/main_loop.h"
#include "core/memory_map.h"
#include "hardware/io_page.h"
#include "hardware/video_display.h"
#include "media/virtual_cassette.h"
#include "core/machine.h"


namespace {

bool all_ram_map() { return machine_profile().has_upper_ram && bus.map_type == 1; }

// The Dragon 64's main ROM is switched out by clearing bit 2 of $FF22.
bool main_rom_selected() { return bus.address_space && (bus.address_space[kPia1DataB] & kRomSelectBit); }

// $8000-$FEFF as the processor sees it: the block behind addr and addr's
// offset into it. The main ROM and cartridge area, or on the 64 KB machines
// the upper RAM (all-RAM map) or the Dragon 64's second ROM (main ROM
// switched out).
struct UpperHalfByte {
  const uint8_t* block;
  uint16_t offset;
};

UpperHalfByte upper_half_byte(uint16_t addr) {
  const MachineProfile& profile = machine_profile();
  if (!profile.has_upper_ram) return {bus.address_space.get(), addr};
  if (bus.map_type == 1) return {bus.upper_ram.get(), static_cast<uint16_t>(addr - kUpperHalf)};
  if (addr >= kCartridgeArea || !profile.rom_select || main_rom_selected()) return {bus.address_space.get(), addr};
  return {bus.second_rom.get(), static_cast<uint16_t>(addr - kUpperHalf)};
}

PageMapKey current_page_map() {
  return {bus.address_space.get(), bus.upper_ram.get(), bus.second_rom.get(), bus.architecture, bus.map_type,
          main_rom_selected(), display.display_start, display.display_end};
}

// Two arcs of the 16-bit address circle meet when one holds the other's first address.
bool page_meets_display_window(uint16_t page_start) {
  return in_display_window(page_start) ||
         static_cast<uint16_t>(display.display_start - page_start) <= kPageOffsetMask;
}

// A page is read through its pointer when one memory block lies behind all
// of it: everything below the I/O page.
const uint8_t* read_page(int page) {
  const uint16_t start = static_cast<uint16_t>(page << kPageShift);
  if (start >= kIoPage) return nullptr;
  if (start < kUpperHalf) return bus.address_space.get() + start;
  const UpperHalfByte byte = upper_half_byte(start);
  return byte.block ? byte.block + byte.offset : nullptr;
}

// A page is written through its pointer when plain RAM lies behind all of it
// and nothing watches its writes: not the side-channel bytes' pages, not the
// shown video window, not the ROM (writes there are dropped).
uint8_t* write_page(int page) {
  const uint16_t start = static_cast<uint16_t>(page << kPageShift);
  if (start < kSideChannelLimit || start >= kIoPage || page_meets_display_window(start)) return nullptr;
  if (start < kUpperHalf) return bus.address_space.get() + start;
  if (!all_ram_map() || !bus.upper_ram) return nullptr;
  return bus.upper_ram.get() + (start - kUpperHalf);
}

}  // namespace

void bus_refresh_pages() {
  const PageMapKey now = current_page_map();
  if (now == bus.pages_made_for) return;
  bus.pages_made_for = now;
  const bool have_memory = bus.address_space != nullptr;
  for (int page = 0; page < kPageCount; ++page) {
    bus.read_pages[page] = have_memory ? read_page(page) : nullptr;
    bus.write_pages[page] = have_memory ? write_page(page) : nullptr;
  }
  // The plain pages run from $0000 up to the first page read from elsewhere.
  int plain_pages = 0;
  while (have_memory && plain_pages < kPageCount &&
         bus.read_pages[plain_pages] == bus.address_space.get() + (plain_pages << kPageShift))
    ++plain_pages;
  bus.plain_read_limit = static_cast<uint16_t>(plain_pages << kPageShift);
}

uint8_t mem_read(uint16_t addr) {
  if (addr >= kIoPage) return io_read(addr);
  if (addr < kUpperHalf) return bus.address_space[addr];
  const UpperHalfByte byte = upper_half_byte(addr);
  return byte.block[byte.offset];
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
  // The SAM's map and display offset and the VDG's mode (with the Dragon
  // 64's ROM select beside it) are written in the I/O page.
  if (addr >= kIoPage) bus_refresh_pages();
}
