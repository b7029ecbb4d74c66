* The menu's programs.

TITLE    FCC /        ORVELLE DEMO ROM/
         FCB $0D,$0D
         FCC /THE EMULATOR'S OWN SMALL ROM,/
         FCB $0D
         FCC /NOT A DRAGON'S. FOR THE REAL/
         FCB $0D
         FCC /MACHINES PUT THEIR ROM IMAGES/
         FCB $0D
         FCC /(DRAGROM.DGN, D32ROM.DGN,/
         FCB $0D
         FCC /D64ROM.DGN OR TANDYROM.DGN)/
         FCB $0D
         FCC /IN THE FOLDER YOU START ORVELLE/
         FCB $0D
         FCC /IN, OR IN ITS CARTRIGE FOLDER./
         FCB $0D,$0D
         FCC /1 TYPE TEXT     5 PRINT A LINE/
         FCB $0D
         FCC /2 GRAPHICS      6 SERVICE CALL/
         FCB $0D
         FCC /3 JOYSTICK      7 SOUND/
         FCB $0D
         FCC /4 TAPE/
         FCB $0D
         FCC /PRESS 1-7. F10 LEAVES ORVELLE./
         FCB 0

ANYKEY   FCB $0D
         FCC /ANY KEY: BACK TO THE MENU/
         FCB 0

* ---- 1: typed text, kept for the tape and the printer.
TYPEMSG  FCC /TYPE ANYTHING; BREAK (ESC) ENDS./
         FCB 0
TYPETEXT JSR CLS
         LDX #TYPEMSG
         JSR PUTS
         CLR <TEXTLEN
TT1      JSR GETKEY
         CMPA #$03
         BEQ TTEND
         CMPA #$08
         BEQ TTBACK
         CMPA #$0D
         BEQ TTKEEP
         CMPA #$20
         BLO TT1
         CMPA #$7F
         BHS TT1
TTKEEP   LDB <TEXTLEN
         CMPB #250
         BHS TT1
         LDX #TEXTBUF
         ABX
         STA ,X
         INC <TEXTLEN
         JSR PUTC
         BRA TT1
TTBACK   TST <TEXTLEN
         BEQ TT1
         DEC <TEXTLEN
         JSR PUTC
         BRA TT1
TTEND    RTS

* Shows the typed text from the top of a cleared screen.
SHOWTEXT LDX #TEXTBUF
         LDB <TEXTLEN
         BEQ ST2
ST1      LDA ,X+
         JSR PUTC
         DECB
         BNE ST1
ST2      RTS

* ---- 2: a picture in each graphics mode, then the semigraphics characters.
* Each row: display mode byte, SAM mode, bytes a line, lines, 4-colour flag,
* and the shift that makes a byte's column into a colour bar (0-3).
MODES    FCB $80,1,16,64,1,2      ; 64 x 64, 4 colours
         FCB $90,1,16,64,0,0      ; 128 x 64, 2 colours
         FCB $A0,2,32,64,1,3      ; 128 x 64, 4 colours
         FCB $B0,3,16,96,0,0      ; 128 x 96, 2 colours
         FCB $C0,4,32,96,1,3      ; 128 x 96, 4 colours
         FCB $D0,5,16,192,0,0     ; 128 x 192, 2 colours
         FCB $E0,6,32,192,1,3     ; 128 x 192, 4 colours
         FCB $F0,6,32,192,0,0     ; 256 x 192, 2 colours
MODESEND
BARS     FCB $00,$55,$AA,$FF      ; a byte of each colour

PICTURES LDY #MODES
PI1      BSR DRAW
         LDA ,Y
         LDB 1,Y
         JSR SETMODE
         LDB #GRBASE
         JSR SETBASE
         BSR WAITKEY
         LEAY 6,Y
         CMPY #MODESEND
         BNE PI1
         JSR TEXTMODE
         JSR CLS
         LDX #SGMSG
         JSR PUTS
         LDA #$80                ; every semigraphics character
PI2      JSR PUTC
         INCA
         BNE PI2
         LDX #ANYKEY
         JSR PUTS
         JMP GETKEY
SGMSG    FCC /SEMIGRAPHICS: 16 SHAPES IN/
         FCB $0D
         FCC /EIGHT COLOURS/
         FCB $0D,$0D,0

WAITKEY  JSR POLL
         BEQ WAITKEY
         RTS

* The picture of mode row Y: 4-colour modes show colour bars, reversed in
* the lower half; 2-colour modes a chequerboard of 8-line squares.
DRAW     LDX #GRAPHICS
         CLR <ROW
DR1      CLR <COL
DR2      TST 4,Y
         BEQ DRCHECK
         LDA <COL
         LDB 5,Y
DR3      LSRA
         DECB
         BNE DR3
         LDB 3,Y
         LSRB
         CMPB <ROW
         BHI DR4
         EORA #3                 ; the lower half
DR4      PSHS X
         LDX #BARS
         LDA A,X
         PULS X
         BRA DRPUT
DRCHECK  LDA <ROW
         LSRA
         LSRA
         LSRA
         ADDA <COL
         ANDA #1
         BEQ DRPUT
         LDA #$FF
DRPUT    STA ,X+
         INC <COL
         LDA <COL
         CMPA 2,Y
         BNE DR2
         INC <ROW
         LDA <ROW
         CMPA 3,Y
         BNE DR1
         RTS

* ---- 0 (not on the menu): draws the pictures of every mode over and over
* without asking for keys, until the emulator is left; the whole-process
* benchmark runs it.
BENCH    LDY #MODES
BE1      JSR DRAW
         LDA ,Y
         LDB 1,Y
         JSR SETMODE
         LDB #GRBASE
         JSR SETBASE
         LEAY 6,Y
         CMPY #MODESEND
         BNE BE1
         BRA BENCH

