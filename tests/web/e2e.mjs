// Browser tests of the web build: headless Chromium (Debian's, through
// playwright-core) on the site served from 127.0.0.1.
//   node e2e.mjs SITE_TEST_DIR [SITE_DIR]    run the tests
//   node e2e.mjs --bench SITE_DIR            print load-to-first-frame ms
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { serve } from './serve.mjs';
import { along } from './along.mjs';

function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('which', [name]).toString().trim(); } catch (e) { /* next */ }
  }
  throw new Error('chromium is not on PATH');
}

async function launch() {
  return chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
           '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist'],
  });
}

async function openPage(browser, url, opts = {}) {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1,
                                             hasTouch: true, ...opts });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 20000 });
  return { context, page, errors };
}

const results = [];
async function test(name, fn) {
  // BRELLOWS_WEB_ONLY=TEXT runs only the tests whose name holds TEXT.
  if (process.env.BRELLOWS_WEB_ONLY && !name.includes(process.env.BRELLOWS_WEB_ONLY)) return;
  try {
    await fn();
    results.push([name, null]);
    console.log(`ok   ${name}`);
  } catch (e) {
    results.push([name, e]);
    console.log(`FAIL ${name}\n     ${String(e && e.stack || e).split('\n').slice(0, 4).join('\n     ')}`);
  }
}
function check(cond, msg) { if (!cond) throw new Error(msg); }

const state = (page) => page.evaluate(() => Module.brellowsTest.state());
const near = (a, b, tol = 14) => [16, 8, 0].every((s) => Math.abs(((a >> s) & 255) - ((b >> s) & 255)) <= tol);
const hex = (v) => '#' + (v >>> 0).toString(16).padStart(6, '0');

// The game's objects on a page of the game: where they are drawn, and a tap on them.
async function menuHelpers(page) {
  const dpr = await page.evaluate(() => window.devicePixelRatio);
  const obj = (name) => page.evaluate((n) => Module.brellowsTest.object(n), name);
  const until = async (name, timeout = 15000) => {
    await page.waitForFunction((n) => Module.brellowsTest.object(n).found, name, { timeout });
    return obj(name);
  };
  const css = (o) => ({ x: o.x / dpr, y: o.y / dpr });
  // A tap waits until its target rests inside the view: a screen that is
  // still sliding in would take the tap at a place it is about to leave.
  const resting = async (name, timeout = 15000) => {
    let last = await until(name, timeout);
    const end = Date.now() + timeout;
    for (;;) {
      await page.waitForTimeout(60);
      const o = await obj(name);
      const { fbWidth, fbHeight } = await state(page);
      const inside = o.found && o.x >= 0 && o.y >= 0 && o.x < fbWidth && o.y < fbHeight;
      if (inside && last.found && o.x === last.x && o.y === last.y) return o;
      if (Date.now() > end) throw new Error(`${name} never came to rest in view (last at ${o.x}, ${o.y})`);
      last = o;
    }
  };
  const tapOn = async (name, settle = 400) => {
    const o = await resting(name);
    const p = css(o);
    await page.touchscreen.tap(p.x, p.y);
    await page.waitForTimeout(settle);
  };
  // One finger through CSS points {x, y}, a touch sample every `gap` ms.
  let cdp = null;
  const drag = async (points, gap = 40) => {
    cdp = cdp || await page.context().newCDPSession(page);
    const pt = (p) => [{ x: p.x, y: p.y, id: 1 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: pt(points[0]) });
    for (const p of points.slice(1)) {
      await page.waitForTimeout(gap);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: pt(p) });
    }
    await page.waitForTimeout(gap);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  };
  return { dpr, obj, until, css, tapOn, drag };
}

async function bench(site) {
  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launch();
  const runs = [];
  const stages = {};  // start-up stage -> ms from navigation, per run
  for (let i = 0; i < 5; i++) {
    const { context, page } = await openPage(browser, url, { serviceWorkers: 'block' });
    runs.push(await page.evaluate(() => Module.brellowsFirstFrame));
    const marks = await page.evaluate(() => {
      const out = [];
      for (const r of performance.getEntriesByType('resource')) out.push([r.name.split('/').pop() + '-loaded', r.responseEnd]);
      for (const m of performance.getEntriesByType('mark'))
        if (m.name.startsWith('brellows-')) out.push([m.name.slice(9), m.startTime]);
      return out;
    });
    for (const [k, t] of marks) (stages[k] = stages[k] || []).push(t);
    await context.close();
  }
  await browser.close();
  server.close();
  const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
  runs.sort((a, b) => a - b);
  console.log(`web load-to-first-frame ms (median of 5, headless Chromium): ${runs[2].toFixed(0)}` +
              ` (min ${runs[0].toFixed(0)}, max ${runs[4].toFixed(0)})`);
  const order = Object.keys(stages).sort((a, b) => median(stages[a]) - median(stages[b]));
  console.log('  stages, ms from navigation (median): ' +
              order.map((k) => `${k} ${median(stages[k]).toFixed(0)}`).join(' '));
}

