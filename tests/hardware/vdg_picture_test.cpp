// The machine's own picture. A small program run by the main loop shows the
// text screen with every byte (all 64 characters in both video forms, the 16
// semigraphics blocks in all 8 colours), each of the eight graphics modes in
// both colour sets and a two-dot test pattern for the artifact colours; each
// picture is compared with a checked-in PNG in golden/.
// ORVELLE_UPDATE_GOLDEN=1 writes the files instead of comparing.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/main_loop.h"
#include "core/memory_map.h"
#include "hardware/vdg_font.h"
#include "hardware/vdg_picture.h"
#include "hardware/video_display.h"
#include "platform/bios.h"
#include "platform/machine_picture.h"
#include "support/fresh_machine.h"
#include "support/mini_assembler.h"

namespace {

const std::filesystem::path kGoldenDirectory = std::filesystem::path(__FILE__).parent_path() / "golden";

constexpr uint16_t kProgram = 0x2000;
constexpr uint16_t kScreen = 0x0600;  // text and graphics alike
constexpr uint16_t kStack = 0x7F00;

// One picture the program shows: the SAM mode and VDG byte it sets, and how
// it fills the screen.
// EveryByte and AddressLowByte store the same bytes: byte n of the screen
// holds n modulo 256; the text screen shows $00-$FF twice.
enum class Fill { EveryByte, AddressLowByte, ArtifactBars };
struct Stage {
  const char* name;
  uint8_t sam_mode;
  uint8_t vdg;
  Fill fill;
};

constexpr Stage kStages[] = {
    {"text", 0, 0x00, Fill::EveryByte},
    {"text_css1", 0, 0x08, Fill::EveryByte},
    {"cg1", 1, 0x80, Fill::AddressLowByte},  {"cg1_css1", 1, 0x88, Fill::AddressLowByte},
    {"rg1", 1, 0x90, Fill::AddressLowByte},  {"rg1_css1", 1, 0x98, Fill::AddressLowByte},
    {"cg2", 2, 0xA0, Fill::AddressLowByte},  {"cg2_css1", 2, 0xA8, Fill::AddressLowByte},
    {"rg2", 3, 0xB0, Fill::AddressLowByte},  {"rg2_css1", 3, 0xB8, Fill::AddressLowByte},
    {"cg3", 4, 0xC0, Fill::AddressLowByte},  {"cg3_css1", 4, 0xC8, Fill::AddressLowByte},
    {"rg3", 5, 0xD0, Fill::AddressLowByte},  {"rg3_css1", 5, 0xD8, Fill::AddressLowByte},
    {"cg6", 6, 0xE0, Fill::AddressLowByte},  {"cg6_css1", 6, 0xE8, Fill::AddressLowByte},
    {"rg6", 6, 0xF0, Fill::AddressLowByte},  {"rg6_css1", 6, 0xF8, Fill::AddressLowByte},
    {"artifacts", 6, 0xF8, Fill::ArtifactBars},
};

// Bands of 24 lines in the 256-dot mode: black, the two one-dot-in-two
// patterns, white, and mixtures.
constexpr uint8_t kArtifactBands[8] = {0x00, 0xAA, 0x55, 0xFF, 0xCC, 0x33, 0xA5, 0x0F};

// Sets each SAM video bit: $FFC0/$FFC1 clear/set V0, and so on.
void set_sam_mode(MiniAssembler& a, uint8_t mode) {
  for (int bit = 0; bit < 3; ++bit) {
    const uint16_t addr = static_cast<uint16_t>(0xFFC0 + 2 * bit + (mode >> bit & 1));
    a.emit({0xB7, static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr)});  // STA addr
  }
}

