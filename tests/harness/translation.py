#!/usr/bin/env python3
"""A message as a language's catalogue translates it (the message itself
where the catalogue has none), in UTF-8, whatever locale the caller runs in:
the C library's gettext heeds LANGUAGE only outside the C locale, and
Debian 13's counts C.UTF-8 as C too, so a test reads the translation itself.

usage: translation.py PO MESSAGE
"""
import gettext
import io
import subprocess
import sys


def catalogue(po):
    """The .po file compiled by gettext's own msgfmt, as a lookup."""
    compiled = subprocess.run(["msgfmt", "--output-file=-", po], check=True, capture_output=True).stdout
    return gettext.GNUTranslations(io.BytesIO(compiled))


def translated(po, message):
    return catalogue(po).gettext(message)


if __name__ == "__main__":
    sys.stdout.buffer.write(translated(sys.argv[1], sys.argv[2]).encode("utf-8"))
