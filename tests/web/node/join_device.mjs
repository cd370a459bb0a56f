// A second phone for the online lane, in a process of its own: its page opens with a room
// link's code (join=CODE) and the game joins that room. Prints the room it ended in.
//   node --experimental-websocket tests/web/node/join_device.mjs MODULE PORT CODE
import { setTimeout as sleep } from 'node:timers/promises';
import { startGame } from './page_stub.mjs';

const [modulePath, port, code] = process.argv.slice(2);
// A player who finished the tutorial: the title, and with it the join, comes at once.
const first = await startGame(modulePath, { options: ['drive', 'log=off'] });
for (let i = 0; i < 40 && !first.drive('tutorial').isTutorial; i++) first.drive('advance 0.25');
first.drive('tutorial finish');
const game = await startGame(modulePath, {
  options: ['drive', 'log=off', `server=ws://127.0.0.1:${port}/`, `join=${code}`],
  stored: first.page.stored,
  webSocket: WebSocket,
});
const deadline = Date.now() + 20000;
let net = game.drive('net');
while (Date.now() < deadline && net.state !== 'inRoom') {
  game.drive('advance 0.05');
  await sleep(5);
  net = game.drive('net');
}
console.log(JSON.stringify({ room: net.room, state: net.state }));
// Stays a little, so the host sees the guest before it goes.
for (let i = 0; i < 40; i++) {
  game.drive('advance 0.05');
  await sleep(5);
}
process.exit(net.state === 'inRoom' ? 0 : 1);
