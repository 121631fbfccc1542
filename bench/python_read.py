#!/usr/bin/python3
"""zolf.read(dtype='int32') against `zolf decode -o /dev/null`, in one run.

    /usr/bin/python3 bench/python_read.py [BUILD_DIR] [--runs N] [--threads T] [--seconds S]

Encodes S seconds (default 60) of stereo 44.1 kHz music-like audio with
zolf.write, then decodes it at x4 (176.4 kHz) N times each way (default 5)
on T threads (default 0: one per core, the CLI's default), alternating,
and prints the medians of wall time and of CPU time (every thread's, which
other load on the machine disturbs less), their ratios, and the peak
memory of each against the size of the array. Each Python decode runs in a fresh interpreter so
that its peak resident memory is its own.

The module is taken from BUILD_DIR/python-test/site (scripts/test-python.sh
installs it there) or else BUILD_DIR/python (-DZOLF_PYTHON=ON); BUILD_DIR
defaults to build/native.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]

# One decode in a fresh interpreter: prints its wall and CPU seconds (every
# thread's), the array's bytes and the resident memory (kB) before the
# read; its peak comes from /usr/bin/time, since a process's own peak
# counts from before it was exec'd.
READER = """
import os, sys, time
import zolf
before = int(open('/proc/self/statm').read().split()[1]) * os.sysconf('SC_PAGE_SIZE') // 1024
start, cpu = time.perf_counter(), time.process_time()
data, rate = zolf.read(sys.argv[1], dtype='int32', threads=int(sys.argv[2]))
seconds, cpu = time.perf_counter() - start, time.process_time() - cpu
assert rate == 176400
print(seconds, cpu, data.nbytes, before)
"""


def module_path(build: Path) -> str:
    for candidate in (build / "python-test" / "site", build / "python"):
        if list((candidate / "zolf").glob("_zolf*.so")):
            return str(candidate)
    sys.exit(f"python_read: no zolf module in {build}/python-test/site or {build}/python: "
             "run scripts/test-python.sh or build with -DZOLF_PYTHON=ON")


def music(seconds: int):
    """Plucked notes over a bass line with a little noise, in stereo."""
    import numpy as np

    rate = 44100
    t = np.arange(seconds * rate) / rate
    rng = np.random.default_rng(7)
    left = np.zeros_like(t)
    right = np.zeros_like(t)
    for start in np.arange(0, seconds, 0.25):
        frequency = 220 * 2 ** (rng.integers(0, 24) / 12)
        span = (t >= start) & (t < start + 1.5)
        note = np.sin(2 * np.pi * frequency * (t[span] - start)) * np.exp(-3 * (t[span] - start))
        pan = rng.uniform(0.2, 0.8)
        left[span] += 0.2 * pan * note
        right[span] += 0.2 * (1 - pan) * note
    bass = 0.2 * np.sin(2 * np.pi * 55 * t)
    noise = 0.01 * rng.standard_normal((2, len(t)))
    return np.stack([left + bass + noise[0], right + bass + noise[1]], axis=1), rate


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=str(ROOT / "build" / "native"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--threads", type=int, default=0)
    parser.add_argument("--seconds", type=int, default=60)
    args = parser.parse_args()
    build = Path(args.build).resolve()
    cli = build / "zolf"
    env = {**os.environ, "PYTHONPATH": module_path(build)}
    sys.path.insert(0, env["PYTHONPATH"])
    import zolf

    with tempfile.TemporaryDirectory() as folder:
        stream = Path(folder) / "music.wav"
        data, rate = music(args.seconds)
        started = time.perf_counter()
        summary = zolf.write(stream, data, rate, threads=args.threads)
        print(f"stream: {args.seconds} s stereo {rate} Hz, {summary.file_bytes / 1e6:.1f} MB, "
              f"encoded in {time.perf_counter() - started:.1f} s on {summary.threads} threads")
        del data

        cli_times, cli_cpus, cli_peaks, py_times, py_cpus, py_peaks = [], [], [], [], [], []
        overheads = []
        threads = ["-j", str(args.threads)] if args.threads else []
        for _ in range(args.runs):
            started = time.perf_counter()
            done = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", str(cli), "decode", str(stream), "--factor", "4",
                                   "-o", "/dev/null", "--quiet", *threads], capture_output=True, text=True,
                                  check=True)
            cli_times.append(time.perf_counter() - started)
            user, system, peak = done.stderr.split()[-3:]
            cli_cpus.append(float(user) + float(system))
            cli_peaks.append(int(peak))
            done = subprocess.run(["/usr/bin/time", "-f", "%M", sys.executable, "-c", READER, str(stream),
                                   str(args.threads)], env=env, capture_output=True, text=True, check=True)
            seconds, cpu, nbytes, before = done.stdout.split()
            peak = done.stderr.split()[-1]
            py_times.append(float(seconds))
            py_cpus.append(float(cpu))
            py_peaks.append(int(peak))
            overheads.append(int(peak) - int(before) - int(nbytes) // 1024)

    cli_time, py_time = statistics.median(cli_times), statistics.median(py_times)
    cli_cpu, py_cpu = statistics.median(cli_cpus), statistics.median(py_cpus)
    print(f"zolf decode --factor 4 -o /dev/null   median {cli_time:.3f} s, CPU {cli_cpu:.3f} s   "
          f"peak {max(cli_peaks) / 1024:.1f} MB")
    print(f"zolf.read(dtype='int32') at x4        median {py_time:.3f} s, CPU {py_cpu:.3f} s   "
          f"peak {max(py_peaks) / 1024:.1f} MB (array {int(nbytes) / 2**20:.1f} MB; beyond the array "
          f"and the interpreter {max(overheads) / 1024:.1f} MB)")
    print(f"ratio zolf.read / zolf decode: {py_time / cli_time:.2f} in time, {py_cpu / cli_cpu:.2f} in CPU  "
          f"({args.runs} runs each, threads {args.threads or 'one per core'})")


if __name__ == "__main__":
    main()
