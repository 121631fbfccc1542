"""zolf.write against `zolf encode`, and what reads back from it."""

import io
import struct
import warnings

import numpy as np
import pytest

import zolf
from conftest import RATE, run_cli, signal


def write_pcm(path, samples, rate, bits):
    """A WAVE file of left-justified int32 `samples`, (frames, channels), at
    `bits` (8 unsigned, 16, 24 or 32), or of float32/float64 samples."""
    channels = samples.shape[1]
    if samples.dtype.kind == "f":
        tag, bits, raw = 3, samples.dtype.itemsize * 8, samples.astype(samples.dtype.newbyteorder("<")).tobytes()
    else:
        tag, values = 1, samples.astype(np.int64) >> (32 - bits)
        if bits == 8:
            raw = (values + 128).astype(np.uint8).tobytes()
        else:
            raw = values.astype("<i4").view(np.uint8).reshape(-1, 4)[:, :bits // 8].tobytes()
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits)
    body = b"WAVEfmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(raw)) + raw
    path.write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)


def pcm(frames, channels, bits, seed=0):
    """Left-justified int32 samples of `bits` precision."""
    values = np.round(signal(frames, channels, seed) * (2 ** (bits - 1) - 1)).astype(np.int64)
    return (values << (32 - bits)).astype(np.int32)


# (what write takes, its bits, channels, rate, options as keyword arguments)
ENCODES = [
    ("int16", 16, 2, RATE, {}),
    ("int16", 16, 1, RATE, {"quality": 4}),
    ("int32", 8, 1, RATE, {}),
    ("int32", 8, 2, RATE, {}),
    ("int32", 24, 2, RATE, {"lossless": True}),
    ("int32", 32, 1, RATE, {"quality": 7}),
    ("float64", 32, 2, RATE, {}),
    ("float32", 32, 1, RATE, {}),
    ("int16", 16, 2, 4 * RATE, {"base_rate": RATE}),
    ("int16", 16, 2, RATE, {"tags": {"title": "Étude", "artist": "The ZOLF authors", "IENG": "an engineer"}}),
]


@pytest.mark.parametrize("kind,bits,channels,rate,options", ENCODES)
def test_write_is_zolf_encode_byte_for_byte(tmp_path, kind, bits, channels, rate, options):
    samples = pcm(2500, channels, bits)
    if kind == "int16":
        data = (samples >> 16).astype(np.int16)
    elif kind == "int32":
        data = samples
    else:
        data = (samples / 2**31).astype(kind)
    source = tmp_path / "input.wav"
    write_pcm(source, data.astype(np.int32) << 16 if kind == "int16" else data, rate, bits)
    flags = {"quality": ["--quality"], "lossless": ["--lossless"], "base_rate": ["--base-rate"]}
    args = [arg for key, value in options.items() if key != "tags"
            for arg in flags[key] + ([] if value is True else [str(value)])]
    args += [arg for name, value in options.get("tags", {}).items() for arg in ("--tag", f"{name}={value}")]
    run_cli("encode", str(source), "-o", str(tmp_path / "cli.wav"), *args)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        summary = zolf.write(tmp_path / "module.wav", data if channels == 2 else data[:, 0], rate,
                             bits=None if kind == "int16" else bits, **options)
    assert (tmp_path / "module.wav").read_bytes() == (tmp_path / "cli.wav").read_bytes()
    assert summary.frames == 2500 and summary.file_bytes == (tmp_path / "cli.wav").stat().st_size
    assert summary.base_rate == options.get("base_rate", rate)
    assert zolf.info(tmp_path / "module.wav").tags == options.get("tags", {})


@pytest.mark.parametrize("bits,quality", [(16, 10), (16, 3), (32, 10), (8, 8)])
def test_write_then_read_at_factor_1_stays_within_the_tolerance(tmp_path, bits, quality):
    channels = 1 if bits == 8 else 2
    samples = pcm(3000, channels, bits, seed=bits)
    zolf.write(tmp_path / "out.wav", samples, RATE, bits=bits, quality=quality)
    back, rate = zolf.read(tmp_path / "out.wav", factor=1, dtype="int32", always_2d=True)
    assert rate == RATE and back.shape == samples.shape
    error = np.abs((back.astype(np.int64) >> (32 - bits)) - (samples.astype(np.int64) >> (32 - bits)))
    assert error.max() <= 2 ** (10 - quality)


@pytest.mark.parametrize("dtype,bits", [("int16", 16), ("int32", 24), ("int32", 32), ("float64", 16)])
def test_lossless_is_bit_exact(tmp_path, dtype, bits):
    samples = pcm(3000, 2, bits, seed=3)
    data = {"int16": (samples >> 16).astype(np.int16), "int32": samples, "float64": samples / 2**31}[dtype]
    zolf.write(tmp_path / "out.wav", data, RATE, bits=bits, lossless=True)
    back, _ = zolf.read(tmp_path / "out.wav", factor=1, dtype=dtype)
    np.testing.assert_array_equal(back, data)


