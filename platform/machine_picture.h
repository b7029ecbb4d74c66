// The emulated machine's own picture, as its television showed it, handed to
// the frontends as plain RGB. The platform knows nothing of the machine: the
// emulator installs a source that draws the picture when a frontend asks for
// a frame, so nothing is drawn while no one looks.
#pragma once
#include <cstdint>
#include <string>

// 256x192 active pixels with a border of 32 on each side and 24 above and
// below: 4:3 at one pixel per dot.
constexpr int kMachinePictureWidth = 320;
constexpr int kMachinePictureHeight = 240;
constexpr int kMachineBorderLeft = 32;
constexpr int kMachineBorderTop = 24;

struct MachinePicture {
  uint32_t pixels[kMachinePictureHeight][kMachinePictureWidth];  // 0xRRGGBB
};

// The colours an NTSC television made of the two-colour 256-dot mode's dot
// pairs: none, or one of the two phases the machine may start in, named by
// the colour of a pair with its left dot lit.
enum class ArtifactSetting : uint8_t { Off, BlueFirst, OrangeFirst };
constexpr int kArtifactSettings = 3;

// Draws the picture; false when the PC screen is to be shown instead (the
// emulator's own screens, the trace or the monitor are up).
using MachinePictureSource = bool (*)(ArtifactSetting artifacts, MachinePicture& picture);

struct MachinePictureState {
  MachinePictureSource source = nullptr;
  ArtifactSetting artifacts = ArtifactSetting::BlueFirst;
};

extern MachinePictureState machine_picture;

void machine_picture_install(MachinePictureSource source);
// Fills picture from the installed source with the artifact setting; false
// when there is no source or it asks for the PC screen.
bool machine_picture_take(MachinePicture& picture);
// Off, blue first, orange first, off...
void machine_picture_next_artifacts();

// Writes the picture as an RGB PNG at its own pixel size; false when it cannot.
bool write_machine_picture_png(const MachinePicture& picture, const std::string& path);
