* The text screen: clearing, characters, strings, numbers and keys.

* The text mode at SCREEN.
TEXTMODE PSHS D
         CLRA                    ; alphanumerics, colour set 0
         CLRB                    ; SAM mode 0
         BSR SETMODE
         LDB #SCREEN/512
         BSR SETBASE
         PULS D,PC

* A = the display mode byte (bits 3-7 of PIA1 B), B = the SAM mode (V2-V0).
SETMODE  PSHS D,X
         STA PIA1B
         LDX #SAMV0
         LDA #3
         BSR SAMBITS
         PULS D,X,PC

* B = the display offset in 512-byte units (SAM F6-F0).
SETBASE  PSHS D,X
         LDX #SAMF0
         LDA #7
         BSR SAMBITS
         PULS D,X,PC

* Writes A SAM bit pairs from X up, low bit of B first.
SAMBITS  LSRB
         BCC SB1
         STA 1,X                 ; the odd address sets the bit
         BRA SB2
SB1      STA ,X                  ; the even address clears it
SB2      LEAX 2,X
         DECA
         BNE SAMBITS
         RTS

CLS      PSHS D,X
         LDX #SCREEN
         LDD #$6060              ; spaces
CL1      STD ,X++
         CMPX #SCREND
         BLO CL1
         LDX #SCREEN
         STX <CURPOS
         PULS D,X,PC

* Shows A at the cursor: ENTER ($0D) starts a new line, $08 goes back one.
PUTC     PSHS D,X
         LDX <CURPOS
         CMPA #$0D
         BEQ PUTCR
         CMPA #$08
         BEQ PUTBS
         BSR SCRCODE
         STA ,X+
         BRA PUTWRAP
PUTCR    TFR X,D
         ANDB #$E0
         ADDD #32
         TFR D,X
PUTWRAP  CMPX #SCREND
         BLO PUTEND
         BSR SCROLL
PUTEND   STX <CURPOS
         PULS D,X,PC
PUTBS    CMPX #SCREEN
         BEQ PUTEND
         LDA #$60
         STA ,-X
         BRA PUTEND

* The screen code of character A: capitals and signs as they are shown,
* lower case as inverse capitals, semigraphics unchanged.
SCRCODE  TSTA
         BMI SC2
         CMPA #$20
         BLO SCBLANK
         CMPA #$40
         BLO SC1
         CMPA #$60
         BLO SC2
         CMPA #$7F
         BHS SCBLANK
         SUBA #$60
         RTS
SC1      ADDA #$40
SC2      RTS
SCBLANK  LDA #$60
         RTS

* Moves the screen up a line; X = the start of the last line.
SCROLL   LDX #SCREEN
SR1      LDD 32,X
         STD ,X++
         CMPX #SCREND-32
         BLO SR1
         LDD #$6060
SR2      STD ,X++
         CMPX #SCREND
         BLO SR2
         LDX #SCREND-32
         RTS

* The text at X, ended by a zero byte.
PUTS     PSHS A,X
PS1      LDA ,X+
         BEQ PS2
         BSR PUTC
         BRA PS1
PS2      PULS A,X,PC

* A as two hexadecimal digits; D as four.
PUTHEX   PSHS A
         LSRA
         LSRA
         LSRA
         LSRA
         BSR PUTNIB
         LDA ,S
         ANDA #$0F
         BSR PUTNIB
         PULS A,PC
PUTNIB   ADDA #'0'
         CMPA #'9'
         BLS PN1
         ADDA #7
PN1      JMP PUTC
PUTHEX4  PSHS D
         BSR PUTHEX
         TFR B,A
         BSR PUTHEX
         PULS D,PC

* Waits for a key with the cursor blinking (every 16 fields); A = the key.
GETKEY   PSHS B,X
         LDX <CURPOS
         LDA ,X
         STA <UNDER
GK1      LDA <UNDER
         LDB <TIMER+1
         BITB #$10
         BEQ GK2
         EORA #$40               ; shown inverse
GK2      STA ,X
         JSR POLL
         BEQ GK1
         LDB <UNDER
         STB ,X
         PULS B,X,PC

* Reads a line of up to MAXLEN characters into X; B = its length, C set
* when BREAK ended it.
READLN   CLR <COUNT
RL1      BSR GETKEY
         CMPA #$03
         BEQ RLBREAK
         CMPA #$0D
         BEQ RLEND
         CMPA #$08
         BEQ RLBACK
         CMPA #$20
         BLO RL1
         CMPA #$7F
         BHS RL1
         LDB <COUNT
         CMPB <MAXLEN
         BHS RL1
         STA ,X+
         INC <COUNT
         JSR PUTC
         BRA RL1
RLBACK   TST <COUNT
         BEQ RL1
         DEC <COUNT
         LEAX -1,X
         JSR PUTC
         BRA RL1
RLEND    LDB <COUNT
         ANDCC #$FE
         RTS
RLBREAK  LDB <COUNT
         ORCC #$01
         RTS
