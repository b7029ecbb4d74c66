// The processor running whatever it is given. The first input byte picks
// the machine; the next twelve set the registers (DP among them, so that
// direct addressing can land on the I/O page, and X, Y, U, S, which indexed
// addressing can point anywhere); the rest fills RAM from $0000 and, over
// and over, the ROM and cartridge areas, vectors included; the program
// starts at $0000. Every instruction
// runs through the real bus, I/O page and display, with the field interrupt
// every 1112 cycles. Whatever runs, the ROM and cartridge areas keep their
// bytes (writes there go to the upper RAM or nowhere), the vectors read as
// the ROM's, a Dragon 32 stays in its ROM map, and every flag is 0 or 1.
#include <cstdlib>
#include <cstring>
#include <vector>

#include <memory>

#include "core/address_space.h"
#include "core/cpu_decode.h"
#include "core/cpu_operations.h"
#include "core/cpu_state.h"
#include "core/main_loop.h"
#include "hardware/io_page.h"
#include "hardware/video_display.h"
#include "platform/frontend.h"
#include "core/machine.h"
#include "tests/fuzz/fuzz_machine.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kRegisterBytes = 12;
constexpr int kInstructions = 2000;
constexpr uint32_t kFieldCycles = 1112;  // as with /Q/Q, so that short runs see fields
constexpr uint16_t kRomStart = kUpperHalf, kVectors = kVectorArea;

void fill_memory(const uint8_t* code, size_t size) {
  std::memset(bus.address_space.get(), 0, kAddressSpaceSize);
  std::memset(bus.upper_ram.get(), 0, kUpperRamSize);
  std::memset(bus.second_rom.get(), 0, kSecondRomSize);
  if (size == 0) return;
  std::memcpy(bus.address_space.get(), code, std::min<size_t>(size, kRomStart));
  for (uint32_t addr = kRomStart; addr < kIoPage; ++addr) bus.address_space[addr] = code[addr % size];
}

void set_registers(const uint8_t* bytes) {
  const auto word = [bytes](int at) { return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]); };
  cpu.x = word(0);
  cpu.y = word(2);
  cpu.u = word(4);
  cpu.s = word(6);
  cpu.dp = bytes[8];
  cpu.a = bytes[9];
  cpu.b = bytes[10];
  cc_unpack(bytes[11]);
  cpu.pc = 0x0000;
}

// What the main loop does at a field: raise the field flag, take the
// interrupt when enabled and unmasked, and let the display catch up.
void field_interrupt(int field) {
  uint8_t& control = bus.address_space[0xFF03];
  control |= 0x80;
  if ((control & 0x01) && !cpu.i) cpu_irq();
  if (field % 4 == 0) display_check();
}

bool flags_are_bits() {
  for (uint8_t flag : {cpu.c, cpu.v, cpu.z, cpu.n, cpu.i, cpu.h, cpu.f, cpu.e}) {
    if (flag > 1) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + kRegisterBytes) return 0;
  fuzz_enter_scratch_folder();  // anything a program makes the emulator write lands here
  fuzz_machine_set_up();
  bus.architecture = static_cast<Architecture>(data[0] % 3);
  fill_memory(data + 1 + kRegisterBytes, size - 1 - kRegisterBytes);
  display = DisplayState{};
  sam = SamState{};
  trace_on = false;
  text_screen_init();
  display_init(true);
  emulator_reset();
  set_registers(data + 1);
  const std::vector<uint8_t> protected_area(bus.address_space.get() + kRomStart, bus.address_space.get() + kIoPage);

  uint32_t cycles = 0;
  int field = 0;
  for (int step = 0; step < kInstructions; ++step) {
    cpu_fetch_opcode();
    cpu_execute();
    cycles += decode_state.cycles;
    if (cycles >= kFieldCycles) {
      cycles = 0;
      field_interrupt(++field);
    }
    FUZZ_CHECK(flags_are_bits());
  }
  FUZZ_CHECK(std::equal(protected_area.begin(), protected_area.end(), bus.address_space.get() + kRomStart));
  for (uint16_t addr = kVectors; addr != 0; ++addr) FUZZ_CHECK(mem_read(addr) == bus.address_space[addr - 0x4000]);
  if (bus.architecture == Architecture::Dragon32) FUZZ_CHECK(bus.map_type == 0);
  return 0;
}
