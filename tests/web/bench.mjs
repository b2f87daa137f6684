// Start-up figures of the site as a phone loads it (figures, not a test):
//   node bench.mjs SITE_DIR SITE_TEST_DIR [RUNS]
// Headless Chromium, phone context (412 x 915 CSS px, scale 2.6, touch), the
// site served gzipped by serve.mjs, a fresh browser context (cold HTTP cache)
// per run. "slow 4G" is 150 ms round trip, 1.6 Mbit/s down, 0.75 up; the CPU
// is slowed 4x. Each figure prints min / median / max over the runs.
//   cold (service worker blocked), release site:
//     loading screen    first contentful paint of the page
//     first frame       the game's first drawn frame
//     bytes before      bytes on the wire (headers too) of what the page had
//                       received by its first frame
//   cold, test site (same code plus the test hook, which tells where the
//   main menu's play button is and whether a tap slid the menu away):
//     menu answers      the first tap on "btnStart" that starts the slide,
//                       tapped as soon as the button exists, every ~100 ms
//   warm (service worker installed by an earlier visit), test site:
//     first frame, menu answers
//   first visit (service worker allowed, not throttled), release site:
//     bytes             everything the server sent until the worker controls
//                       the page and the network is quiet, against the
//                       site's own size as served (every file once, gzipped
//                       as the server sends it)
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve, COMPRESSIBLE } from './serve.mjs';

const [site, testSite, runsArg] = process.argv.slice(2);
if (!site || !testSite) {
  console.error('usage: node bench.mjs SITE_DIR SITE_TEST_DIR [RUNS]');
  process.exit(2);
}
const RUNS = Number(runsArg || 5);
const PHONE = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true };
const SLOW_4G = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 };

const browser = await chromium.launch({
  executablePath: execFileSync('which', ['chromium']).toString().trim(),
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
         '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist'],
});

async function served(dir) {
  let bytes = 0, last = Date.now();
  const server = await serve(dir, 0, { onServed: (u, n) => { bytes += n; last = Date.now(); } });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => server.close(),
    bytes: () => bytes,
    reset: () => { bytes = 0; },
    quietFor: async (ms) => { while (Date.now() - last < ms) await new Promise((r) => setTimeout(r, 100)); },
  };
}

async function throttle(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', SLOW_4G);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
}

const firstFrame = (page) =>
  page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 60000, polling: 50 })
    .then(() => page.evaluate(() => Module.brellowsFirstFrame));

// Taps the play button as soon as it is there until a tap slides the menu;
// the time of that tap, ms from navigation.
async function menuAnswers(page) {
  await page.waitForFunction(() => window.Module && Module.brellowsTest && Module.brellowsFirstFrame > 0, null,
                             { timeout: 60000, polling: 50 });
  for (let i = 0; i < 600; i++) {
    const o = await page.evaluate(() => Module.brellowsTest.object('btnStart'));
    if (o.found) {
      const t = await page.evaluate(() => performance.now());
      await page.touchscreen.tap(o.x / PHONE.deviceScaleFactor, o.y / PHONE.deviceScaleFactor);
      await page.waitForTimeout(60);
      const after = await page.evaluate(() => Module.brellowsTest.object('btnStart'));
      if (!after.found || Math.abs(after.x - o.x) > 10) return t;
    }
    await page.waitForTimeout(40);
  }
  throw new Error('the main menu never answered a tap');
}

async function cold(server) {
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  const page = await context.newPage();
  await throttle(page);
  await page.goto(server.url, { waitUntil: 'commit' });
  const frame = await firstFrame(page);
  const out = await page.evaluate((ff) => {
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    let bytes = performance.getEntriesByType('navigation')[0].transferSize;
    for (const r of performance.getEntriesByType('resource')) if (r.responseEnd <= ff) bytes += r.transferSize;
    return { loading: paint ? paint.startTime : NaN, bytes };
  }, frame);
  await context.close();
  return { ...out, frame };
}

async function coldTap(server) {
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  const page = await context.newPage();
  await throttle(page);
  await page.goto(server.url, { waitUntil: 'commit' });
  const answered = await menuAnswers(page);
  await context.close();
  return answered;
}

// The worker installed and in control, every late file fetched.
async function installed(page, server) {
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null,
                             { timeout: 60000, polling: 100 });
  await server.quietFor(1500);
}

async function warm(server) {
  const context = await browser.newContext({ ...PHONE });
  const first = await context.newPage();
  await first.goto(server.url);
  await installed(first, server);
  await first.close();
  const page = await context.newPage();
  await throttle(page);
  await page.goto(server.url, { waitUntil: 'commit' });
  const frame = await firstFrame(page);
  const answered = await menuAnswers(page);
  await context.close();
  return { frame, answered };
}

async function firstVisit(server) {
  const context = await browser.newContext({ ...PHONE });
  const page = await context.newPage();
  server.reset();
  await page.goto(server.url);
  await installed(page, server);
  const bytes = server.bytes();
  await context.close();
  return bytes;
}

// Every file of the site once, as serve.mjs sends it.
function siteSize(dir) {
  let total = 0;
  const walk = (d) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) walk(p);
      else {
        const data = fs.readFileSync(p);
        total += COMPRESSIBLE.has(path.extname(p)) ? zlib.gzipSync(data, { level: 9 }).length : data.length;
      }
    }
  };
  walk(dir);
  return total;
}

const stats = (v) => {
  const s = v.slice().sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
};
const row = (name, v, unit, scale = 1, digits = 0) => {
  const { min, median, max } = stats(v.map((x) => x * scale));
  console.log(`${name.padEnd(34)} ${median.toFixed(digits).padStart(8)} ${unit}  (min ${min.toFixed(digits)}, max ${max.toFixed(digits)})`);
};

const rel = await served(site);
const test = await served(testSite);
const c = [], taps = [], w = [], visits = [];
for (let i = 0; i < RUNS; i++) {
  c.push(await cold(rel));
  taps.push(await coldTap(test));
  w.push(await warm(test));
  visits.push(await firstVisit(rel));
}
const own = siteSize(site);
console.log(`site start-up, ${RUNS} runs, phone context, slow 4G + 4x CPU unless said`);
row('cold: loading screen', c.map((r) => r.loading), 'ms');
row('cold: first frame', c.map((r) => r.frame), 'ms');
row('cold: bytes before the first frame', c.map((r) => r.bytes), 'KB', 1 / 1000);
row('cold: menu answers a tap', taps, 'ms');
row('warm: first frame', w.map((r) => r.frame), 'ms');
row('warm: menu answers a tap', w.map((r) => r.answered), 'ms');
row('first visit: bytes (unthrottled)', visits, 'KB', 1 / 1000);
console.log(`${'site as served'.padEnd(34)} ${(own / 1000).toFixed(0).padStart(8)} KB`);
row('first visit / site', visits.map((b) => b / own), 'x', 1, 2);
rel.close();
test.close();
await browser.close();
