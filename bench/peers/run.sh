#!/usr/bin/env bash
# The shell workloads S1-S5 and the library workloads W2, W4, W5 and W7 beside their baselines
# and the script languages doing the same work, in one run, as one markdown table on stdout
# (progress and the raw figures go to standard error):
#   bench/peers/run.sh [BUILD_DIR [BEFORE_BUILD_DIR]]
# BUILD_DIR (default build/release) is a release build made with the bench target. A second
# build, of the tree as it was before a change, adds a "before" column measured in the same
# turn, so that before, after, baselines and peers share the machine's conditions.
#
# The library's figures are the minima of six repetitions of the Google Benchmark programs,
# beside their plain-C records baselines (ratio: library over records). S1-S4 are the scripts
# of bench/shell as whole processes, zinsh beside the peers' versions (minimum of RUNS runs;
# start-up, S5, of START_RUNS); their baseline is shell_workloads_bench, the script run
# in-process beside the library calls its loop makes written directly (ratio: the
# interpreter's own overhead). Each peer times its own loop in-process where it can, and
# prints the fastest of five repetitions with the cost of its loop alone beside it. Pint runs
# S1, S2 and its start-up (import and a unit registry) PINT_RUNS times, being slow.
# PYTHON, LUA and TCLSH choose the interpreters; one that is missing, or Pint missing from
# PYTHON, leaves its column empty. Whole processes are timed with hyperfine when it is
# installed (Debian's package), otherwise with date. Takes about two minutes, three with a
# before build.
set -u
here=$(cd "$(dirname "$0")" && pwd)
shell=$here/../shell
build=${1:-$here/../../build/release}
before=${2:-}
python=${PYTHON:-python3}
lua=${LUA:-lua5.4}
tclsh=${TCLSH:-tclsh}
runs=${RUNS:-10}
start_runs=${START_RUNS:-200}
pint_runs=${PINT_RUNS:-2}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for b in "$build" ${before:+"$before"}; do
  if [ ! -x "$b/host/zinsh" ] || [ ! -x "$b/bench/params_bench" ]; then
    echo "run.sh: $b holds no zinsh or bench programs (build it with --target bench)" >&2
    exit 2
  fi
done

has() { command -v "$1" >/dev/null 2>&1; }
has_pint=0
has "$python" && "$python" -c 'import pint' 2>/dev/null && has_pint=1
say() { echo "$*" >&2; }

declare -A cell  # "ROW|COLUMN" -> text

# ---- The library: Google Benchmark minima, in ns --------------------------------------------

# program filter -> lines "NAME NS" for each benchmark's minimum
library() {
  [ -x "$1/bench/$2" ] || return 0
  "$1/bench/$2" --benchmark_filter="$3" --benchmark_repetitions=3 --benchmark_min_time=0.3 --benchmark_report_aggregates_only=true \
    --benchmark_color=false 2>/dev/null | awk '$1 ~ /_min$/ {
      t = $2; if ($3 == "us") t *= 1000; else if ($3 == "ms") t *= 1e6; else if ($3 == "s") t *= 1e9;
      sub(/_min$/, "", $1); print $1, t }'
}

declare -A ns  # "SIDE|BENCHMARK NAME" -> ns, SIDE after or before
# Two rounds of three repetitions, the builds taking turns, and the fastest of all kept: a
# burst of load on the machine then falls on both builds alike.
measure_library() {  # program filter
  local round side dir name t
  for round in 1 2; do
    for side in after before; do
      dir=$build
      [ "$side" = before ] && dir=$before
      [ -n "$dir" ] || continue
      while read -r name t; do
        say "  $side $name $t ns"
        # NAME/SIDE/N is kept as NAME/N/SIDE, so that each row is one name and a side
        [[ $name =~ ^(.*)/(zinvalue|records)/([0-9]+)$ ]] &&
          name=${BASH_REMATCH[1]}/${BASH_REMATCH[3]}/${BASH_REMATCH[2]}
        if [ -z "${ns[$side|$name]:-}" ] || awk -v a="$t" -v b="${ns[$side|$name]}" 'BEGIN { exit !(a < b) }'; then
          ns[$side|$name]=$t
        fi
      done < <(library "$dir" "$1" "$2")
    done
  done
}

fmt() { awk -v x="$1" 'BEGIN { if (x >= 100) printf "%.0f", x; else if (x >= 10) printf "%.1f", x; else printf "%.2f", x }'; }

# row workload-name: the library's cells from NAME/zinvalue and NAME/records
library_row() {
  local row=$1 name=$2
  local lib=${ns[after|$name/zinvalue]:-} rec=${ns[after|$name/records]:-} old=${ns[before|$name/zinvalue]:-}
  [ -n "$lib" ] && cell[$row|zinvalue]=$(fmt "$lib")
  [ -n "$old" ] && cell[$row|before]=$(fmt "$old")
  [ -n "$rec" ] && cell[$row|baseline]=$(fmt "$rec")
  [ -n "$lib" ] && [ -n "$rec" ] && cell[$row|ratio]=$(awk -v a="$lib" -v b="$rec" 'BEGIN { printf "%.2f", a / b }')
}

