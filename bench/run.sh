#!/usr/bin/env bash
# Benchmark of quillsep against tar and its peers; see bench/README.md.
#
#   bench/run.sh [--rounds N] [--no-million] [--quick] [--profile] [--profile-only] [--ahead-only] [--sync-only]
#
# Environment: BENCH_BUILD (build dir, /tmp/bench-build), BENCH_WORK (libraries,
# trees and results, /tmp/quillsep-bench).
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
SRC=$(dirname "$HERE")
BUILD=${BENCH_BUILD:-/tmp/bench-build}
WORK=${BENCH_WORK:-/tmp/quillsep-bench}
ROUNDS=7
MILLION=1
PROFILE=0
MEASURE=1
AHEAD_ONLY=0
SYNC_ONLY=0
BASE=100000
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) ROUNDS=$2; shift ;;
    --no-million) MILLION=0 ;;
    --quick) ROUNDS=3; MILLION=0 ;;
    --profile) PROFILE=1 ;;
    --profile-only) PROFILE=1; MEASURE=0 ;;
    --ahead-only) AHEAD_ONLY=1; MILLION=0 ;;
    --sync-only) SYNC_ONLY=1; MILLION=0 ;;
    *) echo "usage: $0 [--rounds N] [--no-million] [--quick] [--profile] [--profile-only] [--ahead-only] [--sync-only]" >&2; exit 2 ;;
  esac
  shift
done

say() { printf '\n== %s\n' "$*"; }

