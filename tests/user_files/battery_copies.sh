#!/bin/sh
# Runs under xvfb-run: two copies of one game with one battery file. The
# second starts first; the first saves (Start held until its auto-save has
# written the file) and quits; the second, whose game wrote nothing, quits
# last and leaves the first one's save as it is. That save is also the one
# the headless runner makes from fresh battery RAM with the same presses.
# PROG HEADLESS ROM (fe_battery) WORK
# Keys go through xdotool without the sanitizer run's preloaded GL driver,
# under which the program did not see its held keys.
PROG=$1 HEADLESS=$2 ROM=$3 WORK=$4
rm -rf "$WORK" && mkdir -p "$WORK" && cd "$WORK" || exit 1
printf '[Unix]\nBaseDir = %s/base/\n[Settings]\nAutoSaveDelay = 1\n' "$WORK" > test.conf
srm=base/sram/fe_battery.srm
fail=0
say() { echo "$*"; fail=1; }
window() { xdotool search --sync --onlyvisible --pid "$1" | head -1; }
"$PROG" -mute -conf test.conf "$ROM" > second.txt 2>&1 &
second=$!
[ -n "$(window $second)" ] || say "no window for the second copy"
"$PROG" -mute -conf test.conf "$ROM" > first.txt 2>&1 &
first=$!
win=$(window $first)
env -u LD_PRELOAD xdotool keydown --window "$win" Return
i=0
while [ ! -s $srm ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
env -u LD_PRELOAD xdotool keyup --window "$win" Return
kill -TERM $first
wait $first || say "first copy: exit $?"
[ -s $srm ] || say "the first copy saved nothing"
cp $srm first.srm 2>/dev/null
kill -TERM $second
wait $second || say "second copy: exit $?"
cmp -s first.srm $srm || say "the second copy wrote over the first one's save"
[ "$(od -An -c -j1 -N4 first.srm | tr -d ' ')" = SAVE ] || say "the first copy's save: $(od -An -tx1 -N8 first.srm)"
# Fresh battery RAM is the same in the headless runner.
"$HEADLESS" "$ROM" --frames 8 --hold 1:Start:2-3 --sram headless.srm > /dev/null || say "headless: exit $?"
cmp -s first.srm headless.srm || say "the headless runner's save differs: $(od -An -tx1 -N8 headless.srm)"
[ $fail = 0 ] || cat first.txt second.txt
exit $fail
