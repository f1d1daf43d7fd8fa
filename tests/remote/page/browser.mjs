// Headless Debian Chromium for the page tests, with the flags that keep it off the network and
// away from the GPU. Usage: const browser = await launchBrowser(); ... await browser.close();
import { chromium } from 'playwright-core';

const kChromiumPath = '/usr/bin/chromium';

// playwright gives each launch a new, empty --user-data-dir of its own.
export function launchBrowser() {
  return chromium.launch({
    executablePath: kChromiumPath,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}
