#!/usr/bin/env bash
# gst-discoverer-1.0 reports a ZOLF file's duration, channels and render
# rate through the plugin in place.
# Usage: discoverer_reports.sh PLUGIN_DIR INPUT WORK_DIR DURATION CHANNELS RATE
set -euo pipefail
plugin_dir=$1 input=$2 work=$3 duration=$4 channels=$5 rate=$6
mkdir -p "$work"
export GST_PLUGIN_PATH=$plugin_dir GST_REGISTRY=$work/registry.bin
report=$(gst-discoverer-1.0 "$input")
echo "$report"
grep -q "Duration: $duration" <<<"$report"
grep -q "Channels: $channels" <<<"$report"
grep -q "Sample rate: $rate" <<<"$report"
