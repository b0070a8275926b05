#!/usr/bin/env python3
"""The web page's own words, translated from the same catalogues (po/) as the
program's.

  page_words.py messages OUT.pot PAGE.html MANIFEST
      The words the page's HTML and its manifest carry, as a template that
      xgettext reads with the sources: an element with `data-translate` gives
      its text ("text", the default) and the attributes it names
      (`data-translate="text aria-label"`), its white space collapsed as the
      page collapses it; the manifest its name, short name and description.

  page_words.py site OUT_DIR POT RUNTIME MANIFEST PO...
      The page's words for the site: RUNTIME (main/web/words.js) with each
      language's translations of the page's messages (those the template
      finds in main/web/) written into it, and the manifest in English and in
      each language. A message that is untranslated or fuzzy is left out: the
      page shows it in English.
"""
import html.parser
import json
import os
import sys

import polib

# The page's files, where the template finds the page's messages.
PAGE_FOLDER = "main/web/"
HTML_NAME = PAGE_FOLDER + "index.html"
MANIFEST_NAME = PAGE_FOLDER + "manifest.webmanifest"
MANIFEST_FIELDS = ("name", "short_name", "description")
# The line of the runtime that the translations take the place of.
TABLE_LINE = "const kPageTranslations = {};"


def collapsed(text):
    """White space as the page reads it: runs of it one space, none at the ends."""
    return " ".join(text.split())


class MarkedWords(html.parser.HTMLParser):
    """The messages of the elements marked `data-translate`, in order."""

    VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.messages = []
        self.open = []  # each open element: [tag, the text it collects, or None]

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        collecting = None
        if "data-translate" in attributes:
            for what in (attributes["data-translate"] or "text").split():
                if what == "text":
                    collecting = []
                elif attributes.get(what):
                    self.messages.append(collapsed(attributes[what]))
                else:
                    raise SystemExit(f"{HTML_NAME}: <{tag}> marks its attribute {what}, which it lacks")
        if tag not in self.VOID:
            self.open.append([tag, collecting])
        elif collecting is not None:
            raise SystemExit(f"{HTML_NAME}: <{tag}> has no text to translate")

    def handle_endtag(self, tag):
        while self.open:
            name, collecting = self.open.pop()
            if collecting is not None:
                if not collapsed("".join(collecting)):
                    raise SystemExit(f"{HTML_NAME}: a <{name}> marked for its text has none")
                self.messages.append(collapsed("".join(collecting)))
            if name == tag:
                break

    def handle_data(self, data):
        for _, collecting in self.open:
            if collecting is not None:
                collecting.append(data)


def manifest_messages(manifest):
    return [manifest[field] for field in MANIFEST_FIELDS if field in manifest]


def write_template(out, page, manifest_path):
    parser = MarkedWords()
    with open(page, encoding="utf-8") as f:
        parser.feed(f.read())
    parser.close()
    with open(manifest_path, encoding="utf-8") as f:
        manifest = json.load(f)
    template = polib.POFile(wrapwidth=0)
    template.metadata = {"Content-Type": "text/plain; charset=UTF-8"}
    seen = {}
    for name, messages in ((HTML_NAME, parser.messages), (MANIFEST_NAME, manifest_messages(manifest))):
        for message in messages:
            entry = seen.get(message)
            if entry is None:
                entry = seen[message] = polib.POEntry(msgid=message, msgstr="")
                template.append(entry)
            if (name, "") not in entry.occurrences:
                entry.occurrences.append((name, ""))
    template.save(out)


def page_messages(pot):
    return [entry.msgid for entry in polib.pofile(pot)
            if any(path.startswith(PAGE_FOLDER) for path, _ in entry.occurrences)]


def translations(po, messages):
    """A language's translations of the page's messages: whole, not fuzzy."""
    catalogue = polib.pofile(po)
    wanted = set(messages)
    return {entry.msgid: entry.msgstr for entry in catalogue.translated_entries() if entry.msgid in wanted}


def write_site(out_dir, pot, runtime, manifest_path, pos):
    messages = page_messages(pot)
    languages = {os.path.splitext(os.path.basename(po))[0]: translations(po, messages) for po in pos}
    with open(runtime, encoding="utf-8") as f:
        source = f.read()
    if source.count(TABLE_LINE) != 1:
        raise SystemExit(f"{runtime}: no line '{TABLE_LINE}' for the translations")
    table = json.dumps(languages, ensure_ascii=False, sort_keys=True, separators=(",", ":"))
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "words.js"), "w", encoding="utf-8") as f:
        f.write(source.replace(TABLE_LINE, f"const kPageTranslations = {table};"))
    with open(manifest_path, encoding="utf-8") as f:
        manifest = json.load(f)
    for language, words in {"en": {}, **languages}.items():
        translated = dict(manifest)
        for field in MANIFEST_FIELDS:
            if field in manifest:
                translated[field] = words.get(manifest[field], manifest[field])
        translated["lang"] = language if language == "en" or manifest.get("name") in words else "en"
        name = "manifest.webmanifest" if language == "en" else f"manifest.{language}.webmanifest"
        with open(os.path.join(out_dir, name), "w", encoding="utf-8") as f:
            json.dump(translated, f, ensure_ascii=False, indent=2)
            f.write("\n")


def main(argv):
    if len(argv) == 5 and argv[1] == "messages":
        write_template(*argv[2:])
    elif len(argv) >= 6 and argv[1] == "site":
        write_site(argv[2], argv[3], argv[4], argv[5], argv[6:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
