// The page's benchmarks in headless chromium (run by hand: `make bench-web`), against the
// assembled site served by gallowind-relay on 127.0.0.1. Prints one table:
//   - the module's size gzipped (and brotli), and the first visit's download of everything the
//     page fetches until its first screen takes touches (counted from the network events);
//   - navigation to the first screen that takes touches, on loopback and at 4 Mbit/s with
//     20 ms latency (the browser's network emulation), median of several fresh visits;
//   - work per frame in a running match at 390x844 with 3x pixels: one game frame (the driver's
//     `advance`) plus the page's animation-frame callback that paints it, p50 and p99;
//   - the page's memory: JS heap and the module's linear memory.
// Environment: GW_WEB_SITE, GW_RELAY_EXE, GW_CHROMIUM as for the browser lane;
// BENCH_VISITS (default 5) visits per load figure, BENCH_FRAMES (default 1200) frames.
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

import { findSite, launchBrowser, prerequisites, startRelay } from '../../tests/web/browser/harness.mjs';

const visits = Number(process.env.BENCH_VISITS ?? 5);
const frames = Number(process.env.BENCH_FRAMES ?? 1200);
const kViewport = { width: 390, height: 844 };

const ready = prerequisites();
if (!ready.ok) {
  console.error(`bench-web: ${ready.why}`);
  process.exit(1);
}
const site = findSite();

// Before any script of the page: the time of every animation-frame callback, and the module's
// memory once the page instantiates it. Only the benchmark adds this; the page knows nothing.
function instrument() {
  window.__bench = { callbacks: [], memory: null };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) =>
    raf((t) => {
      const start = performance.now();
      try {
        cb(t);
      } finally {
        window.__bench.callbacks.push(performance.now() - start);
      }
    });
  const keep = (result) => {
    const instance = result.instance ?? result;
    if (instance?.exports?.memory) window.__bench.memory = instance.exports.memory;
    return result;
  };
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const original = WebAssembly[name];
    if (original) WebAssembly[name] = (...args) => original.apply(WebAssembly, args).then(keep);
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const percentile = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)];
};
const mb = (bytes) => `${(bytes / 1e6).toFixed(2)} MB`;
const ms = (t) => `${t.toFixed(t < 10 ? 2 : 0)} ms`;

/// One first visit in a fresh context: milliseconds from navigation until the game's first
/// frame is on the screen (it takes touches from then on), and the bytes the page fetched
/// until then. The service worker is kept out: its copy of the site for later visits is not
/// what the first screen waits for.
async function firstVisit(browser, origin, network) {
  const context = await browser.newContext({
    viewport: kViewport, deviceScaleFactor: 3, hasTouch: true, isMobile: true,
    serviceWorkers: 'block',
  });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  if (network) await cdp.send('Network.emulateNetworkConditions', { offline: false, ...network });
  let bytes = 0;
  const files = new Map();
  cdp.on('Network.responseReceived', (e) => files.set(e.requestId, e.response.url));
  cdp.on('Network.loadingFinished', (e) => (bytes += e.encodedDataLength));
  // A player's page (no test hook): the page marks the frame that first puts the game on the
  // screen, from which on it takes touches. performance.now() counts from the navigation.
  await page.goto(`${origin}/`, { waitUntil: 'commit' });
  const elapsed = await page.evaluate(async () => {
    while (performance.now() < 60000) {
      const [mark] = performance.getEntriesByName('gallowind-first-frame');
      if (mark) return mark.startTime;
      await new Promise((r) => setTimeout(r, 5));
    }
    throw new Error('the game never reached the screen');
  });
  const counted = bytes;
  await context.close();
  return { elapsed, bytes: counted, files: files.size };
}

