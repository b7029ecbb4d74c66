// The whole emulator's speed on three kinds of work, run by the main loop as
// a headless, unpaced run does: a fixture ROM (below) idling in a
// keyboard-poll loop with a delay loop, computing through direct-page memory,
// and drawing into a graphics screen, each with the field interrupt enabled.
// Prints emulated cycles per second and times real time for each, best of
// several runs (lowest process CPU time, as the machine may be busy).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "core/cpu_state.h"
#include "core/machine.h"
#include "core/main_loop.h"
#include "core/memory_map.h"
#include "hardware/video_display.h"

namespace {

constexpr uint16_t kRomOrigin = 0x8000;
constexpr uint16_t kKeyboardRoutine = 0xBBE5;  // the ROM's keyboard routine, intercepted by the main loop
constexpr uint16_t kIdleEntry = 0x8030;
constexpr uint16_t kArithmeticEntry = 0x8050;
constexpr uint16_t kGraphicsEntry = 0x8080;
constexpr uint16_t kIrqHandler = 0x8020;

struct Piece {
  uint16_t origin;
  std::vector<uint8_t> bytes;
};

// Hand-assembled; the comments give each instruction and its address.
const Piece kRomPieces[] = {
    {0x8000,  // set-up: port directions, data registers, field interrupt on
     {
         0x7F, 0xFF, 0x03,  // 8000 CLR $FF03
         0x7F, 0xFF, 0x23,  // 8003 CLR $FF23
         0x86, 0xFF,        // 8006 LDA #$FF
         0xB7, 0xFF, 0x02,  // 8008 STA $FF02      keyboard strobe: all outputs
         0x86, 0xF8,        // 800B LDA #$F8
         0xB7, 0xFF, 0x22,  // 800D STA $FF22      VDG lines: outputs
         0x86, 0x05,        // 8010 LDA #$05
         0xB7, 0xFF, 0x03,  // 8012 STA $FF03      data register, field interrupt enabled
         0x86, 0x04,        // 8015 LDA #$04
         0xB7, 0xFF, 0x01,  // 8017 STA $FF01
         0xB7, 0xFF, 0x23,  // 801A STA $FF23
         0x1C, 0xEF,        // 801D ANDCC #$EF
         0x39,              // 801F RTS
     }},
    {kIrqHandler,
     {
         0xB6, 0xFF, 0x02,  // 8020 LDA $FF02
         0x3B,              // 8023 RTI
     }},
    {kIdleEntry,  // idle: the keyboard routine, the break-key port read, a delay
     {
         0xBD, 0x80, 0x00,  // 8030 JSR $8000
         0xBD, 0xBB, 0xE5,  // 8033 poll: JSR $BBE5
         0xB6, 0xFF, 0x00,  // 8036 LDA $FF00
         0x8E, 0x00, 0x40,  // 8039 LDX #$0040
         0x30, 0x1F,        // 803C delay: LEAX -1,X
         0x26, 0xFC,        // 803E BNE delay
         0x20, 0xF1,        // 8040 BRA poll
     }},
    {kArithmeticEntry,  // arithmetic through direct-page bytes below $0200
     {
         0xBD, 0x80, 0x00,  // 8050 JSR $8000
         0x8E, 0x00, 0x00,  // 8053 top: LDX #0
         0x96, 0x50,        // 8056 step: LDA <$50
         0x9B, 0x51,        // 8058 ADDA <$51
         0x97, 0x52,        // 805A STA <$52
         0xDC, 0x53,        // 805C LDD <$53
         0xC3, 0x01, 0x23,  // 805E ADDD #$0123
         0xDD, 0x53,        // 8061 STD <$53
         0x09, 0x55,        // 8063 ROL <$55
         0x04, 0x56,        // 8065 LSR <$56
         0x0C, 0x57,        // 8067 INC <$57
         0xD6, 0x57,        // 8069 LDB <$57
         0x3D,              // 806B MUL
         0xDD, 0x58,        // 806C STD <$58
         0x30, 0x01,        // 806E LEAX 1,X
         0x8C, 0x10, 0x00,  // 8070 CMPX #$1000
         0x26, 0xE1,        // 8073 BNE step
         0x20, 0xDC,        // 8075 BRA top
     }},
    {kGraphicsEntry,  // the 6144-byte graphics screen at $0600 inverted, over and over
     {
         0xBD, 0x80, 0x00,  // 8080 JSR $8000
         0x86, 0xF0,        // 8083 LDA #$F0
         0xB7, 0xFF, 0x22,  // 8085 STA $FF22      VDG: the densest graphics mode
         0xB7, 0xFF, 0xC0,  // 8088 STA $FFC0      SAM: V0 clear
         0xB7, 0xFF, 0xC3,  // 808B STA $FFC3      V1 set
         0xB7, 0xFF, 0xC5,  // 808E STA $FFC5      V2 set
         0xB7, 0xFF, 0xC7,  // 8091 STA $FFC7      F0 set
         0xB7, 0xFF, 0xC9,  // 8094 STA $FFC9      F1 set: the screen at $0600
         0x8E, 0x06, 0x00,  // 8097 top: LDX #$0600
         0xE6, 0x84,        // 809A step: LDB ,X
         0x53,              // 809C COMB
         0xE7, 0x80,        // 809D STB ,X+
         0x8C, 0x1E, 0x00,  // 809F CMPX #$1E00
         0x26, 0xF6,        // 80A2 BNE step
         0x20, 0xF1,        // 80A4 BRA top
     }},
    {kKeyboardRoutine, {0x39}},                                       // RTS (the main loop answers it)
    {kIrqVector - kRomMirrorOffset, {kIrqHandler >> 8, kIrqHandler & 0xFF}},
    {kResetVector - kRomMirrorOffset, {kRomOrigin >> 8, kRomOrigin & 0xFF}},
};

// A fresh Dragon 32 with the fixture ROM, started at entry with its text screen shown.
void start_machine(uint16_t entry) {
  machine = Machine{};
  bus.address_space = std::make_unique<uint8_t[]>(kAddressSpaceSize);
  for (const Piece& piece : kRomPieces)
    std::copy(piece.bytes.begin(), piece.bytes.end(), bus.address_space.get() + piece.origin);
  text_screen_init();
  emulator_reset();
  cpu.s = 0x7F00;
  cpu.pc = entry;
}

double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr int kFields = 5000;
constexpr int kRuns = 7;
constexpr double kFieldsPerSecond = 50;

struct Work {
  const char* name;
  uint16_t entry;
};
constexpr Work kWork[] = {
    {"idle keyboard poll", kIdleEntry},
    {"direct-page arithmetic", kArithmeticEntry},
    {"graphics drawing", kGraphicsEntry},
};

// The CPU seconds of one run of kFields fields.
double time_one_run(uint16_t entry) {
  start_machine(entry);
  const double start = cpu_seconds();
  for (int field = 0; field < kFields; ++field) main_loop_field();
  return cpu_seconds() - start;
}

}  // namespace

int main() {
  for (const Work& work : kWork) {
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) best = std::min(best, time_one_run(work.entry));
    const double emulated_seconds = kFields / kFieldsPerSecond;
    const double cycles = static_cast<double>(kFields) * options.cycles_per_irq;
    std::printf("%-24s %7.1f M cycles/s %7.0f times real time (best of %d runs of %d fields)\n", work.name,
                cycles / best * 1e-6, emulated_seconds / best, kRuns, kFields);
  }
  machine = Machine{};
  return 0;
}
