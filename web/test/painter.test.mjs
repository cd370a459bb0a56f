// Emoji inside a text are cut into the clusters the native layout draws as one picture each,
// so the atlases' keys are found and a combined emoji never shows as its parts.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { splitEmoji } from '../painter.js';

test('a text is cut into runs and whole emoji clusters', () => {
  const cases = [
    ['plain words', [['plain words', false]]],
    ['', [['', false]]],
    ['a🐻‍❄️b', [['a', false], ['🐻‍❄️', true], ['b', false]]],
    ['🇩🇪🇫🇷', [['🇩🇪', true], ['🇫🇷', true]]],
    ['1️⃣ go', [['1️⃣', true], [' go', false]]],
    ['👍🏽!', [['👍🏽', true], ['!', false]]],
    ['❤️x', [['❤️', true], ['x', false]]],
    ['👩‍👩‍👧', [['👩‍👩‍👧', true]]],
  ];
  for (const [text, want] of cases)
    assert.deepEqual(
      splitEmoji(text).map((p) => [p.text, p.emoji]),
      want,
      text,
    );
});

import { Painter } from '../painter.js';

// A 2D context that notes what the painter asks of it and how deep its saved states go.
function recordingCanvas() {
  const calls = [];
  let depth = 0;
  const ctx = new Proxy(
    {},
    {
      get(target, name) {
        if (name in target) return target[name];
        if (name === 'measureText') return (t) => ({ width: t.length * 10 });
        return (...args) => {
          if (name === 'save') depth++;
          if (name === 'restore') depth--;
          calls.push([name, ...args]);
        };
      },
      set(target, name, value) {
        target[name] = value;
        return true;
      },
    },
  );
  return { calls, depth: () => depth, canvas: { getContext: () => ctx } };
}

class Stream {
  constructor() {
    this.bytes = [];
  }
  u32(v) {
    const b = new Uint8Array(4);
    new DataView(b.buffer).setUint32(0, v, true);
    this.bytes.push(...b);
    return this;
  }
  f32(...vs) {
    for (const v of vs) {
      const b = new Uint8Array(4);
      new DataView(b.buffer).setFloat32(0, v, true);
      this.bytes.push(...b);
    }
    return this;
  }
  rgba(r, g, b, a) {
    this.bytes.push(r, g, b, a);
    return this;
  }
  str(s) {
    const b = new TextEncoder().encode(s);
    this.u32(b.length);
    this.bytes.push(...b, ...new Array((4 - (b.length % 4)) % 4).fill(0));
    return this;
  }
  done() {
    return new Uint8Array(this.bytes);
  }
}

const pictures = { draw() {}, size: () => null };

test('a frame of one region leaves the context as it found it, clips undone', () => {
  const rec = recordingCanvas();
  globalThis.OffscreenCanvas = class {
    getContext() {
      return rec.canvas.getContext();
    }
  };
  const painter = new Painter(rec.canvas, pictures);
  painter.dpr = 3;
  const s = new Stream()
    .u32(1).f32(390, 844).u32(1).f32(10.1, 20, 30, 40) // begin, region
    .u32(4).rgba(0, 0, 0, 255) // fill
    .u32(3).u32(1).f32(0, 0, 50, 50) // clip
    .u32(3).u32(1).f32(5, 5, 50, 50) // another clip replaces it
    .u32(8).f32(0, 0, 10, 10).rgba(255, 255, 255, 255).f32(30).u32(1).str('@coin')
    .u32(3).u32(0).f32(0, 0, 0, 0) // back to the region
    .u32(10).f32(1, 2, 16).u32(0).f32(0).rgba(1, 2, 3, 255).str('hi')
    .u32(2);
  painter.run(s.done());
  assert.equal(rec.depth(), 0);
  // The region grows to whole device pixels, so its edge leaves no half-painted seam.
  const clear = rec.calls.find((c) => c[0] === 'clearRect');
  assert.deepEqual(
    clear.slice(1).map((v) => Math.round(v * 3)),
    [30, 60, 91, 120],
  );
  // A stream cut off inside a command still restores everything.
  const cut = s.done().subarray(0, 60);
  painter.run(cut);
  assert.equal(rec.depth(), 0);
});
