* The Orvelle demo ROM: a small ROM of the emulator's own that runs on the
* emulated Dragon 32, so that the emulator can be seen working without the
* real machines' ROM images. A title screen, then a menu of small programs
* that exercise the keyboard, the display modes, the joystick, the cassette,
* the printer, the service interface and the sound output.

         INCLUDE "memory.asm"

         ORG $8000
RESET    ORCC #$50               ; no interrupts while setting up
         LDS #$7F00
         BSR PIAINIT
         LDX #ROLLOVER           ; no keys held
         LDA #$FF
RS1      STA ,X+
         CMPX #ROLLOVER+8
         BNE RS1
         LDA #18                 ; between a short and a long cassette cycle
         STA <BITLIM
         CLR <TEXTLEN
         CLR TIMER
         CLR TIMER+1
         ANDCC #$EF              ; the field interrupt counts time
MENU     JSR TEXTMODE
         JSR CLS
         LDX #TITLE
         JSR PUTS
MN1      JSR GETKEY
         CMPA #'0'
         LBEQ BENCH              ; not on the menu: the benchmark's loop
         SUBA #'1'
         CMPA #7
         BHS MN1
         LSLA
         LDX #ITEMS
         JSR [A,X]
         BRA MENU

ITEMS    FDB TYPETEXT,PICTURES,JOYSTICK,TAPE,PRINT,SERVCALL,SOUND

* The PIAs: keyboard and printer data on PIA0 B, the DAC, printer strobe and
* cassette input on PIA1 A, the display mode on PIA1 B; the field interrupt on.
PIAINIT  CLR PIA0CA              ; the direction registers
         CLR PIA0CB
         CLR PIA1CA
         CLR PIA1CB
         CLR PIA0A               ; keyboard rows and comparator: inputs
         LDA #$FF
         STA PIA0B               ; keyboard columns / printer data: outputs
         LDA #$FE
         STA PIA1A               ; DAC and strobe out, cassette in
         LDA #$FA
         STA PIA1B               ; display mode and one-bit sound out
         LDA #$34                ; the data registers; CA2, CB2 low
         STA PIA0CA
         STA PIA1CA
         STA PIA1CB
         LDA #$35                ; ... and the field interrupt
         STA PIA0CB
         LDA #$FF
         STA PIA0B
         CLR PIA1A
         RTS

FIELD    LDA PIA0B               ; acknowledges the field interrupt
         LDD TIMER
         ADDD #1
         STD TIMER
NOINT    RTI

         INCLUDE "screen.asm"
         INCLUDE "items.asm"
         INCLUDE "tape.asm"
         INCLUDE "romcalls.asm"
