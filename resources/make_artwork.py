#!/usr/bin/env python3
"""Draws the program's artwork and writes it next to this script.

  MAINICON.png    the emblem: 32 x 32, 16 colours, transparent outside the
                  globe (the application icon and the pictures of both windows,
                  compiled in); a 4-bit palette PNG, which Qt reads without
                  loading any image-format plug-in
  MAINICON.ico    the same emblem as a classic 16-colour icon file (for
                  reference; not compiled in)
  kestrano.png    the same 32 x 32 emblem as PNG, for desktop menus
  aboutglyph.png  the emblem in small, 17 x 17, for the About button
  icons/NxN/kestrano.png, icons/kestrano.svg
                  the same emblem for the desktop's icon theme (hicolor), at
                  16, 32, 48, 64, 128 and 256 pixels and as a scalable
                  drawing; 16 x 16 uses the small glyph's thicker lines, the
                  32 x 32 one is kestrano.png, the larger ones are smoothed
                  (each pixel the average of its samples, transparent in
                  proportion)

The emblem is a globe (reference system A) with an equator and a meridian,
and a red outline of the same globe moved up and to the right (reference
system B), joined by a yellow arrow: a datum shift. The shapes are
described in a 32-unit square and sampled 8 x 8 times per pixel; each pixel
takes the colour most of its samples have, from the 16 standard colours, and
is transparent where most samples are.

Pure Python, no imaging library; run it again after changing the drawing.
"""
import os
import struct
import zlib

PALETTE = [  # the 16 standard colours, in their usual order
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, SILVER, RED, YELLOW, BLUE, AQUA, WHITE = 0, 4, 7, 9, 11, 12, 14, 15

A = (13.0, 19.0)   # centre of globe A
B = (19.0, 13.0)   # centre of outline B
RX, RY = 11.5, 11.0


def ellipse_value(x, y, c, rx, ry):
    return ((x - c[0]) / rx) ** 2 + ((y - c[1]) / ry) ** 2


def near_ellipse(x, y, c, rx, ry, width):
    # Distance to the ellipse's outline, approximated radially.
    r = ellipse_value(x, y, c, rx, ry) ** 0.5
    return abs(r - 1.0) * min(rx, ry) <= width / 2


def near_segment(x, y, p, q, width):
    px, py = p
    qx, qy = q
    dx, dy = qx - px, qy - py
    t = max(0.0, min(1.0, ((x - px) * dx + (y - py) * dy) / (dx * dx + dy * dy)))
    ex, ey = px + t * dx - x, py + t * dy - y
    return ex * ex + ey * ey <= (width / 2) ** 2


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (x - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (y - q[1])
    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


def emblem(x, y, small):
    """Colour index at point (x, y) of the 32-unit drawing, or None."""
    line = 1.6 if small else 1.0
    # The red outline of system B lies on top of everything.
    if near_ellipse(x, y, B, RX, RY, 2.6 if small else 1.6):
        return RED
    # The shift: a yellow arrow with a black rim along the line from A's
    # centre to B's centre, its head square to that direction.
    if not small:  # too fine for the small glyph
        start, tip = (7.5, 24.5), (21.5, 10.5)
        dx, dy = tip[0] - start[0], tip[1] - start[1]
        length = (dx * dx + dy * dy) ** 0.5
        ux, uy = dx / length, dy / length
        for rim, colour in ((0.0, YELLOW), (1.0, BLACK)):
            head = 5.5 + rim
            point = (tip[0] + rim * 1.4 * ux, tip[1] + rim * 1.4 * uy)
            base = (tip[0] - head * ux, tip[1] - head * uy)
            left = (base[0] - (3.5 + rim) * uy, base[1] + (3.5 + rim) * ux)
            right = (base[0] + (3.5 + rim) * uy, base[1] - (3.5 + rim) * ux)
            if in_triangle(x, y, point, left, right) or near_segment(x, y, start, base, 2.2 + 2 * rim):
                return colour
    v = ellipse_value(x, y, A, RX, RY)
    if v > 1.0:
        return None
    if near_ellipse(x, y, A, RX, RY, 1.8 if small else 1.4):
        return NAVY
    # Grid: equator, central meridian and two parallels.
    if abs(y - A[1]) <= line / 2 or near_ellipse(x, y, A, RX * 0.45, RY, line):
        return AQUA
    return BLUE


def render(size, small):
    n = 8
    scale = 32.0 / size
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            votes = {}
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) * scale
                    y = (py + (sy + 0.5) / n) * scale
                    c = emblem(x, y, small)
                    votes[c] = votes.get(c, 0) + 1
            row.append(max(votes, key=lambda c: (votes[c], c is not None, c or 0)))
        pixels.append(row)
    return pixels


def render_smooth(size, n=4):
    """The emblem as straight RGBA rows: each pixel the mean colour of its
    opaque samples, its alpha the share of samples that are opaque."""
    scale = 32.0 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = hits = 0
            for sy in range(n):
                for sx in range(n):
                    c = emblem((px + (sx + 0.5) / n) * scale, (py + (sy + 0.5) / n) * scale, False)
                    if c is not None:
                        r, g, b = r + PALETTE[c][0], g + PALETTE[c][1], b + PALETTE[c][2]
                        hits += 1
            if hits == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / hits), round(g / hits), round(b / hits), round(255 * hits / (n * n))))
        rows.append(row)
    return rows


