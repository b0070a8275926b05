// Keeps the page whole, so that the quiz opens offline after one visit, and
// an update reaches the next page opened (a reload too). A version's files
// are fetched together into a cache of its own while its worker installs,
// each checked against its digest as built: a file that fails or comes cut
// short fails the version, the one before stays, and the next visit tries
// again. A page gets every file from the version it opened with, even once a
// newer one has come: never a mix of two. A version's cache goes once no
// open page is of it; the site's other caches are not this worker's.
"use strict";

const version = "@QUIZ_SITE_VERSION@";
// Each file of the version and its SHA-256.
const files = [
  @QUIZ_SITE_FILES@
];
const prefix = "tuike-quiz-";
const kept = prefix + version;
const isVersion = name => /^tuike-quiz-[0-9a-f]{16}$/.test(name);
// The version each open page opened with, by the page's id: the browser
// stops a worker when it likes, and a newer one answers the older pages.
const pages = prefix + "pages";

self.addEventListener("install", event => event.waitUntil(keepWhole().then(() => self.skipWaiting())));

async function keepWhole() {
  const cache = await caches.open(kept);
  try {
    await Promise.all(files.map(async ([file, sum]) => {
      // From the server, never from the browser's cache: an update gets no older file.
      const request = new Request(file, { cache: "no-cache" });
      const response = await fetch(request);
      if (!response.ok || await digest(await response.clone().arrayBuffer()) !== sum) {
        throw new Error(`${file} did not come whole`);
      }
      await cache.put(request, response);
    }));
  } catch (failure) {
    await caches.delete(kept);  // nothing kept of a version cut short
    throw failure;
  }
}

async function digest(bytes) {
  const sum = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(sum, byte => byte.toString(16).padStart(2, "0")).join("");
}

self.addEventListener("activate", event => event.waitUntil(dropUnused({ everyOther: true })));

// Forgets the pages that are closed and drops the versions no open page is
// of: at activation every other one; later only those a closed page had,
// never one that a newer worker may be installing.
async function dropUnused({ everyOther = false, opening = "" } = {}) {
  const open = new Set((await self.clients.matchAll({ includeUncontrolled: true, type: "all" })).map(client => client.id));
  open.add(opening);
  const records = await caches.open(pages);
  const used = new Set([kept]), unused = new Set();
  for (const key of await records.keys()) {
    const pageVersion = prefix + await (await records.match(key)).text();
    if (open.has(pageId(key.url))) {
      used.add(pageVersion);
    } else {
      unused.add(pageVersion);
      await records.delete(key);
    }
  }
  for (const name of await caches.keys()) {
    if (isVersion(name) && !used.has(name) && (everyOther || unused.has(name))) await caches.delete(name);
  }
}

const pageKey = id => new URL(`page/${encodeURIComponent(id)}`, self.registration.scope).href;
const pageId = url => decodeURIComponent(url.slice(url.lastIndexOf("/") + 1));
// The records being written, which the page's next requests may not overtake.
const recording = new Map();

// A page is of the version of the worker that answers its first request:
// its opening where the browser names the page it makes, else the first of
// its files.
function record(id) {
  const recorded = caches.open(pages).then(records => records.put(pageKey(id), new Response(version)))
    .finally(() => recording.delete(id));
  recording.set(id, recorded);
  return recorded;
}

async function versionOf(id) {
  if (!id) return kept;
  await recording.get(id);
  const found = await caches.match(pageKey(id), { cacheName: pages });
  if (found) return prefix + await found.text();
  await record(id);
  return kept;
}

self.addEventListener("fetch", event => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === "navigate") {
    const id = event.resultingClientId;
    if (id) event.waitUntil(record(id).then(() => dropUnused({ opening: id })));
    event.respondWith(answer(request, kept));
  } else {
    event.respondWith(versionOf(event.clientId).then(cacheName => answer(request, cacheName)));
  }
});

async function answer(request, cacheName) {
  const keptResponse = await caches.match(request, { cacheName, ignoreSearch: true });
  return keptResponse ?? fetch(request);
}
