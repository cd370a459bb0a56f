// The game's page in headless chromium, served by a real gallowind-relay on 127.0.0.1: phones
// in both orientations with real touches, a profile that survives a reload, online matches
// page against page and page against a native device, and a relay that sends garbage.
// Every check reads the page's driver answers (window.gallowind.drive), except one look at
// the screen's pixels.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';

import { kMalformedFrames, startFakeRelay } from './fake_relay.mjs';
import {
  GamePage,
  NativeDevice,
  distinctColours,
  findSite,
  kWaitMs,
  launchBrowser,
  startRelay,
  stepUntil,
} from './harness.mjs';

let browser;
let relay;
const pages = [];

async function openPage(options = {}) {
  const p = await GamePage.open(browser, relay.origin, options);
  pages.push(p);
  return p;
}

/// The page's uncaught errors so far, for the failure message and the final check.
const errorsOf = (p) => p.errors.join('\n');

before(async () => {
  relay = await startRelay({ webRoot: findSite() });
  browser = await launchBrowser();
});

// Each test's pages go when it ends (two cores hold few renderers), and none may have thrown.
afterEach(async () => {
  const open = pages.splice(0);
  for (const p of open) await p.close();
  for (const p of open) assert.equal(errorsOf(p), '', `uncaught errors on ${p.url}`);
});

after(async () => {
  await browser?.close();
  // A relay that ended on its own (a sanitizer's report, a crash) fails the lane.
  if (relay) assert.ok(await relay.stop(), `the relay did not stop cleanly:\n${relay.output()}`);
});

const inside = (rect, { width, height }) =>
  rect[0] >= 0 && rect[1] >= 0 && rect[0] + rect[2] <= width + 0.5 && rect[1] + rect[3] <= height + 0.5;

describe('a phone', () => {
  for (const [orientation, viewport] of [
    ['portrait', { width: 390, height: 844 }],
    ['landscape', { width: 844, height: 390 }],
  ]) {
    test(`in ${orientation} reaches the title and starts a match with real touches`, async () => {
      const p = await openPage({ viewport });
      await p.toTitle();
      assert.equal((await p.drive('find title_Screen_Panel')).active, true);
      const play = await p.drive('find playOfflineButton');
      assert.ok(play.active && inside(play.rect, viewport), JSON.stringify(play));

      await p.touch('playOfflineButton');
      await p.drive('advance 1.5');
      const start = await p.drive('find playButtonPanel');
      assert.ok(start.active && inside(start.rect, viewport), JSON.stringify(start));
      await p.touch('playButtonPanel');
      await p.drive('advance 3');
      const m = await p.drive('match');
      assert.ok(m.started && !m.online, JSON.stringify(m));

      // A finger on the first card turns it: the touch went through the page's canvas to the
      // game's hit test in CSS pixels.
      const card = await p.touch('0(Clone)');
      assert.ok(card.x >= 0 && card.x <= viewport.width && card.y >= 0 && card.y <= viewport.height,
        JSON.stringify(card));
      await p.drive('advance 0.3');
      const turned = await p.drive('match');
      assert.match(turned.turned, /^0\|/, JSON.stringify(turned));

      // The one look at pixels: the canvas shows a picture, not one flat colour.
      const colours = await distinctColours(p.page, await p.page.screenshot());
      assert.ok(colours > 16, `the screen has ${colours} colours`);
    });
  }
});

