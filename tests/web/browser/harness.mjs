// What the browser lane and the web benchmarks share: Debian's chromium through playwright-core
// (never a browser of Playwright's own), a relay that serves the site on a free port of
// 127.0.0.1, the game's page opened with its test hook, and native headless devices.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const sourceDir = resolve(here, '../../..');

/// Real-time bound for anything that waits on another process (relay, page, device): a busy
/// two-core machine may starve one for a while, and a wait that is met returns at once.
export const kWaitMs = 20000;

/// Flags for a quiet, reproducible headless browser: nothing fetched behind the test's back.
export const kChromiumFlags = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/// The chromium to drive: GW_CHROMIUM, else the first chromium on PATH.
export function findChromium() {
  const named = process.env.GW_CHROMIUM;
  if (named) return existsSync(named) ? named : null;
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = join(dir, name);
      if (dir && existsSync(p)) return p;
    }
  }
  return null;
}

/// The assembled site: GW_WEB_SITE, else build/web/site or build/web of the source tree,
/// whichever holds an index.html.
export function findSite() {
  const candidates = process.env.GW_WEB_SITE
    ? [process.env.GW_WEB_SITE]
    : [join(sourceDir, 'build/web/site'), join(sourceDir, 'build/web')];
  return candidates.find((d) => existsSync(join(d, 'index.html'))) ?? null;
}

/// Built programs: GW_RELAY_EXE / GALLOWIND_BIN, else the debug build's.
export function relayExe() {
  return process.env.GW_RELAY_EXE ?? join(sourceDir, 'build/debug/app/gallowind-relay');
}
export function gameExe() {
  return process.env.GALLOWIND_BIN ?? join(sourceDir, 'build/debug/app/gallowind');
}

/// Headless chromium with a new empty profile (Playwright makes one per launch and
/// removes it on close).
export async function launchBrowser() {
  const executablePath = findChromium();
  if (!executablePath) throw new Error('no chromium on PATH (scripts/bootstrap installs it)');
  return chromium.launch({ executablePath, headless: true, args: kChromiumFlags });
}

// A sanitizer build's children: leaks of a killed process are not the test's findings.
const childEnv = { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' };

/// Resolves with the match of the first line of the child's output (stdout or stderr) that
/// matches `pattern`, or rejects after `ms` with what it printed. `log()` is all it printed.
function watchOutput(child, pattern, ms, what) {
  let seen = '';
  const found = new Promise((resolveLine, reject) => {
    let done = false;
    const timer = setTimeout(() => finish(new Error(`${what}: no line matching ${pattern} in ${ms} ms`)), ms);
    const finish = (error, m) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      if (error) reject(new Error(`${error.message}:\n${seen}`));
      else resolveLine(m);
    };
    for (const stream of [child.stdout, child.stderr]) {
      createInterface({ input: stream }).on('line', (line) => {
        seen += line + '\n';
        const m = line.match(pattern);
        if (m) finish(null, m);
      });
    }
    child.once('exit', () => finish(new Error(`${what} ended before ${pattern}`)));
  });
  return { found, log: () => seen };
}

