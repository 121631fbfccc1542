// The script API in a real browser: bit-exact against the native build, the
// facts `zolf info --json` gives, reads and seeks, and the command line's
// error messages. One page load for all of it, and a fresh one for the
// memory checks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { isDeepStrictEqual } from 'node:util';
import { launchBrowser, nativeTool, openPage, requireNativeBuild, startServer, waveSamples } from './harness.mjs';
import { cliFailure, cliJson, sampleFile, writeFixtures } from './fixtures.mjs';

let fixtures;
let server;
let browser;
let page;
let errors;

before(async () => {
  await requireNativeBuild();
  fixtures = writeFixtures();
  server = await startServer(fixtures.dir);
  browser = await launchBrowser();
  ({ page, errors } = await openPage(browser, server.url));
});

after(async () => {
  await browser?.close();
  server?.close();
});

// Runs in the page: fetches a fixture's bytes.
const fetchInPage = `async (name) => new Uint8Array(await (await fetch('fixtures/' + name)).arrayBuffer())`;

test('decodeAll gives the native zolf decode samples byte for byte, and the recorded fingerprints', async () => {
  const results = await page.evaluate(async ({ decodes, fetchSource }) => {
    const fetchBytes = eval(fetchSource);
    const fnv = (bytes) => {
      let hash = 0xcbf29ce484222325n;
      for (const byte of bytes) hash = BigInt.asUintN(64, (hash ^ BigInt(byte)) * 0x100000001b3n);
      return hash.toString(16).padStart(16, '0');
    };
    const out = [];
    for (const d of decodes) {
      const bits = d.streamBits === 16 ? d.outputBits : undefined;
      const bytes = await fetchBytes(d.file);
      const got = window.zolf.decodeAll(bytes, { factor: d.factor, bits });
      const stream = window.zolf.open(bytes, { factor: d.factor, bits });
      const announced = stream.totalSamples * stream.bytesPerFrame;
      stream.close();
      const expected = await fetchBytes(d.expected);
      let firstDifference = got.length === expected.length ? -1 : Math.min(got.length, expected.length);
      for (let i = 0; i < Math.min(got.length, expected.length) && firstDifference < 0; ++i)
        if (got[i] !== expected[i]) firstDifference = i;
      out.push({ name: `${d.file} x${d.factor} ${d.outputBits}-bit`, length: got.length, announced, firstDifference,
                 fingerprint: d.fingerprint, actual: d.fingerprint ? fnv(got) : null });
    }
    return out;
  }, { decodes: fixtures.manifest.decodes, fetchSource: fetchInPage });

  assert.equal(results.length, fixtures.manifest.decodes.length);
  const differing = results.filter((r) => r.firstDifference >= 0 || r.length === 0);
  assert.deepEqual(differing, [], 'decodes that differ from the native build');
  const miscounted = results.filter((r) => r.announced !== r.length).map(({ name, length, announced }) => ({ name, length, announced }));
  assert.deepEqual(miscounted, [], 'streams whose totalSamples is not what they deliver');
  const recorded = results.filter((r) => r.fingerprint);
  assert.equal(recorded.length, 8);
  for (const r of recorded) assert.equal(r.actual, r.fingerprint, r.name);
  for (const widths of [8, 16, 32]) assert.ok(results.some((r) => r.name.includes(`${widths}bit`)));
});

test('probe gives the facts zolf info --json gives', async () => {
  const files = [sampleFile, 'table-8bit-1ch-mix2.wav', 'table-16bit-3ch-mix1.wav', 'table-32bit-4ch-mix0.wav',
                 'recorded-length.wav', 'damaged.wav', 'plain.wav'];
  const probed = await page.evaluate(async ({ files, fetchSource }) => {
    const fetchBytes = eval(fetchSource);
    const out = {};
    for (const file of files) out[file] = window.zolf.probe(await fetchBytes(file), { name: file });
    return out;
  }, { files, fetchSource: fetchInPage });
  for (const file of files) assert.deepEqual(probed[file], cliJson(fixtures.dir, file), file);
});