test('a new player goes through the tutorial with touches and types a name in the page\'s field', async () => {
  const p = await openPage();
  // A field of an object's components, as `inspect` lists them.
  const fieldOf = (answer, key) => answer.components?.find((c) => key in c)?.[key];
  // -1 while the splash shows: the main scene is not loaded yet.
  const step = async () =>
    fieldOf(await p.drive('inspect GameController'), 'tutorialCounter') ?? -1;
  const waitForStep = async (n) => {
    for (let i = 0; i < 600 && (await step()) < n; i++) await p.drive('advance 0.1');
    assert.ok((await step()) >= n, `the tutorial stands at step ${await step()}, not ${n}`);
  };
  const tap = async (name) => {
    for (let i = 0; i < 50 && !(await p.drive(`find ${name}`)).active; i++) await p.drive('advance 0.1');
    await p.touch(name);
    await p.drive('advance 0.4');
  };
  const text = async (name) => (await p.drive(`find ${name}`)).text;
  // The tutor types its words letter by letter.
  const says = async (words) => {
    for (let i = 0; i < 100 && (await text('speechText')) !== words; i++) await p.drive('advance 0.1');
    assert.equal(await text('speechText'), words);
  };

  await waitForStep(1);
  await says('Hi! Welcome to Gallowind!');
  for (let i = 0; i < 3; i++) await tap('speechBubble');
  await says("Let's lay out some memo cards!");

  // The practice board: three triples, found by touching their cards.
  await waitForStep(18);
  await p.drive('advance 6.3');
  for (let found = 0; found < 3; found++) {
    const sets = new Map();
    for (let id = 0; id < 9; id++) {
      const card = await p.drive(`inspect ${id}(Clone)`);
      if (fieldOf(card, 'isRight')) continue;
      const set = fieldOf(card, 'memoryIndex');
      sets.set(set, [...(sets.get(set) ?? []), `${id}(Clone)`]);
    }
    const [first] = sets.values();
    assert.ok(first?.length === 3, JSON.stringify([...sets]));
    for (const card of first) await tap(card);
    await p.drive('advance 0.8');
  }
  await waitForStep(20); // three found triples end the practice
  await tap('speechBubble');

  // The privacy consent, ticked, and the name typed into the real input over the canvas.
  await waitForStep(21);
  await tap('privacyPolicyTickBox');
  await tap('privacyPolicyContinueButton');
  assert.notEqual((await p.drive('find privacyPolicyPanel')).active, true);
  assert.equal((await p.drive('find nameInputPanel')).active, true);
  await tap('nameInputField');
  const field = p.page.locator('input');
  await field.waitFor({ state: 'visible', timeout: kWaitMs });
  await field.fill('');
  await field.pressSequentially('Mirela');
  await p.drive('advance 0.2');
  await tap('nameInputContinueButton');
  assert.equal(await text('nameInputField'), 'mirela');

  await tap('speechBubble');
  await says('Have fun playing Gallowind!');
  await p.drive('advance 3.2');
  assert.notEqual((await p.drive('find tutorialPanel')).active, true);
  assert.equal((await p.drive('find title_Screen_Panel_Content')).active, true);
  assert.deepEqual((await p.drive('store Tutorial')).exists, true);
});

test('a reload keeps the profile', async () => {
  const p = await openPage();
  await p.toTitle();
  const keys = ['Tutorial', 'DeviceID', 'Hash'];
  const before = {};
  for (const k of keys) {
    before[k] = await p.drive(`store ${k}`);
    assert.ok(before[k].exists, JSON.stringify(before[k]));
  }
  await p.load({ reload: true });
  await p.drive('advance 5');
  // No tutorial the second time: straight to the title.
  assert.equal((await p.drive('find title_Screen_Panel')).active, true);
  assert.notEqual((await p.drive('find tutorialPanel')).active, true);
  for (const k of keys) assert.deepEqual(await p.drive(`store ${k}`), before[k]);
});

test('after one visit the page plays offline, and online says there is no connection', async () => {
  const p = await openPage();
  await p.toTitle();
  // The site's offline copy is made by the service worker once the game runs.
  assert.ok(await p.page.evaluate(async () => Boolean((await navigator.serviceWorker.ready).active)));
  await p.context.setOffline(true);
  await p.load({ reload: true });
  assert.ok(await p.page.evaluate(() => Boolean(navigator.serviceWorker.controller)),
    'the offline page did not come from the offline copy');
  await p.drive('advance 5');
  assert.equal((await p.drive('find title_Screen_Panel')).active, true);

  await p.touch('onlineButton');
  let notice = '';
  for (let i = 0; i < 50 && notice !== 'No Internet Connection!'; i++) {
    await p.drive('advance 0.1');
    notice = (await p.drive('find meldungTxt')).text;
  }
  assert.equal(notice, 'No Internet Connection!');
  await p.touch('isConnectingCancelButton');
  await p.drive('advance 1');

  // A match against the clock needs nothing from the network.
  await p.touch('playOfflineButton');
  await p.drive('advance 1.5');
  await p.touch('playButtonPanel');
  await p.drive('advance 3');
  const m = await p.drive('match');
  assert.ok(m.started && !m.online, JSON.stringify(m));
});

test('a page opened without ?drive runs the game and has no test hook', async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  try {
    await page.goto(relay.origin + '/');
    // The module's own log lines say it runs.
    const deadline = Date.now() + kWaitMs;
    while (!lines.some((l) => l.startsWith('[info]')) && Date.now() < deadline)
      await page.waitForTimeout(50);
    assert.ok(lines.some((l) => l.startsWith('[info]')), lines.join('\n'));
    assert.equal(await page.evaluate(() => typeof window.gallowind), 'undefined');
  } finally {
    await context.close();
  }
});

