#!/bin/sh
# Runs under xvfb-run: F12 held for a second or more steps the game back
# about that long and no further; once it is let go the game goes on. The
# game's frame counter is read from the freeze state F8 saves (through the
# headless runner). PROG HEADLESS ROM (fe_battery) WORK
# Keys go through xdotool without the sanitizer run's preloaded GL driver,
# under which the program did not see its held keys.
PROG=$1 HEADLESS=$2 ROM=$3 WORK=$4
rm -rf "$WORK" && mkdir -p "$WORK" && cd "$WORK" || exit 1
printf '[Unix]\nBaseDir = %s/base/\n' "$WORK" > test.conf
frz=base/savestate/fe_battery.frz
fail=0
say() { echo "$*"; fail=1; }
"$PROG" -mute -conf test.conf -rewindbuffersize 16 -rewindgranularity 1 "$ROM" > out.txt 2>&1 &
pid=$!
win=$(xdotool search --sync --onlyvisible --pid $pid | head -1)
# F8 saves the freeze state; it is kept as $1.
snapshot() {
  rm -f $frz
  env -u LD_PRELOAD xdotool key --window "$win" F8
  i=0
  while [ ! -f $frz ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done
  mv $frz "$1"
}
# The game's frame count in a state, from its work RAM.
frames() {
  "$HEADLESS" "$ROM" --frames 0 --unfreeze "$1" --wram now.ram > /dev/null 2>&1 || echo 0
  od -An -tu2 -j16 -N2 now.ram | tr -d ' '
}
# Some history first: about four seconds of play.
i=0
while [ $i -lt 120 ]; do
  sleep 0.5
  snapshot early.frz
  [ "$(frames early.frz)" -lt 240 ] || break
  i=$((i + 1))
done
snapshot before.frz
before_frames=$(frames before.frz)
start=$(date +%s%N)
env -u LD_PRELOAD xdotool keydown --window "$win" F12
# Held until the game is seen going back (a loaded machine may take its
# time to get there), at least a second.
sleep 1
i=0
while [ $i -lt 60 ]; do
  snapshot during.frz
  [ "$(frames during.frz)" -ge "$before_frames" ] || break
  sleep 0.2
  i=$((i + 1))
done
env -u LD_PRELOAD xdotool keyup --window "$win" F12
held=$(( ($(date +%s%N) - start) / 1000000 ))  # milliseconds
snapshot back.frz
snapshot after.frz
kill -TERM $pid
wait $pid || say "exit $?"
before=$before_frames during=$(frames during.frz) back=$(frames back.frz) after=$(frames after.frz)
echo "frame $before, F12 held for $held ms (frame $during while held), then frame $back, then $after"
[ "$during" -lt "$before" ] || say "F12 did not step back"
# One state a frame, at most 60 frames a second.
[ $((before - back)) -le $((held * 61 / 1000 + 10)) ] || say "stepped back further than F12 was held"
[ "$after" -gt "$back" ] || say "still going back after F12 was let go"
[ $fail = 0 ] || cat out.txt
exit $fail
