#include "platform/headless_frontend.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/key_script.h"
#include "platform/machine_picture.h"
#include "platform/mouse.h"
#include "platform/pc_screen.h"
#include "platform/process.h"
#include "platform/screen_dump.h"
#include "platform/settings.h"

namespace {

constexpr long kMostFields = INT_MAX;

// Polls with no field point between them mean that emulated time stands
// still (the debug monitor or one of the emulator's screens waits for a key);
// so many of them count as a field, so that the limit comes all the same. A
// running machine polls far fewer times a field.
constexpr long kStalledPollsPerField = 5000;

struct HeadlessFrontend {
  KeyScript keys;
  long fields = 0;
  long polls_since_field = 0;
  long field_limit = -1;  // none
};

HeadlessFrontend headless;

// The signal that asked the run to end, 0 while none has.
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void note_stop_signal(int signal) { stop_signal = signal; }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void set_stop_signal_handler(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

// Ends the run on the emulator's own exit path; the signal handler only notes it.
void stop_when_signalled() {
  if (stop_signal == 0) return;
  std::fprintf(stderr, "orvelle: ended by signal %d\n", static_cast<int>(stop_signal));
  stop_signal = 0;
  pc_stop_run();
}

void dump_screen(const std::string& name) {
  if (write_screen_dump(pc_screen, name).empty()) std::fprintf(stderr, "ORVELLE_KEYS: cannot write the screen to %s\n", name.c_str());
}

// The machine's picture as NAME.png; while the PC screen shows the emulator's
// own screens there is none, and the PC screen is dumped in its place.
void write_picture(const std::string& name) {
  const auto picture = std::make_unique<MachinePicture>();
  if (!machine_picture_take(*picture)) {
    dump_screen(name);
    return;
  }
  if (!write_machine_picture_png(*picture, name + ".png"))
    std::fprintf(stderr, "ORVELLE_KEYS: cannot write the picture to %s.png\n", name.c_str());
}

bool read_key_script(std::string& error) {
  const char* text = std::getenv("ORVELLE_KEYS");
  if (!text) return true;
  if (key_script_parse(text, headless.keys, error)) return true;
  error = "ORVELLE_KEYS: " + error;
  return false;
}

bool read_field_limit(std::string& error) {
  const char* text = std::getenv("ORVELLE_FIELDS");
  if (!text) return true;
  if (parse_setting_number(text, 0, kMostFields, headless.field_limit)) return true;
  error = std::string("ORVELLE_FIELDS: \"") + text + "\" is not a number of fields from 0 to " +
          std::to_string(kMostFields);
  return false;
}

// A script cut short by the limit must not pass for one that ran to its end.
void report_unfinished_script() {
  if (key_script_finished(headless.keys)) return;
  std::fprintf(stderr, "orvelle: ORVELLE_FIELDS=%ld ended the run with %zu of %zu key script steps left\n",
               headless.field_limit, headless.keys.steps.size() - headless.keys.next, headless.keys.steps.size());
}

void count_field() {
  ++headless.fields;
  if (headless.field_limit >= 0 && headless.fields >= std::max(headless.field_limit, 1L)) {
    report_unfinished_script();
    pc_stop_run();
  }
}

}  // namespace

bool headless_start(std::string& error) {
  headless = HeadlessFrontend{};
  if (!read_key_script(error) || !read_field_limit(error)) {
    headless = HeadlessFrontend{};
    return false;
  }
  // The machine has a mouse when the script uses one.
  mouse_install(key_script_uses_mouse(headless.keys));
  stop_signal = 0;
  set_stop_signal_handler(note_stop_signal);
  return true;
}

void headless_field() {
  headless.polls_since_field = 0;
  stop_when_signalled();
  count_field();
}

void headless_pump_input() {
  if (++headless.polls_since_field >= kStalledPollsPerField) {
    headless.polls_since_field = 0;
    count_field();
  }
  stop_when_signalled();
  key_script_run_poll(headless.keys, dump_screen, write_picture);
}

void headless_stop() {
  set_stop_signal_handler(SIG_DFL);
  headless = HeadlessFrontend{};
}