# --- tools -----------------------------------------------------------------
need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v bsdtar >/dev/null || need+=(libarchive-tools)
[ -x /usr/bin/time ] || need+=(time)
command -v strace >/dev/null || need+=(strace)
command -v sqlite3 >/dev/null || need+=(sqlite3)
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
if [ ${#need[@]} -gt 0 ]; then
  say "installing ${need[*]}"
  apt-get update -qq && apt-get install -y -qq "${need[@]}"
fi

# --- build -----------------------------------------------------------------
say "building Release into $BUILD"
cmake -S "$SRC" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLSEP_TESTS=OFF >/dev/null
cmake --build "$BUILD" >/dev/null
Q=$BUILD/bin/quillsep
[ -x "$Q" ] || { echo "no $Q" >&2; exit 1; }
FLOOR=$BUILD/floor
cc -O2 -Wall -Wextra -pthread -o "$FLOOR" "$HERE/floor.c"

# --- libraries (cached by size and generator version) ------------------------
GENV=$(sha1sum "$HERE/make_library.py" | cut -c1-8)
mkdir -p "$WORK"
RES=$WORK/results
[ "$MEASURE" = 1 ] && rm -rf "$RES"; mkdir -p "$RES"

# lib N [notar]: prints the directory of the library with N functions.
lib() {
  local n=$1 dir=$WORK/lib-$1-$GENV tarflag=()
  [ "${2:-}" = notar ] && tarflag=(--no-tar)
  if [ ! -f "$dir/meta.json" ] || { [ "${2:-}" != notar ] && [ ! -f "$dir/tree.tar" ]; }; then
    local groups=$(( n >= 100000 ? 1000 : 100 ))
    echo "generating $n functions in $groups groups into $dir" >&2
    python3 "$HERE/make_library.py" --count "$n" --groups "$groups" "${tarflag[@]}" --out "$dir" >&2
  fi
  printf 'A\n' >"$dir/answer-A"
  printf 'O\n' >"$dir/answer-O"
  echo "$dir"
}
sources() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["source_bytes"])' "$1/meta.json"; }
bound() { echo $(( $(sources "$1") * 115 / 100 + 16 * 1024 * 1024 )); }

say "libraries"
L10=$(lib 10000)
L100=$(lib $BASE)
L300=$(lib 300000 notar)

if [ "$MEASURE" = 1 ]; then
FRESH='rm -rf out && mkdir out && sync'
GUARD="{ test -d out/g00 || $Q lib.qfl out '*' /d >/dev/null; } && sync"

if [ "$SYNC_ONLY" = 0 ]; then
# --- the tree tar holds is the tree quillsep writes ---------------------------
say "checking that tree.tar holds exactly the tree quillsep writes"
(cd "$L100" && rm -rf out && "$Q" lib.qfl out '*' /d >check.log)
diffs=$(cd "$L100/out" && tar -df ../tree.tar 2>&1 | wc -l)
files=$(find "$L100/out" -type f | wc -l)
echo "files: $files, differences reported by tar -d: $diffs"
[ "$diffs" = 0 ] || { echo "tree.tar and quillsep's tree differ" >&2; exit 1; }

# --- writing ahead on helper threads -------------------------------------------
say "writing ahead: 8 threads against one thread, tar and the floors (100,000 functions, $ROUNDS rounds)"
cat >"$RES/plan-ahead.json" <<EOF
{"title": "writing ahead: 100k functions", "cwd": "$L100", "stdout": "run.log",
 "commands": [
  {"id": "q8",     "label": "quillsep lib.qfl out '*' /d, 8 threads", "cmd": "QUILLSEP_THREADS=8 $Q lib.qfl out '*' /d", "prepare": "$FRESH"},
  {"id": "q1",     "label": "quillsep lib.qfl out '*' /d, 1 thread", "cmd": "QUILLSEP_THREADS=1 $Q lib.qfl out '*' /d", "prepare": "$FRESH"},
  {"id": "tar",    "label": "tar -xf tree.tar -C out", "cmd": "tar -xf tree.tar -C out", "prepare": "$FRESH"},
  {"id": "floor",  "label": "floor tree.tar out", "cmd": "$FLOOR tree.tar out", "prepare": "$FRESH"},
  {"id": "floor8", "label": "floor tree.tar out --threads 8", "cmd": "$FLOOR tree.tar out --threads 8", "prepare": "$FRESH"},
  {"id": "empty",  "label": "quillsep lib.qfl out '^\$' /d (selects nothing)", "cmd": "QUILLSEP_THREADS=8 $Q lib.qfl out '^\$' /d", "prepare": "$FRESH"},
  {"id": "qo8",    "label": "quillsep lib.qfl out '*' /do, 8 threads", "cmd": "QUILLSEP_THREADS=8 $Q lib.qfl out '*' /do", "prepare": "$FRESH"},
  {"id": "floorw", "label": "floor tree.tar out --twin whole", "cmd": "$FLOOR tree.tar out --twin whole", "prepare": "$FRESH"}
 ],
 "ratios": [
  {"name": "ahead", "num": "q8", "den": ["tar"], "goal": 0.35},
  {"name": "ahead", "num": "q8", "den": ["empty", "floor8"], "goal": 1.25},
  {"name": "ahead", "num": "qo8", "den": ["floorw"], "goal": 0.75},
  {"name": "ahead (info)", "num": "q8", "den": ["q1"], "goal": null},
  {"name": "ahead (info)", "num": "floor8", "den": ["floor"], "goal": null}
 ]}
EOF
python3 "$HERE/bench.py" alternate --plan "$RES/plan-ahead.json" --rounds "$ROUNDS" --out "$RES/0-ahead-1.json"

say "writing ahead: second runs over the tree, 8 threads ($ROUNDS rounds)"
cat >"$RES/plan-ahead-second.json" <<EOF
{"title": "writing ahead: second runs", "cwd": "$L100", "stdout": "run.log",
 "commands": [
  {"id": "all8",  "label": "quillsep ... /d < A (over the tree), 8 threads", "cmd": "QUILLSEP_THREADS=8 $Q lib.qfl out '*' /d <answer-A", "prepare": "$GUARD"},
  {"id": "none8", "label": "quillsep ... /d < O (over the tree), 8 threads", "cmd": "QUILLSEP_THREADS=8 $Q lib.qfl out '*' /d <answer-O", "prepare": "$GUARD"}
 ],
 "ratios": [
  {"name": "ahead", "num": "all8", "den": ["none8"], "goal": 3.0}
 ]}
EOF
python3 "$HERE/bench.py" alternate --plan "$RES/plan-ahead-second.json" --rounds "$ROUNDS" --out "$RES/0-ahead-2.json"

say "writing ahead: on 2 cores, the default against 1 thread ($ROUNDS rounds)"
cat >"$RES/plan-ahead-two.json" <<EOF
{"title": "writing ahead: 2 cores", "cwd": "$L100", "stdout": "run.log",
 "commands": [
  {"id": "c2",    "label": "taskset -c 0,1 quillsep ... /d (2 threads, the default there)", "cmd": "taskset -c 0,1 $Q lib.qfl out '*' /d", "prepare": "$FRESH"},
  {"id": "c2one", "label": "taskset -c 0,1 quillsep ... /d, 1 thread", "cmd": "QUILLSEP_THREADS=1 taskset -c 0,1 $Q lib.qfl out '*' /d", "prepare": "$FRESH"}
 ],
 "ratios": [
  {"name": "ahead", "num": "c2", "den": ["c2one"], "goal": 1.0}
 ]}
EOF
python3 "$HERE/bench.py" alternate --plan "$RES/plan-ahead-two.json" --rounds "$ROUNDS" --out "$RES/0-ahead-3.json"
rm -rf "$L100/out"
fi  # SYNC_ONLY

if [ "$AHEAD_ONLY" = 0 ]; then
if [ "$SYNC_ONLY" = 0 ]; then
# --- goals 1 and 2 -----------------------------------------------------------
say "goals 1, 2: extraction against tar (100,000 functions, $ROUNDS rounds)"
cat >"$RES/plan-extract.json" <<EOF
{"title": "goals 1, 2: 100k functions", "cwd": "$L100", "stdout": "run.log",
 "commands": [
  {"id": "q_d",  "label": "quillsep lib.qfl out '*' /d",  "cmd": "$Q lib.qfl out '*' /d",  "prepare": "$FRESH"},
  {"id": "tar",  "label": "tar -xf tree.tar -C out",       "cmd": "tar -xf tree.tar -C out", "prepare": "$FRESH"},
  {"id": "tarv", "label": "tar -xvf tree.tar -C out",      "cmd": "tar -xvf tree.tar -C out", "prepare": "$FRESH"},
  {"id": "bsd",  "label": "bsdtar -xf tree.tar -C out",    "cmd": "bsdtar -xf tree.tar -C out", "prepare": "$FRESH"},
  {"id": "tarn", "label": "tar --no-same-owner -xf tree.tar -C out", "cmd": "tar --no-same-owner -xf tree.tar -C out", "prepare": "$FRESH"},
  {"id": "q_do", "label": "quillsep lib.qfl out '*' /do", "cmd": "$Q lib.qfl out '*' /do", "prepare": "$FRESH"},
  {"id": "floor",  "label": "floor tree.tar out (4 calls a file)", "cmd": "$FLOOR tree.tar out", "prepare": "$FRESH"},
  {"id": "floorp", "label": "floor tree.tar out --twin plain", "cmd": "$FLOOR tree.tar out --twin plain", "prepare": "$FRESH"},
  {"id": "floorw", "label": "floor tree.tar out --twin whole", "cmd": "$FLOOR tree.tar out --twin whole", "prepare": "$FRESH"}
 ],
 "ratios": [
  {"name": "goal 1", "num": "q_d", "den": ["tar"], "goal": 0.95},
  {"name": "goal 1 (info)", "num": "q_d", "den": ["tarv"], "goal": null},
  {"name": "goal 1 (info)", "num": "q_d", "den": ["bsd"], "goal": null},
  {"name": "goal 1 (info)", "num": "q_d", "den": ["tarn"], "goal": null},
  {"name": "goal 2", "num": "q_do", "den": ["q_d"], "goal": 2.0},
  {"name": "floor (info)", "num": "q_d", "den": ["floor"], "goal": null},
  {"name": "floor (info)", "num": "q_do", "den": ["floorw"], "goal": null},
  {"name": "goal 2 floor (info)", "num": "floorp", "den": ["floor"], "goal": null},
  {"name": "goal 2 floor (info)", "num": "floorw", "den": ["floor"], "goal": null}
 ]}
EOF
python3 "$HERE/bench.py" alternate --plan "$RES/plan-extract.json" --rounds "$ROUNDS" --out "$RES/1-extract.json"

# --- goals 3 and 6 -----------------------------------------------------------
say "goals 3, 6: select-nothing and second runs (100,000 functions, $ROUNDS rounds)"
cat >"$RES/plan-second.json" <<EOF
{"title": "goals 3, 6: 100k functions", "cwd": "$L100", "stdout": "run.log",
 "commands": [
  {"id": "first", "label": "quillsep lib.qfl out '*' /d (first run)", "cmd": "$Q lib.qfl out '*' /d", "prepare": "$FRESH"},
  {"id": "all",   "label": "quillsep lib.qfl out '*' /d < A (over the tree)", "cmd": "$Q lib.qfl out '*' /d <answer-A", "prepare": "$GUARD"},
  {"id": "none",  "label": "quillsep lib.qfl out '*' /d < O (over the tree)", "cmd": "$Q lib.qfl out '*' /d <answer-O", "prepare": "$GUARD"},
  {"id": "empty", "label": "quillsep lib.qfl out '^\$' /d (selects nothing)", "cmd": "$Q lib.qfl out '^\$' /d", "prepare": "$GUARD"},
  {"id": "stat",  "label": "find out -type f -printf %T@ (one stat a file)", "cmd": "find out -type f -printf '%T@\\\\n' >/dev/null", "prepare": "$GUARD"},
  {"id": "sql",   "label": "sqlite3 lib.qfl 'select source ... order by position'", "cmd": "sqlite3 lib.qfl 'select source from functions order by position' >/dev/null", "prepare": "sync"}
 ],
 "ratios": [
  {"name": "goal 3", "num": "empty", "den": ["sql"], "goal": 2.0},
  {"name": "goal 6 (info)", "num": "all", "den": ["first"], "goal": null},
  {"name": "goal 6 (info)", "num": "none", "den": ["first"], "goal": null},
  {"name": "goal 6", "num": "none", "den": ["empty", "stat"], "goal": 1.0}
 ]}
EOF
python3 "$HERE/bench.py" alternate --plan "$RES/plan-second.json" --rounds "$ROUNDS" --out "$RES/2-second.json"

fi  # SYNC_ONLY

# --- quill sync ----------------------------------------------------------------
say "quill sync: into an empty directory, over an identical tree, after 1% changed (100,000 functions, $ROUNDS rounds)"
QS=$BUILD/bin/quill
# A copy of the library with every hundredth function's text changed, and a
# library of only those functions: what writing the changed files costs.
if [ ! -f "$L100/lib-1pct.qfl" ]; then
  cp "$L100/lib.qfl" "$L100/lib-1pct.qfl"
  sqlite3 "$L100/lib-1pct.qfl" "UPDATE functions SET source = source || ' -- changed' WHERE position % 100 = 0"
  cp "$L100/lib-1pct.qfl" "$L100/lib-changed.qfl"
  sqlite3 "$L100/lib-changed.qfl" "DELETE FROM functions WHERE position % 100 != 0; VACUUM"
fi
SAME="{ test -f same/.quill-sync || $QS sync lib.qfl same >/dev/null; } && sync"
cat >"$RES/plan-sync.json" <<EOF2
{"title": "quill sync: 100k functions", "cwd": "$L100", "stdout": "run.log",
 "commands": [
  {"id": "s_empty", "label": "quill sync lib.qfl out (empty directory)", "cmd": "$QS sync lib.qfl out", "prepare": "rm -rf out && sync"},
  {"id": "q_d",     "label": "quillsep lib.qfl out '*' /d (empty directory)", "cmd": "$Q lib.qfl out '*' /d", "prepare": "$FRESH"},
  {"id": "s_same",  "label": "quill sync lib.qfl same (identical tree)", "cmd": "$QS sync lib.qfl same", "prepare": "$SAME"},
  {"id": "q_o",     "label": "quillsep lib.qfl same '*' /d < O (identical tree)", "cmd": "$Q lib.qfl same '*' /d <answer-O", "prepare": "$SAME"},
  {"id": "s_1pct",  "label": "quill sync lib-1pct.qfl one (1% changed)", "cmd": "$QS sync lib-1pct.qfl one", "prepare": "$SAME && rm -rf one && cp -a same one && sync"},
  {"id": "w_1pct",  "label": "quillsep lib-changed.qfl out '*' /d (writing those 1%)", "cmd": "$Q lib-changed.qfl out '*' /d", "prepare": "$FRESH"}
 ],
 "ratios": [
  {"name": "sync, empty dir", "num": "s_empty", "den": ["q_d"], "goal": 1.2},
  {"name": "sync, identical", "num": "s_same", "den": ["q_o"], "goal": 2.0},
  {"name": "sync, 1% changed", "num": "s_1pct", "den": ["s_same", "s_same", "w_1pct"], "goal": 1.0}
 ]}
EOF2
python3 "$HERE/bench.py" alternate --plan "$RES/plan-sync.json" --rounds "$ROUNDS" --out "$RES/2b-sync.json"
rm -rf "$L100/same" "$L100/one"
rm -rf "$L100/out"

if [ "$SYNC_ONLY" = 0 ]; then
# --- goal 5 ------------------------------------------------------------------
say "goal 5: 300,000 against 100,000 functions ($ROUNDS rounds)"
cat >"$RES/plan-linear.json" <<EOF
{"title": "goal 5: linear growth", "cwd": "$WORK", "stdout": "run.log",
 "commands": [
  {"id": "n100", "label": "quillsep (100k) out '*' /d", "cmd": "$Q $L100/lib.qfl $L100/out '*' /d", "prepare": "rm -rf $L100/out && sync"},
  {"id": "n300", "label": "quillsep (300k) out '*' /d", "cmd": "$Q $L300/lib.qfl $L300/out '*' /d", "prepare": "rm -rf $L300/out && sync"}
 ],
 "ratios": [
  {"name": "goal 5", "num": "n300", "den": ["n100"], "goal": 3.3}
 ]}
EOF
python3 "$HERE/bench.py" alternate --plan "$RES/plan-linear.json" --rounds "$ROUNDS" --out "$RES/3-linear.json"

# --- goal 4 (and the million of goal 5) ---------------------------------------
say "goal 4: peak memory"
memory() {  # memory NAME DIR OPTION
  rm -rf "$2/out"; sync
  python3 "$HERE/bench.py" memory --label "quillsep ($(basename "$2" | cut -d- -f2) functions) '*' $3" \
    --bound-bytes "$(bound "$2")" --count-files out --cwd "$2" --out "$RES/$1.json" \
    -- "$Q" lib.qfl out '*' "$3"
  rm -rf "$2/out"
}
memory 4-mem-1-100k "$L100" /d
memory 4-mem-2-100k-o "$L100" /do
memory 4-mem-3-300k "$L300" /d
if [ "$MILLION" = 1 ]; then
  avail=$(df -Pk "$WORK" | awk 'NR==2 {print $4}')
  if [ "$avail" -lt $((12 * 1024 * 1024)) ]; then
    echo "skipping 1,000,000 functions: less than 12 GiB free in $WORK" >&2
  else
    L1M=$(lib 1000000 notar)
    memory 5-mem-1m "$L1M" /d
    rm -rf "$L1M"   # about 1.6 GB; regenerated when asked for again
  fi
fi

# --- system calls per file -----------------------------------------------------
say "system calls per file (10,000 functions)"
n10=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["count"])' "$L10/meta.json")
st() {  # st NAME LABEL CMD...
  local name=$1 label=$2; shift 2
  (cd "$L10" && rm -rf out && mkdir out)
  python3 "$HERE/bench.py" strace --label "$label" --files "$n10" --cwd "$L10" --out "$RES/$name.json" -- "$@"
}
st 6-strace-q "quillsep /d" "$Q" lib.qfl out '*' /d
st 6-strace-qo "quillsep /do" "$Q" lib.qfl out '*' /do
st 6-strace-tar "tar -xf" tar -xf tree.tar -C out
st 6-strace-bsd "bsdtar -xf" bsdtar -xf tree.tar -C out
rm -rf "$L10/out"
fi  # SYNC_ONLY

