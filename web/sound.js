// The game's sound through WebAudio: the clips the module synthesises arrive once as PCM,
// effects play on top of each other, music is one source at a time. Browsers start audio
// only after a touch or a key, so the context is resumed at the first one; a hidden page
// is silent until it shows again.

export class Sound {
  constructor() {
    this.context = null;
    this.clips = new Map(); // id -> AudioBuffer
    this.waiting = new Map(); // id -> { samples, rate } handed over before the first touch
    this.effects = new Set(); // sources still sounding
    this.music = null;
    this.wantedMusic = null; // { id, since } of the music the game wants to hear
    this.gains = { effects: 1, music: 1 };
    this.hidden = false;
    this.unlocked = false;
    const unlock = () => {
      this.unlocked = true;
      this.#resume();
      if (this.context?.state === 'running') {
        for (const type of ['pointerdown', 'touchend', 'keydown'])
          window.removeEventListener(type, unlock, true);
      }
    };
    for (const type of ['pointerdown', 'touchend', 'keydown'])
      window.addEventListener(type, unlock, true);
  }

  #ensure() {
    if (this.context) return this.context;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return null;
    this.context = new Context({ latencyHint: 'interactive' });
    this.effectsGain = this.context.createGain();
    this.musicGain = this.context.createGain();
    this.effectsGain.gain.value = this.gains.effects;
    this.musicGain.gain.value = this.gains.music;
    this.effectsGain.connect(this.context.destination);
    this.musicGain.connect(this.context.destination);
    for (const [id, clip] of this.waiting) this.addClip(id, clip.samples, clip.rate);
    this.waiting.clear();
    return this.context;
  }

  #resume() {
    const context = this.#ensure();
    if (!context || this.hidden || context.state === 'running') return;
    context
      .resume()
      .then(() => this.#catchUpMusic())
      .catch(() => {});
  }

  // Music asked for while the browser kept audio locked (before the first touch) starts
  // where it would be by now, so the module's own repeats stay in time with it.
  #catchUpMusic() {
    const wanted = this.wantedMusic;
    if (!wanted || this.music || this.context.state !== 'running') return;
    const buffer = this.clips.get(wanted.id);
    const offset = (performance.now() - wanted.since) / 1000;
    if (!buffer || offset >= buffer.duration) return;
    const source = this.context.createBufferSource();
    source.buffer = buffer;
    source.connect(this.musicGain);
    source.start(0, offset);
    this.#follow(source);
  }

  #follow(source) {
    this.music = source;
    source.onended = () => {
      if (this.music === source) this.music = null;
    };
  }

  /// Keeps a mono clip of float samples at `rate` Hz. Until the first touch the samples
  /// wait as they are: a context made before it would only be refused by the browser.
  addClip(id, samples, rate) {
    if (samples.length < 1 || rate < 3000 || rate > 384000) return;
    if (!this.context) {
      this.waiting.set(id, { samples, rate });
      return;
    }
    const buffer = this.context.createBuffer(1, samples.length, rate);
    buffer.copyToChannel(samples, 0);
    this.clips.set(id, buffer);
  }

  #start(id, gain) {
    const buffer = this.clips.get(id);
    // Before the first touch the browser would queue the sound and play it late: drop it.
    if (!buffer || !this.context || this.context.state !== 'running') return null;
    const source = this.context.createBufferSource();
    source.buffer = buffer;
    source.connect(gain);
    source.start();
    return source;
  }

  playEffect(id) {
    if (this.hidden) return;
    const source = this.#start(id, this.effectsGain);
    if (!source) return;
    this.effects.add(source);
    source.onended = () => this.effects.delete(source);
  }

  playMusic(id) {
    this.stopMusic();
    this.wantedMusic = { id, since: performance.now() };
    const source = this.#start(id, this.musicGain);
    if (source) this.#follow(source);
  }

  stopMusic() {
    this.wantedMusic = null;
    if (!this.music) return;
    const source = this.music;
    this.music = null;
    try {
      source.stop();
    } catch {
      // already ended
    }
  }

  /// Gains 0..1 of the effects and the music.
  setVolume(effects, music) {
    const clamp = (v) => (Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 1);
    this.gains = { effects: clamp(effects), music: clamp(music) };
    if (!this.context) return;
    this.effectsGain.gain.value = this.gains.effects;
    this.musicGain.gain.value = this.gains.music;
  }

  setHidden(hidden) {
    this.hidden = hidden;
    if (!this.context) return;
    if (hidden) this.context.suspend().catch(() => {});
    else if (this.unlocked) this.#resume();
  }
}
