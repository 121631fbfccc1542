"""ZOLF streams in numpy: decode at the high rate, encode from arrays.

A ZOLF stream is a RIFF/WAVE file whose ``data`` chunk any player plays
and whose fractal chunks render it at 2, 4, 8... times its rate. This
module reads and writes them through libzolf, with calls shaped like
soundfile's::

    info = zolf.info('song.wav')                  # what the stream holds
    data, rate = zolf.read('song.wav')            # (frames, channels), float64
    for block in zolf.blocks('song.wav', blocksize=65536): ...
    with zolf.Decoder('song.wav') as d:           # a path or a binary file object
        d.seek(44100); chunk = d.read(4096, dtype='int32')
    zolf.write('out.wav', data, 44100)            # (frames,) or (frames, channels)

Samples come as float64 or float32 (full scale +-1.0), int32 (the 32-bit
samples ``zolf decode --bits 32`` writes) or int16 (their top 16 bits), the
way soundfile scales them. Failures raise ``zolf.Error``. The GIL is
released while libzolf decodes and encodes.
"""

from __future__ import annotations

import io
import operator
import os
import warnings
from dataclasses import dataclass, field
from typing import IO, Any, Dict, FrozenSet, Iterator, Mapping, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

from ._error import DecodeWarning, Error
from . import _zolf
from ._zolf import Status, library_version, status_string

__version__ = "0.1.0"

__all__ = [
    "info", "read", "blocks", "write", "Decoder", "Info", "EncodeSummary",
    "Error", "DecodeWarning", "Status", "library_version", "status_string", "features",
]

#: A file name (str, bytes or os.PathLike) or a binary file object.
FileLike = Union[str, bytes, "os.PathLike[Any]", IO[bytes]]
DTypeLike = npt.DTypeLike

_DTYPES = tuple(np.dtype(t) for t in ("float64", "float32", "int32", "int16"))
_MIXERS = {0: "none", 1: "L+R", 2: "L-R"}
_SEEK_WHENCE = (io.SEEK_SET, io.SEEK_CUR, io.SEEK_END)

# Frames decoded or encoded per call into the library: between calls
# Python runs, so that Ctrl-C stops a long decode within milliseconds.
_CHUNK_FRAMES = 1 << 16


def features() -> FrozenSet[str]:
    """What the libzolf this module runs on holds: ``'decoder'`` always;
    ``'encoder'`` where ``write`` can encode (without it ``write`` raises
    ``zolf.Error`` with ``Status.NOT_BUILT``); ``'threads'`` where decoding
    and coding run on more threads than the caller's."""
    return frozenset(_zolf.feature_names())


def _dtype(dtype: DTypeLike) -> np.dtype:
    resolved = np.dtype(dtype)
    if resolved not in _DTYPES:
        raise ValueError(f"dtype {resolved} is not one of float64, float32, int32, int16")
    return resolved


def _source(file: FileLike, mode: str) -> Tuple[Any, str]:
    """What the extension opens: a path as bytes, or the file object itself."""
    if isinstance(file, (str, bytes, os.PathLike)):
        return os.fsencode(file), os.fsdecode(file)
    if isinstance(file, io.TextIOBase):
        raise TypeError("a text file: open it in binary mode")
    needed = ("read", "seek", "tell") if mode == "r" else ("write", "seek", "tell")
    if not all(hasattr(file, name) for name in needed):
        raise TypeError(f"expected a file name or a binary file object with {', '.join(needed)}, "
                        f"not {type(file).__name__}")
    seekable = getattr(file, "seekable", None)
    if seekable is not None and not seekable():
        raise Error("the file object cannot seek, and a ZOLF stream is read and written by position",
                    status=Status.INVALID_ARGUMENT)
    return file, str(getattr(file, "name", f"<{type(file).__name__}>"))


def _shaped(data: np.ndarray, always_2d: bool) -> np.ndarray:
    return data if always_2d or data.shape[1] != 1 else data[:, 0]


