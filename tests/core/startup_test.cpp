/*
 * Tests startup() in-process: it reads the command-line options into the global options, chooses
 * and loads ROM images into bus, loads any cartridge into cartridge_info, and ends a failing or
 * text-printing run by throwing ProgramExit, which the fixture catches. All of these are globals,
 * so SetUp and TearDown reset machine, the equipment and the keyboard port, and every table-driven
 * test calls TearDown then SetUp before each case. Image files are written with relative names
 * before run(), which prepends argv[0] and captures both output streams. The helpers build the two
 * image forms start-up accepts: a program file with a 16-byte header, and a raw 16 KB or 32 KB
 * dump.
 */
#include "core/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "core/main_loop.h"
#include "hardware/keyboard.h"
#include "media/dgn_loader.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/frontend.h"
#include "platform/keyboard_port.h"
#include "support/mini_assembler.h"
#include "support/test_support.h"
#include "core/machine.h"

namespace {

// Each value is stored at $BEC0, which is offset 0x3EC0 into the 16 KB of data loaded at $8000.
constexpr uint8_t kDragon32Id = 0x00, kDragon64Id = 0x07, kCocoId = 0x80;

// A program file: $A1, 8 name bytes, type, spare, flag, exec address, load address, data.
std::vector<uint8_t> program_file(const char* name, uint16_t load_address, const std::vector<uint8_t>& data) {
  // The header is 16 bytes: $A1, eight name bytes, type 2, spare 0, flag 0, exec address $8000,
  // then the big-endian load address. name must have at least eight characters, because all eight
  // are copied.
  std::vector<uint8_t> bytes = {0xA1};
  for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<uint8_t>(name[k]));
  // The load address is stored high byte first, so 0xC000 becomes the bytes C0 00 at offsets 14
  // and 15.
  bytes.insert(bytes.end(), {2, 0, 0, 0x80, 0x00, static_cast<uint8_t>(load_address >> 8),
                             static_cast<uint8_t>(load_address)});
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// A 16 KB ROM image whose identification byte says which machine it is for;
// every other byte is the fill value, so tests can tell two images apart.
std::vector<uint8_t> rom_image(uint8_t identification, uint8_t fill = 0x12, uint16_t load_address = 0x8000) {
  // The whole file is 16 + 0x4000 = 16400 bytes. With the default load address the identification
  // byte lands at $BEC0; RomSelection passes 0xA000 to show that start-up ignores it.
  std::vector<uint8_t> data(0x4000, fill);
  data[0xBEC0 - 0x8000] = identification;
  return program_file("ROMIMAGE", load_address, data);
}

// Cuts a file short, or pads it with zeros when count is larger. A count of 13 stops inside the
// exec address, 14 stops before the load address, and 16 keeps the header alone.
std::vector<uint8_t> first_bytes(std::vector<uint8_t> bytes, size_t count) {
  bytes.resize(count);
  return bytes;
}

// A raw dump of a 16 KB ROM, as read from the chip: no header.
std::vector<uint8_t> rom_dump(uint8_t identification, uint8_t fill = 0x12) {
  // Exactly 0x4000 bytes: RomSelection shows that a file one byte shorter is taken as a program
  // file and is then rejected.
  std::vector<uint8_t> data(0x4000, fill);
  data[0xBEC0 - 0x8000] = identification;
  return data;
}

// exited stays false when startup returned normally. status keeps -1 unless a ProgramExit was
// caught.
struct RunResult {
  bool exited;
  std::string output;
  int status = -1;  // the exit status when it exited
  std::string errors;
};

// Every test runs inside a ScratchDirectory, and the error messages name the current directory.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine = Machine{};
    // One parallel port, one serial port and true as the third argument. With these, /LPT1, /COM1
    // and /J succeed and the default printer port is Lpt1; OptionErrorsStopWithTheirMessage lowers
    // them to make those options fail.
    bios_set_equipment(1, 1, true);
    keyboard_port_reset();  // no handler left installed by an earlier /K run
  }
  // Resets the globals again, so no later test inherits a loaded bus or cartridge.
  void TearDown() override { machine = Machine{}; }

  // arguments is taken by value, so the char pointers in argv stay valid for the whole startup
  // call.
  RunResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "orvelle");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // The trap is held across the call; startup's exits arrive as the ProgramExit caught below.
    ExitTrap trap;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool exited = false;
    int status = -1;
    try {
      startup(static_cast<int>(argv.size()), argv.data());
    } catch (const ProgramExit& exit) {
      exited = true;
      status = exit.status;
    }
    // Both captures must be read back to end them, including when startup threw.
    const std::string output = testing::internal::GetCapturedStdout();
    return {exited, output, status, testing::internal::GetCapturedStderr()};
  }

  ScratchDirectory scratch;
};

// The exact fatal message format, ending in one newline.
std::string fatal_line(const std::string& message) { return "ORVELLE <DEBUG>: " + message + "\n"; }

