#!/usr/bin/env bash
# The high-rate render of `zolf encode`, measured on material from Debian
# packages and sox synthesis, printed as one table:
#  - music and speech at the base rate (20 s each): the x4 render (x4 of
#    48 kHz is 192 kHz) of a default encode against `sox rate -v` of the
#    input, beside `sox rate -q` and linear interpolation against the same,
#    and the best any render can do there with every block's mean forced to
#    the input sample (hires_metrics.py ceiling);
#    energy above the base Nyquist frequency of ours and of `rate -q`; the
#    file's size against the WAVE input and `flac -8`;
#  - tones at 1, 5, 10 and 15 kHz: the largest image above the base Nyquist
#    frequency, in dB below the tone, of ours, of `rate -q` and of a hold;
#  - true high-rate masters: the render of a master-mode encode
#    (--base-rate), `sox rate -v` of the master's base-rate version and the
#    default encode's render of that version, each against the master, and
#    the best any render can do with its blocks' means forced to the data
#    chunk (hires_metrics.py master_ceiling); the
#    energy above the base Nyquist frequency of the master and of ours, and
#    of what ours adds there (our render less the master); sizes against
#    the master's WAVE file and `flac -8`;
#  - speeds: default encode on every core and on one, master mode on every core.
# Spectrograms of a recording, its render and `rate -v` go to DIR.
# Usage: bench/hires_eval.sh [BUILD_DIR] [SPECTROGRAM_DIR]
#   Installs its material (fluidsynth, fluid-soundfont-gm, openttd-openmsx,
#   neverball-data, alsa-utils, python3-numpy) when missing. A few minutes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/native}" && pwd)
pictures=${2:-}
zolf=${ZOLF:-$build/zolf}
metrics="/usr/bin/python3 $root/bench/hires_metrics.py"

material=(fluidsynth fluid-soundfont-gm openttd-openmsx neverball-data alsa-utils python3-numpy sox flac bc)
missing=()
for p in "${material[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  as_root=(); [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
midi=/usr/share/games/openttd/baseset/openmsx
bgm=/usr/share/games/neverball/bgm

render_midi() { # file.mid rate bits seconds output
  fluidsynth -ni -g 0.5 -r "$2" -F "$work/fs.wav" "$soundfont" "$1" >/dev/null 2>&1
  sox "$work/fs.wav" -b "$3" "$5" trim 4 "$4"
}

# Inputs at the base rate: name, file.
sox "$bgm/track1.ogg" -b 16 "$work/rec1.wav" trim 20 20
sox "$bgm/track3.ogg" -b 16 "$work/rec2.wav" trim 20 20
render_midi "$midi/city_blues_redfarn.mid" 44100 16 20 "$work/midi1.wav"
render_midi "$midi/be_sharp_bw_redfarn.mid" 44100 16 20 "$work/midi2.wav"
sox /usr/share/sounds/alsa/{Front_Center,Front_Left,Front_Right,Rear_Center,Rear_Left,Rear_Right,Side_Left,Side_Right}.wav \
  -b 16 "$work/speech.wav"
inputs=(
  "recording, neverball track1 (44.1 kHz)|$work/rec1.wav"
  "recording, neverball track3 (44.1 kHz)|$work/rec2.wav"
  "MIDI, city_blues (fluidsynth, 44.1 kHz)|$work/midi1.wav"
  "MIDI, be_sharp (fluidsynth, 44.1 kHz)|$work/midi2.wav"
  "speech, alsa-utils voices (48 kHz mono)|$work/speech.wav"
)

