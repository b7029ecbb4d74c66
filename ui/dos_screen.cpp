#include "ui/dos_screen.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "core/machine.h"
#include "hardware/keyboard.h"
#include "hardware/video_display.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/dos_shell.h"
#include "platform/frontend.h"
#include "ui/manual.h"
#include "ui/text_viewer.h"

namespace {

constexpr const char* kListingFile = "orv.tmp";
constexpr int kListingColour = 4;  // red on light grey

struct Listing {
  const char* directory;  // DOS path, matched without regard to case
  const char* title;
};
constexpr Listing kListings[] = {
    {"CASSETTE\\GAMES", "\xFE\xFE GAMES DIRECTORY \xFE\xFE"},
    {"CASSETTE\\ARCHIVE", "\xFE\xFE ARCHIVE DIRECTORY \xFE\xFE"},
    {"CASSETTE", "\xFE\xFE WORKSPACE/SCRATCH DIRECTORY \xFE\xFE"},
};
static_assert(std::size(kListings) == kDosShell, "one listing for each directory key");

constexpr size_t kShortestNameColumn = 12;
constexpr size_t kLongestNameColumn = 40;

size_t name_column_width(const std::vector<DosFileEntry>& files) {
  size_t width = kShortestNameColumn;
  for (const DosFileEntry& file : files) width = std::max(width, file.name.size());
  return std::min(width, kLongestNameColumn);
}

// One line a file: name, size, and the date and time it was last written.
void write_file_line(FILE* out, const DosFileEntry& file, size_t name_width) {
  const time_t modified = static_cast<time_t>(file.modified);
  tm local = {};
  localtime_r(&modified, &local);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d  %H:%M", &local);
  std::fprintf(out, " %-*s %12" PRIu64 "  %s\n", static_cast<int>(name_width), file.name.c_str(), file.size, when);
}

// The listing of a cassette directory's .CAS files, in a layout like DOS's
// DIR, built here from what the directory holds.
bool write_listing(const char* directory, const char* path) {
  FILE* out = dos_open(path, "wb");
  if (!out) return false;
  std::vector<DosFileEntry> files;
  const bool found = dos_find_files(directory, ".CAS", files);
  std::fprintf(out, "\n Directory of %s\n\n", dos_resolve_path(directory).c_str());
  if (!found) {
    std::fprintf(out, " The directory does not exist.\n");
  } else {
    const size_t width = name_column_width(files);
    uint64_t bytes = 0;
    for (const DosFileEntry& file : files) {
      write_file_line(out, file, width);
      bytes += file.size;
    }
    std::fprintf(out, "%s %8zu file(s) %12" PRIu64 " bytes\n", files.empty() ? "" : "\n", files.size(), bytes);
  }
  return std::fclose(out) == 0;
}

void show_listing(const Listing& listing) {
  // Whatever could be written is shown; a file that cannot be opened is not.
  write_listing(listing.directory, kListingFile);
  view_text_file(kListingFile, listing.title, kListingColour);
  console_set_cursor_shape(CursorShape::None);
  dos_remove(kListingFile);
}

void discard_waiting_keys() {
  while (bios_key_buffered()) bios_read_key();
}

void say_and_wait(const char* message) {
  console_print("\n\r\n\r%s\n\rPress a key to return to ORVELLE.", message);
  bios_read_key();
}

// The user's shell in the terminal ORVELLE was started from; the window
// says where it is meanwhile.
void run_shell() {
  console_set_cursor_shape(CursorShape::Underline);
  if (!dos_shell_terminal()) {
    say_and_wait("There is no terminal to run a shell in: ORVELLE was not started from one.");
    return;
  }
  console_set_attribute(0x08);  // dark grey
  console_print("\n\rType EXIT to return to ORVELLE.");
  console_set_attribute(0x07);
  std::printf("\nType EXIT to return to ORVELLE.\n");
  const ShellOutcome outcome = dos_run_shell();
  discard_waiting_keys();  // typed into the window meanwhile: not for the emulated machine
  if (outcome == ShellOutcome::NoTerminal) say_and_wait("The terminal would not let the shell run.");
  if (outcome == ShellOutcome::CouldNotStart) say_and_wait("The shell could not be started.");
}

// The keys that opened the screen (F4 or F10 with a modifier) must be up
// before the keyboard handler comes out, or the BIOS would see them.
void wait_for_command_keys_up() {
  constexpr uint8_t kScanF4 = kScanF1 + 3;
  for (;;) {
    while (key_down(kScanF4)) pc_poll();
    if (!key_down(kScanF10)) break;
    pc_poll();
  }
  constexpr int kModifiers[] = {kScanLeftAlt, kScanRightAlt, kScanLeftShift, kScanRightShift, kScanLeftCtrl, kScanRightCtrl};
  for (int modifier : kModifiers)
    while (key_down(modifier)) pc_poll();
}

void wait_for_shift_keys_up() {
  constexpr uint8_t kShiftKeys = kShiftRight | kShiftLeft | kShiftCtrl | kShiftAlt;
  while (bios_shift_state() & kShiftKeys) pc_poll();
}

}  // namespace

void dos_screen(int which) {
  const bool hooked = key_hook_active;
  if (hooked) {
    wait_for_command_keys_up();
    remove_key_hook();
  }
  display_leave();
  console_text_mode(80);
  console_set_cursor_shape(CursorShape::None);
  if (which >= kGamesDirectory && which < kDosShell) show_listing(kListings[which]);
  if (which == kDosShell) run_shell();
  if (which == kManual) view_manual();
  wait_for_shift_keys_up();
  if (hooked) install_key_hook();
  display_return();
}