async function main() {
  const args = process.argv.slice(2);
  if (args[0] === '--bench') return bench(args[1]);
  const [testSite, site] = args;
  const server = await serve(testSite);
  const url = `http://127.0.0.1:${server.address().port}/?scene=DrawableTest`;
  const gameUrl = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launch();

  await test('page loads without console errors and draws the test scene', async () => {
    const { context, page, errors } = await openPage(browser, url);
    const st = await state(page);
    check(st.fbWidth === 540 && st.fbHeight === 960, `framebuffer ${st.fbWidth}x${st.fbHeight}`);
    check(st.drawn >= 1 && st.drawCalls >= 1 && st.quads > 50, `drawn ${st.drawn}, quads ${st.quads}`);
    const bad = [];
    for (const p of st.probes) {
      const got = await page.evaluate(([x, y]) => Module.brellowsTest.pixel(x, y), [p.x, p.y]);
      if (!near(got, p.rgb)) bad.push(`${p.what} at ${p.x},${p.y}: ${hex(got)}, expected ${hex(p.rgb)}`);
    }
    check(bad.length === 0, bad.join('; '));
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    await context.close();
  });

  await test('the OGG sounds are decoded by the browser and reach OpenAL at their length', async () => {
    const { context, page, errors } = await openPage(browser, gameUrl);
    const { tapOn } = await menuHelpers(page);
    await page.waitForTimeout(1500);
    await tapOn('btnStart', 1300);  // a click, over the menu's music
    // OpenAL's buffers that hold sound, read by the hook inside the game's
    // code (its JS glue may be closure-compiled, which renames AL).
    const filled = () => Module.brellowsTest.soundBuffers();
    await page.waitForFunction(`(${filled})().length >= 2`, null, { timeout: 10000 });
    const buffers = await page.evaluate(`(${filled})()`);
    // The music runs 32 s, the click a fraction of one.
    check(buffers.some((b) => b.seconds > 30 && b.seconds < 34), 'no music buffer: ' + JSON.stringify(buffers));
    check(buffers.some((b) => b.seconds < 1), 'no click buffer: ' + JSON.stringify(buffers));
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    await context.close();
  });

  await test('a touch tap and a mouse click reach the cell under them', async () => {
    const { context, page, errors } = await openPage(browser, url);
    const probes = (await state(page)).probes;
    const at = (what) => probes.find((p) => p.what === what);
    const a = at('cell 2,2'), b = at('cell 3,1');
    await page.touchscreen.tap(a.x, a.y);
    await page.waitForFunction(() => Module.brellowsTest.state().releases >= 1);
    await page.waitForTimeout(150);  // an emulated mouse press would land by now
    let st = await state(page);
    check(st.presses === 1 && st.lastPressed === 'BG_2_2', `after the tap: ${st.presses} presses, ${st.lastPressed}`);
    await page.mouse.click(b.x, b.y);
    await page.waitForFunction(() => Module.brellowsTest.state().releases >= 2);
    st = await state(page);
    check(st.presses === 2 && st.lastPressed === 'BG_3_1', `after the click: ${st.presses} presses, ${st.lastPressed}`);
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    await context.close();
  });

  await test('?editor opens the level editor and a mouse stroke colours its cells', async () => {
    const { context, page, errors } = await openPage(browser, url.replace('?scene=DrawableTest', '?editor'));
    // 540 × 960 pixels show the 1080 × 1920 screen: the 5 × 5 grid's cells are
    // 92 pixels, the first centred at (86, 464); "check" sits at (205, 800).
    await page.mouse.move(86, 464);
    await page.mouse.down();
    for (const x of [178, 270]) {
      await page.mouse.move(x, 464, { steps: 4 });
      await page.waitForTimeout(50);
    }
    await page.mouse.up();
    await page.waitForTimeout(200);
    const middle = await page.evaluate(() => Module.brellowsTest.pixel(178, 464));
    check(near(middle, 0xff0000), `the stroke's middle cell is ${hex(middle)}`);
    await page.mouse.click(205, 800);
    await page.waitForTimeout(300);
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    await context.close();
  });

  await test('a second finger is ignored while the first is down', async () => {
    const { context, page } = await openPage(browser, url);
    const probes = (await state(page)).probes;
    const a = probes.find((p) => p.what === 'cell 0,2'), b = probes.find((p) => p.what === 'cell 4,2');
    const cdp = await context.newCDPSession(page);
    const pt = (p, id) => ({ x: p.x, y: p.y, id });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [pt(a, 1)] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [pt(a, 1), pt(b, 2)] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [pt(a, 1)] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForFunction(() => Module.brellowsTest.state().releases >= 1);
    await page.waitForTimeout(100);
    const st = await state(page);
    check(st.presses === 1 && st.lastPressed === 'BG_0_2' && st.releases === 1,
          `${st.presses} presses, ${st.releases} releases, last ${st.lastPressed}`);
    await context.close();
  });

  await test('a wide window keeps the portrait screen, letterboxed', async () => {
    const { context, page } = await openPage(browser, url, { viewport: { width: 900, height: 600 } });
    const st = await state(page);
    check(st.screenHeight === 1920, `logical height ${st.screenHeight}`);
    const cell = st.probes.find((p) => p.what === 'cell 2,2');
    check(Math.abs(cell.x - 450) <= 2, `board centre at x ${cell.x}`);
    const got = await page.evaluate(([x, y]) => Module.brellowsTest.pixel(x, y), [cell.x, cell.y]);
    check(near(got, cell.rgb), `cell 2,2 ${hex(got)}`);
    const bar = await page.evaluate(() => Module.brellowsTest.pixel(20, 300));
    check(near(bar, 0x0B0E1C, 4), `side bar ${hex(bar)}`);
    await context.close();
  });

  // A phone: 412 x 915 CSS px at 2.6 device pixels each, touch.
  const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.6, isMobile: true };
  const playLevel = async (page, d, n) => {
    for (let i = 0; i < 200; i++) {
      const r = await page.evaluate(([a, b]) => Module.brellowsTest.level(a, b), [d, n]);
      check(r >= 0, `level ${d} ${n} cannot be built`);
      if (r === 1) return page.evaluate(() => Module.brellowsTest.board());
      await page.waitForTimeout(50);
    }
    throw new Error(`level ${d} ${n} was not built`);
  };

  // The first 15 x 15 expert level's stored solution swiped pair by pair at
  // `speed` CSS px/s with a touch sample every `every` ms; at 3,000 px/s and
  // 60 samples a second each sample lands about two cells past the last.
  const swipes = [
    ['2,500 px/s, a sample every 8 ms', 2500, 8],
    ['3,000 px/s, 60 samples a second', 3000, 1000 / 60],
    ['6,000 px/s, 120 samples a second', 6000, 1000 / 120],
  ];
  for (const [what, speed, every] of swipes) {
    await test(`a fast swipe (${what}) links every pair of a 15x15 solution`, async () => {
      const { context, page, errors } = await openPage(browser, gameUrl, phone);
      const board = await playLevel(page, 4, 34);
      check(board.size === 15 && board.pairs === board.solution.length, `board ${board.size}, ${board.pairs} pairs`);
      await page.waitForTimeout(600);  // the dots pop in
      const dpr = phone.deviceScaleFactor;
      const centre = (x, y) => board.cells[y * board.size + x].map((v) => v / dpr);
      const pitch = Math.hypot(...[0, 1].map((k) => centre(1, 0)[k] - centre(0, 0)[k]));
      const cdp = await context.newCDPSession(page);
      const touch = (type, p) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p[0], y: p[1] }] : [] });
      let count = 0;
      for (const path of board.solution) {
        const corners = [];
        for (let i = 0; i < path.length; i += 2) corners.push(centre(path[i], path[i + 1]));
        const samples = along(corners, speed * every / 1000);
        count += samples.length;
        await touch('touchStart', corners[0]);
        // Sent on a clock, not one at a time: the browser coalesces what
        // arrives within one of its 60 Hz frames.
        const t0 = performance.now(), sent = [];
        for (let i = 0; i < samples.length; i++) {
          const wait = t0 + every * (i + 1) - performance.now();
          if (wait > 0) await new Promise((r) => setTimeout(r, wait));
          sent.push(touch('touchMove', samples[i]));
        }
        await Promise.all(sent);
        await touch('touchEnd');
        await page.waitForTimeout(40);
      }
      await page.waitForTimeout(100);
      const after = await page.evaluate(() => Module.brellowsTest.board());
      console.log(`     ${count} samples, ${(speed * every / 1000 / pitch).toFixed(2)} cells apart; ` +
                  `${after.linked} of ${after.pairs} pairs linked`);
      check(after.linked === after.pairs, `${after.linked} of ${after.pairs} pairs linked`);
      check(errors.length === 0, 'console errors: ' + errors.join(' | '));
      await context.close();
    });
  }

  // A level won through the test hook: built at once, its stored solution
  // stroked by touch; done once its completion is in storage.
  const winLevel = async (page, d, n) => {
    const board = await playLevel(page, d, n);
    await page.waitForTimeout(600);  // the dots pop in
    const centre = (x, y) => board.cells[y * board.size + x].map((v) => v / phone.deviceScaleFactor);
    const cdp = await page.context().newCDPSession(page);
    const touch = (type, p) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p[0], y: p[1] }] : [] });
    for (const path of board.solution) {
      await touch('touchStart', centre(path[0], path[1]));
      for (let i = 2; i < path.length; i += 2) {
        await page.waitForTimeout(30);
        await touch('touchMove', centre(path[i], path[i + 1]));
      }
      await page.waitForTimeout(30);
      await touch('touchEnd');
      await page.waitForTimeout(60);
    }
    await cdp.detach();
  };
  const storedKey = (page, key) => page.evaluate((k) => localStorage.getItem('brellows.' + k), key);
  const waitStored = (page, key, value, timeout = 8000) =>
    page.waitForFunction(([k, v]) => localStorage.getItem('brellows.' + k) === v, [key, value], { timeout });

  // Two tabs of one browser on one storage: B wins Easy 1-3 and is closed,
  // then A, open all along, wins Easy 1. Nothing B won is lost.
  await test('two tabs on one storage keep each other\'s wins', async () => {
    const context = await browser.newContext({ ...phone, hasTouch: true, serviceWorkers: 'block' });
    const open = async () => {
      const page = await context.newPage();
      const errors = [];
      page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
      page.on('pageerror', (e) => errors.push(String(e)));
      await page.goto(gameUrl);
      await page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 20000 });
      return { page, errors };
    };
    const a = await open(), b = await open();
    for (let n = 0; n < 3; n++) {
      await winLevel(b.page, 0, n);
      await waitStored(b.page, `brellow_0_${n}`, 'i:1');
    }
    check(await storedKey(b.page, 'levelPassed0') === 'i:3', `levelPassed0 after B: ${await storedKey(b.page, 'levelPassed0')}`);
    await b.page.close({ runBeforeUnload: true });
    await winLevel(a.page, 0, 0);
    await waitStored(a.page, 'levelPassed', 'i:1');
    await a.page.waitForTimeout(300);
    const kept = {};
    for (const k of ['brellow_0_0', 'brellow_0_1', 'brellow_0_2', 'levelPassed0']) kept[k] = await storedKey(a.page, k);
    check(kept.brellow_0_0 === 'i:1' && kept.brellow_0_1 === 'i:1' && kept.brellow_0_2 === 'i:1' &&
          kept.levelPassed0 === 'i:3', 'after A: ' + JSON.stringify(kept));
    check(a.errors.length === 0 && b.errors.length === 0, 'console errors: ' + [...a.errors, ...b.errors].join(' | '));
    await context.close();
  });

  // Storage full (other keys filled it): the win is not lost but kept in
  // memory, the game screen says it cannot be saved, and once there is room
  // again the next frame's retry stores it and the line goes.
  await test('a win on full storage is said on the screen and stored once there is room', async () => {
    const { context, page, errors } = await openPage(browser, gameUrl, { ...phone, hasTouch: true, serviceWorkers: 'block' });
    const filled = await page.evaluate(() => {
      let n = 0;
      for (let size = 1 << 20; size >= 1; size >>= 1) {
        const chunk = 'x'.repeat(size);
        for (;;) {
          try { localStorage.setItem('filler' + n, chunk); n++; } catch (e) { break; }
        }
      }
      return n;
    });
    check(filled > 0, 'storage not filled');
    await winLevel(page, 0, 0);
    const line = await page.waitForFunction(() => Module.brellowsTest.object('lb_cannotSave').found, null, { timeout: 8000 })
      .then(() => true, () => false);
    check(line, 'no line saying progress cannot be saved');
    check(await storedKey(page, 'brellow_0_0') === null, 'stored on full storage');
    await page.evaluate(() => { for (const k of Object.keys(localStorage)) if (k.startsWith('filler')) localStorage.removeItem(k); });
    await waitStored(page, 'brellow_0_0', 'i:1');
    check(await storedKey(page, 'levelPassed0') === 'i:1', `levelPassed0 ${await storedKey(page, 'levelPassed0')}`);
    const gone = await page.waitForFunction(() => !Module.brellowsTest.object('lb_cannotSave').found, null, { timeout: 8000 })
      .then(() => true, () => false);
    check(gone, 'the line stays once saved');
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    await context.close();
  });

  await test('rotations and resizes re-fit the game screen and a stroke in progress goes on', async () => {
    const { context, page, errors } = await openPage(browser, gameUrl, { viewport: { width: 412, height: 915 } });
    const hook = (fn, arg) => page.evaluate(([f, a]) => Module.brellowsTest[f](a), [fn, arg]);
    await page.waitForFunction(() => Module.brellowsTest.level(0, 0) === 1);
    await page.waitForTimeout(1200);  // the dots pop in
    await page.waitForFunction(() => { const l = Module.brellowsTest.current(); return l && l.paths.length > 0; });
    const level = await hook('current');
    const path = level.paths.reduce((a, b) => (b.length > a.length ? b : a));
    const cellName = ([x, y]) => `BG_${x}_${y}`;
    const dpr = await page.evaluate(() => window.devicePixelRatio);
    const centre = async (c) => {
      const b = await hook('sprite', cellName(c));
      return { x: (b.x0 + b.x1) / 2 / dpr, y: (b.y0 + b.y1) / 2 / dpr };
    };
    // The segment a step draws: on the cell it leaves, towards the next one.
    const segment = ([x, y], [nx, ny]) =>
      (nx > x ? 'Line_Right_' : nx < x ? 'Line_Left' : ny > y ? 'Line_Up_' : 'Line_Down_') + `${x}_${y}`;
    const cdp = await context.newCDPSession(page);
    const touch = async (type, p) =>
      cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
    const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

    await touch('touchStart', await centre(path[0]));
    await frames();
    const sizes = [[915, 412], [412, 915], [412, 1100], [412, 700], [1280, 720], [412, 915]];
    let next = 1;
    for (const [w, h] of sizes) {
      await page.setViewportSize({ width: w, height: h });
      await page.waitForFunction(([fw, fh]) => {
        const st = Module.brellowsTest.state();
        return st.fbWidth === fw && st.fbHeight === fh;
      }, [Math.round(w * dpr), Math.round(h * dpr)]);
      await frames();
      const W = w * dpr, H = h * dpr, at = `${w}x${h}`;
      // The board's frame and both bars: on the window, centred across it.
      const frame = await hook('sprite', 'Frame');
      check(frame.x0 >= 0 && frame.x1 <= W && frame.y0 >= 0 && frame.y1 <= H,
            `${at}: frame ${JSON.stringify(frame)} off the window`);
      check(Math.abs((frame.x0 + frame.x1) / 2 - W / 2) <= 2, `${at}: frame centred at ${(frame.x0 + frame.x1) / 2}`);
      for (const name of ['btnGameBack', 'btnTip', 'btnRetry']) {
        const b = await hook('sprite', name);
        check(b.x0 >= 0 && b.x1 <= W && b.y0 >= 0 && b.y1 <= H, `${at}: ${name} ${JSON.stringify(b)} off the window`);
      }
      // The background reaches both edges of the window: no bars.
      for (const [x, y] of [[1, H / 2], [W - 2, H / 2], [1, 4], [W - 2, H - 4]]) {
        const got = await page.evaluate(([px, py]) => Module.brellowsTest.pixel(px, py), [Math.round(x), Math.round(y)]);
        check(near(got, 0x161A34, 10), `${at}: ${hex(got)} at ${Math.round(x)},${Math.round(y)}`);
      }
      // The stroke goes on to the next cell, where the cell now is.
      if (next < path.length) {
        await touch('touchMove', await centre(path[next]));
        await frames();
        const seg = await hook('sprite', segment(path[next - 1], path[next]));
        check(seg && seg.alpha > 0.5, `${at}: step to ${path[next]} drew nothing`);
        next += 1;
      }
    }
    while (next < path.length) {
      await touch('touchMove', await centre(path[next++]));
      await frames();
    }
    await touch('touchEnd');
    await page.waitForFunction(() => Module.brellowsTest.current().linked >= 1);
    // A fresh stroke after the rotations links another pair.
    const other = level.paths.find((p) => p !== path);
    await touch('touchStart', await centre(other[0]));
    await frames();
    for (const c of other.slice(1)) {
      await touch('touchMove', await centre(c));
      await frames();
    }
    await touch('touchEnd');
    await page.waitForFunction(() => Module.brellowsTest.current().linked >= 2);
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    await context.close();
  });

  // A new player on a phone: the main menu, Play, Easy, level 1 solved with
  // touch drags, the level-complete panel, level 2, back to the grid (level 1
  // green, level 2 white), a page swipe, Spanish and the music off; after a
  // reload the progress and the settings are still there.
  await test('a new player plays level 1 by touch on a phone and finds it kept after a reload', async () => {
    const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true,
                    serviceWorkers: 'block' };
    const { context, page, errors } = await openPage(browser, gameUrl, phone);
    const { dpr, obj, until, css, tapOn, drag } = await menuHelpers(page);
    const pixelAt = (o, dx = 0, dy = 0) => page.evaluate(([x, y]) => Module.brellowsTest.pixel(x, y), [o.x + dx, o.y + dy]);
    // A level button's tint, sampled inside its corner, clear of the number.
    const tint = async (name) => pixelAt(await obj(name), -55, -55);
    // Pictures of the way, when BRELLOWS_WEB_SHOTS names a folder.
    const shot = async (name) => {
      if (process.env.BRELLOWS_WEB_SHOTS) await page.screenshot({ path: `${process.env.BRELLOWS_WEB_SHOTS}/${name}.png` });
    };
    // A stored preference's value ("i:1" holds the int 1, "s:..." a string).
    const stored = async (key) => {
      const v = await page.evaluate((k) => localStorage.getItem('brellows.' + k), key);
      return v === null ? null : v.slice(2);
    };

    await page.waitForTimeout(1500);  // the main menu's buttons pop in
    await shot('menu');
    await tapOn('btnStart', 1300);
    await tapOn('btneasy', 1900);
    await shot('grid');
    check(near(await tint('level1'), 0xFFFFFF, 20), `level 1 before: ${hex(await tint('level1'))}`);
    check(near(await tint('level2'), 0x535D69, 20), `level 2 before: ${hex(await tint('level2'))}`);

    await tapOn('level1', 900);
    const level = JSON.parse(readFileSync(new URL('../../assets/brellows/0.txt', import.meta.url), 'utf8').split('\n')[0]);
    for (const pair of level.l) {
      const cells = [];
      for (const c of pair.v) cells.push(css(await obj(`BG_${c.x}_${c.y}`)));
      await drag(cells);
      await page.waitForTimeout(150);
      if (pair === level.l[1]) await shot('play');
    }
    const title = await until('completeTitle', 20000);
    await page.waitForTimeout(900);  // the panel's opening
    await shot('complete');
    const body = await obj('bg');
    // The card beside the star of a perfect win (three strokes, every cell filled).
    const card = [Math.round(-140 * dpr), Math.round(-120 * dpr)];
    check(near(await pixelAt(body, ...card), 0x1C2242, 16), `panel card ${hex(await pixelAt(body, ...card))}`);
    check((await obj('winStar')).found, 'no star for a perfect win');
    check(title.found, 'no level-complete panel');
    check(await stored('levelPassed0') === '1', `levelPassed0 = ${await stored('levelPassed0')}`);

    await tapOn('btnConti', 1000);
    await tapOn('btnGameBack', 900);
    check(near(await tint('level1'), 0x6AB04D, 20), `level 1 after: ${hex(await tint('level1'))}`);
    check(near(await tint('level2'), 0xFFFFFF, 20), `level 2 after: ${hex(await tint('level2'))}`);

    // A swipe turns the page and starts no level; one back again.
    const a = css(await obj('level13'));
    await drag([a, { x: a.x - 60, y: a.y }, { x: a.x - 120, y: a.y }, { x: a.x - 180, y: a.y }]);
    await page.waitForTimeout(700);
    const p26 = await obj('level26'), p1 = await obj('level1'), fbWidth = (await state(page)).fbWidth;
    check(p26.x > 0 && p26.x < fbWidth && (p1.x < 0 || p1.x > fbWidth), `page 2 not shown: levels 1, 26 at ${p1.x}, ${p26.x}`);
    check((await obj('all_level')).found && !(await obj('completeTitle')).found, 'the swipe started a level');
    await drag([a, { x: a.x + 60, y: a.y }, { x: a.x + 120, y: a.y }, { x: a.x + 180, y: a.y }]);
    await page.waitForTimeout(700);
    check(near(await tint('level1'), 0x6AB04D, 20), 'page 1 not back');

    await tapOn('btnLevelBack', 1300);
    await tapOn('btnLevelBack', 1300);
    await tapOn('btnConfig', 700);
    await tapOn('btnSpanish', 300);
    await tapOn('ToggleMusic', 300);
    check(await stored('PlayerLanguage') === 'spanish', `language ${await stored('PlayerLanguage')}`);
    check(await stored('sound') === '0', `sound ${await stored('sound')}`);

    await page.reload();
    await page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 20000 });
    await page.waitForTimeout(1500);
    await tapOn('btnConfig', 700);
    check((await obj('spanishTick')).found && !(await obj('englishTick')).found, 'the Spanish tick is not shown');
    await tapOn('btnCloseConfig', 700);
    await tapOn('btnStart', 1300);
    await tapOn('btneasy', 1900);
    check(near(await tint('level1'), 0x6AB04D, 20), `level 1 after the reload: ${hex(await tint('level1'))}`);
    check(near(await tint('level2'), 0xFFFFFF, 20), `level 2 after the reload: ${hex(await tint('level2'))}`);
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    await context.close();
  });

  // The phone's back gesture through every screen: the hint panel closes
  // first, then game, grid, difficulties, main menu; on the main menu the
  // back leaves the page for the one it was opened from. The keys of a
  // keyboard work in the page as on the desktop.
  await test('the colour-blind aid, switched on in the settings, marks the dots and is kept after a reload', async () => {
    const touchPhone = { ...phone, hasTouch: true, serviceWorkers: 'block' };
    const { context, page, errors } = await openPage(browser, gameUrl, touchPhone);
    const { tapOn } = await menuHelpers(page);
    const stored = (key) => page.evaluate((k) => localStorage.getItem('brellows.' + k), key);
    const marked = () => page.evaluate(() => Module.brellowsTest.object('Mark').found);
    await page.waitForTimeout(1500);  // the main menu's buttons pop in
    await playLevel(page, 0, 0);
    await page.waitForTimeout(1300);
    check(!(await marked()), 'a dot is marked with the aid off');
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 20000 });
    await page.waitForTimeout(1500);
    await tapOn('btnConfig', 600);
    await tapOn('ToggleColorBlind', 300);
    check((await stored('colorBlindAid')) === 'i:1', `stored ${await stored('colorBlindAid')}`);
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 20000 });
    await page.waitForTimeout(1500);
    await playLevel(page, 0, 0);
    await page.waitForTimeout(1300);  // the dots pop in
    check(await marked(), 'no dot is marked after the reload');
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    await context.close();
  });

  await test('a level drawn, undone to empty and redone, then won; its strokes kept over a reload', async () => {
    const touchPhone = { ...phone, hasTouch: true, serviceWorkers: 'block' };
    const { context, page, errors } = await openPage(browser, gameUrl, touchPhone);
    const { dpr, tapOn, drag } = await menuHelpers(page);
    const draw = async (board, path) => {
      const pts = [];
      for (let i = 0; i < path.length; i += 2) {
        const [x, y] = board.cells[path[i + 1] * board.size + path[i]];
        pts.push({ x: x / dpr, y: y / dpr });
      }
      await drag(pts, 30);
      await page.waitForTimeout(120);
    };
    const linked = async () => (await page.evaluate(() => Module.brellowsTest.board())).linked;
    await page.waitForTimeout(1500);
    let board = await playLevel(page, 0, 0);
    await page.waitForTimeout(1300);
    const last = board.solution.length - 1;
    for (let k = 0; k < last; k++) await draw(board, board.solution[k]);
    check((await linked()) === last, `${await linked()} linked after drawing`);
    for (let k = 0; k < last; k++) await tapOn('btnUndo', 150);
    check((await linked()) === 0, `${await linked()} linked after undoing all`);
    for (let k = 0; k < last; k++) await tapOn('btnRedo', 150);
    check((await linked()) === last, `${await linked()} linked after redoing all`);
    // Kept over a reload: the same level comes back as it was left.
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 20000 });
    await page.waitForTimeout(1500);
    board = await playLevel(page, 0, 0);
    await page.waitForTimeout(1300);
    check((await linked()) === last, `${await linked()} linked after the reload`);
    await draw(board, board.solution[last]);
    await page.waitForTimeout(300);
    const after = await page.evaluate(() => Module.brellowsTest.board());
    check(after.linked === after.pairs, `${after.linked} of ${after.pairs} linked at the end`);
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    await context.close();
  });

  await test('the back gesture goes back a screen at a time and leaves the page from the main menu', async () => {
    const context = await browser.newContext({ viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.6,
                                               isMobile: true, hasTouch: true, serviceWorkers: 'block' });
    const page = await context.newPage();
    const errors = [];
    // The page before the game is no page of ours: a browser asks for its
    // favicon, which the site does not have.
    const missing = [];
    page.on('response', (r) => { if (r.status() === 404 && !r.url().endsWith('/favicon.ico')) missing.push(r.url()); });
    page.on('console', (m) => {
      if (m.type() === 'error' && !(m.text().includes('status of 404') && missing.length === 0)) errors.push(m.text());
    });
    page.on('pageerror', (e) => errors.push(String(e)));
    const before = `${gameUrl}manifest.webmanifest`;
    await page.goto(before);
    await page.goto(gameUrl);
    await page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 20000 });
    const { tapOn } = await menuHelpers(page);
    const fb = await state(page);
    // Drawn on the window, at more than a point's size (a button that
    // popped out is at scale 0).
    const inView = async (name) => {
      const b = await page.evaluate((n) => Module.brellowsTest.sprite(n), name);
      if (!b || b.alpha <= 0 || b.x1 - b.x0 < 2) return false;
      const x = (b.x0 + b.x1) / 2, y = (b.y0 + b.y1) / 2;
      return x >= 0 && x < fb.fbWidth && y >= 0 && y < fb.fbHeight;
    };
    const expect = async (shown, gone, where) => {
      for (const n of shown) check(await inView(n), `${where}: ${n} is not in view`);
      for (const n of gone) check(!(await inView(n)), `${where}: ${n} is in view`);
    };
    // A back the game takes arms the page's entry again.
    const back = async (settle) => {
      await page.goBack();
      await page.waitForFunction(() => history.state && history.state.brellows, null, { timeout: 5000 });
      await page.waitForTimeout(settle);
    };
    await page.waitForTimeout(1500);  // the main menu's buttons pop in

    await page.keyboard.press('ArrowDown');  // Play, the button nearest the middle
    await page.keyboard.press('Enter');
    await page.waitForTimeout(1300);
    await expect(['btneasy'], ['btnStart'], 'Enter on Play');
    await page.keyboard.press('Escape');
    await page.waitForTimeout(1000);
    await expect(['btnStart'], ['btneasy'], 'Escape on the difficulties');

    await tapOn('btnStart', 1300);
    await tapOn('btneasy', 1900);
    await tapOn('level1', 900);
    await tapOn('btnTip', 800);
    await expect(['btnYes', 'btnGameBack'], [], 'the hint panel');
    await back(800);
    await expect(['btnGameBack'], ['btnYes'], 'back on the hint panel');
    await back(900);
    await expect(['level1'], ['btnGameBack'], 'back on the level');
    await back(1500);
    await expect(['btneasy'], ['level1'], 'back on the grid');
    await back(1000);
    await expect(['btnStart'], ['btneasy'], 'back on the difficulties');
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    await page.goBack();
    await page.waitForURL(before, { timeout: 5000 });
    await context.close();
  });

  // The first easy level by its address (the code brellows' encoder writes
  // for it): the editor's test view plays it at once, it is won by touch and
  // nothing of the progress is stored; edit shows it in the editor.
  // Sized levels: the board of the level in play, drawn by touch along its
  // stored solution, and the sized state the game holds.
  const sizedPhone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true,
                  serviceWorkers: 'block' };
  const sized = (page) => page.evaluate(() => Module.brellowsTest.sized());
  const storedOf = async (page, key) => {
    const v = await page.evaluate((k) => localStorage.getItem('brellows.' + k), key);
    return v === null ? null : v.slice(2);
  };
  // Waits for the board of the sized level in play (mode, side) and answers it.
  const sizedBoard = async (page, mode, side, timeout = 20000) => {
    const start = Date.now();
    for (;;) {
      const z = await sized(page), b = await page.evaluate(() => Module.brellowsTest.board());
      if (z.mode === mode && z.side === side && !z.waiting && b && b.size === side && b.cells[0][0] >= 0) return { z, b };
      check(Date.now() - start < timeout, `no ${side}x${side} board (mode ${z.mode}, side ${z.side}, waiting ${z.waiting})`);
      await page.waitForTimeout(50);
    }
  };
  const solve = async (page, drag, dpr, b) => {
    for (const path of b.solution) {
      const pts = [];
      for (let i = 0; i < path.length; i += 2) {
        const c = b.cells[path[i + 1] * b.size + path[i]];
        pts.push({ x: c[0] / dpr, y: c[1] / dpr });
      }
      await drag(pts, 30);
      await page.waitForTimeout(100);
    }
  };
  // dailySeed: FNV-1a 64 of "brellows-daily-YYYY-MM-DD-NxN".
  const dailySeed = (d, side) => {
    const text = `brellows-daily-${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-` +
                 `${String(d.getDate()).padStart(2, '0')}-${side}x${side}`;
    let h = 0xcbf29ce484222325n;
    for (const ch of Buffer.from(text)) h = ((h ^ BigInt(ch)) * 0x100000001b3n) & 0xffffffffffffffffn;
    return h.toString();
  };

  await test('endless 7x7 twice in a row: the second board is another, ready at once; a reload resumes the one in play', async () => {
    const { context, page, errors } = await openPage(browser, gameUrl, sizedPhone);
    const { dpr, until, tapOn, drag } = await menuHelpers(page);
    await page.waitForTimeout(1500);
    await tapOn('btnStart', 1600);
    await tapOn('endless7', 300);
    const first = await sizedBoard(page, 1, 7);
    check(first.z.index === 0, `first index ${first.z.index}`);
    const base = await storedOf(page, 'endlessBase');
    check(/^[0-9]+$/.test(base || ''), `endlessBase ${base}`);
    check(await storedOf(page, 'endlessPlay') === `7 0 ${first.z.seed}`, `endlessPlay ${await storedOf(page, 'endlessPlay')}`);
    await solve(page, drag, dpr, first.b);
    await until('completeTitle', 20000);
    await page.waitForTimeout(900);
    check(await storedOf(page, 'endlessSolved7') === '1', `endlessSolved7 ${await storedOf(page, 'endlessSolved7')}`);
    // Made in the background while the first one was played (on a loaded machine, a
    // larger level made ahead may still hold the worker: wait for it).
    await page.waitForFunction(() => Module.brellowsTest.sized().nextReady, null, { timeout: 60000 });
    await tapOn('btnConti', 0);
    // Up to the second board, built: it never waits for its level, made before the press.
    let second = null;
    for (const t0 = Date.now(); !second;) {
      const z = await sized(page), b = await page.evaluate(() => Module.brellowsTest.board());
      check(!z.waiting, 'the second board waited for its level');
      if (z.index === 1 && b && b.size === 7 && JSON.stringify(b.solution) !== JSON.stringify(first.b.solution)) second = { z, b };
      check(Date.now() - t0 < 20000, 'no second board');
      await page.waitForTimeout(20);
    }
    check(second.z.index === 1 && second.z.seed !== first.z.seed, `second ${second.z.index} ${second.z.seed}`);
    check(second.z.line !== first.z.line, 'the second level is the first again');
    check(JSON.stringify(second.b.solution) !== JSON.stringify(first.b.solution), 'the same board twice');

    await page.reload();
    await page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 20000 });
    await page.waitForTimeout(1500);
    await tapOn('btnStart', 1600);
    await tapOn('endless7', 300);
    const again = await sizedBoard(page, 1, 7);
    check(again.z.seed === second.z.seed && again.z.index === 1, `after the reload ${again.z.index} ${again.z.seed}`);
    check(JSON.stringify(again.b.solution) === JSON.stringify(second.b.solution), 'another board after the reload');
    check(await storedOf(page, 'endlessBase') === base, 'the base seed changed');
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    await context.close();
  });

  await test("the daily card shows today's three; one solved stays solved after a reload", async () => {
    const { context, page, errors } = await openPage(browser, gameUrl, sizedPhone);
    const { dpr, obj, until, tapOn, drag } = await menuHelpers(page);
    await page.waitForTimeout(1500);
    for (const k of [0, 1, 2]) check((await obj(`daily${k}`)).found, `no daily${k}`);
    check(!(await obj('Tick')).found, 'a tick before any daily was won');
    await tapOn('daily0', 300);
    const { z, b } = await sizedBoard(page, 2, 7);
    check(z.seed === dailySeed(new Date(), 7), `daily seed ${z.seed}, want ${dailySeed(new Date(), 7)}`);
    await solve(page, drag, dpr, b);
    await until('completeTitle', 20000);
    await page.waitForTimeout(900);
    await tapOn('btnBack', 1500);  // a day's puzzle leads back to the main menu
    check((await obj('dailyCard')).found, 'not back on the main menu');
    const tick = await obj('Tick'), chip = await obj('daily0');
    check(tick.found && Math.abs(tick.x - chip.x) < 140 * dpr, `tick ${JSON.stringify(tick)} chip ${JSON.stringify(chip)}`);
    check(await storedOf(page, 'dailySolved') === '1', `dailySolved ${await storedOf(page, 'dailySolved')}`);
    check(await storedOf(page, 'dailyStreak') === '1', `dailyStreak ${await storedOf(page, 'dailyStreak')}`);

    await page.reload();
    await page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 20000 });
    await page.waitForTimeout(1500);
    const after = await obj('Tick'), chipAfter = await obj('daily0');
    check(after.found && Math.abs(after.x - chipAfter.x) < 140 * dpr, 'the solved daily lost its tick after the reload');
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    await context.close();
  });

  // A level's code of dots alone (levels/Link.h), whose paths the level worker finds.
  const dotsCode = (level) => {
    const n = level.r, cell = (c) => c.x + c.y * n, bits = [];
    let b = 1;
    while (((n * n - 1) >> b) !== 0) b++;
    const put = (v, w) => { for (let i = w - 1; i >= 0; i--) bits.push((v >> i) & 1); };
    put(n, 5);
    put(level.l.length, 5);
    put(0, 1);
    for (const pair of level.l) {
      put(cell(pair.v[0]), b);
      put(cell(pair.v[pair.v.length - 1]), b);
    }
    while (bits.length % 8) bits.push(0);
    const abc = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
    let out = '1';
    for (let i = 0; i < bits.length; i += 6) {
      let v = 0;
      for (let k = i; k < i + 6; k++) v = v * 2 + (bits[k] || 0);
      out += abc[v];
    }
    return out;
  };
  const firstLevel = JSON.parse(readFileSync(new URL('../../assets/brellows/0.txt', import.meta.url), 'utf8').split('\n')[0]);

  for (const [name, code] of [['its paths', '1KaYVpGygWTK1TxZAp_A'], ['its dots alone', dotsCode(firstLevel)]])
  await test(`a level opened by its address (${name}) is played, won and not recorded`, async () => {
    const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true,
                    serviceWorkers: 'block' };
    const { context, page, errors } = await openPage(browser, `${gameUrl}?level=${code}`, phone);
    const { obj, until, css, tapOn, drag } = await menuHelpers(page);
    await until('BG_0_0');
    const level = firstLevel;
    for (const pair of level.l) {
      const cells = [];
      for (const c of pair.v) cells.push(css(await obj(`BG_${c.x}_${c.y}`)));
      await drag(cells);
      await page.waitForTimeout(150);
    }
    const board = await page.evaluate(() => Module.brellowsTest.board());
    check(board.size === level.r && board.linked === level.l.length, `board ${board.size}, ${board.linked} linked`);
    await page.waitForTimeout(2500);
    const kept = await page.evaluate(() => Object.keys(localStorage).filter((k) => /^brellows\.(brellow|levelPassed)/.test(k)));
    check(kept.length === 0, 'progress stored: ' + kept.join(', '));
    await tapOn('btnPlay', 600);
    await until('grid_0');
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    await context.close();
  });

  // The second: 3x3, corners linked crosswise, dots alone (the level worker refuses it).
  for (const code of ['--editor', '1GIEEwA'])
  await test(`a bad level address (${code}) is named on the main menu, which goes on`, async () => {
    const { context, page, errors } = await openPage(browser, `${gameUrl}?level=${code}`, { serviceWorkers: 'block' });
    const { until } = await menuHelpers(page);
    await until('linkFault', 20000);
    await until('btnStart');
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    await context.close();
  });

  await test('a board built before the late assets draws plain dots and takes its decorations when they come', async () => {
    // The late bundle (decorations, sounds, music) is held back until the board is up.
    const context = await browser.newContext({ viewport: { width: 540, height: 960 }, hasTouch: true,
                                               serviceWorkers: 'block' });
    let release;
    const held = new Promise((r) => { release = r; });
    await context.route(/\/late\.[0-9a-f]{10}\.data$/, async (route) => { await held; await route.continue(); });
    const page = await context.newPage();
    const errors = [];
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(gameUrl);
    await page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 20000 });
    await page.waitForFunction(() => Module.brellowsTest.level(0, 0) === 1, null, { timeout: 15000 });
    const picture = () => page.evaluate(() => (Module.brellowsTest.sprite('Decoration') || {}).picture);
    check(await picture() === '', `a decoration before its file came: ${await picture()}`);
    const music = await page.evaluate(() => Module.FS.analyzePath('/assets/sound/bgmusic.ogg').exists);
    check(!music, 'the music is there before the late bundle');
    release();
    await page.waitForFunction(() => (Module.brellowsTest.sprite('Decoration') || {}).picture, null, { timeout: 15000 });
    check(/^brellows\/Decorations\/Numbers\/\d+$/.test(await picture()), `decoration ${await picture()}`);
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    await context.close();
  });

  await test('without idle callbacks (Safari) the later bundles are written all the same', async () => {
    const context = await browser.newContext({ viewport: { width: 540, height: 960 }, serviceWorkers: 'block' });
    await context.addInitScript(() => { delete window.requestIdleCallback; });
    const page = await context.newPage();
    await page.goto(gameUrl);
    await page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 20000 });
    check(await page.evaluate(() => window.requestIdleCallback === undefined), 'the page still has idle callbacks');
    await page.waitForFunction(() => ['/assets/brellows/4.txt', '/assets/sound/bgmusic.ogg']
      .every((p) => Module.FS.analyzePath(p).exists), null, { timeout: 20000 });
    await context.close();
  });

  await test('a damaged later bundle writes none of its files and the game stops waiting for it', async () => {
    // Its index names a good file, then one that runs past the bundle's end.
    const context = await browser.newContext({ viewport: { width: 540, height: 960 }, serviceWorkers: 'block' });
    const body = Buffer.concat([Buffer.from('{"files":[["brellows/good.txt",3],["brellows/past.txt",999]]}\n'),
                                Buffer.from('abc')]);
    await context.route(/\/levels\.[0-9a-f]{10}\.data$/, (route) =>
      route.fulfill({ status: 200, contentType: 'application/octet-stream', body }));
    const page = await context.newPage();
    const warnings = [];
    page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
    await page.goto(gameUrl);
    await page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 20000 });
    await page.waitForFunction(() => Module.brellowsTest.object('btnStart').found, null, { timeout: 15000 });
    for (let i = 0; i < 100 && !warnings.some((w) => /later assets/.test(w)); i++) await page.waitForTimeout(100);
    check(warnings.some((w) => /later assets: .*damaged asset bundle at brellows\/past\.txt/.test(w)),
          'no warning of the damaged bundle: ' + warnings.join(' | '));
    const written = await page.evaluate(() => Module.FS.analyzePath('/assets/brellows/good.txt').exists);
    check(!written, 'a file of the damaged bundle was written');
    // The bundle after it is not fetched: nothing more is coming.
    const late = await page.evaluate(() => Module.FS.analyzePath('/assets/sound/bgmusic.ogg').exists);
    check(!late, 'the bundle after the damaged one was written');
    await context.close();
  });

  await test('the site names every file by its content and serves those for a year', async () => {
    const files = await (await fetch(gameUrl)).text().then((html) => JSON.parse(html.match(/var SITE = (\{[\s\S]*?\n  \});/)[1]));
    for (const name of ['brellows.js', 'brellows.wasm', 'core.data', 'levels.data', 'late.data', 'Comfortaa-Bold.ttf']) {
      const f = files[name];
      check(f && /\.[0-9a-f]{10}\.[a-z]+$/.test(f.url), `${name}: ${JSON.stringify(f)}`);
      const r = await fetch(gameUrl + f.url);
      check(r.ok && /immutable/.test(r.headers.get('cache-control')), `${f.url}: ${r.status} ${r.headers.get('cache-control')}`);
      check((await r.arrayBuffer()).byteLength === f.size, `${f.url}: not ${f.size} bytes`);
    }
    const page = await fetch(gameUrl);
    check(page.headers.get('cache-control') === 'no-cache', `page: ${page.headers.get('cache-control')}`);
    const again = await fetch(gameUrl, { headers: { 'If-None-Match': page.headers.get('etag') } });
    check(again.status === 304, `page asked again: ${again.status}`);
  });

  if (site) {
    const plain = await serve(site);
    const plainUrl = `http://127.0.0.1:${plain.address().port}/`;
    await test('the release site has no test hook, installs its service worker and plays offline', async () => {
      const { context, page, errors } = await openPage(browser, plainUrl);
      check(await page.evaluate(() => Module.brellowsTest === undefined), 'test hook present');
      const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json());
      check(manifest.icons.some((i) => i.sizes === '512x512'), 'manifest without a 512 icon');
      await page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        while (!navigator.serviceWorker.controller) await new Promise((r) => setTimeout(r, 50));
      });
      await context.setOffline(true);
      await page.reload();
      // The loading screen, offline too: the game's font on its background gradient.
      const splash = await page.evaluate(async () => {
        await document.fonts.load('700 20px Comfortaa');
        return { font: [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'Comfortaa' && f.status === 'loaded'),
                 background: getComputedStyle(document.getElementById('splash')).backgroundImage };
      });
      check(splash.font, 'the loading screen has no Comfortaa');
      check(/linear-gradient/.test(splash.background), `loading screen background ${splash.background}`);
      await page.waitForFunction(() => window.Module && Module.brellowsFirstFrame > 0, null, { timeout: 20000 });
      // The level worker and its module come from the cache too: a level is made offline.
      const made = await page.evaluate(() => new Promise((done) => {
        const w = new Worker(Module.jobsWorker); w.postMessage({ module: Module.jobsModule });
        w.onmessage = (e) => { w.terminate(); done(e.data); };
        w.onerror = (e) => done({ ok: false, answer: 'worker error ' + e.message });
        w.postMessage({ id: 1, name: 'generate', input: '6 2024' });
      }));
      check(made.ok && JSON.parse(made.answer).r === 6, `offline level: ${JSON.stringify(made).slice(0, 200)}`);
      // The late bundle comes from the worker's cache too.
      await page.waitForFunction(() => Module.FS.analyzePath('/assets/sound/bgmusic.ogg').exists &&
                                       Module.FS.analyzePath('/assets/brellows/Decorations/Animals/0.png').exists,
                                 null, { timeout: 20000 });
      check(errors.length === 0, 'console errors: ' + errors.join(' | '));
      await context.close();
    });
    plain.close();

    // A first visit moves each file once: the worker's install takes what
    // the page fetched from the HTTP cache.
    await test('a first visit downloads each file of the release site once', async () => {
      const sent = new Map();
      const counting = await serve(site, 0, { onServed: (u, n) => {
        const k = u.split('?')[0];
        sent.set(k, (sent.get(k) || []).concat(n));
      } });
      const context = await browser.newContext({ viewport: { width: 412, height: 915 }, hasTouch: true });
      const page = await context.newPage();
      await page.goto(`http://127.0.0.1:${counting.address().port}/`);
      // Installed and in control: the worker's cache holds every file.
      const cachedFiles = () => page.evaluate(async () => {
        if (!navigator.serviceWorker.controller) return 0;
        const keys = await caches.keys();
        return keys.length === 1 ? (await (await caches.open(keys[0])).keys()).length : 0;
      });
      const listed = readFileSync(`${site}/sw.js`, 'utf8').match(/const FILES = \[(.*)\];/)[1].split(',').length;
      let cached = 0;
      for (let i = 0; i < 300 && cached < listed; i++) {
        cached = await cachedFiles();
        if (cached < listed) await page.waitForTimeout(100);
      }
      check(cached === listed && listed >= 9, `the worker keeps ${cached} of its ${listed} files`);
      const twice = [...sent].filter(([, v]) => v.filter((n) => n > 0).length > 1).map(([k, v]) => `${k} ${v.join('+')}`);
      check(twice.length === 0, 'sent more than once: ' + twice.join(', '));
      await context.close();
      counting.close();
    });
  }

  await browser.close();
  server.close();
  const failed = results.filter(([, e]) => e).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
