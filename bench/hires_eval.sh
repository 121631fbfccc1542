#!/usr/bin/env bash
# The high-rate render of `zolf encode`, measured on material nobody in the
# project made (Debian packages and sox synthesis), printed as one table:
# one row per input, mode and factor, at every factor a player may choose
# (x1 for masters, x2 up to the highest rate <= 192 kHz).
#  - default mode: the render against `sox rate -v` of the input at that
#    rate, beside `sox rate -q`, linear interpolation and the best any render
#    can do with every block's mean forced to the input sample
#    (hires_metrics.py ceiling); for a stereo pair, each channel coded alone
#    as mono. Target: linear + 3 dB, and within 1.5 dB of the ceiling or
#    above rate -q; a stereo channel within 1 dB of itself coded alone.
#  - master mode (--base-rate): at x1, left and right against the master
#    resampled to the base rate by `sox rate -v` (whose filter is not
#    libsoxr's: the figure is bounded by their difference near the Nyquist
#    frequency; render_quality_test checks 1 LSB against the encoder's own
#    resampler); at the master's rate, the render against
#    the master, beside `sox rate -v` of the base version and the ceiling
#    with the block means forced to the stream's own at x1. Target: above rate -v on every
#    channel, and 3 dB above it on a channel whose energy above the base
#    Nyquist frequency is mostly harmonic.
# Figures are per channel, "left / right". Spectrograms of the speech, the
# hard-panned pair and the swept master beside rate -v go to DIR.
# Usage: bench/hires_eval.sh [BUILD_DIR] [SPECTROGRAM_DIR]
#   Installs its material (fluidsynth, fluid-soundfont-gm, openttd-openmsx,
#   neverball-data, alsa-utils, espeak-ng, festival, festvox-kallpc16k,
#   lbreakout2-data, sound-icons, python3-numpy) when missing. About ten
#   minutes on two cores.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/native}" && pwd)
pictures=${2:-}
zolf=${ZOLF:-$build/zolf}
metrics="/usr/bin/python3 $root/bench/hires_metrics.py"

material=(fluidsynth fluid-soundfont-gm openttd-openmsx neverball-data alsa-utils espeak-ng festival festvox-kallpc16k
          lbreakout2-data sound-icons python3-numpy sox flac bc)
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
# The same noise and dither on every run.
export SOX_OPTS=-R
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
midi=/usr/share/games/openttd/baseset/openmsx
bgm=/usr/share/games/neverball/bgm
games=/usr/share/games/lbreakout2/sounds
icons=/usr/share/sounds/sound-icons

render_midi() { # file.mid rate bits seconds output
  fluidsynth -ni -g 0.5 -r "$2" -F "$work/fs.wav" "$soundfont" "$1" >/dev/null 2>&1
  sox "$work/fs.wav" -b "$3" "$5" trim 4 "$4"
}

# Default mode: name, file.
sox "$bgm/track1.ogg" -b 16 "$work/rec1.wav" trim 20 10
render_midi "$midi/city_blues_redfarn.mid" 44100 16 10 "$work/midi1.wav"
sox /usr/share/sounds/alsa/{Front_Center,Front_Left,Front_Right,Rear_Center}.wav -b 16 "$work/alsa.wav"
espeak-ng -w "$work/espeak.wav" "The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore,
  and the shells she sells are surely sea shells. Fractal audio renders every rate from the same items."
sox "$work/espeak.wav" "$work/espeak8.wav" rate -v 8000
sox "$work/espeak.wav" "$work/espeak11.wav" rate -v 11025
echo "Speech at sixteen kilohertz, from the festival voice. Consonants such as s and t carry the high frequencies." |
  text2wave -o "$work/festival.wav"
sox "$games"/{excellent,verygood,wontgiveup,exp,metal,goldshower,dammit,joker}.wav -b 16 "$work/game.wav"
sox "$icons"/{xylofon,trumpet-12,electric-piano-3,violoncello-7,prompt,glass-water-1,canary-long,guitar-12}.wav \
  -b 16 "$work/icons.wav"
