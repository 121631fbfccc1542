// The streams the browser tests decode, written by the native web_fixtures
// tool, with what the native `zolf decode` makes of each beside it.
import { mkdirSync, rmSync, readFileSync, writeFileSync, copyFileSync } from 'node:fs';
import { join } from 'node:path';
import { execFileSync, spawnSync } from 'node:child_process';
import { nativeBuild, nativeTool, sourceDir, waveSamples } from './harness.mjs';

export const sampleFile = 'fractal-etude.wav';

function expectedName(decode) {
  return `expected/${decode.file}-x${decode.factor}-${decode.outputBits}.pcm`;
}

// Writes the fixtures into a fresh folder and returns it with the manifest:
// every decode gets `expected`, the path of the native samples.
export function writeFixtures() {
  const dir = join(nativeBuild, 'web-fixtures');
  rmSync(dir, { recursive: true, force: true });
  execFileSync(nativeTool('web_fixtures'), ['tests', dir]);
  copyFileSync(join(sourceDir, 'samples', sampleFile), join(dir, sampleFile));
  copyFileSync(join(sourceDir, 'tests', 'fixtures', 'fitted-etude.wav'), join(dir, 'fitted-etude.wav'));
  mkdirSync(join(dir, 'expected'));
  const manifest = JSON.parse(readFileSync(join(dir, 'manifest.json'), 'utf8'));
  for (const factor of [1, 2, 4, 8, 16])
    manifest.decodes.push({ file: sampleFile, factor, streamBits: 16, outputBits: 32, fingerprint: null });
  for (const decode of manifest.decodes) {
    const args = ['decode', decode.file, '-o', '-', '--factor', String(decode.factor)];
    if (decode.streamBits === 16) args.push('--bits', String(decode.outputBits));
    const wave = execFileSync(nativeTool('zolf'), args, { cwd: dir, maxBuffer: 1 << 30 });
    decode.expected = expectedName(decode);
    writeFileSync(join(dir, decode.expected), waveSamples(wave));
  }
  return { dir, manifest };
}

// What `zolf` prints on stderr for a command that fails, without "zolf: ".
export function cliFailure(dir, args) {
  const run = spawnSync(nativeTool('zolf'), args, { cwd: dir, encoding: 'utf8' });
  if (run.status === 0) throw new Error(`zolf ${args.join(' ')} succeeded`);
  return run.stderr.trim().replace(/^zolf: /, '');
}

export function cliJson(dir, file) {
  return JSON.parse(execFileSync(nativeTool('zolf'), ['info', file, '--json'], { cwd: dir, encoding: 'utf8' }));
}
