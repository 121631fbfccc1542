// The ZOLF script API: libzolf's decoder, compiled to WebAssembly, behind
// three calls. Bytes go to the core's in-memory file system and are decoded
// from there; nothing leaves the page.
//
//   const zolf = await loadZolf();
//   zolf.probe(bytes)                  -> the facts `zolf info --json` gives
//   zolf.open(bytes, {factor | rate, bits}) -> a stream: read(maxBytes), readInto(target), seek(sample), lengthMs, close()
//   zolf.decodeAll(bytes, {factor | rate, bits}) -> Uint8Array, the samples `zolf decode` writes
//
// Errors are ZolfError exceptions carrying the command line's one-line reason.
import createZolfCore from './build/zolf_core.js';

export class ZolfError extends Error {
  // `position`: for a stream that stopped at a super-frame it cannot decode,
  // the output samples per channel delivered before it.
  constructor(message, position = null) {
    super(message);
    this.name = 'ZolfError';
    this.position = position;
  }
}

const readPiece = 1 << 20;

function asBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  throw new ZolfError('expected the bytes of a file (Uint8Array or ArrayBuffer)');
}

// A request number: absent means "the stream's choice", passed to the core as NaN.
function requestNumber(options, key) {
  const value = options?.[key];
  if (value === undefined || value === null) return NaN;
  if (!Number.isInteger(value)) throw new ZolfError(`${key} ${value} is not a whole number`);
  return value;
}

class Core {
  constructor(module) {
    this.module = module;
    this.nextFile = 1;
    module.FS.mkdir('/zolf');
  }

  // Runs `use(path)` on the bytes written to a file of their own.
  withFile(bytes, use, keep = false) {
    const path = `/zolf/${this.nextFile++}.wav`;
    this.module.FS.writeFile(path, asBytes(bytes));
    let kept = false;
    try {
      const result = use(path);
      kept = keep;
      return result;
    } finally {
      if (!kept) this.module.FS.unlink(path);
    }
  }

  // Calls an exported function with string arguments copied into the heap.
  call(name, strings, numbers) {
    const m = this.module;
    const pointers = strings.map((text) => {
      const size = m.lengthBytesUTF8(text) + 1;
      const pointer = m._malloc(size);
      m.stringToUTF8(text, pointer, size);
      return pointer;
    });
    try {
      return m[name](...pointers, ...numbers);
    } finally {
      pointers.forEach((p) => m._free(p));
    }
  }

  text(pointer) {
    return pointer ? this.module.UTF8ToString(pointer) : null;
  }

  lastError() {
    return this.text(this.module._zolfweb_last_error()) || 'internal error';
  }

  json(pointer) {
    const text = this.text(pointer);
    if (text === null) throw new ZolfError(this.lastError());
    return JSON.parse(text);
  }
}

// One decoder of one stream. Its bytes stay in the core's file system until close().
export class ZolfStream {
  constructor(core, path, id) {
    this.core = core;
    this.path = path;
    this.id = id;
    this.buffer = 0;
    this.bufferSize = 0;
    const format = core.json(core.module._zolfweb_stream_format(id));
    this.channels = format.channels;
    this.sampleRate = format.sampleRate;
    this.bits = format.bits;
    this.upsampleFactor = format.upsampleFactor;
    this.totalSamples = format.totalSamples;
    this.lengthMs = format.lengthMs;
    this.superFrames = format.superFrames;
    this.superFrameSamples = format.superFrameSamples;
    this.bytesPerFrame = this.channels * (this.bits / 8);
  }

  // The output sample (per channel) the bytes read so far reach.
  get position() {
    return this.id ? this.core.module._zolfweb_position(this.id) : 0;
  }

  // Interleaved little-endian PCM, the samples `zolf decode` writes from the
  // position on: as many whole frames as maxBytes holds (the next bytes of
  // one frame when it holds less); null at the end of the stream.
  read(maxBytes = readPiece) {
    const got = this.decodeIntoHeap(maxBytes);
    return got === 0 ? null : this.core.module.HEAPU8.slice(this.buffer, this.buffer + got);
  }

