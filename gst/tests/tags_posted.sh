#!/usr/bin/env bash
# A stream's tags, as zolf encode --tag stores them, come out of zolfdec as
# GStreamer tags: what gst-discoverer reports of the file.
# Usage: tags_posted.sh ZOLF PLUGIN_DIR WORK_DIR
set -euo pipefail
zolf=$1 plugin_dir=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
export GST_PLUGIN_PATH=$plugin_dir GST_REGISTRY=$work/registry.bin

# One second of a tone, coded with tags.
gst-launch-1.0 -q audiotestsrc num-buffers=44 samplesperbuffer=1000 ! audio/x-raw,format=S16LE,rate=44100,channels=2 \
  ! wavenc ! filesink location="$work/tone.wav"
"$zolf" encode "$work/tone.wav" -o "$work/tagged.wav" -q --tag "title=Fractal Étude" --tag "artist=The ZOLF authors" \
  --tag album=Tests --tag date=2026-05-01 --tag tracknumber=3 --tag genre=Test

report=$(gst-discoverer-1.0 -v "$work/tagged.wav")
echo "$report"
for line in "title: Fractal Étude" "artist: The ZOLF authors" "album: Tests" "datetime: 2026-05-01" \
            "track number: 3" "genre: Test"; do
  grep -qF "$line" <<<"$report" || { echo "missing: $line" >&2; exit 1; }
done
