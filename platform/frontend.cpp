#include "platform/frontend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/audio.h"
#include "platform/headless_frontend.h"
#include "platform/keyboard_port.h"
#include "platform/process.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_frontend.h"
#include "platform/settings.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPresentInterval = std::chrono::microseconds(1000000 / 60);
constexpr auto kFieldTime = std::chrono::milliseconds(20);
// No field for this long (or three fields' time at a slow speed): the machine
// is waiting for a key in a loop of pc_poll calls.
constexpr auto kIdleAfter = std::chrono::milliseconds(50);
// Running late by more than this, pacing starts afresh rather than racing to catch up.
constexpr auto kMaxLag = std::chrono::milliseconds(100);
constexpr double kRealMachineHz = 890000.0;  // 17800 cycles per 20 ms field

// What one kind of frontend does; present is empty for one with nothing to
// show, and wait_for_input for one that cannot wait.
struct FrontendOps {
  bool (*start)(std::string& error);
  void (*pump_input)(int wait_ms);
  void (*field)();  // told of each field point before its pump; may be empty
  void (*present)();
  void (*stop)();
  // A window: paced by default, sleeps in key waits, and takes its events
  // at most once a millisecond while the machine runs (the ROM's keyboard
  // poll asks for them far more often).
  bool is_window;
  const AudioSink* audio;  // none: nullptr
};

bool start_headless(std::string& error) { return headless_start(error); }
void pump_headless(int) { headless_pump_input(); }

constexpr FrontendOps kHeadless = {start_headless, pump_headless, headless_field, nullptr, headless_stop, false, nullptr};
constexpr FrontendOps kWindow = {sdl_start, sdl_pump_input, nullptr, sdl_present, sdl_stop, true, &kSdlAudioSink};
constexpr auto kRunningPumpInterval = std::chrono::milliseconds(1);

struct Pacing {
  bool paced = false;
  double percent = 100.0;
  Clock::time_point due = {};  // when the emulated time run so far is due
  Clock::duration idle_after = kIdleAfter;
};

struct FrontendState {
  const FrontendOps* ops = nullptr;
  Clock::time_point last_present = {};
  Clock::time_point last_field = {};  // none yet: the epoch
  Clock::time_point last_idle_poll = {};
  Clock::time_point last_pump = {};
  Clock::time_point keyboard_clock = {};  // the window's typematic: real time counted up to here
  Pacing pacing;
};

FrontendState frontend;

// ORVELLE_FRONTEND, or the window; nullptr, with the reason in error, when
// neither can be had. A run nobody can see would never end.
const FrontendOps* chosen_frontend(std::string& error) {
  const char* choice = std::getenv("ORVELLE_FRONTEND");
  if (!choice) {
    if (sdl_display_available()) return &kWindow;
    error = "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
            "ORVELLE_FRONTEND=headless runs without one";
    return nullptr;
  }
  if (std::strcmp(choice, "sdl") == 0) return &kWindow;
  if (std::strcmp(choice, "headless") == 0) return &kHeadless;
  error = std::string("ORVELLE_FRONTEND: \"") + choice + "\" is neither sdl nor headless";
  return nullptr;
}

bool read_speed(std::string& error) {
  frontend.pacing = Pacing{};
  frontend.pacing.paced = frontend.ops->is_window;
  const char* text = std::getenv("ORVELLE_SPEED");
  if (!text) return true;
  if (std::strcmp(text, "max") == 0) {
    frontend.pacing.paced = false;
    return true;
  }
  long percent = 0;
  if (!parse_setting_number(text, 1, 100000, percent)) {
    error = std::string("ORVELLE_SPEED: \"") + text + "\" is neither max nor a percentage from 1 to 100000";
    return false;
  }
  frontend.pacing.paced = true;
  frontend.pacing.percent = static_cast<double>(percent);
  const auto three_fields = std::chrono::duration_cast<Clock::duration>(3 * kFieldTime * 100.0 / frontend.pacing.percent);
  frontend.pacing.idle_after = std::max<Clock::duration>(kIdleAfter, three_fields);
  return true;
}

// Sound is played only in step with the picture: sped up or slowed down it
// would be stretched, or pile up or run dry.
const AudioSink* audio_sink() {
  const Pacing& pacing = frontend.pacing;
  return pacing.paced && pacing.percent == 100.0 ? frontend.ops->audio : nullptr;
}

// Sleeps until the cycles are due at the set speed.
void pace(uint32_t cycles) {
  Pacing& pacing = frontend.pacing;
  if (!pacing.paced) return;
  const Clock::time_point now = Clock::now();
  if (pacing.due < now - kMaxLag) pacing.due = now;
  const double seconds = cycles / (kRealMachineHz * pacing.percent / 100.0);
  pacing.due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  if (pacing.due > now) std::this_thread::sleep_until(pacing.due);
}

void present_when_due() {
  if (!frontend.ops->present) return;
  const Clock::time_point now = Clock::now();
  if (now - frontend.last_present < kPresentInterval) return;
  frontend.last_present = now;
  frontend.ops->present();
}

// The window's keys repeat in real time, whatever the speed.
void advance_keyboard_clock_in_real_time() {
  const Clock::time_point now = Clock::now();
  if (frontend.keyboard_clock == Clock::time_point{}) frontend.keyboard_clock = now;
  const auto elapsed = std::chrono::floor<std::chrono::milliseconds>(now - frontend.keyboard_clock);
  frontend.keyboard_clock += elapsed;
  keyboard_advance_clock(static_cast<int>(std::min<long long>(elapsed.count(), kRepeatDelayMs)));
}

void pump(int wait_ms) {
  frontend.ops->pump_input(wait_ms);
  frontend.last_pump = Clock::now();
  if (frontend.ops->is_window) advance_keyboard_clock_in_real_time();
}

}  // namespace

void frontend_start() {
  if (frontend.ops) return;
  std::string error;
  frontend.ops = chosen_frontend(error);
  const bool started = frontend.ops && read_speed(error) && frontend.ops->start(error);
  if (!started) {
    std::fprintf(stderr, "orvelle: %s\n", error.c_str());
    frontend.ops = nullptr;
    pc_exit(1);
  }
  audio_start(audio_sink());
}

void pc_poll() {
  if (!frontend.ops) return;
  const Clock::time_point now = Clock::now();
  const bool idle = now - frontend.last_field > frontend.pacing.idle_after;
  if (!idle && frontend.ops->is_window && now - frontend.last_pump < kRunningPumpInterval) return;
  int wait_ms = 0;
  if (idle && frontend.ops->is_window) {
    const auto next_tick = frontend.last_idle_poll + kFieldTime;
    if (next_tick > now) wait_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next_tick - now).count());
    frontend.last_idle_poll = now + std::chrono::milliseconds(wait_ms);
  }
  // A script's keyboard repeats in fields; while no field comes it counts polls.
  if (idle && !frontend.ops->is_window) keyboard_tick();
  pump(wait_ms);
  present_when_due();
}

void pc_field(uint32_t cycles) {
  if (!frontend.ops) return;
  pace(cycles);
  frontend.last_field = Clock::now();
  if (!frontend.ops->is_window) keyboard_tick();
  if (frontend.ops->field) frontend.ops->field();
  pump(0);
  present_when_due();
}

void frontend_stop() {
  if (!frontend.ops) return;
  audio_stop();
  frontend.ops->stop();
  frontend = FrontendState{};
}
