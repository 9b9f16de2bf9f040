// SPDX-License-Identifier: GPL-2.0-or-later
// The page's service worker: it keeps the page's files, so that after one
// visit the page starts with its server gone. The server's answer comes first
// when there is one (a new build shows at once); the kept copy stands in for
// a server that does not answer.
"use strict";
const CACHE = "tamo";
const FILES = ["./", "index.html", "tamo.js", "tamo.wasm", "tamo.gsl", "manifest.webmanifest",
               "tamo-32.png", "tamo-64.png", "tamo-128.png", "tamo-256.png"];

// One copy of each file, whatever parameters the page was opened with.
function key(request) {
  const url = new URL(request.url);
  url.search = "";
  return url.href;
}

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES))
      .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(CACHE).then((cache) => cache.put(key(request), copy)));
    }
    return response;
  }, () => caches.match(key(request)).then((kept) => kept || Response.error())));
});
