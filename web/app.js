// The player page: opening a file, its facts, the transport, the
// spectrograms and saving the render. Decoding runs in workers
// (player/decode-worker.js, player/analysis-worker.js); this thread only
// probes, draws and answers the controls.
import { loadZolf } from './zolf.js';
import { Player, firstAcceptedRate } from './player/player.js';
import { SpectrogramView } from './player/spectrogram-view.js';
import { monoMix } from './player/pcm.js';

const $ = (id) => document.getElementById(id);
const sampleUrl = 'build/fractal-etude.wav';
const seekStepSeconds = 5;
const spectrogramShape = { columns: 480, rows: 256 };

const player = new Player();
const analysis = new Worker(new URL('./player/analysis-worker.js', import.meta.url), { type: 'module' });
const views = { base: new SpectrogramView($('base-canvas')), high: new SpectrogramView($('high-canvas')) };
let current = null; // { bytes, name, facts, factors, factor, baseRate }
let seeking = false;
let loadCount = 0;

function formatTime(seconds) {
  const s = Math.max(0, seconds);
  const minutes = Math.floor(s / 60);
  const rest = s - 60 * minutes;
  return `${minutes}:${rest < 10 ? '0' : ''}${rest.toFixed(1)}`;
}

function formatRate(hz) {
  return `${Number((hz / 1000).toFixed(2))} kHz`;
}

function showMessage(text, kind = 'error') {
  const box = $('message');
  box.textContent = text;
  box.className = `message ${kind === 'info' ? 'info' : ''}`;
  box.hidden = !text;
}

function setFacts(rows) {
  const list = $('facts');
  list.replaceChildren(...rows.map(([label, value]) => {
    const row = document.createElement('div');
    const dt = document.createElement('dt');
    const dd = document.createElement('dd');
    dt.textContent = label;
    dd.textContent = value;
    row.append(dt, dd);
    return row;
  }));
}

function showStream(name, facts) {
  $('stream').hidden = false;
  $('file-name').textContent = name;
  const badge = $('kind-badge');
  badge.textContent = facts.isZolf ? 'ZOLF stream' : facts.cutShort ? 'cut WAVE' : 'plain WAVE';
  badge.className = facts.isZolf ? 'badge' : 'badge plain';
  const note = $('note');
  note.hidden = facts.isZolf;
  note.textContent = facts.isZolf ? ''
    : facts.cutShort
      ? `Not a ZOLF stream: the file is cut short. Its data chunk announces ${facts.cutShort.announcedBytes} bytes, ` +
        `but the file holds ${facts.cutShort.heldBytes} of them; what is there plays as ordinary audio at its own rate.`
      : `Not a ZOLF stream (${facts.notZolfReason}): it plays as ordinary audio at its own rate, with nothing rendered above it.`;
  if (facts.isZolf) {
    const channels = facts.zolf.channelCount;
    const tags = facts.tags ?? {};
    const heading = [tags.title, tags.artist].filter(Boolean).join(' — ');
    if (heading) $('file-name').textContent = `${heading} (${name})`;
    setFacts([
      ...(tags.title ? [['Title', tags.title]] : []),
      ...(tags.artist ? [['Artist', tags.artist]] : []),
      ['Base rate', formatRate(facts.fmt.sampleRate)],
      ['Channels', `${channels}${channels !== facts.fmt.channels ? ` (data chunk: ${facts.fmt.channels})` : ''}`],
      ['Bits per sample', `${facts.fmt.bitsPerSample}`],
      ['Super-frames', `${facts.superFrames} × ${facts.samplesPerSuperFrame} samples`],
      ['Duration', `${formatTime(facts.durationSeconds)} (${facts.durationSeconds.toFixed(3)} s)`],
      ['Renders at', facts.outputRates.length ? facts.outputRates.map(formatRate).join(', ') : 'none'],
      ['Mixer', facts.mixer],
    ]);
  } else {
    const wave = facts.wave;
    setFacts(wave ? [
      ['Sample rate', formatRate(wave.sampleRate)],
      ['Channels', `${wave.channels}`],
      ['Bits per sample', `${wave.bitsPerSample}`],
      ['Duration', `${formatTime(wave.durationSeconds)} (${wave.durationSeconds.toFixed(3)} s)`],
    ] : []);
  }
}

function setPlayIcon(playing) {
  $('play-icon').setAttribute('d', playing ? 'M6 4h4v16H6zM14 4h4v16h-4z' : 'M7 4l13 8-13 8z');
  $('play-button').setAttribute('aria-label', playing ? 'Pause' : 'Play');
}

function updateTime(seconds) {
  $('time').textContent = formatTime(seconds);
  if (!seeking && player.duration > 0) $('seek').value = String(Math.round((seconds / player.duration) * 1000));
}

