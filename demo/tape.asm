* ---- 4: the typed text saved to tape as a cassette file and loaded back.
* A file is a leader, a header block (name, file type, ASCII flag, gap flag,
* execution and load address), a leader, the data blocks and an end-of-file
* block. A block is the sync byte $3C, its type, its length, the payload and
* a checksum: the low byte of the sum of type, length and payload.

TAPEMSG  FCC /TAPE: S SAVES THE TYPED TEXT,/
         FCB $0D
         FCC /L LOADS IT BACK./
         FCB $0D,0
NAMEMSG  FCB $0D
         FCC /NAME? /
         FCB 0
SAVEDMSG FCB $0D
         FCC /SAVED./
         FCB 0
LOADMSG  FCB $0D
         FCC /LOADED:/
         FCB $0D,0
TAPEERR  FCB $0D
         FCC /NOT FOUND, OR A BAD BLOCK./
         FCB 0

TAPE     JSR CLS
         LDX #TAPEMSG
         JSR PUTS
TA1      JSR GETKEY
         CMPA #$03
         BEQ TAEND
         ANDA #$DF               ; either case
         CMPA #'S'
         BEQ TASAVE
         CMPA #'L'
         BNE TA1
         BSR ASKNAME
         BCS TAEND
         JSR LOADFILE
         BCS TAFAIL
         LDX #LOADMSG
         JSR PUTS
         JSR SHOWTEXT
         BRA TAWAIT
TAFAIL   LDX #TAPEERR
         JSR PUTS
         BRA TAWAIT
TASAVE   BSR ASKNAME
         BCS TAEND
         JSR SAVEFILE
         LDX #SAVEDMSG
         JSR PUTS
TAWAIT   LDX #ANYKEY
         JSR PUTS
         JSR GETKEY
TAEND    RTS

* The file name, up to 8 characters padded with spaces, into TMPNAME and the
* tape name buffer; C set when BREAK ended it.
ASKNAME  LDX #NAMEMSG
         JSR PUTS
         LDA #8
         STA <MAXLEN
         LDX #TMPNAME
         JSR READLN
         BCS AN3
         LDA #' '
AN1      CMPB #8
         BHS AN2
         STA ,X+
         INCB
         BRA AN1
AN2      LDX #TMPNAME
         LDY #TAPENAME
AN4      LDA ,X+
         STA ,Y+
         CMPX #TMPNAME+8
         BNE AN4
         ANDCC #$FE
AN3      RTS

* ---- Saving.
SAVEFILE JSR MOTORON
         BSR LEADER
         LDX #TMPNAME            ; the header's payload
         LDY #BLKBUF
SF1      LDA ,X+
         STA ,Y+
         CMPX #TMPNAME+8
         BNE SF1
         LDX #HEADTAIL
SF2      LDA ,X+
         STA ,Y+
         CMPX #HEADTAIL+7
         BNE SF2
         CLRA                    ; the header block
         LDB #15
         LDX #BLKBUF
         BSR WRBLOCK
         BSR LEADER
         LDB <TEXTLEN
         BEQ SF3
         LDA #1                  ; the text in one data block
         LDX #TEXTBUF
         BSR WRBLOCK
SF3      LDA #$FF                ; end of file
         CLRB
         BSR WRBLOCK
         JMP CLOSE               ; the file is complete
* File type 1 (data), ASCII, no gaps; execution and load address TEXTBUF.
HEADTAIL FCB $01,$FF,$00
         FDB TEXTBUF,TEXTBUF

* 128 leader bytes.
LEADER   LDA #128
         STA <LCOUNT
LE1      LDA #$55
         JSR WRBYTE
         DEC <LCOUNT
         BNE LE1
         RTS

* A block of type A with B payload bytes from X, and one leader byte after it.
WRBLOCK  STA <BLKTYP
         STB <LCOUNT
         LDA #$3C
         JSR WRBYTE
         LDA <BLKTYP
         STA <CHKSUM
         JSR WRBYTE
         LDA <LCOUNT
         JSR WRBYTE
         ADDA <CHKSUM
         STA <CHKSUM
WB1      TST <LCOUNT
         BEQ WB2
         LDA ,X+
         JSR WRBYTE
         ADDA <CHKSUM
         STA <CHKSUM
         DEC <LCOUNT
         BRA WB1
WB2      LDA <CHKSUM
         JSR WRBYTE
         LDA #$55
         JMP WRBYTE

* ---- Loading: the header of the file named in TMPNAME (any file when the
* name is blank), then its data blocks into TEXTBUF; C set on failure.
LOADFILE JSR MOTORON
         CLR <TEXTLEN
LF1      BSR RDBLOCK
         BCS LFFAIL
         TSTA
         BNE LF1                 ; not a header
         LDX #TMPNAME
         LDA ,X
         CMPA #' '
         BEQ LF3                 ; any name
         LDY #BLKBUF
LF2      LDA ,X+
         CMPA ,Y+
         BNE LF1                 ; another file
         CMPX #TMPNAME+8
         BNE LF2
LF3      BSR RDBLOCK
         BCS LFFAIL
         CMPA #$FF
         BEQ LFDONE
         LDX #BLKBUF
LF4      TST <BLKLEN
         BEQ LF3
         LDB <TEXTLEN
         CMPB #250
         BHS LF3                 ; the rest does not fit
         LDA ,X+
         PSHS X
         LDX #TEXTBUF
         ABX
         STA ,X
         PULS X
         INC <TEXTLEN
         DEC <BLKLEN
         BRA LF4
LFDONE   JSR CLOSE
         ANDCC #$FE
         RTS
LFFAIL   JSR CLOSE
         ORCC #$01
         RTS

* The next block into BLKBUF: A = its type, BLKLEN its length; C set when
* no sync byte came within 8000 bits or the checksum is wrong.
RDBLOCK  LDX #8000
         STX <SYNCCNT
         CLR <SHIFT
RK1      JSR RDBIT
         ROR <SHIFT
         LDA <SHIFT
         CMPA #$3C
         BEQ RK2
         LDX <SYNCCNT
         LEAX -1,X
         STX <SYNCCNT
         BNE RK1
         ORCC #$01
         RTS
RK2      JSR RDBYTE
         STA <BLKTYP
         STA <CHKSUM
         JSR RDBYTE
         STA <BLKLEN
         STA <LCOUNT
         ADDA <CHKSUM
         STA <CHKSUM
         LDX #BLKBUF
RK3      TST <LCOUNT
         BEQ RK4
         JSR RDBYTE
         STA ,X+
         ADDA <CHKSUM
         STA <CHKSUM
         DEC <LCOUNT
         BRA RK3
RK4      JSR RDBYTE
         CMPA <CHKSUM
         BNE RKBAD
         LDA <BLKTYP
         ANDCC #$FE
         RTS
RKBAD    ORCC #$01
         RTS
