// Decodes a stream (?stream=URL, ?factor=U, ?runs=N) through the script API
// in the page's thread, one decoder reading into one 1 MiB buffer as
// bench/decode_bench.cpp's BM_DecodeStream does, and reports seconds of
// audio decoded per second (x real time) for each run and their median.
import { loadZolf } from '../zolf.js';

const params = new URLSearchParams(location.search);
const url = params.get('stream');
const factor = Number(params.get('factor') ?? 4);
const runs = Number(params.get('runs') ?? 5);

function decodeOnce(zolf, bytes) {
  const started = performance.now();
  const stream = zolf.open(bytes, { factor });
  const buffer = new Uint8Array(1 << 20);
  let delivered = 0;
  for (let got = stream.readInto(buffer); got > 0; got = stream.readInto(buffer)) delivered += got;
  const seconds = (performance.now() - started) / 1000;
  const audioSeconds = stream.totalSamples / stream.sampleRate;
  stream.close();
  return { seconds, audioSeconds, delivered };
}

async function run() {
  document.getElementById('stream').textContent = url;
  const zolf = await loadZolf();
  const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
  decodeOnce(zolf, bytes); // warms the compiled code
  const results = Array.from({ length: runs }, () => decodeOnce(zolf, bytes));
  const speeds = results.map((r) => r.audioSeconds / r.seconds).sort((a, b) => a - b);
  return { factor, runs: results, medianRealtime: speeds[Math.floor(speeds.length / 2)] };
}

window.benchResult = run().then((result) => {
  document.getElementById('result').textContent = JSON.stringify(result, null, 2);
  return result;
}, (error) => ({ error: error.message }));
