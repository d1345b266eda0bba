#!/bin/sh
# Runs under xvfb-run: the mouse in port 1, moved by xdotool in the real
# window, reaches the input_mouse probe ROM at the fast speed the ROM sets:
# a move of 4 picture pixels is reported as 12, one of -3 as 0x80 | 6. The
# probe's results reach its battery file (saved a second after each change),
# which is the sign each move waits for.  PROG ROM WORK
PROG=$1 ROM=$2 WORK=$3
rm -rf "$WORK" && mkdir -p "$WORK" && cd "$WORK" || exit 1
printf '[Unix]\nBaseDir = %s/base/\n[Settings]\nAutoSaveDelay = 1\n' "$WORK" > test.conf
"$PROG" -mute -conf test.conf -port1 mouse1 "$ROM" > out.txt 2>&1 &
pid=$!
win=$(xdotool search --sync --onlyvisible --pid $pid | head -1)
srm=base/sram/$(basename "$ROM" .sfc).srm
byte() { od -An -tu1 -j "$1" -N1 "$srm" 2>/dev/null | tr -d ' '; }
# Waits up to a minute while byte $1 of the battery file reads $2.
wait_while() { i=0; while [ "$(byte "$1")" = "$2" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done; }
# Waits up to a minute until byte $1 reads $2.
wait_until() { i=0; while [ "$(byte "$1")" != "$2" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done; }
ok=0
# The picture fills the window: picture column x is window column
# ceil(x * WIDTH / 256).
eval "$(xdotool getwindowgeometry --shell "$win")"
wait_until 0 33  # status: fast (speed 2), the mouse's signature
[ "$(byte 0)" = 33 ] || { echo "the probe did not set the fast speed: status $(byte 0)"; ok=1; }
for step in "120 -" "124 12" "121 134"; do
  x=${step% *} want=${step#* }
  count=$(byte 3)
  xdotool mousemove --window "$win" $(((x * WIDTH + 255) / 256)) $((HEIGHT / 2))
  wait_while 3 "$count"
  [ "$(byte 3)" != "$count" ] || { echo "the move to $x was not reported"; ok=1; }
  if [ "$want" != - ] && [ "$(byte 31)" != "$want" ]; then
    echo "the move to $x reported step $(byte 31), not $want"
    ok=1
  fi
done
kill -TERM $pid  # a background job ignores SIGINT
wait $pid || { echo "exit $?"; ok=1; }
cat out.txt
exit $ok