# row column interpreter script: "NS (loop L)" from a line "... N ns (loop alone L)"
peer() {
  local row=$1 column=$2 interpreter=$3 script=$4 out
  has "$interpreter" || return 0
  out=$("$interpreter" "$here/$script" 2>&1)
  say "  $out"
  cell[$row|$column]=$(echo "$out" | awk '{
      for (i = 1; i <= NF; ++i) if ($(i + 1) == "ns") { v = $i; break }
      if (match($0, /loop alone [0-9.]+/)) l = substr($0, RSTART + 11, RLENGTH - 11)
      if (v == "") exit
      printf "%s", v; if (l != "") printf " (loop %s)", l }')
}

say "== W2 '2.5' + 3"
measure_library arithmetic_bench '^W2_'
library_row W2 W2_real_text_add
library_row W2many W2_many_texts
peer W2 lua "$lua" w2.lua
peer W2 tcl "$tclsh" w2.tcl
peer W2 python "$python" w2.py

say "== W4 copy of a 1000-item list"
measure_library record_bench '^W4_list_copy/(records|zinvalue)/1000$'
library_row W4 W4_list_copy/1000

say "== W5 set and read one of 1000 names"
measure_library params_bench '^W5_(param_set_read|rewritten_text)/(records|zinvalue)/1000$'
library_row W5 W5_param_set_read/1000
library_row W5text W5_rewritten_text/1000
peer W5 lua "$lua" w5.lua
peer W5 tcl "$tclsh" w5.tcl
peer W5 python "$python" w5.py

say "== W7 index and substr of a 64-byte text"
measure_library strings_bench '^W7_'
library_row W7 W7_index_substr
library_row W7read W7_index_substr_read
# One turn of each peer fills both rows: their scripts keep s and w as variables already,
# which is what the reading form does with its text and word.
peer W7 lua "$lua" w7.lua
peer W7 tcl "$tclsh" w7.tcl
peer W7 python "$python" w7.py
for c in lua tcl python; do
  [ -n "${cell[W7|$c]:-}" ] && cell[W7read|$c]=${cell[W7|$c]}
done

# ---- Whole processes, in ms -----------------------------------------------------------------

# runs warmup command... -> the fastest run of each command, in ms, one a line
timed() {
  local runs=$1 warmup=$2
  shift 2
  if has hyperfine; then
    hyperfine -N --style none --warmup "$warmup" --runs "$runs" --export-csv "$scratch/times.csv" "$@" \
      >/dev/null 2>&1 || { for _ in "$@"; do echo; done; return; }
    awk -F, 'NR > 1 { printf "%.3f\n", $7 * 1000 }' "$scratch/times.csv"
    return
  fi
  local c start t best
  for c in "$@"; do
    best=
    for ((i = 0; i < warmup + runs; ++i)); do
      start=$(date +%s%N)
      $c >/dev/null 2>&1
      t=$(( $(date +%s%N) - start ))
      (( i >= warmup )) && { [ -z "$best" ] || (( t < best )); } && best=$t
    done
    awk -v t="$best" 'BEGIN { printf "%.3f\n", t / 1e6 }'
  done
}

