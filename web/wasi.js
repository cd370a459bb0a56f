// The few WASI calls the module really makes, for the page: log lines, clocks, random bytes
// and a reactor's empty arguments. There are no files: everything else answers "bad file"
// or "not supported", which the module never depends on.

const EBADF = 8;
const ENOSYS = 52;

export class ModuleStopped extends Error {}

export function wasiImports(module, memory) {
  const decoder = new TextDecoder();
  const pending = { 1: '', 2: '' };
  const view = () => new DataView(memory().buffer);
  const bytes = () => new Uint8Array(memory().buffer);

  const log = (fd, text) => {
    pending[fd] += text;
    let nl;
    while ((nl = pending[fd].indexOf('\n')) >= 0) {
      const line = pending[fd].slice(0, nl);
      pending[fd] = pending[fd].slice(nl + 1);
      if (line.startsWith('[error]')) console.error(line);
      else if (line.startsWith('[warning]')) console.warn(line);
      else console.log(line);
    }
  };

  const calls = {
    fd_write(fd, iovs, iovsLen, writtenPtr) {
      if (fd !== 1 && fd !== 2) return EBADF;
      const v = view();
      let total = 0;
      for (let i = 0; i < iovsLen; i++) {
        const ptr = v.getUint32(iovs + i * 8, true);
        const len = v.getUint32(iovs + i * 8 + 4, true);
        log(fd, decoder.decode(bytes().subarray(ptr, ptr + len)));
        total += len;
      }
      view().setUint32(writtenPtr, total, true);
      return 0;
    },
    clock_time_get(id, _precision, timePtr) {
      const ms = id === 0 ? Date.now() : performance.now();
      view().setBigUint64(timePtr, BigInt(Math.round(ms * 1e6)), true);
      return 0;
    },
    clock_res_get(_id, resPtr) {
      view().setBigUint64(resPtr, 1000n, true);
      return 0;
    },
    random_get(ptr, len) {
      // getRandomValues fills at most 64 KiB at a time.
      for (let at = 0; at < len; at += 65536)
        crypto.getRandomValues(bytes().subarray(ptr + at, ptr + Math.min(len, at + 65536)));
      return 0;
    },
    args_sizes_get(countPtr, sizePtr) {
      view().setUint32(countPtr, 0, true);
      view().setUint32(sizePtr, 0, true);
      return 0;
    },
    environ_sizes_get(countPtr, sizePtr) {
      view().setUint32(countPtr, 0, true);
      view().setUint32(sizePtr, 0, true);
      return 0;
    },
    args_get: () => 0,
    environ_get: () => 0,
    fd_prestat_get: () => EBADF,
    sched_yield: () => 0,
    proc_exit(code) {
      throw new ModuleStopped(`the module exited with code ${code}`);
    },
  };

  const out = {};
  for (const imp of WebAssembly.Module.imports(module)) {
    if (imp.module !== 'wasi_snapshot_preview1' || imp.kind !== 'function') continue;
    out[imp.name] = calls[imp.name] ?? (imp.name.startsWith('fd_') || imp.name.startsWith('path_') ? () => EBADF : () => ENOSYS);
  }
  return out;
}