@dataclass(frozen=True)
class Info:
    """What a ZOLF stream holds, as ``zolf.info`` and ``Decoder.info`` give it.

    Rates are in Hz; ``frames`` counts at ``samplerate`` (the rate the
    stream is decoded at), ``padding`` and ``undecoded`` at ``base_rate``.
    """

    name: str
    samplerate: int  #: the rate it decodes at: base_rate x factor
    factor: int
    base_rate: int  #: the data chunk's rate
    rates: Tuple[int, ...]  #: every rate it renders at, base_rate first
    factors: Tuple[int, ...]  #: their factors: 1, 2, 4, ...
    channels: int
    bits: int  #: the stored sample width: 8, 16 or 32
    frames: int  #: frames delivered at samplerate
    duration: float  #: seconds
    super_frames: int
    frames_per_super_frame: int  #: at samplerate: what a bad super-frame costs
    mixer: str  #: 'none', 'L+R' or 'L-R' (stereo stored as mid and side)
    padding: int  #: base-rate frames decoded past the recorded length, not delivered
    undecoded: int  #: base-rate frames after the last whole super-frame
    recorded_frames: int  #: the length the encoder recorded (0: none) ...
    recorded_rate: int  #: ... at this rate
    #: The stream's tags by name: title, artist, album, date, genre,
    #: tracknumber, comment, copyright, software, or a RIFF INFO id.
    tags: Dict[str, str] = field(default_factory=dict)

    def __repr__(self) -> str:
        lines = [
            f"zolf.Info({self.name!r})",
            f"  samplerate              {self.samplerate} Hz (factor {self.factor})",
            f"  base rate               {self.base_rate} Hz",
            f"  rates                   {', '.join(map(str, self.rates))} Hz "
            f"(factors {', '.join(map(str, self.factors))})",
            f"  channels                {self.channels}",
            f"  bits                    {self.bits}",
            f"  frames                  {self.frames}",
            f"  duration                {self.duration:.3f} s",
            f"  super-frames            {self.super_frames} of {self.frames_per_super_frame} frames",
            f"  mixer                   {self.mixer}",
            f"  padding                 {self.padding} frames at the base rate",
            f"  undecoded               {self.undecoded} frames at the base rate",
            f"  recorded length         " + (f"{self.recorded_frames} frames at {self.recorded_rate} Hz"
                                               if self.recorded_rate else "none"),
            f"  tags                    {self.tags}",
        ]
        return "\n".join(lines)


@dataclass(frozen=True)
class EncodeSummary:
    """What ``zolf.write`` wrote."""

    frames: int  #: input frames coded
    clipped_samples: int  #: float samples beyond +-1.0 (or NaN), stored at full scale (0)
    super_frames: int
    file_bytes: int
    base_rate: int  #: the data chunk's rate
    stream_bits: int  #: the stored width
    threads: int  #: coding threads used


def _info_of(name: str, raw: Dict[str, Any]) -> Info:
    factors = tuple(1 << k for k in range(raw["max_factor"].bit_length()))
    return Info(
        name=name, samplerate=raw["output_rate"], factor=raw["factor"], base_rate=raw["base_rate"],
        rates=tuple(raw["base_rate"] * f for f in factors), factors=factors, channels=raw["channels"],
        bits=raw["stream_bits"], frames=raw["frames"], duration=raw["duration"],
        super_frames=raw["super_frames"], frames_per_super_frame=raw["frames_per_super_frame"],
        mixer=_MIXERS.get(raw["mixer"], str(raw["mixer"])), padding=raw["padding_base_frames"],
        undecoded=raw["undecoded_base_frames"], recorded_frames=raw["recorded_frames"],
        recorded_rate=raw["recorded_rate"], tags=dict(raw["tags"]))


