// Keeps one version of the page whole, so that the quiz opens offline after
// one visit. A version's files are fetched together into a cache of its own
// while its worker installs (a file that fails fails the version, and the
// one before stays); the site switches to it when it activates, once no page
// of the version before is open. Every request of a page is answered from
// the one version that worker keeps: never a mix of two.
"use strict";

const version = "@QUIZ_SITE_VERSION@";
const files = ["./", @QUIZ_SITE_FILES@];
const prefix = "tuike-quiz-";
const kept = prefix + version;

self.addEventListener("install", event => event.waitUntil(keepWhole()));

async function keepWhole() {
  const cache = await caches.open(kept);
  try {
    // From the server, never from the browser's cache: an update gets no older file.
    await cache.addAll(files.map(file => new Request(file, { cache: "no-cache" })));
  } catch (failure) {
    await caches.delete(kept);  // nothing kept of a version cut short
    throw failure;
  }
}

self.addEventListener("activate", event => event.waitUntil(switchTo()));

async function switchTo() {
  for (const name of await caches.keys()) {
    if (name.startsWith(prefix) && name !== kept) await caches.delete(name);
  }
}

self.addEventListener("fetch", event => {
  const request = event.request;
  if (request.method === "GET" && new URL(request.url).origin === self.location.origin) event.respondWith(answer(request));
});

async function answer(request) {
  const keptResponse = await (await caches.open(kept)).match(request, { ignoreSearch: true });
  return keptResponse ?? fetch(request);
}
