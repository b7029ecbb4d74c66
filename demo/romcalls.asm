* The routines at the machine's standard entry points. The emulator
* intercepts these entries and does the work itself (keys from the PC, the
* joystick from the mouse, cassette bytes from files); the routines here do
* the same work on the hardware when nothing intercepts them.
*
* The intercepted cassette routines leave B and Y changed, the bit reader B,
* so their callers keep nothing in those registers across a call.

* ---- Keyboard poll: A = the key newly pressed (ASCII) or 0, Z set for none.
* Scans the matrix column by column against the rollover table.
POLLB    PSHS B,X
         LDX #ROLLOVER
         CLR <PCOL
         LDB #$FE                ; strobe column 0
PL1      STB PIA0B
         LDA PIA0A
         ORA #$80                ; bit 7 is the joystick comparator
         STA <PNOW
         COMA                    ; 1 = down now
         ANDA ,X                 ; ... and up at the last scan
         PSHS A
         LDA <PNOW
         STA ,X+
         PULS A
         PSHS A
         LDA <PCOL
         CMPA #7
         PULS A
         BNE PL2
         ANDA #$3F               ; SHIFT alone is no key
PL2      TSTA
         BNE PLKEY
         ORCC #$01
         ROLB                    ; next column
         INC <PCOL
         PSHS A
         LDA <PCOL
         CMPA #8
         PULS A
         BNE PL1
         LDA #$FF
         STA PIA0B
         CLRA
         PULS B,X,PC
PLKEY    CLR <PROW
PK1      LSRA
         BCS PK2
         INC <PROW
         BRA PK1
PK2      LDA <PROW
         LSLA
         LSLA
         LSLA
         ADDA <PCOL
         STA <PKEY
         LDA #$7F                ; SHIFT is column 7, row 6
         STA PIA0B
         LDA PIA0A
         LDB #$FF
         STB PIA0B
         LDX #KEYTAB
         BITA #$40
         BNE PK3
         LDX #SHIFTTAB
PK3      LDB <PKEY
         ABX
         LDA ,X
         PULS B,X,PC

* Row by row, columns 0 to 7.
KEYTAB   FCC /01234567/
         FCC "89:"
         FCB $3B,$2C
         FCC "-./"
         FCC /@ABCDEFG/
         FCC /HIJKLMNO/
         FCC /PQRSTUVW/
         FCC /XYZ/
         FCB $5E,$0A,$08,$09,$20 ; up, down, left, right, space
         FCB $0D,$0C,$03,0,0,0,0,0 ; ENTER, CLEAR, BREAK
SHIFTTAB FCC /0!/
         FCB $22
         FCC /#$%&/
         FCB $27
         FCC "()*+<=>?"
         FCC /@abcdefg/
         FCC /hijklmno/
         FCC /pqrstuvw/
         FCC /xyz/
         FCB $5F,$5B,$15,$5D,$20
         FCB $0D,$0C,$03,0,0,0,0,0

* ---- Joystick: the four positions (0-63) into JOYVAL, read through the DAC
* and the comparator by successive approximation.
JOYINB   PSHS D,X
         LDA #$FF
         STA PIA0B               ; no keyboard column strobed
         LDX #JOYVAL
         CLR <JSEL
JY1      LDB <JSEL
         LDA PIA0CA              ; select bit of the axis
         ANDA #$F7
         BITB #1
         BEQ JY2
         ORA #$08
JY2      STA PIA0CA
         LDA PIA0CB              ; select bit of the stick
         ANDA #$F7
         BITB #2
         BEQ JY3
         ORA #$08
JY3      STA PIA0CB
         BSR COMPARE
         STA ,X+
         INC <JSEL
         LDB <JSEL
         CMPB #4
         BNE JY1
         LDA PIA0CA
         ANDA #$F7
         STA PIA0CA
         LDA PIA0CB
         ANDA #$F7
         STA PIA0CB
         PULS D,X,PC

* A = the selected stick's position: the largest DAC value it is not below.
COMPARE  PSHS B
         CLR <JVAL
         LDB #$20
CP1      TFR B,A
         ORA <JVAL
         STA <JTRY
         LSLA
         LSLA
         STA PIA1A               ; DAC bits 2-7; the printer strobe stays low
         LDA PIA0A
         BPL CP2                 ; comparator low: the stick is below
         LDA <JTRY
         STA <JVAL
CP2      LSRB
         BNE CP1
         LDA <JVAL
         PULS B,PC

* ---- Cassette. A recorded bit is one cycle of a square wave on the DAC: a
* long cycle (1200 Hz) for a 0, a short one (2400 Hz) for a 1.

* C = the next bit: the length of the low half of one input cycle.
RDBITB   PSHS A
         CLRB
RD1      INCB                    ; wait for the input to go low
         BEQ RDTIME
         LDA PIA1A
         LSRA
         BCS RD1
         CLRB
RD2      INCB                    ; count while it is low
         BEQ RDTIME
         LDA PIA1A
         LSRA
         BCC RD2
         CMPB <BITLIM            ; carry (a 1) for a short cycle
         PULS A,PC
RDTIME   ANDCC #$FE
         PULS A,PC

* A = the next byte, least significant bit first.
RDBYTEB  LDA #8
         STA <RBCNT
RB1      JSR RDBIT
         RORA
         DEC <RBCNT
         BNE RB1
         RTS

* Writes A (kept), least significant bit first.
WRBYTEB  PSHS A,X
         STA <WRSHIFT
         LDA #8
         STA <RBCNT
WR1      LDX #40                 ; half a long cycle
         LSR <WRSHIFT
         BCC WR2
         LDX #18                 ; half a short cycle
WR2      LDA #$FC                ; DAC high
         STA PIA1A
         BSR WRWAIT
         CLRA                    ; DAC low
         STA PIA1A
         BSR WRWAIT
         DEC <RBCNT
         BNE WR1
         PULS A,X,PC
WRWAIT   PSHS X
WW1      LEAX -1,X
         BNE WW1
         PULS X,PC

MOTORON  PSHS A
         LDA PIA1CA
         ORA #$08                ; CA2 high: the relay closes
         STA PIA1CA
         PULS A,PC

* ---- The entry points.
         ORG $BBE5
POLL     JMP POLLB
         ORG $BD52
JOYIN    JMP JOYINB
         ORG $BDA5
RDBIT    JMP RDBITB
         ORG $BDAD
RDBYTE   JMP RDBYTEB
         ORG $BDE6
CLOSE    NOP                     ; nothing to finish here; the motor stops
MOTOROFF PSHS A
         LDA PIA1CA
         ANDA #$F7
         STA PIA1CA
         PULS A,PC
         ORG $BE12
WRBYTE   JMP WRBYTEB

         ORG $BEC0
         FCB $00                 ; identifies the ROM as a Dragon 32's

         ORG $BFF2
         FDB NOINT               ; SWI3
         FDB NOINT               ; SWI2
         FDB NOINT               ; FIRQ
         FDB FIELD               ; IRQ: the field interrupt
         FDB NOINT               ; SWI
         FDB NOINT               ; NMI
         FDB RESET
