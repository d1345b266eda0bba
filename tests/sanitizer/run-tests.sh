#!/bin/sh
# Runs the tests of a sanitizer build (cmake -DQVL_SANITIZE=ON) with leak
# detection on: tests/sanitizer/run-tests.sh BUILD_DIR [ctest options]
#
# Mesa unloads its driver before the leak check runs, which leaves its
# allocations without a module name to match; loading the driver at start
# keeps it mapped, so its reports match the suppression file. The fuzz
# targets carry their own sanitizers and their own options, and run in the
# plain test run.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
shift
driver=""
for d in /usr/lib/*/dri/swrast_dri.so /usr/lib/dri/swrast_dri.so; do
  if [ -f "$d" ]; then driver="$d"; break; fi
done
ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0"
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
LSAN_OPTIONS="suppressions=$here/lsan.supp"
export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
if [ -n "$driver" ]; then
  LD_PRELOAD="$driver${LD_PRELOAD:+ $LD_PRELOAD}"
  export LD_PRELOAD
fi
exec ctest --test-dir "$build" -E '^fuzz\.' "$@"