# row rounds runs warmup column=command ...: each command's fastest run into its column; the
# commands take turns, a round of runs each, so that a burst of load falls on all of them
processes() {
  local row=$1 rounds=$2 runs=$3 warmup=$4
  shift 4
  local columns=() commands=() best=() pair t i round
  for pair in "$@"; do
    columns+=("${pair%%=*}")
    commands+=("${pair#*=}")
  done
  for ((round = 0; round < rounds; ++round)); do
    i=0
    while read -r t; do
      say "  ${commands[i]}: ${t:-failed} ms"
      if [ -n "$t" ] && { [ -z "${best[i]:-}" ] || awk -v a="$t" -v b="${best[i]}" 'BEGIN { exit !(a < b) }'; }; then
        best[i]=$t
      fi
      i=$((i + 1))
    done < <(timed "$runs" "$warmup" "${commands[@]}")
  done
  for ((i = 0; i < ${#columns[@]}; ++i)); do
    [ -n "${best[i]:-}" ] && cell[$row|${columns[i]}]=$(fmt "${best[i]}")
  done
}

# the peers' commands that can run, as column=command
peers_of() {  # lua-script tcl-script python-script
  has "$lua" && echo "lua=$lua $1"
  has "$tclsh" && echo "tcl=$tclsh $2"
  has "$python" && echo "python=$python $3"
}

for s in s1 s2 s3 s4; do
  row=${s^^}
  say "== $row $(sed -n '1s/^-- S[0-9]: //p' "$shell/$s.zs")"
  mapfile -t commands < <(peers_of "$shell/$s.lua" "$shell/$s.tcl" "$shell/$s.py")
  # One run a turn: the machine's slow and fast spells last about as long as a round of ten
  # runs, which would otherwise fall on one command and not the next.
  processes "$row" "$runs" 1 0 "zinvalue=$build/host/zinsh $shell/$s.zs" \
    ${before:+"before=$before/host/zinsh $shell/$s.zs"} "${commands[@]}"
  if [ "$has_pint" = 1 ] && [ -f "$shell/${s}_pint.py" ]; then
    processes "$row" 1 "$pint_runs" 0 "pint=$python $shell/${s}_pint.py"
  fi
done

say "== S5 start-up and an empty script"
for e in zs lua tcl py; do : >"$scratch/empty.$e"; done
echo 'import pint; pint.UnitRegistry()' >"$scratch/start_pint.py"  # not pint.py: it would import itself
mapfile -t commands < <(peers_of "$scratch/empty.lua" "$scratch/empty.tcl" "$scratch/empty.py")
processes S5 2 "$(( (start_runs + 1) / 2 ))" 10 "zinvalue=$build/host/zinsh $scratch/empty.zs" \
  ${before:+"before=$before/host/zinsh $scratch/empty.zs"} "${commands[@]}"
[ "$has_pint" = 1 ] && processes S5 1 "$pint_runs" 1 "pint=$python $scratch/start_pint.py"

say "== the interpreter in-process beside the library calls its loop makes"
if [ -x "$build/bench/shell_workloads_bench" ]; then
  while read -r row script direct; do
    cell[$row|baseline]=$(fmt "$direct")
    cell[$row|ratio]=$(awk -v a="$script" -v b="$direct" 'BEGIN { printf "%.2f", a / b }')
    say "  $row in-process $script ms, library calls $direct ms"
  done < <("$build/bench/shell_workloads_bench" --benchmark_color=false 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' |
             sed -n 's/^\(S[0-9]\) fastest of [0-9]*: script \([0-9.]*\) ms, library calls \([0-9.]*\) ms.*/\1 \2 \3/p')
fi

# ---- The table ------------------------------------------------------------------------------

version() {
  case $1 in
    lua) has "$lua" && "$lua" -v 2>&1 | awk '{ print $1, $2; exit }' || echo Lua ;;
    tcl) has "$tclsh" && echo 'puts "Tcl [info patchlevel]"' | "$tclsh" || echo Tcl ;;
    python) has "$python" && "$python" -c 'import platform; print("Python", platform.python_version())' || echo Python ;;
    pint) [ "$has_pint" = 1 ] && "$python" -c 'import pint; print("Pint", pint.__version__)' || echo Pint ;;
  esac
}

rows=(S1 S2 S3 S4 S5 W2 W2many W4 W5 W5text W7 W7read)
declare -A label=(
  [S1]='S1 `X = X + 1.5 {KG}`, 10^6 steps (ms)'
  [S2]='S2 2·10^5 gauge pressures shown in PSI (ms)'
  [S3]='S3 2·10^5 string appends with substr and index (ms)'
  [S4]='S4 10 000-item list built by `//`, summed by `elem` (ms)'
  [S5]='S5 start-up and an empty script (ms)'
  [W2]="W2 \`value_add\` of '2.5' and 3 (ns)"
  [W2many]='W2 over 1000 distinct texts (ns)'
  [W4]='W4 `value_copy` of 1000 items (ns)'
  [W5]='W5 `param_set` + `param_read`, 1000 names (ns)'
  [W5text]='W5 with each name rewritten into one buffer (ns)'
  [W7]='W7 `value_index` + `value_substr`, argument lists built (ns)'
  [W7read]='W7 `value_index_of` + `value_substr_of`, the host'"'"'s records read (ns)'
)
columns=(zinvalue baseline ratio lua tcl python pint)
declare -A heading=([before]=before [zinvalue]=zinvalue [baseline]=baseline [ratio]=ratio
                    [lua]="$(version lua)" [tcl]="$(version tcl)" [python]="$(version python)"
                    [pint]="Python + $(version pint)")
[ -n "$before" ] && columns=(before "${columns[@]}")

line="| workload |"
rule="|---|"
for c in "${columns[@]}"; do
  line+=" ${heading[$c]:-$c} |"
  rule+="---|"
done
echo "$line"
echo "$rule"
for r in "${rows[@]}"; do
  line="| ${label[$r]} |"
  for c in "${columns[@]}"; do line+=" ${cell[$r|$c]:-–} |"; done
  echo "$line"
done
echo
echo "zinvalue: the library (W, fastest of six repetitions) or zinsh (S, fastest of $runs runs;" \
  "S5 of $start_runs). baseline: plain-C records (W) or the loop's library calls made directly," \
  "in-process (S1-S4); ratio: zinvalue over records, or the script in-process over those calls." \
  "Peers: fastest of five repetitions of their own loop, the loop alone beside it; Pint fastest of $pint_runs runs."
