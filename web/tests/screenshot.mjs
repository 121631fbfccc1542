// Screenshots of the player for looking at, and for the README:
//   node web/tests/screenshot.mjs OUT_DIR
// player.png: the bundled sample playing; damaged.png: a damaged stream
// stopped; plain.png: a plain WAVE file.
import { join, resolve } from 'node:path';
import { launchBrowser, openPage, startServer } from './harness.mjs';
import { writeFixtures } from './fixtures.mjs';

const out = resolve(process.argv[2] ?? '.');
const fixtures = writeFixtures();
const server = await startServer(fixtures.dir);
const browser = await launchBrowser();
try {
  const { page, errors } = await openPage(browser, server.url);
  const open = async (file) => {
    await page.setInputFiles('#file-input', join(fixtures.dir, file));
    // A stream with a title shows it before the file's name.
    await page.waitForFunction((name) => {
      const shown = document.getElementById('file-name').textContent;
      return shown === name || shown.endsWith(` (${name})`);
    }, file);
  };
  await open('fractal-etude.wav');
  await page.waitForFunction(() => window.zolfPlayer.seconds > 2.4);
  await page.evaluate(() => window.zolfPlayer.pause());
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(out, 'player.png'), fullPage: true });
  await open('damaged.wav');
  await page.waitForFunction(() => !document.getElementById('message').hidden, null, { timeout: 10000 });
  await page.waitForTimeout(500);
  await page.screenshot({ path: join(out, 'damaged.png'), fullPage: true });
  await open('plain.wav');
  await page.waitForTimeout(800);
  await page.screenshot({ path: join(out, 'plain.png'), fullPage: true });
  if (errors.length) throw new Error(`console errors: ${errors.join('; ')}`);
} finally {
  await browser.close();
  server.close();
}