// A failed start-up writes its line on standard error, nothing on standard
// output, and ends with status 1; returns that first line.
std::string failure_line(const RunResult& result) {
  // If errors has no newline, find returns npos and npos + 1 wraps to 0, so an empty string comes
  // back and the comparison fails visibly.
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "");
  return result.errors.substr(0, result.errors.find('\n') + 1);
}

// The line after it: the advice.
std::string advice_line(const RunResult& result) {
  // If there is no second newline, the length wraps to a huge value and substr returns the rest of
  // errors.
  const size_t start = result.errors.find('\n') + 1;
  return result.errors.substr(start, result.errors.find('\n', start) + 1 - start);
}

// dragrom.dgn is written once and stays in the scratch directory for every case, so each option
// set must let startup return normally. Worked numbers for /Q: the default 17800 is divided by 4
// for each /Q: 4450, 1112 (4450/4 rounded down), and so on. The ten /Q of one case would reach 0
// but stop at 1. Text left after a recognised option becomes the cartridge name: /WQ gives "Q",
// /CRX gives "X", /B24000 gives "0".
TEST_F(StartupTest, OptionsSetTheirSettings) {
  write_file("dragrom.dgn", rom_image(kDragon32Id));
  struct Case {
    std::vector<std::string> arguments;
    // A captureless lambda, so it converts to this plain function pointer and reads the globals
    // directly.
    void (*check)();
  };
  const std::vector<Case> cases = {
      {{"/W/Q"}, [] { EXPECT_TRUE(options.wipe_memory); EXPECT_EQ(options.cycles_per_irq, 4450u); }},
      {{"/WQ"}, [] { EXPECT_TRUE(options.wipe_memory); EXPECT_EQ(options.cycles_per_irq, 17800u);
                     EXPECT_EQ(options.cartridge_name, "Q"); }},
      {{"/Q/Q"}, [] { EXPECT_EQ(options.cycles_per_irq, 1112u); }},
      {{"/Q/Q/Q/Q/Q/Q/Q", "/Q/Q/Q"}, [] { EXPECT_EQ(options.cycles_per_irq, 1u); }},  // never no period at all
      {{"/K", "-k"}, [] { EXPECT_EQ(options.keyboard_mode, kOsBreakpointKeyboard); }},
      {{"/K"}, [] { EXPECT_EQ(options.keyboard_mode, kHardwareMappedKeyboard); EXPECT_TRUE(key_hook_active); }},
      {{"/R0"}, [] { EXPECT_EQ(options.joy_rate, 0); }},
      {{"/R255"}, [] { EXPECT_EQ(options.joy_rate, 255); }},
      {{"/R12/W"}, [] { EXPECT_EQ(options.joy_rate, 12); EXPECT_TRUE(options.wipe_memory); }},
      {{"/CRLF"}, [] { EXPECT_TRUE(options.printer_crlf); }},
      {{"/crlf", "/cr"}, [] { EXPECT_FALSE(options.printer_crlf); }},
      {{"/CRLF", "/CRX"}, [] { EXPECT_FALSE(options.printer_crlf); EXPECT_EQ(options.cartridge_name, "X"); }},
      {{"/B2400"}, [] { EXPECT_EQ(options.serial_params, 0x00A0); }},
      {{"/B1200"}, [] { EXPECT_EQ(options.serial_params, 0x0080); }},
      {{"/B9600"}, [] { EXPECT_EQ(options.serial_params, 0x00E0); }},
      {{"/B24000"}, [] { EXPECT_EQ(options.serial_params, 0x00A0); EXPECT_EQ(options.cartridge_name, "0"); }},
      {{"/Com1"}, [] { EXPECT_EQ(options.printer_port, PrinterPort::Com1); }},
      {{"/lpt1"}, [] { EXPECT_EQ(options.printer_port, PrinterPort::Lpt1); }},
      {{"/F"}, [] { EXPECT_TRUE(options.printer_to_file); }},
      {{"-file"}, [] { EXPECT_TRUE(options.printer_to_file); }},
      {{"/JOY"}, [] { EXPECT_TRUE(options.use_pc_joystick); }},
      {{"/j"}, [] { EXPECT_TRUE(options.use_pc_joystick); }},
      {{"/G", "/P"}, [] { EXPECT_TRUE(options.snapshot_debug_format); EXPECT_TRUE(options.printer_advanced); }},
      {{"GAME.DGN"}, [] { EXPECT_EQ(options.cartridge_name, "GAME"); }},
      {{"..\\GAME"}, [] { EXPECT_EQ(options.cartridge_name, ""); }},
      {{"first", "second.dgn"}, [] { EXPECT_EQ(options.cartridge_name, "second"); }},
      {{}, [] { EXPECT_EQ(options.cartridge_name, "cartrige"); EXPECT_EQ(options.printer_port, PrinterPort::Lpt1); }},
  };
  // Each case's check runs right after its own run, before the next reset clears options.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    TearDown();
    SetUp();
    const RunResult result = run(c.arguments);
    EXPECT_FALSE(result.exited) << result.output;
    c.check();
  }
}

