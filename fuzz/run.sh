#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while on a copy of
# its seed corpus; fails when any target finds a crash, a leak, a timeout or
# a property that does not hold.
#
#   bash fuzz/run.sh [seconds]        (default 60 seconds per target)
#
# The targets run side by side. Environment:
#   QUILLSEP_FUZZ_BUILD    build directory (default: build-fuzz in the checkout)
#   QUILLSEP_FUZZ_TARGETS  the targets to run, separated by spaces (default: all)
#   QUILLSEP_FUZZ_KEEP     1 keeps the working directory (corpora, logs) after a clean run
set -euo pipefail

seconds="${1:-60}"
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: bash fuzz/run.sh [seconds]" >&2; exit 2; }

fuzz_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(dirname "$fuzz_dir")"
tmp_root="${TMPDIR:-/tmp}"
build_dir="${QUILLSEP_FUZZ_BUILD:-$source_dir/build-fuzz}"
all_targets=(fuzz_target_path fuzz_modified_value fuzz_stm fuzz_library_loader fuzz_round_trip)
read -r -a targets <<<"${QUILLSEP_FUZZ_TARGETS:-${all_targets[*]}}"

prog=fuzz/run.sh
. "$source_dir/scripts/lib.sh"

# --- the compiler: clang with its libFuzzer and sanitizer runtimes --------
have_clang() {
  command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1 &&
    [ -f "$(clang -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]
}
if ! have_clang; then
  install_packages clang libclang-rt-14-dev
  have_clang || die "clang still has no libFuzzer runtime"
fi
bash "$source_dir/scripts/install-deps.sh" >/dev/null || die "scripts/install-deps.sh failed"

# --- configure and build ---------------------------------------------------
# Everything is compiled with coverage hooks and the sanitizers, so that the
# fuzzers see into the libraries they call.
CC=clang CXX=clang++ configure "$build_dir" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DQUILLSEP_SANITIZE=ON -DQUILLSEP_TESTS=OFF -DQUILLSEP_FUZZ=ON >/dev/null \
  || die "configuring the fuzz build in $build_dir failed"
cmake --build "$build_dir" --target "${targets[@]}" >"$build_dir/fuzz-build.log" 2>&1 \
  || { tail -n 40 "$build_dir/fuzz-build.log" >&2; die "building the fuzz targets failed (log: $build_dir/fuzz-build.log)"; }

# --- run -----------------------------------------------------------------
work="$(mktemp -d "$tmp_root/quillsep-fuzz.XXXXXX")"
# The loader writes each input to a file; memory-backed storage keeps that fast.
export QUILLSEP_FUZZ_DIR="$work/files"
if [ -w /dev/shm ]; then QUILLSEP_FUZZ_DIR="$(mktemp -d /dev/shm/quillsep-fuzz.XXXXXX)"; fi
mkdir -p "$QUILLSEP_FUZZ_DIR"
trap 'rm -rf "$QUILLSEP_FUZZ_DIR"' EXIT

# The GBK half of fuzz_target_path needs the locale zh_CN.GBK; when the
# system lacks it, one is generated for this run only.
if ! LC_ALL=zh_CN.GBK locale charmap 2>/dev/null | grep -qx GBK; then
  mkdir -p "$work/locales"
  if localedef -i zh_CN -f GBK "$work/locales/zh_CN.GBK" 2>/dev/null ||
     [ -d "$work/locales/zh_CN.GBK" ]; then
    export LOCPATH="$work/locales"
  else
    echo "fuzz/run.sh: cannot make the locale zh_CN.GBK; fuzz_target_path runs in UTF-8 only"
  fi
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
declare -A pids
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp "$fuzz_dir/corpus/$target/"* "$work/$target/corpus/" 2>/dev/null || true
  "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" \
    >"$work/$target/log" 2>&1 &
  pids[$target]=$!
done

failed=0
printf '\n%-22s %12s %10s %8s  %s\n' target executions exec/s corpus result
for target in "${targets[@]}"; do
  status=0
  wait "${pids[$target]}" || status=$?
  log="$work/$target/log"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  speed="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)"
  corpus="$(find "$work/$target/corpus" -type f | wc -l)"
  artifacts="$(find "$work/$target/artifacts" -type f | wc -l)"
  result=ok
  if [ "$status" -ne 0 ] || [ "$artifacts" -ne 0 ]; then
    result="FAILED (status $status, $artifacts artifact(s) in $work/$target/artifacts)"
    failed=1
  fi
  printf '%-22s %12s %10s %8s  %s\n' "$target" "${runs:-?}" "${speed:-?}" "$corpus" "$result"
done

if [ "$failed" -ne 0 ]; then
  for target in "${targets[@]}"; do
    if grep -qE 'ERROR: |property violated|deadly signal|Timeout|out-of-memory' "$work/$target/log"; then
      echo
      echo "== $target: $work/$target/log =="
      grep -m 1 -A 30 -E 'ERROR: |property violated|deadly signal|Timeout|out-of-memory' "$work/$target/log"
    fi
  done
  echo "fuzz/run.sh: a target failed; logs, corpora and the crashing inputs are kept in $work" >&2
  exit 1
fi
if [ "${QUILLSEP_FUZZ_KEEP:-0}" = 1 ]; then echo "fuzz/run.sh: kept $work"; else rm -rf "$work"; fi
