// Keeps the site's files, so the page opens and converts without a network
// once it has been loaded; a new build (another cache name) replaces them.
'use strict';
importScripts('offline-files.js');

const { cache: cacheName, files } = self.wavtohOffline;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith('wavtoh-') && name !== cacheName)
      .map((name) => caches.delete(name)))));
});

// The network first, so a new build shows at once; the kept copy without one.
// (What is kept changes only with a new build, which installs afresh.)
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(
    fetch(event.request)
      .catch(() => caches.match(event.request, { ignoreSearch: true })
        .then((kept) => kept || Response.error())));
});
