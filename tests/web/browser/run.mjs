// The browser lane's entry for CTest: checks what the lane needs, then runs it with node's
// test runner. Exit 77 (skipped) when the site is not assembled yet.
//   node tests/web/browser/run.mjs [node --test options...]
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
if (!existsSync(join(here, 'node_modules/playwright-core/package.json'))) {
  console.error('browser lane: playwright-core is not installed (run scripts/bootstrap)');
  process.exit(1);
}
const { prerequisites } = await import('./harness.mjs');
const ready = prerequisites();
if (!ready.ok) {
  console.error(`browser lane: ${ready.why}`);
  process.exit(ready.skip ? 77 : 1);
}
const run = spawnSync(process.execPath,
  ['--test', '--test-reporter=tap', ...process.argv.slice(2), join(here, 'lane.test.mjs')],
  { stdio: 'inherit' });
process.exit(run.status ?? 1);