// requested_architecture is 0 for the 32 forms, 1 for the 64 forms and 2 for /t. Short and
// prefixed spellings such as /3 and -3k are accepted.
TEST_F(StartupTest, MachineOptionsRequestTheirMachine) {
  const std::vector<std::pair<std::string, uint8_t>> cases = {
      {"/32K", 0}, {"/32", 0}, {"/3", 0}, {"-3k", 0}, {"/3K", 0}, {"/64K", 1}, {"/6", 1}, {"/64", 1}, {"/t", 2}};
  for (const auto& [argument, machine] : cases) {
    SCOPED_TRACE(argument);
    SetUp();
    // No ROM file exists here; start-up exits at /V, before any ROM is read.
    run({argument, "/V"});  // /V stops start-up once the machine option has been read
    EXPECT_EQ(options.requested_architecture, machine);
  }
}

TEST_F(StartupTest, TextOptionsPrintAndExit) {
  // /X on its own is malformed, but it is never read because /V exits first with status 0.
  const RunResult version = run({"/V", "/X"});
  EXPECT_TRUE(version.exited);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "\nORVELLE EMULATOR\nVersion: 1.03g\n");

  const RunResult build = run({"/d"});
  EXPECT_TRUE(build.exited);
  EXPECT_EQ(build.output, "\nThis release built Feb 27 1994 for WENZ.\n");
}

TEST_F(StartupTest, UsageTextIsExact) {
  // /? prints the usage and ends with status 0, so the later /V is never reached.
  const RunResult result = run({"/?", "/V"});
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0) << "asked for";
  EXPECT_EQ(result.output,
            "\nORVELLE EMULATOR V1.03g\n"
            "Usage: orvelle [options] [cartfile[.dgn]]\n"
            "\t/32\tEmulate Dragon 32\n"
            "\t/64\tEmulate Dragon 64\n"
            "\t/T\tEmulate Tandy Color Computer\n"
            "\t/K\tHardware Keyboard Emulation\n"
            "\t/Q\tQuadruple Interrupt Frequency\n"
            "\t/V\tPrint Version Information\n"
            "\t/M\tView Reference Manual Only\n"
            "\t/G\tTreat Snapshots As Debug Format\n"
            "\t/W\tWipe Memory On Entry\n"
            "\t/P\tAdvanced Printer Support\n"
            "\t/J\tUse PC Joystick To Emulate Dragon Joysticks\n"
            "\t/Rr\tSet Joystick Sampling Rate r\n"
            "\t/CRLF\tTurn <CR> To <CR><LF> Translation On (CR=Off)\n"
            "\t/LPTp\tSelect Parallel Printer Port p\n"
            "\t/COMs\tSelect Serial Printer/Comms Port s\n"
            "\t/Bbaud\tSelect Serial Baud Rate (baud=1200,2400,4800,9600)\n"
            "\t/FILE\tRedirect Printer Output To DOS File\n");
}

TEST_F(StartupTest, MalformedOptionsPrintTheUsage) {
  // Each of these is rejected, unlike /B24000 above. A baud rate must begin with one of the four
  // listed rates, /COM3 and /LPT3 name ports the options do not accept, and a bare /C or /L is not
  // a recognised option.
  for (const char* argument : {"/", "-", "/X", "/COM3", "/C", "/L", "/LPT3", "/B", "/B2401", "/B19200", "/Cx"}) {
    SCOPED_TRACE(argument);
    const RunResult result = run({argument, "/V"});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1) << "a failure";
    EXPECT_NE(result.output.find("Usage: orvelle [options]"), std::string::npos) << result.output;
  }
}

// With no ports and no game adapter, the port and joystick options fail. /R fails by range for
// values above 255, however many digits there are, and fails by format when no number follows.
TEST_F(StartupTest, OptionErrorsStopWithTheirMessage) {
  bios_set_equipment(0, 0, false);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/R256", "/R Option Out Of Range"},
      {"/R65536", "/R Option Out Of Range"},
      {"/R99999999999999999999999", "/R Option Out Of Range"},
      {"/R", "Incorrect /R Option Format"},
      {"/Rx", "Incorrect /R Option Format"},
      {"/LPT1", "LPT1 Not Found"},
      {"/COM1", "COM1 Not Found"},
      {"/J", "Game Adapter Not Found"},
  };
  for (const auto& [argument, message] : cases) {
    SCOPED_TRACE(argument);
    SetUp();
    // SetUp restores the equipment to 1, 1, true, so it must be lowered again for each case.
    bios_set_equipment(0, 0, false);
    const RunResult result = run({argument});
    EXPECT_EQ(failure_line(result), fatal_line(message));
  }
}

