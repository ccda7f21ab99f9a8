#!/usr/bin/env python3
"""Makes the page's generated files at build time.

  make_page.py texts PO OUT SOURCE...   the page's texts in each language, from
                                        the message catalogue: every _("...")
                                        or N_("...") of the page's script and GameText("...")
                                        of its C++ that the catalogue holds
  make_page.py icon PNG FACTOR OUT      the icon at FACTOR times, each pixel a
                                        square (RGBA PNG in, RGBA PNG out)
  make_page.py offline DIR OUT FILE...  the service worker: the page's files
                                        and a version made from their bytes
"""

import hashlib
import json
import os
import re
import struct
import sys
import zlib

# --- The texts --------------------------------------------------------------


def read_po(path):
    """msgid -> msgstr of a .po file (no plurals, no contexts: the catalogue
    has none); obsolete and untranslated entries are left out."""
    entries, msgid, msgstr, field = {}, None, None, None

    def finish():
        if msgid is not None and msgid != "" and msgstr:
            entries[msgid] = msgstr

    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if line.startswith("#") or not line:
                if line.startswith("#~"):
                    continue
                if not line:
                    finish()
                    msgid = msgstr = field = None
                continue
            if line.startswith("msgid "):
                finish()
                msgid, msgstr, field = unquote(line[6:]), None, "id"
            elif line.startswith("msgstr "):
                msgstr, field = unquote(line[7:]), "str"
            elif line.startswith('"'):
                if field == "id":
                    msgid += unquote(line)
                elif field == "str":
                    msgstr += unquote(line)
    finish()
    return entries


ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "'": "'"}


def unquote(text):
    text = text.strip()
    assert text[0] in "\"'" and text[-1] == text[0], text
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), text[1:-1])


STRING = r""""(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'"""
# A marked text: one string literal, or several joined by + (JavaScript) or
# side by side (C++).
MARKS = re.compile(rf"""\b(?:_|N_|GameText)\(\s*((?:{STRING})(?:\s*\+?\s*(?:{STRING}))*)\s*\)""")


def texts(po, out, sources):
    catalogue = read_po(po)
    language = os.path.splitext(os.path.basename(po))[0]
    wanted = []
    for source in sources:
        with open(source, encoding="utf-8") as f:
            for m in MARKS.finditer(f.read()):
                wanted.append("".join(unquote(p) for p in re.findall(STRING, m.group(1))))
    table = {t: catalogue[t] for t in sorted(set(wanted)) if t in catalogue}
    with open(out, "w", encoding="utf-8") as f:
        f.write("// Made by web/make_page.py from po/: the page's texts by language.\n")
        f.write("self.TORVALUNE_TEXTS = ")
        json.dump({language: table}, f, ensure_ascii=False, indent=0, sort_keys=True)
        f.write(";\n")


# --- The icons --------------------------------------------------------------


def read_png_rgba(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour == 6 and interlace == 0, f"{path}: 8-bit RGBA wanted"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride = zlib.decompress(idat), width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def write_png_rgba(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def icon(source, factor, out):
    width, height, rows = read_png_rgba(source)
    scaled = []
    for row in rows:
        line = b"".join(row[x * 4:x * 4 + 4] * factor for x in range(width))
        scaled.extend([line] * factor)
    write_png_rgba(out, width * factor, height * factor, scaled)


# --- The service worker -----------------------------------------------------


def offline(page_dir, out, files):
    digest = hashlib.sha256()
    for name in files:
        with open(os.path.join(page_dir, name), "rb") as f:
            digest.update(name.encode() + b"\0" + f.read())
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "sw.js"),
              encoding="utf-8") as f:
        template = f.read()
    listing = json.dumps(["./"] + files, indent=2)
    text = template.replace('"@VERSION@"', json.dumps(digest.hexdigest()[:16]))
    text = text.replace('["@FILES@"]', listing)
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "texts":
        texts(args[0], args[1], args[2:])
    elif command == "icon":
        icon(args[0], int(args[1]), args[2])
    elif command == "offline":
        offline(args[0], args[1], args[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
