// The page's host: loads the game's module, its font and its first pictures, starts the game
// with the launch options read from the address, and then drives its frames from
// requestAnimationFrame. Everything the module asks of the page (painting, sound, storage,
// the relay's socket, the text field, the clipboard) is answered here through the modules
// beside this file.

import { Input } from './input.js';
import { Painter } from './painter.js';
import { Pictures } from './pictures.js';
import { Sockets } from './socket.js';
import { Sound } from './sound.js';
import { SavedData } from './storage.js';
import { ModuleStopped, wasiImports } from './wasi.js';
import { launchOptions } from './launch.js';
import { qrMatrixImport } from './qr.js';

const VERSION = '@VERSION@';
const MODULE = `gallowind.wasm?v=${VERSION}`;
const FONTS = [
  ['fonts/comfortaa-regular.woff2', '400'],
  ['fonts/comfortaa-bold.woff2', '700'],
];

const params = new URLSearchParams(location.search);
const driving = params.has('drive');
const encoder = new TextEncoder();
const decoder = new TextDecoder();

const canvas = document.getElementById('game');
const field = document.getElementById('field');
const loading = document.getElementById('loading');
const loadingText = document.getElementById('loading-text');

let exports = null;
let stopped = null; // why the game stopped, once it has
let frames = 0;
let booted = null; // the start, once it runs (at the end of this file)

// The test hook exists only with ?drive in the address: no page of a player has it.
if (driving) {
  window.gallowind = Object.freeze({
    /// The module's JSON answer to one driver command, as the text native --drive prints
    /// (find rectangles in CSS pixels).
    async drive(command) {
      await booted;
      if (stopped) throw new Error(stopped);
      return call(() => {
        const ptr = exports.gw_drive(put(String(command)));
        const mem = new Uint8Array(exports.memory.buffer);
        let end = ptr;
        while (end < mem.length && mem[end]) end++;
        return decoder.decode(mem.subarray(ptr, end));
      });
    },
    get frames() {
      return frames;
    },
    get state() {
      return stopped ? 'stopped' : exports ? 'running' : 'loading';
    },
  });
}

// ---- Calling the module ----

// Calls made while the module runs (an event fired by one of its own imports) wait until
// it returns: the module is never entered twice.
let inside = false;
const later = [];

function call(fn) {
  if (stopped || !exports) return undefined;
  if (inside) {
    later.push(fn);
    return undefined;
  }
  inside = true;
  try {
    return fn();
  } catch (error) {
    stop(error instanceof ModuleStopped ? error.message : `the game stopped: ${error.message}`);
    if (driving) throw error;
    return undefined;
  } finally {
    inside = false;
    while (later.length && !stopped) call(later.shift());
  }
}

/// Copies text (or bytes) into the module's input buffer; returns the length.
function put(data) {
  const bytes = typeof data === 'string' ? encoder.encode(data) : data;
  const ptr = exports.gw_buffer(bytes.length);
  new Uint8Array(exports.memory.buffer).set(bytes, ptr);
  return bytes.length;
}

function text(ptr, len) {
  return decoder.decode(new Uint8Array(exports.memory.buffer, ptr, len));
}

function stop(why) {
  if (stopped) return;
  stopped = why;
  console.error(`gallowind: ${why}`);
  loadingText.textContent = 'Gallowind stopped. Reload the page to play on.';
  loading.classList.remove('gone');
}

// ---- Start ----

async function loadFonts() {
  try {
    const faces = FONTS.map(([url, weight]) => new FontFace('Comfortaa', `url(${url})`, { weight }));
    for (const face of faces) document.fonts.add(face);
    await Promise.all(faces.map((f) => f.load()));
  } catch (error) {
    // The game still runs in the browser's own sans-serif.
    console.warn(`gallowind: the font did not load (${error.message})`);
  }
}

async function compile() {
  try {
    return await WebAssembly.compileStreaming(fetch(MODULE));
  } catch {
    // A server that sends the module with another type cannot be compiled while streaming.
    const response = await fetch(MODULE);
    if (!response.ok) throw new Error(`the module did not load (HTTP ${response.status})`);
    return WebAssembly.compile(await response.arrayBuffer());
  }
}

async function boot() {
  try {
    await start();
  } catch (error) {
    stop(error instanceof ModuleStopped ? error.message : `the game could not start: ${error.message}`);
    throw error;
  }
}

