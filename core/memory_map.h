// The emulated machine's fixed addresses, named once: the I/O page (two
// MC6821 PIAs, the MC6883 SAM, the emulator's own bytes), the vectors and
// the ROM work bytes the emulator reads or watches.
#pragma once
#include <cstdint>

// ---- Memory areas ----
constexpr uint16_t kUpperHalf = 0x8000;      // ROM, or the 64 KB machines' upper RAM
constexpr uint16_t kCartridgeArea = 0xC000;  // the cartridge port's ROM window
constexpr uint16_t kIoPage = 0xFF00;
constexpr uint32_t kAddressSpaceSize = 65520;  // $0000-$FFEF; $FFF0-$FFFF have no storage
constexpr uint32_t kUpperRamSize = 32768;
constexpr uint32_t kSecondRomSize = 16384;

// ---- PIA 0 ----
constexpr uint16_t kPia0DataA = 0xFF00;     // keyboard rows, fire buttons, joystick comparator
constexpr uint16_t kPia0ControlA = 0xFF01;  // bit 3: joystick axis select (CA2)
constexpr uint16_t kPia0DataB = 0xFF02;     // keyboard column strobe
constexpr uint16_t kPia0ControlB = 0xFF03;  // bit 7: field sync flag, bit 0: field interrupt enable
// ---- PIA 1 ----
constexpr uint16_t kPia1DataA = 0xFF20;     // DAC (bits 7-2), printer strobe or serial out (bit 1)
constexpr uint16_t kPia1ControlA = 0xFF21;
constexpr uint16_t kPia1DataB = 0xFF22;     // VDG control (bits 7-3), Dragon 64 ROM select (bit 2), printer busy (bit 0)
constexpr uint16_t kPia1ControlB = 0xFF23;
constexpr uint16_t kPiaEnd = 0xFF40;
// Each data port's direction register is kept this far above its data register.
constexpr uint16_t kDirectionSlotOffset = 8;
constexpr uint8_t kRomSelectBit = 0x04;  // in kPia1DataB: the Dragon 64's main ROM
constexpr uint8_t kCssBit = 0x08;        // in kPia1DataB: the VDG's colour set

// ---- The emulator's own bytes in the I/O page's register image ----
constexpr uint16_t kButtonByte = 0xFF1F;    // fire buttons, bits 0 and 1 (0 = pressed)
constexpr uint16_t kJoystickCopy = 0xFF2B;  // the last joystick sample: X, Y, X, Y
constexpr uint16_t kAnyKeyByte = 0xFF30;    // the simulated matrix: all columns ANDed
constexpr uint16_t kColumnBytes = 0xFF31;   // the simulated matrix: one byte per column
// Instruction operands of immediate mode are placed here, so immediate and
// memory operands share one path; a program can read them back.
constexpr uint16_t kImmediateSlot = 0xFFBE;

// ---- SAM ----
constexpr uint16_t kSamFirst = 0xFFC0;
constexpr uint16_t kSamDisplayLast = 0xFFD3;  // V0-V2 and F0-F6 set/clear pairs end here
constexpr uint16_t kSamRomMap = 0xFFDE;       // map type 0
constexpr uint16_t kSamRamMap = 0xFFDF;       // map type 1 (64 KB machines)
constexpr uint16_t kSamLast = 0xFFDF;

// ---- The emulator service interface ----
constexpr uint16_t kServiceArea = 0xFFE0;
constexpr uint16_t kServicePointer = 0xFFEC;       // points at the service area
constexpr uint16_t kServiceRegisterCall = 0xFFEE;  // also the signature's first byte
constexpr uint16_t kServiceBlockCall = 0xFFEF;     // also the signature's second byte

// ---- Vectors: $FFF0-$FFFF read the ROM's $BFF0-$BFFF ----
constexpr uint16_t kVectorArea = 0xFFF0;
constexpr uint16_t kRomMirrorOffset = 0x4000;
constexpr uint16_t kSwi3Vector = 0xFFF2;
constexpr uint16_t kSwi2Vector = 0xFFF4;
constexpr uint16_t kFirqVector = 0xFFF6;
constexpr uint16_t kIrqVector = 0xFFF8;
constexpr uint16_t kSwiVector = 0xFFFA;
constexpr uint16_t kResetVector = 0xFFFE;

// ---- ROM work bytes the emulator reads or watches ----
constexpr uint16_t kRomStackWord = 0x0021;        // the stack the ROM's command loop runs on
constexpr uint16_t kWarmStartFlag = 0x0071;       // 0 forces a cold start on reset
constexpr uint16_t kCassetteBlockType = 0x007C;   // the cassette block in hand; $FF ends a file
constexpr uint16_t kCassetteMotorByte = 0x0083;
constexpr uint16_t kCursorAddressHigh = 0x0088;   // the text cursor address, high then low
constexpr uint16_t kCursorAddressLow = 0x0089;
constexpr uint16_t kCassettePeriodByte = 0x0092;  // the bit-period threshold of the bit reader
constexpr uint16_t kCaseFlagAddress = 0x0149;     // 0 when the program asks for lower case
constexpr uint16_t kRolloverSummary = 0x0151;     // the byte before the keyboard rollover table
constexpr uint16_t kRolloverTable = 0x0152;       // one byte per column, 0 bits = keys held
constexpr uint16_t kRomJoystickBytes = 0x015A;    // where the joystick routine leaves X, Y, X, Y
constexpr uint16_t kTapeNameStart = 0x01D2;       // the cassette file name buffer
constexpr uint16_t kTapeNameEnd = 0x01D9;

// The machine identification byte in the main ROM.
constexpr uint16_t kIdentificationByte = 0xBEC0;
