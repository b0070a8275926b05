// Keeps the page's files so that the quiz opens offline after one visit.
// Network first: a visit online always gets the files as the site has them
// now (and keeps them), so an update shows on the next visit; offline, the
// ones kept from the last visit answer.
"use strict";

const kept = "tuike-quiz";
const files = ["./", "index.html", "page.js", "page.css", "quiz.js", "quiz.wasm", "manifest.webmanifest",
               "icon-192.png", "icon-512.png", "LICENSE.txt"];

self.addEventListener("install", event => {
  const fresh = files.map(file => new Request(file, { cache: "no-cache" }));
  event.waitUntil(caches.open(kept).then(cache => cache.addAll(fresh)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", event => event.waitUntil(self.clients.claim()));

async function networkFirst(request) {
  const cache = await caches.open(kept);
  try {
    const response = await fetch(request, { cache: "no-cache" });  // asks the server, not the browser's cache
    if (response.ok) await cache.put(request, response.clone());
    return response;
  } catch (offline) {
    const keptResponse = await cache.match(request, { ignoreSearch: true });
    if (keptResponse) return keptResponse;
    throw offline;
  }
}

self.addEventListener("fetch", event => {
  const url = new URL(event.request.url);
  if (event.request.method === "GET" && url.origin === self.location.origin) event.respondWith(networkFirst(event.request));
});
