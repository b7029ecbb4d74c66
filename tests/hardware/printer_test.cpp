#include "hardware/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cpu_test_fixture.h"
#include "hardware/io_page.h"
#include "platform/bios.h"
#include "support/mini_assembler.h"
#include "support/pc_input.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A clock in milliseconds that only the waits move on; far from 0, as the
// system clock is.
uint64_t fake_milliseconds = 0;
uint32_t waits = 0;
uint32_t fake_clock() { return static_cast<uint32_t>(fake_milliseconds / 1000); }
void fake_wait(uint32_t milliseconds) {
  fake_milliseconds += milliseconds;
  ++waits;
}
void pass_seconds(uint32_t seconds) { fake_milliseconds += seconds * 1000ull; }

// A pseudo-terminal: the emulator writes to its terminal side as it would to
// a serial port, the test reads the other side.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    controller_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (controller_ >= 0 && grantpt(controller_) == 0 && unlockpt(controller_) == 0) line_ = ptsname(controller_);
  }
  ~PseudoTerminal() {
    if (controller_ >= 0) close(controller_);
  }
  bool ok() const { return !line_.empty(); }
  const std::string& line() const { return line_; }
  // What has come through: the kernel passes a terminal's data on in the
  // background, so this waits up to two seconds for the first bytes and then
  // until the line has been quiet for a tenth of a second.
  Bytes received() const {
    Bytes bytes;
    uint8_t buffer[256];
    for (int wait_ms = 2000;; wait_ms = 100) {
      pollfd waiting = {controller_, POLLIN, 0};
      if (poll(&waiting, 1, wait_ms) <= 0) break;
      const ssize_t n = read(controller_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }

 private:
  int controller_ = -1;
  std::string line_;
};

class PrinterTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    bios_reset();
    fake_milliseconds = 1'000'000'000'000ull;
    waits = 0;
    bios_set_clock_source(fake_clock);
    bios_set_wait_source(fake_wait);
    bus.architecture = Architecture::Dragon32;
    // PIA0 port B and PIA1 port A: every bit an output, data registers selected.
    load(0xFF0A, {0xFF});
    load(0xFF28, {0xFF});
    load(0xFF03, {0x04});
    load(0xFF21, {0x04});
  }
  void TearDown() override {
    printer_close_file();
    bios_reset();
    reset_pc_input();
    MachineTest::TearDown();
  }

  // The Dragon ROM's way: the character on port B, then the strobe low and high.
  static void dragon_prints(uint8_t byte) {
    io_write(0xFF02, byte);
    io_write(0xFF20, 0x00);
    io_write(0xFF20, 0x02);
  }

  static void coco_sends(const std::vector<int>& bits) {
    for (int bit : bits) io_write(0xFF20, bit ? 0x02 : 0x00);
  }

  static Bytes printed() {
    printer_close_file();
    return read_file("printer.out");
  }

  ScratchDirectory scratch;
};

// The frame of a byte: the idle 1, the start bit 0, eight data bits least
// significant first, the stop bit 1.
std::vector<int> frame(uint8_t byte) {
  std::vector<int> bits = {1, 0};
  for (int k = 0; k < 8; ++k) bits.push_back(byte >> k & 1);
  bits.push_back(1);
  return bits;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(PrinterTest, TheDragonRomPrintsIntoTheFileWithCrLf) {
  options.printer_to_file = true;
  options.printer_crlf = true;
  MiniAssembler program(kProgram);
  program.emit({0x86, 0x41})             // LDA #'A'
      .label("print")
      .emit({0xB7, 0xFF, 0x02})          // STA $FF02: the character
      .emit({0x7F, 0xFF, 0x20})          // CLR $FF20: strobe low
      .emit({0xC6, 0x02, 0xF7, 0xFF, 0x20})  // LDB #2, STB $FF20: strobe high
      .emit({0x81, 0x0D})                // CMPA #$0D
      .branch(0x27, "end")               // BEQ end
      .emit({0x86, 0x0D})                // LDA #$0D
      .branch(0x20, "print")             // BRA print
      .label("end")
      .branch(0x20, "end");              // BRA end
  program.place(bus.address_space.get());
  cpu.pc = kProgram;
  EXPECT_FALSE(std::filesystem::exists("printer.out")) << "opened with the first byte";
  for (int pass = 0; pass < 50 && cpu.pc != program.address_of("end"); ++pass) main_loop_pass();
  ASSERT_EQ(cpu.pc, program.address_of("end"));
  EXPECT_EQ(printed(), (Bytes{0x41, 0x0D, 0x0A}));
  EXPECT_EQ(printer.fault, PrinterFault::None);
}

TEST_F(PrinterTest, WithoutCrLfACarriageReturnGoesAlone) {
  options.printer_to_file = true;
  write_file("printer.out", {'o', 'l', 'd'});
  dragon_prints(0x0D);
  EXPECT_EQ(printed(), (Bytes{0x0D})) << "the earlier file is replaced";
}

TEST_F(PrinterTest, TheDragonSendsOnTheStrobesRisingEdgeOnly) {
  struct Case {
    const char* name;
    uint8_t direction;  // PIA1 port A's direction register
    std::vector<uint8_t> port_a;
    Bytes expected;
  } cases[] = {
      {"low, high", 0xFF, {0x00, 0x02}, {'X'}},
      {"high twice", 0xFF, {0x00, 0x02, 0x02}, {'X'}},
      {"high, low, high", 0xFF, {0x00, 0x02, 0x00, 0x02}, {'X', 'X'}},
      {"other bits change", 0xFF, {0x00, 0xFC, 0x02, 0xFE}, {'X'}},
      {"strobe line an input", 0xFD, {0x00, 0x02}, {}},
  };
  options.printer_to_file = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printer_close_file();
    printer = PrinterState{};
    std::filesystem::remove("printer.out");
    load(0xFF28, {c.direction});
    io_write(0xFF02, 'X');
    for (uint8_t value : c.port_a) io_write(0xFF20, value);
    EXPECT_EQ(printed(), c.expected);
  }
}

