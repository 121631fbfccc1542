"""zolf.Error, in a module of its own so that the extension can raise it."""

from __future__ import annotations

from typing import Any, Optional


class Error(RuntimeError):
    """A failure of libzolf, with its one-line reason as the message.

    Attributes:
        status: why, a ``zolf.Status`` (an int: the library's zolf_status).
        super_frame: the index of the super-frame a read stopped at, or
            None when the failure is not a bad super-frame.
        frames_read: frames read by the failing call before the fault.
        data: for ``zolf.read`` and ``Decoder.read``, the samples decoded
            before the fault (an array of ``frames_read`` frames), else None.
        samplerate: with ``data``, the rate it was decoded at.
    """

    def __init__(self, message: str, status: Any = 0, super_frame: Optional[int] = None,
                 frames_read: int = 0) -> None:
        super().__init__(message)
        self.status = status
        self.super_frame = super_frame
        self.frames_read = frames_read
        self.data: Any = None
        self.samplerate: Optional[int] = None


class DecodeWarning(UserWarning):
    """A super-frame that could not be decoded, read as silence
    (``keep_going=True``)."""
