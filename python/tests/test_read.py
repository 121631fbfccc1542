"""zolf.read and zolf.info against `zolf decode` and `zolf info`."""

import json

import numpy as np
import pytest

import zolf
from conftest import INPUTS, left_justified, read_wave, run_cli

GENERATED = [*INPUTS, "s16-stereo-lminusr"]
CASES = [(name, factor) for name in GENERATED for factor in (1, 2, 4, 8, 16)]
CASES += [("sample", factor) for factor in (1, 2, 4)]


def as_cli_bytes(samples: np.ndarray, bits: int) -> bytes:
    """int32 samples as `zolf decode` writes them: 8-bit streams unsigned
    8-bit, the others 32-bit."""
    if bits == 8:
        return ((samples >> 24) + 128).astype(np.uint8).tobytes()
    return samples.astype("<i4").tobytes()


@pytest.mark.parametrize("name,factor", CASES)
def test_read_is_zolf_decode_byte_for_byte(streams, name, factor, tmp_path):
    stream = streams[name]
    data, rate = zolf.read(stream.path, factor=factor, dtype="int32", always_2d=True)
    out = tmp_path / "decoded.wav"
    run_cli("decode", str(stream.path), "-o", str(out), "--factor", str(factor))
    raw, cli_rate, channels, _ = read_wave(out)
    assert (rate, data.shape[1]) == (cli_rate, channels)
    assert as_cli_bytes(data, stream.bits) == raw


@pytest.mark.parametrize("name", ["u8-mono", "s16-stereo", "s24-stereo", "sample"])
def test_every_dtype_scales_the_int32_samples_as_soundfile_does(streams, cli_decode, name):
    reference, _ = cli_decode(streams[name].path)
    wide = reference.astype(np.float64)
    expected = {
        "int32": reference,
        "float64": wide / 2**31,
        "float32": (wide / 2**31).astype(np.float32),
        "int16": (reference >> 16).astype(np.int16),
    }
    for dtype, values in expected.items():
        data, _ = zolf.read(streams[name].path, dtype=dtype, always_2d=True)
        assert data.dtype == np.dtype(dtype)
        np.testing.assert_array_equal(data, values, err_msg=dtype)


def test_an_8_bit_stream_reads_as_its_unsigned_samples_scaled(streams, tmp_path):
    out = tmp_path / "u8.wav"
    run_cli("decode", str(streams["u8-mono"].path), "-o", str(out))
    raw, _, _, bits = read_wave(out)
    assert bits == 8
    unsigned = np.frombuffer(raw, np.uint8).astype(np.int64)
    data, _ = zolf.read(streams["u8-mono"].path, dtype="float64")
    np.testing.assert_array_equal(data, (unsigned - 128) / 128)
    data, _ = zolf.read(streams["u8-mono"].path, dtype="int16")
    np.testing.assert_array_equal(data, (unsigned - 128) * 256)


def test_bits_16_gives_zolf_decode_bits_16(streams, tmp_path):
    out = tmp_path / "16.wav"
    path = streams["s16-stereo"].path
    run_cli("decode", str(path), "-o", str(out), "--bits", "16")
    raw, _, _, bits = read_wave(out)
    data, _ = zolf.read(path, dtype="int16", bits=16)
    assert bits == 16 and data.astype("<i2").tobytes() == raw
    with pytest.raises(zolf.Error) as refused:
        zolf.read(streams["s24-stereo"].path, bits=16)
    assert refused.value.status == zolf.Status.OUTPUT_BITS


def test_default_rate_and_rate_argument_match_the_cli(streams, cli_decode):
    path = streams["s16-stereo"].path
    reference, cli_rate = cli_decode(path)
    data, rate = zolf.read(path, dtype="int32")
    assert rate == cli_rate == 128000
    np.testing.assert_array_equal(data, reference)
    by_rate, rate = zolf.read(path, rate=32000, dtype="int32")
    assert rate == 32000
    np.testing.assert_array_equal(by_rate, zolf.read(path, factor=4, dtype="int32")[0])


NOT_MULTIPLE = " Hz is not a power-of-two multiple of the stream's 8000 Hz; use 8000, 16000, 32000, 64000, 128000, ..."


