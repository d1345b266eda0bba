#!/bin/bash
# A fuzzing campaign for a release: builds every fuzz target for libFuzzer
# with clang, AddressSanitizer and UBSan in a build folder of its own, runs
# them in parallel from their seed corpora for M minutes each, keeps the grown
# corpora, and prints one line per target and a final "N passed, M failed".
#
#   tools/fuzz/campaign.sh [--minutes M] [--jobs J] [--build DIR] [TARGET...]
#
# TARGET is a name such as detect or netserver (default: every target).
# Corpora grow in DIR/campaign/corpus/TARGET (kept between campaigns);
# findings land in DIR/campaign/findings/TARGET/ and the line names the
# reproducer, which reruns with `DIR/bin/fuzz-TARGET FILE`.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
minutes=10
jobs=$(( $(nproc) / 2 ))
[ "$jobs" -ge 1 ] || jobs=1
build=$root/build-campaign
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes=${2:-}; shift 2 ;;
    --jobs) jobs=${2:-}; shift 2 ;;
    --build) build=${2:-}; shift 2 ;;
    --help|-h) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    --*) echo "campaign: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
case "$minutes" in ''|*[!0-9]*|0) echo "campaign: --minutes takes a positive whole number" >&2; exit 2 ;; esac
case "$jobs" in ''|*[!0-9]*|0) echo "campaign: --jobs takes a positive whole number" >&2; exit 2 ;; esac
command -v clang++ >/dev/null || { echo "campaign: clang++ is not installed (Debian packages clang, libclang-rt-14-dev)" >&2; exit 1; }

echo "campaign: building the targets in $build"
mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQVL_LIBFUZZER=ON >"$build/campaign-configure.log" 2>&1 ||
  { cat "$build/campaign-configure.log" >&2; echo "campaign: configuring failed" >&2; exit 1; }
manifest=$build/fuzz-targets.txt
[ -s "$manifest" ] || { echo "campaign: no fuzz targets in $manifest" >&2; exit 1; }
all=$(cut -d' ' -f1 "$manifest")
if [ $# -eq 0 ]; then set -- $all; fi
for t in "$@"; do
  echo "$all" | grep -qx "$t" || { echo "campaign: no fuzz target named $t (known: $(echo $all))" >&2; exit 2; }
done
builds=""
for t in "$@"; do builds="$builds fuzz-$t"; done
# The freeze and movie targets run on our test ROMs.
cmake --build "$build" -j"$(nproc)" --target test-roms $builds >"$build/campaign-build.log" 2>&1 ||
  { tail -40 "$build/campaign-build.log" >&2; echo "campaign: building failed" >&2; exit 1; }

out=$build/campaign
mkdir -p "$out/logs"
seconds=$((minutes * 60))
echo "campaign: $# targets, $minutes min each, $jobs at a time"

# One target: its run's log and a result line in logs/NAME.result.
run_one() {
  t=$1
  seeds=$(awk -v t="$t" '$1 == t { $1 = ""; print }' "$manifest")
  corpus=$out/corpus/$t
  findings=$out/findings/$t
  mkdir -p "$corpus" "$findings"
  log=$out/logs/$t.log
  # The detection target's large images cost a thousand small ones: its
  # schedule favours the inputs that run fast.
  extra=""
  case "$t" in detect) extra="-entropic_scale_per_exec_time=1" ;; esac
  set +e
  ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/bin/fuzz-$t" -max_total_time="$seconds" -max_len=65536 -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" $extra "$corpus" $seeds >"$log" 2>&1
  rc=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  found=$(find "$findings" -type f | sort)
  n=$(printf '%s' "$found" | grep -c . || true)
  if [ "$rc" -eq 0 ] && [ "$n" -eq 0 ]; then
    verdict="no findings"
    status=pass
  else
    status=fail
    if [ "$n" -eq 0 ]; then verdict="exit $rc without a reproducer (see $log)"
    else verdict="$n finding(s): $(echo $found)"; fi
  fi
  printf '%s %s: %s executions (%s/s), coverage %s (features %s), %s\n' \
    "$status" "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$verdict" >"$out/logs/$t.result"
}

# A simple job pool: at most $jobs runs at once.
running=0
for t in "$@"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n 2>/dev/null || wait
    running=$((running - 1))
  fi
done
wait

passed=0
failed=0
for t in "$@"; do
  line=$(cat "$out/logs/$t.result" 2>/dev/null || echo "fail $t: no result")
  case "$line" in
    pass*) passed=$((passed + 1)) ;;
    *) failed=$((failed + 1)) ;;
  esac
  echo "${line#* }"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
