// The BIOS equipment list and the printer, serial, game port and clock
// services, on the Linux machine's devices.
#include "platform/bios.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fstream>
#include <thread>

#include "platform/frontend.h"

BiosPorts bios_ports;

namespace {

struct BiosDevices {
  JoystickReading joystick;
  ClockSource clock = nullptr;
  WaitSource wait = nullptr;
};
BiosDevices devices;

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The kernel lists a ttyS device for every possible UART; only those whose
// type is not 0 (unknown) have one behind them.
bool serial_port_present(int number) {
  const std::string sys = "/sys/class/tty/ttyS" + std::to_string(number);
  if (!file_exists(sys + "/device")) return false;
  std::ifstream type_file(sys + "/type");
  int type = 0;
  return (type_file >> type) && type != 0;
}

// The parallel port driver's devices first, then the USB printer class's.
constexpr const char* kParallelDeviceFamilies[] = {"/dev/lp", "/dev/usb/lp"};

void probe_ports() {
  bios_ports.probed = true;
  bios_ports.parallel_count = 0;
  for (const char* family : kParallelDeviceFamilies) {
    for (int number = 0; number < kMaxParallelPorts && bios_ports.parallel_count < kMaxParallelPorts; ++number) {
      const std::string device = family + std::to_string(number);
      if (file_exists(device)) bios_ports.parallel_devices[bios_ports.parallel_count++] = device;
    }
  }
  bios_ports.serial_count = 0;
  for (int number = 0; number < kMaxSerialPorts; ++number) {
    if (serial_port_present(number)) {
      bios_ports.serial_devices[bios_ports.serial_count++] = "/dev/ttyS" + std::to_string(number);
    }
  }
  bios_ports.game_adapter = file_exists("/dev/input/js0");
}

void probe_once() {
  if (!bios_ports.probed) probe_ports();
}

void close_port(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void close_ports() {
  for (int& fd : bios_ports.parallel_fds) close_port(fd);
  for (int& fd : bios_ports.serial_fds) close_port(fd);
}

// The open descriptor of a port, opened at its first use; -1 when the port
// is missing or will not open. Writes never wait for the device.
int port_fd(int port, int count, const std::string* device_paths, int* fds, int flags) {
  if (port < 0 || port >= count) return -1;
  if (fds[port] < 0) fds[port] = open(device_paths[port].c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  return fds[port];
}

int printer_fd(int port) {
  probe_once();
  return port_fd(port, bios_ports.parallel_count, bios_ports.parallel_devices, bios_ports.parallel_fds, O_WRONLY);
}

// A terminal line passes bytes unchanged (no newline translation, eight data
// bits, no parity); its speed stays whatever it was until the port is
// initialised. Not a terminal: nothing to set.
void make_line_raw(int fd) {
  termios line;
  if (tcgetattr(fd, &line) != 0) return;
  const speed_t input_speed = cfgetispeed(&line), output_speed = cfgetospeed(&line);
  cfmakeraw(&line);
  cfsetispeed(&line, input_speed);
  cfsetospeed(&line, output_speed);
  line.c_cflag |= CLOCAL | CREAD;
  tcsetattr(fd, TCSANOW, &line);
}

int serial_fd(int port) {
  probe_once();
  const bool opening = port >= 0 && port < bios_ports.serial_count && bios_ports.serial_fds[port] < 0;
  const int fd =
      port_fd(port, bios_ports.serial_count, bios_ports.serial_devices, bios_ports.serial_fds, O_RDWR | O_NOCTTY);
  if (opening && fd >= 0) make_line_raw(fd);
  return fd;
}

// A write the device did not take: it is busy (it may take the next one) or
// it has failed.
bool write_failed(ssize_t written) { return written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR; }

constexpr uint8_t kPrinterMissing = kPrinterTimeout | kPrinterIoError;
constexpr uint8_t kPrinterReady = kPrinterSelected | kPrinterNotBusy;

// A device that has failed (a USB printer unplugged) is closed, so that the
// next call opens it afresh.
uint8_t printer_failed(int port) {
  close_port(bios_ports.parallel_fds[port]);
  return kPrinterMissing;
}

uint8_t printer_status_of(int port, int fd) {
  int lines = 0;
  if (ioctl(fd, LPGETSTATUS, &lines) != 0) {
    // A device with no status lines (a file, a printer on a pipe) is ready.
    const bool no_status_lines = errno == ENOTTY || errno == EINVAL;
    return no_status_lines ? kPrinterReady : printer_failed(port);
  }
  // The status port's acknowledge and error lines are active low; the BIOS
  // turns them round, as it does here.
  return static_cast<uint8_t>((lines & 0xF8) ^ 0x48);
}

constexpr speed_t kBaudRates[8] = {B110, B150, B300, B600, B1200, B2400, B4800, B9600};

bool configure_line(int fd, uint8_t parameters) {
  termios line;
  if (tcgetattr(fd, &line) != 0) return false;
  cfmakeraw(&line);
  const speed_t speed = kBaudRates[parameters >> 5];
  cfsetispeed(&line, speed);
  cfsetospeed(&line, speed);
  line.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB | PARODD | CSTOPB));
  line.c_cflag |= CLOCAL | CREAD | ((parameters & 0x03) == 0x02 ? CS7 : CS8);
  if (parameters & 0x08) line.c_cflag |= PARENB | ((parameters & 0x10) ? 0 : PARODD);
  if (parameters & 0x04) line.c_cflag |= CSTOPB;
  return tcsetattr(fd, TCSANOW, &line) == 0;
}

// Line status: transmitter and holding register empty, data ready when a
// byte waits; modem status from the control lines.
uint16_t serial_status_of(int fd) {
  uint16_t status = 0x6000;
  int waiting = 0;
  if (ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) status |= 0x0100;
  int lines = 0;
  if (ioctl(fd, TIOCMGET, &lines) == 0) {
    if (lines & TIOCM_CD) status |= 0x80;
    if (lines & TIOCM_RI) status |= 0x40;
    if (lines & TIOCM_DSR) status |= 0x20;
    if (lines & TIOCM_CTS) status |= 0x10;
  }
  return status;
}

uint32_t system_clock() { return static_cast<uint32_t>(std::time(nullptr)); }

// The screen is presented and input taken in while the time runs out.
void system_wait(uint32_t milliseconds) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kPollInterval = std::chrono::milliseconds(20);
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < end) {
    pc_poll();
    std::this_thread::sleep_for(std::min<Clock::duration>(end - Clock::now(), kPollInterval));
  }
}

}  // namespace

