// Whole screens against checked-in pictures: a small machine-code program
// run through the main loop draws the text screen with every character and
// semigraphics block in both colour sets, a two-colour graphics mode and a
// four-colour one; each screen is compared with the files in golden/.
// ORVELLE_UPDATE_GOLDEN=1 writes the files instead of comparing.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/address_space.h"
#include "core/cpu_decode.h"
#include "core/cpu_state.h"
#include "core/machine_config.h"
#include "core/main_loop.h"
#include "hardware/io_page.h"
#include "hardware/video_display.h"
#include "platform/bios.h"
#include "platform/pc_screen.h"
#include "platform/screen_dump.h"
#include "platform/sdl_frontend.h"
#include "support/test_support.h"
#include "core/machine.h"
#include "support/fresh_machine.h"

namespace {

const std::filesystem::path kGoldenDirectory = std::filesystem::path(__FILE__).parent_path() / "golden";

// Machine code with backward branches resolved from their target.
struct Program {
  uint16_t origin;
  std::vector<uint8_t> code;
  uint16_t here() const { return static_cast<uint16_t>(origin + code.size()); }
  void emit(std::initializer_list<uint8_t> bytes) { code.insert(code.end(), bytes); }
  void branch_back(uint8_t opcode, uint16_t target) {
    emit({opcode, static_cast<uint8_t>(target - (here() + 2))});
  }
  void call(uint16_t target) { emit({0xBD, static_cast<uint8_t>(target >> 8), static_cast<uint8_t>(target)}); }
  void store_a(uint16_t addr) { emit({0xB7, static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr)}); }
};

constexpr uint16_t kDelay = 0x3000;

// About seven fields: long enough for the display's check to catch up.
Program delay_routine() {
  Program p{kDelay, {}};
  p.emit({0x10, 0x8E, 0x40, 0x00});  // LDY #$4000
  const uint16_t loop = p.here();
  p.emit({0x31, 0x3F});              // LEAY -1,Y
  p.branch_back(0x26, loop);         // BNE loop
  p.emit({0x39});                    // RTS
  return p;
}

struct Stage {
  const char* name;
  uint16_t done_at;  // the program counter once the stage has been shown
};

Program drawing_program(std::vector<Stage>& stages) {
  Program p{0x2000, {}};
  // PIA 1 port B: bits 7-3 outputs (the VDG control), then the data register.
  p.emit({0x86, 0xFF}), p.store_a(0xFF22);
  p.emit({0x86, 0x04}), p.store_a(0xFF23);
  p.store_a(0xFFC9);  // SAM display offset $0400
  p.emit({0x4F}), p.store_a(0xFF22);  // CLRA: text, colour set 0

  // Every byte $00-$FF from the top left, then normal spaces.
  p.emit({0x8E, 0x04, 0x00});  // LDX #$0400
  uint16_t loop = p.here();
  p.emit({0xA7, 0x80, 0x4C});  // STA ,X+ / INCA
  p.branch_back(0x26, loop);   // BNE
  p.emit({0x86, 0x60});        // LDA #$60
  loop = p.here();
  p.emit({0xA7, 0x80, 0x8C, 0x06, 0x00});  // STA ,X+ / CMPX #$0600
  p.branch_back(0x26, loop);
  p.call(kDelay);
  stages.push_back({"text", p.here()});

  p.emit({0x86, 0x08}), p.store_a(0xFF22);  // colour set 1
  p.call(kDelay);
  stages.push_back({"text_css1", p.here()});

  // SAM mode 6 at $0600, RG6 with colour set 1: a checkerboard of 8-line, 256-pixel blocks.
  p.store_a(0xFFC3), p.store_a(0xFFC5), p.store_a(0xFFC7);
  p.emit({0x86, 0xF8}), p.store_a(0xFF22);
  p.emit({0x8E, 0x06, 0x00});  // LDX #$0600
  loop = p.here();
  p.emit({0x1F, 0x10});              // TFR X,D
  p.emit({0x48, 0x48, 0x48, 0x48});  // LSLA x4: row bit 3 to bit 4
  p.emit({0x34, 0x04, 0xA8, 0xE0});  // PSHS B / EORA ,S+: column bit 4
  p.emit({0x84, 0x10});              // ANDA #$10
  p.emit({0x44, 0x44, 0x44, 0x44, 0x40});  // LSRA x4 / NEGA: $00 or $FF
  p.emit({0xA7, 0x80, 0x8C, 0x1E, 0x00});  // STA ,X+ / CMPX #$1E00
  p.branch_back(0x26, loop);
  p.call(kDelay);
  stages.push_back({"rg6", p.here()});

  // SAM mode 4, CG3 with colour set 0: four colour bars.
  p.store_a(0xFFC2);
  p.emit({0x86, 0xC0}), p.store_a(0xFF22);
  p.emit({0x8E, 0x06, 0x00});  // LDX #$0600
  loop = p.here();
  const uint16_t table_at = 0x2F00;
  p.emit({0x1F, 0x10, 0xC4, 0x18, 0x54, 0x54, 0x54});  // TFR X,D / ANDB #$18 / LSRB x3
  p.emit({0xCE, table_at >> 8, table_at & 0xFF});       // LDU #table
  p.emit({0xA6, 0xC5});                                 // LDA B,U
  p.emit({0xA7, 0x80, 0x8C, 0x12, 0x00});               // STA ,X+ / CMPX #$1200
  p.branch_back(0x26, loop);
  p.call(kDelay);
  stages.push_back({"cg3", p.here()});
  p.branch_back(0x20, p.here());  // BRA *
  return p;
}

