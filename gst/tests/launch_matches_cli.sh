#!/usr/bin/env bash
# gst-launch-1.0 filesrc ! zolfdec ! filesink writes exactly the samples that
# zolf decode writes into its WAVE file's data chunk, at each factor.
# Usage: launch_matches_cli.sh ZOLF PLUGIN_DIR INPUT WORK_DIR
set -euo pipefail
zolf=$1 plugin_dir=$2 input=$3 work=$4
mkdir -p "$work"
export GST_PLUGIN_PATH=$plugin_dir GST_REGISTRY=$work/registry.bin

# The 4 bytes at an offset, little-endian.
word_at() { od -An -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }

for factor in 1 2 4; do
  raw=$work/launch-$factor.raw wav=$work/cli-$factor.wav
  gst-launch-1.0 -q filesrc location="$input" ! zolfdec factor="$factor" ! filesink location="$raw"
  "$zolf" decode "$input" -f -o "$wav" --factor "$factor" --quiet
  raw_bytes=$(stat -c %s "$raw")
  # The data chunk is the WAVE file's last: its header, then the samples.
  header_at=$(( $(stat -c %s "$wav") - raw_bytes - 8 ))
  [[ $raw_bytes -gt 0 && $(head -c $((header_at + 4)) "$wav" | tail -c 4) == data ]]
  [[ $(word_at "$wav" $((header_at + 4))) == "$raw_bytes" ]]
  tail -c "$raw_bytes" "$wav" | cmp - "$raw"
  echo "factor $factor: $raw_bytes bytes, the same"
done
