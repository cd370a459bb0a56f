// The module's first check after `make web`: under node:wasi it deals a board, takes a tap on
// a card through the hit test and runs the clock. Exits 1 with what failed.
//   node cmake/web/smoke.mjs MODULE RESOURCE_FOLDER
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';

const [modulePath, resources] = process.argv.slice(2);
const wasi = new WASI({ version: 'preview1', args: [], env: {}, preopens: { '/resources': resources } });
const { instance } = await WebAssembly.instantiate(await readFile(modulePath), wasi.getImportObject());
wasi.initialize(instance);
const m = instance.exports;

const write = (text) => {
  const bytes = new TextEncoder().encode(text + '\0');
  new Uint8Array(m.memory.buffer).set(bytes, m.gw_text_buffer());
};
const read = (at) => {
  const mem = new Uint8Array(m.memory.buffer);
  let end = at;
  while (mem[end]) end++;
  return new TextDecoder().decode(mem.subarray(at, end));
};
const drive = (command) => {
  write(command);
  return JSON.parse(read(m.gw_drive()));
};
let failed = false;
const expect = (ok, what) => {
  if (!ok) {
    console.error(`smoke: ${what}`);
    failed = true;
  }
};

write('easy sideways');
expect(m.gw_init(1280, 720) === 0, 'a setup that names no match was taken');
write('easy human');
expect(m.gw_init(1280, 720) === 1, 'the easy solo match did not start');
for (let i = 0; i < 120; i++) m.gw_frame(1 / 60);
const card = drive('find 0(Clone)');
expect(card.ok && card.active, `no dealt card: ${JSON.stringify(card)}`);
const tap = drive('tap 0(Clone)');
expect(tap.hit === '0(Clone)', `the tap missed the card: ${JSON.stringify(tap)}`);
const time = drive('advance 1');
expect(time.ok && time.time > 2.9, `the clock did not run: ${JSON.stringify(time)}`);
process.exit(failed ? 1 : 0);