/// Taps Online and then Random Match, and waits until the device sits in a room.
async function enterRandomRoom(d) {
  await d.drive('tap onlineButton');
  assert.ok(await stepUntil([d], async () => (await d.drive('net')).state === 'inLobby'),
    JSON.stringify(await d.drive('net')));
  await d.drive('advance 1.5');
  await d.drive('tap randomMatchButton');
  assert.ok(await stepUntil([d], async () => (await d.drive('net')).state === 'inRoom'),
    JSON.stringify(await d.drive('net')));
}

const playing = (m) => m.online && m.started && m.timerShown;

/// Two devices (pages or native) meet in a random room and play a whole match: the first turn
/// by taps on the cards, the rest by the driver's auto player. Both end with the same match.
async function playOnlineMatch(a, b) {
  await enterRandomRoom(a);
  await enterRandomRoom(b);
  assert.equal((await a.drive('net')).room, (await b.drive('net')).room);
  const both = async (what) => what(await a.drive('match')) && what(await b.drive('match'));
  const show = async () => `${JSON.stringify(await a.drive('match'))}\n${JSON.stringify(await b.drive('match'))}`;
  assert.ok(await stepUntil([a, b], () => both(playing)), await show());
  for (let i = 0; i < 30; i++) for (const d of [a, b]) await d.drive('advance 0.1');

  const ma = await a.drive('match');
  assert.notEqual(ma.mySlot, (await b.drive('match')).mySlot);
  const inTurn = ma.turn === ma.mySlot ? a : b;
  for (const id of [0, 1, 2]) {
    const hit = await inTurn.drive(`tap ${id}(Clone)`);
    assert.equal(hit.hit, `${id}(Clone)`, 'nothing lies over the board');
    await inTurn.drive('advance 0.3');
  }
  await a.drive('match auto on');
  await b.drive('match auto on');
  assert.ok(await stepUntil([a, b], () => both((m) => m.finished), { step: 0.1, ms: 60000 }),
    await show());
  const [ea, eb] = [await a.drive('match'), await b.drive('match')];
  assert.ok(ea.found.split('|').length > ea.cards, `not every card was found: ${ea.found}`);
  for (const key of ['found', 'scores', 'winner', 'versuche', 'cards', 'players'])
    assert.deepEqual(ea[key], eb[key], `${key}\n${JSON.stringify(ea)}\n${JSON.stringify(eb)}`);
}

describe('online through the relay that serves the page', () => {
  test('two pages play a match to its end', async () => {
    const a = await openPage();
    const b = await openPage();
    await a.toTitle();
    await b.toTitle();
    await playOnlineMatch(a, b);
  });

  test('a page and a native headless device play a match to its end', async () => {
    const p = await openPage();
    const d = new NativeDevice('native', relay.port);
    let stopped = false;
    try {
      await p.toTitle();
      await d.toTitle();
      await playOnlineMatch(p, d);
    } finally {
      stopped = await d.stop();
    }
    assert.ok(stopped, `the native game did not quit cleanly:\n${d.stderr}`);
  });
});

test('a malformed frame from the relay is logged and the page plays on', async () => {
  const fake = await startFakeRelay();
  try {
    const p = await openPage({ query: `&server=ws://127.0.0.1:${fake.port}/` });
    await p.toTitle();
    await p.drive('tap onlineButton');
    assert.ok(await stepUntil([p], () => fake.sent === kMalformedFrames.length),
      `the page took ${fake.sent} of the frames`);
    // Each one is dropped with a line in the log, however the page goes on from there.
    const logged = () => p.console.filter((line) => /bad frame|malformed/i.test(line)).length;
    assert.ok(await stepUntil([p], () => logged() >= kMalformedFrames.length),
      `${logged()} of ${kMalformedFrames.length} frames logged:\n${p.console.join('\n')}`);
    assert.equal(errorsOf(p), '');
    // And the game goes on: back to the title, into an offline match.
    await p.drive('key back');
    await p.drive('advance 2');
    await p.drive('tap playOfflineButton');
    await p.drive('advance 1.5');
    await p.drive('tap playButtonPanel');
    await p.drive('advance 3');
    assert.equal((await p.drive('match')).started, true);
  } finally {
    await fake.close();
  }
});
