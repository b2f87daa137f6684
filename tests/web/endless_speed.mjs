// Speed of endless levels in the browser, with the CPU slowed 4x (CDP
// Emulation.setCPUThrottlingRate), on demand and not a test:
//   node endless_speed.mjs SITE_TEST_DIR [COUNT]
// Prints, for a new player (fresh storage) on a phone:
//   - press to board: the time from the tap on an endless side chip to its
//     board built, for 7x7, 10x10 and 15x15 — each on a fresh page, pressed as
//     soon as the level menu shows (levels made ahead since the page opened count,
//     as they do for a player);
//   - the level worker's time to make one level, per side (COUNT levels each,
//     default 6): the wait at Continue when nothing was made ahead. Whether the
//     slowdown reaches the worker is measured by a fixed loop run in the worker
//     with and without it, and printed.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { serve } from './serve.mjs';

const [site, countArg] = process.argv.slice(2);
const count = Number(countArg || 6);
const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: execFileSync('which', ['chromium']).toString().trim(),
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
         '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist'],
});
const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true,
                serviceWorkers: 'block' };

async function openSlowed() {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 60000 });
  return { context, page, cdp };
}

const tap = async (page, name) => {
  await page.waitForFunction((n) => Module.brellowsTest.object(n).found, name, { timeout: 30000 });
  const o = await page.evaluate((n) => Module.brellowsTest.object(n), name);
  await page.touchscreen.tap(o.x / 2.6, o.y / 2.6);
};

console.log('endless in the browser, CPU slowed 4x (headless Chromium, phone 412x915 @2.6)');
const builtWithin = (page, test, arg) => page.waitForFunction(test, arg, { timeout: 120000, polling: 10 });
{
  // The same press for a shipped level (easy 1, from the grid): the slide and the board's build alone.
  const { context, page } = await openSlowed();
  await page.waitForTimeout(1500);
  await tap(page, 'btnStart');
  await page.waitForTimeout(1500);
  await tap(page, 'btneasy');
  await page.waitForTimeout(2500);
  await tap(page, 'level1');
  const t0 = Date.now();
  await builtWithin(page, () => { const b = Module.brellowsTest.board(); return b && b.size > 0 && b.cells[0][0] >= 0; });
  console.log(`  press to board, shipped easy level 1 (for comparison): ${Date.now() - t0} ms`);
  await context.close();
}
for (const side of [7, 10, 15]) {
  const { context, page } = await openSlowed();
  await page.waitForTimeout(1500);
  await tap(page, 'btnStart');
  await page.waitForTimeout(1500);
  await tap(page, `endless${side}`);
  const t0 = Date.now();
  const atPress = await page.evaluate(() => Module.brellowsTest.sized());
  await builtWithin(page, () => Module.brellowsTest.sized().inPlayReady);
  const ready = Date.now() - t0;
  // Built: the board of that side, not waiting for its level.
  await builtWithin(page, (s) => {
    const z = Module.brellowsTest.sized(), b = Module.brellowsTest.board();
    return z.mode === 1 && z.side === s && !z.waiting && b && b.size === s && b.cells[0][0] >= 0;
  }, side);
  const ms = Date.now() - t0;
  console.log(`  press to board ${side}x${side}: ${ms} ms; its level ${atPress.inPlayReady ? 'made ahead before the press' : `made ${ready} ms after the press`}`);
  await context.close();
}

{
  const { context, page, cdp } = await openSlowed();
  // A fixed loop in a worker: its time slowed and not, to see whether the slowdown reaches workers.
  const loop = () => page.evaluate(() => new Promise((done) => {
    const src = 'onmessage=function(){var t=performance.now(),x=0;for(var i=0;i<3e7;i++)x+=i%7;postMessage(performance.now()-t)}';
    const w = new Worker(URL.createObjectURL(new Blob([src], { type: 'text/javascript' })));
    w.onmessage = (e) => { w.terminate(); done(e.data); };
    w.postMessage(0);
  }));
  const slowed = await loop();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  const plain = await loop();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  const ratio = slowed / plain;
  console.log(`  a fixed loop in a worker: ${slowed.toFixed(0)} ms slowed, ${plain.toFixed(0)} ms not (x${ratio.toFixed(1)})`);
  const scale = ratio < 2 ? 4 : 1;
  if (scale !== 1) console.log('  the slowdown does not reach workers: the worker figures below are multiplied by 4');
  const times = await page.evaluate(async ([n]) => {
    const w = new Worker(Module.jobsWorker); w.postMessage({ module: Module.jobsModule });
    let id = 0;
    const job = (input) => new Promise((done) => {
      const my = ++id;
      const t = performance.now();
      w.onmessage = (e) => { if (e.data.id === my) done({ ms: performance.now() - t, ok: e.data.ok && e.data.answer.length > 0 }); };
      w.postMessage({ id: my, name: 'generate', input });
    });
    await job('5 1');  // the module loads
    const out = {};
    for (let side = 5; side <= 15; side++) {
      out[side] = [];
      for (let i = 0; i < n; i++) out[side].push(await job(`${side} ${1000003 * side + 7919 * i}`));
    }
    w.terminate();
    return out;
  }, [count]);
  for (const [side, runs] of Object.entries(times)) {
    const ms = runs.map((r) => r.ms * scale).sort((a, b) => a - b);
    const failed = runs.filter((r) => !r.ok).length;
    console.log(`  worker ${side}x${side}: median ${ms[Math.floor(ms.length / 2)].toFixed(0)} ms, worst ${ms[ms.length - 1].toFixed(0)} ms` +
                ` (${runs.length} levels)${ms[ms.length - 1] <= 10000 ? '' : '  OVER 10 s'}${failed ? `  ${failed} NOT MADE` : ''}`);
  }
  await context.close();
}
await browser.close();
server.close();
