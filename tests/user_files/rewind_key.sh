#!/bin/sh
# Runs under xvfb-run: F12 held for about a second steps the game back
# about that long and no further; once it is let go the game goes on. The
# game's frame counter is read from the freeze state F8 saves (through the
# headless runner). PROG HEADLESS ROM (fe_battery) WORK
PROG=$1 HEADLESS=$2 ROM=$3 WORK=$4
rm -rf "$WORK" && mkdir -p "$WORK" && cd "$WORK" || exit 1
printf '[Unix]\nBaseDir = %s/base/\n' "$WORK" > test.conf
frz=base/savestate/fe_battery.frz
fail=0
say() { echo "$*"; fail=1; }
"$PROG" -mute -conf test.conf -rewindbuffersize 16 -rewindgranularity 1 "$ROM" > out.txt 2>&1 &
pid=$!
win=$(xdotool search --sync --onlyvisible --pid $pid | head -1)
# The game's frame count now: F8, then the state's work RAM.
frames() {
  rm -f $frz
  xdotool key --window "$win" F8
  i=0
  while [ ! -f $frz ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done
  "$HEADLESS" "$ROM" --frames 0 --unfreeze $frz --wram now.ram > /dev/null 2>&1 || echo 0
  od -An -tu2 -j16 -N2 now.ram | tr -d ' '
}
# Some history first: about four seconds of play.
before=0 i=0
while [ "$before" -lt 240 ] && [ $i -lt 120 ]; do sleep 0.5; before=$(frames); i=$((i + 1)); done
start=$(date +%s%N)
xdotool keydown --window "$win" F12
sleep 1
xdotool keyup --window "$win" F12
held=$(( ($(date +%s%N) - start) / 1000000 ))  # milliseconds
back=$(frames)
after=$(frames)
kill -TERM $pid
wait $pid || say "exit $?"
echo "frame $before, F12 held for $held ms, then frame $back, then $after"
[ "$back" -lt "$before" ] || say "F12 did not step back"
# One state a frame, at most 60 frames a second.
[ $((before - back)) -le $((held * 61 / 1000 + 10)) ] || say "stepped back further than F12 was held"
[ "$after" -gt "$back" ] || say "still going back after F12 was let go"
[ $fail = 0 ] || cat out.txt
exit $fail
