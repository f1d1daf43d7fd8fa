// The phone remote's page in headless Chromium, served by a node stand-in for the application's
// server on 127.0.0.1. Run: node --test tests/remote/page/remote_page.test.mjs (after npm ci).
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, afterEach, before, beforeEach, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from './browser.mjs';
import { FakeRemoteServer } from './FakeRemoteServer.mjs';

const kRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const kPagePath = path.join(kRoot, 'app/remote/page/remote.html');
const kKey = 'q1W-_x9ZbTz0aB3cD4eF5g';
const kTestTimeoutMs = 25000;
const kWaitMs = 5000;
const kStartTime = new Date('2030-01-01T00:00:00Z').getTime();

// Vibration and click tone of each feedback strength.
const kFeedback = {
  heavy: { vibrateMs: 25, toneHz: 80, fallS: 0.025 },
  medium: { vibrateMs: 12, toneHz: 150, fallS: 0.012 },
  light: { vibrateMs: 8, toneHz: 300, fallS: 0.008 },
};

// Runs in the page before its own script: records sockets, received messages, vibrations and
// tones, so the tests can see what the page did without hooks in the page itself.
function installProbes() {
  window.__sockets = [];
  window.__received = 0;
  window.__feedback = [];
  window.__audioContexts = 0;
  const NativeWebSocket = window.WebSocket;
  window.WebSocket = class extends NativeWebSocket {
    constructor(url, protocols) {
      super(url, protocols);
      window.__sockets.push(this);
      this.addEventListener('message', () => { window.__received += 1; });
    }
  };
  Object.defineProperty(navigator, 'vibrate', {
    configurable: true,
    value: (ms) => { window.__feedback.push({ vibrateMs: ms }); return true; },
  });
  const NativeAudioContext = window.AudioContext;
  window.AudioContext = class extends NativeAudioContext {
    constructor(...args) {
      super(...args);
      window.__audioContexts += 1;
    }
  };
  let lastSet = null;
  let lastRamp = null;
  const setValueAtTime = AudioParam.prototype.setValueAtTime;
  AudioParam.prototype.setValueAtTime = function (value, time) {
    lastSet = { value, time };
    return setValueAtTime.call(this, value, time);
  };
  const ramp = AudioParam.prototype.exponentialRampToValueAtTime;
  AudioParam.prototype.exponentialRampToValueAtTime = function (value, time) {
    lastRamp = { value, time };
    return ramp.call(this, value, time);
  };
  const stop = AudioScheduledSourceNode.prototype.stop;
  OscillatorNode.prototype.stop = function (time) {
    const round = (x) => Math.round(x * 1e6) / 1e6;
    window.__feedback.push({
      tone: this.type,
      toneHz: this.frequency.value,
      from: lastSet.value,
      to: round(lastRamp.value),
      fallS: round(lastRamp.time - lastSet.time),
      stopAfterFallS: round(time - lastRamp.time),
    });
    return stop.call(this, time);
  };
}

let browser;
let server;
let context;
let page;
let pageErrors;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

beforeEach(async () => {
  server = new FakeRemoteServer(kPagePath);
  await server.start();
});

afterEach(async () => {
  await context?.close();
  context = null;
  await server.stop();
  assert.deepEqual(pageErrors, [], 'the page threw');
});

async function openPage({ mode = 'accept', clock = false, hasTouch = false } = {}) {
  server.mode = mode;
  context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch });
  context.setDefaultTimeout(kWaitMs);
  page = await context.newPage();
  pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  await page.addInitScript(installProbes);
  if (clock) await page.clock.install({ time: kStartTime });
  await page.goto(server.pageURL(kKey));
  return page;
}

async function until(probe, what, timeoutMs = kWaitMs) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await probe();
    if (last) return last;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

const socketCount = () => page.evaluate(() => window.__sockets.length);
const statusLabel = () => page.locator('#statusLabel').textContent();

async function waitConnected() {
  await until(async () => (await statusLabel()) === 'connected', '"connected"');
}

async function waitDisconnected() {
  await until(async () => (await statusLabel()) === 'reconnecting...', '"reconnecting..."');
}

// The latest socket has closed, so its close handler has run.
async function waitSocketClosed() {
  await until(() => page.evaluate(() => window.__sockets.at(-1).readyState === WebSocket.CLOSED),
    'the socket to close');
}

// Sends a message and waits until the page has handled it.
async function deliver(send) {
  const received = await page.evaluate(() => window.__received);
  send();
  await until(() => page.evaluate((n) => window.__received > n, received), 'the page to receive a message');
}

