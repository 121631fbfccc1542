"""The hostile corpus and damaged streams: zolf.Error, never a crash, and
with keep_going the silence `zolf decode --keep-going` writes."""

import io
import struct
import warnings

import numpy as np
import pytest

import zolf
from conftest import CORPUS, run_cli

FILES = sorted(CORPUS.glob("*.wav"))


def outcome(source):
    """The status zolf.read ended with (OK when it read to the end), and the
    error raised."""
    try:
        zolf.read(source, dtype="int32")
    except zolf.Error as error:
        return error.status, error
    return zolf.Status.OK, None


@pytest.mark.parametrize("path", FILES, ids=[path.name for path in FILES])
def test_a_hostile_file_raises_error_as_zolf_decode_refuses_it(path, tmp_path, cli_decode):
    status, error = outcome(path)
    assert outcome(io.BytesIO(path.read_bytes()))[0] == status
    decoded = run_cli("decode", str(path), "-o", str(tmp_path / "out.wav"), check=False)
    assert (decoded.returncode != 0) == (error is not None), decoded.stderr
    if error is None:
        return
    assert str(error) and "\n" not in str(error)
    if error.super_frame is None:
        return
    # Stopped at a bad super-frame: what came before it is kept, and
    # keep_going reads what zolf decode --keep-going writes.
    info = zolf.info(path)
    assert error.frames_read <= error.super_frame * info.frames_per_super_frame
    assert len(error.data) == error.frames_read and error.samplerate == info.samplerate
    expected, _ = cli_decode(path, keep_going=True)
    with pytest.warns(zolf.DecodeWarning, match=f"super-frame {error.super_frame}"):
        data, _ = zolf.read(path, dtype="int32", always_2d=True, keep_going=True)
    np.testing.assert_array_equal(data, expected)
    np.testing.assert_array_equal(data[:error.frames_read], error.data.reshape(-1, info.channels))


def test_a_damaged_super_frame_costs_its_own_frames_only(streams, tmp_path, cli_decode):
    good = streams["s16-stereo"].path
    blob = bytearray(good.read_bytes())
    # Super-frame 2's MAP entry (64-bit offsets into FIND, one per
    # super-frame) moved past the next one: its span is reversed.
    entries = blob.find(b"MAP ") + 8
    next_offset = struct.unpack_from("<Q", blob, entries + 3 * 8)[0]
    struct.pack_into("<Q", blob, entries + 2 * 8, next_offset + 1)
    damaged = tmp_path / "damaged.wav"
    damaged.write_bytes(bytes(blob))
    reference, _ = cli_decode(good)
    with pytest.raises(zolf.Error) as failed:
        zolf.read(damaged, dtype="int32", always_2d=True)
    error = failed.value
    assert (error.super_frame, error.status) == (2, zolf.Status.MAP_SPAN_REVERSED)
    unit = zolf.info(damaged).frames_per_super_frame
    np.testing.assert_array_equal(error.data, reference[:error.frames_read])
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", zolf.DecodeWarning)
        data, _ = zolf.read(damaged, dtype="int32", always_2d=True, keep_going=True)
        # A Decoder that starts inside the bad super-frame skips the rest of it.
        with zolf.Decoder(damaged) as decoder:
            decoder.seek(error.super_frame * unit + 7)
            rest = decoder.read(dtype="int32", always_2d=True, keep_going=True)
    bad = slice(error.super_frame * unit, (error.super_frame + 1) * unit)
    assert not data[bad].any()
    np.testing.assert_array_equal(np.delete(data, np.r_[bad], axis=0), np.delete(reference, np.r_[bad], axis=0))
    np.testing.assert_array_equal(rest, data[error.super_frame * unit + 7:])
