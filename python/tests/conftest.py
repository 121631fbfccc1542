"""Streams of every bit depth and mixer made with `zolf encode`, and what
`zolf decode` makes of them, for the tests to hold the module against.

The command-line tool is $ZOLF_CLI (scripts/test-python.sh sets it to the
build's zolf). Streams are 8 kHz, so that they render at factors 1 to 16,
and short, so that encoding them takes a moment.
"""

from __future__ import annotations

import os
import struct
import subprocess
import wave
from dataclasses import dataclass
from pathlib import Path
from typing import Dict, Optional, Tuple

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[2]
SAMPLE = ROOT / "samples" / "fractal-etude.wav"
CORPUS = ROOT / "tests" / "corpus"
RATE = 8000


@dataclass(frozen=True)
class Stream:
    path: Path
    bits: int  # the stored width
    mixer: str
    factors: Tuple[int, ...]


def cli() -> str:
    path = os.environ.get("ZOLF_CLI")
    if not path or not os.access(path, os.X_OK):
        pytest.exit("set ZOLF_CLI to the zolf program of a build (scripts/test-python.sh does)", 2)
    return path


def run_cli(command: str, *args: str, check: bool = True) -> subprocess.CompletedProcess:
    quiet = ["--quiet"] if command in ("decode", "encode") else []
    return subprocess.run([cli(), command, *args, *quiet], check=check, capture_output=True)


def write_wave(path: Path, samples: np.ndarray, rate: int, bits: int) -> None:
    """PCM WAVE of `samples` (frames, channels), full scale +-1.0."""
    scale = 2 ** (bits - 1) - 1
    values = np.round(samples * scale).astype(np.int64)
    if bits == 8:
        raw = (values + 128).astype(np.uint8).tobytes()
    else:
        raw = values.astype("<i4").view(np.uint8).reshape(-1, 4)[:, :bits // 8].tobytes()
    with wave.open(str(path), "wb") as out:
        out.setnchannels(samples.shape[1])
        out.setsampwidth(bits // 8)
        out.setframerate(rate)
        out.writeframes(raw)


def read_wave(path: Path) -> Tuple[bytes, int, int, int]:
    """The data chunk's bytes, rate, channels and bits of a PCM or
    WAVE_FORMAT_EXTENSIBLE file (which Python's wave module refuses)."""
    blob = path.read_bytes()
    assert blob[:4] == b"RIFF" and blob[8:12] == b"WAVE"
    at, fmt, data = 12, None, None
    while at + 8 <= len(blob):
        name, size = blob[at:at + 4], struct.unpack_from("<I", blob, at + 4)[0]
        if name == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", blob, at + 8)
        elif name == b"data":
            data = blob[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    assert fmt is not None and data is not None
    return data, fmt[2], fmt[1], fmt[5]


def left_justified(data: bytes, channels: int, bits: int) -> np.ndarray:
    """WAVE samples as the int32 samples zolf.read gives: (frames, channels)."""
    if bits == 8:
        values = (np.frombuffer(data, np.uint8).astype(np.int32) - 128) << 24
    elif bits == 16:
        values = np.frombuffer(data, "<i2").astype(np.int32) << 16
    else:
        values = np.frombuffer(data, "<i4").astype(np.int32)
    return values.reshape(-1, channels)


def patch_mixing_mode(source: Path, target: Path, mode: int) -> None:
    """Copies a stream with its ZOLF chunk's mixingMode word (the seventh)
    set to `mode`: 1 stores stereo as L-R first, which the encoder never
    chooses."""
    blob = bytearray(source.read_bytes())
    # The encoder's data chunk may state a size other than the bytes it
    # holds, so the chunk is found by its name and size (eight words).
    at = blob.find(b"ZOLF\x20\x00\x00\x00", 12)
    assert at > 0
    struct.pack_into("<I", blob, at + 8 + 6 * 4, mode)
    target.write_bytes(bytes(blob))


def signal(frames: int, channels: int, seed: int) -> np.ndarray:
    """Tones and a little noise, different in each channel, below full scale."""
    t = np.arange(frames) / RATE
    rng = np.random.default_rng(seed)
    columns = [0.45 * np.sin(2 * np.pi * 310 * (c + 1) * t + c) + 0.03 * rng.standard_normal(frames)
               for c in range(channels)]
    return np.clip(np.stack(columns, axis=1), -0.99, 0.99)


# name: (input bits, channels, encode options, stored bits, mixer). Small
# super-frames (--frames 2 --samples 256) give several per stream.
INPUTS = {
    "u8-mono": (8, 1, [], 8, "none"),
    "u8-stereo": (8, 2, ["--frames", "2", "--samples", "256"], 16, "L+R"),
    "s16-mono": (16, 1, ["--frames", "2", "--samples", "256"], 16, "none"),
    "s16-stereo": (16, 2, ["--frames", "2", "--samples", "256"], 16, "L+R"),
    "s16-stereo-lossless": (16, 2, ["--lossless", "--frames", "3", "--samples", "200"], 16, "none"),
    "s24-stereo": (24, 2, ["--frames", "2", "--samples", "256"], 32, "L+R"),
    "s32-mono": (32, 1, ["--quality", "6"], 32, "none"),
}


@pytest.fixture(scope="session")
def streams(tmp_path_factory: pytest.TempPathFactory) -> Dict[str, Stream]:
    folder = tmp_path_factory.mktemp("streams")
    made: Dict[str, Stream] = {}
    for seed, (name, (bits, channels, options, stored, mixer)) in enumerate(INPUTS.items()):
        source = folder / f"{name}-input.wav"
        write_wave(source, signal(3001, channels, seed), RATE, bits)
        path = folder / f"{name}.wav"
        run_cli("encode", str(source), "-o", str(path), *options)
        made[name] = Stream(path, stored, mixer, (1, 2, 4, 8, 16))
    patch_mixing_mode(made["s16-stereo"].path, folder / "s16-stereo-lminusr.wav", 1)
    made["s16-stereo-lminusr"] = Stream(folder / "s16-stereo-lminusr.wav", 16, "L-R", (1, 2, 4, 8, 16))
    made["sample"] = Stream(SAMPLE, 16, "none", (1, 2, 4))
    return made


class Decodes:
    """`zolf decode` of a stream at a factor, as int32 (frames, channels),
    made once per session."""

    def __init__(self, folder: Path) -> None:
        self.folder = folder
        self.cache: Dict[Tuple[str, int, bool], Tuple[np.ndarray, int]] = {}

    def __call__(self, path: Path, factor: Optional[int] = None, keep_going: bool = False) -> Tuple[np.ndarray, int]:
        key = (str(path), factor or 0, keep_going)
        if key not in self.cache:
            out = self.folder / f"decode-{len(self.cache)}.wav"
            args = ["decode", str(path), "-o", str(out)]
            args += ["--factor", str(factor)] if factor else []
            args += ["--keep-going"] if keep_going else []
            done = run_cli(*args, check=not keep_going)
            assert out.exists(), done.stderr.decode()
            data, rate, channels, bits = read_wave(out)
            self.cache[key] = left_justified(data, channels, bits), rate
            out.unlink()
        return self.cache[key]


@pytest.fixture(scope="session")
def cli_decode(tmp_path_factory: pytest.TempPathFactory) -> Decodes:
    return Decodes(tmp_path_factory.mktemp("decodes"))