// One port of each kind exists, so only the first of each is accepted.
TEST_F(StartupTest, SecondPortsNeedTwoPorts) {
  bios_set_equipment(1, 1, true);
  EXPECT_EQ(failure_line(run({"/LPT2"})), fatal_line("LPT2 Not Found"));
  SetUp();
  bios_set_equipment(1, 1, true);
  EXPECT_EQ(failure_line(run({"/COM2"})), fatal_line("COM2 Not Found"));
}

TEST_F(StartupTest, DefaultPrinterPortFollowsTheEquipment) {
  write_file("dragrom.dgn", rom_image(kDragon32Id));
  // With two parallel and one serial port the default is Lpt1, with only serial it is Com1, and
  // with neither it is NoPort: parallel is preferred over serial.
  const std::vector<std::tuple<int, int, PrinterPort>> cases = {
      {2, 1, PrinterPort::Lpt1}, {0, 1, PrinterPort::Com1}, {0, 0, PrinterPort::NoPort}};
  for (const auto& [parallel, serial, port] : cases) {
    SetUp();
    bios_set_equipment(parallel, serial, false);
    run({});
    EXPECT_EQ(options.printer_port, port);
    TearDown();
  }
}

TEST_F(StartupTest, MissingRomStopsWithoutProgramCounter) {
  // A program counter is set before the failure, yet the fatal line must not include it.
  cpu.pc = 0x8000;
  const RunResult result = run({});
  EXPECT_EQ(failure_line(result), fatal_line("Cannot Find ROM File"));
  // The terminal, not the PC screen, also says what was looked for where.
  EXPECT_EQ(advice_line(result), "orvelle: looked for dragrom.dgn, then tandyrom.dgn, in CARTRIGE/ and in " +
                                     std::filesystem::current_path().string() +
                                     " (letter case ignored); each is a ROM dump (16 KB, or 32 KB for a Dragon 64 "
                                     "pair) or a program file, see \"ROM images\" in README.md\n");
  // The PC screen is back in 80-column text with the message in cyan after an empty line.
  EXPECT_EQ(pc_screen.kind, ScreenKind::Text);
  // The message is in row 1 (row 0 is the empty line), and every character has attribute 3.
  EXPECT_EQ(pc_screen.text_columns, 80);
  const std::string expected = "ORVELLE <DEBUG>: Cannot Find ROM File";
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(pc_screen.cells[1][k].character, static_cast<uint8_t>(expected[k]));
    EXPECT_EQ(pc_screen.cells[1][k].attribute, 3);
  }
  // Nothing is allocated for the machine when no ROM is found.
  EXPECT_EQ(bus.address_space, nullptr);
}