uint16_t bios_equipment_word() {
  probe_once();
  uint16_t equipment = static_cast<uint16_t>(bios_ports.parallel_count << 14 | bios_ports.serial_count << 9);
  // A PC shows its game adapter in bit 12; the emulator tests bit 8, which
  // such a PC leaves clear, so the word without one has bit 8 set.
  equipment |= bios_ports.game_adapter ? 0x1000 : 0x0100;
  return equipment;
}

void bios_set_equipment(int parallel_ports, int serial_ports, bool game_adapter) {
  close_ports();
  bios_ports.probed = true;
  bios_ports.parallel_count = std::clamp(parallel_ports, 0, kMaxParallelPorts);
  for (int port = 0; port < kMaxParallelPorts; ++port) bios_ports.parallel_devices[port] = "/dev/lp" + std::to_string(port);
  bios_ports.serial_count = std::clamp(serial_ports, 0, kMaxSerialPorts);
  for (int port = 0; port < kMaxSerialPorts; ++port) bios_ports.serial_devices[port] = "/dev/ttyS" + std::to_string(port);
  bios_ports.game_adapter = game_adapter;
}

void bios_set_port_device(PortKind kind, int port, const std::string& device) {
  probe_once();
  const bool parallel = kind == PortKind::Parallel;
  if (port < 0 || port >= (parallel ? kMaxParallelPorts : kMaxSerialPorts)) return;
  close_port(parallel ? bios_ports.parallel_fds[port] : bios_ports.serial_fds[port]);
  (parallel ? bios_ports.parallel_devices : bios_ports.serial_devices)[port] = device;
}

uint8_t bios_printer_init(int port) {
  const int fd = printer_fd(port);
  if (fd < 0) return kPrinterMissing;
  ioctl(fd, LPRESET);  // a USB printer or a file has no reset line: nothing to do
  return printer_status_of(port, fd);
}

uint8_t bios_printer_write(int port, uint8_t byte) {
  const int fd = printer_fd(port);
  if (fd < 0) return kPrinterMissing;
  const ssize_t written = write(fd, &byte, 1);
  if (written == 1) return printer_status_of(port, fd);
  if (write_failed(written)) return printer_failed(port);
  return printer_status_of(port, fd) | kPrinterTimeout;
}

uint8_t bios_printer_status(int port) {
  const int fd = printer_fd(port);
  return fd < 0 ? kPrinterMissing : printer_status_of(port, fd);
}

uint16_t bios_serial_init(int port, uint8_t parameters) {
  const int fd = serial_fd(port);
  if (fd < 0 || !configure_line(fd, parameters)) return kSerialTimeout;
  return serial_status_of(fd);
}

uint16_t bios_serial_write(int port, uint8_t byte) {
  const int fd = serial_fd(port);
  if (fd < 0) return kSerialTimeout;
  const ssize_t written = write(fd, &byte, 1);
  if (written == 1) return serial_status_of(fd);
  if (write_failed(written)) {
    close_port(bios_ports.serial_fds[port]);  // a line that hung up is opened afresh next time
    return kSerialTimeout;
  }
  return serial_status_of(fd) | kSerialTimeout;
}

uint16_t bios_serial_status(int port) {
  const int fd = serial_fd(port);
  return fd < 0 ? kSerialTimeout : serial_status_of(fd);
}

void bios_set_joystick(const JoystickReading& reading) { devices.joystick = reading; }

uint16_t bios_joystick_read(int axis) { return axis >= 0 && axis < 4 ? devices.joystick.axes[axis] : 0; }

uint8_t bios_joystick_buttons() { return static_cast<uint8_t>((~devices.joystick.pressed & 0x0F) << 4); }

uint32_t bios_clock_seconds() { return devices.clock ? devices.clock() : system_clock(); }

void bios_set_clock_source(ClockSource source) { devices.clock = source; }

void bios_wait(uint32_t milliseconds) { (devices.wait ? devices.wait : system_wait)(milliseconds); }

void bios_set_wait_source(WaitSource source) { devices.wait = source; }

void bios_reset() {
  close_ports();
  bios_ports = BiosPorts{};
  devices = BiosDevices{};
  bios_keyboard_reset();
}