constexpr uint8_t kColourBars[4] = {0x00, 0x55, 0xAA, 0xFF};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

Picture screen_picture(const BitmapFont* font) {
  Picture picture;
  if (pc_screen.kind == ScreenKind::Graphics) {
    picture.width = kGraphicsWidth;
    picture.height = kGraphicsHeight;
    for (const auto& row : pc_screen.pixels)
      for (uint8_t index : row) {
        const Rgb colour = ega_colour(pc_screen.palette[index % kPaletteEntries]);
        picture.rgb.insert(picture.rgb.end(), {colour.red, colour.green, colour.blue});
      }
    return picture;
  }
  // The text screen as the window shows it.
  std::vector<uint32_t> pixels(kPictureWidth * kPictureHeight);
  render_pc_screen(pc_screen, *font, {false, true}, pixels.data());
  picture.width = kPictureWidth;
  picture.height = kPictureHeight;
  for (uint32_t pixel : pixels)
    picture.rgb.insert(picture.rgb.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)});
  return picture;
}

bool write_png(const Picture& picture, const std::filesystem::path& path) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return written;
}

Picture read_png(const std::filesystem::path& path) {
  Picture picture;
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
  } else {
    picture.rgb.clear();
  }
  png_image_free(&image);
  return picture;
}

class DisplayGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_machine();
    display = DisplayState{};
    bios_reset();
    text_screen_init();
    display_init(true);
  }
  void TearDown() override { machine = Machine{}; }
  static void load(const Program& program) {
    for (size_t k = 0; k < program.code.size(); ++k) bus.address_space[program.origin + k] = program.code[k];
  }
  // Runs the main loop until the program counter reaches addr.
  static bool run_until(uint16_t addr) {
    for (long pass = 0; pass < 20'000'000; ++pass) {
      if (cpu.pc == addr) return true;
      main_loop_pass();
    }
    return false;
  }
};

TEST_F(DisplayGoldenTest, ScreensMatchTheCheckedInPictures) {
  BitmapFont font;
  std::string font_error;
  if (!load_psf_font(kConsoleFontPath, font, font_error)) GTEST_SKIP() << font_error;
  std::vector<Stage> stages;
  const Program program = drawing_program(stages);
  load(program);
  load(delay_routine());
  for (int k = 0; k < 4; ++k) bus.address_space[0x2F00 + k] = kColourBars[k];
  cpu.s = 0x7F00;
  cpu.i = cpu.f = 1;
  cpu.pc = program.origin;
  const bool update = std::getenv("ORVELLE_UPDATE_GOLDEN") != nullptr;

  for (const Stage& stage : stages) {
    ASSERT_TRUE(run_until(stage.done_at)) << stage.name << ": the program never got there";
    const std::filesystem::path png = kGoldenDirectory / (std::string(stage.name) + ".png");
    const Picture actual = screen_picture(&font);
    if (pc_screen.kind == ScreenKind::Text) {
      const std::filesystem::path text = kGoldenDirectory / (std::string(stage.name) + ".txt");
      if (update) {
        ASSERT_TRUE(write_screen_text(pc_screen, text.string()));
      }
      const std::vector<uint8_t> expected = read_file(text);
      const std::string shown = screen_text(pc_screen);
      EXPECT_EQ(std::string(expected.begin(), expected.end()), shown) << stage.name;
    }
    if (update) {
      ASSERT_TRUE(write_png(actual, png));
    }
    const Picture expected = read_png(png);
    ASSERT_FALSE(expected.rgb.empty()) << "cannot read " << png;
    const bool same = expected.width == actual.width && expected.height == actual.height && expected.rgb == actual.rgb;
    if (!same) {
      const std::filesystem::path shown = std::filesystem::current_path() / (std::string(stage.name) + ".actual.png");
      write_png(actual, shown);
      ADD_FAILURE() << stage.name << ": the screen differs from " << png << "; it is in " << shown;
    }
  }
}

}  // namespace
