// A relay that lies: a bare WebSocket server on 127.0.0.1 that answers a client's first
// frame with frames no real relay sends. Just enough of RFC 6455 for that: the handshake
// and unmasked binary frames from the server; what the client sends is only counted.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';

const kGuid = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11';

/// Malformed MessagePack payloads, one frame each, sent in this order.
export const kMalformedFrames = [
  // A reserved byte where a message code belongs.
  { why: 'reserved byte', bytes: [0x92, 0xc1, 0x00] },
  // A Bye whose reason claims 4 GiB in a frame of a few bytes.
  { why: 'length past the frame', bytes: [0x93, 0x65, 0x00, 0xdb, 0xff, 0xff, 0xff, 0xff, 0x41] },
  // An array of fifteen that ends after one element.
  { why: 'cut short', bytes: [0x9f, 0x01] },
];

// A socket still speaking this long after a malformed frame was kept by the client.
const kKeptMs = 300;

function binaryFrame(payload) {
  const body = Buffer.from(payload);
  if (body.length >= 126) throw new Error('the fake relay only sends short frames');
  return Buffer.concat([Buffer.from([0x82, body.length]), body]);
}

/// Starts the server; `port`, `connections` (upgrades accepted), `sent` (malformed frames
/// written), close().
export async function startFakeRelay() {
  const state = { connections: 0, sent: 0 };
  const sockets = new Set();
  const server = createServer((_, res) => res.writeHead(404).end());
  server.on('upgrade', (req, socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
    socket.on('error', () => {});
    const key = req.headers['sec-websocket-key'];
    if (!key) return socket.destroy();
    const accept = createHash('sha1').update(key + kGuid).digest('base64');
    socket.write(
      'HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
        `Sec-WebSocket-Accept: ${accept}\r\n\r\n`,
    );
    state.connections++;
    // The client's first frame (its hello) is answered with the next malformed frame, one per
    // socket: a client that ends the connection over it gets the next on its next socket. A
    // client that keeps the socket gets the next one when it speaks again a while later.
    let last = 0;
    socket.on('data', () => {
      if (state.sent >= kMalformedFrames.length || (last && Date.now() - last < kKeptMs)) return;
      last = Date.now();
      socket.write(binaryFrame(kMalformedFrames[state.sent++].bytes));
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    port: server.address().port,
    get connections() {
      return state.connections;
    },
    get sent() {
      return state.sent;
    },
    async close() {
      for (const s of sockets) s.destroy();
      await new Promise((r) => server.close(r));
    },
  };
}
