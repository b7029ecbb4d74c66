* Addresses of the machine and of the ROM's work bytes. The emulator watches
* several of these: the cursor address, the cassette block type, the tape
* name, the keyboard rollover table and the joystick bytes.

SCREEN   EQU $0400          ; the text screen, 32 x 16
SCREND   EQU $0600
GRAPHICS EQU $0C00          ; the graphics pictures' page
GRBASE   EQU GRAPHICS/512   ; its SAM display offset

* Work bytes in the direct page.
TIMER    EQU $0070          ; fields counted by the interrupt routine (2 bytes)
BLKTYP   EQU $007C          ; type of the cassette block being handled
CURPOS   EQU $0088          ; text cursor address (2 bytes)
BITLIM   EQU $0092          ; cassette bit reader: below this count a cycle is a 1
UNDER    EQU $00A0          ; the character under the blinking cursor
TEXTLEN  EQU $00A1          ; bytes in the typed text
COUNT    EQU $00A2          ; a line being read
MAXLEN   EQU $00A3
CHKSUM   EQU $00A4
BLKLEN   EQU $00A5
LCOUNT   EQU $00A6
SHIFT    EQU $00A7
SYNCCNT  EQU $00A8          ; 2 bytes
RBCNT    EQU $00AA
WRSHIFT  EQU $00AB
PCOL     EQU $00AC
PROW     EQU $00AD
PNOW     EQU $00AE
PKEY     EQU $00AF
JSEL     EQU $00B0
JVAL     EQU $00B1
JTRY     EQU $00B2
ROW      EQU $00B3
COL      EQU $00B4
MODEPTR  EQU $00B5          ; 2 bytes

ROLLOVER EQU $0152          ; keyboard columns, 0 bits = keys held
JOYVAL   EQU $015A          ; joystick: right X, right Y, left X, left Y
TAPENAME EQU $01D2          ; name of the file to save or load (8 bytes)
TMPNAME  EQU $0200          ; the name as typed (8 bytes)
TEXTBUF  EQU $0300          ; the typed text
BLKBUF   EQU $0700          ; a cassette block's payload

* The I/O page.
PIA0A    EQU $FF00
PIA0CA   EQU $FF01
PIA0B    EQU $FF02
PIA0CB   EQU $FF03
PIA1A    EQU $FF20
PIA1CA   EQU $FF21
PIA1B    EQU $FF22
PIA1CB   EQU $FF23
SAMV0    EQU $FFC0
SAMF0    EQU $FFC6
SERVICE  EQU $FFEE          ; the emulator's service interface ("PC" switches it on)