const render = (state) => deliver(() => server.sendState(state));

// The feedback given since the last call, as strength names.
async function takeFeedback() {
  const events = await page.evaluate(() => window.__feedback.splice(0));
  const strengths = [];
  for (let i = 0; i < events.length; i += 2) {
    const [vibration, tone] = [events[i], events[i + 1]];
    const name = Object.keys(kFeedback).find((k) => kFeedback[k].vibrateMs === vibration?.vibrateMs);
    const f = kFeedback[name];
    assert.ok(f, `unknown vibration ${JSON.stringify(vibration)}`);
    assert.deepEqual(tone, {
      tone: 'triangle', toneHz: f.toneHz, from: 0.15, to: 0.001, fallS: f.fallS, stopAfterFallS: 0.01,
    }, `tone of ${name} feedback`);
    strengths.push(name);
  }
  return strengths;
}

// What the controls show, read from the rendered page.
function readControls() {
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const active = (id) => $(id).classList.contains('active');
    const shown = (selector) => getComputedStyle(document.querySelector(selector)).display !== 'none';
    return {
      playing: $('play').classList.contains('playing') && shown('#play .bars') && !shown('#play .triangle'),
      scrubReverse: active('scrubReverse'),
      scrubForward: active('scrubForward'),
      virtualCam: active('virtualCam'),
      record: active('record'),
      slider: $('speed').value,
      speed: $('speedValue').textContent,
      fontSize: $('fontValue').textContent,
      slots: Array.from(document.querySelectorAll('.slot'), (b) => {
        const kind = ['active', 'filled', 'empty'].find((k) => b.classList.contains(k));
        return b.disabled ? `${kind}, disabled` : kind;
      }),
    };
  });
}

const button = (name) => page.getByRole('button', { name, exact: true });

const idle = {
  isPlaying: false, isCountingDown: false, isScrubbing: false, direction: 1, speed: 40, fontSize: 13,
  virtualCameraEnabled: false, isRecording: false, slots: [false, false, false, false, false], activeSlot: -1,
};

test('at load it shows the overlay and "connecting...", then opens the socket with its key', { timeout: kTestTimeoutMs }, async () => {
  await openPage({ mode: 'hold' });
  assert.equal(await page.title(), 'cuewright remote');
  assert.equal(await page.locator('.brand').textContent(), 'cuewright remote');
  assert.equal(await statusLabel(), 'connecting...');
  assert.equal(await page.locator('#statusDot').evaluate((e) => getComputedStyle(e).backgroundColor), 'rgb(239, 68, 68)');
  const overlay = page.locator('#overlay');
  assert.ok(await overlay.isVisible());
  assert.equal(await overlay.locator('.overlay-title').textContent(), 'Connecting...');
  assert.equal(await overlay.locator('.overlay-subtitle').textContent(),
    'Make sure your phone is on the same Wi-Fi as the Mac.');

  await server.waitForUpgrades(1);
  const [upgrade] = server.upgrades;
  assert.equal(upgrade.url, `/ws?key=${kKey}`);
  assert.equal(upgrade.host, `127.0.0.1:${server.port}`);
  assert.equal(upgrade.origin, `http://${upgrade.host}`);
  assert.equal(await statusLabel(), 'connecting...', 'still connecting while the upgrade is held');

  server.release();
  await waitConnected();
  assert.ok(!(await overlay.isVisible()));
  assert.equal(await page.locator('#statusDot').evaluate((e) => getComputedStyle(e).backgroundColor), 'rgb(34, 197, 94)');
  assert.deepEqual(await takeFeedback(), ['light'], 'a light tick on connecting');

  // Before the first state the controls show the markup's defaults.
  assert.deepEqual(await readControls(), {
    playing: false, scrubReverse: false, scrubForward: false, virtualCam: false, record: false,
    slider: '40', speed: '40', fontSize: '13', slots: Array(5).fill('empty, disabled'),
  });
  for (const [name, text] of [['Scrub Reverse', '<<'], ['Scrub Forward', '>>'], ['Restart', '↺'],
    ['Virtual Cam', 'Virtual Cam'], ['Record', 'Record'], ['-', '-'], ['+', '+']]) {
    assert.equal(await button(name).textContent(), text, name);
  }
  assert.ok(await button('Play or Pause').isVisible());
  const labels = await page.locator('.label').evaluateAll((all) =>
    all.map((e) => `${e.textContent} (${getComputedStyle(e).textTransform})`));
  assert.deepEqual(labels, ['Script Slots', 'Speed', 'Font Size', 'Live Controls'].map((l) => `${l} (uppercase)`));
  assert.deepEqual(await page.locator('#speed').evaluate((e) => [e.min, e.max, e.step]), ['5', '200', '1']);
  await page.screenshot({ path: await screenshotPath('remote_page_connected_defaults.png') });
});

