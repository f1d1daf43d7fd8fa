// FakeRemoteServer: a stand-in for the application's remote server on 127.0.0.1, so the page
// can be driven in a real browser before the C++ server exists in the test.
//
//   const server = new FakeRemoteServer(pagePath);
//   await server.start();
//   await page.goto(server.pageURL('KEY'));
//   const client = await server.nextClient();
//   server.sendState({ isPlaying: true });
//   assert.deepEqual(await server.nextMessage(), { type: 'togglePlay' });
//
// It serves the page for "/remote", answers "/ws" upgrades as `mode` says ("accept", "hold"
// until release, or "refuse" with a 403) and records every upgrade request it sees.
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import { WebSocketServer } from 'ws';

const kWaitMs = 5000;

export class FakeRemoteServer {
  #pagePath;
  #http = null;
  #wss = new WebSocketServer({ noServer: true });
  #clientWaiters = [];
  #messageWaiters = [];
  #pendingClients = [];

  constructor(pagePath) {
    this.#pagePath = pagePath;
    this.mode = 'accept';
    this.upgrades = [];     // { url, host, origin } of every upgrade request, in order
    this.held = [];         // upgrades waiting for release() in "hold" mode
    this.messages = [];     // parsed messages not yet taken by nextMessage()
    this.client = null;     // the latest accepted socket
    this.port = 0;
  }

  async start() {
    this.#http = http.createServer((req, res) => this.#serve(req, res));
    this.#http.on('upgrade', (req, socket, head) => this.#upgrade(req, socket, head));
    await new Promise((resolve) => this.#http.listen(0, '127.0.0.1', resolve));
    this.port = this.#http.address().port;
  }

  pageURL(key) {
    return `http://127.0.0.1:${this.port}/remote?key=${key}`;
  }

  // Completes the held upgrades in the order they arrived.
  release() {
    const held = this.held.splice(0);
    for (const { req, socket, head } of held) this.#accept(req, socket, head);
  }

  nextClient(timeoutMs = kWaitMs) {
    if (this.#pendingClients.length) return Promise.resolve(this.#pendingClients.shift());
    return this.#wait(this.#clientWaiters, timeoutMs, 'a WebSocket client');
  }

  nextMessage(timeoutMs = kWaitMs) {
    if (this.messages.length) return Promise.resolve(this.messages.shift());
    return this.#wait(this.#messageWaiters, timeoutMs, 'a message from the page');
  }

  // Resolves once `count` upgrade requests have arrived in total.
  async waitForUpgrades(count, timeoutMs = kWaitMs) {
    const deadline = Date.now() + timeoutMs;
    while (this.upgrades.length < count) {
      if (Date.now() > deadline) {
        throw new Error(`expected ${count} upgrade requests, saw ${this.upgrades.length}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
  }

  sendState(state) {
    this.sendText(JSON.stringify({ type: 'state', ...state }));
  }

  sendText(text) {
    this.client.send(text);
  }

  closeClients() {
    for (const ws of this.#wss.clients) ws.close();
  }

  async stop() {
    for (const ws of this.#wss.clients) ws.terminate();
    for (const { socket } of this.held.splice(0)) socket.destroy();
    this.#wss.close();
    if (this.#http) {
      this.#http.closeAllConnections();
      await new Promise((resolve) => this.#http.close(resolve));
    }
  }

  async #serve(req, res) {
    if (req.method === 'GET' && req.url.startsWith('/remote')) {
      const page = await readFile(this.#pagePath);
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-cache' });
      res.end(page);
      return;
    }
    res.writeHead(404, { 'Content-Length': '0' });
    res.end();
  }

  #upgrade(req, socket, head) {
    this.upgrades.push({ url: req.url, host: req.headers.host, origin: req.headers.origin });
    if (!req.url.startsWith('/ws') || this.mode === 'refuse') {
      socket.end('HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n');
      return;
    }
    if (this.mode === 'hold') {
      this.held.push({ req, socket, head });
      return;
    }
    this.#accept(req, socket, head);
  }

  #accept(req, socket, head) {
    this.#wss.handleUpgrade(req, socket, head, (ws) => {
      this.client = ws;
      ws.on('message', (data) => this.#deliver(this.#messageWaiters, this.messages, JSON.parse(String(data))));
      this.#deliver(this.#clientWaiters, this.#pendingClients, ws);
    });
  }

  #deliver(waiters, queue, value) {
    const waiter = waiters.shift();
    if (waiter) waiter(value);
    else queue.push(value);
  }

  #wait(waiters, timeoutMs, what) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        const i = waiters.indexOf(settle);
        if (i >= 0) waiters.splice(i, 1);
        reject(new Error(`timed out after ${timeoutMs} ms waiting for ${what}`));
      }, timeoutMs);
      const settle = (value) => {
        clearTimeout(timer);
        resolve(value);
      };
      waiters.push(settle);
    });
  }
}