def test_a_file_object_gets_the_bytes_a_path_gets(tmp_path):
    data = pcm(2000, 2, 16)
    zolf.write(tmp_path / "out.wav", data, RATE, bits=16)
    target = io.BytesIO()
    target.write(b"header")
    zolf.write(target, data, RATE, bits=16)
    assert target.getvalue()[6:] == (tmp_path / "out.wav").read_bytes()
    target.seek(6)
    np.testing.assert_array_equal(zolf.read(target, dtype="int32")[0], zolf.read(tmp_path / "out.wav", dtype="int32")[0])


def test_float_samples_beyond_full_scale_are_clipped_counted_and_warned(tmp_path):
    data = np.array([0.5, 1.5, -2.0, np.nan, 1.0, -1.0] * 100)
    with pytest.warns(UserWarning, match="300 samples beyond full scale"):
        summary = zolf.write(tmp_path / "out.wav", data, RATE, bits=16, lossless=True)
    assert summary.clipped_samples == 300
    back, _ = zolf.read(tmp_path / "out.wav", factor=1, dtype="int16")
    np.testing.assert_array_equal(back[:6], [16384, 32767, -32768, 0, 32767, -32768])


@pytest.mark.parametrize("data,kwargs,error", [
    (np.zeros((100, 3), np.int16), {}, ValueError),
    (np.zeros((2, 2, 2), np.int16), {}, ValueError),
    (np.zeros(100, np.int8), {}, ValueError),
    (np.zeros(100, np.int64), {}, ValueError),
    (np.zeros(0, np.int16), {}, zolf.Error),
    (np.zeros(100, np.int16), {"quality": 11}, zolf.Error),
    (np.zeros(100, np.int16), {"bits": 12}, zolf.Error),
    (np.zeros(100, np.int16), {"lossless": True, "base_rate": 4000}, zolf.Error),
    (np.zeros(100, np.int16), {"base_rate": 3000}, zolf.Error),
    (np.zeros(100, np.int16), {"tags": {"bogus": "x"}}, zolf.Error),
    (np.zeros(100, np.int16), {"tags": {"title": "a\0b"}}, ValueError),
])
def test_refused_input_leaves_no_file(tmp_path, data, kwargs, error):
    with pytest.raises(error) as refused:
        zolf.write(tmp_path / "out.wav", data, RATE, **kwargs)
    assert str(refused.value) and "\n" not in str(refused.value)
    assert list(tmp_path.iterdir()) == []


def test_a_failure_part_way_keeps_the_old_file_and_leaves_nothing_else(tmp_path, monkeypatch):
    out = tmp_path / "out.wav"
    out.write_bytes(b"precious")
    calls = []
    real = np.ascontiguousarray

    def failing(*args, **kwargs):
        calls.append(1)
        if len(calls) == 3:
            raise KeyboardInterrupt
        return real(*args, **kwargs)

    monkeypatch.setattr(zolf, "_CHUNK_FRAMES", 500)
    monkeypatch.setattr(zolf.np, "ascontiguousarray", failing)
    with pytest.raises(KeyboardInterrupt):
        zolf.write(out, pcm(5000, 2, 16), RATE, bits=16)
    assert out.read_bytes() == b"precious" and list(tmp_path.iterdir()) == [out]


def test_a_failing_file_object_raises_error_caused_by_its_exception():
    class Full(io.BytesIO):
        def write(self, data):
            if self.tell() > 1000:
                raise OSError("no space left")
            return super().write(data)

    with pytest.raises(zolf.Error) as failed:
        zolf.write(Full(), pcm(20000, 2, 16), RATE, bits=16)
    assert isinstance(failed.value.__cause__, OSError)


def test_a_base_rate_the_input_is_not_a_multiple_of_has_its_status(tmp_path):
    with pytest.raises(zolf.Error) as refused:
        zolf.write(tmp_path / "out.wav", np.zeros(100, np.int16), RATE, base_rate=3000)
    assert refused.value.status == zolf.Status.BASE_RATE


def test_features_name_the_parts_of_the_library():
    # The tests run on a native build: it has threads, and the encoder,
    # since `zolf encode` is their reference.
    assert zolf.features() == {"decoder", "encoder", "threads"}


def test_a_missing_folder_is_an_error(tmp_path):
    with pytest.raises(zolf.Error) as refused:
        zolf.write(tmp_path / "missing" / "out.wav", np.zeros(100, np.int16), RATE)
    assert refused.value.status == zolf.Status.WRITE