// Each image has its own fill byte, so the byte at $9000 shows which file was loaded last. Failing
// cases check only fatal_message. In the "/64 with a dragon 64 default" case, d64rom.dgn holds a
// single zero byte, which would fail if it were read.
TEST_F(StartupTest, RomSelection) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    std::vector<std::string> arguments;
    std::string fatal_message;  // empty: start-up succeeds
    Architecture machine;
    uint8_t byte_at_9000;
  };
  const std::vector<Case> cases = {
      {"dragon 32 default", {{"dragrom.dgn", rom_image(kDragon32Id)}}, {}, "", Architecture::Dragon32, 0x12},
      {"tandyrom when dragrom is missing", {{"tandyrom.dgn", rom_image(kCocoId)}}, {}, "", Architecture::TandyCoCo, 0x12},
      {"/T over a dragon image", {{"dragrom.dgn", rom_image(kDragon32Id)}, {"tandyrom.dgn", rom_image(kCocoId, 0x34)}},
       {"/T"}, "", Architecture::TandyCoCo, 0x34},
      {"/64 with a dragon 64 default reads nothing else", {{"dragrom.dgn", rom_image(kDragon64Id)}, {"d64rom.dgn", {0}}},
       {"/64"}, "", Architecture::Dragon64, 0x12},
      {"/32 over a dragon 64 image", {{"dragrom.dgn", rom_image(kDragon64Id)}, {"d32rom.dgn", rom_image(kDragon32Id, 0x56)}},
       {"/32"}, "", Architecture::Dragon32, 0x56},
      {"rom loads at $8000 whatever its header says", {{"dragrom.dgn", rom_image(kDragon32Id, 0x12, 0xA000)}}, {}, "",
       Architecture::Dragon32, 0x12},
      {"corrupt identification", {{"dragrom.dgn", rom_image(0x55)}, {"tandyrom.dgn", rom_image(kCocoId)}}, {"/T"},
       "ROM File Appears To Be Corrupt", Architecture::Dragon32, 0},
      {"/T without tandyrom", {{"dragrom.dgn", rom_image(kDragon32Id)}}, {"/T"}, "Error Reading TANDYROM.DGN",
       Architecture::Dragon32, 0},
      {"/64 without d64rom", {{"dragrom.dgn", rom_image(kDragon32Id)}}, {"/64"}, "Error Reading D64ROM.DGN",
       Architecture::Dragon32, 0},
      {"/32 without d32rom", {{"dragrom.dgn", rom_image(kCocoId)}}, {"/32"}, "Error Reading D32ROM.DGN",
       Architecture::Dragon32, 0},
      {"machine file of another machine", {{"dragrom.dgn", rom_image(kDragon32Id)}, {"d64rom.dgn", rom_image(kCocoId)}},
       {"/64"}, "ROM File Does Not Agree With Filename", Architecture::Dragon32, 0},
      {"wrong first byte", {{"dragrom.dgn", {0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}}, {},
       "Cannot Find ROM File", Architecture::Dragon32, 0},
      {"empty file", {{"dragrom.dgn", {}}}, {}, "Cannot Find ROM File", Architecture::Dragon32, 0},
      {"13-byte file", {{"dragrom.dgn", first_bytes(rom_image(kDragon32Id), 13)}}, {},
       "Cannot Find ROM File", Architecture::Dragon32, 0},
      {"raw dragon dump", {{"dragrom.dgn", rom_dump(kDragon32Id, 0x21)}}, {}, "", Architecture::Dragon32, 0x21},
      // Color BASIC 1.2 itself begins with $A1; a 16 KB dump is never read as a program file.
      {"raw coco dump starting with $A1", {{"tandyrom.dgn", [] { auto d = rom_dump(kCocoId, 0x43); d[0] = 0xA1; return d; }()}},
       {}, "", Architecture::TandyCoCo, 0x43},
      {"raw dump for /T", {{"dragrom.dgn", rom_image(kDragon32Id)}, {"tandyrom.dgn", rom_dump(kCocoId, 0x34)}}, {"/T"},
       "", Architecture::TandyCoCo, 0x34},
      {"one byte short of a dump is a program file", {{"dragrom.dgn", first_bytes(rom_dump(kDragon32Id), 0x3FFF)}}, {},
       "Cannot Find ROM File", Architecture::Dragon32, 0},

      // An image whose data stop before $BEC0 cannot say which machine it is for.
      {"file ending in its load address", {{"dragrom.dgn", first_bytes(rom_image(kDragon32Id), 14)}}, {},
       "ROM File Appears To Be Corrupt", Architecture::Dragon32, 0},
      {"header only", {{"dragrom.dgn", first_bytes(rom_image(kDragon32Id), 16)}}, {},
       "ROM File Appears To Be Corrupt", Architecture::Dragon32, 0},
      {"data ending below the identification byte",
       {{"dragrom.dgn", first_bytes(rom_image(kDragon32Id), 16 + 0x3EC0)}}, {}, "ROM File Appears To Be Corrupt",
       Architecture::Dragon32, 0},
      {"data ending at the identification byte", {{"dragrom.dgn", first_bytes(rom_image(kDragon32Id), 16 + 0x3EC1)}},
       {}, "", Architecture::Dragon32, 0x12},
      {"machine file ending below the identification byte",
       {{"dragrom.dgn", rom_image(kDragon64Id)}, {"d32rom.dgn", first_bytes(rom_image(kDragon32Id), 16)}}, {"/32"},
       "ROM File Appears To Be Corrupt", Architecture::Dragon32, 0},
  };
  // A fresh ScratchDirectory for each case, so files written by earlier cases are not present.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ScratchDirectory directory;
    for (const auto& [name, bytes] : c.files) write_file(name, bytes);
    const RunResult result = run(c.arguments);
    if (!c.fatal_message.empty()) {
      EXPECT_EQ(failure_line(result), fatal_line(c.fatal_message));
      continue;
    }
    // ASSERT stops this case before the bus checks, which would dereference a null address_space
    // after a failed start.
    ASSERT_FALSE(result.exited) << result.output;
    EXPECT_EQ(bus.architecture, c.machine);
    EXPECT_EQ(bus.address_space[0x9000], c.byte_at_9000);
    // Only Dragon32 runs without upper_ram, and only Dragon64 has a second ROM.
    EXPECT_EQ(bus.upper_ram != nullptr, c.machine != Architecture::Dragon32);
    EXPECT_EQ(bus.second_rom != nullptr, c.machine == Architecture::Dragon64);
  }
}

// The machine's own ROM is loaded over the default image, not into a cleared
// area: what the shorter second image does not reach keeps the first image's bytes.
TEST_F(StartupTest, MachineRomShorterThanTheDefaultLeavesTheRestInPlace) {
  std::vector<uint8_t> d32 = rom_image(kDragon32Id, 0x56);
  // 0x4000 - 0x100 = 0x3F00 data bytes cover $8000 to $BEFF, so the identification byte at $BEC0
  // is still present.
  d32.resize(d32.size() - 0x100);  // stops at $BEFF
  write_file("dragrom.dgn", rom_image(kDragon64Id, 0x12));
  write_file("d32rom.dgn", d32);
  ASSERT_FALSE(run({"/32"}).exited);
  EXPECT_EQ(bus.architecture, Architecture::Dragon32);
  EXPECT_EQ(bus.address_space[0xBEFF], 0x56);
  EXPECT_EQ(bus.address_space[0xBF00], 0x12);
  EXPECT_EQ(bus.address_space[0xBFFF], 0x12);
}