test('a stream reads exactly the bytes of decodeAll, in any piece size and into a buffer, and seeks to the sample asked for', async () => {
  const outcome = await page.evaluate(async ({ file, fetchSource }) => {
    const bytes = await (eval(fetchSource))(file);
    const whole = window.zolf.decodeAll(bytes, { factor: 4 });
    const stream = window.zolf.open(bytes, { factor: 4 });
    const facts = { rate: stream.sampleRate, channels: stream.channels, bits: stream.bits,
                    lengthMs: stream.lengthMs, totalSamples: stream.totalSamples,
                    superFrames: stream.superFrames, superFrameSamples: stream.superFrameSamples };
    const frameBytes = facts.channels * facts.bits / 8;
    const equalAt = (got, at) => got.every((b, i) => b === whole[at + i]);
    // Pieces smaller than a frame first, then pieces that cut frames.
    const pieces = [];
    let positionsRight = true;
    for (let delivered = 0; pieces.length < 1000;) {
      pieces.push(stream.read(3));
      delivered += pieces.at(-1).length;
      positionsRight &&= stream.position === Math.floor(delivered / frameBytes);
    }
    for (let piece = stream.read(1001); piece !== null; piece = stream.read(1001)) pieces.push(piece);
    const joined = new Uint8Array(pieces.reduce((n, p) => n + p.length, 0));
    pieces.reduce((at, p) => (joined.set(p, at), at + p.length), 0);
    const sameAsWhole = joined.length === whole.length && equalAt(joined, 0);
    const endStays = stream.read(1001) === null && stream.readInto(new Uint8Array(64)) === 0;
    // A frame inside a super-frame, the start, the end, and past both ends.
    const seeks = [Math.floor(facts.totalSamples * 0.6), 0, 7, facts.totalSamples - 3, -50, facts.totalSamples + 1000]
      .map((target) => {
        const landed = stream.seek(target);
        stream.read(5); // a frame read in part is dropped by the next seek
        stream.seek(target);
        const afterSeek = new Uint8Array(4096);
        const count = stream.readInto(afterSeek);
        stream.seek(target);
        const large = stream.read(1 << 20)?.length ?? 0;
        return { target, landed, count, large, bytesMatch: equalAt(afterSeek.subarray(0, count), landed * frameBytes) };
      });
    stream.close();
    let readAfterClose = null;
    try { stream.read(10); } catch (error) { readAfterClose = error.message; }
    return { facts, sameAsWhole, positionsRight, endStays, seeks, readAfterClose };
  }, { file: sampleFile, fetchSource: fetchInPage });

  assert.deepEqual(outcome.facts, { rate: 176400, channels: 1, bits: 32, lengthMs: 3993, totalSamples: 176128 * 4,
                                    superFrames: 22, superFrameSamples: 8192 * 4 });
  assert.ok(outcome.sameAsWhole, 'pieces of 3 and 1001 bytes join to decodeAll');
  assert.ok(outcome.positionsRight, 'the position counts the frames delivered whole');
  assert.ok(outcome.endStays, 'the end stays the end');
  const total = outcome.facts.totalSamples;
  const clamped = (target) => Math.max(0, Math.min(target, total));
  const { superFrameSamples } = outcome.facts;
  for (const { target, landed, count, large, bytesMatch } of outcome.seeks) {
    assert.equal(landed, clamped(target), `a seek to ${target}`);
    assert.equal(count, Math.min(4096, (total - landed) * 4), `bytes after a seek to ${target}`);
    const superFrameEnd = Math.min(total, (Math.floor(landed / superFrameSamples) + 1) * superFrameSamples);
    assert.equal(large, (superFrameEnd - landed) * 4, `a large read after a seek to ${target} ends with its super-frame`);
    assert.ok(bytesMatch, `after a seek to ${target} the bytes are those of decodeAll from there`);
  }
  assert.equal(outcome.readAfterClose, 'the stream is closed');
});

