// Generation figures of the web build: generateSized per size, one level
// after another on one thread, in node and in headless Chromium (its CPU
// slowed down as a phone's, 4x by default).
//   node bench/web/sized.mjs WEB_BUILD_DIR [--levels N] [--seed S] [--sizes A-B] [--throttle R] [--node-only]
// WEB_BUILD_DIR is the web preset's build folder after
//   cmake --build --preset web --target brellows-sized-bench
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);

function options() {
  const args = process.argv.slice(2);
  const o = { dir: args[0], levels: 20, seed: 1, from: 5, to: 15, throttle: 4, nodeOnly: false };
  if (!o.dir) throw new Error('usage: sized.mjs WEB_BUILD_DIR [--levels N] [--seed S] [--sizes A-B] [--throttle R] [--node-only]');
  for (let i = 1; i < args.length; i++) {
    const a = args[i];
    if (a === '--levels') o.levels = Math.max(1, Number(args[++i]));
    else if (a === '--seed') o.seed = Number(args[++i]);
    else if (a === '--sizes') [o.from, o.to] = args[++i].split('-').map(Number);
    else if (a === '--throttle') o.throttle = Number(args[++i]);
    else if (a === '--node-only') o.nodeOnly = true;
    else throw new Error(`unknown option ${a}`);
  }
  return o;
}

function line(size, ms) {
  const failed = ms.some((t) => t < 0);
  const first = Math.abs(ms[0]);
  const s = ms.map(Math.abs).sort((a, b) => a - b);
  const f = (v) => v.toFixed(1).padStart(8);
  return `  ${String(size).padStart(2)}x${String(size).padEnd(2)} n=${String(s.length).padEnd(3)} first ${f(first)} ms` +
         `  median ${f(s[Math.floor(s.length / 2)])} ms  p90 ${f(s[Math.floor(s.length * 9 / 10)])} ms` +
         `  worst ${f(s[s.length - 1])} ms${failed ? '  (SOME FAILED)' : ''}`;
}

async function inNode(o, moduleFile) {
  // The wasm handed over as bytes: node's fetch cannot load a file path.
  const bench = await require(moduleFile)({ wasmBinary: readFileSync(moduleFile.replace(/\.js$/, '.wasm')) });
  console.log(`node ${process.version}:`);
  for (let size = o.from; size <= o.to; size++) {
    const ms = [];
    for (let i = 0; i < o.levels; i++)
      ms.push(bench.ccall('sizedBenchMs', 'number', ['number', 'number', 'number'], [size, o.seed, i]));
    console.log(line(size, ms));
  }
}

function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('which', [name]).toString().trim(); } catch (e) { /* next */ }
  }
  throw new Error('chromium is not on PATH');
}

async function inChromium(o, siteDir) {
  // playwright-core and the file server of the browser tests.
  const { chromium } = createRequire(path.join(here, '../../tests/web/package.json'))('playwright-core');
  const { serve } = await import(path.join(here, '../../tests/web/serve.mjs'));
  const server = await serve(siteDir);
  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.evaluate(async () => { await window.bench; });
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: o.throttle });
    console.log(`headless Chromium ${browser.version()}, CPU ${o.throttle}x slower:`);
    for (let size = o.from; size <= o.to; size++) {
      const ms = [];
      for (let i = 0; i < o.levels; i++)
        ms.push(await page.evaluate(async ([s, seed, k]) => (await window.bench).ccall(
          'sizedBenchMs', 'number', ['number', 'number', 'number'], [s, seed, k]), [size, o.seed, i]));
      console.log(line(size, ms));
    }
  } finally {
    await browser.close();
    server.close();
  }
}

const o = options();
const siteDir = path.resolve(o.dir, 'sized-bench');
console.log(`generateSized, endless levels 0..${o.levels - 1} of base seed ${o.seed}, one thread`);
await inNode(o, path.join(siteDir, 'brellows-sized-bench.js'));
if (!o.nodeOnly) await inChromium(o, siteDir);