# Stereo pairs whose channels differ, from mono material.
sox "$work/midi1.wav" "$work/midiL.wav" remix 1,2
sox "$work/rec1.wav" "$work/recR.wav" remix 1,2
sox -M "$work/midiL.wav" "$work/recR.wav" "$work/panned.wav"
sox -n -r 44100 -b 16 "$work/white.wav" synth 10 whitenoise vol 0.5
sox -n -r 44100 -b 16 "$work/pink.wav" synth 10 pinknoise vol 0.5
sox -M "$work/white.wav" "$work/pink.wav" "$work/noises.wav"
sox "$work/alsa.wav" -r 44100 "$work/alsa44.wav" remix 1 trim 0 8
sox "$work/midiL.wav" "$work/midi8.wav" trim 0 8
sox -M "$work/alsa44.wav" "$work/midi8.wav" "$work/speechmusic.wav"
inputs=(
  "recording, neverball track1 (44.1 kHz)|$work/rec1.wav"
  "MIDI, city_blues (fluidsynth, 44.1 kHz)|$work/midi1.wav"
  "speech, alsa-utils voices (48 kHz)|$work/alsa.wav"
  "speech, espeak-ng (22.05 kHz)|$work/espeak.wav"
  "speech, festival kal voice (16 kHz)|$work/festival.wav"
  "speech, espeak-ng at 11.025 kHz|$work/espeak11.wav"
  "speech, espeak-ng at 8 kHz|$work/espeak8.wav"
  "game sounds, lbreakout2 (22.05 kHz)|$work/game.wav"
  "system sounds, sound-icons (16 kHz)|$work/icons.wav"
  "hard-panned: MIDI left, recording right|$work/panned.wav"
  "white noise left, pink noise right|$work/noises.wav"
  "speech left, MIDI right|$work/speechmusic.wav"
)

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo
echo "| input | mode | factor | ours | rate -q | linear | ceiling | coded alone | rate -v of the base | target met |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for entry in "${inputs[@]}"; do
  name=${entry%%|*}; in=${entry#*|}
  rate=$(soxi -r "$in"); channels=$(soxi -c "$in")
  "$zolf" encode "$in" -o "$work/coded.wav" -q -f
  if [ "$channels" -eq 2 ]; then
    for c in 1 2; do
      sox "$in" "$work/mono$c.wav" remix "$c"
      "$zolf" encode "$work/mono$c.wav" -o "$work/alone$c.wav" -q -f
    done
  fi
  for ((factor = 2; rate * factor <= 192000; factor *= 2)); do
    high=$((rate * factor))
    "$zolf" decode "$work/coded.wav" -o "$work/ours.wav" --factor "$factor" -q -f
    sox "$in" -b 32 "$work/v.wav" rate -v "$high" 2>/dev/null
    sox "$in" -b 32 "$work/q.wav" rate -q "$high" 2>/dev/null
    $metrics linear "$in" "$work/lin.wav" "$factor"
    ours=$($metrics snr "$work/v.wav" "$work/ours.wav"); q=$($metrics snr "$work/v.wav" "$work/q.wav")
    lin=$($metrics snr "$work/v.wav" "$work/lin.wav"); ceil=$($metrics ceiling "$in" "$work/v.wav" "$factor")
    alone=""; verdict=$($metrics judge "$ours" "$lin" "$ceil" "$q")
    if [ "$channels" -eq 2 ]; then
      figures=()
      for c in 1 2; do
        "$zolf" decode "$work/alone$c.wav" -o "$work/alone.wav" --factor "$factor" -q -f
        sox "$work/v.wav" "$work/v$c.wav" remix "$c"
        figures+=("$($metrics snr "$work/v$c.wav" "$work/alone.wav")")
      done
      alone="${figures[0]} / ${figures[1]}"
      verdict=$($metrics judge "$ours" "$lin" "$ceil" "$q" "$alone")
    fi
    echo "| $name | default | ×$factor | $ours | $q | $lin | $ceil | $alone | | $verdict |"
    if [ -n "$pictures" ] && [ "$factor" -eq 8 ] && [ "$in" = "$work/espeak.wav" ]; then
      mkdir -p "$pictures"
      sox "$work/ours.wav" -n trim 0 4 spectrogram -x 480 -y 193 -t "espeak-ng 22.05 kHz: zolf x8" -o "$pictures/render-speech.png"
      sox "$work/v.wav" -n trim 0 4 spectrogram -x 480 -y 193 -t "espeak-ng 22.05 kHz: sox rate -v 176400" -o "$pictures/render-speech-rate-v.png"
    fi
    if [ -n "$pictures" ] && [ "$factor" -eq 4 ] && [ "$in" = "$work/panned.wav" ]; then
      sox "$work/ours.wav" -n remix 1 trim 2 4 spectrogram -x 480 -y 193 -t "hard-panned pair, left: zolf x4" -o "$pictures/render-panned.png"
      sox "$work/v.wav" -n remix 1 trim 2 4 spectrogram -x 480 -y 193 -t "hard-panned pair, left: sox rate -v 176400" -o "$pictures/render-panned-rate-v.png"
    fi
  done
done

# Masters: name, file, base rate, and whether each channel's energy above
# the base Nyquist frequency is mostly harmonic ("1 / 1").
render_midi "$midi/city_blues_redfarn.mid" 88200 24 10 "$work/m88.wav"
render_midi "$midi/be_sharp_bw_redfarn.mid" 96000 24 10 "$work/m96.wav"
sox -r 176400 -n -b 24 -c 2 "$work/m176.wav" synth 10 square 220 sawtooth 330 vol 0.3
sox -r 176400 -n -b 24 -c 2 "$work/sweep.wav" synth 10 sine 1000-60000 vol 0.3
# Tones whose overtones pass the base Nyquist frequency (square left,
# sawtooth right) under white noise 10 to 30 dB down; which channels' energy
# above that frequency is mostly harmonic is measured (hires_metrics.py
# harmonic) and goes into the master's entry.
harmonic() { # rate base left-tone right-tone noise-dB name
  sox -r "$1" -n -b 24 -c 2 "$work/tones.wav" synth 10 square "$3" sawtooth "$4" vol 0.3
  sox -r "$1" -n -b 24 -c 2 "$work/noise.wav" synth 10 whitenoise vol "$5" dB
  sox -m "$work/tones.wav" "$work/noise.wav" "$work/$6.wav"
  echo "square $(($3 / 100))00 Hz, sawtooth $(($4 / 100))00 Hz, noise $5 dB, $1 Hz|$work/$6.wav|$2|$($metrics harmonic "$work/tones.wav" "$work/noise.wav" $(($2 / 2)))"
}
masters=(
  "MIDI at 88.2 kHz (fluidsynth)|$work/m88.wav|44100|0 / 0"
  "MIDI at 96 kHz (fluidsynth)|$work/m96.wav|48000|0 / 0"
  "square and sawtooth at 176.4 kHz|$work/m176.wav|44100|1 / 1"
  "sweep 1-60 kHz at 176.4 kHz|$work/sweep.wav|44100|0 / 0"
  "$(harmonic 88200 44100 1000 1500 -30 h88)"
  "$(harmonic 88200 44100 700 1100 -10 h88b)"
  "$(harmonic 96000 48000 3000 2200 -20 h96)"
  "$(harmonic 176400 44100 2500 3700 -30 h176)"
  "$(harmonic 192000 48000 1800 2700 -20 h192)"
)
for entry in "${masters[@]}"; do
  IFS='|' read -r name in base harmonics <<< "$entry"
  rate=$(soxi -r "$in"); factor=$((rate / base))
  sox "$in" -b 32 "$work/base.wav" rate -v "$base" 2>/dev/null
  "$zolf" encode "$in" -o "$work/master.zolf.wav" -q -f --base-rate "$base"
  "$zolf" decode "$work/master.zolf.wav" -o "$work/m1.wav" --factor 1 -q -f
  echo "| $name | master | ×1 | $($metrics snr "$work/base.wav" "$work/m1.wav") | | | | | | |"
  "$zolf" decode "$work/master.zolf.wav" -o "$work/m.wav" --factor "$factor" -q -f
  sox "$work/base.wav" -b 32 "$work/v.wav" rate -v "$rate" 2>/dev/null
  ours=$($metrics snr "$in" "$work/m.wav"); v=$($metrics snr "$in" "$work/v.wav")
  echo "| $name | master | ×$factor | $ours | | | $($metrics master_ceiling "$in" "$work/m1.wav" "$factor") |" \
       "| $v | $($metrics judge_master "$ours" "$v" "$harmonics") |"
  if [ -n "$pictures" ] && [ "$in" = "$work/sweep.wav" ]; then
    sox "$work/m.wav" -n remix 1 spectrogram -x 480 -y 193 -t "sweep master: zolf master mode x4" -o "$pictures/render-sweep.png"
    sox "$work/v.wav" -n remix 1 spectrogram -x 480 -y 193 -t "sweep master: sox rate -v of the base" -o "$pictures/render-sweep-rate-v.png"
  fi
done