/// gallowind-relay on a free port of 127.0.0.1, serving `webRoot` beside its WebSocket.
/// `origin` is http://127.0.0.1:PORT; stop() ends it.
export async function startRelay({ webRoot, appId = 'gallowind', extraArgs = [] } = {}) {
  const args = ['--host', '127.0.0.1', '--port', '0', '--app-id', appId, '--threads', '1'];
  if (webRoot) args.push('--web-root', webRoot);
  args.push(...extraArgs);
  const child = spawn(relayExe(), args, { env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  const exited = new Promise((r) => child.once('exit', r));
  const out = watchOutput(child, /gallowind-relay listening on 127\.0\.0\.1:(\d+)/, kWaitMs,
    'gallowind-relay');
  const [, port] = await out.found.catch((e) => {
    child.kill('SIGKILL');
    throw e;
  });
  return {
    port: Number(port),
    origin: `http://127.0.0.1:${port}`,
    output: out.log,
    /// Ends it; whether it was still running and then stopped cleanly (exit code 0).
    async stop() {
      const running = child.exitCode === null && child.signalCode === null;
      if (running) child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
      return running && child.exitCode === 0;
    },
  };
}

/// One page of the game in its own browser context (its own storage), opened with the test
/// hook. `console` collects the page's log lines, `errors` its uncaught errors.
export class GamePage {
  static async open(browser, origin, { viewport = { width: 390, height: 844 }, scale = 3,
    touch = true, query = '', context = null } = {}) {
    const ctx = context ?? (await browser.newContext({
      viewport, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch,
    }));
    const gp = new GamePage(ctx, await ctx.newPage(), `${origin}/?drive${query}`);
    await gp.load();
    return gp;
  }

  constructor(context, page, url) {
    this.context = context;
    this.page = page;
    this.url = url;
    this.console = [];
    this.errors = [];
    page.on('console', (m) => this.console.push(m.text()));
    page.on('pageerror', (e) => this.errors.push(String(e)));
    page.on('crash', () => this.errors.push('the page crashed'));
  }

  /// Navigates (or reloads) and waits for the hook.
  async load({ reload = false } = {}) {
    if (reload) await this.page.reload();
    else await this.page.goto(this.url);
    await this.page.waitForFunction(() => typeof window.gallowind?.drive === 'function', null, {
      timeout: kWaitMs,
    });
  }

  /// One driver command; its JSON answer.
  async drive(command) {
    return this.page.evaluate(async (c) => {
      const answer = await window.gallowind.drive(c);
      return typeof answer === 'string' ? JSON.parse(answer) : answer;
    }, command);
  }

  /// Past the splash and the first start's tutorial to the title screen.
  async toTitle() {
    await this.drive('advance 5');
    await this.drive('tutorial finish');
    await this.drive('advance 1');
  }

  /// A real touch (CDP touch events, as a finger gives them) at the centre of what `find`
  /// reports for `name`, held for `holdSeconds` of game time as a finger is; the point it
  /// aimed at and the `find` answer.
  async touch(name, holdSeconds = 0.1) {
    const f = await this.drive(`find ${name}`);
    if (!f.ok || !f.active) throw new Error(`cannot touch ${name}: ${JSON.stringify(f)}`);
    const [x, y] = f.rect ? [f.rect[0] + f.rect[2] / 2, f.rect[1] + f.rect[3] / 2] : f.screen;
    this.cdp ??= await this.context.newCDPSession(this.page);
    await this.cdp.send('Input.dispatchTouchEvent', {
      type: 'touchStart', touchPoints: [{ x, y, id: 1, radiusX: 8, radiusY: 8, force: 1 }],
    });
    await this.drive(`advance ${holdSeconds}`);
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    return { x, y, answer: f };
  }

  async close() {
    await this.context.close();
  }
}

/// A native headless game with its own data folder, driven through --drive on stdin and
/// stdout, against the relay at `port`.
export class NativeDevice {
  constructor(name, port, extraArgs = []) {
    this.dir = mkdtempSync(join(tmpdir(), `gw-browser-${name}-`));
    const args = ['--headless', '--drive', '--data-dir', this.dir, '--log-level', 'warn',
      '--server', `ws://127.0.0.1:${port}`, ...extraArgs];
    this.child = spawn(gameExe(), args, { env: childEnv, stdio: ['pipe', 'pipe', 'pipe'] });
    this.stderr = '';
    this.child.stderr.on('data', (d) => (this.stderr += d));
    this.pending = [];
    this.exited = new Promise((r) => this.child.once('exit', r));
    createInterface({ input: this.child.stdout }).on('line', (line) => {
      const next = this.pending.shift();
      if (next) next.resolve(line);
    });
    this.child.once('exit', () => {
      for (const p of this.pending.splice(0)) p.reject(new Error(`the game ended:\n${this.stderr}`));
    });
  }

  /// One driver command; its JSON answer.
  drive(command) {
    return new Promise((resolveLine, reject) => {
      const timer = setTimeout(() => reject(new Error(`no answer to '${command}'`)), kWaitMs);
      this.pending.push({
        resolve: (line) => {
          clearTimeout(timer);
          resolveLine(JSON.parse(line));
        },
        reject: (e) => {
          clearTimeout(timer);
          reject(e);
        },
      });
      this.child.stdin.write(command + '\n');
    });
  }

  async toTitle() {
    await this.drive('advance 5');
    await this.drive('tutorial finish');
    await this.drive('advance 1');
  }

  /// Quits the game and removes its data; whether it was still running and quit cleanly.
  async stop() {
    const running = this.child.exitCode === null && this.child.signalCode === null;
    if (running) {
      this.child.stdin.end('quit\n');
      const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
      await this.exited;
      clearTimeout(timer);
    }
    rmSync(this.dir, { recursive: true, force: true });
    return running && this.child.exitCode === 0;
  }
}

/// Advances every device by `step` seconds of game time in turn until `done()` holds, within
/// the real-time bound: what one device sends the others take in only as they step.
export async function stepUntil(devices, done, { step = 0.05, ms = kWaitMs } = {}) {
  const deadline = Date.now() + ms;
  for (;;) {
    if (await done()) return true;
    if (Date.now() >= deadline) return false;
    for (const d of devices) await d.drive(`advance ${step}`);
  }
}

/// Whether a PNG holds a picture: more than a handful of colours. Decoded by the page itself.
export async function distinctColours(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const data = g.getImageData(0, 0, img.width, img.height).data;
    const seen = new Set();
    for (let i = 0; i < data.length && seen.size < 1000; i += 4 * 7)
      seen.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    return seen.size;
  }, png.toString('base64'));
}

/// Whether the lane can run here; the reason when not.
export function prerequisites() {
  if (!findChromium()) return { ok: false, skip: false, why: 'no chromium (run scripts/bootstrap)' };
  if (!existsSync(relayExe())) return { ok: false, skip: false, why: `no relay at ${relayExe()}` };
  if (!findSite()) return { ok: false, skip: true, why: 'no assembled site (run make web)' };
  return { ok: true };
}
