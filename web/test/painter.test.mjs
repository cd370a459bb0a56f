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