size_ratio() { echo "scale=2; $(stat -c %s "$1") / $(stat -c %s "$2")" | bc | sed 's/^\./0./'; }

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo
echo "| input | ours vs rate -v | rate -q vs rate -v | linear vs rate -v | ceiling with the means forced | above Nyquist: ours / rate -q | size: ours / flac -8, of the WAV |"
echo "|---|---|---|---|---|---|---|"
for entry in "${inputs[@]}"; do
  name=${entry%%|*}; in=${entry#*|}
  rate=$(soxi -r "$in"); high=$((rate * 4)); nyquist=$((rate / 2))
  "$zolf" encode "$in" -f -o "$work/coded.wav" -q
  "$zolf" decode "$work/coded.wav" -f -o "$work/ours.wav" --factor 4 -q
  sox "$in" -b 32 "$work/v.wav" rate -v "$high" 2>/dev/null
  sox "$in" -b 32 "$work/q.wav" rate -q "$high" 2>/dev/null
  $metrics linear "$in" "$work/lin.wav" 4
  flac -8 -s -f "$in" -o "$work/in.flac" 2>/dev/null
  echo "| $name | $($metrics snr "$work/v.wav" "$work/ours.wav") | $($metrics snr "$work/v.wav" "$work/q.wav") |" \
       "$($metrics snr "$work/v.wav" "$work/lin.wav") | $($metrics ceiling "$in" "$work/v.wav" 4) |" \
       "$($metrics above "$work/ours.wav" "$nyquist") / $($metrics above "$work/q.wav" "$nyquist") dB |" \
       "$(size_ratio "$work/coded.wav" "$in")× / $(size_ratio "$work/in.flac" "$in")× |"
  if [ -n "$pictures" ] && [ "$in" = "$work/rec1.wav" ]; then
    mkdir -p "$pictures"
    sox "$in" -n remix 1 trim 5 5 spectrogram -x 900 -y 300 -t "input, 44.1 kHz" -o "$pictures/hires-input.png"
    sox "$work/ours.wav" -n remix 1 trim 5 5 spectrogram -x 900 -y 300 -t "zolf x4 render" -o "$pictures/hires-render.png"
    sox "$work/v.wav" -n remix 1 trim 5 5 spectrogram -x 900 -y 300 -t "sox rate -v 176400" -o "$pictures/hires-rate-v.png"
  fi
done

echo
echo "| tone | largest image: ours | rate -q | hold |"
echo "|---|---|---|---|"
for tone in 1000 5000 10000 15000; do
  sox -r 44100 -n -b 16 -c 2 "$work/tone.wav" synth 5 sine "$tone" vol 0.5
  "$zolf" encode "$work/tone.wav" -f -o "$work/coded.wav" -q
  "$zolf" decode "$work/coded.wav" -f -o "$work/ours.wav" --factor 4 -q
  sox "$work/tone.wav" -b 32 "$work/q.wav" rate -q 176400 2>/dev/null
  $metrics hold "$work/tone.wav" "$work/hold.wav" 4
  echo "| $((tone / 1000)) kHz | $($metrics image "$work/ours.wav" "$tone" 22050) dB | $($metrics image "$work/q.wav" "$tone" 22050) dB | $($metrics image "$work/hold.wav" "$tone" 22050) dB |"
done

# Masters: name, file, base rate.
render_midi "$midi/city_blues_redfarn.mid" 88200 24 15 "$work/m88.wav"
render_midi "$midi/be_sharp_bw_redfarn.mid" 96000 24 15 "$work/m96.wav"
# Square and sawtooth waves synthesised at 176.4 kHz: harmonics to 88 kHz.
sox -r 176400 -n -b 24 -c 2 "$work/m176.wav" synth 10 square 220 sawtooth 330 vol 0.3
masters=(
  "MIDI at 88.2 kHz (fluidsynth)|$work/m88.wav|44100"
  "MIDI at 96 kHz (fluidsynth)|$work/m96.wav|48000"
  "square and sawtooth at 176.4 kHz (sox)|$work/m176.wav|44100"
)
echo
echo "| master | above base Nyquist in the master | master mode vs master | ceiling with the means forced | rate -v of the base version | default mode of the base version | above Nyquist: master mode / what it adds | size: ours / flac -8, of the WAV |"
echo "|---|---|---|---|---|---|---|---|"
for entry in "${masters[@]}"; do
  IFS='|' read -r name in base <<< "$entry"
  rate=$(soxi -r "$in"); factor=$((rate / base))
  sox "$in" -b 24 "$work/base.wav" rate -v "$base" 2>/dev/null
  "$zolf" encode "$in" -f -o "$work/master.zolf.wav" -q --base-rate "$base"
  "$zolf" decode "$work/master.zolf.wav" -f -o "$work/m.wav" --factor "$factor" -q
  sox "$work/base.wav" -b 32 "$work/v.wav" rate -v "$rate" 2>/dev/null
  "$zolf" encode "$work/base.wav" -f -o "$work/default.zolf.wav" -q
  "$zolf" decode "$work/default.zolf.wav" -f -o "$work/d.wav" --factor "$factor" -q
  flac -8 -s -f "$in" -o "$work/in.flac" 2>/dev/null
  echo "| $name | $($metrics above "$in" $((base / 2))) dB | $($metrics snr "$in" "$work/m.wav") |" \
       "$($metrics master_ceiling "$in" "$work/master.zolf.wav" "$factor") | $($metrics snr "$in" "$work/v.wav") |" \
       "$($metrics snr "$in" "$work/d.wav") | $($metrics above "$work/m.wav" $((base / 2))) / $($metrics added "$in" "$work/m.wav" $((base / 2))) dB |" \
       "$(size_ratio "$work/master.zolf.wav" "$in")× / $(size_ratio "$work/in.flac" "$in")× |"
done

echo
speed() { "$zolf" encode "$@" -f -o "$work/speed.wav" | grep -o '[0-9.]*x realtime on [0-9]* threads\?'; }
sox "$work/midi1.wav" "$work/midi1x3.wav" repeat 2
echo "default mode, 60 s MIDI: $(speed "$work/midi1x3.wav"); $(speed "$work/midi1x3.wav" -j 1)"
sox "$work/m176.wav" "$work/m176x3.wav" repeat 2
echo "master mode, 30 s at 176.4 kHz: $(speed "$work/m176x3.wav" --base-rate 44100)"