TEST_F(PrinterTest, TheCocoAssemblesSerialFrames) {
  struct Case {
    const char* name;
    std::vector<int> bits;
    Bytes expected;
  } cases[] = {
      {"one frame", frame(0x41), {0x41}},
      {"a 0 before the frame is ignored", std::vector<int>{0, 0} + frame(0x41), {0x41}},
      {"the stop bit is waited for", std::vector<int>{1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}, {0x41}},
      {"two frames", frame(0x0D) + frame(0xFF), {0x0D, 0xFF}},
      {"an unfinished frame", std::vector<int>{1, 0, 1, 0}, {}},
  };
  bus.architecture = Architecture::TandyCoCo;
  options.printer_to_file = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printer_close_file();
    printer = PrinterState{};
    std::filesystem::remove("printer.out");
    coco_sends(c.bits);
    EXPECT_EQ(printed(), c.expected);
  }
}

TEST_F(PrinterTest, ACocoFrameThatStallsForMoreThanTenSecondsStartsAgain) {
  const std::vector<int> bits = frame(0x41);
  const std::vector<int> first_half(bits.begin(), bits.begin() + 5), second_half(bits.begin() + 5, bits.end());
  struct Case {
    uint32_t pause;
    std::vector<int> after_pause;
    Bytes expected;
  } cases[] = {
      {10, second_half, {0x41}},  // the frame goes on
      {11, frame(0x42), {0x42}},  // a new frame starts
  };
  bus.architecture = Architecture::TandyCoCo;
  options.printer_to_file = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pause);
    printer_close_file();
    printer = PrinterState{};
    std::filesystem::remove("printer.out");
    coco_sends(first_half);
    pass_seconds(c.pause);
    coco_sends(c.after_pause);
    EXPECT_EQ(printed(), c.expected);
  }
}

TEST_F(PrinterTest, AParallelPrinterTakesTheBytesWhenReady) {
  bios_set_equipment(1, 0, false);
  bios_set_port_device(PortKind::Parallel, 0, (scratch.path() / "lp").string());
  write_file("lp", {});
  options.printer_port = PrinterPort::Lpt1;
  options.printer_crlf = true;
  dragon_prints('Z');
  dragon_prints(0x0D);
  bios_reset();  // closes the device
  EXPECT_EQ(read_file("lp"), (Bytes{'Z', 0x0D, 0x0A}));
  EXPECT_EQ(printer.fault, PrinterFault::None);
  EXPECT_FALSE(std::filesystem::exists("printer.out"));
}

// A printer that is not there reports time-out and I/O error: not ready.
TEST_F(PrinterTest, BasicSupportDropsTheByteForAPrinterThatIsNotReady) {
  bios_set_equipment(1, 0, false);
  bios_set_port_device(PortKind::Parallel, 0, (scratch.path() / "absent").string());
  options.printer_port = PrinterPort::Lpt1;
  dragon_prints('A');
  dragon_prints('B');
  EXPECT_EQ(printer.fault, PrinterFault::PortMissing);
  EXPECT_EQ(printer.fault_status, kPrinterTimeout | kPrinterIoError);
  EXPECT_EQ(printer.bytes_lost, 2u);
  EXPECT_EQ(waits, 0u) << "Basic support does not wait";
  EXPECT_FALSE(std::filesystem::exists("absent"));
}

