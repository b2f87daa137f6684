// Pictures of the game as a phone shows it, for a person to look at:
//   node look.mjs SITE_TEST_DIR OUT_DIR
// The loading screen half-way on a slow network and the first frame after it
// (the name must not move between them), a perfect first level and its star in the grid, the moves and the filling
// on the next, a 15 x 15 expert board drawn by touch with the colour-blind
// aid off and on, the end of easy, the Spanish house ads, upright and turned;
// for a new player, the daily card, the endless card, a 15 x 15 endless board
// half drawn and its level-complete panel, a daily won and its tick.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { serve } from './serve.mjs';

const [site, out] = process.argv.slice(2);
const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: execFileSync('which', ['chromium']).toString().trim(),
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
         '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist'],
});
const upright = { width: 412, height: 915 }, turned = { width: 915, height: 412 };
const context = await browser.newContext({ viewport: upright, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true,
                                           serviceWorkers: 'block' });
{
  // "slow 4G": the loading bar half-way, then the game's first frame under it.
  const loading = await context.newPage();
  const cdp0 = await context.newCDPSession(loading);
  await cdp0.send('Network.enable');
  await cdp0.send('Network.emulateNetworkConditions',
                  { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 });
  await loading.goto(url, { waitUntil: 'commit' });
  await loading.waitForFunction(() => parseFloat(document.getElementById('fill').style.width) >= 50, null,
                                { timeout: 60000, polling: 20 });
  await loading.screenshot({ path: `${out}/loading.png` });
  await loading.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 60000, polling: 20 });
  await loading.evaluate(() => { document.getElementById('splash').style.display = 'none'; });
  await loading.screenshot({ path: `${out}/first-frame.png` });
  await loading.close();
}
const page = await context.newPage();
const ready = () => page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 20000 });
await page.goto(url);
await ready();
const dpr = 2.6;
const obj = (n) => page.evaluate((x) => Module.brellowsTest.object(x), n);
const tap = async (n, settle = 500) => {
  await page.waitForFunction((x) => Module.brellowsTest.object(x).found, n, { timeout: 15000 });
  const o = await obj(n);
  await page.touchscreen.tap(o.x / dpr, o.y / dpr);
  await page.waitForTimeout(settle);
};
const cdp = await context.newCDPSession(page);
const stroke = async (points) => {
  const pt = (p) => [{ x: p[0], y: p[1], id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: pt(points[0]) });
  for (const p of points.slice(1)) {
    await page.waitForTimeout(30);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: pt(p) });
  }
  await page.waitForTimeout(30);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
};
const level = async (d, n) => {
  for (let i = 0; i < 200; i++) {
    if ((await page.evaluate(([a, b]) => Module.brellowsTest.level(a, b), [d, n])) === 1)
      return page.evaluate(() => Module.brellowsTest.board());
    await page.waitForTimeout(50);
  }
  throw new Error('no level');
};
// Every pair but the last drawn along its stored path, by touch.
const drawAll = async (board, leave = 1) => {
  const c = (x, y) => board.cells[y * board.size + x].map((v) => v / dpr);
  for (const path of board.solution.slice(0, board.solution.length - leave)) {
    const pts = [];
    for (let i = 0; i < path.length; i += 2) pts.push(c(path[i], path[i + 1]));
    await stroke(pts);
  }
};
const both = async (name) => {
  await page.screenshot({ path: `${out}/${name}.png` });
  await page.setViewportSize(turned);
  await page.waitForTimeout(600);
  await page.screenshot({ path: `${out}/${name}-turned.png` });
  await page.setViewportSize(upright);
  await page.waitForTimeout(600);
};

// A perfect first level by taps and strokes, then its star in the grid.
await page.waitForTimeout(1500);
await tap('btnStart', 1300);
await tap('btneasy', 1900);
await tap('level1', 1600);
let board = await page.evaluate(() => Module.brellowsTest.board());
await drawAll(board, 0);
await page.waitForTimeout(3200);
await page.screenshot({ path: `${out}/perfect.png` });
await tap('btnConti', 1600);
// Level 2 with one pair drawn: the moves, the filling, undo and redo.
board = await page.evaluate(() => Module.brellowsTest.board());
await drawAll(board, board.solution.length - 1);
await page.waitForTimeout(400);
await page.screenshot({ path: `${out}/moves.png` });
await tap('btnGameBack', 1200);
await page.screenshot({ path: `${out}/grid-star.png` });

