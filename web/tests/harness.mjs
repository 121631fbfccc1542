// What the browser tests and the benchmark share: a static server for web/
// (and a folder of fixtures under /fixtures/), Debian's chromium driven by
// playwright-core, and the native build the results are compared with.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

export const webDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const sourceDir = resolve(webDir, '..');
export const nativeBuild = resolve(process.env.ZOLF_NATIVE_BUILD ?? join(sourceDir, 'build/native'));

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json', '.wav': 'audio/wav', '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

// Serves `webDir` at / and `fixtures` at /fixtures/ on a free loopback port.
export async function startServer(fixtures = null) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const [root, rest] = fixtures && path.startsWith('/fixtures/')
      ? [fixtures, path.slice('/fixtures/'.length)] : [webDir, path.slice(1) || 'index.html'];
    const file = normalize(join(root, rest));
    try {
      if (!file.startsWith(root) || !(await stat(file)).isFile()) throw new Error('not found');
      response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
      response.end(await readFile(file));
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.ZOLF_CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
}

// A page whose console errors and uncaught exceptions are collected in
// `errors`, once `ready` (a function run in the page) holds.
export async function openPage(browser, url, ready = () => window.zolf !== undefined) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
  const errors = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(`uncaught: ${error.message}`));
  await page.goto(url);
  await page.waitForFunction(ready, null, { timeout: 20000 });
  return { page, errors };
}

export function nativeTool(name) {
  return join(nativeBuild, name);
}

export async function requireNativeBuild() {
  for (const tool of ['zolf', 'web_fixtures']) {
    try {
      await stat(nativeTool(tool));
    } catch {
      throw new Error(`${nativeTool(tool)} is missing: build the native preset first`);
    }
  }
}

// The samples of a WAVE file `zolf decode` wrote: the body of its data chunk.
export function waveSamples(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let at = 12; at + 8 <= bytes.length;) {
    const id = String.fromCharCode(...bytes.subarray(at, at + 4));
    const size = view.getUint32(at + 4, true);
    if (id === 'data') return bytes.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  throw new Error('no data chunk');
}

export function zolfCommand(args) {
  return execFileSync(nativeTool('zolf'), args, { maxBuffer: 1 << 30 });
}
