"""What the build-time table generators share: reading tab-separated tables, writing
C++ UTF-16 literals, and writing an output only when its text changed (so a rerun
does not make everything that includes it rebuild)."""
import os


def tsv_rows(path):
    """Yields (line number, cells) of a tab-separated file, skipping blank and # lines."""
    with open(path, encoding="utf-8", newline="") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n").rstrip("\r")
            if not line.strip() or line.startswith("#"):
                continue
            yield number, line.split("\t")


def utf16_literal(text):
    """A u"..." literal: printable ASCII as it is, everything else as a universal name."""
    out = []
    for ch in text:
        code = ord(ch)
        if ch in '\\"':
            out.append("\\" + ch)
        elif 0x20 <= code < 0x7F:
            out.append(ch)
        elif code <= 0xFFFF:
            out.append("\\u%04X" % code)
        else:
            out.append("\\U%08X" % code)
    return 'u"' + "".join(out) + '"'


def write_if_changed(path, content):
    directory = os.path.dirname(path)
    if directory:
        os.makedirs(directory, exist_ok=True)
    try:
        with open(path, encoding="utf-8", newline="") as f:
            if f.read() == content:
                return
    except OSError:
        pass
    with open(path + ".tmp", "w", encoding="utf-8", newline="") as f:
        f.write(content)
    os.replace(path + ".tmp", path)
