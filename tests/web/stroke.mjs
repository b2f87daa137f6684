// Frame figures of a stroke on the web build (figures, not a test):
//   node stroke.mjs TEST_SITE_DIR [RUNS]
// Headless Chromium as a phone (412 x 915 CSS px, scale 2.6, touch) on the
// test build, whose hooks build a level and tell where its cells are. The
// first 15 x 15 expert level is built, and one finger swipes its longest
// stored path at 60 touch samples a second, half a cell apart. What is
// measured is the time spent inside each animation frame callback (the
// game's frame: input, engine, drawing) from the touch going down until
// 300 ms after it lifts, with the CPU at full speed and slowed four times,
// on a fresh page each run. Prints each run, then min / median / max over
// the runs of the median, 95th percentile and worst frame.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { serve } from './serve.mjs';
import { along } from './along.mjs';

const [site, runsArg] = process.argv.slice(2);
if (!site) {
  console.error('usage: node stroke.mjs TEST_SITE_DIR [RUNS]');
  process.exit(2);
}
const RUNS = Number(runsArg || 5);
const PHONE = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true };
const LEVEL = [4, 34];  // difficulty, level: the first 15 x 15 expert level

const chromiumPath = ['chromium', 'chromium-browser'].map((n) => {
  try { return execFileSync('which', [n]).toString().trim(); } catch (e) { return ''; }
}).find((p) => p);


const sorted = (v) => v.slice().sort((a, b) => a - b);
const quantile = (v, q) => { const s = sorted(v); return s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : 0; };

async function run(browser, url, rate) {
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  // Times every animation frame callback while __measuring is set.
  await context.addInitScript(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.__frames = [];
    window.__measuring = false;
    window.requestAnimationFrame = (f) => raf((t) => {
      const t0 = performance.now();
      try { f(t); } finally { if (window.__measuring) window.__frames.push(performance.now() - t0); }
    });
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.brellowsTest && Module.brellowsFirstFrame > 0, null,
                             { timeout: 60000 });
  let board = null;
  for (let i = 0; i < 400 && !board; i++) {
    const r = await page.evaluate(([d, n]) => Module.brellowsTest.level(d, n), LEVEL);
    if (r < 0) throw new Error('the level cannot be built');
    if (r === 1) board = await page.evaluate(() => Module.brellowsTest.board());
    else await page.waitForTimeout(50);
  }
  if (!board) throw new Error('the level was not built');
  await page.waitForTimeout(2500);  // the screen slides in, the dots pop in
  const dpr = PHONE.deviceScaleFactor;
  const centre = (x, y) => board.cells[y * board.size + x].map((v) => v / dpr);
  const pitch = Math.hypot(...[0, 1].map((k) => centre(1, 0)[k] - centre(0, 0)[k]));
  const path = board.solution.reduce((a, b) => (b.length > a.length ? b : a));
  const corners = [];
  for (let i = 0; i < path.length; i += 2) corners.push(centre(path[i], path[i + 1]));
  const samples = along(corners, pitch / 2);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  await page.waitForTimeout(500);
  const touch = (type, p) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p[0], y: p[1] }] : [] });
  await page.evaluate(() => { window.__frames = []; window.__measuring = true; });
  await touch('touchStart', corners[0]);
  // On a clock: the browser coalesces what arrives within one of its frames.
  const every = 1000 / 60, t0 = performance.now(), sent = [];
  for (let i = 0; i < samples.length; i++) {
    const wait = t0 + every * (i + 1) - performance.now();
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
    sent.push(touch('touchMove', samples[i]));
  }
  await Promise.all(sent);
  await touch('touchEnd');
  await page.waitForTimeout(300);
  const frames = await page.evaluate(() => { window.__measuring = false; return window.__frames; });
  const after = await page.evaluate(() => Module.brellowsTest.board());
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await context.close();
  if (errors.length) throw new Error('page errors: ' + errors.join(' | '));
  return { frames, cells: path.length / 2, samples: samples.length, linked: after.linked };
}

const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: chromiumPath,
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
         '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist'],
});
const f = (v) => v.toFixed(2);
for (const rate of [1, 4]) {
  const med = [], p95 = [], worst = [];
  for (let i = 0; i < RUNS; i++) {
    const r = await run(browser, url, rate);
    med.push(quantile(r.frames, 0.5));
    p95.push(quantile(r.frames, 0.95));
    worst.push(Math.max(...r.frames));
    console.log(`  run ${i + 1}, CPU slowed ${rate}x: ${r.frames.length} frames, ${r.samples} samples over ${r.cells} ` +
                `cells (${r.linked} pairs linked after); ms in the frame callback: median ${f(med[i])}, ` +
                `95th percentile ${f(p95[i])}, worst ${f(worst[i])}`);
  }
  const mmm = (v) => { const s = sorted(v); return `${f(s[0])} / ${f(s[Math.floor(s.length / 2)])} / ${f(s[s.length - 1])}`; };
  const target = rate === 4 ? ' (targets: 95th percentile <= 8, worst <= 16)' : '';
  console.log(`web 15x15 stroke, CPU slowed ${rate}x, ms in the frame callback, min / median / max of ${RUNS} runs: ` +
              `median ${mmm(med)}; 95th percentile ${mmm(p95)}; worst ${mmm(worst)}${target}`);
}
await browser.close();
server.close();
