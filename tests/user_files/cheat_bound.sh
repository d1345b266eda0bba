#!/bin/sh
# Runs under xvfb-run: a cheat file of 256 MB (sparse) beside a game started
# with -cheat and a code: the program says the file is too large, takes no
# more memory than with a small cheat file, and quits leaving the file as it
# was. PROG ROM (fe_battery) WORK
# Keys go through xdotool without the sanitizer run's preloaded GL driver,
# under which the program did not see its held keys.
PROG=$1 ROM=$2 WORK=$3
rm -rf "$WORK" && mkdir -p "$WORK/base/cheat" && cd "$WORK" || exit 1
printf '[Unix]\nBaseDir = %s/base/\n' "$WORK" > test.conf
cht=base/cheat/fe_battery.cht
fail=0
say() { echo "$*"; fail=1; }
# One run to its main loop (F8 writes the freeze state from there) and back
# out through the exit path; peak memory in kB into $peak.
run() {
  rm -f base/savestate/fe_battery.frz
  "$PROG" -mute -conf test.conf -cheat -cheatcode 7E0100=42 "$ROM" > out.txt 2>&1 &
  pid=$!
  win=$(xdotool search --sync --onlyvisible --pid $pid | head -1)
  env -u LD_PRELOAD xdotool key --window "$win" F8
  i=0
  while [ ! -f base/savestate/fe_battery.frz ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
  peak=$(awk '/^VmHWM/ { print $2 }' /proc/$pid/status)
  kill -TERM $pid
  wait $pid || say "exit $?"
}
printf 'cheat\n  name: Kept\n  code: 7e0dbf=09\n\n' > $cht
run
small=$peak
truncate -s 256M $cht
sum=$(head -c 4096 $cht | cksum)
run
echo "peak memory $small kB with a small cheat file, $peak kB with 256 MB"
grep -q "Cheat file $WORK/$cht is larger than 16 MB, so it is not read; it is left as it is." out.txt ||
  say "no word of the file's size"
grep -q "was not loaded, so the cheats are not saved into it" out.txt || say "no word of the code left unsaved"
[ "$(stat -c %s $cht)" = 268435456 ] && [ "$(head -c 4096 $cht | cksum)" = "$sum" ] || say "the cheat file changed"
[ "$peak" -lt $((small + 65536)) ] || say "the large file took memory"
[ $fail = 0 ] || cat out.txt
exit $fail
