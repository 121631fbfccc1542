// A WAVE header for PCM samples as the decoder delivers them:
// WAVE_FORMAT_EXTENSIBLE for more than two channels or more than 16 bits,
// as `zolf decode` writes them; plain PCM otherwise.
export function waveHeader({ channels, sampleRate, bits, dataBytes }) {
  if (dataBytes > 0xffffffff - 80) throw new Error('the render is too long for a WAVE file (over 4 GiB)');
  const extensible = channels > 2 || bits > 16;
  const fmtBytes = extensible ? 40 : 16;
  const header = new Uint8Array(12 + 8 + fmtBytes + 8);
  const view = new DataView(header.buffer);
  const text = (at, s) => [...s].forEach((ch, i) => view.setUint8(at + i, ch.charCodeAt(0)));
  const blockAlign = channels * (bits / 8);
  text(0, 'RIFF');
  view.setUint32(4, header.length - 8 + dataBytes + (dataBytes & 1), true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, fmtBytes, true);
  view.setUint16(20, extensible ? 0xfffe : 1, true);
  view.setUint16(22, channels, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * blockAlign, true);
  view.setUint16(32, blockAlign, true);
  view.setUint16(34, bits, true);
  if (extensible) {
    view.setUint16(36, 22, true);
    view.setUint16(38, bits, true);
    const speakers = [0x4, 0x3, 0x7, 0x33][channels - 1] ?? 0;
    view.setUint32(40, speakers, true);
    // KSDATAFORMAT_SUBTYPE_PCM
    [1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71].forEach((b, i) => view.setUint8(44 + i, b));
  }
  text(20 + fmtBytes, 'data');
  view.setUint32(24 + fmtBytes, dataBytes, true);
  return header;
}
