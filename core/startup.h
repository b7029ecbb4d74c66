// Start-up: options, memory, ROM images, machine identification, cartridge.
#pragma once

// Runs start-up up to the point where the main loop takes over. Options that
// only print something (usage, version, build text) end the program here.
void startup(int argc, char** argv);

// The first step of start-up: reads the PC equipment and the options into
// `options`. Options that only print something end the program here.
void read_command_line(int argc, char** argv);
