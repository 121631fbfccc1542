"""zolf.Decoder and zolf.blocks: blocks, seeks, file objects and threads."""

import io
import os
import subprocess
import sys
import textwrap
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import zolf
from conftest import ROOT


@pytest.mark.parametrize("blocksize,overlap,start,stop", [
    (65536, 0, 0, None),
    (1000, 0, 0, None),
    (777, 100, 0, None),
    (512, 511, 3, 4000),
    (4096, 0, -5000, None),
])
def test_blocks_joined_are_read(streams, blocksize, overlap, start, stop):
    path = streams["s16-stereo"].path
    whole, _ = zolf.read(path, dtype="float32", start=start, stop=stop)
    parts = list(zolf.blocks(path, blocksize=blocksize, overlap=overlap, start=start, stop=stop))
    assert all(len(block) == blocksize for block in parts[:-1]) and 0 < len(parts[-1]) <= blocksize
    assert all(block.dtype == np.float32 for block in parts)
    np.testing.assert_array_equal(np.concatenate([parts[0]] + [block[overlap:] for block in parts[1:]]), whole)


def test_blocks_refuse_an_overlap_as_long_as_the_block(streams):
    with pytest.raises(ValueError):
        next(zolf.blocks(streams["s16-mono"].path, blocksize=64, overlap=64))


def test_blocks_raise_at_the_call_for_a_file_that_is_not_zolf(tmp_path):
    with pytest.raises(zolf.Error):
        zolf.blocks(tmp_path / "missing.wav")


def sources(path):
    """The same stream as a path, an open file, a BytesIO, and a BytesIO in
    which it follows other bytes (read from where the file object stands)."""
    blob = path.read_bytes()
    embedded = io.BytesIO(b"x" * 1000 + blob + b"trailing bytes")
    embedded.seek(1000)
    opened = open(path, "rb")
    return {"path": path, "file": opened, "bytesio": io.BytesIO(blob), "embedded": embedded}


@pytest.mark.parametrize("name", ["s16-stereo", "u8-mono", "sample"])
def test_a_decoder_reads_a_path_and_file_objects_alike(streams, cli_decode, name):
    reference, rate = cli_decode(streams[name].path)
    for label, source in sources(streams[name].path).items():
        with zolf.Decoder(source, rate=rate) as decoder:
            assert (decoder.samplerate, decoder.frames, len(decoder)) == (rate, len(reference), len(reference))
            head = decoder.read(1000, dtype="int32", always_2d=True)
            rest = decoder.read(dtype="int32", always_2d=True)
            assert decoder.tell() == decoder.frames
            assert decoder.read(10).shape[0] == 0
            np.testing.assert_array_equal(np.concatenate([head, rest]), reference, err_msg=label)
        if hasattr(source, "close"):
            source.close()


def test_seeks_land_where_zolf_decode_has_those_frames(streams, cli_decode):
    path = streams["s16-stereo"].path
    reference, _ = cli_decode(path)
    with zolf.Decoder(path) as decoder:
        unit = decoder.info.frames_per_super_frame
        end = decoder.frames
        for position in (0, 1, unit - 1, unit, unit + 1, 3 * unit + 17, end - unit, end - 1, end, 5, 0):
            assert decoder.seek(position) == position == decoder.tell()
            np.testing.assert_array_equal(decoder.read(600, dtype="int32"), reference[position:position + 600],
                                          err_msg=str(position))
        assert decoder.seek(-100, io.SEEK_END) == end - 100
        assert decoder.seek(-50, io.SEEK_CUR) == end - 150
        np.testing.assert_array_equal(decoder.read(dtype="int32"), reference[end - 150:])
        for position in (end + 1, -1):
            with pytest.raises(zolf.Error) as refused:
                decoder.seek(position)
            assert refused.value.status == zolf.Status.SEEK
        with pytest.raises(ValueError):
            decoder.seek(0, 7)


def test_read_into_out(streams, cli_decode):
    path = streams["s16-stereo"].path
    reference, _ = cli_decode(path)
    out = np.zeros((5000, 2), np.int32)
    with zolf.Decoder(path) as decoder:
        decoder.seek(len(reference) - 3000)
        got = decoder.read(out=out)
        assert got.shape == (3000, 2) and np.shares_memory(got, out)
        np.testing.assert_array_equal(got, reference[-3000:])
        for wrong in (np.zeros((10, 1), np.int32), np.zeros((2, 10), np.int32).T, np.zeros((10, 2), np.int8)):
            with pytest.raises(ValueError):
                decoder.read(out=wrong)


def test_a_closed_decoder_refuses_calls(streams):
    decoder = zolf.Decoder(streams["s16-mono"].path)
    decoder.close()
    decoder.close()
    assert decoder.closed and "closed" in repr(decoder)
    for call in (decoder.read, decoder.tell, lambda: decoder.seek(0), lambda: next(decoder.blocks())):
        with pytest.raises(ValueError):
            call()


class FailingFile(io.BytesIO):
    def __init__(self, blob, fail_after):
        super().__init__(blob)
        self.fail_after = fail_after

    def readinto(self, buffer):
        if self.tell() + len(buffer) > self.fail_after:
            raise OSError("the disk went away")
        return super().readinto(buffer)