TEST_F(StartupTest, FilesAreFoundInTheCartridgeDirectoryFirstWithoutRegardToCase) {
  // Both names differ in case from dragrom.dgn. The cartrige/ copy (fill 0x22) must win over the
  // current-directory copy (0x11).
  write_file("DRAGROM.dgn", rom_image(kDragon32Id, 0x11));
  write_file("cartrige/DragRom.DGN", rom_image(kDragon32Id, 0x22));
  run({});
  EXPECT_EQ(bus.address_space[0x9000], 0x22);
}

TEST_F(StartupTest, RomInTheCurrentDirectoryIsUsedWhenTheCartridgeDirectoryLacksIt) {
  write_file("cartrige/other.dgn", rom_image(kDragon32Id, 0x22));
  write_file("Dragrom.Dgn", rom_image(kDragon32Id, 0x11));
  run({});
  EXPECT_EQ(bus.address_space[0x9000], 0x11);
}

TEST_F(StartupTest, Dragon64SecondRom) {
  write_file("dragrom.dgn", rom_image(kDragon64Id));
  std::vector<uint8_t> second(0x4000, 0x77);
  // The second ROM's data are 0x4000 bytes of 0x77 with load address $C000.
  write_file("CARTRIGE/d64rom2.dgn", program_file("SECOND  ", 0xC000, second));
  run({});
  EXPECT_TRUE(second_rom_loaded);
  EXPECT_EQ(bus.second_rom[0], 0x77);
  // The bytes at offsets 0x3FF0 and 0x3FF1 read '6' and '4' after start-up, although the file
  // holds 0x77 there; offset 0x3FF2 keeps the file's byte.
  EXPECT_EQ(bus.second_rom[0x3FF0], '6');
  EXPECT_EQ(bus.second_rom[0x3FF1], '4');
  EXPECT_EQ(bus.second_rom[0x3FF2], 0x77);
}

