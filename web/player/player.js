// Playback through Web Audio: an AudioContext at the stream's output rate,
// the ring-buffer AudioWorklet, and the decode worker feeding it. Events:
// 'position' (on the audio clock), 'state' (playing or not), 'ended'
// (detail.error when the decoder stopped early), 'failed' (detail.message).
const targetSeconds = 1.0;

// The first of `rates` an AudioContext accepts, or null.
export function firstAcceptedRate(rates) {
  for (const rate of rates) {
    try {
      const probe = new AudioContext({ sampleRate: rate });
      const accepted = probe.sampleRate === rate;
      probe.close();
      if (accepted) return rate;
    } catch {
      // NotSupportedError: try the next rate down.
    }
  }
  return null;
}

export class Player extends EventTarget {
  constructor() {
    super();
    this.worker = new Worker(new URL('./decode-worker.js', import.meta.url), { type: 'module' });
    this.worker.onmessage = ({ data }) => this.fromWorker(data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.emit('failed', { message: `the decoder stopped: ${event.message ?? 'unknown error'}` });
    };
    this.context = null;
    this.node = null;
    this.gain = null;
    this.volume = 0.8;
    this.epoch = 0;
    this.position = 0;
    this.sampleRate = 0;
    this.totalSamples = 0;
    this.playing = false;
    this.ended = false;
    this.pendingOpen = null;
    this.filled = Promise.resolve();
    this.markFilled = () => {};
  }

  emit(type, detail = {}) {
    this.dispatchEvent(new CustomEvent(type, { detail }));
  }

  get seconds() {
    return this.sampleRate ? this.position / this.sampleRate : 0;
  }

  get duration() {
    return this.sampleRate ? this.totalSamples / this.sampleRate : 0;
  }

  // Opens a ZOLF stream at `factor` ({kind: 'zolf', bytes, name, factor}) or
  // decoded samples ({kind: 'buffer', channels, sampleRate}); paused at 0.
  async load(request) {
    await this.unload();
    this.awaitingSound = true;
    const opened = await this.ask('open', request, request.kind === 'buffer' ? request.channels.map((c) => c.buffer) : []);
    this.sampleRate = opened.sampleRate;
    this.totalSamples = opened.totalSamples;
    this.context = new AudioContext({ sampleRate: opened.sampleRate, latencyHint: 'playback' });
    await this.context.suspend();
    await this.context.audioWorklet.addModule(new URL('./ring-processor.js', import.meta.url));
    this.node = new AudioWorkletNode(this.context, 'zolf-ring', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [opened.channels],
      processorOptions: { targetFrames: Math.round(opened.sampleRate * targetSeconds) },
    });
    this.node.port.onmessage = ({ data }) => this.fromRing(data);
    this.gain = new GainNode(this.context, { gain: this.volume });
    this.node.connect(this.gain).connect(this.context.destination);
    const channel = new MessageChannel();
    this.worker.postMessage({ type: 'connect', port: channel.port1 }, [channel.port1]);
    this.node.port.postMessage({ type: 'connect', port: channel.port2 }, [channel.port2]);
    this.seekToSample(0);
    return opened;
  }

  // Resolves with the worker's answer to one request.
  ask(type, fields, transfer = []) {
    return new Promise((resolve, reject) => {
      this.pendingOpen = { resolve, reject };
      this.worker.postMessage({ type, ...fields }, transfer);
    });
  }

  fromWorker(data) {
    if (data.type === 'filled' && data.epoch === this.epoch) {
      this.markFilled();
    } else if (data.type === 'opened') {
      this.pendingOpen?.resolve(data);
      this.pendingOpen = null;
    } else if (data.type === 'failed') {
      if (data.request === 'open' && this.pendingOpen) {
        this.pendingOpen.reject(new Error(data.message));
        this.pendingOpen = null;
      } else {
        this.emit('failed', { message: data.message });
      }
    }
  }

  fromRing(data) {
    if (data.epoch !== this.epoch) return;
    if (data.type === 'position') {
      // The first sound of a file, for the benchmark.
      if (data.playing && this.awaitingSound) {
        this.awaitingSound = false;
        performance.mark('zolf:sound');
      }
      this.position = data.position;
      this.underruns = data.underruns;
      this.emit('position', { seconds: this.seconds });
    } else if (data.type === 'ended') {
      this.position = data.position;
      this.ended = true;
      this.pause();
      this.emit('position', { seconds: this.seconds });
      this.emit('ended', { error: data.error ?? null, seconds: data.position / this.sampleRate });
    }
  }

  async play() {
    if (!this.context) return;
    if (this.ended) this.seekToSample(0);
    this.playing = true;
    // The first second is queued before the clock starts, so playback
    // begins with sound rather than an underrun.
    await this.filled;
    if (!this.playing || !this.context) return;
    await this.context.resume();
    this.emit('state', { playing: true });
  }

  async pause() {
    if (!this.context) return;
    this.playing = false;
    this.emit('state', { playing: false });
    await this.context.suspend();
  }

  toggle() {
    return this.playing ? this.pause() : this.play();
  }

  seek(seconds) {
    if (!this.context) return;
    this.seekToSample(Math.max(0, Math.min(seconds, this.duration)) * this.sampleRate);
    this.emit('position', { seconds: this.seconds });
  }

  seekToSample(sample) {
    this.epoch += 1;
    this.ended = false;
    this.position = Math.floor(sample);
    this.filled = new Promise((resolve) => { this.markFilled = resolve; });
    const frames = Math.round(this.sampleRate * targetSeconds);
    this.node.port.postMessage({ type: 'flush', epoch: this.epoch, position: this.position });
    this.worker.postMessage({ type: 'seek', epoch: this.epoch, sample: this.position, frames });
  }

  setVolume(volume) {
    this.volume = volume;
    if (!this.gain) return;
    // A short glide while sound runs, so that a change does not click.
    if (this.context.state === 'running') this.gain.gain.setTargetAtTime(volume, this.context.currentTime, 0.02);
    else this.gain.gain.value = volume;
  }

  async unload() {
    this.playing = false;
    this.ended = false;
    this.position = 0;
    if (this.context) {
      this.node.disconnect();
      await this.context.close();
    }
    this.context = null;
    this.node = null;
  }
}
