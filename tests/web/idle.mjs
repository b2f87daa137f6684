// Main-thread figures of the web build in headless Chromium as a phone
// (412x915 CSS px, device scale 2.6, touch), for the bench:
//   node idle.mjs SITE_DIR [TEST_SITE_DIR]
// The main menu at rest (its Play label pulsing) on SITE_DIR, and, on the
// test build (whose hooks find the buttons), the game screen at rest: the
// share of the main thread spent in tasks over 5 s, at full speed and with
// the CPU slowed four times, and the animation frames the page ran. A fresh
// save makes levels ahead in the background at the first visit: each page is
// visited once until that work is over, and measured on its second visit.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { serve } from './serve.mjs';

const chromiumPath = ['chromium', 'chromium-browser'].map((n) => {
  try { return execFileSync('which', [n]).toString().trim(); } catch (e) { return ''; }
}).find((p) => p);

async function measure(page, cdp, seconds) {
  const out = {};
  for (const rate of [1, 4]) {
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await page.waitForTimeout(1000);
    const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    // The test build also tells the frames its engine ran and drew.
    const counts = () => page.evaluate(() => {
      const t = window.Module && Module.brellowsTest;
      const st = t ? t.state() : null;
      return { rafs: window.__rafCount || 0, frames: st ? st.frames : -1, drawn: st ? st.drawn : -1 };
    });
    const c0 = await counts();
    const t0 = await task();
    await page.waitForTimeout(seconds * 1000);
    const t1 = await task();
    const c1 = await counts();
    out[rate] = { busy: (t1 - t0) / seconds * 100, fps: (c1.rafs - c0.rafs) / seconds,
                  engine: c0.frames < 0 ? '' : `, engine ${((c1.frames - c0.frames) / seconds).toFixed(1)} frames/s, ` +
                    `${((c1.drawn - c0.drawn) / seconds).toFixed(1)} drawn/s` };
  }
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  return out;
}

async function open(browser, site) {
  const server = await serve(site);
  const context = await browser.newContext({ viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.6,
                                             hasTouch: true, isMobile: true, serviceWorkers: 'block' });
  // Counts the animation frames the page's own main loop asked for.
  await context.addInitScript(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.__rafCount = 0;
    window.requestAnimationFrame = (f) => raf((t) => { window.__rafCount++; f(t); });
  });
  const page = await context.newPage();
  const shown = () => page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 60000 });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await shown();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  // While the level worker makes levels, the page's loop polls it on every
  // animation frame, and each level made is stored: the first visit's
  // background work is over once, for two spells of two seconds, the loop ran
  // fewer than 25 animation frames a second and no level was stored (two
  // minutes at most).
  const state = () => page.evaluate(() => {
    let kept = '';
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k.includes('levelsReady')) kept += k + (localStorage.getItem(k) || '').length + ';';
    }
    return { rafs: window.__rafCount || 0, kept };
  });
  const warm = Date.now();
  for (let last = await state(), calm = 0; calm < 2 && Date.now() - warm < 120000;) {
    await page.waitForTimeout(2000);
    const now = await state();
    calm = (now.rafs - last.rafs) / 2 < 25 && now.kept === last.kept ? calm + 1 : 0;
    last = now;
  }
  console.log(`web: first visit's background work over after ${((Date.now() - warm) / 1000).toFixed(0)} s`);
  await page.reload();
  await shown();
  return { server, context, page, cdp };
}

const show = (what, m) => console.log(`web ${what}: main thread busy ${m[1].busy.toFixed(1)} % at full speed ` +
  `(${m[1].fps.toFixed(0)} animation frames/s${m[1].engine}), ${m[4].busy.toFixed(1)} % with the CPU slowed 4x ` +
  `(${m[4].fps.toFixed(0)} animation frames/s${m[4].engine})`);

const [site, testSite] = process.argv.slice(2);
const browser = await chromium.launch({
  executablePath: chromiumPath,
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
         '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist'],
});
{
  const s = await open(browser, site);
  await s.page.waitForTimeout(4000);
  show('main menu at rest, Play pulsing (targets <= 2 % and <= 5 %)', await measure(s.page, s.cdp, 5));
  await s.context.close();
  s.server.close();
}
if (testSite) {
  const s = await open(browser, testSite);
  const tap = async (name, settle) => {
    await s.page.waitForFunction((n) => Module.brellowsTest.object(n).found, name, { timeout: 15000 });
    const o = await s.page.evaluate((n) => Module.brellowsTest.object(n), name);
    await s.page.touchscreen.tap(o.x / 2.6, o.y / 2.6);
    await s.page.waitForTimeout(settle);
  };
  await s.page.waitForTimeout(2000);
  await tap('btnStart', 1300);
  await tap('btneasy', 1900);
  await tap('level1', 4000);
  show('game screen at rest, test build (target <= 1 %, 0 frames/s)', await measure(s.page, s.cdp, 5));
  await s.context.close();
  s.server.close();
}
await browser.close();
