#!/bin/sh
# A movie being recorded by quorvel-headless is killed (SIGKILL) in the
# middle of the run: played back, it gives the game every frame of input the
# file holds whole, as the same recording stopped there in good order does.
# HEADLESS ROM (joypad_log) WORK
HEADLESS=$1 ROM=$2 WORK=$3
rm -rf "$WORK" && mkdir -p "$WORK" && cd "$WORK" || exit 1
le32() { od -An -tu4 -j "$2" -N4 --endian=little "$1" | tr -d ' '; }
# R held throughout: every frame of the movie adds R's bit to the game's sum.
"$HEADLESS" "$ROM" --frames 100000000 --hold 1:R:1-100000000 --record-movie run.qmv > /dev/null 2>&1 &
pid=$!
i=0
while [ "$(stat -c %s run.qmv 2>/dev/null || echo 0)" -lt 40000 ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done
kill -KILL $pid
wait $pid 2>/dev/null
size=$(stat -c %s run.qmv) input=$(le32 run.qmv 28) counted=$(le32 run.qmv 16)
samples=$(( (size - input) / 16 ))  # whole samples: sample 0 and one a frame
frames=$((samples - 1))
echo "killed with $size bytes: $frames frames held, the header counts $counted"
fail=0
[ $frames -gt 1000 ] || { echo "too few frames recorded"; fail=1; }
[ $((frames - counted)) -le 60 ] || { echo "the header is more than a second behind"; fail=1; }
# The recording stopped in good order after as many frames, and both played.
"$HEADLESS" "$ROM" --frames $samples --hold 1:R:1-$samples --record-movie whole.qmv > /dev/null || fail=1
[ "$(le32 whole.qmv 16)" = $frames ] || { echo "the whole recording counts $(le32 whole.qmv 16) frames"; fail=1; }
"$HEADLESS" "$ROM" --frames $((frames + 30)) --play-movie whole.qmv --wram whole.ram > /dev/null || fail=1
"$HEADLESS" "$ROM" --frames $((frames + 30)) --play-movie run.qmv --wram played.ram > /dev/null || fail=1
cmp -s whole.ram played.ram || { echo "the killed movie plays otherwise than the whole one"; fail=1; }
exit $fail
