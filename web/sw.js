// The service worker: keeps every file of the site in a cache named after the build's content,
// so the game launches and plays offline. A new build's worker fills its own cache while the old
// one goes on serving; it takes over only when the page asks (its "update ready" note, tapped by
// a grown-up), never under a playing child, and then drops the old cache in one step.
'use strict';

const kVersion = '@VERSION@';
const kFiles = [/* @FILES@ */];
const kCache = `gloopworks-${kVersion}`;

self.addEventListener('install', (event) => {
  // Straight from the server, not from the browser's HTTP cache, which may hold an older build.
  event.waitUntil(
    caches.open(kCache).then((cache) => cache.addAll(kFiles.map((file) => new Request(file, { cache: 'reload' })))),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('gloopworks-') && n !== kCache).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') {
    self.skipWaiting();
  }
});

// The site's own files from the cache (the page's address with any parameters is the page
// itself); anything else from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  const key = request.mode === 'navigate' ? './' : request;
  event.respondWith(
    caches.open(kCache).then((cache) =>
      cache.match(key, { ignoreSearch: true }).then((hit) => hit || fetch(request)),
    ),
  );
});