/// A running match of computer opponents at 390x844 with 3x pixels: per frame the game's step
/// and the page's paint, and the memory afterwards.
async function runningMatch(browser, origin) {
  const context = await browser.newContext({
    viewport: kViewport, deviceScaleFactor: 3, hasTouch: true, isMobile: true,
  });
  await context.addInitScript(instrument);
  const page = await context.newPage();
  await page.goto(`${origin}/?drive`);
  await page.waitForFunction(() => typeof window.gallowind?.drive === 'function');
  const drive = (c) => page.evaluate((cmd) => window.gallowind.drive(cmd).then(JSON.parse), c);
  await drive('advance 5');
  await drive('tutorial finish');
  await drive('advance 1');
  // The biggest board, three computer opponents, and the benchmark playing the first seat.
  await drive('tap playOfflineButton');
  await drive('advance 1.5');
  for (const name of ['gameSizeButtons_3', 'game_Prepare_Panel/kiButtons_1',
    'game_Prepare_Panel/kiButtons_2', 'game_Prepare_Panel/kiButtons_3']) {
    await drive(`tap ${name}`);
    await drive('advance 0.2');
  }
  await drive('tap playButtonPanel');
  await drive('advance 3');
  const match = await drive('match');
  if (!match.started) throw new Error(`no match started: ${JSON.stringify(match)}`);
  const sample = await page.evaluate(async (n) => {
    const drive = async (c) => JSON.parse(await window.gallowind.drive(c));
    const work = [];
    let next = 0;
    for (let i = 0; i < n; i++) {
      // The first seat's turn: a card every third of a second, as a quick person (not timed).
      if (i % 20 === 0) {
        const m = await drive('match');
        if (m.turn === m.mySlot && m.currentChosen < 3) {
          const found = new Set(m.found.split('|'));
          for (let k = 0; k < m.cards; k++, next = (next + 1) % m.cards) {
            if (!found.has(String(next))) break;
          }
          await drive(`tap ${next}(Clone)`);
          next = (next + 1) % m.cards;
        }
      }
      const start = performance.now();
      const answer = await drive('advance 0.0166667');
      const stepped = performance.now() - start;
      if (!answer.ok) throw new Error(JSON.stringify(answer));
      const before = window.__bench.callbacks.length;
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      // The page's own callback of this animation frame painted the step.
      const painted = window.__bench.callbacks.slice(before).reduce((a, b) => a + b, 0);
      work.push(stepped + painted);
    }
    return work;
  }, frames);
  const cdp = await context.newCDPSession(page);
  const heap = await cdp.send('Runtime.getHeapUsage');
  const moduleMemory = await page.evaluate(() => window.__bench.memory?.buffer.byteLength ?? 0);
  const end = await drive('match');
  await context.close();
  return { sample, heap: heap.usedSize, moduleMemory, cards: match.cards, players: match.players,
    attempts: end.versuche };
}

const relay = await startRelay({ webRoot: site });
const browser = await launchBrowser();
try {
  const wasm = readFileSync(join(site, 'gallowind.wasm'));
  const gz = gzipSync(wasm, { level: 9 }).length;
  const br = brotliCompressSync(wasm, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: wasm.length },
  }).length;

  const loopback = [];
  for (let i = 0; i < visits; i++) loopback.push(await firstVisit(browser, relay.origin, null));
  // 4 Mbit/s both ways, 20 ms latency: the browser's network emulation (bytes per second).
  const slow = { latency: 20, downloadThroughput: 4e6 / 8, uploadThroughput: 4e6 / 8 };
  const emulated = [];
  for (let i = 0; i < Math.max(1, Math.ceil(visits / 2)); i++)
    emulated.push(await firstVisit(browser, relay.origin, slow));
  const match = await runningMatch(browser, relay.origin);

  const rows = [
    ['module, gzip -9', mb(gz), '<= 1.0 MB', gz <= 1e6],
    ['module, brotli 11', mb(br), '', null],
    ['module, raw', mb(statSync(join(site, 'gallowind.wasm')).size), '', null],
    [`first visit download (${loopback[0].files} files, compressed)`, mb(median(loopback.map((v) => v.bytes))),
      '<= 2.5 MB', median(loopback.map((v) => v.bytes)) <= 2.5e6],
    [`first screen takes touches, loopback (median of ${loopback.length})`,
      ms(median(loopback.map((v) => v.elapsed))), '< 1 s', median(loopback.map((v) => v.elapsed)) < 1000],
    [`first screen takes touches, 4 Mbit/s 20 ms (median of ${emulated.length})`,
      ms(median(emulated.map((v) => v.elapsed))), '< 5 s', median(emulated.map((v) => v.elapsed)) < 5000],
    [`frame work p50, ${match.players} players, ${match.cards} cards, ${match.attempts} turns, 390x844 @3x`, ms(percentile(match.sample, 50)), '', null],
    [`frame work p99 (${match.sample.length} frames)`, ms(percentile(match.sample, 99)), '< 8 ms',
      percentile(match.sample, 99) < 8],
    ['JS heap used, in the match', mb(match.heap), '', null],
    ['module memory, in the match', mb(match.moduleMemory), '', null],
  ];
  const width = Math.max(...rows.map((r) => r[0].length));
  console.log(`web benchmarks: ${browser.version()}, site ${site}`);
  console.log(`${'what'.padEnd(width)}  ${'measured'.padStart(10)}  ${'goal'.padEnd(9)}  met`);
  for (const [what, value, goal, met] of rows)
    console.log(`${what.padEnd(width)}  ${value.padStart(10)}  ${goal.padEnd(9)}  ${met === null ? '' : met ? 'yes' : 'NO'}`);
} finally {
  await browser.close();
  await relay.stop();
}