test('errors are exceptions with the command line\'s one-line reasons', async () => {
  // Each case: a call of the script API, and the command line's decode
  // whose message it gives (options named without the dashes), or the
  // message itself where the command line words it otherwise or has no
  // such option.
  const cases = [
    { name: 'not a ZOLF stream', file: 'plain.wav', options: { name: 'plain.wav' }, cli: [] },
    { name: 'not a ZOLF stream, whatever the request', file: 'plain.wav', options: { name: 'plain.wav', factor: 0 }, cli: [] },
    { name: 'factor not a power of two', file: 'damaged.wav', options: { factor: 3 }, cli: ['--factor', '3'] },
    { name: 'factor 0', file: 'damaged.wav', options: { factor: 0 }, message: 'factor 0 is not a power of two; use 1, 2, 4, 8 ...' },
    { name: 'factor below 0', file: 'damaged.wav', options: { factor: -1 }, message: 'factor -1 is not a power of two; use 1, 2, 4, 8 ...' },
    { name: 'factor past the options', file: 'damaged.wav', options: { factor: 2 ** 31 },
      message: 'factor 2147483648 is past 2147483647, the largest the decoder takes; use 1, 2, 4, 8 ...' },
    { name: 'factor too high', file: 'damaged.wav', options: { factor: 65536 },
      message: 'factor 65536 gives 2890137600 Hz, past 2147483647 Hz, the most a WAVE header holds' },
    { name: 'factor not whole', file: 'damaged.wav', options: { factor: 2.5 }, message: 'factor 2.5 is not a whole number' },
    { name: 'rate not a multiple', file: 'damaged.wav', options: { rate: 50000 },
      message: 'rate 50000 Hz is not a power-of-two multiple of the stream\'s 44100 Hz; use 44100, 88200, 176400, ...' },
    { name: 'rate below 0', file: 'damaged.wav', options: { rate: -44100 },
      message: 'rate -44100 Hz is not a power-of-two multiple of the stream\'s 44100 Hz; use 44100, 88200, 176400, ...' },
    { name: 'rate 0', file: 'damaged.wav', options: { rate: 0 },
      message: 'rate 0 Hz is not a power-of-two multiple of the stream\'s 44100 Hz' },
    { name: 'rate past a WAVE header', file: 'damaged.wav', options: { rate: 44100 * 2 ** 16 },
      message: 'rate 2890137600 Hz, past 2147483647 Hz, the most a WAVE header holds' },
    { name: 'factor and rate', file: 'damaged.wav', options: { name: 'damaged.wav', factor: 2, rate: 88200 },
      message: 'damaged.wav: a factor and a rate cannot both be asked for' },
    // The command line names the option it refuses before the reason.
    { name: 'bits of another width', file: 'table-8bit-1ch-mix0.wav', options: { bits: 16 }, cli: ['--bits', '16'],
      cliPrefix: '--bits 16: ' },
    { name: 'bits no decoder writes', file: 'damaged.wav', options: { name: 'damaged.wav', bits: 24 },
      message: 'damaged.wav: bits 24 is not a width the decoder writes; use 16 or 32' },
    { name: 'bits 0', file: 'damaged.wav', options: { bits: 0 }, message: 'bits 0 is not a width the decoder writes; use 16 or 32' },
  ];
  const outcome = await page.evaluate(async ({ cases, fetchSource }) => {
    const fetchBytes = eval(fetchSource);
    const failure = (call) => {
      try { call(); return null; } catch (error) { return { name: error.name, message: error.message, position: error.position }; }
    };
    const refused = [];
    for (const c of cases) {
      const bytes = await fetchBytes(c.file);
      refused.push(failure(() => window.zolf.open(bytes, c.options)));
    }
    const damaged = await fetchBytes('damaged.wav');
    // Past the super-frames that stop it, a stream goes on.
    const stream = window.zolf.open(damaged, { name: 'damaged.wav' });
    const resumeAt = 14 * stream.superFrameSamples + 100;
    const stopped = failure(() => { while (stream.read() !== null); });
    const resumed = { stoppedAt: stream.position, landed: stream.seek(resumeAt), bytes: Array.from(stream.read(4096)),
                      frameBytes: stream.bytesPerFrame };
    stream.close();
    return {
      refused,
      stopped,
      resumeAt,
      resumed,
      damaged: failure(() => window.zolf.decodeAll(damaged, { name: 'damaged.wav' })),
      notRiff: failure(() => window.zolf.probe(new TextEncoder().encode('fLaC and more'), { name: 'x.flac' })),
      notBytes: failure(() => window.zolf.probe('a string')),
    };
  }, { cases, fetchSource: fetchInPage });

  const dir = fixtures.dir;
  cases.forEach((c, i) => {
    const got = outcome.refused[i];
    assert.equal(got?.name, 'ZolfError', c.name);
    if (c.message) {
      assert.equal(got.message, c.message, c.name);
      return;
    }
    const cli = cliFailure(dir, ['decode', c.file, '-o', 'out.wav', ...c.cli]);
    const expected = c.options.name ? cli : cli.slice(`${c.file}: `.length);
    const prefix = c.cliPrefix ?? (c.cli.length && expected.startsWith('--') ? '--' : '');
    assert.equal(prefix + got.message, expected, c.name);
  });
  // The command line adds what it did with its output file.
  const damagedCli = cliFailure(dir, ['decode', 'damaged.wav', '-o', 'out.wav']);
  assert.ok(damagedCli.startsWith(outcome.damaged.message + ';'), `${outcome.damaged.message} / ${damagedCli}`);
  assert.match(outcome.damaged.message, /^damaged\.wav: super-frame 12 of 40 cannot be decoded: /);
  assert.equal(outcome.damaged.position, 12 * 4096 * 4);
  assert.deepEqual(outcome.stopped, outcome.damaged);
  assert.equal(outcome.resumed.stoppedAt, 12 * 4096 * 4);
  assert.equal(outcome.resumed.landed, outcome.resumeAt);
  // zolf decode --keep-going writes the same samples there (after silence
  // for the super-frames it cannot decode).
  const keptGoing = spawnSync(nativeTool('zolf'), ['decode', 'damaged.wav', '-o', '-', '--keep-going'],
                              { cwd: dir, maxBuffer: 1 << 30 });
  const { frameBytes } = outcome.resumed;
  const expected = waveSamples(keptGoing.stdout).subarray(outcome.resumeAt * frameBytes, outcome.resumeAt * frameBytes + 4096);
  assert.deepEqual(outcome.resumed.bytes, Array.from(expected));
  assert.equal(outcome.notRiff.message, 'x.flac: not a RIFF/WAVE file');
  assert.match(outcome.notBytes.message, /expected the bytes of a file/);
});

