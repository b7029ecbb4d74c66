// The emulator's version as its screens show it: major 1, minor 3 ("V1.3"
// on the help and info screens, "V1.03" in the manual's title).
#pragma once

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 3;
