// The phone remote end to end: the real server with a real model (remote_harness on 127.0.0.1)
// serves the page to headless Chromium, the page's buttons drive the model, and the page
// follows the server through a dropped connection, a stop and a start.
// Run: CW_REMOTE_HARNESS_PATH=build/tests/tools/remote_harness node --test tests/remote/page/remote_e2e.test.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { after, before, test } from 'node:test';
import { launchBrowser } from './browser.mjs';

const kHarnessPath = process.env.CW_REMOTE_HARNESS_PATH;
const kTestTimeoutMs = 50000;
const kWaitMs = 5000;
const kQuietMs = 300;  // how long "nothing more arrives" is watched
// Slot 2 holds a text besides the built-in script in slot 0; the others are blank.
const kSlotText = 'A second take, kept in slot three.';

// remote_harness as a child process: its JSON lines in order, and its standard input.
class Harness {
  constructor(path) {
    this.events = [];
    this.stderr = [];
    this.waiters = new Set();
    this.child = spawn(path, ['--port', '0', '--slot', `2=${kSlotText}`], { stdio: ['pipe', 'pipe', 'pipe'] });
    this.exited = new Promise((resolve) => this.child.once('exit', (code, signal) => resolve({ code, signal })));
    createInterface({ input: this.child.stdout }).on('line', (line) => {
      this.events.push(JSON.parse(line));
      for (const wake of this.waiters) wake();
    });
    createInterface({ input: this.child.stderr }).on('line', (line) => this.stderr.push(line));
  }

  // The next event, which must be of kind `event`.
  async next(event, timeoutMs = kWaitMs) {
    if (this.events.length === 0) {
      await new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
          this.waiters.delete(wake);
          reject(new Error(`no "${event}" line from remote_harness within ${timeoutMs} ms; stderr:\n${this.stderr.join('\n')}`));
        }, timeoutMs);
        const wake = () => {
          clearTimeout(timer);
          this.waiters.delete(wake);
          resolve();
        };
        this.waiters.add(wake);
      });
    }
    const line = this.events.shift();
    assert.equal(line.event, event, `expected a "${event}" line, got ${JSON.stringify(line)}`);
    return line;
  }

  send(line) {
    this.child.stdin.write(`${line}\n`);
  }

  async stop() {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return this.exited;
    this.child.kill('SIGTERM');
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 2000);
    const result = await this.exited;
    clearTimeout(timer);
    return result;
  }
}

// Runs in the page before its own script: records its sockets and every text the status label
// shows, so a short "reconnecting..." is seen too.
function installProbes() {
  window.__sockets = [];
  window.__labels = [];
  const NativeWebSocket = window.WebSocket;
  window.WebSocket = class extends NativeWebSocket {
    constructor(url, protocols) {
      super(url, protocols);
      this.__opened = false;
      this.addEventListener('open', () => { this.__opened = true; });
      window.__sockets.push(this);
    }
  };
  document.addEventListener('DOMContentLoaded', () => {
    const label = document.getElementById('statusLabel');
    new MutationObserver(() => window.__labels.push(label.textContent))
      .observe(label, { childList: true, characterData: true, subtree: true });
  });
}

let browser;
let harness;
let page;
let pageErrors = [];

before(async () => {
  assert.ok(kHarnessPath, 'CW_REMOTE_HARNESS_PATH names the remote_harness program');
  harness = new Harness(kHarnessPath);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  const exit = await harness?.stop();
  if (exit) assert.deepEqual(exit, { code: 0, signal: null }, 'remote_harness ends cleanly on SIGTERM');
});

async function until(probe, what, timeoutMs = kWaitMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

const statusLabel = () => page.locator('#statusLabel').textContent();
const button = (name) => page.getByRole('button', { name, exact: true });
const waitStatus = (text) => until(async () => (await statusLabel()) === text, `"${text}"`);

// What the controls show, read from the rendered page.
function readControls() {
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    return {
      playing: $('play').classList.contains('playing'),
      slider: Number($('speed').value),
      speed: $('speedValue').textContent,
      fontSize: $('fontValue').textContent,
      slots: Array.from(document.querySelectorAll('.slot'), (b) =>
        ['active', 'filled', 'empty'].find((k) => b.classList.contains(k))),
    };
  });
}

// What the page should show for a state the model reported.
function shownFor(state) {
  return {
    playing: state.isPlaying || state.isCountingDown,
    slider: state.speed,
    speed: String(Math.round(state.speed)),
    fontSize: String(Math.round(state.fontSize)),
    slots: state.slots.map((filled, i) => (state.activeSlot === i ? 'active' : filled ? 'filled' : 'empty')),
  };
}

// Waits until the page shows the state of a command line: the server pushes it after each
// command.
async function waitShows(state, what) {
  const expected = shownFor(state);
  try {
    await until(async () => JSON.stringify(await readControls()) === JSON.stringify(expected), what);
  } catch (error) {
    assert.deepEqual(await readControls(), expected, what);
    throw error;
  }
}

// No command line arrives for a while.
async function assertNoCommand(what) {
  await new Promise((resolve) => setTimeout(resolve, kQuietMs));
  assert.deepEqual(harness.events, [], what);
}

const socketsOpened = () => page.evaluate(() => window.__sockets.filter((s) => s.__opened).length);
const socketCount = () => page.evaluate(() => window.__sockets.length);

