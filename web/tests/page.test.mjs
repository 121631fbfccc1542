// The player page in chromium, as a listener uses it: open the sample through
// the file input, play at the high rate on the audio clock, seek, a damaged
// file, a plain WAVE file dropped on the page, the keyboard, and no console
// error in any of it.
// One page load for all of it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { readFileSync } from 'node:fs';
import { launchBrowser, openPage, requireNativeBuild, startServer, sourceDir, waveSamples } from './harness.mjs';
import { writeFixtures } from './fixtures.mjs';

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

function shownSeconds(text) {
  const [minutes, seconds] = text.split(':');
  return 60 * Number(minutes) + Number(seconds);
}

async function openThroughInput(file) {
  await page.setInputFiles('#file-input', join(fixtures.dir, file));
  // A stream with a title shows it before the file's name.
  await page.waitForFunction((name) => {
    const shown = document.getElementById('file-name').textContent;
    return shown === name || shown.endsWith(` (${name})`);
  }, file);
}

// Where the page says it is, and where the audio clock is, at one moment.
const clocks = () => page.evaluate(() => ({
  shown: document.getElementById('time').textContent,
  audio: window.zolfPlayer.context?.currentTime ?? 0,
  playing: window.zolfPlayer.playing,
}));

test('on first load the drop zone keeps its own height, not the window\'s', async () => {
  const zone = await page.locator('#open').boundingBox();
  const window = await page.evaluate(() => innerHeight);
  assert.ok(zone.height < 200 && zone.height < window / 3, `drop zone ${zone.height} px high in a ${window} px window`);
});

test('the sample opened through the file input shows its facts and plays at the high rate on the audio clock', async () => {
  await openThroughInput('fractal-etude.wav');
  await page.waitForFunction(() => window.zolfPlayer.playing && window.zolfPlayer.position > 0);
  const facts = await page.locator('#facts').innerText();
  for (const expected of ['44.1 kHz', '22 × 8192 samples', '3.994 s', '44.1 kHz, 88.2 kHz, 176.4 kHz', 'NoneMixingChannels'])
    assert.ok(facts.includes(expected), `${expected} in ${facts}`);
  assert.equal(await page.locator('#kind-badge').innerText(), 'ZOLF STREAM');
  assert.match(await page.locator('#rate-note').innerText(), /Playing at 176\.4 kHz \(×4/);
  assert.equal(await page.evaluate(() => window.zolfPlayer.context.sampleRate), 176400);

  const first = await clocks();
  await page.waitForTimeout(1200);
  const second = await clocks();
  const shownAdvance = shownSeconds(second.shown) - shownSeconds(first.shown);
  const audioAdvance = second.audio - first.audio;
  assert.ok(audioAdvance > 0.9, `the audio clock ran ${audioAdvance} s`);
  assert.ok(Math.abs(shownAdvance - audioAdvance) < 0.25, `shown ${shownAdvance} s, audio clock ${audioAdvance} s`);
  assert.equal(await page.evaluate(() => window.zolfPlayer.underruns), 0);
});

test('a seek lands where asked, by the seek bar and by the keyboard', async () => {
  await page.evaluate(() => window.zolfPlayer.pause());
  await page.locator('#seek').fill('250');
  await page.waitForFunction(() => document.getElementById('time').textContent === '0:01.0');
  const landed = await page.evaluate(() => window.zolfPlayer.position);
  assert.equal(landed, Math.floor(0.25 * 176128 * 4));

  await page.locator('body').focus();
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.zolfPlayer.playing);
  await page.waitForFunction(() => window.zolfPlayer.position > Math.floor(0.25 * 176128 * 4) + 17640);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => !window.zolfPlayer.playing);
  const before = await page.evaluate(() => window.zolfPlayer.position);
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.evaluate(() => window.zolfPlayer.position), 0, 'five seconds back from near 1 s is the start');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => window.zolfPlayer.position), Math.min(5 * 176400, 176128 * 4));
  assert.ok(before > 0);
});

test('the spectrograms show the data chunk and the render on a kHz axis with the base Nyquist marked', async () => {
  // A stream whose render is broadband above the base Nyquist frequency
  // (the bundled sample's puts almost nothing there).
  await openThroughInput('fitted-etude.wav');
  await page.waitForFunction(() => window.zolfPlayer.playing && document.getElementById('spectrum').hidden === false);
  assert.equal(await page.locator('#base-caption').innerText(), 'data chunk · 44.1 kHz');
  assert.equal(await page.locator('#high-caption').innerText(), 'high-rate render · 176.4 kHz');
  // Above the base Nyquist the render has energy and the data chunk has
  // none, once the columns have been drawn (in batches, as the analysis
  // worker decodes).
  const levels = () => page.evaluate(() => {
    const brightness = (id) => {
      const canvas = document.getElementById(id);
      const g = canvas.getContext('2d');
      const y = Math.round(canvas.height * 0.3); // about 60 kHz
      const row = g.getImageData(Math.round(canvas.width * 0.3), y, Math.round(canvas.width * 0.5), 1).data;
      let sum = 0;
      for (let i = 0; i < row.length; i += 4) sum += row[i] + row[i + 1] + row[i + 2];
      return sum / (row.length / 4);
    };
    return { base: brightness('base-canvas'), high: brightness('high-canvas') };
  });
  let seen = await levels();
  for (const deadline = Date.now() + 20000; !(seen.high > 3 * seen.base + 20) && Date.now() < deadline;) {
    await page.waitForTimeout(200);
    seen = await levels();
  }
  assert.ok(seen.high > 3 * seen.base + 20, JSON.stringify(seen));
});