def _rate_options(factor: Optional[int], rate: Optional[int]) -> Tuple[int, int]:
    """The decoder options' factor and rate: 0 and 0 for the library's
    default, which also turns a rate into its factor."""
    if factor is not None and rate is not None:
        raise ValueError("give factor or rate, not both")
    if factor is not None:
        factor = operator.index(factor)
        if factor < 1:
            raise ValueError(f"factor {factor}: a factor is 1, 2, 4, 8 ...")
        if factor >= 2**31:
            raise Error(f"factor {factor} is past any rate a stream renders at", status=Status.FACTOR)
        return factor, 0
    if rate is None:
        return 0, 0
    rate = operator.index(rate)
    # The options take a rate of 0 for the default and refuse a negative one
    # as out of range; here both are a rate no stream renders at.
    if rate < 1:
        raise Error(f"rate {rate} Hz: a stream renders at its rate times 1, 2, 4 ...", status=Status.FACTOR)
    if rate >= 2**31:
        raise Error(f"rate {rate} Hz is past any rate a stream renders at", status=Status.FACTOR)
    return 0, rate


class Decoder:
    """An open ZOLF stream, read like a soundfile.SoundFile.

    ``file`` is a file name or a binary file object (``io.BytesIO``, a file
    opened with ``'rb'``) that can seek; a file object's stream starts where
    it stands when handed over. ``factor`` (1, 2, 4 ...) or ``rate`` (Hz)
    chooses the rate, by default the highest up to 192000 Hz. ``bits`` is
    the width rendered: by default 32, or the stream's own for 8-bit
    streams; 16 renders a 16-bit stream at 16 bits, as ``zolf decode --bits
    16`` does (int16 reads then give those samples exactly, where they are
    otherwise the top 16 bits of the 32-bit render). ``threads``: decoding
    threads, 0 for one per core. Raises ``zolf.Error`` when the file is not a
    ZOLF stream or cannot render at that rate or width.

    Use it in a ``with`` block, or ``close()`` it.
    """

    def __init__(self, file: FileLike, factor: Optional[int] = None, rate: Optional[int] = None,
                 bits: Optional[int] = None, threads: int = 0) -> None:
        source, self.name = _source(file, "r")
        self._file = file
        self._decoder: Optional[Any] = _zolf._Decoder(source, *_rate_options(factor, rate),
                                                      operator.index(bits or 0), operator.index(threads))
        self._raw = self._decoder.info()
        self._info = _info_of(self.name, self._raw)

    # --- what it delivers --------------------------------------------------
    @property
    def info(self) -> Info:
        """The stream's ``Info`` at this decoder's rate."""
        return self._info

    @property
    def frames(self) -> int:
        """Frames it delivers, at ``samplerate``."""
        return self._info.frames

    @property
    def samplerate(self) -> int:
        """The rate it decodes at, Hz."""
        return self._info.samplerate

    @property
    def channels(self) -> int:
        return self._info.channels

    @property
    def factor(self) -> int:
        return self._info.factor

    @property
    def closed(self) -> bool:
        return self._decoder is None

    def __len__(self) -> int:
        return self.frames

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"{self.samplerate} Hz, {self.channels} channels, {self.frames} frames"
        return f"zolf.Decoder({self.name!r}, {state})"

    # --- reading -----------------------------------------------------------
    def _handle(self) -> Any:
        if self._decoder is None:
            raise ValueError("I/O operation on a closed zolf.Decoder")
        return self._decoder

    def tell(self) -> int:
        """The frame the next read starts at."""
        return self._handle().tell()

    def seek(self, frames: int, whence: int = io.SEEK_SET) -> int:
        """Moves to a frame, counted from the start (``io.SEEK_SET``), the
        position (``SEEK_CUR``) or the end (``SEEK_END``); returns the new
        position. The next read starts exactly there. A position outside
        0 ... frames raises ``zolf.Error``."""
        handle = self._handle()
        if whence not in _SEEK_WHENCE:
            raise ValueError(f"whence {whence}: use io.SEEK_SET, io.SEEK_CUR or io.SEEK_END")
        origin = (0, handle.tell(), self.frames)[whence]
        target = origin + operator.index(frames)
        handle.seek(target)
        return target

    def read(self, frames: int = -1, dtype: DTypeLike = "float64", always_2d: bool = False,
             out: Optional[np.ndarray] = None, keep_going: bool = False) -> np.ndarray:
        """Reads ``frames`` frames from the position on (-1: to the end).

        Returns an array of (frames, channels), or (frames,) for mono unless
        ``always_2d``, of ``dtype`` float64, float32 (full scale +-1.0),
        int32 or int16; fewer frames at the end of the stream. ``out``, a
        C-ordered (frames, channels) array of one of those dtypes, is filled
        instead, and the part filled is returned.

        A super-frame that cannot be decoded raises ``zolf.Error`` naming it
        (``super_frame``), with the frames before it in ``data``; the
        position stays at the fault. With ``keep_going`` each such
        super-frame is read as silence instead, with a ``DecodeWarning``.
        """
        handle = self._handle()
        if out is None:
            left = self.frames - handle.tell()
            count = left if frames < 0 else min(operator.index(frames), left)
            out = np.empty((max(count, 0), self.channels), _dtype(dtype))
            owned = True
        else:
            if (out.ndim != 2 or out.shape[1] != self.channels or not out.flags.c_contiguous
                    or not out.flags.writeable):
                raise ValueError(f"out must be a writeable C-ordered array of shape (frames, {self.channels})")
            _dtype(out.dtype)
            if frames >= 0:
                out = out[:frames]
            owned = False
        try:
            got = self._fill(out, keep_going)
        except Error as error:
            done = error.frames_read
            # A view of a large array would keep all of it alive.
            partial = out[:done].copy() if owned and done * 2 < len(out) else out[:done]
            error.data = _shaped(partial, always_2d)
            error.samplerate = self.samplerate
            raise
        return _shaped(out[:got], always_2d)

    def _fill(self, out: np.ndarray, keep_going: bool) -> int:
        """Fills ``out`` from the position on; returns the frames read, fewer
        only at the end. A bad super-frame raises Error with ``frames_read``
        counted from the start of ``out``, unless ``keep_going``."""
        handle = self._handle()
        done = 0
        while done < len(out):
            want = min(len(out) - done, _CHUNK_FRAMES)
            try:
                got = handle.read_into(out[done:done + want])
            except Error as error:
                done += error.frames_read
                if not keep_going or error.super_frame is None:
                    error.frames_read = done
                    raise
                done += self._silence_bad(handle, error, out[done:])
                continue
            done += got
            if got < want:
                break
        return done

    def _silence_bad(self, handle: Any, error: Error, room: np.ndarray) -> int:
        """Writes silence for the bad super-frame the read stopped at, as far
        as ``room`` goes, and moves past it; returns the frames written."""
        at = handle.tell()
        end = min((error.super_frame + 1) * self._info.frames_per_super_frame, self.frames)
        count = min(end - at, len(room))
        room[:count] = 0
        handle.seek(at + count)
        warnings.warn(f"{self.name}: {error}; read as silence", DecodeWarning, stacklevel=4)
        return count

    def blocks(self, blocksize: int = 65536, overlap: int = 0, frames: int = -1, dtype: DTypeLike = "float32",
               always_2d: bool = False, keep_going: bool = False) -> Iterator[np.ndarray]:
        """Yields the stream from the position on in blocks of ``blocksize``
        frames (the last may be shorter), each starting ``overlap`` frames
        before the end of the one before; ``frames`` (-1: all) limits how
        many are read. Other arguments as for ``read``."""
        blocksize, overlap = operator.index(blocksize), operator.index(overlap)
        if blocksize < 1 or not 0 <= overlap < blocksize:
            raise ValueError("blocksize must be positive and 0 <= overlap < blocksize")
        resolved = _dtype(dtype)
        left = self.frames - self.tell()
        remaining = left if frames < 0 else min(operator.index(frames), left)
        tail = np.empty((0, self.channels), resolved)
        while remaining > 0:
            block = np.empty((len(tail) + min(blocksize - len(tail), remaining), self.channels), resolved)
            block[:len(tail)] = tail
            got = self._fill(block[len(tail):], keep_going)
            if got == 0:
                return
            remaining -= got
            block = block[:len(tail) + got]
            tail = block[len(block) - overlap:] if overlap else tail[:0]
            yield _shaped(block, always_2d)

    def close(self) -> None:
        """Frees the decoder; further calls raise ValueError. Idempotent."""
        self._decoder = None

    def __enter__(self) -> "Decoder":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()


