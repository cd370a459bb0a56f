// The saved data in the browser's own storage. The module hands over its whole saved data as
// one text after every committed save; it is one localStorage item, so a value and its
// integrity hash land together or not at all, and a tab closed right after a save keeps it.
// Failures are answered, never thrown: the game tells the player and plays on in memory.

const DATA = 'gallowind.profile';
const MARKER = 'gallowind.stored'; // set once data was stored: data gone with it kept = cleared

export const StoreState = Object.freeze({ ok: 0, full: 1, blocked: 2, cleared: 3 });

export function stateOf(error) {
  const full =
    error &&
    (error.name === 'QuotaExceededError' ||
      error.name === 'NS_ERROR_DOM_QUOTA_REACHED' ||
      error.code === 22 ||
      error.code === 1014);
  return full ? StoreState.full : StoreState.blocked;
}

export class SavedData {
  /// `open` returns the Storage to use (window.localStorage unless a test gives another);
  /// one that throws, as with storage switched off, is blocked.
  constructor(open = () => window.localStorage) {
    this.open = open;
  }

  #storage() {
    try {
      return this.open() ?? null;
    } catch {
      return null;
    }
  }

  /// { state, text }: the saved text ('' on a first visit) and what the storage can do.
  load() {
    const storage = this.#storage();
    if (!storage) return { state: StoreState.blocked, text: '' };
    try {
      const text = storage.getItem(DATA);
      if (text !== null) return { state: StoreState.ok, text };
      return { state: storage.getItem(MARKER) ? StoreState.cleared : StoreState.ok, text: '' };
    } catch (error) {
      return { state: stateOf(error), text: '' };
    }
  }

  /// Stores the whole saved data; answers a StoreState.
  write(text) {
    const storage = this.#storage();
    if (!storage) return StoreState.blocked;
    try {
      storage.setItem(DATA, text);
    } catch (error) {
      return stateOf(error);
    }
    try {
      if (storage.getItem(MARKER) === null) storage.setItem(MARKER, '1');
    } catch {
      // the data is stored; only a later clear would go unnamed
    }
    return StoreState.ok;
  }
}
