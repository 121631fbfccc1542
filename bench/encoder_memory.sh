#!/usr/bin/env bash
# Peak memory of `zolf encode` on long inputs, measured with /usr/bin/time -v:
#  1. a 44.1 kHz stereo 16-bit input of MINUTES, default mode;
#  2. an 88.2 kHz stereo 24-bit master with content to 44 kHz, --base-rate
#     44100, at most 45 minutes (60 would pass the 2 GiB a stream holds);
# each on every core and on one thread, with the speed the encoder reports;
# and flac -8 on the first input, for scale. OLD=path measures another zolf
# binary (an older build) on the first input as well.
# The input is a minute of notes and noise made with sox, repeated;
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

# A minute of material synthesised at RATE (the rate before -n) and BITS,
# repeated to MINUTES: plucked notes where sox can pluck (up to
# 48 kHz), sawtooth and square waves above, with pink noise over the band.
make_input() { # rate bits output minutes
  local voices=(pluck C3 pluck E3 pluck G4)
  [ "$1" -gt 48000 ] && voices=(sawtooth C3 square E3 sawtooth G4)
  sox -r "$1" -n -c 2 -b "$2" "$work/minute.wav" \
    synth 60 "${voices[@]}" pinknoise remix 1,2,4v0.1 2,3,4v0.1 vol 0.5 2>/dev/null
  sox "$work/minute.wav" "$3" repeat $(($4 - 1))
}

measure() { # label input [options...]
  local label=$1 input=$2; shift 2
  for threads in ${THREADS:-0 1}; do
    local args=(encode "$input" -o "$work/out.wav" "$@")
    [ "$threads" = 1 ] && args+=(-j 1)
    rm -f "$work/out.wav" # zolf replaces no output without -f, which an OLD build lacks
    /usr/bin/time -v "$zolf" "${args[@]}" >"$work/summary" 2>"$work/time"
    local rss speed
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    speed=$(grep -o '[0-9.]*x realtime on [0-9]* threads\?' "$work/summary")
    printf '%-44s peak %6.1f MB   %s\n' "$label" "$(echo "$rss / 1024" | bc -l)" "$speed"
  done
}

make_input 44100 16 "$work/cd.wav" "$minutes"
echo "input: $minutes min, 44.1 kHz stereo 16-bit, $(du -m "$work/cd.wav" | cut -f1) MB"
measure "default mode" "$work/cd.wav"
if [ -n "${OLD:-}" ]; then
  rm -f "$work/out.wav"
  /usr/bin/time -v "$OLD" encode "$work/cd.wav" -o "$work/out.wav" >/dev/null 2>"$work/time"
  printf '%-44s peak %6.1f MB\n' "default mode, $OLD" \
    "$(awk -F': ' '/Maximum resident set size/ {print $2 / 1024}' "$work/time")"
fi
/usr/bin/time -v flac -8 -f -s "$work/cd.wav" -o "$work/out.flac" 2>"$work/time"
printf '%-44s peak %6.1f MB\n' "flac -8" "$(awk -F': ' '/Maximum resident set size/ {print $2 / 1024}' "$work/time")"
rm "$work/cd.wav"
# A master with content to 44 kHz codes to about 0.62 MB/s: 45 minutes
# stay within the 2 GiB a stream can hold.
master_minutes=$((minutes < 45 ? minutes : 45))
make_input 88200 24 "$work/master.wav" "$master_minutes"
echo "input: $master_minutes min, 88.2 kHz stereo 24-bit, $(du -m "$work/master.wav" | cut -f1) MB"
measure "master mode, --base-rate 44100" "$work/master.wav" --base-rate 44100
