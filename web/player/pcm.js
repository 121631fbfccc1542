// Interleaved little-endian PCM, as the decoder delivers it, to one
// Float32Array per channel: 8-bit samples are unsigned around 128, 16- and
// 32-bit ones signed.
export function planarFloats(bytes, channels, bits) {
  const frames = Math.floor(bytes.length / (channels * (bits / 8)));
  const out = Array.from({ length: channels }, () => new Float32Array(frames));
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let c = 0; c < channels; ++c) {
    const channel = out[c];
    if (bits === 8) {
      for (let i = 0, at = c; i < frames; ++i, at += channels) channel[i] = (bytes[at] - 128) / 128;
    } else if (bits === 16) {
      for (let i = 0, at = 2 * c; i < frames; ++i, at += 2 * channels) channel[i] = view.getInt16(at, true) / 32768;
    } else {
      for (let i = 0, at = 4 * c; i < frames; ++i, at += 4 * channels) channel[i] = view.getInt32(at, true) / 2147483648;
    }
  }
  return out;
}

// The mean of the channels, for looking at rather than listening to.
export function monoMix(channels) {
  if (channels.length === 1) return channels[0];
  const out = new Float32Array(channels[0].length);
  for (const channel of channels) for (let i = 0; i < out.length; ++i) out[i] += channel[i];
  for (let i = 0; i < out.length; ++i) out[i] /= channels.length;
  return out;
}
