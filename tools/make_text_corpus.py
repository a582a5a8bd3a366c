#!/usr/bin/env python3
"""Builds the sentence corpus the text-road guard test reads.

The sentences come from the message catalogues Debian installs under
/usr/share/locale: the English original of a message for English, its French,
Spanish and Portuguese translations for the others. Nobody on the team wrote
them, so the rules meet ordinary text they were never tuned on.

Only whole sentences are kept: a capital first letter, one full stop at the
end, three to eighteen words of letters with at most commas, apostrophes and
hyphens between them. Format strings, menu labels, markup, key names and
anything with digits or symbols are skipped. The pick is deterministic (a
hash of each sentence orders them), so running this again on the same
machine writes the same files.

    tools/make_text_corpus.py [--out tests/processing/corpus] [--per-language 2000]
"""

import argparse
import gettext
import glob
import hashlib
import os
import re
import unicodedata

LANGUAGES = {
    "fr": ["fr"],
    "es": ["es"],
    "pt": ["pt", "pt_BR"],
}

WORD_RE = re.compile(r"^[^\W\d_]+(?:['\u2019-][^\W\d_]+)*,?$")
# Words that show a message is a label, a code or an instruction to a
# program rather than prose.
SKIP_WORDS = re.compile(r"\b(?:e\.g|i\.e|etc|url|uri|http|https|www|gtk|gnome|dbus|utf|xml|html|api)\b", re.I)


def is_sentence(text, language):
    if "\n" in text or "\t" in text or "  " in text:
        return False
    if not text.endswith(".") or text.endswith("..") or text.count(".") != 1:
        return False
    body = text[:-1]
    if language == "es":
        body = body.lstrip("¡¿")
    first = body[:1]
    if not first.isalpha() or not first.isupper():
        return False
    words = body.split(" ")
    if not 3 <= len(words) <= 18:
        return False
    if words[-1].endswith(","):
        return False
    if not all(WORD_RE.match(w) for w in words):
        return False
    if SKIP_WORDS.search(body):
        return False
    # Several capitals in a row (an acronym, a key name) mark a label.
    if any(sum(1 for c in w if c.isupper()) > 1 for w in words):
        return False
    return True


# A message of several sentences (a help text, a long explanation) gives
# each of them; a line break inside a message is only its layout.
SENTENCE_END = re.compile(r"(?<=\.)\s+(?=[¡¿]?[^\W\d_])")


def split_sentences(message):
    if "%" in message or "\t" in message:
        return []
    flat = " ".join(unicodedata.normalize("NFC", message).split())
    return SENTENCE_END.split(flat)


def catalogues(locale_root, locale):
    return sorted(glob.glob(os.path.join(locale_root, locale, "LC_MESSAGES", "*.mo")))


def pairs(path):
    try:
        with open(path, "rb") as handle:
            translations = gettext.GNUTranslations(handle)
    except (OSError, UnicodeDecodeError, gettext.error if hasattr(gettext, "error") else OSError, Exception):
        return {}
    out = {}
    for key, value in translations._catalog.items():
        if not isinstance(key, str) or not key or "\x04" in key or "\x00" in key:
            continue
        out[key] = value
    return out


def order(sentence):
    return hashlib.sha256(sentence.encode("utf-8")).hexdigest()


def pick(sentences, count):
    return sorted(sorted(sentences, key=order)[:count], key=order)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "tests", "processing", "corpus"))
    parser.add_argument("--per-language", type=int, default=2000)
    parser.add_argument("--locale-root", default="/usr/share/locale")
    args = parser.parse_args()

    english = set()
    translated = {language: set() for language in LANGUAGES}
    for language, locales in LANGUAGES.items():
        for locale in locales:
            for path in catalogues(args.locale_root, locale):
                for source, target in pairs(path).items():
                    for sentence in split_sentences(source):
                        if is_sentence(sentence, "en"):
                            english.add(sentence)
                    for sentence in split_sentences(target):
                        if is_sentence(sentence, language):
                            translated[language].add(sentence)

    os.makedirs(args.out, exist_ok=True)
    for language, sentences in [("en", english)] + sorted(translated.items()):
        chosen = pick(sentences, args.per_language)
        with open(os.path.join(args.out, language + ".txt"), "w", encoding="utf-8") as handle:
            for sentence in chosen:
                handle.write(sentence + "\n")
        print(f"{language}: {len(chosen)} of {len(sentences)} sentences")


if __name__ == "__main__":
    main()
