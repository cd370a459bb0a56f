// The page's module online: its relay client over a real WebSocket (node's, as the browser's)
// to a real gallowind-relay on 127.0.0.1 that this test starts on a free port and stops.
// Also the paste of a room code through the page's clipboard, refused and then allowed.
//   GW_RELAY_EXE=... node --experimental-websocket tests/web/node/online.mjs MODULE
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { qrLibrary, startGame } from './page_stub.mjs';

const [modulePath] = process.argv.slice(2);
const relayExe = process.env.GW_RELAY_EXE;
if (!modulePath || !existsSync(modulePath) || !relayExe || !existsSync(relayExe)) {
  console.log('online: no module or no relay; run make web and build gallowind-relay');
  process.exit(77);
}

const failures = [];
const expect = (ok, what) => {
  if (!ok) failures.push(what);
  return ok;
};

// The library's code of a link, read straight from it: row by row, dark[row * size + column].
function libraryCode(link) {
  const qrcode = qrLibrary(modulePath);
  if (!qrcode) return null;
  const code = qrcode(0, 'M');
  code.addData(link, 'Byte');
  code.make();
  const size = code.getModuleCount();
  const dark = Array.from({ length: size * size }, (_, i) => (code.isDark(Math.floor(i / size), i % size) ? 1 : 0));
  return { size, dark };
}

// The Share panel's QR code, read back from the modules the page painted (one dark rect per
// run of a row, on the white square with its quiet zone), equals the library's own code of
// the link the panel shows.
function sameQrAsTheLibrary(game) {
  const link = game.drive('find shareLinkTxt').text ?? '';
  const square = game.drive('find shareQrPanel');
  const want = libraryCode(link);
  if (!expect(link.includes('#join=') && square.active && want, `no code for '${link}': ${JSON.stringify(square)}`)) return false;
  game.exports.gw_resize(390, 844, 3);  // a whole frame, so every module is in it
  game.frame();
  const [sx, sy, side] = square.rect;
  const unit = side / (want.size + 8);
  const got = new Uint8Array(want.size * want.size);
  for (const { rect: [x, y, w, h], colour } of game.page.lastFrame) {
    if (colour?.join() !== '0,0,0,255' || x < sx || y < sy || x + w > sx + side + 1 || y + h > sy + side + 1) continue;
    const row = Math.floor((y + h / 2 - sy) / unit) - 4;
    const from = Math.round((x - sx) / unit) - 4;
    for (let i = 0; i < Math.round(w / unit); i++) if (row >= 0 && row < want.size) got[row * want.size + from + i] = 1;
  }
  const wrong = want.dark.reduce((n, d, i) => n + (d !== got[i] ? 1 : 0), 0);
  return expect(wrong === 0, `${wrong} of ${want.size}x${want.size} modules differ for '${link}'`);
}

const relay = spawn(relayExe, ['--host', '127.0.0.1', '--port', '0', '--app-id', 'gallowind'], {
  stdio: ['ignore', 'pipe', 'inherit'],
});
const port = await new Promise((resolve) => {
  let out = '';
  const timer = setTimeout(() => resolve(0), 10000);
  relay.stdout.on('data', (d) => {
    out += d;
    const found = /listening on [^:]+:(\d+)/.exec(out);
    if (found) {
      clearTimeout(timer);
      resolve(Number(found[1]));
    }
  });
});