void fill_screen(MiniAssembler& a, const Stage& stage, int index) {
  const std::string loop = "fill" + std::to_string(index);
  a.emit({0x8E, kScreen >> 8, kScreen & 0xFF});  // LDX #screen
  a.label(loop);
  a.emit({0x1F, 0x10});  // TFR X,D: B is the byte's place in the screen, modulo 256
  if (stage.fill == Fill::ArtifactBars) {
    // A band of 24 lines is three 256-byte pages: B = table[(A - page of screen) / 3].
    a.emit({0x80, kScreen >> 8});  // SUBA #page of screen
    a.emit({0x1F, 0x89});          // TFR A,B
    a.emit({0x86, 0x56, 0x3D});    // LDA #86 / MUL: A = B * 86 / 256, which is B / 3 for B below 24
    a.emit({0x1F, 0x89});          // TFR A,B
    a.emit({0xCE, 0x30, 0x00});    // LDU #$3000: the band table
    a.emit({0xE6, 0xC5});          // LDB B,U
  }
  a.emit({0xE7, 0x80});        // STB ,X+
  a.emit({0x8C, 0x1E, 0x00});  // CMPX #$1E00
  a.branch(0x26, loop);        // BNE loop
}

// The program: each stage sets its mode, fills the screen and reaches its
// label, where the test takes the picture.
MiniAssembler stage_program() {
  MiniAssembler a(kProgram);
  a.emit({0x86, 0xFF, 0xB7, 0xFF, 0x22});  // LDA #$FF / STA $FF22: PIA 1 port B all outputs
  a.emit({0x86, 0x04, 0xB7, 0xFF, 0x23});  // LDA #$04 / STA $FF23: then its data register
  a.emit({0xB7, 0xFF, 0xC7, 0xB7, 0xFF, 0xC9});  // STA $FFC7 / STA $FFC9: display offset $0600
  int index = 0;
  for (const Stage& stage : kStages) {
    set_sam_mode(a, stage.sam_mode);
    a.emit({0x86, stage.vdg, 0xB7, 0xFF, 0x22});  // LDA #vdg / STA $FF22
    fill_screen(a, stage, index);
    a.label(stage.name);
    a.emit({0x12});  // NOP: the picture is taken here
    ++index;
  }
  a.label("end");
  a.branch(0x20, "end");  // BRA end
  return a;
}

std::vector<uint8_t> picture_rgb(const MachinePicture& picture) {
  std::vector<uint8_t> rgb;
  for (const auto& row : picture.pixels)
    for (uint32_t pixel : row) rgb.insert(rgb.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)});
  return rgb;
}

// The PNG's pixels as RGB, empty when it cannot be read or is not the picture's size.
std::vector<uint8_t> read_picture_png(const std::filesystem::path& path) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) &&
                    image.width == kMachinePictureWidth && image.height == kMachinePictureHeight;
  png_image_free(&image);
  return read ? rgb : std::vector<uint8_t>{};
}

void expect_golden(const MachinePicture& picture, const std::string& name) {
  const std::filesystem::path golden = kGoldenDirectory / ("picture_" + name + ".png");
  const std::vector<uint8_t> actual = picture_rgb(picture);
  if (std::getenv("ORVELLE_UPDATE_GOLDEN")) {
    ASSERT_TRUE(write_machine_picture_png(picture, golden.string()));
  }
  const std::vector<uint8_t> expected = read_picture_png(golden);
  ASSERT_FALSE(expected.empty()) << "cannot read " << golden;
  if (expected != actual) {
    const std::filesystem::path shown = std::filesystem::current_path() / ("picture_" + name + ".actual.png");
    write_machine_picture_png(picture, shown.string());
    ADD_FAILURE() << name << ": the picture differs from " << golden << "; it is in " << shown;
  }
}

class VdgPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_machine();
    bios_reset();
    text_screen_init();
    display_init(true);
    picture = std::make_unique<MachinePicture>();
  }
  void TearDown() override {
    machine = Machine{};
    machine_picture = MachinePictureState{};
  }
  // Runs the main loop until the program counter reaches addr.
  static bool run_until(uint16_t addr) {
    for (long pass = 0; pass < 20'000'000; ++pass) {
      if (cpu.pc == addr) return true;
      main_loop_pass();
    }
    return false;
  }
  uint32_t at(int x, int y) const { return picture->pixels[kMachineBorderTop + y][kMachineBorderLeft + x]; }
  uint32_t border() const { return picture->pixels[0][0]; }
  std::unique_ptr<MachinePicture> picture;
};

