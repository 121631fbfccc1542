#!/usr/bin/env bash
# Compares, in one run and on the same 60 s stereo 16-bit 44.1 kHz signal,
# the ZOLF decoder at 4x (176.4 kHz, 32-bit) with SoX and libsoxr upsampling
# that signal to the same rate:
#   - in memory: zolf_decode_bench at factor 4 against soxr_bench (VHQ, HQ);
#   - file to file: `zolf decode` against `sox rate -v`, timed by hyperfine.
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

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
"$build/zolf" info "$work/in-zolf.wav" | grep -E 'super-frames|duration'

echo "== in memory, 44.1 kHz -> 176.4 kHz"
ZOLF_BENCH_STREAM="$work/in-zolf.wav" "$build/bench/zolf_decode_bench" \
  --benchmark_filter='BM_DecodeStream/factor:4' --benchmark_repetitions=3 \
  --benchmark_format=json >"$work/zolf-bench.json" 2>/dev/null
zolf_memory=$(jq '[.benchmarks[] | select(.run_type == "iteration") | .real_time] | min / 1000' "$work/zolf-bench.json")
"$build/bench/soxr_bench" "$work/in.wav" 4 >"$work/soxr.txt"
soxr_vhq=$(awk '$2 == "VHQ" {print $3}' "$work/soxr.txt")
soxr_hq=$(awk '$2 == "HQ" {print $3}' "$work/soxr.txt")
printf '  zolf x4 (core)     %8.3f s\n  soxr VHQ           %8.3f s\n  soxr HQ            %8.3f s\n' \
  "$zolf_memory" "$soxr_vhq" "$soxr_hq"

echo "== file to file, 176.4 kHz 32-bit WAVE"
hyperfine --warmup 1 --runs 5 --export-json "$work/files.json" \
  -n "zolf decode" "'$build/zolf' decode '$work/in-zolf.wav' -o '$work/zolf-out.wav' --rate 176400 --quiet" \
  -n "sox rate -v" "sox '$work/in.wav' -b 32 '$work/sox-out.wav' rate -v 176400"
zolf_file=$(jq '.results[] | select(.command == "zolf decode") | .mean' "$work/files.json")
sox_file=$(jq '.results[] | select(.command == "sox rate -v") | .mean' "$work/files.json")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
meets() { awk -v r="$1" -v t="$2" 'BEGIN { print (r >= t ? "meets" : "MISSES") }'; }
vhq=$(ratio "$soxr_vhq" "$zolf_memory")
hq=$(ratio "$soxr_hq" "$zolf_memory")
files=$(ratio "$sox_file" "$zolf_file")
echo "== ratios (how many times faster zolf is; target in brackets)"
echo "  in memory vs soxr VHQ    ${vhq}x  [>= 3]    $(meets "$vhq" 3)"
echo "  in memory vs soxr HQ     ${hq}x  [>= 1.5]  $(meets "$hq" 1.5)"
echo "  file to file vs sox -v   ${files}x  [>= 2]    $(meets "$files" 2)"