TEST_F(PrinterTest, AdvancedSupportWaitsTwentySecondsAtMostThenDrops) {
  bios_set_equipment(1, 0, false);
  bios_set_port_device(PortKind::Parallel, 0, (scratch.path() / "absent").string());
  options.printer_port = PrinterPort::Lpt1;
  options.printer_advanced = true;
  const uint32_t start = fake_clock();
  dragon_prints('A');
  EXPECT_EQ(fake_clock() - start, 20u);
  EXPECT_GT(waits, 20u) << "the wait sleeps in slices, rechecking";
  EXPECT_EQ(printer.fault, PrinterFault::PortMissing);
  EXPECT_EQ(printer.bytes_lost, 1u);
}

TEST_F(PrinterTest, AdvancedSupportInitialisesASerialLineOnceAndPausesFiveSeconds) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  bios_set_equipment(0, 1, false);
  bios_set_port_device(PortKind::Serial, 0, terminal.line());
  options.printer_port = PrinterPort::Com1;
  options.printer_advanced = true;
  options.serial_params = 0x00E0;  // 9600 baud
  const uint32_t start = fake_clock();
  dragon_prints('H');
  EXPECT_EQ(fake_clock() - start, 5u);
  EXPECT_EQ(terminal.received(), (Bytes{'H'}));

  const int line = open(terminal.line().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(line, 0);
  termios settings;
  ASSERT_EQ(tcgetattr(line, &settings), 0);
  EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B9600));
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u) << "bytes go out untranslated";
  close(line);

  const uint32_t second = fake_clock();
  dragon_prints('i');
  EXPECT_EQ(fake_clock(), second) << "the port is set up once";
  EXPECT_EQ(terminal.received(), (Bytes{'i'}));
}

TEST_F(PrinterTest, ASerialLineThatStopsTakingDataLosesTheByteWithoutWaiting) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  bios_set_equipment(0, 1, false);
  bios_set_port_device(PortKind::Serial, 0, terminal.line());
  options.printer_port = PrinterPort::Com1;
  dragon_prints('1');
  ASSERT_EQ(printer.fault, PrinterFault::None);
  // Nobody reads the line: fill what the terminal will hold.
  const int line = open(terminal.line().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(line, 0);
  // The kernel moves a terminal's data along in the background: the line is
  // full once a write still fails after a pause.
  const std::vector<char> block(4096, 'x');
  for (int round = 0; round < 100; ++round) {
    for (int k = 0; k < 10000 && write(line, block.data(), block.size()) > 0; ++k) {}
    for (int k = 0; k < 4096 && write(line, "x", 1) == 1; ++k) {}
    usleep(20000);
    if (write(line, "x", 1) != 1) break;
  }
  close(line);
  dragon_prints('2');
  EXPECT_EQ(printer.fault, PrinterFault::PortRefused);
  EXPECT_EQ(printer.bytes_lost, 1u);
  EXPECT_EQ(waits, 0u);
}

TEST_F(PrinterTest, AFileThatCannotBeCreatedSwallowsEveryByte) {
  options.printer_to_file = true;
  std::filesystem::create_directory("printer.out");  // in the file's way
  dragon_prints('A');
  dragon_prints('B');
  EXPECT_EQ(printer.fault, PrinterFault::FileNotCreated);
  EXPECT_EQ(printer.bytes_lost, 2u);
}

// The busy line, bit 0 of $FF22, follows the ready test, which keeps a
// status for 10 seconds.
TEST_F(PrinterTest, TheBusyLineFollowsTheCachedPrinterStatus) {
  bios_set_equipment(1, 0, false);
  bios_set_port_device(PortKind::Parallel, 0, (scratch.path() / "lp").string());
  options.printer_port = PrinterPort::Lpt1;
  load(0xFF23, {0x04});
  load(0xFF22, {0x00});
  EXPECT_EQ(io_read(0xFF22) & 0x01, 0x01) << "no printer yet: busy";
  write_file("lp", {});
  pass_seconds(10);
  EXPECT_EQ(io_read(0xFF22) & 0x01, 0x01) << "the status is still the old one";
  pass_seconds(1);
  EXPECT_EQ(io_read(0xFF22) & 0x01, 0x00) << "read afresh: ready";
}

}  // namespace
