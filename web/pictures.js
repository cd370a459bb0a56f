// The game's pictures on the page: the atlases the native game rendered at build time (one
// JSON index, PNG pages in groups), plus pictures the module paints itself and hands over as
// pixels. The first group is loaded before the title, the rest afterwards, one after another.
// A picture whose page has not arrived yet is skipped; `onArrive` then asks for a full repaint.

const SHADOWED = '@shadowed:';
const SHADOW = '@shadow/card';
const SHADOW_INSET = 16 / 288; // the tile covers the shadow's middle 256/288

export class Pictures {
  constructor(base, onArrive) {
    this.base = base; // the atlases' folder, ending in '/'
    this.onArrive = onArrive;
    this.sprites = new Map(); // key -> index entry
    this.pages = new Map(); // page file -> ImageBitmap | Promise | null (failed)
    this.groups = [];
    this.own = new Map(); // key -> canvas of pixels from the module
    this.tinted = new Map(); // `${key}|${rgb}` -> canvas, small cache
  }

  /// Reads the index and the first group. A missing index leaves the page without atlases:
  /// the module then paints what it can and the rest stays empty, but the game runs.
  async loadFirst() {
    try {
      const response = await fetch(this.base + 'atlas-index.json');
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      const index = await response.json();
      for (const [key, entry] of Object.entries(index.sprites ?? {})) this.sprites.set(key, entry);
      this.groups = index.groups ?? [];
    } catch (error) {
      console.warn(`gallowind: no picture atlases (${error.message})`);
      return;
    }
    if (this.groups.length) await Promise.all(this.groups[0].pages.map((p) => this.#page(p)));
  }

  /// The other groups, one at a time, so they never compete with the first frames.
  async loadRest() {
    for (const group of this.groups.slice(1)) {
      for (const page of group.pages) {
        if (!this.pages.has(page)) {
          await this.#page(page);
          this.onArrive();
        }
      }
    }
  }

  #page(file) {
    if (this.pages.has(file)) return this.pages.get(file);
    const loading = (async () => {
      try {
        const response = await fetch(this.base + file);
        if (!response.ok) throw new Error(`HTTP ${response.status}`);
        const bitmap = await createImageBitmap(await response.blob(), {
          premultiplyAlpha: 'default',
          colorSpaceConversion: 'none',
        });
        this.pages.set(file, bitmap);
        return bitmap;
      } catch (error) {
        console.warn(`gallowind: atlas ${file} did not load (${error.message})`);
        this.pages.set(file, null);
        return null;
      }
    })();
    this.pages.set(file, loading);
    return loading;
  }

  has(key) {
    if (this.own.has(key) || this.sprites.has(key)) return true;
    if (key.startsWith(SHADOWED)) return this.has(SHADOW) && this.has(key.slice(SHADOWED.length));
    return false;
  }

  /// [w, h] of a picture's pixels, or null when the atlases do not hold it.
  size(key) {
    const e = this.own.get(key) ?? this.sprites.get(key);
    return e ? [e.w, e.h] : null;
  }

  /// Pixels the module painted: straight RGBA, rows top to bottom.
  addPixels(key, width, height, rgba) {
    if (width <= 0 || height <= 0 || rgba.length < width * height * 4) return;
    const canvas = makeCanvas(width, height);
    canvas.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
    this.own.set(key, { image: canvas, x: 0, y: 0, w: width, h: height });
    this.#forget(key);
  }

  /// { image, x, y, w, h } for a key whose pixels are here, else null (and the page is
  /// asked for, if it is not on its way).
  #source(key) {
    const own = this.own.get(key);
    if (own) return own;
    const entry = this.sprites.get(key);
    if (!entry) return null;
    const page = this.pages.get(entry.page);
    if (page === undefined) {
      this.#page(entry.page).then((bitmap) => bitmap && this.onArrive());
      return null;
    }
    if (!page || page instanceof Promise) return null;
    return { image: page, x: entry.x, y: entry.y, w: entry.w, h: entry.h };
  }

  /// Draws the picture `key` into the rect (x, y, w, h) of ctx; the caller has set the
  /// transform and globalAlpha. `rgb` is the tint's colour, [255, 255, 255] for none.
  draw(ctx, key, x, y, w, h, rgb) {
    if (key.startsWith(SHADOWED)) {
      this.draw(ctx, SHADOW, x, y, w, h, rgb);
      const ix = w * SHADOW_INSET;
      const iy = h * SHADOW_INSET;
      this.draw(ctx, key.slice(SHADOWED.length), x + ix, y + iy, w - 2 * ix, h - 2 * iy, rgb);
      return;
    }
    const source = this.#source(key);
    if (!source) return;
    const white = rgb[0] === 255 && rgb[1] === 255 && rgb[2] === 255;
    if (white) {
      ctx.drawImage(source.image, source.x, source.y, source.w, source.h, x, y, w, h);
      return;
    }
    const tinted = this.#tinted(key, source, rgb);
    ctx.drawImage(tinted, 0, 0, source.w, source.h, x, y, w, h);
  }

  // Canvas 2D cannot multiply an image by a colour in one call: multiply a copy, then cut
  // it back to the picture's own alpha. Kept, since tints repeat frame after frame.
  #tinted(key, source, rgb) {
    const id = `${key}|${rgb.join(',')}`;
    let canvas = this.tinted.get(id);
    if (canvas) return canvas;
    if (this.tinted.size > 256) this.tinted.clear();
    canvas = makeCanvas(source.w, source.h);
    const c = canvas.getContext('2d');
    c.drawImage(source.image, source.x, source.y, source.w, source.h, 0, 0, source.w, source.h);
    c.globalCompositeOperation = 'multiply';
    c.fillStyle = `rgb(${rgb[0]},${rgb[1]},${rgb[2]})`;
    c.fillRect(0, 0, source.w, source.h);
    c.globalCompositeOperation = 'destination-in';
    c.drawImage(source.image, source.x, source.y, source.w, source.h, 0, 0, source.w, source.h);
    this.tinted.set(id, canvas);
    return canvas;
  }

  #forget(key) {
    for (const id of this.tinted.keys()) if (id.startsWith(key + '|')) this.tinted.delete(id);
  }
}

function makeCanvas(w, h) {
  if (typeof OffscreenCanvas !== 'undefined') return new OffscreenCanvas(w, h);
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  return canvas;
}