async function start() {
  // Read before the page's own history entry replaces the address (see Input).
  const options = launchOptions(location, navigator);
  const size = measure();
  // A page of pictures that arrives late is painted by repainting the whole screen.
  const pictures = new Pictures('atlases/', () => {
    call(() => exports.gw_resize(...size.css, size.dpr));
  });
  const [module] = await Promise.all([compile(), loadFonts(), pictures.loadFirst()]);

  const painter = new Painter(canvas, pictures);
  const sound = new Sound();
  const saved = new SavedData();
  const sockets = new Sockets({
    open: (id) => call(() => exports.gw_ws_opened(id)),
    message: (id, bytes) => call(() => exports.gw_ws_message(id, put(bytes))),
    error: (id) => call(() => exports.gw_ws_error(id)),
    close: (id, code, reason) => call(() => exports.gw_ws_closed(id, code, put(reason ?? ''))),
  });
  const input = new Input(canvas, field, {
    touch: (phase, x, y) => call(() => exports.gw_touch(phase, x, y)),
    key: (code, down) => call(() => exports.gw_key(code, down)),
    wheel: (dy, x, y) => call(() => exports.gw_wheel(dy, x, y)),
    fieldEvent: (kind, value) => call(() => exports.gw_text_field(kind, put(value))),
  });

  const memory = () => exports.memory;
  // A copy the browser refuses (no clipboard outside a secure page, or permission denied)
  // is told to the game, which says so in place of "Copied!".
  const copy = (value) => {
    const refused = (why) => {
      console.warn(`gallowind: the clipboard was refused (${why})`);
      call(() => exports.gw_clipboard_refused?.());
    };
    if (!navigator.clipboard?.writeText) {
      queueMicrotask(() => refused('this page has no clipboard'));
      return;
    }
    navigator.clipboard.writeText(value).catch((error) => refused(error.message));
  };
  const bytes = (ptr, len) => new Uint8Array(exports.memory.buffer, ptr, len);
  const gw = {
    draw(ptr, len) {
      painter.run(bytes(ptr, len));
      frames++;
      if (frames === 1) {
        loading.classList.add('gone');
        performance.mark('gallowind-first-frame'); // for the benchmarks: the game is on screen
      }
    },
    text_width: (ptr, len, px, bold) => painter.textWidth(text(ptr, len), px, bold),
    has_picture: (ptr, len) => (pictures.has(text(ptr, len)) ? 1 : 0),
    picture_pixels(ptr, len, width, height, rgba) {
      const copy = new Uint8ClampedArray(bytes(rgba, width * height * 4));
      pictures.addPixels(text(ptr, len), width, height, copy);
    },
    store_write: (ptr, len) => saved.write(text(ptr, len)),
    ws_open: (id, ptr, len) => sockets.open(id, text(ptr, len)),
    ws_send: (id, ptr, len) => sockets.send(id, bytes(ptr, len)),
    online: () => (navigator.onLine === false ? 0 : 1),
    ws_close(id) {
      sockets.close(id);
      // The socket will say nothing more; the module still hears that it closed.
      queueMicrotask(() => call(() => exports.gw_ws_closed(id, 1000, put(''))));
    },
    audio_clip(id, samples, count, rate) {
      sound.addClip(id, new Float32Array(exports.memory.buffer.slice(samples, samples + count * 4)), rate);
    },
    audio_play: (id, music) => (music ? sound.playMusic(id) : sound.playEffect(id)),
    audio_stop_music: () => sound.stopMusic(),
    audio_volume: (effects, music) => sound.setVolume(effects, music),
    text_field_show(x, y, w, h, ptr, len, maxChars, kind) {
      input.showField(x, y, w, h, text(ptr, len), maxChars, kind);
    },
    text_field_hide: () => input.hideField(),
    clipboard_read() {
      const answer = (ok, value) => call(() => exports.gw_clipboard(ok, put(value)));
      if (!navigator.clipboard?.readText) {
        queueMicrotask(() => answer(0, ''));
        return;
      }
      navigator.clipboard.readText().then(
        (value) => answer(1, value),
        (error) => {
          console.warn(`gallowind: the clipboard was refused (${error.message})`);
          answer(0, '');
        },
      );
    },
    clipboard_write: (ptr, len) => copy(text(ptr, len)),
    share(titlePtr, titleLen, urlPtr, urlLen) {
      const title = text(titlePtr, titleLen);
      const url = safeLink(text(urlPtr, urlLen));
      if (!url) return;
      if (navigator.share) {
        navigator.share({ title, url }).catch((error) => {
          console.warn(`gallowind: the link was not shared (${error.message})`);
        });
        return;
      }
      copy(url);
    },
    // The library's script (qrcode.js) comes before this one; without it there is no code.
    qr_matrix: qrMatrixImport(globalThis.qrcode, memory),
    open_url(ptr, len) {
      const url = safeLink(text(ptr, len));
      if (url) window.open(url, '_blank', 'noopener');
    },
  };
  // An import this page does not know yet (a newer module) logs once and does nothing, so
  // the game starts; painting, storage and sound are the ones it must have.
  const imports = { wasi_snapshot_preview1: wasiImports(module, memory), gw: {} };
  for (const imp of WebAssembly.Module.imports(module)) {
    if (imp.module !== 'gw' || imp.kind !== 'function') continue;
    imports.gw[imp.name] =
      gw[imp.name] ??
      (() => {
        console.warn(`gallowind: the page has no "${imp.name}"`);
        return 0;
      });
  }
  const instance = await WebAssembly.instantiate(module, imports);
  exports = instance.exports;

  applySize(size);
  painter.dpr = size.dpr;
  call(() => exports._initialize?.());
  const store = saved.load();
  call(() => exports.gw_store_load(store.state, put(store.text)));
  const started = call(() => exports.gw_init(put(options), ...size.css, size.dpr));
  if (started !== 1) throw new Error('the module refused to start (see the console)');

  // ---- Life of the page ----
  const resized = () => {
    const next = measure();
    if (next.css[0] === size.css[0] && next.css[1] === size.css[1] && next.dpr === size.dpr) return;
    Object.assign(size, next);
    applySize(size);
    painter.dpr = size.dpr;
    call(() => exports.gw_resize(...size.css, size.dpr));
    // A resized canvas is blank: paint it now rather than show that until the next frame.
    call(() => exports.gw_frame(0));
  };
  window.addEventListener('resize', resized);
  new ResizeObserver(resized).observe(canvas);
  const watchRatio = () => {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener(
      'change',
      () => {
        resized();
        watchRatio();
      },
      { once: true },
    );
  };
  watchRatio();

  let last = null;
  document.addEventListener('visibilitychange', () => {
    const hidden = document.visibilityState === 'hidden';
    sound.setHidden(hidden);
    last = null; // the time away is the app's pause, not one long frame
    call(() => exports.gw_visibility(hidden ? 1 : 0));
  });
  const frame = (now) => {
    if (stopped) return;
    const seconds = last === null ? 0 : (now - last) / 1000;
    last = now;
    call(() => exports.gw_frame(seconds));
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);

  // What the title does not need comes after the first frames, and the site is kept for
  // offline play once the game runs.
  setTimeout(() => {
    pictures.loadRest();
    // ?nosw leaves the offline copy out, for trying a freshly built site.
    if ('serviceWorker' in navigator && !params.has('nosw'))
      navigator.serviceWorker.register('sw.js').catch((error) => {
        console.warn(`gallowind: no offline copy (${error.message})`);
      });
  }, 500);
}

// ---- Helpers ----

function measure() {
  const r = canvas.getBoundingClientRect();
  const css = [Math.max(1, Math.round(r.width)), Math.max(1, Math.round(r.height))];
  // More than 3 device pixels per CSS pixel looks no sharper and costs memory.
  const dpr = Math.min(3, Math.max(1, window.devicePixelRatio || 1));
  return { css, dpr };
}

function applySize(s) {
  const w = Math.round(s.css[0] * s.dpr);
  const h = Math.round(s.css[1] * s.dpr);
  if (canvas.width !== w) canvas.width = w;
  if (canvas.height !== h) canvas.height = h;
}

function safeLink(value) {
  try {
    const url = new URL(value);
    return url.protocol === 'https:' || url.protocol === 'http:' ? url.href : null;
  } catch {
    return null;
  }
}

booted = boot();
if (!driving) booted.catch(() => {}); // already shown on the page by stop()