def svg_emblem():
    """The emblem as a scalable drawing in the same 32-unit square, built from
    the same shapes and sizes as emblem() above."""
    def hexcolour(index):
        return '#%02x%02x%02x' % PALETTE[index]
    start, tip = (7.5, 24.5), (21.5, 10.5)
    dx, dy = tip[0] - start[0], tip[1] - start[1]
    length = (dx * dx + dy * dy) ** 0.5
    ux, uy = dx / length, dy / length
    arrow = []
    for rim, colour in ((1.0, BLACK), (0.0, YELLOW)):  # the rim first, underneath
        head = 5.5 + rim
        point = (tip[0] + rim * 1.4 * ux, tip[1] + rim * 1.4 * uy)
        base = (tip[0] - head * ux, tip[1] - head * uy)
        left = (base[0] - (3.5 + rim) * uy, base[1] + (3.5 + rim) * ux)
        right = (base[0] + (3.5 + rim) * uy, base[1] - (3.5 + rim) * ux)
        arrow.append('  <line x1="%.3f" y1="%.3f" x2="%.3f" y2="%.3f" stroke="%s" stroke-width="%.1f" '
                     'stroke-linecap="round"/>' % (start + base + (hexcolour(colour), 2.2 + 2 * rim)))
        arrow.append('  <polygon points="%.3f,%.3f %.3f,%.3f %.3f,%.3f" fill="%s"/>'
                     % (point + left + right + (hexcolour(colour),)))
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">',
        '  <title>Kestrano</title>',
        '  <defs><clipPath id="globe"><ellipse cx="%g" cy="%g" rx="%g" ry="%g"/></clipPath></defs>'
        % (A + (RX, RY)),
        '  <ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s"/>' % (A + (RX, RY, hexcolour(BLUE))),
        '  <g clip-path="url(#globe)" fill="none" stroke="%s" stroke-width="1">' % hexcolour(AQUA),
        '    <line x1="0" y1="%g" x2="32" y2="%g"/>' % (A[1], A[1]),
        '    <ellipse cx="%g" cy="%g" rx="%g" ry="%g"/>' % (A + (RX * 0.45, RY)),
        '  </g>',
        '  <ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="none" stroke="%s" stroke-width="1.4"/>'
        % (A + (RX - 0.7, RY - 0.7, hexcolour(NAVY))),
    ] + arrow + [
        '  <ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="none" stroke="%s" stroke-width="1.6"/>'
        % (B + (RX, RY, hexcolour(RED))),
        '</svg>',
        '',
    ]
    return '\n'.join(lines)


def write_rgba_png(path, rows):
    size = len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def write_ico(path, pixels):
    size = len(pixels)
    xor = bytearray()
    mask = bytearray()
    stride_mask = ((size + 31) // 32) * 4
    for row in reversed(pixels):  # bottom-up
        nibbles = [0 if c is None else c for c in row]
        xor += bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        line = bytearray(stride_mask)
        for i, c in enumerate(row):
            if c is None:
                line[i // 8] |= 0x80 >> (i % 8)
        mask += line
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    colours = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    image = header + colours + bytes(xor) + bytes(mask)
    directory = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(image), 22)
    with open(path, 'wb') as f:
        f.write(directory + image)


def write_png(path, pixels):
    """The palette drawing as an RGBA PNG; None is fully transparent."""
    write_rgba_png(path, [[(0, 0, 0, 0) if c is None else PALETTE[c] + (255,) for c in row]
                          for row in pixels])


def write_palette_png(path, pixels):
    """A 4-bit palette PNG: the standard colours the drawing uses, in their
    usual order, after one fully transparent entry."""
    size = len(pixels)
    used = sorted({c for row in pixels for c in row if c is not None})
    index = {c: i + 1 for i, c in enumerate(used)}
    if len(used) + 1 > 16:
        raise ValueError('more colours than a 4-bit palette holds')
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        nibbles = [0 if c is None else index[c] for c in row] + [0]
        raw += bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    plte = bytes((0, 0, 0)) + b''.join(bytes(PALETTE[c]) for c in used)
    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 4, 3, 0, 0, 0))
    png += chunk(b'PLTE', plte)
    png += chunk(b'tRNS', bytes((0,)))  # entry 0 transparent, the rest opaque
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    big = render(32, small=False)
    write_palette_png(os.path.join(here, 'MAINICON.png'), big)
    write_ico(os.path.join(here, 'MAINICON.ico'), big)
    write_png(os.path.join(here, 'kestrano.png'), big)
    write_png(os.path.join(here, 'aboutglyph.png'), render(17, small=True))

    icons = os.path.join(here, 'icons')
    for size in (16, 32, 48, 64, 128, 256):
        folder = os.path.join(icons, '%dx%d' % (size, size))
        os.makedirs(folder, exist_ok=True)
        target = os.path.join(folder, 'kestrano.png')
        if size <= 32:
            write_png(target, big if size == 32 else render(size, small=True))
        else:
            write_rgba_png(target, render_smooth(size))
    with open(os.path.join(icons, 'kestrano.svg'), 'w') as f:
        f.write(svg_emblem())


if __name__ == '__main__':
    main()
