#!/usr/bin/env bash
# Whether two builds of `zolf encode` write the same bytes: every input of
# a set is encoded by BEFORE and by AFTER on one, three and every thread,
# and each file is compared (cmp) with BEFORE's on every thread. For
# changes that must not change the output, such as a faster search; a
# change that may alter it still needs AFTER's files equal across thread
# counts, which the same run shows.
# The inputs: music from Debian packages as bench/hires_eval.sh gets them
# (a recording, MIDI renders, speech), tones, masters with --base-rate, an
# input above 96 kHz fitted at its own rate, mono and stereo, 8, 16 and
# 24-bit, --quality 4 and --lossless, a length that ends inside a frame.
# Usage: bench/encode_identity.sh BEFORE_ZOLF AFTER_ZOLF [SECONDS]
#   SECONDS (default 10) per input. Installs its material (fluidsynth,
#   fluid-soundfont-gm, openttd-openmsx, neverball-data, alsa-utils) when
#   missing. Exit status 1 when any file differs.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BEFORE_ZOLF AFTER_ZOLF [SECONDS]" >&2; exit 2; }
before=$1
after=$2
seconds=${3:-10}
for zolf in "$before" "$after"; do
  "$zolf" encode --help >/dev/null 2>&1 || { echo "encode_identity: $zolf has no encode command" >&2; exit 2; }
done

# shellcheck source=bench/install_material.sh
. "$(dirname "${BASH_SOURCE[0]}")/install_material.sh"
install_material fluidsynth fluid-soundfont-gm openttd-openmsx neverball-data alsa-utils sox

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
midi=/usr/share/games/openttd/baseset/openmsx
bgm=/usr/share/games/neverball/bgm

render_midi() { # file.mid rate bits output
  fluidsynth -ni -g 0.5 -r "$2" -F "$work/fs.wav" "$soundfont" "$1" >/dev/null 2>&1
  sox "$work/fs.wav" -b "$3" "$4" trim 4 "$seconds"
}

sox -D "$bgm/track1.ogg" -b 16 "$work/rec.wav" trim 20 "$seconds"
sox -D "$bgm/track3.ogg" -b 8 -c 1 "$work/rec-mono8.wav" trim 20 "$seconds"
sox -D "$bgm/track3.ogg" -b 24 "$work/rec24.wav" trim 20 "$seconds" 2>/dev/null
render_midi "$midi/city_blues_redfarn.mid" 44100 16 "$work/midi.wav"
render_midi "$midi/be_sharp_bw_redfarn.mid" 48000 24 "$work/midi48-24.wav"
render_midi "$midi/city_blues_redfarn.mid" 88200 24 "$work/master88.wav"
render_midi "$midi/be_sharp_bw_redfarn.mid" 96000 16 "$work/master96.wav"
sox /usr/share/sounds/alsa/{Front_Center,Front_Left,Front_Right,Rear_Center}.wav -b 16 "$work/speech.wav"
sox -D "$work/speech.wav" "$work/speech11.wav" rate 11025
sox -r 44100 -n -b 16 -c 2 "$work/tones.wav" synth "$seconds" sine 1000 sine 15000 vol 0.5
sox -r 22050 -n -b 16 -c 1 "$work/sweep22.wav" synth "$seconds" sine 100-11000 vol 0.5
sox -r 176400 -n -b 24 -c 2 "$work/master176.wav" synth "$((seconds / 2 + 1))" square 220 sawtooth 330 vol 0.3
sox -r 176400 -n -b 16 -c 1 "$work/high.wav" synth 2 sine 3000 vol 0.5
# 3 s and 123 samples: the last super-frame is mostly padding.
sox "$work/rec.wav" "$work/odd.wav" trim 0 132423s

# name|input|options
cases=(
  "recording, 44.1 kHz stereo 16-bit|rec.wav|"
  "recording, mono 8-bit|rec-mono8.wav|"
  "recording, stereo 24-bit|rec24.wav|"
  "recording, --quality 4|rec.wav|--quality 4"
  "recording, --lossless|rec.wav|--lossless"
  "MIDI, 44.1 kHz|midi.wav|"
  "MIDI, 48 kHz 24-bit|midi48-24.wav|"
  "speech, 48 kHz mono|speech.wav|"
  "speech, 11.025 kHz mono|speech11.wav|"
  "tones, 1 and 15 kHz|tones.wav|"
  "sweep, 22.05 kHz mono|sweep22.wav|"
  "odd length|odd.wav|"
  "master, 88.2 kHz 24-bit|master88.wav|--base-rate 44100"
  "master, 96 kHz 16-bit|master96.wav|--base-rate 48000"
  "master, 176.4 kHz|master176.wav|--base-rate 44100"
  "176.4 kHz mono at its own rate|high.wav|"
)

status=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name input options <<< "$entry"
  read -r -a extra <<< "$options"
  verdict=same
  for threads in 0 1 3; do
    jobs=(); [ "$threads" != 0 ] && jobs=(-j "$threads")
    # zolf refuses to replace an output without -f, which older builds lack.
    rm -f "$work/before-$threads.wav" "$work/after-$threads.wav"
    "$before" encode "$work/$input" -o "$work/before-$threads.wav" -q "${extra[@]}" "${jobs[@]}"
    "$after" encode "$work/$input" -o "$work/after-$threads.wav" -q "${extra[@]}" "${jobs[@]}"
  done
  for threads in 0 1 3; do
    cmp -s "$work/before-0.wav" "$work/before-$threads.wav" || verdict="BEFORE DIFFERS ACROSS THREADS"
    cmp -s "$work/after-0.wav" "$work/after-$threads.wav" || verdict="AFTER DIFFERS ACROSS THREADS"
  done
  if [ "$verdict" = same ] && ! cmp -s "$work/before-0.wav" "$work/after-0.wav"; then
    verdict="DIFFERS (same across threads)"
  fi
  [ "$verdict" = same ] || status=1
  printf '%-36s %-10s %s\n' "$name" "$(stat -c %s "$work/after-0.wav")" "$verdict"
done
exit "$status"
