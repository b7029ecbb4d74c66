// The emulator's service interface for programs on the emulated machine.
//
// SWITCHING IT ON
//   Store the signature "PC" at the top of the I/O page: $50 at $FFEE and
//   $43 at $FFEF. Without it, $FFE0-$FFEF read as the ROM bytes at
//   $BFE0-$BFEF and reading $FFEE or $FFEF calls nothing. With it,
//   $FFE0-$FFED read back what was stored there, like RAM. Clearing either
//   byte switches the interface off again. Resetting the machine leaves
//   $FFE0-$FFEF alone; the emulator sets $FFEC-$FFEF to $FF $E0 $00 $00 when
//   it starts.
//
// CALLING A FUNCTION
//   A call is a read of $FFEE (register mode) or $FFEF (block mode). The byte
//   read is the call's status:
//     $00  done
//     $01  failed: the PC has no mouse (functions 8 and 10 only)
//     $FF  no such function (B above 10); nothing is called or changed
//
//   Register mode: the function code goes in B and the arguments in A, X, Y
//   and U; the results come back in the same registers (B is returned
//   unchanged). The reading instruction then completes as usual, so
//       LDB  #0          function 0
//       TST  $FFEE       call: A, X, Y and U hold the results, Z is set when done
//   keeps every result, while LDA $FFEE puts the status in A in place of the
//   result. A 16-bit load (LDD $FFEE, LDX $FFEE) reads $FFEE and then $FFEF
//   and so makes two calls: one in register mode, then one in block mode.
//
//   Block mode: the arguments and results are an 8-byte parameter block
//   whose address is the word at $FFEC-$FFED (high byte first; $FFE0 when
//   the emulator starts, so the default block is $FFE0-$FFE7):
//     +0     A   argument byte; the result byte on return
//     +1     B   function code 0-10; returned unchanged
//     +2,+3  X   word argument / result, high byte first
//     +4,+5  Y   word argument / result
//     +6,+7  U   word argument / result
//   Fill in the block, then read $FFEF:
//       LDD  #$0000      A = 0, function 0
//       STD  $FFE0
//       TST  $FFEF       call: the results are in $FFE0-$FFE7
//   The emulator writes all eight bytes back, in order, as stores of the
//   program would be (a block over the screen shows on it). A block that runs
//   past $FFEF reads its last bytes from the ROM ($BFF0-$BFFF), and its
//   results there are lost.
//
// SETTINGS
//   Functions 2-7 and 10 report a setting and may change it. With bit 7 of A
//   set the call only reports; with bit 7 clear it also takes the new
//   setting from the other bits of A (and from X, Y, U where the function
//   says so). The results always report the setting as it was before the call,
//   so a program can put it back afterwards. Functions 0, 1, 8 and 9 ignore bit 7.
//
// FUNCTIONS (by B)
//   0  Identify. Returns A = 8, X = $5043 ("PC"), Y = $0103 (version 1.03:
//      major in the high byte, minor in the low byte); U unchanged.
//   1  Close DOS files. Closes the cassette file, whether it was being read
//      or written, as F8 does.
//   2  Cursor type. Returns A = 0 (none), 1 (block) or 2 (underline). Set: A
//      above 1 gives an underline, otherwise bit 0 of A chooses between none
//      and block; the PC cursor changes at once while text is shown.
//   3  Lower case. Returns A = 1 when codes 1-26 of the text screen show as
//      lower-case letters, else 0. Set: bit 0 of A turns it on or off; with
//      bit 1 of A also set a text screen is redrawn at once (otherwise the
//      change shows as characters are next drawn).
//   4  Joystick type. Returns A = 1 for digital joysticks, 0 for analogue.
//      Set: any A other than 0 makes them digital.
//   5  Text colours. Returns X = four PC colours (0-15), one per hex digit:
//      character and background of colour set 0, then character and
//      background of colour set 1 (at first $0206: black on green, black on
//      brown). Inverse characters swap the two. Set: the four digits are
//      taken from X; with bit 0 of A set a text screen is redrawn at once.
//   6  Graphics palette. Bit 0 of A chooses the four-colour palette (else
//      two-colour), bit 1 colour set 1 (else 0). Each palette has six EGA
//      colour values (bits 5-0 rgbRGB) p1-p6 that draw a pixel pair: p1 for
//      00, p2 and p3 for the left and right halves of 01, p4 and p5 for 10,
//      p6 for 11. Returns X = p2 p3, Y = p4 p5, U = p1 p6 (high byte first).
//      Set: the six values are taken from X, Y and U the same way (each
//      byte AND $3F); with bit 2 of A set a graphics screen shows the new
//      colours at once.
//   7  Graphics background. Returns X = the EGA colour value of the
//      background and border for colour set 0 (high byte) and colour set 1
//      (low byte); at first $02 (green) and $3F (white). Set: both taken
//      from X (each AND $3F); with bit 0 of A set a graphics screen shows
//      them at once.
//   8  Mouse. Status $01 when the PC has no mouse. Otherwise returns A = the
//      buttons (bit 0 left, bit 1 right, bit 2 middle), and X and Y = where
//      the pointer is over the emulated screen:
//        text shown: X = column 0-31, Y = row 0-15; left of the screen
//                    X = $FF00, right of it X = $FF1F; below it Y = $FF0F.
//        graphics:   X = 0-255, Y = 0-191; left of the picture X = $FF00,
//                    right of it X = $FFFF.
//   9  Return to DOS. Ends the emulator with the message "Return To DOS
//      Service"; the call does not return.
//  10  Mouse pointer. Returns A = 1 while the PC's mouse pointer is shown,
//      else 0. Set: any A other than 0 shows it, 0 hides it; status $01 (and
//      nothing changed) when the PC has no mouse.
//
//   A failed call leaves its results as the arguments were: in block mode
//   the unchanged arguments are written back.
#pragma once
#include <cstdint>

struct ServiceState {
  bool mouse_pointer_shown = false;  // function 10 has shown the PC's mouse pointer
};

extern ServiceState service;

// A read of $FFEE (register mode) or $FFEF (block mode); returns the byte read.
uint8_t service_call(bool register_mode);