* ---- 3: the joystick, live until a key is pressed.
JOYMSG   FCC /JOYSTICK: THE MOUSE, OR THE/
         FCB $0D
         FCC /CURSOR KEYS WITH /
         FCC "/K."
         FCB $0D
         FCC /ANY KEY ENDS./
         FCB $0D,0
JOYLINE1 FCC /RIGHT  X=/
         FCB 0
JOYLINE2 FCC /  Y=/
         FCB 0
JOYLINE3 FCC /LEFT   X=/
         FCB 0
FIREMSG  FCC /FIRE BUTTONS (0=DOWN): /
         FCB 0
JOYSTICK JSR CLS
         LDX #JOYMSG
         JSR PUTS
JS1      JSR JOYIN
         LDX #SCREEN+96
         STX <CURPOS
         LDX #JOYLINE1
         JSR PUTS
         LDA JOYVAL
         JSR PUTHEX
         LDX #JOYLINE2
         JSR PUTS
         LDA JOYVAL+1
         JSR PUTHEX
         LDA #$0D
         JSR PUTC
         LDX #JOYLINE3
         JSR PUTS
         LDA JOYVAL+2
         JSR PUTHEX
         LDX #JOYLINE2
         JSR PUTS
         LDA JOYVAL+3
         JSR PUTHEX
         LDA #$0D
         JSR PUTC
         LDX #FIREMSG
         JSR PUTS
         LDA #$FF
         STA PIA0B
         LDA PIA0A
         TFR A,B
         ANDA #1
         JSR PUTNIB
         LDA #' '
         JSR PUTC
         TFR B,A
         LSRA
         ANDA #1
         JSR PUTNIB
         JSR POLL
         BEQ JS1
         RTS

* ---- 5: a line to the printer.
PRLINE   FCC /HELLO FROM THE ORVELLE DEMO ROM/
         FCB $0D,0
PRMSG    FCC /PRINTED: /
         FCB 0
PRINT    JSR CLS
         LDX #PRMSG
         JSR PUTS
         LDX #PRLINE
         JSR PUTS
PR1      LDA ,X+
         BEQ PR2
         BSR PRCHAR
         BRA PR1
PR2      LDX #ANYKEY
         JSR PUTS
         JMP GETKEY

* Sends A to the printer: the byte on PIA0 B, then a rising strobe on
* PIA1 A bit 1, once the busy line (PIA1 B bit 0) is low or long waited for.
PRCHAR   PSHS D,X
         LDX #0
PC1      LDB PIA1B
         LSRB
         BCC PC2
         LEAX -1,X
         BNE PC1
PC2      STA PIA0B
         LDA PIA1A
         ORA #$02
         STA PIA1A
         ANDA #$FD
         STA PIA1A
         LDA #$FF
         STA PIA0B
         PULS D,X,PC

* ---- 6: the emulator's service interface: what "identify" reports.
SVMSG    FCC /SERVICE INTERFACE, IDENTIFY:/
         FCB $0D,0
SVNONE   FCC /NO SERVICE INTERFACE HERE./
         FCB 0
SVA      FCC /A=/
         FCB 0
SVX      FCC / X=/
         FCB 0
SVY      FCC / Y=/
         FCB 0
SVVER    FCC /EMULATOR VERSION /
         FCB 0
SERVCALL JSR CLS
         LDX #SVMSG
         JSR PUTS
         LDD #$5043              ; "PC" switches the interface on
         STD SERVICE
         CLRA
         CLRB                    ; function 0: identify
         LDX #0
         LDY #0
         TST SERVICE             ; the call; results in A, X and Y
         CLR SERVICE             ; off again
         CMPX #$5043
         BNE SV1
         PSHS A
         LDX #SVA
         JSR PUTS
         PULS A
         JSR PUTHEX
         LDX #SVX
         JSR PUTS
         LDD #$5043
         JSR PUTHEX4
         LDX #SVY
         JSR PUTS
         TFR Y,D
         JSR PUTHEX4
         LDA #$0D
         JSR PUTC
         LDX #SVVER
         JSR PUTS
         TFR Y,D
         ADDA #'0'
         JSR PUTC
         LDA #'.'
         JSR PUTC
         TFR B,A
         JSR PUTHEX
         BRA SV2
SV1      LDX #SVNONE
         JSR PUTS
SV2      LDX #ANYKEY
         JSR PUTS
         JMP GETKEY

* ---- 7: a tone through the DAC, then one through the single-bit output.
SNDMSG   FCC /SOUND: A TONE ON THE DAC, THEN/
         FCB $0D
         FCC /ONE ON THE SINGLE-BIT OUTPUT./
         FCB 0
SOUND    JSR CLS
         LDX #SNDMSG
         JSR PUTS
         LDA PIA1CB
         ORA #$08                ; CB2 high: the sound output is on
         STA PIA1CB
         LDX #400
SO1      LDA #$FC
         STA PIA1A
         BSR SNDWAIT
         CLRA
         STA PIA1A
         BSR SNDWAIT
         LEAX -1,X
         BNE SO1
         LDX #400
SO2      LDA PIA1B
         EORA #$02
         STA PIA1B
         BSR SNDWAIT
         LEAX -1,X
         BNE SO2
         LDA PIA1CB
         ANDA #$F7
         STA PIA1CB
         LDX #ANYKEY
         JSR PUTS
         JMP GETKEY
SNDWAIT  LDB #40
SW1      DECB
         BNE SW1
         RTS
