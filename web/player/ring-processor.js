// The AudioWorklet end of playback: a queue of decoded chunks (the ring
// buffer) that the decode worker keeps about a second ahead of the output.
// It tells the page where the output is, on the audio clock, and when the
// stream ended there, with the decoder's reason if it stopped early.
class RingProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.target = options.processorOptions.targetFrames;
    this.chunks = [];
    this.offset = 0;
    this.buffered = 0;
    this.requested = 0;
    this.epoch = 0;
    this.position = 0;
    this.end = null;
    this.endReported = false;
    this.quanta = 0;
    this.underruns = 0;
    this.decoder = null;
    this.port.onmessage = ({ data }) => this.fromPage(data);
  }

  fromPage(data) {
    if (data.type === 'connect') {
      this.decoder = data.port;
      this.decoder.onmessage = ({ data: message }) => this.fromDecoder(message);
    } else if (data.type === 'flush') {
      // A seek: what is queued belongs to the old position; the decoder
      // fills the queue for the new one itself.
      this.epoch = data.epoch;
      this.chunks = [];
      this.offset = 0;
      this.buffered = 0;
      this.requested = this.target;
      this.position = data.position;
      this.end = null;
      this.endReported = false;
    }
  }

  fromDecoder(message) {
    if (message.epoch !== this.epoch) return;
    if (message.type === 'chunk') {
      const frames = message.channels[0].length;
      this.chunks.push(message.channels);
      this.buffered += frames;
      this.requested = Math.max(0, this.requested - frames);
    } else if (message.type === 'end') {
      this.end = { error: message.error };
      this.requested = 0;
    }
  }

  process(_inputs, outputs) {
    const output = outputs[0];
    const frames = output[0].length;
    let written = 0;
    while (written < frames && this.chunks.length > 0) {
      const chunk = this.chunks[0];
      const count = Math.min(frames - written, chunk[0].length - this.offset);
      for (let c = 0; c < output.length; ++c) {
        const from = chunk[Math.min(c, chunk.length - 1)];
        output[c].set(from.subarray(this.offset, this.offset + count), written);
      }
      written += count;
      this.offset += count;
      if (this.offset === chunk[0].length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    this.buffered -= written;
    this.position += written;
    if (written < frames && !this.end && this.decoder) this.underruns += 1;
    this.askForMore();
    this.tell(written);
    return true;
  }

  askForMore() {
    if (!this.decoder || this.end || this.buffered + this.requested > this.target / 2) return;
    const frames = this.target - this.buffered - this.requested;
    this.requested += frames;
    this.decoder.postMessage({ type: 'need', epoch: this.epoch, frames });
  }

  tell(written) {
    const drained = this.end && this.chunks.length === 0 && !this.endReported;
    if (drained) {
      this.endReported = true;
      this.port.postMessage({ type: 'ended', epoch: this.epoch, position: this.position, error: this.end.error });
    }
    // About fifty times a second.
    if (++this.quanta % Math.max(1, Math.round(sampleRate / 128 / 50)) === 0 || drained)
      this.port.postMessage({ type: 'position', epoch: this.epoch, position: this.position,
                              buffered: this.buffered, underruns: this.underruns, playing: written > 0 });
  }
}

registerProcessor('zolf-ring', RingProcessor);
