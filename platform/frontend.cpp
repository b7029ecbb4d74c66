#include "platform/frontend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/headless_frontend.h"
#include "platform/keyboard_port.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPresentInterval = std::chrono::microseconds(1000000 / 60);

// What one kind of frontend does; present is empty for one with nothing to show.
struct FrontendOps {
  void (*start)();
  void (*pump_input)();
  void (*present)();
  void (*stop)();
};

constexpr FrontendOps kHeadless = {headless_start, headless_pump_input, nullptr, headless_stop};

struct FrontendState {
  const FrontendOps* ops = nullptr;
  Clock::time_point last_present = {};
};

FrontendState frontend;

// The window frontend ("sdl") is not built yet; until it is, it runs headless too.
const FrontendOps* chosen_frontend() {
  const char* choice = std::getenv("ORVELLE_FRONTEND");
  const bool known = !choice || std::strcmp(choice, "headless") == 0 || std::strcmp(choice, "sdl") == 0;
  if (!known) std::fprintf(stderr, "ORVELLE_FRONTEND: no frontend called \"%s\"; running headless\n", choice);
  return &kHeadless;
}

void present_when_due() {
  if (!frontend.ops->present) return;
  const Clock::time_point now = Clock::now();
  if (now - frontend.last_present < kPresentInterval) return;
  frontend.last_present = now;
  frontend.ops->present();
}

}  // namespace

void frontend_start() {
  if (frontend.ops) return;
  frontend.ops = chosen_frontend();
  frontend.ops->start();
}

void pc_poll() {
  if (!frontend.ops) return;
  keyboard_tick();
  frontend.ops->pump_input();
  present_when_due();
}

void frontend_stop() {
  if (!frontend.ops) return;
  frontend.ops->stop();
  frontend = FrontendState{};
}
