// The page's module under node:wasi with the page's imports stubbed: the game as a phone's
// page starts it, driven through gw_drive as the native --drive. Exits 1 naming each case
// that failed, 77 (skipped) when the module has not been built.
//   node tests/web/node/lane.mjs build/web/site/gallowind.wasm
import { existsSync } from 'node:fs';
import { startGame } from './page_stub.mjs';

const modulePath = process.argv[2];
if (!modulePath || !existsSync(modulePath)) {
  console.log(`lane: no module at ${modulePath}; run make web`);
  process.exit(77);
}

const failures = [];
let current = '';
const expect = (ok, what) => {
  if (!ok) failures.push(`${current}: ${what}`);
  return ok;
};
const start = (setup) => startGame(modulePath, { ...setup, options: ['drive', 'log=off', ...(setup.options ?? [])] });

// A tap that reached the object itself (not a panel over it).
const tapped = (game, name) => game.drive(`tap ${name}`).hit === name;

// Advances in steps until check(game) holds; false when `seconds` ran out first.
const until = (game, check, seconds, step = 0.25) => {
  for (let t = 0; t < seconds; t += step) {
    if (check()) return true;
    game.drive(`advance ${step}`);
  }
  return check();
};

// From the first visit to a match: the splash, the tutorial, the title, the setup, the board.
async function firstVisitToAMatch() {
  current = 'first visit';
  const game = await start({});
  expect(game.started, 'the game did not start');
  if (!expect(until(game, () => game.drive('tutorial').isTutorial, 10), 'no tutorial on the first visit')) return null;
  expect(game.drive('tutorial finish').ok, 'the tutorial did not finish');
  const title = game.drive('find gameTitle');
  expect(until(game, () => game.drive('find gameTitle').active, 5), `no title: ${JSON.stringify(title)}`);
  // Finger 0 from the page: a touch on Play opens the setup.
  expect(until(game, () => game.drive('find playOfflineButton').active, 5), 'no Play button');
  game.drive('advance 1');
  const [x, y, w, h] = game.drive('find playOfflineButton').rect;
  game.exports.gw_touch(0, x + w / 2, y + h / 2);
  game.drive('advance 0.05');
  game.exports.gw_touch(3, x + w / 2, y + h / 2);
  // A name field gets the page's real text field over it; what the player types there is the
  // game's, and leaving it hides the field.
  expect(until(game, () => tapped(game, 'inputField_Names_0'), 5), 'the touch on Play did not open the setup');
  game.frame();
  const field = game.page.field;
  if (expect(field && field.kind === 0 && field.w > 0, `no text field: ${JSON.stringify(field)}`)) {
    game.exports.gw_text_field(0, game.put('Ann'));
    expect(game.drive('find inputField_Names_0').text === 'Ann', 'the typed name did not reach the game');
    game.exports.gw_text_field(2, game.put('Ann'));
    game.frame();
    expect(game.page.field === null, 'the text field stayed after the player left it');
  }
  expect(until(game, () => tapped(game, 'playButtonPanel'), 5), 'the setup did not start a match');
  expect(until(game, () => game.drive('match').cards === 9, 5), 'no board of 9 cards');
  const before = game.page.frames;
  game.frame();
  expect(game.page.frames === before + 1 && game.page.pictures.has('@back/0'), 'the board was not painted');
  game.frame();
  expect(game.page.frames === before + 1, 'a still screen was painted again');
  // Turned to landscape: the next frame is painted whole at the new size.
  game.exports.gw_resize(844, 390, 3);
  game.frame();
  expect(game.page.frames === before + 2 && game.page.lastBegin?.join() === '844,390,0',
    `no whole frame after the resize: ${game.page.lastBegin}`);
  game.exports.gw_resize(390, 844, 3);
  game.drive('advance 2');  // the cards are dealt
  // Turned with the board dealt, the first frame already shows the table laid out for the new
  // shape, as a fresh start that way does, with the cards on it; the same when turned back.
  for (const [w, h] of [[844, 390], [390, 844]]) {
    game.exports.gw_resize(w, h, 3);
    game.frame();
    const table = game.page.lastFrame.find((c) => c.picture?.startsWith('@table'));
    const [tx, ty, tw, th] = table?.rect ?? [0, 0, 0, 0];
    const inside = (x, y) => x > tx && x < tx + tw && y > ty && y < ty + th;
    const cards = [0, 4, 8].map((i) => game.drive(`find ${i}(Clone)`).screen ?? [-1, -1]);
    expect(table?.picture === (h > w ? '@tableUpright/0' : '@table/0') && tw > 0.6 * Math.min(w, h) &&
      tx >= 0 && tx + tw <= w && ty >= 0 && ty + th <= h && cards.every(([x, y]) => inside(x, y)),
    `${w}x${h}: the table ${JSON.stringify(table)} and the cards at ${cards.join(' ')} were not laid out anew`);
  }
  expect(tapped(game, '0(Clone)'), 'the card could not be tapped');
  expect(until(game, () => game.drive('match').currentChosen === 1, 2), 'the tapped card did not turn');
  expect(game.page.storeWrites > 0 && game.page.stored.includes('Tutorial'), 'the profile was never stored');
  return game.page.stored;
}

