#!/bin/sh
# quorvel-headless --sram FILE: the battery file is loaded before the run
# (a missing one leaves fresh battery RAM, 0x60 as in the emulator) and
# written back through a temporary file after it, only when the game wrote
# battery RAM. HEADLESS ROM (fe_battery) WORK
HEADLESS=$1 ROM=$2 WORK=$3
rm -rf "$WORK" && mkdir -p "$WORK" && cd "$WORK" || exit 1
fail=0
say() { echo "$*"; fail=1; }
found() { od -An -tx1 -N16 "$1" | tr -d ' \n'; }  # the game's view of battery bytes 0-15
fresh=60606060606060606060606060606060
"$HEADLESS" --help | grep -q -- "--sram FILE" || say "--help does not list --sram"

# No --sram, and a battery file that is not there: fresh bytes, nothing written.
"$HEADLESS" "$ROM" --frames 5 --wram none.ram > /dev/null || say "no --sram: exit $?"
[ "$(found none.ram)" = $fresh ] || say "fresh battery RAM without --sram: $(found none.ram)"
"$HEADLESS" "$ROM" --frames 5 --sram games/a.srm --wram a.ram > /dev/null || say "missing file: exit $?"
[ "$(found a.ram)" = $fresh ] || say "fresh battery RAM with a missing file: $(found a.ram)"
[ ! -e games/a.srm ] || say "a game that wrote nothing made games/a.srm"

# The game saves (Start): the whole battery RAM is written, its folder made.
"$HEADLESS" "$ROM" --frames 8 --hold 1:Start:2-3 --sram games/a.srm > /dev/null || say "save: exit $?"
[ "$(wc -c < games/a.srm)" = 2048 ] || say "games/a.srm has $(wc -c < games/a.srm) bytes"
[ "$(found games/a.srm)" = 61534156456060606060606060606060 ] || say "saved bytes: $(found games/a.srm)"
[ -z "$(find games -name '*.tmp')" ] || say "temporary file left"

# Loaded at the start: the game finds what it saved; left alone when the
# game writes nothing, saved again when it does.
touch -d '2001-01-01' games/a.srm
"$HEADLESS" "$ROM" --frames 5 --sram games/a.srm --wram b.ram > /dev/null || say "load: exit $?"
[ "$(found b.ram)" = "$(found games/a.srm)" ] || say "loaded bytes: $(found b.ram)"
[ "$(stat -c %Y games/a.srm)" = "$(date -d 2001-01-01 +%s)" ] || say "a run that wrote nothing rewrote the file"
"$HEADLESS" "$ROM" --frames 8 --hold 1:Start:2-3 --sram games/a.srm > /dev/null || say "second save: exit $?"
[ "$(od -An -tx1 -N1 games/a.srm | tr -d ' ')" = 62 ] || say "second save: $(found games/a.srm)"

# A battery file that cannot be read ends the run before it starts.
mkdir unreadable.srm
"$HEADLESS" "$ROM" --frames 5 --hold 1:Start:2-3 --sram unreadable.srm > out.txt 2> err.txt && say "a directory as the battery file: exit 0"
[ -d unreadable.srm ] || say "the directory is gone"
exit $fail
