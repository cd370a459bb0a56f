// The room link's QR code for the module's qr_matrix import. The encoding itself is done by
// the qrcode-generator library (qrcode.js beside the page, the global `qrcode`); this only
// hands it the link's bytes and writes its modules out as the module reads them.

/// The modules of the QR code of `bytes` (UTF-8) in byte mode with medium error correction,
/// the smallest version that holds them: { size, dark } with dark[y * size + x] 1 for a dark
/// module. Null when there is no library or the text fits no QR code.
export function qrModules(qrcode, bytes) {
  if (typeof qrcode !== 'function') return null;
  try {
    const code = qrcode(0, 'M');
    // One character per byte: the library's byte mode takes each char code's low byte, so
    // the module's UTF-8 reaches the code as it stands.
    let binary = '';
    for (const b of bytes) binary += String.fromCharCode(b);
    code.addData(binary, 'Byte');
    code.make();
    const size = code.getModuleCount();
    const dark = new Uint8Array(size * size);
    for (let y = 0; y < size; y++) for (let x = 0; x < size; x++) dark[y * size + x] = code.isDark(y, x) ? 1 : 0;
    return { size, dark };
  } catch {
    return null; // "code length overflow": longer than the largest code holds
  }
}

/// The import itself over the module's memory: writes the modules at `out` when they fit in
/// `cap` bytes and returns the modules per side (0: no code).
export function qrMatrixImport(qrcode, memory) {
  return (ptr, len, out, cap) => {
    const qr = qrModules(qrcode, new Uint8Array(memory().buffer, ptr, len).slice());
    if (!qr) return 0;
    if (qr.dark.length <= cap) new Uint8Array(memory().buffer, out, qr.dark.length).set(qr.dark);
    return qr.size;
  };
}
