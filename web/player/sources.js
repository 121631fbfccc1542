// What the decode worker plays from: a ZOLF stream through the script API,
// or samples the browser decoded (a plain WAVE file). Both hand out planar
// Float32 chunks and seek to an exact sample.
import { planarFloats } from './pcm.js';

export class ZolfSource {
  constructor(stream) {
    this.stream = stream;
    this.channels = stream.channels;
    this.sampleRate = stream.sampleRate;
    this.totalSamples = stream.totalSamples;
    this.frameBytes = stream.bytesPerFrame;
    this.position = 0;
    this.failure = null;
  }

  // The stream lands on the sample asked for (held to its length).
  seek(sample) {
    this.failure = null;
    this.position = this.stream.seek(Math.max(0, Math.min(Math.floor(sample), this.totalSamples)));
    return this.position;
  }

  // Up to `frames` frames, or null at the end. A super-frame that cannot be
  // decoded throws the script API's ZolfError, once the frames before it
  // have been handed out.
  read(frames) {
    if (this.failure) throw this.failure;
    const pieces = [];
    let bytes = 0;
    while (bytes < frames * this.frameBytes) {
      let piece;
      try {
        piece = this.stream.read(frames * this.frameBytes - bytes);
      } catch (error) {
        if (bytes === 0) throw error;
        this.failure = error;
        break;
      }
      if (piece === null) break;
      pieces.push(piece);
      bytes += piece.length;
    }
    if (bytes === 0) return null;
    const joined = new Uint8Array(bytes);
    pieces.reduce((at, p) => (joined.set(p, at), at + p.length), 0);
    const channels = planarFloats(joined, this.channels, this.stream.bits);
    const start = this.position;
    this.position += channels[0].length;
    return { start, channels };
  }

  close() {
    this.stream.close();
  }
}

export class BufferSource {
  constructor(channels, sampleRate) {
    this.data = channels;
    this.channels = channels.length;
    this.sampleRate = sampleRate;
    this.totalSamples = channels[0].length;
    this.position = 0;
  }

  seek(sample) {
    this.position = Math.max(0, Math.min(Math.floor(sample), this.totalSamples));
    return this.position;
  }

  read(frames) {
    const start = this.position;
    const end = Math.min(this.totalSamples, start + frames);
    if (end <= start) return null;
    this.position = end;
    return { start, channels: this.data.map((c) => c.slice(start, end)) };
  }

  close() {}
}
