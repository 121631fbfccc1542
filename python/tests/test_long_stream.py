"""Seeks past 2^31 and 2^32 frames: Decoder.seek and read, and read's start
and stop, give what libzolf's C API reads of those frames on from the start
of their super-frame, in the long stream of tests/support/long_stream.h.

$ZOLF_LONG_STREAM is the build's zolf_long_stream (scripts/test-python.sh
sets it), which writes the stream and those reads (long_stream.cpp).
"""

import io
import os
import subprocess
from typing import Dict

import numpy as np
import pytest

import zolf

# The stream's rate is 1 Hz, so its default factor is 2^17 (131072 Hz), at
# which frames 2^31 or 2^32 apart hold different samples: a position cut to
# 32 bits shows. Its recorded length is 2^15 + 8 super-frames of eight
# base-rate frames less three.
FACTOR = 1 << 17
SUPER_FRAMES = 2**15 + 8
SUPER_FRAME = 8 * FACTOR
FRAMES = (SUPER_FRAMES * 8 - 3) * FACTOR
READ = 3000
TWO31, TWO32 = 2**31, 2**32

POSITIONS = [
    TWO31 - 1,                             # the read crosses into the super-frame at 2^31
    TWO31,
    TWO31 + 3 * SUPER_FRAME + FACTOR - 5,  # crosses a block inside a super-frame
    TWO32 - 10,                            # crosses into the super-frame at 2^32
    TWO32,
    TWO32 + FACTOR - 1,                    # crosses its first block
    (SUPER_FRAMES - 1) * SUPER_FRAME + 3,  # in the last super-frame
    FRAMES - 5,                            # the read ends with the stream
    FRAMES,                                # the end: nothing to read
]


def tool() -> str:
    path = os.environ.get("ZOLF_LONG_STREAM")
    if not path or not os.access(path, os.X_OK):
        pytest.exit("set ZOLF_LONG_STREAM to the zolf_long_stream program of a build (scripts/test-python.sh does)", 2)
    return path


@pytest.fixture(scope="module")
def long_stream(tmp_path_factory: pytest.TempPathFactory):
    path = tmp_path_factory.mktemp("long") / "long.wav"
    subprocess.run([tool(), "write", str(path)], check=True)
    return path


@pytest.fixture(scope="module")
def library_reads(long_stream) -> Dict[int, np.ndarray]:
    """What the C API reads of READ frames from each position on."""
    done = subprocess.run([tool(), "read", str(long_stream), str(FACTOR), str(READ), *map(str, POSITIONS)],
                          check=True, capture_output=True)
    reads, at = {}, 0
    for position in POSITIONS:
        count = int(np.frombuffer(done.stdout, np.int64, 1, at)[0])
        at += 8
        reads[position] = np.frombuffer(done.stdout, np.int32, count * 2, at).reshape(count, 2)
        at += count * 8
    assert at == len(done.stdout)
    return reads


def test_the_length_counts_past_32_bits(long_stream):
    info = zolf.info(long_stream)
    assert (info.samplerate, info.factor, info.base_rate) == (FACTOR, FACTOR, 1)
    assert (info.frames, info.super_frames, info.frames_per_super_frame) == (FRAMES, SUPER_FRAMES, SUPER_FRAME)


@pytest.mark.parametrize("rate", [None, FACTOR], ids=["default", "rate"])
def test_seeks_read_what_the_library_reads_there(long_stream, library_reads, rate):
    with zolf.Decoder(long_stream, rate=rate) as decoder:
        assert decoder.frames == FRAMES
        for position in POSITIONS:
            expected = library_reads[position]
            assert len(expected) == min(READ, FRAMES - position)
            assert decoder.seek(position) == position == decoder.tell()
            np.testing.assert_array_equal(decoder.read(READ, dtype="int32"), expected, err_msg=str(position))
            assert decoder.tell() == position + len(expected)
        assert decoder.seek(-5, io.SEEK_END) == FRAMES - 5
        np.testing.assert_array_equal(decoder.read(dtype="int32"), library_reads[FRAMES - 5])
        with pytest.raises(zolf.Error) as refused:
            decoder.seek(FRAMES + 1)
        assert refused.value.status == zolf.Status.SEEK


@pytest.mark.parametrize("start,stop,position", [
    (TWO31 - 1, TWO31 - 1 + READ, TWO31 - 1),
    (TWO32 - 10, TWO32 - 10 + READ, TWO32 - 10),
    (TWO32 + FACTOR - 1, TWO32 + FACTOR - 1 + READ, TWO32 + FACTOR - 1),
    (-5, None, FRAMES - 5),
])
def test_read_starts_and_stops_past_32_bits(long_stream, library_reads, start, stop, position):
    data, rate = zolf.read(long_stream, rate=FACTOR, dtype="int32", start=start, stop=stop)
    assert rate == FACTOR
    np.testing.assert_array_equal(data, library_reads[position])
