#!/usr/bin/env bash
# cmake --install puts the plugin where ZOLF_GST_PLUGIN_DIR says (here under
# a staging root, DESTDIR), GStreamer loads it from there, and gst-play-1.0
# plays the sample through it at the high rate.
# Usage: installed_plugin_plays.sh BUILD_DIR SAMPLE RATE WORK_DIR
set -euo pipefail
build=$1 sample=$2 rate=$3 work=$4
rm -rf "$work"
# The prefix and the plugin folder as the build's cache holds them when the
# test runs (the plugin folder is set after gst/ is configured); a relative
# plugin folder lies below the prefix.
cache_value() { cmake -N -L "$build" 2>/dev/null | sed -n "s|^$1:[A-Z]*=||p"; }
prefix=$(cache_value CMAKE_INSTALL_PREFIX) plugin_dir=$(cache_value ZOLF_GST_PLUGIN_DIR)
[[ -n $plugin_dir ]]
[[ $plugin_dir == /* ]] || plugin_dir=$prefix/$plugin_dir
DESTDIR=$work cmake --install "$build" --component gst-plugin
installed=$work$plugin_dir/libgstzolf.so
[[ -f $installed ]]
export GST_PLUGIN_PATH=$work$plugin_dir GST_REGISTRY=$work/registry.bin

report=$(gst-inspect-1.0 zolf)
echo "$report"
grep -q "Filename *$installed" <<<"$report"
grep -q "zolfdec: ZOLF decoder" <<<"$report"
grep -q "audio/x-zolf: wav" <<<"$report"

# zolfdec logs the output it negotiates; the sink takes any rate.
played=$(GST_DEBUG=zolfdec:4 GST_DEBUG_NO_COLOR=1 gst-play-1.0 -q --audiosink="fakesink sync=false" "$sample" 2>&1)
grep "output audio/x-raw" <<<"$played"
grep -q "output audio/x-raw.*rate=(int)$rate" <<<"$played"
if grep -q "ERROR" <<<"$played"; then
  exit 1
fi
