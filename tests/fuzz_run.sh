#!/bin/bash
# fuzz_run.sh <fuzz build> <seconds> <parallel>: runs every target of gwfuzz for <seconds>, at
# most <parallel> at a time. Each target starts from its seeds (made from the sample tree into
# <fuzz build>/corpus/<target>/, where the fuzzer also keeps what it finds new) and the inputs
# saved in tests/fuzz/regress/<target>/. A crash input lands in <fuzz build>/found/<target>/;
# copy it to tests/fuzz/regress/<target>/ once mended, so that the tests replay it. Each
# summary line also gives what the target reached: libFuzzer's edge count and, per source file of
# the engine it entered, the edges covered of the file's total (every function with its edges in
# <fuzz build>/found/<target>.coverage). Ends with 1 when any target found something.
set -u
build=$1
seconds=$2
parallel=$3
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
export GW_FUZZ_CONTENT=$build/content GW_FUZZ_KIT=$build/convert
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
one() {
  t=$1
  mkdir -p "$build/corpus/$t" "$build/found/$t" "$src/tests/fuzz/regress/$t"
  GW_FUZZ_TARGET=$t GW_FUZZ_SEEDS="$build/corpus/$t" "$build/gwfuzz" >/dev/null || return 1
  GW_FUZZ_TARGET=$t "$build/gwfuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -print_coverage=1 -artifact_prefix="$build/found/$t/" \
    "$build/corpus/$t" "$src/tests/fuzz/regress/$t" >"$build/found/$t.log" 2>&1
  rc=$?
  runs=$(grep -a 'stat::number_of_executed_units' "$build/found/$t.log" | tail -1 | awk '{print $2}')
  found=$(ls "$build/found/$t" | wc -l)
  cov=$(grep -a -E '[[:space:]]DONE[[:space:]]' "$build/found/$t.log" | tail -1 | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
  grep -a -E '^(UN)?COVERED_FUNC: ' "$build/found/$t.log" >"$build/found/$t.coverage"
  # Per engine file (the targets and the system headers left out): edges covered / edges.
  files=$(awk -v src="$src/" '{
      n = split($5, e, "/"); loc = $NF; sub(/:[0-9]+$/, "", loc)
      if (loc ~ /^\/usr\//) next
      sub(/^.*\/\.\.\//, "", loc)
      if (index(loc, src) == 1) loc = substr(loc, length(src) + 1)
      if (loc ~ /^\// || loc ~ /^tests\//) next
      hit[loc] += e[1]; all[loc] += e[2]
    } END { for (f in hit) if (hit[f] > 0) printf "%d %s %d/%d\n", hit[f], f, hit[f], all[f] }' \
    "$build/found/$t.coverage" | sort -rn | awk '{printf "%s%s %s", (NR > 1 ? ", " : ""), $2, $3}')
  echo "$t: ${runs:-?} inputs run, $found found (exit $rc, log $build/found/$t.log); cov ${cov:-?}: ${files:-nothing of the engine}"
}
export -f one
mkdir -p "$build/found"
export build seconds src
GW_FUZZ_LIST=1 "$build/gwfuzz" | xargs -P "$parallel" -I{} bash -c 'one {}' | tee "$build/found/summary.txt"
! grep -qv ', 0 found (exit 0' "$build/found/summary.txt"
