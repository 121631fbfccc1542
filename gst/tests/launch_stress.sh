#!/usr/bin/env bash
# Opt-in stress of gst-launch-1.0 on streams that fail at once: runs each
# pipeline RUNS times, PARALLEL at a time, each under a time limit, and
# counts the runs that never exited. wavparse on a file that is not RIFF is
# the control: it fails the same way without zolfdec.
#
# gst-launch-1.0 (1.22) asks its main loop to quit from its bus sync
# handler, on the thread that posts the error, right after printing it.
# When a streaming thread posts the error before the main thread has
# entered g_main_loop_run, the quit is lost; the error has also aborted the
# pipeline's preroll, so no state change or end of stream follows to end
# the loop, and gst-launch waits for ever. A hang that printed the error is
# that one. The script fails only for a zolfdec hang that did not print it.
# The same streams with an application's own wait on the bus never hang
# (ZolfDecShutdown in shutdown_stress_test.cpp).
#
# Usage: launch_stress.sh PLUGIN_DIR CORPUS_DIR [RUNS [PARALLEL]]
#   e.g. gst/tests/launch_stress.sh build/gst/gst/plugins tests/corpus 300 6
set -euo pipefail
plugin_dir=$1 corpus=$2 runs=${3:-300} parallel=${4:-6}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GST_PLUGIN_PATH=$plugin_dir GST_REGISTRY=$work/registry.bin
gst-inspect-1.0 zolfdec >/dev/null

pipelines=(
  "filesrc location=$corpus/decode-map-span-reversed.wav ! zolfdec ! fakesink"
  "filesrc location=$corpus/decode-codes-past-data.wav ! decodebin ! fakesink"
  "filesrc location=$corpus/open-zero-block-align.wav ! zolfdec ! fakesink"
  "filesrc location=$corpus/not-riff.wav ! wavparse ! fakesink"
)

# One run: its output in $work/N.log, its exit status in $work/N.rc (137:
# killed at the time limit).
run_once() {
  timeout -s KILL 10 gst-launch-1.0 -q $2 >"$work/$1.log" 2>&1 && echo 0 >"$work/$1.rc" || echo $? >"$work/$1.rc"
}
export -f run_once
export work

zolfdec_silent=0
for pipeline in "${pipelines[@]}"; do
  # bash's notes of the runs killed at the limit are not wanted.
  seq 1 "$runs" | xargs -P "$parallel" -I{} bash -c 'run_once "$1" "$2"' _ {} "$pipeline" 2>/dev/null
  hung=0 printed=0
  for ((i = 1; i <= runs; i++)); do
    if [[ $(cat "$work/$i.rc") == 137 ]]; then
      hung=$((hung + 1))
      grep -q "^ERROR: from element" "$work/$i.log" && printed=$((printed + 1))
    fi
  done
  rm -f "$work"/*.rc "$work"/*.log
  echo "$runs runs, $hung never exited, $printed of them after printing the error: $pipeline"
  if [[ $pipeline == *zolfdec* || $pipeline == *decodebin* ]]; then
    zolfdec_silent=$((zolfdec_silent + hung - printed))
  fi
done
[[ $zolfdec_silent -eq 0 ]]
