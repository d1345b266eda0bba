#!/bin/sh
# Runs under xvfb-run: a fresh installation (no savestate or screenshot
# directory) saves the quick state (F8), slot 1 (Shift+1) and a screenshot
# (F9) from the keyboard.  PROG ROM WORK
PROG=$1 ROM=$2 WORK=$3
rm -rf "$WORK" && mkdir -p "$WORK" && cd "$WORK" || exit 1
printf '[Unix]\nBaseDir = %s/base/\n' "$WORK" > test.conf
"$PROG" -mute -conf test.conf "$ROM" > out.txt 2>&1 &
pid=$!
win=$(xdotool search --sync --onlyvisible --pid $pid | head -1)
name=$(basename "$ROM" .sfc)
ok=0
for step in "F8 savestate/$name.frz" "shift+1 savestate/${name}001.frz" "F9 screenshot/$name.000.png"; do
  key=${step% *} file=base/${step#* }
  xdotool key --window "$win" "$key"
  i=0
  while [ ! -f "$file" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
  [ -f "$file" ] || { echo "$key did not write $file"; ok=1; }
done
kill -TERM $pid  # a background job ignores SIGINT
wait $pid || { echo "exit $?"; ok=1; }
cat out.txt
if grep -q "Failed" out.txt; then ok=1; fi
exit $ok