test('the factor menu plays another rate from where it was, and the volume reaches the output', async () => {
  await page.evaluate(() => window.zolfPlayer.seek(2));
  await page.selectOption('#factor', '2');
  await page.waitForFunction(() => document.getElementById('rate-note').textContent.startsWith('Playing at 88.2 kHz'));
  assert.equal(await page.evaluate(() => window.zolfPlayer.context.sampleRate), 88200);
  assert.match(await page.locator('#rate-note').innerText(), /Playing at 88\.2 kHz \(×2 the stream's 44\.1 kHz\)/);
  // From 2 s on; it may already have played a moment at the new rate.
  const position = await page.evaluate(() => window.zolfPlayer.position);
  assert.ok(position >= 2 * 88200 && position < 2.25 * 88200, `at sample ${position}`);
  // The spectrogram starts again once playback has.
  await page.waitForFunction(() => document.getElementById('high-caption').textContent === 'high-rate render · 88.2 kHz');
  await page.locator('#volume').fill('0.25');
  await page.waitForFunction(() => Math.abs(window.zolfPlayer.gain.gain.value - 0.25) < 0.01);
});

test('a damaged file plays up to the damage, then says where and why it stopped, and the page keeps working', async () => {
  await openThroughInput('damaged.wav');
  await page.waitForFunction(() => !document.getElementById('message').hidden, null, { timeout: 10000 });
  const message = await page.locator('#message').innerText();
  assert.equal(message, 'Stopped at 0:01.1 (1.115 s): damaged.wav: super-frame 12 of 40 cannot be decoded: ' +
    'its MAP entry lies after the next one');
  assert.equal(await page.evaluate(() => window.zolfPlayer.position), 12 * 4096 * 4);
  assert.equal(await page.evaluate(() => window.zolfPlayer.playing), false);

  await openThroughInput('fractal-etude.wav');
  await page.waitForFunction(() => window.zolfPlayer.playing && window.zolfPlayer.position > 17640);
  assert.equal(await page.locator('#message').isHidden(), true);
});

test('a plain WAVE file dropped on the page plays as ordinary audio, with a note that it is not ZOLF', async () => {
  const dataTransfer = await page.evaluateHandle(async (name) => {
    const transfer = new DataTransfer();
    const bytes = await (await fetch(`fixtures/${name}`)).arrayBuffer();
    transfer.items.add(new File([bytes], name, { type: 'audio/wav' }));
    return transfer;
  }, 'plain.wav');
  await page.dispatchEvent('#open', 'drop', { dataTransfer });
  await page.waitForFunction(() => document.getElementById('file-name').textContent === 'plain.wav');
  await page.waitForFunction(() => window.zolfPlayer.playing && window.zolfPlayer.position > 0);
  assert.equal(await page.locator('#kind-badge').innerText(), 'PLAIN WAVE');
  assert.match(await page.locator('#note').innerText(),
    /^Not a ZOLF stream \(its data chunk runs to the end of the file: there is no ZOLF extension\): it plays as ordinary audio/);
  assert.match(await page.locator('#rate-note').innerText(), /Playing at 44\.1 kHz, the file's own rate/);
  assert.equal(await page.locator('#save-button').isHidden(), true);
});

test('a file that is not RIFF/WAVE is refused with a message, and the last file\'s facts go', async () => {
  await page.setInputFiles('#file-input', join(sourceDir, 'README.md'));
  await page.waitForFunction(() => !document.getElementById('message').hidden);
  assert.equal(await page.locator('#message').innerText(), 'README.md: not a RIFF/WAVE file');
  assert.equal(await page.locator('#stream').isHidden(), true);
});

test('a stream\'s title and artist head its facts', async () => {
  await page.setInputFiles('#file-input', join(fixtures.dir, 'tagged.wav'));
  await page.waitForFunction(() => document.getElementById('file-name').textContent.includes('tagged.wav'));
  assert.equal(await page.locator('#file-name').innerText(), 'Fractal Étude — The ZOLF authors (tagged.wav)');
  assert.match(await page.locator('#facts').innerText(), /^TITLE\s+Fractal Étude\s+ARTIST\s+The ZOLF authors\s/);
});

test('a file cut inside its data chunk is shown as a cut WAVE with both counts', async () => {
  await openThroughInput('cut.wav');
  assert.equal(await page.locator('#kind-badge').innerText(), 'CUT WAVE');
  assert.match(await page.locator('#note').innerText(),
    /^Not a ZOLF stream: the file is cut short\. Its data chunk announces \d+ bytes, but the file holds 19956 of them/);
});

test('the bundled sample plays with one click, and its render saves as a WAVE file', async () => {
  await page.click('#sample-button');
  await page.waitForFunction(() => window.zolfPlayer.playing && document.getElementById('file-name').textContent === 'Fractal Étude — The ZOLF authors (fractal-etude.wav)');
  const download = page.waitForEvent('download');
  await page.click('#save-button');
  const saved = await download;
  assert.equal(saved.suggestedFilename(), 'fractal-etude-176400.wav');
  const wave = new Uint8Array(readFileSync(await saved.path()));
  const view = new DataView(wave.buffer, wave.byteOffset);
  assert.deepEqual([view.getUint16(22, true), view.getUint32(24, true), view.getUint16(34, true)], [1, 176400, 32]);
  const expected = readFileSync(join(fixtures.dir, 'expected/fractal-etude.wav-x4-32.pcm'));
  assert.ok(Buffer.from(waveSamples(wave)).equals(expected), 'the saved samples are those of zolf decode');
});

test('nothing reached the console as an error', () => {
  assert.deepEqual(errors, []);
});