// What the native build makes of a stream: how many bytes of samples
// `zolf decode` writes, or why it refuses it; for a stream it cannot write
// (65535 channels), verify's reason in the words a decode gives.
function nativeVerdict(dir, file) {
  const verify = spawnSync(nativeTool('zolf'), ['verify', file, '-j', '1'], { cwd: dir, encoding: 'utf8' });
  if (verify.status === 0)
    return { ok: waveSamples(execFileSync(nativeTool('zolf'), ['decode', file, '-o', '-'], { cwd: dir })).length };
  const failed = verify.stdout.match(/: super-frame (\d+): (.*)\n/);
  if (!failed) return { error: verify.stderr.trim().replace(/^zolf: /, '') };
  const count = cliJson(dir, file).superFrames;
  return { error: `${file}: super-frame ${failed[1]} of ${count} cannot be decoded: ${failed[2]}` };
}

// WebAssembly memory only grows, so the heap's size after a call is the most
// it ever took. Each stream gets a page of its own (a fresh module, not one
// the tests above have grown) and is probed, decoded whole and read as a
// stream, `repeat` times.
test('small files whose words promise large decoders leave the heap small and get the native verdict', async () => {
  const heapLimit = 256 << 20;
  const dir = fixtures.dir;
  const problems = [];
  for (const { file, repeat } of fixtures.manifest.memory) {
    const { page: fresh, errors: freshErrors } = await openPage(browser, server.url);
    const outcome = await fresh.evaluate(async ({ file, repeat, fetchSource }) => {
      const bytes = await (eval(fetchSource))(file);
      const heap = () => window.zolf.core.module.HEAPU8.buffer.byteLength;
      const verdict = (call) => {
        try { return { ok: call() }; } catch (error) { return { error: error.message }; }
      };
      const startHeap = heap();
      const runs = [];
      for (let i = 0; i < repeat; ++i) {
        const probed = window.zolf.probe(bytes, { name: file });
        const whole = verdict(() => window.zolf.decodeAll(bytes, { name: file }).length);
        const streamed = verdict(() => {
          const stream = window.zolf.open(bytes, { name: file });
          try {
            let length = 0;
            for (let piece = stream.read(); piece !== null; piece = stream.read()) length += piece.length;
            return length;
          } finally {
            stream.close();
          }
        });
        runs.push({ probed, whole, streamed, heap: heap() });
      }
      return { startHeap, runs };
    }, { file, repeat, fetchSource: fetchInPage });
    await fresh.close();

    const facts = cliJson(dir, file);
    const native = nativeVerdict(dir, file);
    outcome.runs.forEach(({ probed, whole, streamed, heap }, i) => {
      const name = `${file} #${i + 1}`;
      if (heap > heapLimit) problems.push(`${name}: the heap grew from ${outcome.startHeap} to ${heap} bytes`);
      if (!isDeepStrictEqual(probed, facts)) problems.push(`${name}: probe ${JSON.stringify(probed)}`);
      for (const [call, got] of [['decodeAll', whole], ['a stream', streamed]])
        if (!isDeepStrictEqual(got, native)) problems.push(`${name}: ${call} ${JSON.stringify(got)}, natively ${JSON.stringify(native)}`);
    });
    problems.push(...freshErrors.map((error) => `${file}: ${error}`));
  }
  assert.deepEqual(problems, []);
});

test('nothing reached the console as an error', () => {
  assert.deepEqual(errors, []);
});
