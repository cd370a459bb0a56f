// What the player does on the page, handed to the module: the first finger (or the mouse)
// only, the keys the game knows, the wheel, the browser's Back as the game's back key, and a
// real text field over the canvas when the game asks for a name or a room code, so a
// phone's own keyboard appears.

const KEYS = new Map([
  ['ArrowLeft', 10],
  ['ArrowRight', 11],
  ['ArrowUp', 12],
  ['ArrowDown', 13],
  ['Enter', 14],
  [' ', 15],
  ['Escape', 18],
]);
const BACK = 18;

function keyCode(event) {
  if (event.key === 'Tab') return event.shiftKey ? 17 : 16;
  if (event.key.length === 1 && event.key >= '0' && event.key <= '9') return event.key.charCodeAt(0) - 48;
  return KEYS.get(event.key) ?? -1;
}

/// `game` = { touch(phase, x, y), key(code, down), wheel(dy, x, y),
///            fieldEvent(kind, text) } — each a call into the module.
export class Input {
  constructor(canvas, field, game) {
    this.canvas = canvas;
    this.field = field;
    this.game = game;
    this.finger = null; // pointerId of the touch the game follows
    this.fieldShown = false;
    this.#pointers();
    this.#keys();
    this.#field();
    this.#back();
  }

  #at(event) {
    const r = this.canvas.getBoundingClientRect();
    return [event.clientX - r.left, event.clientY - r.top];
  }

  #pointers() {
    const c = this.canvas;
    c.addEventListener('pointerdown', (event) => {
      if (this.finger !== null || (event.pointerType === 'mouse' && event.button !== 0)) return;
      this.finger = event.pointerId;
      try {
        c.setPointerCapture(event.pointerId);
      } catch {
        // capture is a nicety: without it a drag that leaves the canvas ends on pointerup
      }
      // A touch on the game takes the focus from the text field, as on a native screen.
      if (this.fieldShown && document.activeElement === this.field) this.field.blur();
      event.preventDefault();
      this.game.touch(0, ...this.#at(event));
    });
    c.addEventListener('pointermove', (event) => {
      if (event.pointerId !== this.finger) return;
      // Coalesced moves are replayed so a quick drag keeps its path.
      const moves = event.getCoalescedEvents?.() ?? [];
      for (const m of moves.length ? moves : [event]) this.game.touch(1, ...this.#at(m));
    });
    const finish = (phase) => (event) => {
      if (event.pointerId !== this.finger) return;
      this.finger = null;
      this.game.touch(phase, ...this.#at(event));
    };
    c.addEventListener('pointerup', finish(3));
    c.addEventListener('pointercancel', finish(4));
    c.addEventListener('lostpointercapture', (event) => {
      if (event.pointerId === this.finger) finish(4)(event);
    });
    c.addEventListener('contextmenu', (event) => event.preventDefault());
    c.addEventListener(
      'wheel',
      (event) => {
        event.preventDefault();
        const scale = event.deltaMode === 1 ? 1 / 3 : event.deltaMode === 2 ? 3 : 1 / 100;
        this.game.wheel(-event.deltaY * scale, ...this.#at(event));
      },
      { passive: false },
    );
    // iOS pinch zoom arrives as gesture events even with user-scalable=no.
    for (const type of ['gesturestart', 'gesturechange', 'dblclick'])
      document.addEventListener(type, (event) => event.preventDefault(), { passive: false });
  }

  #keys() {
    const handle = (down) => (event) => {
      if (this.fieldShown) return; // typing belongs to the field
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      const code = keyCode(event);
      if (code < 0) return;
      event.preventDefault();
      if (event.repeat) return;
      this.game.key(code, down);
    };
    window.addEventListener('keydown', handle(1));
    window.addEventListener('keyup', handle(0));
  }

  #field() {
    const f = this.field;
    f.addEventListener('input', () => this.game.fieldEvent(0, f.value));
    f.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && !event.isComposing) {
        event.preventDefault();
        this.game.fieldEvent(1, f.value);
      }
    });
    f.addEventListener('blur', () => {
      if (this.fieldShown) this.game.fieldEvent(2, f.value);
    });
  }

  /// The game's field at the CSS rect, holding `value`; kind 1 is a room code.
  showField(x, y, w, h, value, maxChars, kind) {
    const f = this.field;
    const s = f.style;
    s.left = `${x}px`;
    s.top = `${y}px`;
    s.width = `${w}px`;
    s.height = `${h}px`;
    // The game's own size for its field; the page's viewport forbids the zoom a phone would
    // otherwise make for a small font.
    s.fontSize = `${Math.min(40, Math.max(9, h * 0.62)).toFixed(1)}px`;
    s.borderWidth = `${Math.max(1, Math.round(h * 0.07))}px`;
    if (maxChars > 0) f.maxLength = maxChars;
    else f.removeAttribute('maxlength');
    f.autocapitalize = kind === 1 ? 'characters' : 'none';
    f.inputMode = 'text';
    f.enterKeyHint = 'done';
    if (f.value !== value) f.value = value;
    const wasShown = this.fieldShown;
    this.fieldShown = true;
    f.hidden = false;
    if (!wasShown) {
      f.focus({ preventScroll: true });
      f.setSelectionRange(f.value.length, f.value.length);
    }
  }

  hideField() {
    this.fieldShown = false; // first, so the blur below sends nothing
    this.field.blur();
    this.field.hidden = true;
  }

  // The browser's Back (a phone's back button) is the game's back key: one entry of history
  // of our own is kept on top, and going back from it presses back instead of leaving. Its
  // address has no #join=, so a reload after leaving a shared room does not join it again.
  #back() {
    const here = () => location.pathname + location.search;
    if (!history.state?.gallowind) history.pushState({ gallowind: true }, '', here());
    window.addEventListener('popstate', () => {
      history.pushState({ gallowind: true }, '', here());
      this.game.key(BACK, 1);
      this.game.key(BACK, 0);
    });
  }
}