fi  # AHEAD_ONLY

# --- table -------------------------------------------------------------------
say "results"
{
  echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), kernel $(uname -r)," \
       "output file system $(df -PT "$WORK" | awk 'NR==2 {print $2}'), TZ=${TZ:-$(cat /etc/timezone 2>/dev/null || echo '?')}"
  echo "quillsep: $Q (Release, $(git -C "$SRC" rev-parse --short HEAD 2>/dev/null || echo '?') + working tree)"
  echo
  python3 "$HERE/bench.py" table "$RES"/[0-9]*.json
} | tee "$RES/table.txt"

fi

# --- profile (on request) -----------------------------------------------------
if [ "$PROFILE" = 1 ]; then
  say "profile (10,000 functions): $RES/profile"
  P=$RES/profile; mkdir -p "$P"
  PB=${BUILD}-prof
  cmake -S "$SRC" -B "$PB" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="-g -fno-omit-frame-pointer" \
    -DQUILLSEP_TESTS=OFF >/dev/null
  cmake --build "$PB" >/dev/null
  (cd "$L10" && rm -rf out && valgrind --tool=callgrind --callgrind-out-file="$P/callgrind.out" \
     "$PB/quillsep" lib.qfl out '*' /d >/dev/null 2>"$P/valgrind.log")
  callgrind_annotate --inclusive=yes "$P/callgrind.out" >"$P/inclusive.txt" 2>/dev/null || true
  callgrind_annotate "$P/callgrind.out" >"$P/self.txt" 2>/dev/null || true
  if perf record -e cpu-clock -F 10000 -g -o "$P/perf.data" true >/dev/null 2>&1; then
    (cd "$L100" && rm -rf out && perf record -e cpu-clock -F 5000 -g -o "$P/perf.data" \
       "$PB/quillsep" lib.qfl out '*' /d >/dev/null 2>"$P/perf-record.log")
    perf report -i "$P/perf.data" --no-children --stdio --percent-limit 0.5 >"$P/perf-self.txt" 2>/dev/null || true
    perf report -i "$P/perf.data" --children --stdio --percent-limit 2 -g none >"$P/perf-children.txt" 2>/dev/null || true
    rm -rf "$L100/out"
  fi
  echo "callgrind: $P/inclusive.txt, $P/self.txt; perf: $P/perf-self.txt"
fi
