#include "platform/bios.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "support/test_support.h"

namespace {

class Bios : public ::testing::Test {
 protected:
  void SetUp() override { bios_reset(); }
  void TearDown() override { bios_reset(); }
};

TEST_F(Bios, EquipmentWordCountsPortsAndShowsTheGameAdapterInBit8) {
  struct Case {
    int parallel, serial;
    bool game;
    uint16_t word;
  };
  const Case cases[] = {
      {0, 0, false, 0x0100},
      {1, 0, false, 0x4100},
      {0, 2, true, 0x1400},
      {3, 4, true, 0xD800},
  };
  for (const Case& c : cases) {
    bios_set_equipment(c.parallel, c.serial, c.game);
    const uint16_t word = bios_equipment_word();
    EXPECT_EQ(word, c.word) << c.parallel << " " << c.serial << " " << c.game;
    EXPECT_EQ(word >> 14, c.parallel);
    EXPECT_EQ((word >> 9) & 7, c.serial);
    EXPECT_EQ((word & 0x0100) == 0, c.game);
  }
}

TEST_F(Bios, MissingPortsReportFailureInTheirStatus) {
  bios_set_equipment(0, 0, false);
  for (int port : {-1, 0, 1, 2, 7}) {
    const uint8_t printer = bios_printer_write(port, 'A');
    EXPECT_EQ(printer & (kPrinterTimeout | kPrinterIoError), kPrinterTimeout | kPrinterIoError) << port;
    EXPECT_EQ(printer & kPrinterSelected, 0) << port;
    EXPECT_EQ(bios_printer_init(port) & kPrinterTimeout, kPrinterTimeout) << port;
    EXPECT_TRUE(bios_serial_init(port, 0xE3) & kSerialTimeout) << port;
    EXPECT_TRUE(bios_serial_write(port, 'A') & kSerialTimeout) << port;
    EXPECT_TRUE(bios_serial_status(port) & kSerialTimeout) << port;
  }
}

TEST_F(Bios, PrinterThatTakesBytesWithoutStatusLinesIsReady) {
  ScratchDirectory scratch;
  bios_set_equipment(1, 0, false);
  bios_ports.parallel_devices[0] = (scratch.path() / "printer").string();
  write_file(bios_ports.parallel_devices[0], {});
  EXPECT_EQ(bios_printer_write(0, 'O'), kPrinterSelected | kPrinterNotBusy);
  EXPECT_EQ(bios_printer_write(0, 'K'), kPrinterSelected | kPrinterNotBusy);
  bios_reset();  // closes the port
  EXPECT_EQ(read_file(scratch.path() / "printer"), (std::vector<uint8_t>{'O', 'K'}));
}

TEST_F(Bios, SerialPortThatIsNoLineCannotBeInitialised) {
  ScratchDirectory scratch;
  bios_set_equipment(0, 1, false);
  bios_ports.serial_devices[0] = (scratch.path() / "line").string();
  write_file(bios_ports.serial_devices[0], {});
  EXPECT_TRUE(bios_serial_init(0, 0xA3) & kSerialTimeout);
  EXPECT_FALSE(bios_serial_write(0, 'A') & kSerialTimeout);
}

TEST_F(Bios, JoystickServiceReturnsWhatTheFrontendSet) {
  bios_set_joystick({{100, 200, 300, 400}, 0x05});  // buttons A1 and B1 pressed
  EXPECT_EQ(bios_joystick_read(0), 100);
  EXPECT_EQ(bios_joystick_read(3), 400);
  EXPECT_EQ(bios_joystick_read(4), 0);
  EXPECT_EQ(bios_joystick_buttons(), 0xA0);  // active low in bits 4-7
  bios_reset();
  EXPECT_EQ(bios_joystick_buttons(), 0xF0);
}

TEST_F(Bios, ClockComesFromTheSystemUnlessATestSetsOne) {
  const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  EXPECT_LE(bios_clock_seconds() - now, 1u);
  bios_set_clock_source([] { return uint32_t{42}; });
  EXPECT_EQ(bios_clock_seconds(), 42u);
}

TEST_F(Bios, WaitTakesItsTimeUnlessATestSetsAWaitOfItsOwn) {
  const auto before = std::chrono::steady_clock::now();
  bios_wait(30);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
  static uint32_t waited = 0;
  bios_set_wait_source([](uint32_t milliseconds) { waited += milliseconds; });
  bios_wait(5000);
  EXPECT_EQ(waited, 5000u);
}

TEST_F(Bios, APortMovedToAnotherDeviceLeavesTheFirstOne) {
  ScratchDirectory scratch;
  bios_set_equipment(1, 0, false);
  write_file("first", {});
  write_file("second", {});
  bios_set_port_device(PortKind::Parallel, 0, "first");
  EXPECT_EQ(bios_printer_init(0), kPrinterSelected | kPrinterNotBusy) << "no reset line: still ready";
  bios_printer_write(0, '1');
  bios_set_port_device(PortKind::Parallel, 0, "second");
  bios_printer_write(0, '2');
  bios_reset();
  EXPECT_EQ(read_file("first"), (std::vector<uint8_t>{'1'}));
  EXPECT_EQ(read_file("second"), (std::vector<uint8_t>{'2'}));
}

// A serial line as Linux leaves it turns a line feed into CR LF; the BIOS
// port sends bytes as they are, at the speed the line already has.
// Reads up to count bytes from a descriptor as they arrive (a terminal passes
// its data on in the background), giving up after two seconds without any.
ssize_t read_available(int fd, uint8_t* buffer, size_t count) {
  size_t got = 0;
  while (got < count) {
    pollfd waiting = {fd, POLLIN, 0};
    if (poll(&waiting, 1, 2000) <= 0) break;
    const ssize_t n = read(fd, buffer + got, count - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

TEST_F(Bios, ASerialLineSendsBytesUnchangedAtItsOwnSpeedUntilInitialised) {
  const int controller = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(controller, 0);
  ASSERT_EQ(grantpt(controller), 0);
  ASSERT_EQ(unlockpt(controller), 0);
  const std::string line_name = ptsname(controller);
  const int line = open(line_name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(line, 0);
  termios settings;
  ASSERT_EQ(tcgetattr(line, &settings), 0);
  settings.c_oflag |= OPOST | ONLCR;
  cfsetospeed(&settings, B1200);
  ASSERT_EQ(tcsetattr(line, TCSANOW, &settings), 0);

  bios_set_equipment(0, 1, false);
  bios_set_port_device(PortKind::Serial, 0, line_name);
  EXPECT_FALSE(bios_serial_write(0, '\n') & kSerialTimeout);
  EXPECT_FALSE(bios_serial_write(0, 0xFF) & kSerialTimeout);
  uint8_t received[8] = {};
  EXPECT_EQ(read_available(controller, received, 2), 2);
  EXPECT_EQ(received[0], '\n');
  EXPECT_EQ(received[1], 0xFF);
  ASSERT_EQ(tcgetattr(line, &settings), 0);
  EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B1200));

  EXPECT_FALSE(bios_serial_init(0, 0xC3) & kSerialTimeout);  // 4800 baud, eight bits
  ASSERT_EQ(tcgetattr(line, &settings), 0);
  EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B4800));
  bios_reset();
  close(line);
  close(controller);
}

}  // namespace
