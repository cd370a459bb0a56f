// The service worker: keeps the whole site in one cache per version, so after the first
// visit the game starts and plays offline (online play says it needs a connection). The
// site assembly writes the version and the file list in; a new version's worker fills its
// own cache, takes over and drops the old one.
const VERSION = '@VERSION@';
const FILES = [/*@FILES@*/];
const CACHE = `gallowind-${VERSION}`;

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      // Checked with the server, so nothing of an older version is kept, while what the
      // page has just loaded is not downloaded a second time.
      await cache.addAll(['./', ...FILES].map((f) => new Request(f, { cache: 'no-cache' })));
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys())
        if (name.startsWith('gallowind-') && name !== CACHE) await caches.delete(name);
      await self.clients.claim();
    })(),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith(
    (async () => {
      const cache = await caches.open(CACHE);
      // Every address of the page (?drive, ?server=...) is the one page.
      const key = request.mode === 'navigate' ? './' : request;
      const hit = await cache.match(key);
      if (hit) return hit;
      return fetch(request);
    })(),
  );
});
