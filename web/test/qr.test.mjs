// The page's answer to the module's qr_matrix import, over the QR library the site carries
// (GW_QRCODE_JS names its file; without it these are skipped).
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { test } from 'node:test';

import { qrMatrixImport, qrModules } from '../qr.js';

const file = process.env.GW_QRCODE_JS;
const qrcode = file && existsSync(file) ? createRequire(import.meta.url)(file) : null;
const skip = !qrcode && 'no QR library (GW_QRCODE_JS)';

const memoryWith = (bytes, size = 64 * 1024) => {
  const memory = { buffer: new ArrayBuffer(size) };
  new Uint8Array(memory.buffer).set(bytes);
  return memory;
};

test('a link is encoded as its UTF-8 bytes, row by row as the library draws it', { skip }, () => {
  for (const link of ['https://phones.example/#join=K7Q2', 'https://café.example/#join=ÄB']) {
    const want = qrcode(0, 'M');
    want.addData(qrcode.stringToBytesFuncs['UTF-8'](link).map((b) => String.fromCharCode(b)).join(''), 'Byte');
    want.make();
    const got = qrModules(qrcode, new TextEncoder().encode(link));
    assert.equal(got.size, want.getModuleCount(), link);
    for (let y = 0; y < got.size; y++)
      for (let x = 0; x < got.size; x++) assert.equal(got.dark[y * got.size + x], want.isDark(y, x) ? 1 : 0, `${link} (${x}, ${y})`);
  }
});

test('the import writes the modules only into room that holds them, and says 0 for no code', { skip }, () => {
  const link = new TextEncoder().encode('https://phones.example/#join=K7Q2');
  const out = 1024;
  const memory = memoryWith(link);
  const ask = qrMatrixImport(qrcode, () => memory);
  const size = ask(0, link.length, out, 10);
  assert.ok(size >= 21);
  assert.ok(new Uint8Array(memory.buffer, out, size * size).every((b) => b === 0), 'written past the room given');
  assert.equal(ask(0, link.length, out, size * size), size);
  assert.deepEqual(new Uint8Array(memory.buffer, out, size * size), qrModules(qrcode, link).dark);
  // More than the largest code holds; and a page without the library.
  const long = memoryWith(new Uint8Array(4000).fill(97));
  assert.equal(qrMatrixImport(qrcode, () => long)(0, 4000, 8192, 40000), 0);
  assert.equal(qrMatrixImport(undefined, () => memory)(0, link.length, out, 40000), 0);
});
