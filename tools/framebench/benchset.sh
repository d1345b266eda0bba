# Shared by framebench.sh (host instructions under callgrind) and ppcbench.sh
# (PowerPC instructions under qemu-user): the bench set, its targets and the
# table. The caller sets frames and defines
#   count ROM FRAMES  - total instructions of one run of FRAMES frames
# ($speed, when not empty, is the run's Super FX speed in percent).

tab=$(printf '\t')

# The options both scripts take: PROG (for messages), HELP (the sed range of
# the script's usage comment), SCRIPT, then the command line. Sets build,
# frames and fxspeed (the caller's defaults stand) and nopts, the number of
# arguments the options took (the caller shifts them away).
bench_options() {
  prog=$1 help=$2 script=$3
  shift 3
  nopts=0
  while [ $# -gt 0 ]; do
    case "$1" in
      --build) build=$2; shift 2 ;;
      --frames) frames=$2; shift 2 ;;
      --superfx-speed) fxspeed=$2; shift 2 ;;
      --help|-h) sed -n "$help" "$script" | sed 's/^# \{0,1\}//'; exit 0 ;;
      --*) echo "$prog: unknown option $1" >&2; exit 2 ;;
      *) break ;;
    esac
    nopts=$((nopts + 2))
  done
  case "$frames" in ''|*[!0-9]*|0) echo "$prog: --frames takes a positive whole number" >&2; exit 2 ;; esac
  case "$fxspeed" in -) ;; ''|*[!0-9]*) echo "$prog: --superfx-speed takes a whole number" >&2; exit 2 ;; esac
}

# The default set from DIR/tests/roms, one "NAME<tab>SPEED<tab>ROM" a line:
# SPEED is the Super FX speed in percent or -; 200 gives the Super FX's
# 21 MHz budget.
bench_set() {
  for n in cpu_bench dma_bench gfx_busy m7_bench sa1_bench superfx_draw superfx_draw@21MHz \
           bench_bright_dma bench_bright_hdma bench_coldata_hdma bench_cgram_hdma bench_window_hdma \
           bench_hires_mosaic1 bench_hires_mosaic2 bench_hires_colormath bench_gfx_mosaic2 bench_text_idle; do
    case "$n" in
      *@21MHz) printf '%s\t200\t%s\n' "$n" "$1/tests/roms/${n%@*}.sfc" ;;
      *) printf '%s\t-\t%s\n' "$n" "$1/tests/roms/$n.sfc" ;;
    esac
  done
}

# The lines for ROMs named on the command line, at Super FX speed $1 (or -).
named_set() {
  speed=$1
  shift
  for rom in "$@"; do
    name=$(basename "$rom" .sfc)
    case "$speed" in
      -) ;;
      200) name="$name@21MHz" ;;
      *) name="$name@$speed%" ;;
    esac
    printf '%s\t%s\t%s\n' "$name" "$speed" "$rom"
  done
}

# Instructions per frame a bench may cost at most, or - where none is set.
target_of() {
  case "$1" in
    bench_bright_dma) echo 12000000 ;;
    bench_bright_hdma) echo 6000000 ;;
    bench_coldata_hdma|bench_cgram_hdma|bench_window_hdma|bench_gfx_mosaic2) echo 5500000 ;;
    bench_hires_mosaic1|bench_hires_mosaic2) echo 8000000 ;;
    bench_text_idle) echo 1500000 ;;
    m7_bench) echo 3000000 ;;
    sa1_bench|superfx_draw|bench_hires_colormath) echo 5000000 ;;
    superfx_draw@21MHz) echo 8000000 ;;
    *) echo - ;;
  esac
}

# N as millions with two decimals.
millions() {
  echo "$1" | awk '{ printf "%.2f M", $1 / 1000000 }'
}

# Runs each line of standard input, prints the
# per-ROM lines as they come, then the table. $1: the tool's name for
# messages; $2: the unit in the per-ROM lines ("host" or "PowerPC").
run_set() {
  who=$1 unit=$2
  rows=""
  while IFS=$tab read -r name speed rom; do
    if [ ! -f "$rom" ]; then
      echo "$who: $name: $rom not built yet, skipped" >&2
      rows="$rows$name skipped
"
      continue
    fi
    [ "$speed" = - ] && speed=""
    one=$(count "$rom" "$frames") || exit 1
    two=$(count "$rom" $((frames * 2))) || exit 1
    per=$(( (two - one) / frames ))
    echo "$name: $per $unit instructions per frame ($frames frames)"
    rows="$rows$name $per
"
  done
  echo
  printf '%-22s %14s %11s  %s\n' ROM "per frame" target met
  printf '%s' "$rows" | while read -r name per; do
    target=$(target_of "$name")
    if [ "$per" = skipped ]; then
      shown="not built" met=-
    else
      shown=$(millions "$per")
      met=-
      [ "$target" = - ] || { [ "$per" -le "$target" ] && met=yes || met=no; }
    fi
    [ "$target" = - ] && tshown=- || tshown="<= $(millions "$target")"
    printf '%-22s %14s %11s  %s\n' "$name" "$shown" "$tshown" "$met"
  done
}
