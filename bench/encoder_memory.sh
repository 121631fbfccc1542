#!/usr/bin/env bash
# Peak memory of `zolf encode` on long inputs, measured with /usr/bin/time -v:
#  1. a 60-minute 44.1 kHz stereo 16-bit input, default mode;
#  2. a 60-minute 88.2 kHz stereo 24-bit master, --base-rate 44100;
# each on every core and on one thread, with the speed the encoder reports;
# and flac -8 on the first input, for scale. OLD=path measures another zolf
# binary (an older build) on the first input as well.
# The input is a minute of plucked notes and noise made with sox, repeated;
# memory does not depend on what the samples are.
# Usage: bench/encoder_memory.sh [BUILD_DIR] [MINUTES]
#   defaults: build/native, 60. Needs about 3 GB of free space in $TMPDIR.
#   THREADS="0 1" (the default) runs on every core (0) and on one; THREADS=0
#   leaves out the slow one-thread runs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/native}" && pwd)
minutes=${2:-60}
zolf=${ZOLF:-$build/zolf}
[ -x /usr/bin/time ] || { echo "encoder_memory: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }
command -v sox >/dev/null || { echo "encoder_memory: sox is missing; run scripts/install-deps.sh" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A minute of material at RATE and BITS, repeated to the length asked.
make_input() { # rate bits output
  sox -n -r "$1" -c 2 -b "$2" "$work/minute.wav" \
    synth 60 pluck C3 pluck E3 pluck G4 pinknoise remix 1,2,4v0.1 2,3,4v0.1 vol 0.5 2>/dev/null
  sox "$work/minute.wav" "$3" repeat $((minutes - 1))
}

measure() { # label input [options...]
  local label=$1 input=$2; shift 2
  for threads in ${THREADS:-0 1}; do
    local args=(encode "$input" -o "$work/out.wav" "$@")
    [ "$threads" = 1 ] && args+=(-j 1)
    /usr/bin/time -v "$zolf" "${args[@]}" >"$work/summary" 2>"$work/time"
    local rss speed
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    speed=$(grep -o '[0-9.]*x realtime on [0-9]* threads\?' "$work/summary")
    printf '%-44s peak %6.1f MB   %s\n' "$label" "$(echo "$rss / 1024" | bc -l)" "$speed"
  done
}

make_input 44100 16 "$work/cd.wav"
echo "input: $minutes min, 44.1 kHz stereo 16-bit, $(du -m "$work/cd.wav" | cut -f1) MB"
measure "default mode" "$work/cd.wav"
if [ -n "${OLD:-}" ]; then
  /usr/bin/time -v "$OLD" encode "$work/cd.wav" -o "$work/out.wav" >/dev/null 2>"$work/time"
  printf '%-44s peak %6.1f MB\n' "default mode, $OLD" \
    "$(awk -F': ' '/Maximum resident set size/ {print $2 / 1024}' "$work/time")"
fi
/usr/bin/time -v flac -8 -f -s "$work/cd.wav" -o "$work/out.flac" 2>"$work/time"
printf '%-44s peak %6.1f MB\n' "flac -8" "$(awk -F': ' '/Maximum resident set size/ {print $2 / 1024}' "$work/time")"
rm "$work/cd.wav"
make_input 88200 24 "$work/master.wav"
echo "input: $minutes min, 88.2 kHz stereo 24-bit, $(du -m "$work/master.wav" | cut -f1) MB"
measure "master mode, --base-rate 44100" "$work/master.wav" --base-rate 44100