class ReadOnly:
    """A file object with read but no readinto, returning short reads."""

    def __init__(self, blob):
        self.inner = io.BytesIO(blob)

    def read(self, n):
        return self.inner.read(min(n, 1000))

    def seek(self, *args):
        return self.inner.seek(*args)

    def tell(self):
        return self.inner.tell()


def test_file_objects_without_readinto_and_with_short_reads(streams, cli_decode):
    path = streams["s24-stereo"].path
    reference, _ = cli_decode(path)
    data, _ = zolf.read(ReadOnly(path.read_bytes()), dtype="int32")
    np.testing.assert_array_equal(data, reference)


def test_a_failing_file_object_raises_error_caused_by_its_exception(streams):
    blob = streams["s16-stereo"].path.read_bytes()
    for fail_after in (20, len(blob) - 100):
        with pytest.raises(zolf.Error) as failed:
            zolf.read(FailingFile(blob, fail_after), threads=1)
        assert isinstance(failed.value.__cause__, OSError)


def test_file_objects_that_cannot_serve(streams, tmp_path):
    with pytest.raises(TypeError):
        zolf.read(io.StringIO("RIFF"))
    with pytest.raises(TypeError):
        zolf.read(object())

    class Unseekable(io.BytesIO):
        def seekable(self):
            return False

    with pytest.raises(zolf.Error):
        zolf.read(Unseekable(streams["s16-mono"].path.read_bytes()))


def test_threads_decoding_at_once_agree(streams, cli_decode):
    jobs = [(name, factor) for name in ("s16-stereo", "s24-stereo", "sample", "u8-mono") for factor in (1, 2, 4)] * 3

    def decode(job):
        name, factor = job
        path = streams[name].path
        source = io.BytesIO(path.read_bytes()) if factor == 2 else path
        return zolf.read(source, factor=factor, dtype="int32", always_2d=True)[0]

    with ThreadPoolExecutor(max_workers=6) as pool:
        results = list(pool.map(decode, jobs))
    for (name, factor), data in zip(jobs, results):
        np.testing.assert_array_equal(data, cli_decode(streams[name].path, factor)[0], err_msg=f"{name} x{factor}")


def test_one_decoder_shared_by_threads_reads_whole_blocks(streams, cli_decode):
    reference, _ = cli_decode(streams["sample"].path)
    with zolf.Decoder(streams["sample"].path) as decoder:
        with ThreadPoolExecutor(max_workers=4) as pool:
            blocks = list(pool.map(lambda _: decoder.read(1000, dtype="int32"), range(40)))
    # Each read is one call into the library: the blocks are the first 40
    # thousand frames, in whatever order the threads took them.
    pieces = {reference[at:at + 1000].tobytes(): at for at in range(0, 40000, 1000)}
    assert sorted(pieces.get(block.tobytes(), -1) for block in blocks) == list(range(0, 40000, 1000))


# The open reads a dozen times (the header, then the tags after FIND), so
# half a second in is during the open, and two seconds in during the decode.
@pytest.mark.parametrize("delay", [0.5, 2.0], ids=["opening", "decoding"])
def test_ctrl_c_stops_a_long_decode(streams, delay):
    # A file object that takes a tenth of a second per read makes the
    # decode last twenty seconds; SIGINT after a moment must end it with
    # KeyboardInterrupt, not a zolf.Error or the whole decode.
    script = textwrap.dedent("""
        import io, os, signal, sys, threading, time
        import zolf

        class Slow(io.BytesIO):
            def readinto(self, buffer):
                time.sleep(0.1)
                return super().readinto(buffer[:4096])

        blob = open(sys.argv[1], 'rb').read()
        threading.Timer(float(sys.argv[2]), os.kill, (os.getpid(), signal.SIGINT)).start()
        try:
            zolf.read(Slow(blob), threads=1)
        except KeyboardInterrupt:
            print('interrupted')
        """)
    done = subprocess.run([sys.executable, "-c", script, str(streams["sample"].path), str(delay)], capture_output=True,
                          text=True, timeout=120, env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert done.stdout.strip() == "interrupted", done.stderr
    assert done.returncode == 0


def test_the_interpreter_exits_cleanly_while_daemon_threads_decode_and_encode(tmp_path):
    # Python ends such threads as it shuts down; neither libzolf's threads
    # nor a temporary file of an unfinished write may outlive that.
    script = textwrap.dedent("""
        import io, sys, threading, time
        import numpy as np
        import zolf

        sample, out = sys.argv[1], sys.argv[2]
        blob = open(sample, 'rb').read()
        noise = np.random.default_rng(1).standard_normal((200000, 2)) * 0.1
        jobs = [lambda: zolf.read(io.BytesIO(blob)), lambda: zolf.read(sample),
                lambda: zolf.write(io.BytesIO(), noise, 44100), lambda: zolf.write(out, noise, 44100)]

        def loop(job):
            while True:
                job()

        for job in jobs:
            threading.Thread(target=loop, args=(job,), daemon=True).start()
        time.sleep(1)
        """)
    done = subprocess.run([sys.executable, "-c", script, str(ROOT / "samples" / "fractal-etude.wav"),
                           str(tmp_path / "out.wav")], capture_output=True, text=True, timeout=120,
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert done.returncode == 0, done.stderr
    assert [path.name for path in tmp_path.iterdir()] in ([], ["out.wav"])
