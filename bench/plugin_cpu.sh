#!/usr/bin/env bash
# CPU time of in_zolf.dll playing at real-time pace under Wine. A stereo
# 16-bit 44.1 kHz stream (two voices made with sox, coded by `zolf encode`)
# is played by the test host at real time: rendered at
# 176.4 kHz, 32-bit, into a 1 s device buffer that drains by the clock.
# The same file is then played with a Stop at once: Wine's start-up, loading
# the plugins and opening the stream, everything but playback. For each run
# it takes the user + system time of the host process (/usr/bin/time -v) and
# of the Wine prefix's wineserver; the difference between the runs, over the
# playing time, is the share of one core that playback costs. It also counts
# the output calls made per second of playback.
# Usage: bench/plugin_cpu.sh [WIN32_BUILD_DIR] [NATIVE_BUILD_DIR] [SECONDS]
#   defaults: build/win32, build/native (for `zolf encode`), 30 s.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
win32=$(cd "${1:-$root/build/win32}" && pwd)
native=$(cd "${2:-$root/build/native}" && pwd)
seconds=${3:-30}
host=$win32/host/zolf_host.exe
for tool in "$host" "$native/zolf"; do
  [[ -e $tool ]] || { echo "plugin_cpu: $tool is missing; build the win32 and native presets" >&2; exit 1; }
done
for tool in sox python3 wineserver /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "plugin_cpu: $tool is missing; run scripts/install-deps.sh" >&2; exit 1; }
done

work=$(mktemp -d)
server=
# The wineserver ends on its own a few seconds after the last run, taking
# Wine's helper processes with it (killing it would leave them behind).
cleanup() {
  [[ -n $server ]] && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Two voices gliding up and down, with a tremolo and some reverb.
sox -n -r 44100 -b 16 -c 2 "$work/in.wav" synth "$seconds" sine 110:880 sine 165:1320 tremolo 4 50 \
  reverb 30 gain -n -3 trim 0 "$seconds"
"$native/zolf" encode "$work/in.wav" -o "$work/stream.wav" --quiet

prefix=$win32/wineprefix
run() { # name, host arguments...
  local name=$1
  shift
  /usr/bin/time -v -o "$work/$name.time" "$root/cmake/wine-run.sh" --prefix "$prefix" "$host" \
    --play "Z:$work/stream.wav" --log "Z:$work/$name.log" --timeout-ms $(((seconds + 60) * 1000)) "$@"
}
# Clock ticks of user and system time the wineserver has used so far.
server_ticks() { awk '{print $14 + $15}' "/proc/$server/stat"; }

# A first run makes the prefix if need be. Then a wineserver of our own, so
# that its time can be read, serves the rest; a run under it starts Wine's
# helper processes, which are given time to settle before the measured runs.
[[ -e $prefix/.zolf-ready ]] || run prefix --at 0 stop
export WINEPREFIX
WINEPREFIX=$(realpath -m "$prefix")
wineserver -w
wineserver -f -p10 </dev/null >/dev/null 2>&1 &
server=$!
run warm-up --at 0 stop
kill -0 "$server" 2>/dev/null || { echo "plugin_cpu: could not start a wineserver for $WINEPREFIX" >&2; exit 1; }
sleep 3

ticks0=$(server_ticks)
run zero --at 0 stop
ticks1=$(server_ticks)
run play
ticks2=$(server_ticks)

python3 - "$work" "$(getconf CLK_TCK)" "$ticks0" "$ticks1" "$ticks2" <<'PY'
import re, sys
work, tick = sys.argv[1], int(sys.argv[2])
ticks = [int(t) for t in sys.argv[3:6]]

def host_cpu(name):
    text = open(f"{work}/{name}.time").read()
    field = lambda label: float(re.search(label + r" \(seconds\): ([0-9.]+)", text).group(1))
    return field("User time") + field("System time")

log = open(f"{work}/play.log").read()
eof = re.search(r"^([0-9.]+) msg EOF", log, re.M)
if eof is None:
    sys.exit("plugin_cpu: the stream did not play to its end")
playing = float(eof.group(1)) / 1000
capture = dict(re.findall(r"(\w+)=(\d+)", re.search(r"note capture .*", log).group(0)))
dsp = int(re.search(r"dsp_isactive calls=(\d+)", log).group(1))

zero, play = host_cpu("zero"), host_cpu("play")
server_zero, server_play = (ticks[1] - ticks[0]) / tick, (ticks[2] - ticks[1]) / tick
print(f"playing time            {playing:8.2f} s")
print(f"host process CPU        {play:8.2f} s playing, {zero:.2f} s stopped at once")
print(f"  playback              {play - zero:8.2f} s = {100 * (play - zero) / playing:.2f} % of one core")
print(f"wineserver CPU          {server_play:8.2f} s playing, {server_zero:.2f} s stopped at once")
print(f"  playback              {server_play - server_zero:8.2f} s = "
      f"{100 * (server_play - server_zero) / playing:.2f} % of one core")
for name, count in [("CanWrite", int(capture["canWrites"])), ("Write", int(capture["writes"])),
                    ("dsp_isactive", dsp)]:
    print(f"{name + ' calls':<23} {count:8d} = {count / playing:.0f} per second")
print(f"device underruns        {int(capture['underruns']):8d}")
PY
