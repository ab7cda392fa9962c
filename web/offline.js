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
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(
    fetch(event.request)
      .then((response) => {
        if (response.ok && new URL(event.request.url).origin === self.location.origin) {
          const copy = response.clone();
          caches.open(cacheName).then((cache) => cache.put(event.request, copy));
        }
        return response;
      })
      .catch(() => caches.match(event.request, { ignoreSearch: true })
        .then((kept) => kept || Response.error())));
});
