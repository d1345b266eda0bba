#!/bin/sh
# Every output of the headless runner and the network host on a full disk:
# the run fails and says so, and the file that was there keeps its bytes
# (each output is written beside its place and renamed there).
# HEADLESS NETHOST ROM WORK. Needs a mount of its own (root, unshare):
# exit 77 (skipped) without one.
HEADLESS=$1 NETHOST=$2 ROM=$3 WORK=$4
if [ "$QVL_IN_OWN_MOUNT" != 1 ]; then
  rm -rf "$WORK" && mkdir -p "$WORK" || exit 1
  mkdir "$WORK/disk" || exit 1
  QVL_IN_OWN_MOUNT=1 exec unshare -m sh "$0" "$@"
fi
mount -t tmpfs -o size=256k qvl-full "$WORK/disk" 2>/dev/null || exit 77
cd "$WORK/disk" || exit 1
mkdir frames wram
old() { printf 'old %s\n' "$1" > "$1"; }
for f in w.ram v.ram c.ram o.ram s.wav p.png frames/frame-000001.png f.frz m.qmv b.srm wram/player1.wram; do old "$f"; done
cat /dev/zero > filler 2>/dev/null  # the disk is full from here on
fail=0
check() {  # what, exit code, file
  if [ "$2" = 0 ]; then echo "$1: exit 0 on a full disk"; fail=1; fi
  if [ "$(cat "$3")" != "old $3" ]; then echo "$1: $3 holds '$(head -c 40 "$3")'"; fail=1; fi
}
run() {  # what, file, arguments...
  what=$1 file=$2
  shift 2
  "$@" > ../out.txt 2> ../err.txt
  rc=$?
  check "$what" $rc "$file"
  case $what in
    --record-movie|--freeze-at|--sram|--wram-dir) ;;
    *) grep -q "cannot write .*No space left on device" ../err.txt || { echo "$what: said '$(cat ../err.txt)'"; fail=1; } ;;
  esac
}
run --wram w.ram "$HEADLESS" "$ROM" --frames 2 --wram w.ram
run --vram v.ram "$HEADLESS" "$ROM" --frames 2 --vram v.ram
run --cgram c.ram "$HEADLESS" "$ROM" --frames 2 --cgram c.ram
run --oam o.ram "$HEADLESS" "$ROM" --frames 2 --oam o.ram
run --wav s.wav "$HEADLESS" "$ROM" --frames 2 --wav s.wav
run --png p.png "$HEADLESS" "$ROM" --frames 2 --png p.png
run --png-every frames/frame-000001.png "$HEADLESS" "$ROM" --frames 2 --png-every 1 frames
run --freeze-at f.frz "$HEADLESS" "$ROM" --frames 2 --freeze-at 1 f.frz
run --record-movie m.qmv "$HEADLESS" "$ROM" --frames 2 --record-movie m.qmv
run --sram b.srm "$HEADLESS" "$ROM" --frames 6 --hold 1:Start:2-3 --sram b.srm
run --wram-dir wram/player1.wram "$NETHOST" "$ROM" --frames 5 --clients 0 --wram-dir wram
grep -q "player 1: failed" ../out.txt || { echo "--wram-dir: said '$(cat ../out.txt)'"; fail=1; }
leftovers=$(find . -name '*.tmp')
[ -z "$leftovers" ] || { echo "temporary files left: $leftovers"; fail=1; }
exit $fail
