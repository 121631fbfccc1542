#!/usr/bin/env bash
# Speed of `zolf encode` beside `flac -8`, on the same inputs in one run:
#  - 60 s of a stereo 44.1 kHz 16-bit recording (Debian's neverball-data),
#    default mode;
#  - 60 s of an 88.2 kHz stereo 24-bit master (a MIDI render by fluidsynth),
#    master mode with --base-rate 44100.
# Each encoder runs on every core and with -j 1 (zolf), three times in
# turn; the table gives the median wall time and the CPU time (user +
# system) of that run, the speed in real time, and flac -8's wall time over
# this one's: 1.00 or more is at least as fast as flac -8. OLD=path adds
# another zolf binary (an older build) to the same rounds, for a before and
# after measured under the same load. The load average is printed before
# and after: on a shared machine the figures are only as quiet as it was.
# Usage: bench/encode_speed.sh [BUILD_DIR] [SECONDS]
#   defaults: build/native, 60; ZOLF=path overrides the zolf binary.
#   Installs its material (fluidsynth, fluid-soundfont-gm, openttd-openmsx,
#   neverball-data) when missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/native}" && pwd)
seconds=${2:-60}
zolf=${ZOLF:-$build/zolf}
old=${OLD:-}
"$zolf" encode --help >/dev/null 2>&1 || { echo "encode_speed: $zolf has no encode command; build the native preset" >&2; exit 1; }


# shellcheck source=bench/install_material.sh
. "$(dirname "${BASH_SOURCE[0]}")/install_material.sh"
install_material fluidsynth fluid-soundfont-gm openttd-openmsx neverball-data sox flac time bc

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox /usr/share/games/neverball/bgm/track1.ogg -b 16 "$work/recording.wav" trim 0 "$seconds"
fluidsynth -ni -g 0.5 -r 88200 -F "$work/fs.wav" /usr/share/sounds/sf2/FluidR3_GM.sf2 \
  /usr/share/games/openttd/baseset/openmsx/city_blues_redfarn.mid >/dev/null 2>&1
sox "$work/fs.wav" -b 24 "$work/master.wav" trim 4 "$seconds"

# One timed run: "wall cpu" in seconds on stdout.
timed() {
  /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" >/dev/null 2>&1
  awk '{printf "%s %.2f\n", $1, $2 + $3}' "$work/time"
}

# The run of median wall time among the lines "wall cpu" on stdin.
median() { sort -n | sed -n 2p; }

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "== load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for input in recording master; do
  in=$work/$input.wav
  mode=(); [ "$input" = master ] && mode=(--base-rate 44100)
  duration=$(soxi -D "$in")
  echo
  echo "== $input: $(soxi -c "$in") channels, $(soxi -r "$in") Hz, $(soxi -b "$in")-bit, ${seconds} s${mode[*]:+, ${mode[*]}}"
  # name|command
  runs=("zolf encode, every core|$zolf encode $in -o $work/out.wav -q ${mode[*]}"
        "zolf encode -j 1|$zolf encode $in -o $work/out.wav -q -j 1 ${mode[*]}")
  if [ -n "$old" ]; then
    runs+=("OLD zolf encode, every core|$old encode $in -o $work/out.wav -q ${mode[*]}"
           "OLD zolf encode -j 1|$old encode $in -o $work/out.wav -q -j 1 ${mode[*]}")
  fi
  runs+=("flac -8|flac -8 -f -s $in -o $work/out.flac")
  for round in 1 2 3; do
    for i in "${!runs[@]}"; do
      read -r -a command <<< "${runs[$i]#*|}"
      rm -f "$work/out.wav" # zolf refuses to replace an output without -f, which older builds lack
      timed "${command[@]}" >> "$work/times.$input.$i"
    done
  done
  flac_index=$((${#runs[@]} - 1))
  flac_wall=$(median < "$work/times.$input.$flac_index" | cut -d' ' -f1)
  echo "| encoder | wall s | CPU s | × real time | flac -8 wall / this wall |"
  echo "|---|---|---|---|---|"
  for i in "${!runs[@]}"; do
    read -r wall cpu <<< "$(median < "$work/times.$input.$i")"
    printf '| %s | %.2f | %.2f | %.1f | %.2f |\n' "${runs[$i]%%|*}" "$wall" "$cpu" \
      "$(echo "$duration / $wall" | bc -l)" "$(echo "$flac_wall / $wall" | bc -l)"
  done
done
echo
echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