test('a state message renders on every control', { timeout: kTestTimeoutMs }, async () => {
  await openPage();
  await server.nextClient();
  await waitConnected();
  const cases = [
    {
      name: 'playing, with slots and the virtual camera',
      state: { ...idle, isPlaying: true, speed: 120.4, fontSize: 33.6, virtualCameraEnabled: true,
        slots: [true, false, true, false, true], activeSlot: 2 },
      shows: { playing: true, virtualCam: true, slider: '120', speed: '120', fontSize: '34',
        slots: ['filled', 'empty, disabled', 'active', 'empty, disabled', 'filled'] },
    },
    {
      name: 'counting down shows playing',
      state: { ...idle, isCountingDown: true },
      shows: { playing: true },
    },
    {
      name: 'scrubbing backwards',
      state: { ...idle, isScrubbing: true, direction: -1 },
      shows: { scrubReverse: true },
    },
    {
      name: 'scrubbing forwards',
      state: { ...idle, isScrubbing: true, direction: 1 },
      shows: { scrubForward: true },
    },
    {
      name: 'a backward direction without scrubbing',
      state: { ...idle, direction: -1 },
      shows: {},
    },
    {
      name: 'recording, every slot filled, none active',
      state: { ...idle, isRecording: true, speed: 200, fontSize: 70, slots: Array(5).fill(true), activeSlot: -1 },
      shows: { record: true, slider: '200', speed: '200', fontSize: '70', slots: Array(5).fill('filled') },
    },
    {
      name: 'a state without speed, font size or slots keeps them',
      state: { isPlaying: true },
      shows: { playing: true, slider: '200', speed: '200', fontSize: '70', slots: Array(5).fill('filled') },
    },
    {
      name: 'a speed below the slider\'s range is shown as sent',
      state: { ...idle, speed: 2.6 },
      shows: { slider: '5', speed: '3' },
    },
  ];
  const defaults = {
    playing: false, scrubReverse: false, scrubForward: false, virtualCam: false, record: false,
    slider: '40', speed: '40', fontSize: '13', slots: Array(5).fill('empty, disabled'),
  };
  for (const c of cases) {
    await render(c.state);
    assert.deepEqual(await readControls(), { ...defaults, ...c.shows }, c.name);
    if (c === cases[0]) {
      const look = await page.evaluate(() => ({
        activeSlot: getComputedStyle(document.querySelectorAll('.slot')[2]).color,
        emptySlot: getComputedStyle(document.querySelectorAll('.slot')[1]).opacity,
        virtualCam: getComputedStyle(document.getElementById('virtualCam')).borderTopColor,
      }));
      assert.deepEqual(look, { activeSlot: 'rgb(34, 197, 94)', emptySlot: '0.32', virtualCam: 'rgba(34, 197, 94, 0.8)' });
      await page.screenshot({ path: await screenshotPath('remote_page.png') });
    }
  }
  await render({ ...idle, isRecording: true });
  assert.equal(await page.locator('#record').evaluate((e) => getComputedStyle(e).borderTopColor),
    'rgba(239, 68, 68, 0.8)', 'an active Record is red');

  // Text that is not a JSON object is ignored and the page goes on.
  for (const text of ['not json', '42', 'null', '"state"']) {
    await deliver(() => server.sendText(text));
  }
  await render({ ...idle, fontSize: 21 });
  assert.equal((await readControls()).fontSize, '21');
});

