// The page side of the relay client's transport: browser WebSockets carrying binary frames.
// Each socket has the module's id; what happens to it (open, a frame, close, an error) is
// handed back through the callbacks, always on the page's one thread.

export class Sockets {
  /// `on` = { open(id), message(id, Uint8Array), close(id, code, reason), error(id) }
  constructor(on) {
    this.on = on;
    this.sockets = new Map();
  }

  /// Opens `url` (ws:// or wss://). False when the address is refused at once; the failure
  /// is reported through close() as well, so the module sees one path for every failure.
  open(id, url) {
    this.close(id);
    let ws;
    try {
      ws = new WebSocket(url);
    } catch (error) {
      console.warn(`gallowind: cannot open ${url}: ${error.message}`);
      queueMicrotask(() => this.on.close(id, 1006, 'refused'));
      return false;
    }
    ws.binaryType = 'arraybuffer';
    ws.onopen = () => this.on.open(id);
    ws.onmessage = (event) => {
      // The relay speaks binary only; a text frame is not ours to read.
      if (event.data instanceof ArrayBuffer) this.on.message(id, new Uint8Array(event.data));
    };
    ws.onerror = () => this.on.error(id);
    ws.onclose = (event) => {
      if (this.sockets.get(id) === ws) this.sockets.delete(id);
      this.on.close(id, event.code, event.reason);
    };
    this.sockets.set(id, ws);
    return true;
  }

  /// Sends one binary frame (copied: the module's memory may change before it goes out).
  send(id, bytes) {
    const ws = this.sockets.get(id);
    if (!ws || ws.readyState !== WebSocket.OPEN) return false;
    ws.send(bytes.slice());
    return true;
  }

  /// Closes without telling the module again: it asked for the close.
  close(id) {
    const ws = this.sockets.get(id);
    if (!ws) return;
    this.sockets.delete(id);
    ws.onopen = ws.onmessage = ws.onerror = ws.onclose = null;
    try {
      ws.close(1000);
    } catch {
      // already closing
    }
  }

  buffered(id) {
    return this.sockets.get(id)?.bufferedAmount ?? 0;
  }
}
