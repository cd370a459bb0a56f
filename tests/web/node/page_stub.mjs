// The page as the module sees it, for node: every import of module "gw" answered by stubs
// that note what they were given, and the exports wrapped as the page calls them.
//   const game = await startGame(modulePath, { options: ['drive'], stored: '' });
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { WASI } from 'node:wasi';

import { qrMatrixImport } from '../../../web/qr.js';

/// The QR library as the page has it: the site's qrcode.js beside the module, or the file
/// GW_QRCODE_JS names; null when neither is there.
export function qrLibrary(modulePath) {
  const file = [join(dirname(modulePath), 'qrcode.js'), process.env.GW_QRCODE_JS].find((f) => f && existsSync(f));
  return file ? createRequire(import.meta.url)(resolve(file)) : null;
}

const compiled = new Map();

export async function startGame(modulePath, setup = {}) {
  if (!compiled.has(modulePath)) compiled.set(modulePath, await WebAssembly.compile(await readFile(modulePath)));
  const wasi = new WASI({ version: 'preview1', args: [], env: {}, preopens: {} });
  const page = {
    frames: 0,
    drawnBytes: 0,
    texts: new Set(),     // every text the draw stream held
    pictures: new Set(),  // every picture name the draw stream held
    stored: setup.stored ?? '',
    storeWrites: 0,
    storeAnswer: setup.storeAnswer ?? 0,  // what store_write answers
    clips: 0,
    plays: 0,
    sockets: [],
    sent: 0,
    field: null,
    clipboardAsked: 0,
    shared: [],
  };
  let m;
  const sockets = new Map();
  const bytes = (ptr, len) => new Uint8Array(m.memory.buffer, ptr, len);
  const text = (ptr, len) => new TextDecoder().decode(bytes(ptr, len));
  const readStream = (ptr, len) => {
    const v = new DataView(m.memory.buffer, ptr, len);
    let at = 0;
    const str = () => {
      const n = v.getUint32(at, true);
      const s = new TextDecoder().decode(new Uint8Array(m.memory.buffer, ptr + at + 4, n));
      at += 4 + Math.ceil(n / 4) * 4;
      return s;
    };
    const fields = { 1: 7, 2: 0, 3: 5, 4: 1, 5: 6, 6: 7, 7: 9, 9: 6 };
    const rect = () => [0, 4, 8, 12].map((o) => v.getFloat32(at + o, true));
    const colour = (o) => [0, 1, 2, 3].map((i) => v.getUint8(at + o + i));
    page.lastFrame = [];  // the pictures and filled rects of the last frame, as drawn
    while (at < len) {
      const op = v.getUint32(at, true);
      at += 4;
      if (op === 1) page.lastBegin = [v.getFloat32(at, true), v.getFloat32(at + 4, true), v.getUint32(at + 8, true)];
      if (op === 5) page.lastFrame.push({ rect: rect(), colour: colour(20) });
      if (op === 8) {
        const r = rect();
        at += 4 * 7;
        const name = str();
        page.pictures.add(name);
        page.lastFrame.push({ picture: name, rect: r });
      } else if (op === 10) {
        at += 4 * 6;
        page.texts.add(str());
      } else if (op in fields) {
        at += 4 * fields[op];
      } else {
        throw new Error(`unknown draw command ${op} at ${at - 4}`);
      }
    }
  };
  const gw = {
    draw(ptr, len) {
      page.frames++;
      page.drawnBytes += len;
      readStream(ptr, len);
    },
    text_width: (ptr, len, px) => [...text(ptr, len)].length * px * 0.55,
    has_picture: () => 1,
    picture_pixels() {},
    store_write(ptr, len) {
      page.storeWrites++;
      if (page.storeAnswer === 0) page.stored = text(ptr, len);
      return page.storeAnswer;
    },
    // With setup.webSocket (a WebSocket class) the sockets are real, as the page's.
    ws_open(id, ptr, len) {
      const url = text(ptr, len);
      page.sockets.push({ id, url });
      if (!setup.webSocket) return;
      const ws = new setup.webSocket(url);
      ws.binaryType = 'arraybuffer';
      sockets.set(id, ws);
      ws.onopen = () => m.gw_ws_opened(id);
      ws.onmessage = (e) => {
        if (typeof e.data === 'string') return;
        const b = new Uint8Array(e.data);
        new Uint8Array(m.memory.buffer, m.gw_buffer(b.length), b.length).set(b);
        m.gw_ws_message(id, b.length);
      };
      ws.onerror = () => m.gw_ws_error(id);
      ws.onclose = (e) => {
        sockets.delete(id);
        const b = new TextEncoder().encode(e.reason ?? '');
        new Uint8Array(m.memory.buffer, m.gw_buffer(b.length), b.length).set(b);
        m.gw_ws_closed(id, e.code, b.length);
      };
    },
    ws_send(id, ptr, len) {
      page.sent++;
      const ws = sockets.get(id);
      if (ws && ws.readyState === 1) ws.send(bytes(ptr, len).slice());
    },
    online: () => 1,
    ws_close(id) {
      const ws = sockets.get(id);
      if (ws) ws.close(1000);
    },
    audio_clip() { page.clips++; },
    audio_play() { page.plays++; },
    audio_stop_music() {},
    audio_volume() {},
    text_field_show(x, y, w, h, ptr, len, max, kind) { page.field = { x, y, w, h, value: text(ptr, len), max, kind }; },
    text_field_hide() { page.field = null; },
    clipboard_read() { page.clipboardAsked++; },
    clipboard_write() {},
    open_url() {},
    share(tp, tl, up, ul) { page.shared.push({ title: text(tp, tl), url: text(up, ul) }); },
    qr_matrix: qrMatrixImport(qrLibrary(modulePath), () => m.memory),
  };
  const instance = await WebAssembly.instantiate(compiled.get(modulePath), { gw, wasi_snapshot_preview1: wasi.wasiImport });
  wasi.initialize(instance);
  m = instance.exports;

  const put = (s) => {
    const b = new TextEncoder().encode(s);
    const at = m.gw_buffer(b.length);
    new Uint8Array(m.memory.buffer, at, b.length).set(b);
    return b.length;
  };
  const cString = (at) => {
    const mem = new Uint8Array(m.memory.buffer);
    let end = at;
    while (mem[end]) end++;
    return new TextDecoder().decode(mem.subarray(at, end));
  };
  m.gw_store_load(setup.storeState ?? 0, put(page.stored));
  const started = m.gw_init(put((setup.options ?? ['drive']).join('\n')), setup.width ?? 390, setup.height ?? 844, 3);
  return {
    started: started === 1,
    page,
    exports: m,
    put,
    drive: (command) => JSON.parse(cString(m.gw_drive(put(command)))),
    frame: (seconds = 1 / 60) => m.gw_frame(seconds),
  };
}
