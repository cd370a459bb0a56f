// Touches as the game hears them: the first finger only, however many touch the screen, and
// the browser's Back as the game's back key.
import assert from 'node:assert/strict';
import { test } from 'node:test';

globalThis.window = new EventTarget();
globalThis.document = Object.assign(new EventTarget(), { activeElement: null });
globalThis.location = { pathname: '/', search: '?drive' };
globalThis.history = { state: null, pushState(state) { this.state = state; } };
const { Input } = await import('../input.js');

function page() {
  const heard = [];
  const canvas = Object.assign(new EventTarget(), {
    getBoundingClientRect: () => ({ left: 10, top: 20 }),
    setPointerCapture() {},
  });
  const field = Object.assign(new EventTarget(), { hidden: true, style: {}, blur() {} });
  new Input(canvas, field, {
    touch: (phase, x, y) => heard.push(['touch', phase, x, y]),
    key: (code, down) => heard.push(['key', code, down]),
    wheel() {},
    fieldEvent() {},
  });
  const pointer = (type, id, x, y) =>
    canvas.dispatchEvent(
      Object.assign(new Event(type), { pointerId: id, pointerType: 'touch', button: 0, clientX: x, clientY: y }),
    );
  return { heard, pointer };
}

test('a second finger is not heard, and the first is heard to its end', () => {
  const { heard, pointer } = page();
  pointer('pointerdown', 1, 110, 220);
  pointer('pointerdown', 2, 300, 300);
  pointer('pointermove', 2, 310, 310);
  pointer('pointermove', 1, 120, 230);
  pointer('pointerup', 2, 310, 310);
  pointer('pointercancel', 1, 120, 230);
  pointer('pointerdown', 2, 50, 60); // a new gesture: its first finger counts
  assert.deepEqual(heard, [
    ['touch', 0, 100, 200],
    ['touch', 1, 110, 210],
    ['touch', 4, 110, 210],
    ['touch', 0, 40, 40],
  ]);
});

test("the browser's Back presses the game's back key and keeps the page", () => {
  const { heard } = page();
  window.dispatchEvent(new Event('popstate'));
  assert.deepEqual(heard, [
    ['key', 18, 1],
    ['key', 18, 0],
  ]);
  assert.equal(history.state.gallowind, true);
});
