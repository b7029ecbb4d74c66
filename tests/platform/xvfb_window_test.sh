#!/usr/bin/env bash
# The emulator in a real X window, on an Xvfb screen: the window opens on the
# machine's own picture (a semigraphics block in its own colour), Ctrl+F11
# switches to the PC screen's emulated text screen and back, a key typed into
# it (by X keycode, on Xvfb's US layout) reaches the program on the emulated
# machine, text and graphics fill the same centred 4:3 rectangle of a window
# of another shape, and so does the machine's picture; F12 writes the picture
# as shown to orvelle-0001.png, and closing the window ends the emulator with
# its "Break" line.
#   xvfb_window_test.sh ORVELLE CLOSE_WINDOW_TOOL
# Exits 77 (skipped) when Xvfb or the other tools are not installed.
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
  for tool in xvfb-run xauth xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  [ -e /usr/share/consolefonts/default8x16.psf.gz ] || { echo "skipped: console-data is not installed"; exit 77; }
  exec xvfb-run -a -s "-screen 0 1400x1000x24" bash "$0" --inside "$@"
fi
orvelle=$(realpath "$2")
close_window=$(realpath "$3")

work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# A Dragon 32 ROM image: fill the text screen with green blocks, wait for the
# ROM's keyboard poll to return A, then fill it with red blocks; wait for B,
# then show PMODE 4 graphics with its buff border.
rom_program=(
  10 CE 7F 00   # LDS #$7F00
  B7 FF C9      # STA $FFC9: display offset $0400
  86 8F         # LDA #$8F: a green block
  8E 04 00      # LDX #$0400
  A7 80         # fill: STA ,X+
  8C 06 00      # CMPX #$0600
  26 F9         # BNE fill
  BD BB E5      # poll: JSR $BBE5
  81 41         # CMPA #'A'
  26 F9         # BNE poll
  86 BF         # LDA #$BF: a red block
  8E 04 00      # LDX #$0400
  A7 80         # fill2: STA ,X+
  8C 06 00      # CMPX #$0600
  26 F9         # BNE fill2
  BD BB E5      # poll2: JSR $BBE5
  81 42         # CMPA #'B'
  26 F9         # BNE poll2
  86 F8         # LDA #$F8: VDG bits 7-3 are outputs ...
  B7 FF 22      # STA $FF22 (its direction register after reset)
  86 04         # LDA #4
  B7 FF 23      # STA $FF23: the data register
  86 F8         # LDA #$F8: graphics, PMODE 4, colour set 1
  B7 FF 22      # STA $FF22
  B7 FF C3      # STA $FFC3: SAM mode 6
  B7 FF C5      # STA $FFC5
  20 FE         # done: BRA done
)
done_address=8042
patch() {  # patch ROM_OFFSET HEX_BYTES...
  local offset=$1; shift
  printf "$(printf '\\x%s' "$@")" | dd of=rom.bin bs=1 seek=$((offset)) conv=notrunc status=none
}
head -c 16384 /dev/zero | tr '\0' '\022' > rom.bin   # NOPs
patch 0 "${rom_program[@]}"
patch 0x3BE5 39        # the keyboard poll routine: RTS (the emulator answers it)
patch 0x3EC0 00        # the Dragon 32's identification byte
patch 0x3FFE 80 00     # reset vector
{ printf '\xA1DRAGROM \x02\x00\x00\x80\x00\x80\x00'; cat rom.bin; } > dragrom.dgn

unset ORVELLE_FRONTEND  # the window is the default when there is a display
# In a sanitizer build: the X, D-Bus and GL libraries keep memory to the end,
# which the leak checker would count against the program (the unit tests check ours).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$orvelle" > orvelle.out 2>&1 &
pid=$!

fail() {
  echo "FAILED: $*"
  echo "--- orvelle's output:"; cat orvelle.out
  exit 1
}

window=$(timeout 20 xdotool search --sync --name '^Orvelle$' | head -1) || fail "no window appeared"
xdotool windowfocus --sync "$window" || fail "cannot focus the window"

