// The page offline: on the first visit every file of the page is kept in a
// cache named after the build, and from then on the page is served from it,
// with or without a server. A new build (a new version) fills a new cache,
// takes over at once and deletes the old one. The build writes the version
// and the list of files (web/make_page.py).
"use strict";

const kVersion = "@VERSION@";
const kFiles = ["@FILES@"];
// One cache per place the page is served from, so that two copies on one
// host keep out of each other's way.
const kPrefix = `torvalune ${self.registration.scope} `;
const kCache = kPrefix + kVersion;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kCache)
    .then((cache) => cache.addAll(kFiles.map((f) => new Request(f, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((n) => n.startsWith(kPrefix) && n !== kCache)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page's own files from the cache, whatever the address's query (the
// test options); anything else (a script or recording named in the address)
// from the network.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(kCache)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(event.request)));
});
