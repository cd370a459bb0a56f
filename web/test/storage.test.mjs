// The saved data in the browser's storage: what the module hears back when storage is full,
// switched off or was cleared, and that a failed write keeps the last good save.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { SavedData, StoreState } from '../storage.js';

class MemoryStorage {
  constructor(quota = Infinity) {
    this.items = new Map();
    this.quota = quota;
  }
  getItem(k) {
    return this.items.has(k) ? this.items.get(k) : null;
  }
  setItem(k, v) {
    const used = [...this.items].reduce((n, [key, val]) => n + (key === k ? 0 : key.length + val.length), 0);
    if (used + k.length + v.length > this.quota) {
      const e = new Error('full');
      e.name = 'QuotaExceededError';
      throw e;
    }
    this.items.set(k, String(v));
  }
}

test('a save comes back on the next visit, and a first visit is empty', () => {
  const storage = new MemoryStorage();
  assert.deepEqual(new SavedData(() => storage).load(), { state: StoreState.ok, text: '' });
  assert.equal(new SavedData(() => storage).write('profile v1'), StoreState.ok);
  assert.deepEqual(new SavedData(() => storage).load(), { state: StoreState.ok, text: 'profile v1' });
});

test('full storage is told and the last good save stays', () => {
  const storage = new MemoryStorage(80);
  const saved = new SavedData(() => storage);
  assert.equal(saved.write('small'), StoreState.ok);
  assert.equal(saved.write('x'.repeat(200)), StoreState.full);
  assert.equal(saved.load().text, 'small');
});

test('storage that is switched off is blocked, at load and at every write', () => {
  const off = () => {
    const e = new Error('denied');
    e.name = 'SecurityError';
    throw e;
  };
  const saved = new SavedData(off);
  assert.equal(saved.load().state, StoreState.blocked);
  assert.equal(saved.write('p'), StoreState.blocked);
  const throwing = new SavedData(() => ({ getItem: off, setItem: off }));
  assert.equal(throwing.load().state, StoreState.blocked);
  assert.equal(throwing.write('p'), StoreState.blocked);
});

test('data gone while its marker stayed reads as cleared', () => {
  const storage = new MemoryStorage();
  new SavedData(() => storage).write('p');
  storage.items.delete('gallowind.profile');
  assert.deepEqual(new SavedData(() => storage).load(), { state: StoreState.cleared, text: '' });
});
