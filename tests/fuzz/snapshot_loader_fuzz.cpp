// Loading any "snapshot.pak" into a running machine. The first input byte
// picks the machine (bits 0-1) and the debug-format option (bit 2); the rest
// is the file. The memory block lands exactly where the loader's rule puts
// it (below $8000 as the file gives it, then in the upper RAM, or on the
// Dragon 32 its last byte at $FFED; a block starting above $8000 straight
// over the ROM area), a byte the file lacks reads as $FF, and no other byte
// of memory changes, apart from the two bytes of the return address written
// through the bus. Whatever the file holds, the flags stay bits, the SAM
// mode a value it can have, and the display can be drawn.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "core/machine.h"
#include "core/memory_map.h"
#include "hardware/io_page.h"
#include "hardware/video_display.h"
#include "media/snapshot_loader.h"
#include "platform/frontend.h"
#include "tests/fuzz/fuzz_machine.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr uint32_t kUpperStart = 0x8000;
constexpr uint16_t kDragon32LastByte = 0xFFED;

// Memory holds a pattern, so that a byte stored in the wrong place shows.
void fill_memory() {
  for (uint32_t addr = 0; addr < kAddressSpaceSize; ++addr) bus.address_space[addr] = uint8_t(addr * 7 ^ addr >> 8);
  for (uint32_t addr = 0; addr < kUpperRamSize; ++addr) bus.upper_ram[addr] = uint8_t(addr * 13 ^ 0x5A);
}

struct Memories {
  std::vector<uint8_t> main, upper;
};

Memories memories_now() {
  return {{bus.address_space.get(), bus.address_space.get() + kAddressSpaceSize},
          {bus.upper_ram.get(), bus.upper_ram.get() + kUpperRamSize}};
}

// Where the block's bytes go, worked out from the file.
Memories expected_after_block(Memories memory, std::span<const uint8_t> file) {
  const auto byte_at = [file](size_t at) -> uint8_t { return at < file.size() ? file[at] : 0xFF; };
  const uint16_t length = uint16_t(byte_at(1) << 8 | byte_at(0));
  uint32_t addr = uint16_t(byte_at(3) << 8 | byte_at(2));
  bool upper = false;
  for (uint32_t i = 0; i < length; ++i, ++addr) {
    if (!upper && addr == kUpperStart) {
      if (bus.architecture == Architecture::Dragon32) {
        memory.main[kDragon32LastByte] = byte_at(4 + length - 1);
        break;
      }
      upper = true;
      addr = 0;
    }
    std::vector<uint8_t>& target = upper ? memory.upper : memory.main;
    if (addr < target.size()) target[addr] = byte_at(4 + i);
  }
  return memory;
}

// Registers only a long snapshot sets.
struct Marker {
  uint8_t a, b;
  uint16_t x, y, u;
};
constexpr Marker kMarker{0x12, 0x34, 0x5678, 0x9ABC, 0xDEF0};

// The bytes of a short snapshot: the block's header and bytes, the title
// and the PC; anything after them makes it a long one.
size_t short_form_size(std::span<const uint8_t> file, bool debug) {
  const size_t length = file.size() > 1 ? size_t(file[1] << 8 | file[0]) : 0xFFFF;
  return 4 + length + 33 + (debug ? 4 : 0) + 2;
}

bool flags_are_bits() {
  for (uint8_t flag : {cpu.c, cpu.v, cpu.z, cpu.n, cpu.i, cpu.h, cpu.f, cpu.e}) {
    if (flag > 1) return false;
  }
  return true;
}

// The return address goes through the bus, which may store it in RAM, drop
// it on the ROM, or hand it to the I/O page (whose bytes, like $FF22's, the
// loader may change): those places are not compared.
bool compared(uint32_t addr, uint16_t return_address) {
  const uint16_t offset = uint16_t(addr - return_address);
  return offset > 1 && addr < kIoPage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz_enter_scratch_folder();
  fuzz_machine_set_up();
  bus.architecture = static_cast<Architecture>(data[0] % 3);
  bus.map_type = 0;
  options = EmulatorOptions{};
  options.snapshot_debug_format = (data[0] & 0x04) != 0;
  fill_memory();
  display = DisplayState{};
  sam = SamState{};
  text_screen_init();
  display_init(true);
  cpu.a = kMarker.a, cpu.b = kMarker.b, cpu.x = kMarker.x, cpu.y = kMarker.y, cpu.u = kMarker.u;
  const std::span<const uint8_t> file(data + 1, size - 1);
  fuzz_write_file("snapshot.pak", file);

  const Memories expected = expected_after_block(memories_now(), file);
  load_snapshot();
  const Memories actual = memories_now();
  const uint16_t return_address = uint16_t(expected.main[kRomStackWord] << 8 | expected.main[kRomStackWord + 1]);
  for (uint32_t addr = 0; addr < kAddressSpaceSize; ++addr) {
    if (compared(addr, return_address)) FUZZ_CHECK(actual.main[addr] == expected.main[addr]);
  }
  for (uint32_t addr = 0; addr < kUpperRamSize; ++addr) {
    if (compared(addr + kUpperStart, return_address)) FUZZ_CHECK(actual.upper[addr] == expected.upper[addr]);
  }
  if (file.size() <= short_form_size(file, options.snapshot_debug_format)) {
    FUZZ_CHECK(cpu.dp == 0 && cpu.a == kMarker.a && cpu.b == kMarker.b && cpu.x == kMarker.x &&
               cpu.y == kMarker.y && cpu.u == kMarker.u);
  }
  FUZZ_CHECK(flags_are_bits());
  FUZZ_CHECK(sam.sam_video_mode <= 7);
  display_check();
  return 0;
}