TEST_F(VdgPicture, PicturesMatchTheCheckedInOnes) {
  bus.architecture = Architecture::TandyCoCo;  // the NTSC machine, for the artifact colours
  const MiniAssembler program = stage_program();
  program.place(bus.address_space.get());
  for (int k = 0; k < 8; ++k) bus.address_space[0x3000 + k] = kArtifactBands[k];
  cpu.s = kStack;
  cpu.i = cpu.f = 1;
  cpu.pc = kProgram;
  machine_picture_install(machine_picture_for_frontend);
  for (const Stage& stage : kStages) {
    SCOPED_TRACE(stage.name);
    ASSERT_TRUE(run_until(program.address_of(stage.name))) << "the program never got there";
    if (stage.fill != Fill::ArtifactBars) {
      machine_picture.artifacts = ArtifactSetting::Off;
      ASSERT_TRUE(machine_picture_take(*picture));
      expect_golden(*picture, stage.name);
      if (stage.fill == Fill::EveryByte) {
        display.lower_case_text = true;
        ASSERT_TRUE(machine_picture_take(*picture));
        expect_golden(*picture, std::string(stage.name) + "_lower_case");
        display.lower_case_text = false;
      }
      continue;
    }
    const struct {
      ArtifactSetting setting;
      const char* name;
    } settings[] = {{ArtifactSetting::Off, "artifacts_off"},
                    {ArtifactSetting::BlueFirst, "artifacts_blue_first"},
                    {ArtifactSetting::OrangeFirst, "artifacts_orange_first"}};
    for (const auto& setting : settings) {
      machine_picture.artifacts = setting.setting;
      ASSERT_TRUE(machine_picture_take(*picture));
      expect_golden(*picture, setting.name);
    }
  }
}

// A few dots that mean what they should, whatever the golden files hold.
TEST_F(VdgPicture, TextDotsAndBlocksSitWhereTheChipPutsThem) {
  sam.display_base = 0x0400;
  bus.address_space[0x0400] = 0x41;  // "A", dark on green
  bus.address_space[0x0401] = 0x01;  // "A", green on dark
  bus.address_space[0x0402] = 0x8F;  // a full green block
  bus.address_space[0x0403] = 0xB6;  // red blocks top right and bottom left
  draw_vdg_picture(vdg_view_of_machine(ArtifactSetting::Off), *picture);
  EXPECT_EQ(border(), kVdgRgb[kVdgBlack]);
  // "A"'s apex: the middle dot of its first row, column 2 + 2 and line 3 of the cell.
  EXPECT_EQ(at(4, 3), kVdgRgb[kVdgDarkGreen]);
  EXPECT_EQ(at(4, 2), kVdgRgb[kVdgGreen]);
  EXPECT_EQ(at(3, 3), kVdgRgb[kVdgGreen]);
  EXPECT_EQ(at(8 + 4, 3), kVdgRgb[kVdgGreen]);
  EXPECT_EQ(at(8 + 3, 3), kVdgRgb[kVdgDarkGreen]);
  for (int y = 0; y < 12; ++y)
    for (int x = 16; x < 24; ++x) EXPECT_EQ(at(x, y), kVdgRgb[kVdgGreen]) << x << "," << y;
  EXPECT_EQ(at(24, 0), kVdgRgb[kVdgBlack]);
  EXPECT_EQ(at(28, 0), kVdgRgb[kVdgRed]);
  EXPECT_EQ(at(24, 6), kVdgRgb[kVdgRed]);
  EXPECT_EQ(at(31, 11), kVdgRgb[kVdgBlack]);
}

