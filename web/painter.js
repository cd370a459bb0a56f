// Runs the module's draw stream on a Canvas 2D context: one call per painted frame, nothing
// when the screen stands still. With a region only that part is cleared and painted; the
// rest of the canvas keeps its pixels. Everything arrives in CSS pixels; the device pixel
// ratio is applied once per frame.

const OP = Object.freeze({
  begin: 1,
  end: 2,
  clip: 3,
  fill: 4,
  rect: 5,
  stroke: 6,
  shadow: 7,
  picture: 8,
  box: 9,
  text: 10,
});

const decoder = new TextDecoder();

// The line's figures the module lays out with (in units of the text's pixel size), and the
// room the native layout gives an emoji inside a text.
const BASELINE = 0.9;
const LINE_SKIP = 1.25;
const EMOJI_WIDTH = 1.2;

const isEmoji = (cp) =>
  (cp >= 0x1f000 && cp <= 0x1faff) ||
  (cp >= 0x2600 && cp <= 0x27bf) ||
  (cp >= 0x2300 && cp <= 0x23ff) ||
  (cp >= 0x2b00 && cp <= 0x2bff) ||
  cp === 0x3030 ||
  cp === 0x303d ||
  cp === 0x3297 ||
  cp === 0x3299;
const isJoiner = (cp) =>
  cp === 0x200d ||
  cp === 0xfe0f ||
  cp === 0xfe0e ||
  cp === 0x20e3 ||
  (cp >= 0x1f3fb && cp <= 0x1f3ff) ||
  (cp >= 0xe0020 && cp <= 0xe007f);
const isRegional = (cp) => cp >= 0x1f1e6 && cp <= 0x1f1ff;

const splits = new Map();

/// A line cut into text runs and emoji clusters, as the native text layout cuts it: a
/// picture codepoint (or a keycap's base) with its joiners, selectors and skin tones and the
/// codepoint after each zero-width joiner; two regional indicators make one flag.
export function splitEmoji(text) {
  let parts = splits.get(text);
  if (parts) return parts;
  parts = [];
  const cps = Array.from(text, (c) => c.codePointAt(0));
  let run = '';
  for (let i = 0; i < cps.length; i++) {
    const cp = cps[i];
    const keycap = cps[i + 1] === 0x20e3 || (cps[i + 1] === 0xfe0f && cps[i + 2] === 0x20e3);
    if (!isEmoji(cp) && !keycap) {
      run += String.fromCodePoint(cp);
      continue;
    }
    if (run) parts.push({ emoji: false, text: run });
    run = '';
    let cluster = String.fromCodePoint(cp);
    let j = i + 1;
    if (isRegional(cp) && j < cps.length && isRegional(cps[j])) cluster += String.fromCodePoint(cps[j++]);
    while (j < cps.length) {
      if (cps[j] === 0x200d && j + 1 < cps.length) {
        cluster += String.fromCodePoint(cps[j], cps[j + 1]);
        j += 2;
      } else if (isJoiner(cps[j])) {
        cluster += String.fromCodePoint(cps[j++]);
      } else break;
    }
    parts.push({ emoji: true, text: cluster });
    i = j - 1;
  }
  if (run || !parts.length) parts.push({ emoji: false, text: run });
  if (splits.size > 4000) splits.clear();
  splits.set(text, parts);
  return parts;
}

export function fontOf(px, bold) {
  return `${bold ? 700 : 400} ${px}px Comfortaa, sans-serif`;
}

export class Painter {
  constructor(canvas, pictures) {
    this.canvas = canvas;
    this.ctx = canvas.getContext('2d', { alpha: false });
    this.pictures = pictures;
    this.dpr = 1;
    this.measure = makeMeasureContext();
    this.widths = new Map(); // font -> Map(text -> width)
    this.frames = 0;
  }

  /// Width in CSS px of one line in the game's font; kept, since menus ask for the same
  /// texts again after every layout. Emoji in a text are pictures from the atlases, as wide
  /// as the native layout makes them, never the phone's own emoji font.
  textWidth(text, px, bold) {
    const font = fontOf(px, bold);
    let widths = this.widths.get(font);
    if (!widths) this.widths.set(font, (widths = new Map()));
    let w = widths.get(text);
    if (w === undefined) {
      if (widths.size > 2000) widths.clear();
      this.measure.font = font;
      w = 0;
      for (const part of splitEmoji(text))
        w += part.emoji ? px * EMOJI_WIDTH : this.measure.measureText(part.text).width;
      widths.set(text, w);
    }
    return w;
  }

