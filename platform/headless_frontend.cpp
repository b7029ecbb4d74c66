#include "platform/headless_frontend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/key_script.h"
#include "platform/mouse.h"
#include "platform/pc_screen.h"
#include "platform/screen_dump.h"

namespace {

constexpr PcKey kF10 = {0x44, false};

struct HeadlessFrontend {
  KeyScript keys;
  KeyScript stop_press;  // F10, once the field limit is reached
  long fields = 0;
  long field_limit = -1;  // none
};

HeadlessFrontend headless;

void dump_screen(const std::string& name) {
  if (write_screen_dump(pc_screen, name).empty()) std::fprintf(stderr, "ORVELLE_KEYS: cannot write the screen to %s\n", name.c_str());
}

void read_key_script() {
  const char* text = std::getenv("ORVELLE_KEYS");
  if (!text) return;
  std::string error;
  if (!key_script_parse(text, headless.keys, error)) std::fprintf(stderr, "ORVELLE_KEYS: %s; the key script is ignored\n", error.c_str());
}

void read_field_limit() {
  const char* text = std::getenv("ORVELLE_FIELDS");
  if (!text) return;
  char* end = nullptr;
  const long limit = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || limit < 0) {
    std::fprintf(stderr, "ORVELLE_FIELDS: \"%s\" is not a number of fields; no limit is set\n", text);
    return;
  }
  headless.field_limit = limit;
}

}  // namespace

void headless_start() {
  headless = HeadlessFrontend{};
  read_key_script();
  read_field_limit();
  // The machine has a mouse when the script uses one.
  mouse_install(key_script_uses_mouse(headless.keys));
}

void headless_field() {
  ++headless.fields;
  if (headless.field_limit >= 0 && headless.fields == std::max(headless.field_limit, 1L)) {
    key_script_add_keystroke(headless.stop_press, {}, kF10);
  }
}

void headless_pump_input() {
  key_script_run_poll(headless.keys, dump_screen);
  key_script_run_poll(headless.stop_press, dump_screen);
}

void headless_stop() { headless = HeadlessFrontend{}; }
