#!/bin/sh
# Runs every fuzz target of build-fuzz/ (made by `make fuzz`) for a bounded
# time on a copy of its seed corpus, with the PDF token dictionary.
#   fuzz/run.sh [seconds-per-target] [build-dir]
# A crash, hang (10 s per input) or input needing over 2 GiB fails the run;
# libFuzzer leaves the input as crash-*, timeout-* or oom-* in the current
# directory. Keep such inputs under tests/data/fuzz/ so the tests replay them.
set -eu
secs=${1:-60}
build=${2:-build-fuzz}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for bin in "$build"/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  seeds="$here/corpus/${name#fuzz_}"
  mkdir -p "$work/$name"
  [ -d "$seeds" ] && cp -R "$seeds/." "$work/$name/"
  if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$bin" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -dict="$here/pdf.dict" -print_final_stats=1 "$work/$name" >"$work/$name.log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")
    echo "$name: ${runs:-?} runs, no finding"
  else
    echo "$name: FAILED"
    tail -40 "$work/$name.log"
    status=1
  fi
done
exit $status
