#!/usr/bin/env bash
# Fuzzes each target for SECONDS and reports executions, executions per
# second, coverage (libFuzzer's cov: edges reached; ft: features, finer
# grained), corpus size and findings.
#
#   fuzz/run_fuzzers.sh [--jobs N] [--parallel] [--build DIR] [--corpus DIR] [--targets "probe decode superframe"] SECONDS
#
#   --jobs N     libFuzzer's fork mode with N worker processes per target
#                (default 1: one process); long runs use every core: --jobs "$(nproc)"
#   --parallel   runs the targets at the same time instead of one after another
#   --build DIR  the build tree with the fuzz targets (default build/asan, which
#                is configured and built with the asan preset when needed)
#   --corpus DIR where the corpora grow, DIR/<target> (default BUILD/fuzz/corpus;
#                scripts/fuzz-long.sh keeps them outside the build tree)
#
# Corpora grow across runs; each run starts from them, the seeds and
# tests/corpus. Findings (crash-, leak-, timeout-, oom- files holding the
# input) land in BUILD/fuzz/findings/<target>/, logs in BUILD/fuzz/logs/.
# Exit status 1 when anything was found.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

jobs=1
parallel=0
build=build/asan
corpora=
targets="probe decode superframe"
seconds=
while [[ $# -gt 0 ]]; do
  case $1 in
    --jobs) jobs=$2; shift 2 ;;
    --parallel) parallel=1; shift ;;
    --build) build=$2; shift 2 ;;
    --corpus) corpora=$2; shift 2 ;;
    --targets) targets=$2; shift 2 ;;
    -h|--help) sed -n '2,21p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) seconds=$1; shift ;;
  esac
done
if ! [[ $seconds =~ ^[0-9]+$ && $seconds -gt 0 && $jobs =~ ^[0-9]+$ && $jobs -gt 0 ]]; then
  echo "usage: fuzz/run_fuzzers.sh [--jobs N] [--parallel] [--build DIR] [--corpus DIR] [--targets LIST] SECONDS" >&2
  exit 2
fi

if [[ ! -f $build/CMakeCache.txt && $build == build/asan ]]; then
  cmake --preset asan >/dev/null
fi
cmake --build "$build" --target zolf_fuzz >/dev/null

root=$build/fuzz
corpora=${corpora:-$root/corpus}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Recording 30 frames at every allocation is a fifth of the decode target's
# time; 4 still name the allocating caller, and a finding replayed under
# ctest reports in full.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=4}

# Inputs past these sizes add no structure: a stream seed holds a whole
# super-frame of the bundled sample in about 11 KB.
max_len() {
  case $1 in
    decode) echo 32768 ;;
    *) echo 4096 ;;
  esac
}
seeds() {
  case $1 in
    superframe) echo "$root/seeds/superframe" ;;
    *) echo "$root/seeds/stream" ;;
  esac
}

run_one() {
  local target=$1
  local corpus=$corpora/$target findings=$root/findings/$target log=$root/logs/$target.log
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings" "$root/logs"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$target")"
              -dict=fuzz/zolf.dict -print_final_stats=1 -artifact_prefix="$findings/")
  # Decoding inputs differ in cost by a hundred times (a super-frame of a
  # few blocks or of thousands); scheduling by execution time spends the
  # mutations where they are cheap, about twice the executions for the
  # same coverage. The walk's inputs all cost about the same.
  [[ $target == probe ]] || args+=(-entropic_scale_per_exec_time=1)
  if [[ $jobs -gt 1 ]]; then
    args+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  local status=0
  "$root/zolf_fuzz_$target" "${args[@]}" "$corpus" "$(seeds "$target")" tests/corpus >"$log" 2>&1 || status=$?
  echo "$status" >"$root/logs/$target.status"
}

if [[ $parallel -eq 1 ]]; then
  for target in $targets; do run_one "$target" & done
  wait
else
  for target in $targets; do run_one "$target"; done
fi

# Executions and their rate from libFuzzer's own lines: the final stats of a
# single process, the last "#N: ... time: Ts" line of fork mode. Coverage
# from one pass over the whole corpus in a single process, so that figures
# of both modes compare (fork mode counts its coverage differently).
found=0
printf '%-11s %8s %6s %12s %9s %7s %7s %7s %9s\n' target seconds jobs executions exec/s cov ft corpus findings
for target in $targets; do
  log=$root/logs/$target.log
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -1)
  rate=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$log" | tail -1)
  if [[ -z $runs ]]; then
    line=$(grep -E '^#[0-9]+: cov: .* time: [0-9]+s' "$log" | tail -1 || true)
    runs=$(sed -nE 's/^#([0-9]+):.*/\1/p' <<<"$line")
    elapsed=$(sed -nE 's/.* time: ([0-9]+)s.*/\1/p' <<<"$line")
    [[ -n $runs && -n $elapsed && $elapsed -gt 0 ]] && rate=$((runs / elapsed))
  fi
  replay_status=0
  "$root/zolf_fuzz_$target" -runs=0 -max_len="$(max_len "$target")" -artifact_prefix="$root/findings/$target/" \
    "$corpora/$target" "$(seeds "$target")" tests/corpus >"$root/logs/$target.replay.log" 2>&1 || replay_status=$?
  replay=$(grep -E 'INITED' "$root/logs/$target.replay.log" | tail -1 || true)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$replay")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$replay")
  corpus=$(find "$corpora/$target" -type f | wc -l)
  artifacts=$(find "$root/findings/$target" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
                -o -name 'oom-*' -o -name 'deadly-*' \) | wc -l)
  status=$(cat "$root/logs/$target.status")
  findings=$artifacts
  # A failure that left no input behind (a crash while loading the corpus,
  # a fuzzer that would not start) still counts.
  if [[ ($status -ne 0 || $replay_status -ne 0) && $artifacts -eq 0 ]]; then
    findings=1
  fi
  printf '%-11s %8s %6s %12s %9s %7s %7s %7s %9s\n' "$target" "$seconds" "$jobs" "${runs:-?}" "${rate:-?}" \
    "${cov:-?}" "${ft:-?}" "$corpus" "$findings"
  if [[ $findings -gt 0 ]]; then
    found=1
    echo "  $target: see $log and $root/findings/$target/" >&2
    grep -E '^==[0-9]+==ERROR|^SUMMARY|runtime error|^==== ' "$log" | head -5 | sed 's/^/    /' >&2 || true
  fi
done
exit "$found"
