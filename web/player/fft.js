// Magnitude spectra of real signals, for the spectrogram.

const windows = new Map();

function hann(size) {
  if (!windows.has(size)) {
    const w = new Float64Array(size);
    for (let i = 0; i < size; ++i) w[i] = 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / (size - 1));
    windows.set(size, w);
  }
  return windows.get(size);
}

// In-place radix-2 FFT of (re, im); the length is a power of two.
function transform(re, im) {
  const n = re.length;
  for (let i = 1, j = 0; i < n; ++i) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let size = 2; size <= n; size <<= 1) {
    const step = (-2 * Math.PI) / size;
    for (let start = 0; start < n; start += size) {
      for (let k = 0; k < size / 2; ++k) {
        const cos = Math.cos(step * k);
        const sin = Math.sin(step * k);
        const a = start + k;
        const b = a + size / 2;
        const tr = re[b] * cos - im[b] * sin;
        const ti = re[b] * sin + im[b] * cos;
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
    }
  }
}

// Level in dB (0 for a full-scale sine) of bins 0 .. size/2 of the
// Hann-windowed `samples` (size of them, a power of two).
export function spectrumDb(samples, size) {
  const w = hann(size);
  const re = new Float64Array(size);
  const im = new Float64Array(size);
  for (let i = 0; i < size; ++i) re[i] = (samples[i] ?? 0) * w[i];
  transform(re, im);
  const out = new Float32Array(size / 2 + 1);
  const scale = 4 / size; // a full-scale sine through a Hann window peaks at size/4
  for (let k = 0; k <= size / 2; ++k) out[k] = 20 * Math.log10(Math.hypot(re[k], im[k]) * scale + 1e-12);
  return out;
}
