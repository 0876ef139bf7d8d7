// The page offline: every file of the site is kept at the first visit, so that the page
// plays with no network after it. While the site answers, its files come from it (checked
// with it, so a new build is played at the next visit); when it does not, from the kept
// ones. What is kept is one whole build, made at install: velk.js and velk.wasm always come
// from the same one. The build writes its version, a hash of the site's files, in place of
// the marker below, so a new build is a new worker that keeps its own files and drops the
// old ones.
'use strict';

const VERSION = '@VERSION@';
const CACHE = 'velk-site-' + VERSION;
const FILES = ['./', 'index.html', 'velk.js', 'velk.wasm', 'page-gothic.woff2',
               'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  // The files as the site has them now: the browser's own copies only where the site says
  // they are still the same (the first visit has just fetched them, and fetches no more).
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('velk-site-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The kept file for a request: the page under any address parameters is index.html.
function kept(request) {
  const options = { cacheName: CACHE, ignoreSearch: true };
  return caches.match(request, options).then((found) => found ||
    (request.mode === 'navigate' ? caches.match('index.html', options) : undefined));
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request, { cache: 'no-cache' })
    .then((response) => (response.ok ? response : kept(request).then((found) => found || response)))
    .catch(() => kept(request).then((found) => found || Response.error())));
});