test('the served page drives the real model and follows the server through a stop and a start', { timeout: kTestTimeoutMs }, async () => {
  const ready = await harness.next('ready');
  assert.equal(ready.url, `http://127.0.0.1:${ready.port}/remote?key=${ready.key}`);

  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  context.setDefaultTimeout(kWaitMs);
  page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  await page.addInitScript(installProbes);
  await page.goto(ready.url);
  assert.equal(await page.title(), 'cuewright remote');

  // Connected, it shows the model's state rather than the markup's defaults (speed 40,
  // font size 13, no slots): speed 20, 15 pt, the built-in script in slot 1 and a text in slot 3.
  await waitStatus('connected');
  assert.ok(!(await page.locator('#overlay').isVisible()));
  const initial = { isPlaying: false, isCountingDown: false, speed: 20, fontSize: 15,
    slots: [true, false, true, false, false], activeSlot: 0 };
  await waitShows(initial, 'the state on connecting');

  // Play toggles: the countdown (or playback) shows as playing, then paused again.
  await button('Play or Pause').click();
  let line = await harness.next('command');
  assert.equal(line.type, 'togglePlay');
  assert.ok(line.state.isPlaying || line.state.isCountingDown, 'the model plays or counts down');
  await waitShows(line.state, 'playing');
  await button('Play or Pause').click();
  line = await harness.next('command');
  assert.equal(line.type, 'togglePlay');
  assert.ok(!line.state.isPlaying && !line.state.isCountingDown, 'the model stopped');
  await waitShows(line.state, 'paused');

  // The speed slider sends nothing while it moves and one setSpeed on release.
  const box = await page.locator('#speed').boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width * 0.1, y);
  await page.mouse.down();
  for (const fraction of [0.3, 0.5, 0.6]) await page.mouse.move(box.x + box.width * fraction, y, { steps: 4 });
  await assertNoCommand('nothing sent while the slider moves');
  await page.mouse.up();
  line = await harness.next('command');
  const released = (await readControls()).slider;
  assert.equal(line.type, 'setSpeed');
  assert.equal(line.value, released);
  assert.ok(released > 40 && released < 200, `the slider moved: ${released}`);
  assert.equal(line.state.speed, released, 'the model took the speed');
  await waitShows(line.state, 'the new speed');
  await assertNoCommand('one setSpeed per drag');

  // Font size steps by 2 from the model's value.
  for (const [name, expected] of [['+', 17], ['+', 19], ['-', 17]]) {
    await button(name).click();
    line = await harness.next('command');
    assert.deepEqual([line.type, line.value, line.state.fontSize], ['setFontSize', expected, expected], name);
    await waitShows(line.state, `font size ${expected}`);
  }

  // Slots: a filled one loads and becomes active, a blank one takes no tap.
  await button('3').click();
  line = await harness.next('command');
  assert.deepEqual([line.type, line.value, line.state.activeSlot], ['loadSlot', 2, 2]);
  await waitShows(line.state, 'slot 3 active');
  assert.ok(await button('2').isDisabled());
  await button('2').click({ force: true });
  await assertNoCommand('a blank slot sends nothing');
  await button('1').click();
  line = await harness.next('command');
  assert.deepEqual([line.type, line.value, line.state.activeSlot], ['loadSlot', 0, 0]);
  await waitShows(line.state, 'slot 1 active again');
  const lastState = line.state;

  // A connection that drops while the server runs comes back by itself with the same key.
  await page.evaluate(() => window.__labels.splice(0));
  await page.evaluate(() => window.__sockets.at(-1).close());
  await until(async () => (await socketsOpened()) === 2, 'the page to reconnect');
  await waitStatus('connected');
  assert.deepEqual(await page.evaluate(() => window.__labels), ['reconnecting...', 'connected']);
  await button('Restart').click();
  assert.equal((await harness.next('command')).type, 'reset', 'commands flow after the reconnect');

  // Stopped, the server closes the page's socket: the page shows it is reconnecting.
  harness.send('stop');
  await harness.next('stopped');
  await waitStatus('reconnecting...');
  assert.ok(await page.locator('#overlay').isVisible());
  assert.equal(await page.locator('.overlay-title').textContent(), 'Connecting...');

  // Started again on the same port, the server has a new key. The open page retries with the
  // key it was served with, which the new start refuses: it keeps retrying, never connects.
  harness.send('start');
  const restarted = await harness.next('ready');
  assert.equal(restarted.port, ready.port, 'the same port');
  assert.notEqual(restarted.key, ready.key, 'a new key for the new start');
  const triedBefore = await socketCount();
  await until(async () => (await socketCount()) >= triedBefore + 3, 'the page to go on retrying');
  assert.equal(await socketsOpened(), 2, 'the old key opens no socket');
  assert.equal(await statusLabel(), 'reconnecting...');
  assert.deepEqual(harness.events, [], 'nothing reached the model');

  // The address of the new start (the new code to scan) connects and shows the model as left.
  await page.goto(restarted.url);
  await waitStatus('connected');
  await waitShows({ ...lastState, isPlaying: false, isCountingDown: false }, 'the state after the restart');
  await button('Play or Pause').click();
  line = await harness.next('command');
  assert.equal(line.type, 'togglePlay');
  await waitShows(line.state, 'playing after the restart');

  await context.close();
  assert.deepEqual(pageErrors, [], 'the page threw');
});
