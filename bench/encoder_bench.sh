#!/usr/bin/env bash
# Figures of `zolf encode`, on material generated here with sox:
#  1. fidelity and size: a 44.1 kHz stereo 16-bit plucked melody coded at
#     --quality 10 (the default), 7 and 4 and with --lossless, decoded at
#     factor 1 and compared with the input: the largest error (in LSB) and
#     the SNR of each of left and right, and the FIND chunk's bytes per second;
#  2. speed: zolf encode on every core, on two threads and on one, and
#     flac -8, on the same input.
# The high-rate render is measured by bench/hires_eval.sh, on recordings,
# MIDI renders and true masters.
# Usage: bench/encoder_bench.sh [BUILD_DIR] [SECONDS]
#   defaults: build/native, 30 s; ZOLF=path overrides the
#   zolf binary. Heavy: run it with nice on a shared machine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/native}" && pwd)
seconds=${2:-30}
zolf=${ZOLF:-$build/zolf}
"$zolf" encode --help >/dev/null 2>&1 || { echo "encoder_bench: $zolf has no encode command; build the native preset" >&2; exit 1; }
for tool in sox flac python3; do
  command -v "$tool" >/dev/null || { echo "encoder_bench: $tool is missing; run scripts/install-deps.sh" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Per channel: largest |test - reference| in LSB of `bits`, and SNR in dB.
# The test file may be longer (padding to whole super-frames): it is cut to
# the reference's length.
compare() { # reference test bits
  local frames channels
  frames=$(soxi -s "$1"); channels=$(soxi -c "$1")
  sox "$1" -t raw -e signed -b 32 "$work/ref.raw"
  sox "$2" -t raw -e signed -b 32 "$work/test.raw" trim 0 "${frames}s"
  python3 - "$work/ref.raw" "$work/test.raw" "$channels" "$3" <<'PY'
import array, math, sys
ref = array.array('i'); ref.frombytes(open(sys.argv[1], 'rb').read())
test = array.array('i'); test.frombytes(open(sys.argv[2], 'rb').read())
channels, lsb = int(sys.argv[3]), 2 ** (32 - int(sys.argv[4]))
names = ['L', 'R'] if channels == 2 else ['mono']
out = []
for c in range(channels):
    r, t = ref[c::channels], test[c::channels]
    signal = sum(float(x) * x for x in r)
    error = sum(float(a - b) * (a - b) for a, b in zip(r, t))
    peak = max(abs(a - b) for a, b in zip(r, t)) / lsb
    snr = 'inf' if error == 0 else '%.2f' % (10 * math.log10(signal / error))
    out.append('%s: max %g LSB, SNR %s dB' % (names[c], peak, snr))
print('; '.join(out))
PY
}

# Bytes of the FIND chunk body, from the placement rules.
find_bytes() {
  python3 - "$1" <<'PY'
import struct, sys
b = open(sys.argv[1], 'rb').read()
data_size = struct.unpack_from('<I', b, 40)[0]
z = 44 + data_size - 1
map_size = struct.unpack_from('<I', b, z + 44)[0]
print(struct.unpack_from('<I', b, z + 48 + map_size + 4)[0])
PY
}

elapsed() { # command... -> seconds on stdout, the command's output discarded
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# A plucked melody over its lower octave, with reverb: 16 notes of 0.25 s.
notes=(-12 -9 -5 0 -2 -5 -9 -5 -4 -7 -10 -7 -5 -9 -12 -17)
melody() { # rate output effects...
  local rate=$1 output=$2 parts=()
  shift 2
  for i in "${!notes[@]}"; do
    n=${notes[$i]}
    sox -r "$rate" -n -b 16 -c 2 "$work/note$i.wav" synth 0.25 pluck "%$n" pluck "%$((n - 12))" fade 0.005 0.25 0.05
    parts+=("$work/note$i.wav")
  done
  sox "${parts[@]}" "$work/phrase.wav"
  sox "$work/phrase.wav" "$output" repeat $(( (seconds + 3) / 4 )) "$@" 2>/dev/null
}

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
melody 44100 "$work/in.wav" reverb 40 gain -n -3 trim 0 "$seconds"
duration=$(soxi -D "$work/in.wav")
echo "== input: ${seconds} s stereo 16-bit 44.1 kHz plucked melody with reverb"

echo "== fidelity at factor 1 and size"
for setting in "--quality 10" "--quality 7" "--quality 4" "--lossless"; do
  # shellcheck disable=SC2086
  "$zolf" encode "$work/in.wav" -f -o "$work/coded.wav" -q $setting
  "$zolf" decode "$work/coded.wav" -f -o "$work/decoded.wav" --factor 1 --bits 16 -q
  find=$(find_bytes "$work/coded.wav")
  printf '%-12s FIND %8.0f B/s   %s\n' "$setting" "$(echo "$find / $duration" | bc -l)" \
    "$(compare "$work/in.wav" "$work/decoded.wav" 16)"
done
if cmp -s <(sox "$work/in.wav" -t raw -) <(sox "$work/decoded.wav" -t raw - trim 0 "$(soxi -s "$work/in.wav")s"); then
  echo "--lossless: left and right bit-identical"
else
  echo "--lossless: NOT bit-identical"
fi

echo "== speed, default quality ($(printf %.0f "$duration") s of audio)"
all=$(elapsed "$zolf" encode "$work/in.wav" -f -o "$work/speed.wav" -q)
two=$(elapsed "$zolf" encode "$work/in.wav" -f -o "$work/speed.wav" -q --threads 2)
one=$(elapsed "$zolf" encode "$work/in.wav" -f -o "$work/speed.wav" -q --threads 1)
fl=$(elapsed flac -8 -f -s "$work/in.wav" -o "$work/in.flac")
for row in "zolf encode, $(nproc) threads:$all" "zolf encode, 2 threads:$two" "zolf encode, 1 thread:$one" "flac -8:$fl"; do
  t=${row##*:}
  printf '%-28s %6.2f s  %7.1fx realtime\n' "${row%:*}" "$t" "$(echo "$duration / $t" | bc -l)"
done

