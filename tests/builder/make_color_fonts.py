#!/usr/bin/python3
"""Writes the two small colour fonts the colour-glyph tests read, into the folder given:

color-layers.ttf  outlines with COLR v0 layers in two CPAL palettes:
                  U+0041 'A' plain (a square), U+2605 three layers (red square, blue
                  triangle, a dot in the text's own colour), U+2606 one layer in the text's
                  own colour, U+2607 a layer of half-transparent yellow in palette 1.
color-sbix.ttf    no outlines, sbix PNG strikes at 20 and 40 ppem for U+2605 and U+2606.

Needs python3-fonttools (scripts/setup.sh installs it)."""

import struct
import sys
import zlib

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables import sbixGlyph, sbixStrike

FOREGROUND = 0xFFFF  # the layer takes the text's colour


def polygon(points):
    pen = TTGlyphPen(None)
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()
    return pen.glyph()


def rectangle(x0, y0, x1, y1):
    return polygon([(x0, y0), (x0, y1), (x1, y1), (x1, y0)])


def names(fb, family):
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    fb.setupHorizontalHeader(ascent=800, descent=-200)


def layered_font(path):
    order = [".notdef", "space", "A", "star", "ring", "veil", "sq", "tri", "dot"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x20: "space", 0x41: "A", 0x2605: "star", 0x2606: "ring",
                          0x2607: "veil"})
    square = rectangle(100, 0, 700, 600)
    glyphs = {
        ".notdef": rectangle(50, 0, 450, 700),
        "space": TTGlyphPen(None).glyph(),
        "A": square, "star": square, "ring": square, "veil": square,
        "sq": square,
        "tri": polygon([(150, 50), (400, 700), (650, 50)]),
        "dot": rectangle(330, 230, 470, 370),
    }
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({g: (800, 0) for g in order})
    names(fb, "Qov Layers Test")
    fb.setupCOLR({
        "star": [("sq", 0), ("tri", 1), ("dot", FOREGROUND)],
        "ring": [("sq", FOREGROUND)],
        "veil": [("sq", 2)],
    })
    # Colours as (red, green, blue, alpha) 0-1: palette 0, then palette 1.
    fb.setupCPAL([
        [(1, 0, 0, 1), (0, 0, 1, 1), (0, 0.5, 0, 1)],
        [(0, 0.5, 0, 1), (1, 1, 0, 1), (1, 1, 0, 0.5)],
    ])
    fb.save(path)


def png(width, height, pixel):
    """An RGBA PNG of pixel(x, y) -> (r, g, b, a)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))
                    for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def star_pixel(size):
    def pixel(x, y):
        # A red disc with a soft edge and a blue band: colour, alpha and edges to filter.
        dx, dy = x - size / 2 + 0.5, y - size / 2 + 0.5
        r = (dx * dx + dy * dy) ** 0.5
        alpha = max(0, min(255, int(round((size * 0.45 - r) * 128))))
        if alpha == 0:
            return (0, 0, 0, 0)
        if abs(dy) < size / 8:
            return (30, 60, 220, alpha)
        return (230, 40, 30, alpha)
    return pixel


def ring_pixel(size):
    def pixel(x, y):
        inside = size // 5 <= x < size - size // 5 and size // 5 <= y < size - size // 5
        return (255, 255, 255, 255) if inside else (0, 0, 0, 0)
    return pixel


def sbix_font(path):
    order = [".notdef", "star", "ring"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x2605: "star", 0x2606: "ring"})
    fb.setupHorizontalMetrics({g: (1000, 0) for g in order})
    names(fb, "Qov Sbix Test")
    fb.setupMaxp()
    fb.font["maxp"].tableVersion = 0x00005000  # no outlines
    sbix = newTable("sbix")
    for ppem in (20, 40):
        strike = sbixStrike.Strike(ppem=ppem, resolution=72)
        for name, make in (("star", star_pixel), ("ring", ring_pixel)):
            strike.glyphs[name] = sbixGlyph.Glyph(
                glyphName=name, graphicType="png ", originOffsetX=0, originOffsetY=-ppem // 5,
                imageData=png(ppem, ppem, make(ppem)))
        sbix.strikes[ppem] = strike
    fb.font["sbix"] = sbix
    fb.save(path)


if __name__ == "__main__":
    out = sys.argv[1]
    layered_font(out + "/color-layers.ttf")
    sbix_font(out + "/color-sbix.ttf")
