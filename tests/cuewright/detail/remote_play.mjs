// Opens the phone remote's page at the URL given in headless Chromium, waits until it is
// connected, then presses play twice and reports, as one JSON line, what the page showed after
// each press: the state the application sends back after every command.
// Run: node tests/cuewright/detail/remote_play.mjs 'http://127.0.0.1:PORT/remote?key=KEY'
import { launchBrowser } from '../../remote/page/browser.mjs';

const kWaitMs = 8000;
const url = process.argv[2];

async function until(probe, what) {
  const deadline = Date.now() + kWaitMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  const response = await page.goto(url, { timeout: kWaitMs });
  const status = response.status();
  await until(async () => (await page.locator('#statusLabel').textContent()) === 'connected', 'connected');
  const playing = () => page.evaluate(() => document.getElementById('play').classList.contains('playing'));
  const before = await playing();
  await page.locator('#play').click();
  await until(async () => (await playing()) !== before, 'the first press to show');
  const afterFirst = await playing();
  await page.locator('#play').click();
  await until(async () => (await playing()) === before, 'the second press to show');
  console.log(JSON.stringify({ status, before, afterFirst, afterSecond: await playing() }));
} finally {
  await browser.close();
}
