// The page's files, kept so that the game opens and plays without the network
// after one visit. The build writes this worker's version and its list of files:
// a new build is a new worker, which keeps its own copy and drops the old one.
'use strict';

const VERSION = '@VERSION@';
const FILES = [@FILES@];
const KEPT = 'botoron-' + VERSION;

self.addEventListener('install', (e) => {
  // Asked of the server again, so that the copy is this build's; a file the
  // browser already holds costs only the server's "not modified".
  e.waitUntil(caches.open(KEPT)
    .then((c) => c.addAll(FILES.map((f) => new Request(f, {cache: 'no-cache'}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('botoron-') && n !== KEPT)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The kept copy first, opened once; for a navigation to any address of the page
// (index.html, a query) the page itself.
const kept = caches.open(KEPT);

self.addEventListener('fetch', (e) => {
  const r = e.request;
  if (r.method !== 'GET' || !r.url.startsWith(self.registration.scope)) {
    return;
  }
  e.respondWith(kept.then(async (c) => {
    const hit = (await c.match(r)) || (r.mode === 'navigate' ? await c.match('./') : undefined);
    return hit || fetch(r);
  }));
});