def info(file: FileLike, factor: Optional[int] = None, rate: Optional[int] = None) -> Info:
    """What the ZOLF stream ``file`` holds, at ``factor`` or ``rate`` (by
    default the highest rate up to 192000 Hz): rates, channels, bits, frames,
    duration, super-frames, mixer, padding, tags (title, artist ...). Raises
    ``zolf.Error`` for a file that is not a ZOLF stream."""
    with Decoder(file, factor=factor, rate=rate, threads=1) as decoder:
        return decoder.info


def read(file: FileLike, factor: Optional[int] = None, rate: Optional[int] = None, dtype: DTypeLike = "float64",
         start: int = 0, stop: Optional[int] = None, always_2d: bool = False, keep_going: bool = False,
         bits: Optional[int] = None, threads: int = 0) -> Tuple[np.ndarray, int]:
    """Decodes a ZOLF stream; returns ``(data, samplerate)``.

    ``file``: a file name or a seekable binary file object. ``factor`` (1, 2,
    4 ...) or ``rate`` (Hz, a power-of-two multiple of the base rate) picks
    the rate; by default the highest up to 192000 Hz, as ``zolf decode``.
    ``data`` is (frames, channels), or (frames,) for mono unless
    ``always_2d``, of ``dtype``:

    - ``'float64'``, ``'float32'``: full scale +-1.0 (the int32 samples / 2^31);
    - ``'int32'``: the samples ``zolf decode --bits 32`` writes, left-justified
      (an 8-bit stream's unsigned v as (v - 128) x 2^24);
    - ``'int16'``: their top 16 bits (a shift right by 16), or with
      ``bits=16`` a 16-bit stream's 16-bit render, as ``zolf decode --bits 16``
      writes it.

    ``start`` and ``stop`` are frames at that rate, negative counting from
    the end, as in a slice. ``threads``: decoding threads, 0 for one per core.

    A file that is not a ZOLF stream raises ``zolf.Error``. So does a
    super-frame that cannot be decoded: the error names it (``super_frame``)
    and holds what decoded before it (``data``, ``samplerate``). With
    ``keep_going=True`` such super-frames are read as silence instead, each
    with a ``zolf.DecodeWarning``, as ``zolf decode --keep-going`` writes them.
    """
    with Decoder(file, factor=factor, rate=rate, bits=bits, threads=threads) as decoder:
        first, end, _ = slice(start, stop).indices(decoder.frames)
        decoder.seek(first)
        data = decoder.read(max(end - first, 0), dtype=dtype, always_2d=always_2d, keep_going=keep_going)
        return data, decoder.samplerate


