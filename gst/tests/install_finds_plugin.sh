#!/usr/bin/env bash
# cmake --install puts the plugin where ZOLF_GST_PLUGIN_DIR says, and
# GStreamer loads it from there: installed under a staging root (DESTDIR).
# Usage: install_finds_plugin.sh BUILD_DIR PLUGIN_DIR WORK_DIR
set -euo pipefail
build=$1 plugin_dir=$2 work=$3
rm -rf "$work"
DESTDIR=$work cmake --install "$build" --component gst-plugin
installed=$work$plugin_dir/libgstzolf.so
[[ -f $installed ]]
report=$(GST_PLUGIN_PATH=$work$plugin_dir GST_PLUGIN_SYSTEM_PATH=$work$plugin_dir GST_REGISTRY=$work/registry.bin \
  gst-inspect-1.0 zolf)
echo "$report"
grep -q "Filename *$installed" <<<"$report"
grep -q "zolfdec: ZOLF decoder" <<<"$report"
grep -q "audio/x-zolf: wav" <<<"$report"