function describeRate(factor) {
  const rate = player.sampleRate;
  if (!current?.facts.isZolf) return `Playing at <strong>${formatRate(rate)}</strong>, the file's own rate`;
  return `Playing at <strong>${formatRate(rate)}</strong> (×${factor} the stream's ${formatRate(current.baseRate)})`;
}

function fillFactorMenu(factors, chosen, baseRate) {
  const menu = $('factor');
  menu.replaceChildren(...factors.map((factor) => {
    const option = document.createElement('option');
    option.value = String(factor);
    option.textContent = `${formatRate(factor * baseRate)} (×${factor})`;
    option.selected = factor === chosen;
    return option;
  }));
  menu.disabled = factors.length < 2;
}

// The factors whose rates an AudioContext here accepts, highest first.
function playableFactors(facts) {
  const factors = [...facts.upsampleFactors].sort((a, b) => b - a);
  return factors.filter((f) => firstAcceptedRate([f * facts.fmt.sampleRate]) !== null);
}

// The data chunk's samples, as the browser decodes them at the file's rate.
async function dataChunkSamples(bytes, sampleRate) {
  const context = new OfflineAudioContext(1, 1, sampleRate);
  const buffer = await context.decodeAudioData(bytes.slice().buffer);
  return Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c));
}

function startSpectrogram() {
  const { facts, factor, baseRate, baseSamples } = current;
  const seconds = baseSamples.length / baseRate;
  const topHz = (baseRate * factor) / 2;
  views.base.reset({ ...spectrogramShape, topHz, baseNyquistHz: baseRate / 2, seconds });
  views.high.reset({ ...spectrogramShape, topHz, baseNyquistHz: baseRate / 2, seconds,
                     emptyText: facts.isZolf ? '' : 'A plain WAVE file has no high-rate render' });
  $('base-caption').innerHTML = `<strong>data chunk</strong> · ${formatRate(baseRate)}`;
  $('high-caption').innerHTML = facts.isZolf
    ? `<strong>high-rate render</strong> · ${formatRate(baseRate * factor)}`
    : '<strong>no render</strong> · a plain WAVE file has none';
  $('spectrum').hidden = false;
  analysis.postMessage({ type: 'spectrogram', bytes: current.bytes, factor, baseRate, samples: baseSamples,
                         ...spectrogramShape, isZolf: facts.isZolf });
}

async function startPlayback(factor, startSeconds, autoplay) {
  current.factor = factor;
  const request = current.facts.isZolf
    ? { kind: 'zolf', bytes: current.bytes, name: current.name, factor }
    : { kind: 'buffer', channels: current.channels.map((c) => c.slice()), sampleRate: current.baseRate };
  await player.load(request);
  $('transport').hidden = false;
  $('duration').textContent = formatTime(player.duration);
  $('rate-note').innerHTML = describeRate(factor);
  $('save-button').hidden = !current.facts.isZolf;
  $('save-button').textContent = `Save the ${formatRate(player.sampleRate)} render`;
  if (startSeconds > 0) player.seek(startSeconds);
  updateTime(player.seconds);
  if (autoplay) await player.play();
}

async function openZolf(facts) {
  const factors = playableFactors(facts);
  if (factors.length === 0) {
    const reason = facts.decoderFault ?? 'no output rate it renders at is accepted by this browser\'s audio';
    throw new Error(`${current.name}: cannot be played: ${reason}`);
  }
  current.factors = factors;
  fillFactorMenu(factors, factors[0], current.baseRate);
  await startPlayback(factors[0], 0, true);
  current.baseSamples = monoMix(await dataChunkSamples(current.bytes, current.baseRate));
  startSpectrogram();
}

async function openPlainWave(facts) {
  const rate = facts.wave?.sampleRate && firstAcceptedRate([facts.wave.sampleRate]) ? facts.wave.sampleRate : 48000;
  const context = new OfflineAudioContext(1, 1, rate);
  let buffer;
  try {
    buffer = await context.decodeAudioData(current.bytes.slice().buffer);
  } catch {
    throw new Error(`${current.name}: the browser cannot decode this WAVE file`);
  }
  current.baseRate = buffer.sampleRate;
  current.channels = Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c));
  current.baseSamples = monoMix(current.channels);
  fillFactorMenu([1], 1, current.baseRate);
  await startPlayback(1, 0, true);
  startSpectrogram();
}

async function openBytes(bytes, name) {
  const mine = ++loadCount;
  showMessage('');
  await player.unload();
  // The previous file's facts go before the new one is probed, so that a
  // refused file leaves only its message on screen.
  $('stream').hidden = true;
  $('transport').hidden = true;
  $('spectrum').hidden = true;
  const facts = window.zolf.probe(bytes, { name });
  if (mine !== loadCount) return;
  current = { bytes, name, facts, baseRate: facts.isZolf ? facts.fmt.sampleRate : 0 };
  showStream(name, facts);
  await (facts.isZolf ? openZolf(facts) : openPlainWave(facts));
}