test('each button sends its command with its feedback', { timeout: kTestTimeoutMs }, async () => {
  await openPage();
  await server.nextClient();
  await waitConnected();
  await render({ ...idle, slots: [true, true, true, true, false], activeSlot: 1 });
  await takeFeedback();
  const cases = [
    ['Play or Pause', { type: 'togglePlay' }, 'heavy'],
    ['Scrub Reverse', { type: 'scrubReverse' }, 'medium'],
    ['Scrub Forward', { type: 'scrubForward' }, 'medium'],
    ['Restart', { type: 'reset' }, 'medium'],
    ['Virtual Cam', { type: 'toggleVirtualCamera' }, 'light'],
    ['Record', { type: 'toggleRecord' }, 'heavy'],
    ['1', { type: 'loadSlot', value: 0 }, 'medium'],
    ['2', { type: 'loadSlot', value: 1 }, 'medium'],  // the active slot loads again
    ['4', { type: 'loadSlot', value: 3 }, 'medium'],
  ];
  for (const [name, message, strength] of cases) {
    await button(name).click();
    assert.deepEqual(await server.nextMessage(), message, name);
    assert.deepEqual(await takeFeedback(), [strength], `feedback of ${name}`);
  }

  // An empty slot takes no tap: the next message is the one after it.
  assert.ok(await button('5').isDisabled());
  await button('5').click({ force: true });
  await button('Restart').click();
  assert.deepEqual(await server.nextMessage(), { type: 'reset' });
  assert.deepEqual(server.messages, []);
});

test('font size steps by 2 within 8 to 70, from the last state', { timeout: kTestTimeoutMs }, async () => {
  await openPage();
  await server.nextClient();
  await waitConnected();
  const cases = [
    // [font size of the state, button, value sent, readout]
    [13, '+', 15, '15'],
    [13, '-', 11, '11'],
    [69, '+', 70, '70'],
    [70, '+', 70, '70'],
    [9, '-', 8, '8'],
    [8, '-', 8, '8'],
    [13.6, '+', 15.6, '16'],
  ];
  for (const [fontSize, name, sent, readout] of cases) {
    await render({ ...idle, fontSize });
    await takeFeedback();
    await button(name).click();
    const label = `${name} at ${fontSize}`;
    assert.deepEqual(await server.nextMessage(), { type: 'setFontSize', value: sent }, label);
    assert.equal(await page.locator('#fontValue').textContent(), readout, label);
    assert.deepEqual(await takeFeedback(), ['light'], label);
  }
  // The page counts on from its own value until a state says otherwise.
  await button('+').click();
  await button('+').click();
  assert.deepEqual([await server.nextMessage(), await server.nextMessage()],
    [{ type: 'setFontSize', value: 17.6 }, { type: 'setFontSize', value: 19.6 }]);
});

test('the speed slider sends once, on release, and ticks at most every 80 ms', { timeout: kTestTimeoutMs }, async () => {
  await openPage({ clock: true });
  await server.nextClient();
  await waitConnected();
  await page.clock.pauseAt(kStartTime + 10000);
  await takeFeedback();

  const box = await page.locator('#speed').boundingBox();
  const y = box.y + box.height / 2;
  const at = (fraction) => box.x + box.width * fraction;
  await page.mouse.move(at(0.2), y);
  await page.mouse.down();
  for (const fraction of [0.3, 0.4, 0.5]) await page.mouse.move(at(fraction), y, { steps: 3 });
  const dragging = await readControls();
  assert.equal(dragging.speed, dragging.slider, 'the readout follows the slider');
  assert.ok(Number(dragging.slider) > 40, `slider moved: ${dragging.slider}`);
  assert.deepEqual(await takeFeedback(), ['light'], 'one tick within 80 ms');

  await page.clock.runFor(79);
  await page.mouse.move(at(0.6), y);
  assert.deepEqual(await takeFeedback(), [], 'no tick 79 ms after the last');
  await page.clock.runFor(1);
  await page.mouse.move(at(0.7), y);
  assert.deepEqual(await takeFeedback(), ['light'], 'a tick 80 ms after the last');
  assert.equal(server.messages.length, 0, 'nothing sent while dragging');

  await page.mouse.up();
  const released = await readControls();
  assert.deepEqual(await server.nextMessage(), { type: 'setSpeed', value: Number(released.slider) });
  assert.equal(released.speed, released.slider);
  assert.deepEqual(await takeFeedback(), ['medium'], 'a medium tick on release');
  await button('Restart').click();
  assert.deepEqual(await server.nextMessage(), { type: 'reset' }, 'one setSpeed per drag');
});

