#!/bin/sh
# xvfb-run for the tests, with the X authority file in a folder of ours:
# without one xvfb-run makes a temporary folder and removes it at the end,
# and that removal fails now and then when runs go side by side (it then ends
# with 5 whatever the program did).
dir="${TMPDIR:-/tmp}/qvl-xauth"
mkdir -p "$dir" && find "$dir" -type f -mmin +120 -delete 2>/dev/null
exec xvfb-run -f "$dir/auth.$$" "$@"