# The colour at a fraction of the window, as #RRGGBB.
colour_at() {  # colour_at X_NUMERATOR X_DENOMINATOR Y_NUMERATOR Y_DENOMINATOR
  local size width height
  size=$(convert shot.png -format '%w %h' info:)
  width=${size% *}; height=${size#* }
  convert shot.png -crop "1x1+$((width * $1 / $2))+$((height * $3 / $4))" -depth 8 txt:- |
    grep -o '#[0-9A-F]\{6\}' | head -1
}

# Takes screenshots until the centre of the emulated screen shows the colour.
wait_for_centre() {  # wait_for_centre COLOUR
  for _ in $(seq 50); do
    import -window "$window" shot.png 2>/dev/null && [ "$(colour_at 1 2 17 50)" = "$1" ] && return 0
    sleep 0.2
  done
  return 1
}

# The machine's picture: green semigraphics blocks in a black border, in a
# 4:3 rectangle in the middle of the window.
wait_for_centre '#1EE61E' || fail "the machine's picture never showed its green blocks (centre: $(colour_at 1 2 17 50))"
cp shot.png "${ORVELLE_SHOTS:-.}/window_picture.png" 2>/dev/null || true
[ "$(colour_at 1 2 1 50)" = '#000000' ] || fail "the picture's top border is not black: $(colour_at 1 2 1 50)"
[ "$(colour_at 1 40 1 2)" = '#000000' ] || fail "left of the picture is not black: $(colour_at 1 40 1 2)"

xdotool key ctrl+F11   # the window's view key: the PC screen
wait_for_centre '#00AA00' || fail "the view key did not show the PC screen (centre: $(colour_at 1 2 17 50))"
cp shot.png "${ORVELLE_SHOTS:-.}/window_text.png" 2>/dev/null || true
[ "$(colour_at 1 2 22 25)" = '#000000' ] || fail "the trace rows are not black: $(colour_at 1 2 22 25)"
# The emulated screen covers columns 5-36 and rows 1-16 of the 40x25 text screen.
probes=(
  "4 40 17 50 #00AA00"    # its left edge
  "1 80 17 50 #000000"    # the margin left of it
  "36 40 17 50 #000000"   # the margin right of it
  "1 2 31 50 #00AA00"     # its last row
  "1 2 16 25 #000000"     # the first row of the trace window below
)
for probe in "${probes[@]}"; do
  read -r xn xd yn yd expected <<< "$probe"
  [ "$(colour_at "$xn" "$xd" "$yn" "$yd")" = "$expected" ] ||
    fail "at ($xn/$xd, $yn/$yd) of the window: $(colour_at "$xn" "$xd" "$yn" "$yd"), not $expected"
done

xdotool key 38   # the A key, through XTEST to the focused window
wait_for_centre '#AA0000' || fail "the key did not reach the program (centre: $(colour_at 1 2 17 50))"
xdotool key ctrl+F11   # back to the machine's picture, now with red blocks
wait_for_centre '#C81E3C' || fail "the view key did not bring the picture back (centre: $(colour_at 1 2 17 50))"
xdotool key ctrl+F11   # the PC screen again, for its shapes
wait_for_centre '#AA0000' || fail "the view key did not show the PC screen again (centre: $(colour_at 1 2 17 50))"

# The picture's rectangle: the bounding box of what is not black, as W H X Y.
lit_box() {  # lit_box IMAGE
  convert "$1" -bordercolor black -border 1 -fuzz 10% -format '%@' info: |
    sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/'
}
near() { [ $(( $1 - $2 )) -le 2 ] && [ $(( $2 - $1 )) -le 2 ]; }  # near A B: within 2 pixels

# In a window of another shape the picture keeps its 4:3 rectangle, centred,
# and text and graphics both fill it.
xdotool windowsize --sync "$window" 1000 600 || fail "cannot resize the window"
sleep 0.5
import -window "$window" text.png 2>/dev/null || fail "no screenshot of the text screen"
xdotool key 56   # the B key
for _ in $(seq 50); do
  import -window "$window" graphics.png 2>/dev/null
  read -r gw gh gx gy <<< "$(lit_box graphics.png)"
  [ "$gw" -ge 600 ] && break
  sleep 0.2
done
cp text.png graphics.png "${ORVELLE_SHOTS:-.}/" 2>/dev/null || true
read -r gw gh gx gy <<< "$(lit_box graphics.png)"
read -r tw th tx ty <<< "$(lit_box text.png)"
[ "$gw" -eq 640 ] && [ "$gh" -eq 480 ] || fail "graphics fill ${gw}x${gh}, not 640x480 (a whole multiple of 4:3)"
near "$gx" 181 && near "$gy" 61 || fail "graphics at $gx,$gy, not centred in 1000x600"
# Text: the emulated screen covers columns 5-36 of 40 and rows 1-16 of 25 of the same rectangle.
near "$tx" $((gx + gw * 4 / 40)) && near "$tw" $((gw * 32 / 40)) &&
  near "$ty" "$gy" && near "$th" $((gh * 16 / 25)) ||
  fail "text at ${tw}x${th}+${tx}+${ty} is not on the graphics rectangle ${gw}x${gh}+${gx}+${gy}"

# The machine's picture of the same graphics, border and all, fills the same rectangle.
xdotool key ctrl+F11
for _ in $(seq 50); do
  import -window "$window" picture.png 2>/dev/null
  [ "$(compare -metric AE -fuzz 10% graphics.png picture.png null: 2>&1)" != 0 ] && break
  sleep 0.2
done
sleep 0.3
import -window "$window" picture.png 2>/dev/null || fail "no screenshot of the machine's picture"
cp picture.png "${ORVELLE_SHOTS:-.}/" 2>/dev/null || true
[ "$(compare -metric AE -fuzz 10% graphics.png picture.png null: 2>&1)" != 0 ] ||
  fail "Ctrl+F11 did not switch the graphics to the machine's picture"
read -r pw ph px py <<< "$(lit_box picture.png)"
[ "$pw $ph $px $py" = "$gw $gh $gx $gy" ] ||
  fail "the machine's picture at ${pw}x${ph}+${px}+${py}, not on the PC screen's ${gw}x${gh}+${gx}+${gy}"

# F12 writes the picture as shown, in its 4:3 shape, and never reaches the machine.
xdotool key F12
for _ in $(seq 50); do [ -e orvelle-0001.png ] && break; sleep 0.1; done
[ -e orvelle-0001.png ] || fail "F12 wrote no orvelle-0001.png"
[ "$(identify -format '%wx%h' orvelle-0001.png)" = 640x480 ] ||
  fail "the screenshot is $(identify -format '%wx%h' orvelle-0001.png), not 640x480"
read -r sw sh _ _ <<< "$(lit_box orvelle-0001.png)"
[ "$sw" -eq 640 ] && [ "$sh" -eq 480 ] || fail "the screenshot shows ${sw}x${sh} of picture, not all of it"
convert picture.png -crop "640x480+$((gx - 1))+$((gy - 1))" +repage shown.png
differing=$(compare -metric AE -fuzz 10% shown.png orvelle-0001.png null: 2>&1) || true
[ "$differing" = 0 ] || fail "the screenshot differs from the machine's picture in $differing pixels"

"$close_window" "$window"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "closing the window did not end the emulator"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "orvelle ended with status $status"
grep -q "^ORVELLE <DEBUG>: Break @ $done_address\$" orvelle.out || fail "no Break line"
echo "passed"
