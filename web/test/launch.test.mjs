// The launch options read from the page's address: what reaches the game, and what a crafted
// link cannot smuggle into it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { launchOptions } from '../launch.js';

const options = (href, language = 'de-DE') => {
  const url = new URL(href);
  return launchOptions(url, { language }).split('\n');
};

test('the relay defaults to the origin that served the page, by its scheme', () => {
  const cases = [
    ['http://127.0.0.1:8080/', 'server=ws://127.0.0.1:8080/'],
    ['https://cards.example/play/?x', 'server=wss://cards.example/'],
    ['https://cards.example/?server=wss://relay.example:9000/', 'server=wss://relay.example:9000/'],
    // Anything but a WebSocket address is ignored, not handed on.
    ['https://cards.example/?server=javascript:alert(1)', 'server=wss://cards.example/'],
  ];
  for (const [href, want] of cases) assert.equal(options(href)[0], want, href);
});

test('a shared link joins its room, and other options follow the address', () => {
  assert.deepEqual(options('https://h:8443/?drive#join=ABC12', 'fr-CA'), [
    'server=wss://h:8443/',
    'join=ABC12',
    'drive',
    'origin=https://h:8443',
    'lang=fr',
  ]);
  assert.deepEqual(options('http://h/?match=easy%20human&log=debug', ''), [
    'server=ws://h/',
    'origin=http://h',
    'match=easy human',
    'log=debug',
  ]);
});

test('no part of the address can add a line of its own', () => {
  const smuggle = encodeURIComponent('\ndrive');
  for (const rest of [
    '#join=AB%0Adrive',
    '#join=',
    '#join=' + 'A'.repeat(40),
    '#join=a b',
    `?server=ws://a/${smuggle}`,
    `?match=easy${smuggle}`,
    `?log=info${smuggle}`,
  ]) {
    const lines = options('http://h/' + rest);
    assert.ok(!lines.includes('drive') && !lines.some((l) => l.startsWith('join')), rest);
  }
});