board = await level(4, 34);
await page.waitForTimeout(1500);
await drawAll(board);
await page.waitForTimeout(500);
await both('expert-aid-off');

await page.reload();
await ready();
await page.waitForTimeout(1500);
await tap('btnConfig', 700);
await tap('ToggleColorBlind', 300);
await tap('btnSpanish', 300);
await page.screenshot({ path: `${out}/settings-es.png` });
await tap('btnCloseConfig', 600);
board = await level(4, 34);
await page.waitForTimeout(1500);
await drawAll(board);
await page.waitForTimeout(500);
await both('expert-aid-on');

// The end of easy, by touch.
board = await level(0, 99);
await page.waitForTimeout(1500);
await drawAll(board, 0);
await page.waitForTimeout(3200);
await both('end-of-easy');

// The Spanish house ads: the banner on level 2, then the rewarded video.
await tap('btnConti', 1500);
await page.screenshot({ path: `${out}/banner-es.png` });
board = await level(4, 34);
await page.waitForTimeout(1500);
for (let k = 0; k < 4; k++) {  // three hints spent, then the video
  await tap('btnTip', 700);
  await tap('btnYes', 900);
}
await page.waitForTimeout(800);
await both('rewarded-es');

// Endless and daily, a new player on a page of their own.
{
  const fresh = await browser.newContext({ viewport: upright, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true,
                                           serviceWorkers: 'block' });
  const p2 = await fresh.newPage();
  await p2.goto(url);
  await p2.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 20000 });
  const tap2 = async (n, settle = 500) => {
    await p2.waitForFunction((x) => Module.brellowsTest.object(x).found, n, { timeout: 15000 });
    const o = await p2.evaluate((x) => Module.brellowsTest.object(x), n);
    await p2.touchscreen.tap(o.x / dpr, o.y / dpr);
    await p2.waitForTimeout(settle);
  };
  const cdp2 = await fresh.newCDPSession(p2);
  const draw2 = async (b, pairs) => {
    const c = (x, y) => b.cells[y * b.size + x].map((v) => v / dpr);
    for (const path of b.solution.slice(0, pairs)) {
      const pts = [];
      for (let i = 0; i < path.length; i += 2) pts.push(c(path[i], path[i + 1]));
      await cdp2.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: pts[0][0], y: pts[0][1], id: 1 }] });
      for (const q of pts.slice(1)) {
        await p2.waitForTimeout(30);
        await cdp2.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: q[0], y: q[1], id: 1 }] });
      }
      await cdp2.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await p2.waitForTimeout(100);
    }
  };
  const built = async (mode, side) => {
    await p2.waitForFunction(([m, s]) => {
      const z = Module.brellowsTest.sized(), b = Module.brellowsTest.board();
      return z.mode === m && z.side === s && !z.waiting && b && b.size === s;
    }, [mode, side], { timeout: 120000 });
    await p2.waitForTimeout(1200);
    return p2.evaluate(() => Module.brellowsTest.board());
  };
  const both2 = async (name) => {
    await p2.screenshot({ path: `${out}/${name}.png` });
    await p2.setViewportSize(turned);
    await p2.waitForTimeout(600);
    await p2.screenshot({ path: `${out}/${name}-turned.png` });
    await p2.setViewportSize(upright);
    await p2.waitForTimeout(600);
  };
  await p2.waitForTimeout(1500);
  await both2('daily-card');
  await tap2('btnStart', 1800);
  await both2('endless-card');
  await tap2('endless15', 300);
  let b = await built(1, 15);
  await draw2(b, Math.ceil(b.solution.length / 2));
  await both2('endless-15');
  await draw2(b, b.solution.length);
  await p2.waitForFunction(() => Module.brellowsTest.object('completeTitle').found, null, { timeout: 20000 });
  await p2.waitForTimeout(900);
  await both2('endless-15-complete');
  await tap2('btnConti', 300);
  await p2.waitForFunction(() => Module.brellowsTest.sized().index === 1, null, { timeout: 20000 });
  b = await built(1, 15);
  await both2('endless-15-next');
  await tap2('btnGameBack', 1500);
  await tap2('btnLevelBack', 1500);
  await tap2('daily1', 300);
  b = await built(2, 10);
  await draw2(b, b.solution.length);
  await p2.waitForTimeout(3200);
  await tap2('btnBack', 1800);
  await both2('daily-solved');
  await fresh.close();
}
await browser.close();
server.close();