def blocks(file: FileLike, blocksize: int = 65536, overlap: int = 0, factor: Optional[int] = None,
           rate: Optional[int] = None, dtype: DTypeLike = "float32", start: int = 0, stop: Optional[int] = None,
           always_2d: bool = False, keep_going: bool = False, bits: Optional[int] = None,
           threads: int = 0) -> Iterator[np.ndarray]:
    """Decodes a ZOLF stream block by block: yields arrays of ``blocksize``
    frames (the last may be shorter), each starting ``overlap`` frames
    before the end of the one before, from ``start`` to ``stop``. Joined
    without their overlaps they equal what ``read`` returns. Memory stays at
    a block whatever the stream's length. Other arguments as for ``read``;
    the stream is opened at once, so an error is raised by this call."""
    decoder = Decoder(file, factor=factor, rate=rate, bits=bits, threads=threads)
    first, end, _ = slice(start, stop).indices(decoder.frames)
    decoder.seek(first)
    return _blocks_closing(decoder, blocksize, overlap, max(end - first, 0), dtype, always_2d, keep_going)


def _blocks_closing(decoder: Decoder, *args: Any) -> Iterator[np.ndarray]:
    with decoder:
        yield from decoder.blocks(*args)


def write(file: FileLike, data: npt.ArrayLike, samplerate: int, quality: int = 10, lossless: bool = False,
          base_rate: Optional[int] = None, threads: int = 0, bits: Optional[int] = None,
          tags: Optional[Mapping[str, str]] = None) -> EncodeSummary:
    """Encodes ``data`` into the ZOLF stream ``file``; returns an ``EncodeSummary``.

    ``data``: (frames,) or (frames, channels), 1 or 2 channels, of float64 or
    float32 (full scale +-1.0; louder samples are clipped, with a warning),
    int32 (left-justified) or int16. ``bits``, the precision coded (8, 16,
    24 or 32), defaults to 16 for int16 and float data and 32 for int32; the
    stream stores 8-bit mono as 8 bits, up to 16 bits as 16 and more as 32.

    ``quality`` 0 ... 10: every left and right sample at the base rate stays
    within 2^(10 - quality) LSB of the input (10: one LSB). ``lossless``:
    left and right bit-identical at the base rate. ``base_rate``: ``data``
    is a master at samplerate = base_rate x 2^k, whose data chunk is written
    at base_rate. ``threads``: coding threads, 0 for one per core; the file
    is the same whatever the count. ``tags``: the stream's tags, such as
    ``{"title": ..., "artist": ...}`` (title, artist, album, date, genre,
    tracknumber, comment, copyright, software, or a four-letter RIFF INFO
    id), as ``info`` lists them.

    ``file`` is a file name, written to a temporary file beside it that
    replaces it only once complete, or a seekable binary file object
    written from where it stands. Options the audio does not allow raise
    ``zolf.Error`` and leave no file.
    """
    array = np.asarray(data)
    if array.ndim == 1:
        array = array[:, np.newaxis]
    if array.ndim != 2 or array.shape[1] not in (1, 2):
        raise ValueError(f"data of shape {np.shape(data)}: zolf.write takes (frames,) or (frames, channels) "
                         "with 1 or 2 channels")
    if array.dtype.kind == "f":
        work = array.dtype if array.dtype == np.float32 else np.dtype(np.float64)
    elif array.dtype in (np.dtype(np.int16), np.dtype(np.int32)):
        work = array.dtype
    else:
        raise ValueError(f"data of dtype {array.dtype}: zolf.write takes float64, float32, int32 or int16")
    if bits is None:
        bits = 32 if work == np.int32 else 16
    target, _ = _source(file, "w")
    encoder = _zolf._Encoder(target, operator.index(samplerate), array.shape[1], operator.index(bits), len(array),
                             operator.index(quality), bool(lossless), operator.index(base_rate or 0),
                             operator.index(threads))
    try:
        for name, value in (tags or {}).items():
            encoder.set_tag(name, value)
        for at in range(0, len(array), _CHUNK_FRAMES):
            encoder.write(np.ascontiguousarray(array[at:at + _CHUNK_FRAMES], dtype=work))
        summary = EncodeSummary(**encoder.finish())
    except BaseException:
        encoder.abort()
        raise
    if summary.clipped_samples:
        warnings.warn(f"{summary.clipped_samples} samples beyond full scale (+-1.0) clipped", stacklevel=2)
    return summary
