#!/usr/bin/env bash
# Compares, in one run and on the same 60 s stereo 16-bit 44.1 kHz signal,
# the ZOLF decoder at 4x (176.4 kHz, 32-bit) with SoX and libsoxr upsampling
# that signal to the same rate:
#   - in memory: zolf_decode_bench at factor 4 against soxr_bench (VHQ, HQ),
#     on one thread and on one thread per core;
#   - file to file: `zolf decode` (one thread per core, and -j 1) against
#     `sox rate -v`, timed by hyperfine.
# Usage: bench/compare_sox.sh [BUILD_DIR]   (default build/native)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/native}" && pwd)
for tool in "$build/zolf" "$build/bench/zolf_decode_bench" "$build/bench/soxr_bench" "$build/bench/make_bench_stream"; do
  [[ -x $tool ]] || { echo "compare_sox: $tool is missing; build the native preset first" >&2; exit 1; }
done
for tool in sox hyperfine jq; do
  command -v "$tool" >/dev/null || { echo "compare_sox: $tool is missing; run scripts/install-deps.sh" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A plucked melody over its lower octave, with reverb: 16 notes of 0.25 s,
# repeated to 60 s.
notes=(-12 -9 -5 0 -2 -5 -9 -5 -4 -7 -10 -7 -5 -9 -12 -17)
parts=()
for i in "${!notes[@]}"; do
  n=${notes[$i]}
  sox -n -r 44100 -b 16 -c 2 "$work/note$i.wav" synth 0.25 pluck "%$n" pluck "%$((n - 12))" fade 0.005 0.25 0.05
  parts+=("$work/note$i.wav")
done
sox "${parts[@]}" "$work/phrase.wav"
sox "$work/phrase.wav" "$work/in.wav" repeat 14 reverb 40 gain -n -3 trim 0 60
# The same signal as a ZOLF stream: mid channel as the anchors, side channel
# in channel 1, a realistic mix of items.
"$build/bench/make_bench_stream" "$work/in.wav" "$work/in-zolf.wav"

threads=$(nproc)
echo "== machine: $threads cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
"$build/zolf" info "$work/in-zolf.wav" | grep -E 'super-frames|duration'

# The fastest of the repetitions of one benchmark, in seconds.
fastest() {
  jq --arg name "$1" '[.benchmarks[] | select(.run_type == "iteration" and .run_name == $name) | .real_time]
    | min / 1000' "$work/zolf-bench.json"
}

echo "== in memory, 44.1 kHz -> 176.4 kHz"
ZOLF_BENCH_STREAM="$work/in-zolf.wav" "$build/bench/zolf_decode_bench" \
  --benchmark_filter="BM_DecodeStream/factor:4/|BM_DecodeStreamThreads/factor:4/threads:$threads/" \
  --benchmark_repetitions=3 --benchmark_format=json >"$work/zolf-bench.json" 2>/dev/null
zolf_one=$(fastest "BM_DecodeStream/factor:4/real_time")
zolf_all=$(fastest "BM_DecodeStreamThreads/factor:4/threads:$threads/real_time")
"$build/bench/soxr_bench" "$work/in.wav" 4 "$threads" >"$work/soxr.txt"
soxr() { awk -v q="$1" -v t="$2" '$2 == q && $3 == t {print $4}' "$work/soxr.txt"; }
vhq_one=$(soxr VHQ 1); hq_one=$(soxr HQ 1); vhq_all=$(soxr VHQ "$threads"); hq_all=$(soxr HQ "$threads")
printf '  %-28s %8.3f s\n' \
  "zolf x4, 1 thread" "$zolf_one" "zolf x4, $threads threads" "$zolf_all" \
  "soxr VHQ, 1 thread" "$vhq_one" "soxr VHQ, $threads threads" "$vhq_all" \
  "soxr HQ, 1 thread" "$hq_one" "soxr HQ, $threads threads" "$hq_all"

echo "== file to file, 176.4 kHz 32-bit WAVE"
hyperfine --warmup 1 --runs 5 --export-json "$work/files.json" \
  -n "zolf decode" "'$build/zolf' decode '$work/in-zolf.wav' -o '$work/zolf-out.wav' --rate 176400 --quiet" \
  -n "zolf decode -j 1" "'$build/zolf' decode '$work/in-zolf.wav' -o '$work/zolf-out.wav' --rate 176400 --quiet -j 1" \
  -n "sox rate -v" "sox '$work/in.wav' -b 32 '$work/sox-out.wav' rate -v 176400"
mean() { jq --arg c "$1" '.results[] | select(.command == $c) | .mean' "$work/files.json"; }
zolf_file=$(mean "zolf decode")
zolf_file_one=$(mean "zolf decode -j 1")
sox_file=$(mean "sox rate -v")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
report() { # label, slower seconds, faster seconds, target
  local r
  r=$(ratio "$2" "$3")
  awk -v l="$1" -v r="$r" -v t="$4" 'BEGIN { printf "  %-44s %6sx  [>= %s]  %s\n", l, r, t, (r >= t ? "meets" : "MISSES") }'
}
echo "== ratios (how many times faster zolf is; target in brackets)"
report "in memory, $threads threads, vs soxr VHQ" "$vhq_all" "$zolf_all" 3
report "in memory, $threads threads, vs soxr HQ" "$hq_all" "$zolf_all" 1.5
report "in memory, 1 thread, vs soxr VHQ" "$vhq_one" "$zolf_one" 3
report "in memory, 1 thread, vs soxr HQ" "$hq_one" "$zolf_one" 1.5
report "file to file, $threads threads, vs sox rate -v" "$sox_file" "$zolf_file" 2
report "file to file, 1 thread, vs sox rate -v" "$sox_file" "$zolf_file_one" 2