function guarded(action) {
  return async (...args) => {
    try {
      await action(...args);
    } catch (error) {
      showMessage(error.message);
    }
  };
}

const openFile = guarded(async (file) => {
  performance.mark('zolf:file-chosen');
  if (file) await openBytes(new Uint8Array(await file.arrayBuffer()), file.name);
});

const openSample = guarded(async () => {
  const response = await fetch(sampleUrl);
  if (!response.ok) throw new Error(`the bundled sample is missing (${sampleUrl}): run bash scripts/web.sh`);
  await openBytes(new Uint8Array(await response.arrayBuffer()), 'fractal-etude.wav');
});

const changeFactor = guarded(async () => {
  const resumeAt = player.seconds;
  const wasPlaying = player.playing;
  await startPlayback(Number($('factor').value), resumeAt, wasPlaying);
  startSpectrogram();
});

const save = guarded(async () => {
  const button = $('save-button');
  button.disabled = true;
  button.textContent = 'Rendering…';
  analysis.postMessage({ type: 'save', bytes: current.bytes, factor: current.factor, name: current.name });
});

analysis.onmessage = ({ data }) => {
  if (data.type === 'columns') {
    views[data.panel].putColumns(data.first, data.columns);
    views[data.panel].draw(player.seconds);
  } else if (data.type === 'save-progress') {
    $('save-button').textContent = `Rendering… ${Math.round(data.fraction * 100)} %`;
  } else if (data.type === 'saved') {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(data.blob);
    link.download = `${current.name.replace(/\.wav$/i, '')}-${data.sampleRate}.wav`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    $('save-button').disabled = false;
    $('save-button').textContent = `Save the ${formatRate(data.sampleRate)} render`;
  } else if (data.type === 'failed') {
    if (data.request === 'save') {
      $('save-button').disabled = false;
      $('save-button').textContent = 'Save the render';
      showMessage(`Cannot save the render: ${data.message}`);
    } else {
      showMessage(`The spectrogram stopped: ${data.message}`);
    }
  }
};
analysis.onerror = (event) => {
  event.preventDefault();
  showMessage('The spectrogram worker stopped.');
};

player.addEventListener('position', ({ detail }) => updateTime(detail.seconds));
player.addEventListener('state', ({ detail }) => setPlayIcon(detail.playing));
player.addEventListener('failed', ({ detail }) => showMessage(detail.message));
player.addEventListener('ended', ({ detail }) => {
  if (detail.error)
    showMessage(`Stopped at ${formatTime(detail.seconds)} (${detail.seconds.toFixed(3)} s): ${detail.error.message}`);
});

function drawPlayheads() {
  if (!$('spectrum').hidden) for (const view of Object.values(views)) view.draw(player.seconds);
  requestAnimationFrame(drawPlayheads);
}

function wireControls() {
  $('file-input').addEventListener('change', (event) => openFile(event.target.files[0]));
  $('sample-button').addEventListener('click', openSample);
  $('play-button').addEventListener('click', guarded(() => player.toggle()));
  $('factor').addEventListener('change', changeFactor);
  $('save-button').addEventListener('click', save);
  $('volume').addEventListener('input', (event) => player.setVolume(Number(event.target.value)));
  const seekBar = $('seek');
  seekBar.addEventListener('input', () => {
    seeking = true;
    $('time').textContent = formatTime((Number(seekBar.value) / 1000) * player.duration);
  });
  seekBar.addEventListener('change', () => {
    seeking = false;
    player.seek((Number(seekBar.value) / 1000) * player.duration);
  });

  const zone = $('open');
  for (const type of ['dragenter', 'dragover']) zone.addEventListener(type, (event) => {
    event.preventDefault();
    zone.classList.add('over');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('over'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('over');
    openFile(event.dataTransfer.files[0]);
  });
  // Dropping anywhere else would navigate away from the page.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());

  document.addEventListener('keydown', (event) => {
    if (event.target instanceof HTMLSelectElement || event.altKey || event.ctrlKey || event.metaKey) return;
    if (!player.context) return;
    if (event.code === 'Space') {
      event.preventDefault();
      guarded(() => player.toggle())();
    } else if (event.code === 'ArrowLeft' || event.code === 'ArrowRight') {
      event.preventDefault();
      player.seek(player.seconds + (event.code === 'ArrowLeft' ? -seekStepSeconds : seekStepSeconds));
    }
  }, true);
}

window.addEventListener('unhandledrejection', (event) => {
  event.preventDefault();
  showMessage(String(event.reason?.message ?? event.reason));
});

try {
  const zolf = await loadZolf();
  wireControls();
  requestAnimationFrame(drawPlayheads);
  window.zolfPlayer = player;
  window.zolf = zolf;
} catch (error) {
  showMessage(`The decoder could not be loaded: ${error.message}`);
}