// A 32 KB dump holds both Dragon 64 ROMs: the first half at $8000, the second
// half the second ROM unless a d64rom2 of its own is there.
TEST_F(StartupTest, Dragon64DumpOfBothRoms) {
  // 0x8000 bytes: the first half carries the Dragon64 identification with fill 0x12, the second
  // half is 0x77.
  std::vector<uint8_t> both = rom_dump(kDragon64Id, 0x12);
  const std::vector<uint8_t> second(0x4000, 0x77);
  both.insert(both.end(), second.begin(), second.end());
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    std::vector<std::string> arguments;
    bool second_rom_loaded;
    uint8_t second_rom_byte;
  };
  const std::vector<Case> cases = {
      {"pair alone", {{"dragrom.dgn", both}}, {}, true, 0x77},
      {"pair with its own d64rom2", {{"dragrom.dgn", both}, {"d64rom2.dgn", rom_dump(0x55, 0x55)}}, {}, true, 0x55},
      {"pair as d64rom for /64", {{"dragrom.dgn", rom_dump(kDragon32Id)}, {"d64rom.dgn", both}}, {"/64"}, true, 0x77},
      {"16 KB dump alone has no second ROM", {{"dragrom.dgn", rom_dump(kDragon64Id)}}, {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ScratchDirectory directory;
    for (const auto& [name, bytes] : c.files) write_file(name, bytes);
    ASSERT_FALSE(run(c.arguments).exited);
    EXPECT_EQ(bus.architecture, Architecture::Dragon64);
    EXPECT_EQ(bus.address_space[0x9000], 0x12);
    EXPECT_EQ(second_rom_loaded, c.second_rom_loaded);
    EXPECT_EQ(bus.second_rom[0], c.second_rom_byte);
    if (c.second_rom_loaded) {
      EXPECT_EQ(bus.second_rom[0x3FF0], '6');
    }
  }
}

TEST_F(StartupTest, MissingMachineRomSaysWhereItLooked) {
  write_file("dragrom.dgn", rom_image(kDragon32Id));
  const RunResult result = run({"/T"});
  EXPECT_EQ(failure_line(result), fatal_line("Error Reading TANDYROM.DGN"));
  EXPECT_EQ(advice_line(result).rfind("orvelle: looked for tandyrom.dgn in CARTRIGE/ and in ", 0), 0u) << result.errors;
}

TEST_F(StartupTest, Dragon64RunsWithoutItsSecondRom) {
  write_file("dragrom.dgn", rom_image(kDragon64Id));
  const RunResult result = run({});
  EXPECT_FALSE(result.exited);
  EXPECT_FALSE(second_rom_loaded);
}

TEST_F(StartupTest, AnOversizedSecondRomIsCutToItsMemory) {
  write_file("dragrom.dgn", rom_image(kDragon64Id));
  // 0x5000 data bytes with load address 0. Only the first 0x4000 fit, so the last second-ROM byte
  // is 0x66.
  write_file("d64rom2.dgn", program_file("SECOND  ", 0, std::vector<uint8_t>(0x5000, 0x66)));
  ASSERT_FALSE(run({}).exited);
  EXPECT_TRUE(second_rom_loaded);
  EXPECT_EQ(bus.second_rom[0x3FFF], 0x66);
}

// The main ROM image fills $8000-$BFFF and no more.
TEST_F(StartupTest, AnOversizedRomImageStopsAtTheEndOfTheRom) {
  std::vector<uint8_t> image = rom_image(kDragon32Id);
  // The data become 0x8000 bytes, reaching $FFFF if nothing cut them, and the new half is filled
  // with 0x34.
  image.resize(16 + 0x8000, 0x34);
  write_file("dragrom.dgn", image);
  ASSERT_FALSE(run({}).exited);
  EXPECT_EQ(bus.address_space[0xBFFF], 0x12);
  // $C000 and $FF80 stay 0, so nothing past $BFFF was written.
  EXPECT_EQ(bus.address_space[0xC000], 0x00);
  EXPECT_EQ(bus.address_space[0xFF80], 0x00);
}

// A cartridge's data fill the part of memory its load address lies in (RAM
// $0000-$7FFF, ROM $8000-$BFFF, cartridge area $C000-$FEFF) and no more:
// what would run on into the ROM or the I/O page is dropped, and the
// recorded area ends where the data stopped.
TEST_F(StartupTest, AnOversizedCartridgeStopsAtTheEndOfItsArea) {
  struct Case {
    uint16_t load_address;
    size_t data_bytes;
    uint16_t area_end;
    uint16_t untouched;  // the first address past the area
    uint8_t untouched_value;
  };
  // Worked cases: $7000 + 0x2000 would end at $8FFF, but it stops at $7FFF, so $8000 keeps the ROM
  // fill 0x12. At $FF40 the area ends at $FF3F, below its start, so nothing is written.
  const Case cases[] = {
      {0xF000, 0x2000, 0xFEFF, 0xFF80, 0x00},
      {0xC000, 0x10000, 0xFEFF, 0xFF80, 0x00},
      {0x7000, 0x2000, 0x7FFF, 0x8000, 0x12},
      {0xA000, 0x4000, 0xBFFF, 0xC000, 0x00},
      {0xFF40, 0x10, 0xFF3F, 0xFF40, 0x00},  // the I/O page takes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.load_address);
    TearDown();
    SetUp();
    ScratchDirectory directory;
    write_file("dragrom.dgn", rom_image(kDragon32Id));
    write_file("big.dgn", program_file("BIGCART ", c.load_address, std::vector<uint8_t>(c.data_bytes, 0x99)));
    ASSERT_FALSE(run({"big"}).exited);
    // Skips the written-byte check when the area is empty, as in the $FF40 case.
    if (c.area_end >= c.load_address) {
      EXPECT_EQ(bus.address_space[c.area_end], 0x99);
    }
    EXPECT_EQ(bus.address_space[c.untouched], c.untouched_value);
    // Addresses are 16 bits, so data running past $FFFF would land at $0000.
    EXPECT_EQ(bus.address_space[0x0000], 0);  // nothing wrapped round to the bottom of memory
    EXPECT_EQ(cartridge_info.area_start, c.load_address);
    EXPECT_EQ(cartridge_info.area_end, c.area_end);
  }
}

// Start-up reads plain files only: a named pipe with no writer would hold it
// up for ever. (The alarm turns such a hang into a failure.)
TEST_F(StartupTest, ANamedPipeIsNoImage) {
  // dragrom.dgn exists but is a FIFO that no one writes to. Start-up must pass over it and take
  // tandyrom.dgn.
  ASSERT_EQ(mkfifo("dragrom.dgn", 0644), 0);
  write_file("tandyrom.dgn", rom_image(kCocoId));
  // If startup blocked, SIGALRM's default action would end the whole test program after 30
  // seconds.
  alarm(30);
  const RunResult result = run({});
  alarm(0);
  ASSERT_FALSE(result.exited) << result.output;
  EXPECT_EQ(bus.architecture, Architecture::TandyCoCo);
}

// area_end is area_start plus the data size, minus one. 8192 bytes at $C000 end at $DFFF, and no
// data gives $BFFF. With no cartridge the area is $C000 to $C000. The missing-cartridge warning
// ends in "/" because the current directory's path is absolute.
TEST_F(StartupTest, Cartridges) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* file;
    std::vector<uint8_t> bytes;
    std::string shown_name;
    uint16_t area_start, area_end;
    std::string warning;  // on standard error
  };
  const std::vector<Case> cases = {
      {"none", {}, nullptr, {}, "None", 0xC000, 0xC000, ""},
      {"default name", {}, "CARTRIGE/cartrige.dgn", program_file("MYCART  ", 0xC000, std::vector<uint8_t>(8192, 1)),
       "MYCART  ", 0xC000, 0xDFFF, ""},
      {"named", {"game.dgn"}, "GAME.DGN", program_file("GAMEROM1", 0xC000, {0x4C, 0x4B}), "GAMEROM1", 0xC000, 0xC001, ""},
      {"no data", {"empty"}, "empty.dgn", program_file("EMPTY   ", 0xC000, {}), "EMPTY   ", 0xC000, 0xBFFF, ""},
      {"missing named cartridge", {"absent"}, nullptr, {}, "None", 0xC000, 0xC000,
       "orvelle: no cartridge: found no program file absent.dgn in CARTRIGE/ and in /"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ScratchDirectory directory;
    write_file("dragrom.dgn", rom_image(kDragon32Id));
    if (c.file) write_file(c.file, c.bytes);
    const RunResult result = run(c.arguments);
    ASSERT_FALSE(result.exited);
    // An empty warning is a prefix of any string, so the next line is what checks that no warning
    // was printed.
    EXPECT_EQ(result.errors.rfind(c.warning, 0), 0u) << result.errors;
    EXPECT_EQ(result.errors.empty(), c.warning.empty()) << result.errors;
    // present follows from the shown name alone; "None" means no cartridge.
    EXPECT_EQ(cartridge_info.present, c.shown_name != "None");
    EXPECT_EQ(std::string(cartridge_info.name), c.shown_name);
    EXPECT_EQ(cartridge_info.area_start, c.area_start);
    EXPECT_EQ(cartridge_info.area_end, c.area_end);
  }
}

