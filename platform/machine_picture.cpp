#include "platform/machine_picture.h"

#include <png.h>

#include <cstdio>
#include <vector>

MachinePictureState machine_picture;

void machine_picture_install(MachinePictureSource source) { machine_picture.source = source; }

bool machine_picture_take(MachinePicture& picture) {
  return machine_picture.source && machine_picture.source(machine_picture.artifacts, picture);
}

void machine_picture_next_artifacts() {
  const int next = (static_cast<int>(machine_picture.artifacts) + 1) % kArtifactSettings;
  machine_picture.artifacts = static_cast<ArtifactSetting>(next);
}

bool write_machine_picture_png(const MachinePicture& picture, const std::string& path) {
  std::vector<uint8_t> rgb;
  rgb.reserve(kMachinePictureWidth * kMachinePictureHeight * 3);
  for (const auto& row : picture.pixels)
    for (uint32_t pixel : row)
      rgb.insert(rgb.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)});
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = kMachinePictureWidth;
  image.height = kMachinePictureHeight;
  image.format = PNG_FORMAT_RGB;
  // A picture of the same name is replaced only once the new one is whole.
  const std::string temporary = path + ".tmp";
  const bool written = png_image_write_to_file(&image, temporary.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}
