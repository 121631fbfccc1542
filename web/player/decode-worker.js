// Decodes for playback, off the main thread: opens the source the page
// chose and sends the AudioWorklet (through a port of their own) the chunks
// it asks for. Every failure becomes a message; nothing is thrown at the page.
import { loadZolf } from '../zolf.js';
import { BufferSource, ZolfSource } from './sources.js';

const zolfReady = loadZolf();
let source = null;
let ring = null;
let epoch = 0;
let finished = false;
const chunkSeconds = 0.1;

function report(type, fields = {}) {
  postMessage({ type, ...fields });
}

function finish(error = null) {
  finished = true;
  ring?.postMessage({ type: 'end', epoch, error });
}

// Sends chunks until `frames` more are on their way, or the source ends.
function fill(frames) {
  const chunkFrames = Math.max(128, Math.round(source.sampleRate * chunkSeconds));
  while (frames > 0 && !finished) {
    let chunk;
    try {
      chunk = source.read(Math.min(frames, chunkFrames));
    } catch (error) {
      finish({ message: error.message, position: error.position ?? source.position });
      return;
    }
    if (chunk === null) {
      finish();
      return;
    }
    frames -= chunk.channels[0].length;
    ring.postMessage({ type: 'chunk', epoch, start: chunk.start, channels: chunk.channels },
                     chunk.channels.map((c) => c.buffer));
  }
}

async function open(data) {
  source?.close();
  source = null;
  if (data.kind === 'zolf') {
    const zolf = await zolfReady;
    source = new ZolfSource(zolf.open(data.bytes, { factor: data.factor, name: data.name }));
  } else {
    source = new BufferSource(data.channels, data.sampleRate);
  }
  report('opened', { channels: source.channels, sampleRate: source.sampleRate, totalSamples: source.totalSamples });
}

function seek(data) {
  epoch = data.epoch;
  finished = false;
  const landed = source.seek(data.sample);
  fill(data.frames);
  report('filled', { epoch, sample: landed });
}

const handlers = {
  connect: (data) => {
    ring = data.port;
    ring.onmessage = ({ data: asked }) => {
      if (asked.type === 'need' && asked.epoch === epoch && source) fill(asked.frames);
    };
  },
  open,
  seek,
};

onmessage = async ({ data }) => {
  try {
    await handlers[data.type]?.(data);
  } catch (error) {
    report('failed', { request: data.type, message: error.message });
  }
};