TEST_F(StartupTest, WipeClearsRamButNotTheIoPage) {
  // A Dragon64 image, so upper_ram exists and can be checked after /W.
  write_file("dragrom.dgn", rom_image(kDragon64Id));
  run({"/W"});
  EXPECT_EQ(bus.address_space[0x1234], 0);
  EXPECT_EQ(bus.upper_ram[0x7FFF], 0);
  // The service interface's signature bytes are in place.
  EXPECT_EQ(bus.address_space[0xFFEC], 0xFF);
  EXPECT_EQ(bus.address_space[0xFFED], 0xE0);
  EXPECT_EQ(bus.address_space[0xFFEE], 0x00);
  EXPECT_EQ(bus.address_space[0xFFEF], 0x00);
}

// A whole run: the ROM enables the field interrupt and idles; the safety stop
// presses F10 after 1000 fields and the run ends with the break line.
TEST_F(StartupTest, ARomRunsUntilTheKeyScriptPressesF10) {
  MiniAssembler program(0x8000);
  // LDS takes 4 bytes, LDA 2, STA 3, ANDCC 2 and BRA 2. That puts the irq label at $8000 + 13 =
  // $800D, the address the break line must show.
  program.emit({0x10, 0xCE, 0x7F, 0x00})  // LDS #$7F00
      .emit({0x86, 0x01})                  // LDA #1
      .emit({0xB7, 0xFF, 0x03})            // STA $FF03
      .emit({0x1C, 0xEF})                  // ANDCC #$EF
      .label("idle").branch(0x20, "idle")  // BRA idle
      .label("irq").emit({0x3B});          // RTI
  // The code replaces the first data bytes of a normal Dragon32 image, which keeps its
  // identification byte.
  std::vector<uint8_t> image = rom_image(kDragon32Id);
  constexpr size_t kHeader = 16;
  const std::vector<uint8_t> code = program.finish();
  std::copy(code.begin(), code.end(), image.begin() + kHeader);
  // Vectors are stored high byte first at their offset in the data, past the 16-byte header.
  const auto vector_at = [&](uint16_t addr, uint16_t target) {
    image[kHeader + addr - 0x8000] = static_cast<uint8_t>(target >> 8);
    image[kHeader + addr - 0x8000 + 1] = static_cast<uint8_t>(target);
  };
  // $BFF8 is the IRQ vector and $BFFE the reset vector, both inside the image's $8000-$BFFF range.
  vector_at(0xBFF8, program.address_of("irq"));
  vector_at(0xBFFE, 0x8000);
  write_file("dragrom.dgn", image);

  // Called again after the run, so a frontend left by this or an earlier test does not carry over.
  frontend_stop();
  // Set through the environment because start-up reads the field limit from ORVELLE_FIELDS. It is
  // removed afterwards so later tests run without a limit.
  setenv("ORVELLE_FIELDS", "1000", 1);
  char name[] = "orvelle";
  char* argv[] = {name};
  ExitTrap trap;
  testing::internal::CaptureStdout();
  int status = -1;
  try {
    // startup returns normally here. The run ends only when main_loop throws ProgramExit, and
    // status 0 is expected.
    startup(1, argv);
    main_loop();
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  const std::string output = testing::internal::GetCapturedStdout();
  unsetenv("ORVELLE_FIELDS");
  frontend_stop();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, fatal_line("Break @ 800D"));
}

}  // namespace
