// The launch options the page gives the game, read from its address: the relay (the origin
// that served the page unless ?server= names another), a room to join from a shared link
// (#join=CODE), the test hook (?drive), the page's own origin (for room links), the device's
// language and, for tests, a match to start at once (?match=) and the log level (?log=).

// One entry per line, so no value may hold a line break or any other control character.
const PLAIN = /^[^\u0000-\u001f\u007f]*$/;

/// The relay's address for a page at `location`: ws:// beside http, wss:// beside https. An
/// address given in ?server= is taken only when it is a WebSocket address.
export function serverFor(location, given) {
  if (given) {
    try {
      const url = new URL(given);
      if ((url.protocol === 'ws:' || url.protocol === 'wss:') && PLAIN.test(url.href)) return url.href;
    } catch {
      // not an address
    }
    console.warn(`gallowind: ?server= is not a ws:// or wss:// address; using the page's own`);
  }
  if (location.protocol !== 'http:' && location.protocol !== 'https:') return null;
  return `${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/`;
}

/// "#join=CODE" (among other hash entries) gives CODE; room codes are short letters and digits.
export function joinCode(hash) {
  const code = new URLSearchParams(hash.replace(/^#/, '')).get('join');
  return code && /^[\p{L}\p{N}]{1,16}$/u.test(code) ? code : null;
}

/// The text for gw_init: `key=value` lines.
export function launchOptions(location, navigator) {
  const params = new URLSearchParams(location.search);
  const lines = [];
  const server = serverFor(location, params.get('server'));
  if (server) lines.push(`server=${server}`);
  const join = joinCode(location.hash);
  if (join) lines.push(`join=${join}`);
  if (params.has('drive')) lines.push('drive');
  // The base of the room links Share gives: where this page is served.
  if (location.protocol === 'http:' || location.protocol === 'https:') lines.push(`origin=${location.origin}`);
  const lang = (navigator.language || '').slice(0, 2).toLowerCase();
  if (/^[a-z]{2}$/.test(lang)) lines.push(`lang=${lang}`);
  const match = params.get('match');
  if (match && PLAIN.test(match)) lines.push(`match=${match}`);
  const log = params.get('log');
  if (log && /^[a-z]+$/.test(log)) lines.push(`log=${log}`);
  return lines.join('\n');
}
