// A phone stand-in built on the `ws` library, so the remote server is also checked against a
// WebSocket implementation it did not grow up with. Connects with the page's Origin, waits for
// the state that greets it, sends each command given on the command line, waits a moment for
// the answers and closes normally. Every message it receives is printed as one line.
//
//   node remote_ws_client.mjs ws://127.0.0.1:PORT/ws?key=KEY http://127.0.0.1:PORT '{"type":"togglePlay"}'
import WebSocket from 'ws';

const [url, origin, ...commands] = process.argv.slice(2);
const socket = new WebSocket(url, { origin });
let greeted = false;

const giveUp = setTimeout(() => {
  console.error('timed out');
  process.exit(1);
}, 5000);

socket.on('message', (data) => {
  console.log(data.toString());
  if (greeted) return;
  greeted = true;
  for (const command of commands) socket.send(command);
  setTimeout(() => socket.close(1000), 300);
});
socket.on('close', () => {
  clearTimeout(giveUp);
  process.exit(greeted ? 0 : 1);
});
socket.on('error', (error) => {
  console.error(error.message);
  process.exit(1);
});
