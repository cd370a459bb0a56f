// The module's first check after `make web`: under node:wasi with the page's imports stubbed,
// it deals a board, takes a tap on a card through the hit test and runs the clock. Exits 1
// with what failed.
//   node cmake/web/smoke.mjs MODULE
import { startGame } from '../../tests/web/node/page_stub.mjs';

const [modulePath] = process.argv.slice(2);
let failed = false;
const expect = (ok, what) => {
  if (!ok) {
    console.error(`smoke: ${what}`);
    failed = true;
  }
};

const game = await startGame(modulePath, { options: ['drive', 'log=warn', 'match=easy human'] });
expect(game.started, 'the easy solo match did not start');
game.drive('advance 2');
const card = game.drive('find 0(Clone)');
expect(card.ok && card.active, `no dealt card: ${JSON.stringify(card)}`);
const tap = game.drive('tap 0(Clone)');
expect(tap.hit === '0(Clone)', `the tap missed the card: ${JSON.stringify(tap)}`);
const time = game.drive('advance 1');
expect(time.ok && time.time > 2.9, `the clock did not run: ${JSON.stringify(time)}`);
game.frame();
expect(game.page.frames === 1 && game.page.pictures.has('@back/0'), 'the frame showed no card');
process.exit(failed ? 1 : 0);