  // The same bytes copied into `target` (a Uint8Array, at most its length of
  // them): how many, 0 at the end. A player that reuses its buffer saves an
  // allocation per read.
  readInto(target) {
    if (!(target instanceof Uint8Array)) throw new ZolfError('readInto needs a Uint8Array');
    const got = this.decodeIntoHeap(target.length);
    target.set(this.core.module.HEAPU8.subarray(this.buffer, this.buffer + got));
    return got;
  }

  // Bytes the core left at this.buffer; 0 at the end.
  decodeIntoHeap(maxBytes) {
    this.requireOpen();
    const count = Math.max(1, Math.min(Math.floor(maxBytes) || 1, 0x7fffffff));
    const m = this.core.module;
    if (count > this.bufferSize) {
      if (this.buffer) m._free(this.buffer);
      this.buffer = m._malloc(count);
      this.bufferSize = this.buffer ? count : 0;
      if (!this.buffer) throw new ZolfError('out of memory');
    }
    const got = m._zolfweb_read(this.id, this.buffer, count);
    if (got < 0) throw new ZolfError(this.core.lastError(), this.position);
    return got;
  }

  // Moves to output sample `sample` (per channel), held to 0 ... totalSamples,
  // and returns it: the next read starts exactly there.
  seek(sample) {
    this.requireOpen();
    const landed = this.core.module._zolfweb_seek(this.id, Number(sample) || 0);
    if (landed < 0) throw new ZolfError(this.core.lastError());
    return landed;
  }

  close() {
    if (!this.id) return;
    const m = this.core.module;
    m._zolfweb_close(this.id);
    if (this.buffer) m._free(this.buffer);
    m.FS.unlink(this.path);
    this.id = 0;
    this.buffer = 0;
    this.bufferSize = 0;
  }

  requireOpen() {
    if (!this.id) throw new ZolfError('the stream is closed');
  }
}

export class Zolf {
  constructor(module) {
    this.core = new Core(module);
  }

  // The facts `zolf info --json` gives of the file. options.name stands for
  // the file in them and in messages.
  probe(bytes, options = {}) {
    const name = options.name ?? '';
    return this.core.withFile(bytes, (path) =>
      this.core.json(this.core.call('_zolfweb_probe', [path, name], [])));
  }

  // A stream decoding at options.factor (or options.rate) to options.bits;
  // without them at the highest rate up to 192 kHz and the default width.
  open(bytes, options = {}) {
    const core = this.core;
    const name = options.name ?? '';
    const numbers = [requestNumber(options, 'factor'), requestNumber(options, 'rate'), requestNumber(options, 'bits')];
    let path = null;
    const id = core.withFile(bytes, (p) => {
      path = p;
      const opened = core.call('_zolfweb_open', [p, name], numbers);
      if (!opened) throw new ZolfError(core.lastError());
      return opened;
    }, true);
    try {
      return new ZolfStream(core, path, id);
    } catch (error) {
      core.module._zolfweb_close(id);
      core.module.FS.unlink(path);
      throw error;
    }
  }

  // Every sample of the stream, as `zolf decode` writes them after its header.
  decodeAll(bytes, options = {}) {
    const stream = this.open(bytes, options);
    try {
      let out = new Uint8Array(Math.max(stream.totalSamples * stream.bytesPerFrame, 1));
      let length = 0;
      for (let piece = stream.read(readPiece); piece !== null; piece = stream.read(readPiece)) {
        if (length + piece.length > out.length) {
          const grown = new Uint8Array(Math.max(out.length * 2, length + piece.length));
          grown.set(out.subarray(0, length));
          out = grown;
        }
        out.set(piece, length);
        length += piece.length;
      }
      return length === out.length ? out : out.slice(0, length);
    } finally {
      stream.close();
    }
  }
}

// Loads the core; `moduleOptions` go to Emscripten's factory.
export async function loadZolf(moduleOptions = {}) {
  return new Zolf(await createZolfCore(moduleOptions));
}