  // One line at baseline y; emoji clusters drawn as pictures centred in their place.
  #line(text, x, y, px, bold, maxWidth, colour) {
    const ctx = this.ctx;
    const parts = splitEmoji(text);
    if (parts.length === 1 && !parts[0].emoji) {
      if (maxWidth > 0) ctx.fillText(text, x, y, maxWidth);
      else ctx.fillText(text, x, y);
      return;
    }
    const total = this.textWidth(text, px, bold);
    const squeeze = maxWidth > 0 && total > maxWidth ? maxWidth / total : 1;
    ctx.save();
    ctx.translate(x, y);
    if (squeeze < 1) ctx.scale(squeeze, 1);
    let at = 0;
    const h = px * Math.min(EMOJI_WIDTH, LINE_SKIP);
    const top = -BASELINE * px + (LINE_SKIP * px - h) / 2;
    for (const part of parts) {
      if (!part.emoji) {
        ctx.fillText(part.text, at, 0);
        at += this.measure.measureText(part.text).width;
        continue;
      }
      const box = px * EMOJI_WIDTH;
      const size = this.pictures.size(part.text);
      if (size) {
        const w = (size[0] * h) / Math.max(1, size[1]);
        ctx.globalAlpha = colour[3] / 255; // the text's own alpha is in its fillStyle
        this.pictures.draw(ctx, part.text, at + (box - w) / 2, top, w, h, colour);
        ctx.globalAlpha = 1;
      }
      at += box;
    }
    ctx.restore();
  }

  /// Executes one frame's commands from `bytes` (a copy or a view of the module's memory).
  run(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const ctx = this.ctx;
    const dpr = this.dpr;
    let at = 0;
    let clipped = false; // a clip level of its own is saved above the region's level
    let depth = 0;
    const u32 = () => {
      const v = view.getUint32(at, true);
      at += 4;
      return v;
    };
    const f32 = () => {
      const v = view.getFloat32(at, true);
      at += 4;
      return v;
    };
    const rect = () => [f32(), f32(), f32(), f32()]; // x, y, w, h
    const rgba = () => {
      const r = bytes[at];
      const g = bytes[at + 1];
      const b = bytes[at + 2];
      const a = bytes[at + 3];
      at += 4;
      return [r, g, b, a];
    };
    const str = () => {
      const n = u32();
      const s = decoder.decode(bytes.subarray(at, at + n));
      at += (n + 3) & ~3;
      return s;
    };
    const css = (c) => `rgba(${c[0]},${c[1]},${c[2]},${c[3] / 255})`;
    let region = null; // [x, y, w, h] painted this frame

    try {
      while (at + 4 <= bytes.length) {
        const op = u32();
        switch (op) {
          case OP.begin: {
            const width = f32();
            const height = f32();
            const hasRegion = u32();
            const r = rect();
            ctx.save();
            depth++;
            ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
            region = hasRegion ? outward(r, dpr) : [0, 0, width, height];
            ctx.beginPath();
            ctx.rect(...region);
            ctx.clip();
            ctx.clearRect(...region);
            break;
          }
          case OP.end:
            if (clipped) ctx.restore();
            clipped = false;
            while (depth > 0) {
              ctx.restore();
              depth--;
            }
            this.frames++;
            return;
          case OP.clip: {
            const has = u32();
            const r = rect();
            if (clipped) ctx.restore();
            clipped = false;
            if (has) {
              ctx.save();
              clipped = true;
              ctx.beginPath();
              ctx.rect(...r);
              ctx.clip();
            }
            break;
          }
          case OP.fill: {
            ctx.fillStyle = css(rgba());
            if (region) ctx.fillRect(...region);
            break;
          }
          case OP.rect: {
            const r = rect();
            const radius = f32();
            ctx.fillStyle = css(rgba());
            roundedPath(ctx, r[0], r[1], r[2], r[3], radius);
            ctx.fill();
            break;
          }
          case OP.stroke: {
            const r = rect();
            const radius = f32();
            const width = f32();
            ctx.strokeStyle = css(rgba());
            ctx.lineWidth = width;
            const h = width / 2;
            roundedPath(ctx, r[0] + h, r[1] + h, r[2] - width, r[3] - width, Math.max(0, radius - h));
            ctx.stroke();
            break;
          }
          case OP.shadow: {
            const r = rect();
            const radius = f32();
            const dx = f32();
            const dy = f32();
            const blur = f32();
            const c = rgba();
            // Only the shadow may show: the shape goes far to the left and its shadow is
            // thrown back in place. Shadow offsets are in device pixels, not transformed.
            const away = 10000;
            ctx.save();
            ctx.shadowColor = css(c);
            ctx.shadowBlur = blur * dpr;
            ctx.shadowOffsetX = (dx + away) * dpr;
            ctx.shadowOffsetY = dy * dpr;
            ctx.fillStyle = '#000';
            roundedPath(ctx, r[0] - away, r[1], r[2], r[3], radius);
            ctx.fill();
            ctx.restore();
            break;
          }
          case OP.picture: {
            const r = rect();
            const tint = rgba();
            const angle = f32();
            const flip = u32();
            const sprite = str();
            if (tint[3] === 0 || r[2] <= 0 || r[3] <= 0) break;
            ctx.save();
            ctx.globalAlpha = tint[3] / 255;
            ctx.translate(r[0] + r[2] / 2, r[1] + r[3] / 2);
            if (angle) ctx.rotate((angle * Math.PI) / 180);
            if (flip) ctx.scale(flip & 1 ? -1 : 1, flip & 2 ? -1 : 1);
            this.pictures.draw(ctx, sprite, -r[2] / 2, -r[3] / 2, r[2], r[3], tint);
            ctx.restore();
            break;
          }
          case OP.box: {
            const r = rect();
            const angle = f32();
            ctx.fillStyle = css(rgba());
            if (!angle) {
              ctx.fillRect(...r);
              break;
            }
            ctx.save();
            ctx.translate(r[0] + r[2] / 2, r[1] + r[3] / 2);
            ctx.rotate((angle * Math.PI) / 180);
            ctx.fillRect(-r[2] / 2, -r[3] / 2, r[2], r[3]);
            ctx.restore();
            break;
          }
          case OP.text: {
            const x = f32();
            const y = f32();
            const px = f32();
            const bold = u32();
            const maxWidth = f32();
            const c = rgba();
            const text = str();
            const font = fontOf(px, bold);
            ctx.font = font;
            this.measure.font = font;
            ctx.textBaseline = 'alphabetic';
            ctx.textAlign = 'left';
            ctx.fillStyle = css(c);
            // Emoji keep their own colours; only the text's alpha reaches them.
            this.#line(text, x, y, px, bold, maxWidth, [255, 255, 255, c[3]]);
            break;
          }
          default:
            console.warn(`gallowind: unknown draw command ${op} at byte ${at - 4}`);
            at = bytes.length;
        }
      }
    } catch (error) {
      // A stream cut short (a bug on the module's side) must not leave the context saved.
      console.warn(`gallowind: the draw stream broke off: ${error.message}`);
    }
    if (clipped) ctx.restore();
    while (depth-- > 0) ctx.restore();
  }
}

