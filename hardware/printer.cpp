#include "hardware/printer.h"

#include "core/address_space.h"
#include "core/machine.h"
#include "core/machine_config.h"
#include "core/machine_profile.h"
#include "core/memory_map.h"
#include "platform/bios.h"
#include "platform/dos.h"


namespace {

constexpr uint8_t kPrinterLine = 0x02;   // PA1 of PIA1: the strobe, or the CoCo's serial output

// The CoCo's frame: the idle 1 that opens it, a start bit and eight data
// bits (least significant first), the stop bit 1. A frame that stalls for
// more than kFrameTimeout seconds is dropped.
constexpr uint8_t kFrameLength = 11;
constexpr uint8_t kStopBitPosition = kFrameLength - 1;
constexpr uint32_t kFrameTimeout = 10;

constexpr uint32_t kStatusLifetime = 10;  // seconds a printer status stays good
constexpr uint32_t kInitSettleTime = 5;   // Advanced: seconds from the first byte to sending it
constexpr uint32_t kReadyPatience = 20;   // Advanced: seconds a byte waits for the printer
constexpr uint32_t kWaitSliceMs = 100;

constexpr uint16_t kReadyBits = kPrinterSelected | kPrinterNotBusy;
// Files, serial lines and no port at all never say they are busy.
constexpr uint16_t kAlwaysReady = kReadyBits;
// The BIOS's status for a parallel port with nothing behind it.
constexpr uint8_t kParallelMissing = kPrinterTimeout | kPrinterIoError;
constexpr uint8_t kEightDataBitsNoParityOneStop = 0x03;

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr const char* kOutputFile = "printer.out";

uint32_t now() { return bios_clock_seconds(); }
uint32_t seconds_since(uint32_t then) { return now() - then; }

bool line_high(uint8_t port_a) { return port_a & kPrinterLine; }

bool parallel_port_chosen() {
  return options.printer_port == PrinterPort::Lpt1 || options.printer_port == PrinterPort::Lpt2;
}
bool serial_port_chosen() {
  return options.printer_port == PrinterPort::Com1 || options.printer_port == PrinterPort::Com2;
}
// The BIOS numbers LPT1 and COM1 as port 0 of their own service.
int parallel_port_number() { return static_cast<int>(options.printer_port) - static_cast<int>(PrinterPort::Lpt1); }
int serial_port_number() { return static_cast<int>(options.printer_port) - static_cast<int>(PrinterPort::Com1); }

void lose_byte(PrinterFault fault, uint16_t status) {
  printer.fault = fault;
  printer.fault_status = status;
  ++printer.bytes_lost;
}

PrinterFault parallel_fault(uint8_t status) {
  return status == kParallelMissing ? PrinterFault::PortMissing : PrinterFault::NotReady;
}

// Every byte is flushed at once, so that the file holds everything printed
// even when the emulator does not end through its exit path.
void put_to_file(uint8_t byte) {
  if (!printer.output) {
    lose_byte(PrinterFault::FileNotCreated, 0);
  } else if (std::fputc(byte, printer.output) == EOF || std::fflush(printer.output) != 0) {
    lose_byte(PrinterFault::FileWriteFailed, 0);
  }
}

void put_to_parallel_port(uint8_t byte) {
  const uint8_t status = bios_printer_write(parallel_port_number(), byte);
  if (!(status & kPrinterTimeout)) return;
  lose_byte(status == kParallelMissing ? PrinterFault::PortMissing : PrinterFault::PortRefused, status);
}

void put_to_serial_port(uint8_t byte) {
  const uint16_t status = bios_serial_write(serial_port_number(), byte);
  if (!(status & kSerialTimeout)) return;
  const bool missing = bios_serial_status(serial_port_number()) & kSerialTimeout;
  lose_byte(missing ? PrinterFault::PortMissing : PrinterFault::PortRefused, status);
}

// The file replaces any earlier one: each run prints afresh.
void open_output_file() {
  printer.output = dos_open(kOutputFile, "wb");
  if (!printer.output) printer.fault = PrinterFault::FileNotCreated;
}

// Waits sleep in short slices, so that the ready test and the end of the
// wait are seen soon after they come, with the PC's screen kept alive.
void wait_until_seconds_since(uint32_t start, uint32_t seconds) {
  while (seconds_since(start) < seconds) bios_wait(kWaitSliceMs);
}

void wait_for_ready_printer(uint32_t start) {
  while (!printer_ready() && seconds_since(start) < kReadyPatience) bios_wait(kWaitSliceMs);
}

// The first byte sets up the destination: the file, or (Advanced) the port,
// which is given time to settle.
void start_printing(uint32_t start) {
  printer.printer_started = true;
  if (options.printer_to_file) {
    open_output_file();
  } else if (options.printer_advanced) {
    printer_init();
    wait_until_seconds_since(start, kInitSettleTime);
  }
}

void send_captured_byte() {
  const uint32_t start = now();
  printer.serial_bit_count = 0;
  printer.status_time = 0;
  if (!printer.printer_started) start_printing(start);
  if (options.printer_advanced) wait_for_ready_printer(start);
  if (!printer_ready()) {
    lose_byte(parallel_fault(static_cast<uint8_t>(printer.printer_status)), printer.printer_status);
    return;
  }
  printer_put(printer.printer_byte);
  if (options.printer_crlf && printer.printer_byte == kCarriageReturn) printer_put(kLineFeed);
}

// The Dragon: the ROM has put the character on port B; the strobe's rising
// edge sends it.
void capture_strobe(uint8_t value, uint8_t previous) {
  printer.printer_byte = bus.address_space[kPia0DataB];  // where the Dragon ROM puts the character to print
  if (!line_high(previous) && line_high(value)) send_captured_byte();
}

// The CoCo: each write is the next bit of the frame. A 0 while the frame
// waits for its opening or stop bit leaves it waiting.
void capture_serial_bit(uint8_t value) {
  const uint32_t t = now();
  if (t - printer.serial_last_time > kFrameTimeout) printer.serial_bit_count = 0;
  printer.serial_last_time = t;
  if (printer.serial_bit_count == 0 || printer.serial_bit_count == kStopBitPosition) {
    if (line_high(value)) ++printer.serial_bit_count;
  } else {
    ++printer.serial_bit_count;
    printer.printer_byte = static_cast<uint8_t>(printer.printer_byte >> 1 | (line_high(value) ? 0x80 : 0));
  }
  if (printer.serial_bit_count == kFrameLength) send_captured_byte();
}

}  // namespace

void printer_capture(uint8_t value, uint8_t previous) {
  if (machine_profile().serial_printer)
    capture_serial_bit(value);
  else
    capture_strobe(value, previous);
}

void printer_put(uint8_t byte) {
  if (options.printer_to_file)
    put_to_file(byte);
  else if (parallel_port_chosen())
    put_to_parallel_port(byte);
  else if (serial_port_chosen())
    put_to_serial_port(byte);
}

void printer_init() {
  if (parallel_port_chosen())
    bios_printer_init(parallel_port_number());
  else if (serial_port_chosen())
    bios_serial_init(serial_port_number(), static_cast<uint8_t>(options.serial_params | kEightDataBitsNoParityOneStop));
}

bool printer_ready() {
  const uint32_t t = now();
  if (t - printer.status_time > kStatusLifetime) {
    printer.status_time = t;
    const bool ask_printer = parallel_port_chosen() && !options.printer_to_file;
    printer.printer_status = ask_printer ? bios_printer_status(parallel_port_number()) : kAlwaysReady;
  }
  return (printer.printer_status & kReadyBits) == kReadyBits;
}

void printer_close_file() {
  if (printer.output) std::fclose(printer.output);
  printer.output = nullptr;
}