try {
  if (!expect(port > 0, 'the relay did not say its port')) throw new Error('no relay');
  // A player who finished the tutorial: the title comes at once.
  const first = await startGame(modulePath, { options: ['drive', 'log=off'] });
  for (let i = 0; i < 40 && !first.drive('tutorial').isTutorial; i++) first.drive('advance 0.25');
  first.drive('tutorial finish');
  const game = await startGame(modulePath, {
    options: ['drive', 'log=off', `server=ws://127.0.0.1:${port}/`, 'origin=https://phones.example'],
    stored: first.page.stored,
    webSocket: WebSocket,
  });
  // Game time in small steps, with real time between them for the socket's events; bounded.
  const until = async (check, seconds = 10) => {
    const deadline = Date.now() + seconds * 1000;
    while (Date.now() < deadline) {
      if (check()) return true;
      game.drive('advance 0.05');
      await sleep(5);
    }
    return check();
  };
  const net = () => game.drive('net');
  await until(() => game.drive('find onlineButton').active, 5);
  game.drive('advance 1');
  game.drive('tap onlineButton');
  expect(await until(() => net().state === 'inLobby'), `not in the lobby: ${JSON.stringify(net())}`);
  expect(game.page.sockets.length >= 1 && game.page.sockets[0].url === `ws://127.0.0.1:${port}/`,
    `the socket went elsewhere: ${JSON.stringify(game.page.sockets)}`);
  game.drive('advance 1.5');

  // Paste in the join dialog: the page asks the browser, which first refuses, then gives a code.
  game.drive('tap joinFriendsRoomButton');
  game.drive('advance 0.5');
  game.drive('tap pasteRoomButton');
  expect(game.page.clipboardAsked === 1, 'the paste did not ask the page');
  game.exports.gw_clipboard(0, 0);
  game.drive('advance 0.05');
  expect(net().message === 'Paste was not allowed!', `no notice of the refusal: ${net().message}`);
  game.drive('advance 2');
  game.drive('tap pasteRoomButton');
  game.exports.gw_clipboard(1, game.put('K7Q2'));
  game.drive('advance 0.05');
  expect(game.drive('find inputFriendsRoom').text === 'K7Q2', `the code was not pasted: ${JSON.stringify(game.drive('find inputFriendsRoom'))}`);
  game.drive('tap cancelJoinRoomButton');
  game.drive('advance 0.5');

  // A friends' room on the relay, through the page's socket both ways.
  game.drive('tap hostFriendsRoomButton');
  expect(await until(() => net().state === 'inRoom'), `no room: ${JSON.stringify(net())}`);
  expect(/^Friends /.test(net().room), `not a friends' room: ${net().room}`);

  // Share in the lobby hands the room's link, made from the page's origin, to the browser.
  await until(() => game.drive('tap shareRoomButton').hit === 'shareRoomButton', 5);
  game.drive('advance 0.5');
  expect(sameQrAsTheLibrary(game), 'the Share panel\'s QR code');
  // A copy the browser refuses: its notice takes the place of "Copied!".
  game.drive('tap copyRoomLinkButton');
  expect(net().message === 'Copied!', `no notice of the copy: ${net().message}`);
  game.exports.gw_clipboard_refused();
  game.drive('advance 0.05');
  expect(net().message === 'Copy was not allowed!', `no notice of the refused copy: ${net().message}`);
  game.drive('tap shareRoomLinkButton');
  const shared = game.page.shared.at(-1)?.url ?? '';
  expect(shared.startsWith('https://phones.example/') && shared.includes('#join='),
    `the shared link: ${JSON.stringify(game.page.shared)}`);

  // Another phone opens the link: its page starts with the code and joins this room.
  const code = shared.split('#join=')[1] ?? '';
  const guest = spawn(process.execPath, ['--no-warnings', '--experimental-websocket',
    new URL('./join_device.mjs', import.meta.url).pathname, modulePath, String(port), code],
  { stdio: ['ignore', 'pipe', 'inherit'] });
  let guestSaid = '';
  guest.stdout.on('data', (d) => { guestSaid += d; });
  const guestDone = new Promise((resolve) => guest.on('exit', resolve));
  expect(await until(() => net().players.length === 2, 25), `the guest never came: ${JSON.stringify(net())}`);
  const guestCode = await guestDone;
  expect(guestCode === 0 && guestSaid.includes(JSON.stringify(net().room).slice(1, -1)),
    `the guest's page did not join by the link: ${guestSaid}`);

  // A malformed frame from the server is dropped with the connection, never the page.
  const junk = game.put('\xc1\xc1\xc1');
  game.exports.gw_ws_message(game.page.sockets.at(-1).id, junk);
  expect(game.drive('advance 0.1').ok, 'the module stopped after a malformed frame');
} catch (e) {
  failures.push(String(e.stack ?? e));
} finally {
  relay.kill('SIGTERM');
}
for (const f of failures) console.error(`online: ${f}`);
console.log(`online: ${failures.length ? 'FAILED' : 'passed'}`);
process.exit(failures.length ? 1 : 0);
