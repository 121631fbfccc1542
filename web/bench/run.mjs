// The web player's speed, in chromium beside the native build of the same
// machine and the same run:
//   node web/bench/run.mjs
// 1. the 60 s benchmark stream decoded at x4 by the script API in the
//    browser, and by build/native/bench/zolf_decode_bench (one decoder,
//    BM_DecodeStream/factor:4), as x real time;
// 2. how long the player page takes from a 10-minute file chosen to sound.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { launchBrowser, nativeBuild, nativeTool, openPage, startServer } from '../tests/harness.mjs';

const dir = join(nativeBuild, 'web-bench');
execFileSync(nativeTool('web_fixtures'), ['bench', dir]);
const stream60 = join(dir, 'bench-60s.wav');

function nativeRealtime() {
  const output = execFileSync(nativeTool('bench/zolf_decode_bench'), [
    '--benchmark_filter=BM_DecodeStream/factor:4/', '--benchmark_repetitions=9', '--benchmark_format=json',
  ], { env: { ...process.env, ZOLF_BENCH_STREAM: stream60 }, encoding: 'utf8', maxBuffer: 1 << 26 });
  const median = JSON.parse(output).benchmarks.find((b) => b.aggregate_name === 'median');
  return median.xRealtime;
}

const server = await startServer(dir);
const browser = await launchBrowser();
try {
  const { page, errors } = await openPage(browser, `${server.url}bench/index.html?stream=/fixtures/bench-60s.wav&factor=4&runs=9`,
                                       () => window.benchResult !== undefined);
  const browserResult = await page.evaluate(() => window.benchResult);
  if (browserResult.error) throw new Error(browserResult.error);
  const native = nativeRealtime();
  console.log(`60 s stream at x4, one decoder: browser ${browserResult.medianRealtime.toFixed(0)}x real time, ` +
              `native ${native.toFixed(0)}x real time (browser/native ${(browserResult.medianRealtime / native).toFixed(2)})`);

  const player = await openPage(browser, server.url);
  const starts = [];
  for (let i = 0; i < 3; ++i) {
    await player.page.setInputFiles('#file-input', []);
    await player.page.evaluate(() => performance.clearMarks());
    await player.page.setInputFiles('#file-input', join(dir, 'bench-600s.wav'));
    await player.page.waitForFunction(() => performance.getEntriesByName('zolf:sound').length > 0, null, { timeout: 30000 });
    starts.push(await player.page.evaluate(() =>
      performance.getEntriesByName('zolf:sound')[0].startTime - performance.getEntriesByName('zolf:file-chosen')[0].startTime));
  }
  console.log(`10-minute file, chosen to sound: ${starts.map((ms) => `${Math.round(ms)} ms`).join(', ')}`);
  const problems = [...errors, ...player.errors];
  if (problems.length) throw new Error(`console errors: ${problems.join('; ')}`);
} finally {
  await browser.close();
  server.close();
}
