// The machine's own picture: what the MC6847 put on the television, drawn
// from memory, the SAM's video mode and display offset, and the VDG control
// byte, in the chip's own colours. Drawn only when a frontend asks for a
// frame, never per stored byte.
#pragma once
#include <cstdint>

#include "platform/machine_picture.h"

// Everything the picture is drawn from.
struct VdgView {
  const uint8_t* memory = nullptr;  // $0000-$FFEF as the SAM fetches it
  uint8_t vdg_control = 0;          // the byte of PIA 1 port B ($FF22): bits 7-3 drive the VDG
  uint8_t sam_video_mode = 0;       // V2-V0
  uint16_t display_base = 0;        // F6-F0 as an address
  bool lower_case = false;          // codes 1-26 as lower-case letters, every text byte in normal video
  ArtifactSetting artifacts = ArtifactSetting::Off;  // Off for a PAL machine
};

// The MC6847's colours as 0xRRGGBB.
enum VdgColour : uint8_t {
  kVdgGreen, kVdgYellow, kVdgBlue, kVdgRed, kVdgBuff, kVdgCyan, kVdgMagenta, kVdgOrange,
  kVdgBlack, kVdgDarkGreen, kVdgDarkOrange, kVdgArtifactBlue, kVdgArtifactOrange,
  kVdgColourCount,
};
extern const uint32_t kVdgRgb[kVdgColourCount];

void draw_vdg_picture(const VdgView& view, MachinePicture& picture);

// The view of the emulated machine now; artifacts only on the NTSC machine.
VdgView vdg_view_of_machine(ArtifactSetting artifacts);

// The frontend's source of the machine picture: false while the PC screen
// does not show the emulated display (trace, monitor, the emulator's own screens).
bool machine_picture_for_frontend(ArtifactSetting artifacts, MachinePicture& picture);
