// Start-up: options, memory, ROM images, machine identification, cartridge.
#pragma once

// Runs start-up up to the point where the main loop takes over. Options that
// only print something (usage, version, build text) end the program here.
void startup(int argc, char** argv);
