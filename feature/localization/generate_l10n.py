#!/usr/bin/env python3
"""Generates the L10n accessors and the per-language text tables from the manifest.

Inputs (all in the manifest folder):
  keys.tsv       key, argument kinds, accessor, comment and English text of every key
  languages.txt  the languages that ship, one code a line ("en" first)
  <code>.tsv     the texts of one other language: key and text

Outputs (in the output folder):
  L10nAccessors.inc   declarations, included inside class L10n
  L10nAccessors.cpp   definitions and the key catalogue
  l10n_tables.qrc     the resource list
  bundle/<code>.lproj/Localizable.tsv   one table per shipped language

Only the standard library is used. An output whose content did not change is not
rewritten, so editing a text does not recompile every user of L10n.h.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from codegen import tsv_rows, utf16_literal, write_if_changed  # noqa: E402

BUNDLE = "NorravelFeature_NorravelFeature.bundle"
# "count" is a whole number that also chooses the text's plural form (see plural_forms).
KINDS = {"int": "qint64", "count": "qint64", "text": "const QString &", "double": "double"}
HEADER = ["key", "args", "accessor", "comment", "en"]

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
char16_t char32_t class compl concept const consteval constexpr constinit const_cast
continue co_await co_return co_yield decltype default delete do double dynamic_cast
else enum explicit export extern false float for friend goto if import inline int long
module mutable namespace new noexcept not not_eq nullptr operator or or_eq private
protected public register reinterpret_cast requires return short signed sizeof static
static_assert static_cast struct switch template this thread_local throw true try
typedef typeid typename union unsigned using virtual void volatile wchar_t while xor
xor_eq
""".split())
# Names that would clash with members written by hand or with common macros.
RESERVED = CPP_KEYWORDS | {
    "string", "format", "activeLocale", "greeting", "greetingAt", "categoryName",
    "subcategoryName", "entityColorName", "entityCountsLine", "exportCountLine",
    "uncategorizedTransactions", "categoryTransactionCount", "billCount",
    "selectedCount", "applySimilarMessage", "applySimilarConfirm", "L10n",
    "signals", "slots", "emit", "foreach", "forever", "major", "minor", "unix", "linux",
    "errno", "assert", "stdin", "stdout", "stderr", "NULL", "EOF",
}
IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
LANG = re.compile(r"^[a-z]{2,3}(-[A-Za-z0-9]{2,8})*$")


class ManifestError(Exception):
    pass


def unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            if i + 1 >= len(text):
                raise ManifestError(f"{where}: backslash at the end of the text")
            n = text[i + 1]
            if n == "n":
                out.append("\n")
            elif n == "t":
                out.append("\t")
            elif n == "\\":
                out.append("\\")
            else:
                raise ManifestError(f"{where}: unknown escape \\{n} (use \\n, \\t or \\\\)")
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def escape(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")




def read_keys(path):
    keys = []
    seen = {}
    accessors = {}
    header_seen = False
    for number, fields in tsv_rows(path):
        where = f"{path}:{number}"
        if not header_seen:
            if fields != HEADER:
                raise ManifestError(f"{where}: the first line must be the header {'<TAB>'.join(HEADER)}")
            header_seen = True
            continue
        if len(fields) != len(HEADER):
            raise ManifestError(f"{where}: expected {len(HEADER)} tab-separated fields, found {len(fields)}")
        key, args, accessor, comment, english = fields
        if not key or key != key.strip():
            raise ManifestError(f"{where}: empty key or key with surrounding spaces")
        if key in seen:
            raise ManifestError(f"{where}: key {key!r} already defined on line {seen[key]}")
        seen[key] = number
        kinds = [k for k in args.split(",")] if args else []
        for k in kinds:
            if k not in KINDS:
                raise ManifestError(f"{where}: unknown argument kind {k!r} (int, count, text or double)")
        if accessor == "":
            accessor = key
            if not IDENT.match(key):
                raise ManifestError(f"{where}: key {key!r} is no identifier: name its accessor, or '-'")
            if key in RESERVED:
                raise ManifestError(f"{where}: key {key!r} is a reserved word: name its accessor (e.g. {key}_)")
        elif accessor != "-":
            if not IDENT.match(accessor) or accessor in RESERVED:
                raise ManifestError(f"{where}: accessor {accessor!r} is not a usable name")
        if accessor != "-":
            if accessor in accessors:
                raise ManifestError(f"{where}: accessor {accessor!r} already used by {accessors[accessor]!r}")
            accessors[accessor] = key
        keys.append({
            "key": key, "kinds": kinds, "accessor": accessor, "comment": comment,
            "en": unescape(english, where) if english else None,
        })
    if not header_seen:
        raise ManifestError(f"{path}: no header line")
    check_plural_forms(keys)
    return keys


def plural_forms(key, kinds):
    """The keys of the singular forms of a key with counts: "k_one" for one count; for
    two "k_one_other", "k_other_one" and "k_one_one" (the key itself is every count other)."""
    n = kinds.count("count")
    if n == 0:
        return []
    combos = [[]]
    for _ in range(n):
        combos = [c + [w] for c in combos for w in ("one", "other")]
    return [key + "_" + "_".join(c) if n > 1 else key + "_one"
            for c in combos if "one" in c]


def check_plural_forms(keys):
    """A form has its key's arguments and no accessor of its own; a key with counts has at
    least one form."""
    by_key = {k["key"]: k for k in keys}
    forms = {f for k in keys for f in plural_forms(k["key"], k["kinds"]) if f in by_key}
    for k in keys:
        if k["key"] in forms:
            continue
        names = plural_forms(k["key"], k["kinds"])
        present = [f for f in names if f in by_key]
        if names and not present:
            raise ManifestError(f"{k['key']}: takes a count but has none of its forms {', '.join(names)}")
        for f in present:
            form = by_key[f]
            if form["kinds"] != k["kinds"]:
                raise ManifestError(f"{f}: its arguments must be those of {k['key']} ({','.join(k['kinds'])})")
            if form["accessor"] != "-":
                raise ManifestError(f"{f}: a plural form has no accessor of its own: write '-'")


def read_language(path, known):
    texts = {}
    for number, fields in tsv_rows(path):
        where = f"{path}:{number}"
        if len(fields) != 2:
            raise ManifestError(f"{where}: expected key<TAB>text, found {len(fields)} fields")
        key, text = fields
        if key not in known:
            raise ManifestError(f"{where}: key {key!r} is not in keys.tsv")
        if key in texts:
            raise ManifestError(f"{where}: key {key!r} given twice")
        if text:
            texts[key] = unescape(text, where)
    return texts


def read_languages(path):
    codes = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            code = raw.split("#", 1)[0].strip()
            if not code:
                continue
            if not LANG.match(code) or code in codes:
                raise ManifestError(f"{path}:{number}: bad or repeated language code {code!r}")
            codes.append(code)
    if "en" not in codes:
        raise ManifestError(f"{path}: English (en) must ship")
    return codes




def params(kinds):
    return ", ".join(f"{KINDS[k]}{'' if KINDS[k].endswith('&') else ' '}a{i + 1}" for i, k in enumerate(kinds))


def generate_inc(keys):
    lines = ["// Generated from localization/manifest/keys.tsv. Do not edit.",
             "// One accessor per key; the key's text with its arguments in order."]
    for k in keys:
        if k["accessor"] == "-":
            continue
        lines.append(f"static QString {k['accessor']}({params(k['kinds'])});")
    return "\n".join(lines) + "\n"


def generate_cpp(keys):
    lines = ["// Generated from localization/manifest/keys.tsv. Do not edit.",
             '#include "localization/L10n.h"',
             '#include "localization/L10nCatalog.h"',
             ""]
    for k in keys:
        if k["accessor"] == "-":
            continue
        key = utf16_literal(k["key"])
        if k["kinds"]:
            args = ", ".join(f"a{i + 1}" for i in range(len(k["kinds"])))
            lines.append(f"QString L10n::{k['accessor']}({params(k['kinds'])}) {{ return format({key}, {{{args}}}); }}")
        else:
            lines.append(f"QString L10n::{k['accessor']}() {{ return string({key}); }}")
    lines += ["", "static const L10nCatalog::Entry catalogEntries[] = {"]
    for k in keys:
        lines.append(f"    {{{utf16_literal(k['key'])}, {utf16_literal(','.join(k['kinds']))}}},")
    lines += ["};", "",
              "std::span<const L10nCatalog::Entry> L10nCatalog::entries()",
              "{",
              "    return {catalogEntries, std::size(catalogEntries)};",
              "}", ""]
    return "\n".join(lines)


def generate_table(keys, texts):
    lines = [f"{escape(k['key'])}\t{escape(texts[k['key']])}" for k in keys if k["key"] in texts]
    return "\n".join(lines) + "\n"


def generate_qrc(codes):
    files = "\n".join(
        f'    <file alias="{c}.lproj/Localizable.tsv">bundle/{c}.lproj/Localizable.tsv</file>' for c in codes)
    return f'<RCC>\n  <qresource prefix="/{BUNDLE}">\n{files}\n  </qresource>\n</RCC>\n'




def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--out", required=True)
    opts = parser.parse_args()
    try:
        keys = read_keys(os.path.join(opts.manifest, "keys.tsv"))
        known = {k["key"] for k in keys}
        codes = read_languages(os.path.join(opts.manifest, "languages.txt"))
        tables = {"en": {k["key"]: k["en"] for k in keys if k["en"] is not None}}
        for name in sorted(os.listdir(opts.manifest)):
            if name.endswith(".tsv") and name != "keys.tsv":
                code = name[:-4]
                if not LANG.match(code):
                    raise ManifestError(f"{name}: the file name must be a language code")
                tables[code] = read_language(os.path.join(opts.manifest, name), known)
        for code in codes:
            if code not in tables:
                raise ManifestError(f"languages.txt ships {code!r} but there is no {code}.tsv")
    except (ManifestError, OSError) as e:
        print(f"error: {e}", file=sys.stderr)
        return 1

    write_if_changed(os.path.join(opts.out, "L10nAccessors.inc"), generate_inc(keys))
    write_if_changed(os.path.join(opts.out, "L10nAccessors.cpp"), generate_cpp(keys))
    for code in codes:
        write_if_changed(os.path.join(opts.out, "bundle", f"{code}.lproj", "Localizable.tsv"),
                         generate_table(keys, tables[code]))
    write_if_changed(os.path.join(opts.out, "l10n_tables.qrc"), generate_qrc(codes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
