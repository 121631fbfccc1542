// The work that does not have to keep up with playback, on a thread of its
// own: the spectrogram columns of the data chunk and of the high-rate
// render, and the render as a WAVE file to save.
import { loadZolf } from '../zolf.js';
import { monoMix, planarFloats } from './pcm.js';
import { spectrumDb } from './fft.js';
import { waveHeader } from './wave-file.js';

const zolfReady = loadZolf();
let job = 0;

// Level in dB of display row r (0 at the bottom) of a column whose rows
// span 0 .. topHz, from a spectrum of `size` points at `rate`.
function rowsOf(spectrum, size, rate, rows, topHz) {
  const out = new Float32Array(rows);
  const binHz = rate / size;
  for (let r = 0; r < rows; ++r) {
    const low = Math.floor(((r / rows) * topHz) / binHz);
    const high = Math.max(low + 1, Math.floor((((r + 1) / rows) * topHz) / binHz));
    let level = -Infinity;
    for (let k = low; k < high; ++k) level = Math.max(level, k < spectrum.length ? spectrum[k] : -200);
    out[r] = level;
  }
  return out;
}

function columnTimes(columns, seconds) {
  return Array.from({ length: columns }, (_, i) => ((i + 0.5) / columns) * seconds);
}

// Columns of the samples the browser decoded from the data chunk.
function baseColumns({ samples, sampleRate, columns, rows, topHz, size }) {
  const seconds = samples.length / sampleRate;
  return columnTimes(columns, seconds).map((t) => {
    // Windows stay inside the samples: zeros past the end would read as a click.
    const start = Math.max(0, Math.min(samples.length - size, Math.round(t * sampleRate) - size / 2));
    return rowsOf(spectrumDb(samples.subarray(start, start + size), size), size, sampleRate, rows, topHz);
  });
}

// The frames [start, start + size) of the render, mixed to one channel:
// fewer, or none, where the render ends before (the data chunk's padding
// lies past it); null when a super-frame there does not decode.
function renderWindow(stream, start, size) {
  stream.seek(start);
  const wanted = size * stream.bytesPerFrame;
  const bytes = new Uint8Array(wanted);
  let got = 0;
  try {
    while (got < wanted) {
      const piece = stream.read(wanted - got);
      if (piece === null) break;
      bytes.set(piece, got);
      got += piece.length;
    }
  } catch {
    return null;
  }
  return monoMix(planarFloats(bytes.subarray(0, got), stream.channels, stream.bits));
}

async function spectrogram(data) {
  const mine = ++job;
  const zolf = await zolfReady;
  const { columns, rows, baseRate, factor } = data;
  const topHz = (baseRate * factor) / 2;
  const baseSize = 1024;
  postMessage({ type: 'columns', job: mine, panel: 'base', first: 0,
                columns: baseColumns({ ...data, sampleRate: baseRate, topHz, size: baseSize }) });
  if (!data.isZolf) return;

  const stream = zolf.open(data.bytes, { factor });
  try {
    const size = baseSize * factor;
    const times = columnTimes(columns, data.samples.length / baseRate);
    for (let first = 0; first < columns && mine === job; first += 16) {
      const batch = times.slice(first, first + 16).map((t) => {
        const samples = renderWindow(stream, Math.max(0, Math.round(t * stream.sampleRate) - size / 2), size);
        return samples ? rowsOf(spectrumDb(samples, size), size, stream.sampleRate, rows, topHz) : null;
      });
      postMessage({ type: 'columns', job: mine, panel: 'high', first, columns: batch });
      await new Promise((next) => setTimeout(next, 0)); // lets a newer job start
    }
  } finally {
    stream.close();
  }
}

// The whole render as a WAVE file, or the reason it cannot be made.
async function save(data) {
  const zolf = await zolfReady;
  const stream = zolf.open(data.bytes, { factor: data.factor, name: data.name });
  try {
    const pieces = [];
    let bytes = 0;
    for (let piece = stream.read(1 << 20); piece !== null; piece = stream.read(1 << 20)) {
      pieces.push(piece);
      bytes += piece.length;
      if (pieces.length % 16 === 0) postMessage({ type: 'save-progress', fraction: stream.position / stream.totalSamples });
    }
    const header = waveHeader({ channels: stream.channels, sampleRate: stream.sampleRate, bits: stream.bits, dataBytes: bytes });
    const parts = bytes & 1 ? [header, ...pieces, new Uint8Array(1)] : [header, ...pieces];
    postMessage({ type: 'saved', blob: new Blob(parts, { type: 'audio/wav' }), sampleRate: stream.sampleRate });
  } finally {
    stream.close();
  }
}

onmessage = async ({ data }) => {
  try {
    if (data.type === 'spectrogram') await spectrogram(data);
    else if (data.type === 'save') await save(data);
  } catch (error) {
    postMessage({ type: 'failed', request: data.type, message: error.message });
  }
};
