// SPDX-License-Identifier: GPL-2.0-or-later
// The page's service worker: it keeps one build of the page's files, so that
// after one visit the page starts with its server gone, and a new build on the
// server reaches the visitor at the next visit.
//
// - Every file is asked of the server with cache: "no-cache": the browser's
//   HTTP cache may answer only when the server says its copy is still the one
//   it has, so an old file is never taken for a new one.
// - The files of one build go together: the build stamps this worker with the
//   id of its build and the SHA-256 of each file (cmake/StampPage.cmake); the
//   worker keeps a build only when every file it fetched is that build's, and
//   then drops any other. The page asks for its program and library with its
//   build's id (?build=ID): the kept build's files come from the kept copy, any
//   other build's from the server.
// - The page itself comes from the server when it answers; a server silent
//   for 3 s, or gone, has the kept copy start.
"use strict";
const BUILD = null;  // stamped: {"id": ..., "files": {name: SHA-256, ...}}
const CACHE = "tamo-" + BUILD.id;
const SILENT_MS = 3000;

// The file a request names, whatever parameters it carries ("./" is the page).
function fileOf(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length) || "index.html";
  return Object.prototype.hasOwnProperty.call(BUILD.files, name) ? name : null;
}
const keyOf = (name) => new URL(name, self.registration.scope).href;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");
}

// This build's files from the server, each checked against its sum: a server
// holding another build (or half of one) keeps the build from being kept.
async function fetchBuild() {
  const names = Object.keys(BUILD.files);
  return Promise.all(names.map(async (name) => {
    const response = await fetch(keyOf(name), { cache: "no-cache" });
    if (!response.ok) throw new Error(name + ": HTTP " + response.status);
    const bytes = await response.clone().arrayBuffer();
    if (hex(await crypto.subtle.digest("SHA-256", bytes)) !== BUILD.files[name])
      throw new Error(name + " is not of build " + BUILD.id);
    return [name, response];
  }));
}

self.addEventListener("install", (event) => {
  event.waitUntil(fetchBuild().then(async (responses) => {
    const cache = await caches.open(CACHE);
    await Promise.all(responses.map(([name, response]) => cache.put(keyOf(name), response)));
  }).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter((name) => name !== CACHE)
          .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

// The server's answer, or after SILENT_MS without one the kept copy (when
// there is one: without it the server is waited for).
function serverFirst(request, name) {
  const kept = caches.open(CACHE).then((cache) => cache.match(keyOf(name)));
  const answered = fetch(request, { cache: "no-cache" })
      .catch(() => kept.then((copy) => copy || Response.error()));
  const silent = new Promise((resolve) => setTimeout(resolve, SILENT_MS))
      .then(() => kept).then((copy) => copy || answered);
  return Promise.race([answered, silent]);
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const name = fileOf(request);
  if (name === null) return;
  const build = new URL(request.url).searchParams.get("build");
  if (build === BUILD.id) {
    // The kept build's own file: the kept copy, or the server when it is not kept yet.
    event.respondWith(caches.open(CACHE).then((cache) => cache.match(keyOf(name)))
        .then((copy) => copy || fetch(request, { cache: "no-cache" })));
  } else if (build !== null) {
    // Another build's file, for a page newer than this worker: only the server has it.
    event.respondWith(fetch(request, { cache: "no-cache" }));
  } else {
    event.respondWith(serverFirst(request, name));
  }
});

// The page asks which build is kept (its tests and its visitors' tools).
self.addEventListener("message", (event) => {
  if (event.data === "build?" && event.source) event.source.postMessage({ kept: BUILD.id });
});
