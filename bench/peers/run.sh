#!/usr/bin/env bash
# The library workloads W2, W5 and W7, the shell workloads S1-S4 and the shell's start-up
# (S5) beside the script languages doing the same work, in one run:
#   bench/peers/run.sh [BUILD_DIR]        (default build/release, built with the bench target)
# Each peer times its own loop in-process and prints the fastest of five repetitions, with
# its loop's own cost where it can measure it apart; the library's figures are the minima of
# five repetitions of the Google Benchmark programs, beside their records baselines. A peer
# that is not installed is skipped (Debian: tcl, lua5.4, python3; hyperfine for S5).
# PYTHON, LUA and TCLSH choose the interpreters.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/release}
python=${PYTHON:-python3}
lua=${LUA:-lua5.4}
tclsh=${TCLSH:-tclsh}

peer() {  # interpreter script
  if command -v "$1" >/dev/null 2>&1; then "$1" "$here/$2"; else echo "$2: $1 not found, skipped"; fi
}

library() {  # program filter
  "$build/bench/$1" --benchmark_filter="$2" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_min '
}

echo "== W2 '2.5' + 3"
library arithmetic_bench '^W2_'
peer "$tclsh" w2.tcl
peer "$python" w2.py
peer "$lua" w2.lua
echo "== W5 set and read one of 1000 names"
library params_bench '^W5_param_set_read/(records|zinvalue)/1000$'
peer "$lua" w5.lua
peer "$python" w5.py
peer "$tclsh" w5.tcl
echo "== W7 index and substr of a 64-byte text"
library strings_bench '^W7_'
peer "$python" w7.py
peer "$tclsh" w7.tcl
peer "$lua" w7.lua

# S1-S4: the scripts of bench/shell as whole processes, zinsh beside the peers' versions.
shell=$here/../shell
for s in s1 s2 s3 s4; do
  echo "== ${s^^} $(sed -n '1s/^-- S[0-9]: //p' "$shell/$s.zs")"
  commands=("$build/host/zinsh $shell/$s.zs")
  for c in "$lua $shell/$s.lua" "$tclsh $shell/$s.tcl" "$python $shell/$s.py"; do
    command -v "${c%% *}" >/dev/null 2>&1 && commands+=("$c")
  done
  if command -v hyperfine >/dev/null 2>&1; then
    hyperfine -N --warmup 2 --runs 10 "${commands[@]}" 2>/dev/null | grep -E 'Benchmark|Time|Range'
  else
    for c in "${commands[@]}"; do
      start=$(date +%s%N)
      for _ in $(seq 5); do $c >/dev/null; done
      echo "$c: $(( ($(date +%s%N) - start) / 5000 )) us a run (mean of 5)"
    done
  fi
done

echo "== S5 start-up and an empty script"
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
: >"$empty/empty.zs"
: >"$empty/empty.lua"
: >"$empty/empty.tcl"
: >"$empty/empty.py"
commands=("$build/host/zinsh $empty/empty.zs")
for c in "$lua $empty/empty.lua" "$tclsh $empty/empty.tcl" "$python $empty/empty.py"; do
  command -v "${c%% *}" >/dev/null 2>&1 && commands+=("$c")
done
if command -v hyperfine >/dev/null 2>&1; then
  hyperfine -N --warmup 20 --runs 300 "${commands[@]}" 2>/dev/null | grep -E 'Benchmark|Time|Range'
else
  for c in "${commands[@]}"; do
    start=$(date +%s%N)
    for _ in $(seq 200); do $c >/dev/null; done
    echo "$c: $(( ($(date +%s%N) - start) / 200000 )) us a run (mean of 200)"
  done
fi