test('after the server closes it shows reconnecting and retries with a growing delay', { timeout: kTestTimeoutMs }, async () => {
  await openPage({ clock: true });
  await server.nextClient();
  await waitConnected();
  await page.clock.pauseAt(kStartTime + 10000);

  server.mode = 'refuse';
  server.closeClients();
  await waitDisconnected();
  assert.ok(await page.locator('#overlay').isVisible());
  assert.equal(await page.locator('#statusDot').evaluate((e) => getComputedStyle(e).backgroundColor), 'rgb(239, 68, 68)');

  // A command while disconnected is dropped, not queued.
  await button('Restart').dispatchEvent('click');

  // Waits of 50 ms, then each 1.3 times the last, never more than 1000 ms.
  const delays = [];
  for (let d = 50; delays.length < 15; d = Math.min(d * 1.3, 1000)) delays.push(d);
  assert.deepEqual(delays.slice(0, 3), [50, 65, 84.5]);
  assert.deepEqual(delays.slice(-3), [1000, 1000, 1000]);
  for (const [i, delay] of delays.entries()) {
    await waitSocketClosed();
    const sockets = await socketCount();
    // Timers may drop the fraction of a delay such as 84.5 ms.
    await page.clock.runFor(Math.floor(delay) - 1);
    assert.equal(await socketCount(), sockets, `retry ${i + 1} waits ${delay} ms`);
    if (i === delays.length - 1) server.mode = 'accept';
    await page.clock.runFor(Math.ceil(delay) - (Math.floor(delay) - 1));
    assert.equal(await socketCount(), sockets + 1, `retry ${i + 1} after ${delay} ms`);
  }
  await waitConnected();
  assert.ok(!(await page.locator('#overlay').isVisible()));
  assert.ok(server.upgrades.every((u) => u.url === `/ws?key=${kKey}`), 'every retry carries the key');

  // Connected again, the delay starts over at 50 ms.
  await server.nextClient();
  await button('Play or Pause').click();
  assert.deepEqual(await server.nextMessage(), { type: 'togglePlay' }, 'the dropped reset never arrives');
  server.closeClients();
  await waitDisconnected();
  await waitSocketClosed();
  const sockets = await socketCount();
  await page.clock.runFor(49);
  assert.equal(await socketCount(), sockets);
  await page.clock.runFor(1);
  assert.equal(await socketCount(), sockets + 1);
  await waitConnected();
});

for (const [event, dispatch] of [
  ['focus', () => window.dispatchEvent(new Event('focus'))],
  ['visibilitychange', () => document.dispatchEvent(new Event('visibilitychange'))],
]) {
  test(`${event} with a closed socket reconnects at once and starts the delay over`, { timeout: kTestTimeoutMs }, async () => {
    await openPage({ clock: true });
    await server.nextClient();
    await waitConnected();
    await page.clock.pauseAt(kStartTime + 10000);

    // With an open socket it does nothing.
    await page.evaluate(dispatch);
    assert.equal(await socketCount(), 1);

    server.mode = 'refuse';
    server.closeClients();
    await waitSocketClosed();
    await page.clock.runFor(50);
    await waitSocketClosed();  // a retry of 65 ms is pending now

    await page.evaluate(dispatch);
    assert.equal(await socketCount(), 3, 'connects without waiting for the pending retry');
    await waitSocketClosed();
    await page.clock.runFor(49);
    assert.equal(await socketCount(), 3);
    await page.clock.runFor(1);
    assert.equal(await socketCount(), 4, 'the delay was reset to 50 ms');

    // Reconnected this way, the retry that was pending does not fire afterwards.
    await waitSocketClosed();
    server.mode = 'accept';
    await page.evaluate(dispatch);
    await waitConnected();
    await page.clock.runFor(2000);
    assert.equal(await socketCount(), 5);
    assert.equal(await statusLabel(), 'connected');
  });
}

test('the first touch creates the audio context once', { timeout: kTestTimeoutMs }, async () => {
  await openPage({ mode: 'hold', hasTouch: true });
  assert.equal(await page.evaluate(() => window.__audioContexts), 0);
  await page.touchscreen.tap(20, 400);
  await page.touchscreen.tap(30, 400);
  assert.equal(await page.evaluate(() => window.__audioContexts), 1);
  await page.screenshot({ path: await screenshotPath('remote_page_overlay.png') });
  server.release();
  await waitConnected();
  assert.deepEqual(await takeFeedback(), ['light'], 'the tick on connecting uses that context');
  assert.equal(await page.evaluate(() => window.__audioContexts), 1);
});

// Screenshots for review go to the build folder when ctest runs this, else to a temp folder.
async function screenshotPath(name) {
  const dir = process.env.CW_PAGE_SCREENSHOT_DIR ?? path.join(process.env.TMPDIR ?? '/tmp', 'cuewright-page');
  await mkdir(dir, { recursive: true });
  return path.join(dir, name);
}