// A region grown to whole device pixels, so its edge is never a half-covered seam.
function outward(r, dpr) {
  const x0 = Math.floor(r[0] * dpr) / dpr;
  const y0 = Math.floor(r[1] * dpr) / dpr;
  const x1 = Math.ceil((r[0] + r[2]) * dpr) / dpr;
  const y1 = Math.ceil((r[1] + r[3]) * dpr) / dpr;
  return [x0, y0, x1 - x0, y1 - y0];
}

function roundedPath(ctx, x, y, w, h, radius) {
  ctx.beginPath();
  const r = Math.max(0, Math.min(radius, w / 2, h / 2));
  if (r <= 0 || w <= 0 || h <= 0) ctx.rect(x, y, Math.max(0, w), Math.max(0, h));
  else if (ctx.roundRect) ctx.roundRect(x, y, w, h, r);
  else {
    ctx.moveTo(x + r, y);
    ctx.arcTo(x + w, y, x + w, y + h, r);
    ctx.arcTo(x + w, y + h, x, y + h, r);
    ctx.arcTo(x, y + h, x, y, r);
    ctx.arcTo(x, y, x + w, y, r);
    ctx.closePath();
  }
}

function makeMeasureContext() {
  const canvas =
    typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(1, 1) : document.createElement('canvas');
  return canvas.getContext('2d');
}