TEST_F(VdgPicture, ArtifactColoursOnlyOnTheNtscMachine) {
  struct Case {
    Architecture architecture;
    ArtifactSetting asked;
    ArtifactSetting drawn;
  };
  const Case cases[] = {
      {Architecture::TandyCoCo, ArtifactSetting::BlueFirst, ArtifactSetting::BlueFirst},
      {Architecture::TandyCoCo, ArtifactSetting::OrangeFirst, ArtifactSetting::OrangeFirst},
      {Architecture::Dragon32, ArtifactSetting::BlueFirst, ArtifactSetting::Off},
      {Architecture::Dragon64, ArtifactSetting::OrangeFirst, ArtifactSetting::Off},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.architecture));
    bus.architecture = c.architecture;
    EXPECT_EQ(vdg_view_of_machine(c.asked).artifacts, c.drawn);
  }
}

TEST_F(VdgPicture, PcScreenShownWhileTheTraceIsUp) {
  EXPECT_TRUE(machine_picture_for_frontend(ArtifactSetting::Off, *picture));
  trace_on = true;
  EXPECT_FALSE(machine_picture_for_frontend(ArtifactSetting::Off, *picture));
  trace_on = false;
  display.shown_mode = kNothingShown;
  EXPECT_FALSE(machine_picture_for_frontend(ArtifactSetting::Off, *picture));
}

// With the VDG in text and the SAM stepping a row every line, each line of a
// cell comes from its own 32 bytes: the semigraphics 24 screen.
TEST_F(VdgPicture, SamRowsShorterThanACellMakeTheWiderSemigraphics) {
  sam.display_base = 0x0600;
  sam.sam_video_mode = 6;
  // Full blocks on the even rows, empty ones on the odd rows.
  for (int line = 0; line < 12; ++line) bus.address_space[0x0600 + 32 * line] = line % 2 == 0 ? 0x8F : 0x80;
  draw_vdg_picture(vdg_view_of_machine(ArtifactSetting::Off), *picture);
  for (int y = 0; y < 12; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(at(0, y), kVdgRgb[y % 2 == 0 ? kVdgGreen : kVdgBlack]);
  }
}

// A wide (32-byte) VDG mode meeting a SAM mode made for 16-byte lines: the
// SAM's rows are fetched again or run on to the next line.
TEST_F(VdgPicture, WideFetchesFromNarrowSamRowsRepeatOrRunOn) {
  struct Case {
    const char* what;
    uint8_t sam_mode;
    int lit_byte;  // the one byte of $FF in the screen
    int x, y;      // a dot that shows it
    int copies;    // how often the byte is shown
  };
  const Case cases[] = {
      {"16-byte rows: byte 0 again at the middle", 1, 0, 128, 0, 2},
      {"16-byte rows: row 1 on line 1", 1, 16, 0, 1, 2},
      {"48-byte rows: byte 0 again at the middle", 3, 0, 128, 0, 2},
      {"48-byte rows: byte 16 starts line 1", 3, 16, 0, 1, 1},
      {"48-byte rows: byte 47 ends line 1", 3, 47, 255, 1, 1},
      {"48-byte rows: byte 48 starts line 2", 3, 48, 0, 2, 2},
      {"48-byte rows with 1 line: byte 31 ends line 0", 5, 31, 255, 0, 1},
      {"48-byte rows with 1 line: byte 48 starts line 1", 5, 48, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_machine();
    sam.display_base = 0x0600;
    sam.sam_video_mode = c.sam_mode;
    bus.address_space[kPia1DataB] = 0xF0;  // RG6: one dot a bit, green on black
    bus.address_space[0x0600 + c.lit_byte] = 0xFF;
    draw_vdg_picture(vdg_view_of_machine(ArtifactSetting::Off), *picture);
    int lit = 0;
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x) lit += at(x, y) == kVdgRgb[kVdgGreen];
    EXPECT_EQ(at(c.x, c.y), kVdgRgb[kVdgGreen]);
    EXPECT_EQ(lit, 8 * c.copies);
  }
}

}  // namespace
