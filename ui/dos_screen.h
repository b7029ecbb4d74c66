// The screens that leave the emulation for the PC: directory listings, the
// DOS shell and the manual.
#pragma once

enum DosScreen : int {
  kGamesDirectory = 0,
  kArchiveDirectory = 1,
  kWorkspaceDirectory = 2,
  kDosShell = 3,
  kManual = 4,
};

void dos_screen(int which);