# What the message holds, for the refusals libzolf words: the rates the
# stream renders at for a rate it does not.
@pytest.mark.parametrize("kwargs,error,says", [
    ({"rate": 24000}, zolf.Error, "rate 24000" + NOT_MULTIPLE),  # 3 x the base rate
    ({"rate": 4000}, zolf.Error, "rate 4000" + NOT_MULTIPLE),    # below it
    ({"rate": 0}, zolf.Error, "rate 0 Hz"),                      # not the library's default
    ({"rate": -8000}, zolf.Error, "rate -8000 Hz"),
    ({"rate": 2**40}, zolf.Error, "past any rate"),
    ({"factor": 3}, zolf.Error, "factor 3 is not a power of two"),
    ({"factor": 2**40}, zolf.Error, "past any rate"),
    ({"factor": 0}, ValueError, ""),
    ({"factor": 2, "rate": 16000}, ValueError, ""),
    ({"dtype": "int8"}, ValueError, ""),
    ({"dtype": ">i4"}, ValueError, ""),
])
def test_refused_arguments(streams, kwargs, error, says):
    with pytest.raises(error) as refused:
        zolf.read(streams["s16-mono"].path, **kwargs)
    assert says in str(refused.value)
    if error is zolf.Error:
        assert refused.value.status == zolf.Status.FACTOR
        assert "\n" not in str(refused.value)


@pytest.mark.parametrize("start,stop", [(0, None), (100, 2000), (-500, None), (0, -1), (4000, 100), (10**9, None),
                                        (0, 10**9), (4095, 4097)])
def test_start_and_stop_cut_as_a_slice_does(streams, cli_decode, start, stop):
    path = streams["s16-stereo"].path
    reference, _ = cli_decode(path, 2)
    data, _ = zolf.read(path, factor=2, dtype="int32", start=start, stop=stop)
    np.testing.assert_array_equal(data, reference[start:stop])


def test_mono_is_one_dimensional_unless_always_2d(streams):
    path = streams["s16-mono"].path
    assert zolf.read(path)[0].ndim == 1
    assert zolf.read(path, always_2d=True)[0].shape[1] == 1
    assert zolf.read(streams["s16-stereo"].path)[0].shape[1] == 2


@pytest.mark.parametrize("name", [*GENERATED, "sample"])
def test_info_agrees_with_zolf_info(streams, name):
    stream = streams[name]
    listed = json.loads(run_cli("info", "--json", str(stream.path)).stdout)
    info = zolf.info(stream.path)
    assert info.base_rate == listed["fmt"]["sampleRate"]
    assert list(info.rates) == listed["outputRates"]
    assert list(info.factors) == listed["upsampleFactors"]
    assert info.samplerate == info.rates[-1] and info.factor == info.factors[-1]
    assert (info.channels, info.bits, info.mixer) == (listed["zolf"]["channelCount"], stream.bits, stream.mixer)
    assert info.super_frames == listed["superFrames"]
    assert info.frames == listed["samplesPerChannel"] * info.factor
    assert info.frames_per_super_frame == listed["samplesPerSuperFrame"] * info.factor
    assert (info.padding, info.undecoded) == (listed["paddingSamples"], listed["undecodedSamples"])
    assert info.duration == pytest.approx(listed["durationSeconds"], abs=1e-3)
    assert info.tags == listed["tags"]
    assert zolf.info(stream.path, factor=1).frames == listed["samplesPerChannel"]


def test_info_gives_the_tags_zolf_encode_stored(streams, tmp_path):
    coded = tmp_path / "tagged.zolf.wav"
    source = streams["s16-stereo"].path.parent / "s16-stereo-input.wav"
    run_cli("encode", str(source), "-o", str(coded), "-q",
            "--tag", "title=Étude", "--tag", "artist=Someone")
    assert zolf.info(coded).tags == {"title": "Étude", "artist": "Someone"}


def test_info_repr_reads_as_a_listing(streams):
    text = repr(zolf.info(streams["s16-stereo"].path))
    assert text.startswith("zolf.Info(")
    for line in ("samplerate              128000 Hz (factor 16)", "mixer                   L+R",
                 "rates                   8000, 16000, 32000, 64000, 128000 Hz"):
        assert line in text


def test_a_file_that_is_not_zolf_raises_error_with_the_reason(tmp_path):
    plain = tmp_path / "plain.wav"
    plain.write_bytes(b"RIFF\x04\x00\x00\x00WAVE")
    for path, status in ((plain, zolf.Status.NOT_ZOLF), (tmp_path / "missing.wav", zolf.Status.CANNOT_OPEN)):
        with pytest.raises(zolf.Error) as refused:
            zolf.read(path)
        assert isinstance(refused.value, RuntimeError)
        assert refused.value.status == status and refused.value.super_frame is None
        assert str(refused.value) and "\n" not in str(refused.value)