// The next visit reads what the page kept: no tutorial again, the title at once. Then the
// storage fills up during play: the game's own notice shows and the match goes on.
async function nextVisit(stored) {
  current = 'next visit';
  const game = await start({ stored });
  expect(until(game, () => game.drive('find gameTitle').active, 6), 'the title did not show');
  expect(!game.drive('tutorial').isTutorial, 'the tutorial ran again');
  current = 'storage full';
  expect(until(game, () => tapped(game, 'playOfflineButton'), 6), 'Play could not be tapped');
  game.page.storeAnswer = 1;
  expect(until(game, () => tapped(game, 'playButtonPanel'), 5), 'the setup did not start a match');
  game.drive('advance 0.5');
  const notice = game.drive('find meldungTxt');
  expect(notice.active && /cannot be saved/.test(notice.text), `no notice: ${JSON.stringify(notice)}`);
  expect(until(game, () => game.drive('match').cards === 9, 5), 'the match did not go on');
}

// Saved data the page finds cleared, blocked or damaged: the splash says so and offers to
// play on; playing without saving reaches the title.
async function unusableStorage() {
  for (const [state, stored] of [[2, ''], [3, ''], [0, 'not our saved data']]) {
    current = `storage state ${state}${stored ? ' damaged' : ''}`;
    const game = await start({ storeState: state, stored });
    expect(until(game, () => tapped(game, 'continueWithoutSavingButton'), 4),
      `no way on: ${JSON.stringify(game.drive('dump')).slice(0, 300)}`);
    expect(until(game, () => game.drive('find gameTitle').active || game.drive('tutorial').ok, 8),
      'play did not go on');
  }
}

// A match of two computer players plays to its end.
async function computerMatch() {
  current = 'computer match';
  const game = await start({ options: ['match=easy ki1,ki3'] });
  expect(until(game, () => game.drive('match').finished, 120, 2), 'the match did not end');
  const m = game.drive('match');
  expect(m.found.split('|').filter(Boolean).length === 9, `not every card found: ${m.found}`);
}

// Launch options the page may get wrong are refused with a reason.
async function refusedOptions() {
  for (const bad of ['server=http://example.org', 'match=easy sideways', 'join=']) {
    current = `option ${bad}`;
    const game = await startGame(modulePath, { options: ['log=off', bad] });
    expect(!game.started, 'was taken');
  }
}

const t0 = performance.now();
const stored = await firstVisitToAMatch();
if (stored) {
  await nextVisit(stored);
}
await unusableStorage();
await computerMatch();
await refusedOptions();
for (const f of failures) console.error(`lane: ${f}`);
console.log(`lane: ${failures.length ? 'FAILED' : 'passed'} in ${Math.round(performance.now() - t0)} ms`);
process.exit(failures.length ? 1 : 0);
