#!/bin/bash
# net_stallcheck.sh: runs the network game tests with the host stopped for five seconds at
# several moments after its start, as a loaded machine stalls it, and checks that every run
# passes within 240 s and leaves no game process behind.
# Usage: tests/net_stallcheck.sh [build folder] [runs per moment]
build=$(realpath "${1:-build}")
runs=${2:-3}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
failed=0
for at in 0 500 1000 1500; do
    for run in $(seq 1 "$runs"); do
        start=$(date +%s.%N)
        GW_NET_HOSTSTALL=$at timeout 300 "$build/test_e2e_net" > "/tmp/net_stallcheck_$$.log" 2>&1
        rc=$?
        seconds=$(echo "$(date +%s.%N) - $start" | bc)
        left=$(pgrep -f -c "^$build/grimward" || true)
        walked=$(grep -o "walked [0-9.]*" "/tmp/net_stallcheck_$$.log" | head -1)
        longest=$(grep -E "^\[ +(OK|FAILED) +\] NetworkGame" "/tmp/net_stallcheck_$$.log" |
            grep -o "([0-9]* ms)" | tr -dc '0-9\n' | sort -n | tail -1)
        printf 'STALL at %4d ms run %d: exit %d, %.1f s in all, longest test %d ms, %s, game processes left %d\n' \
            "$at" "$run" "$rc" "$seconds" "${longest:-0}" "${walked:-no walk line}" "$left"
        if [ "$rc" != 0 ] || [ "$left" != 0 ] || [ "$(echo "$seconds > 240" | bc)" = 1 ]; then
            failed=1
            grep -E "Failure|FAILED" -A4 "/tmp/net_stallcheck_$$.log" | head -40
        fi
    done
done
rm -f "/tmp/net_stallcheck_$$.log"
exit $failed
