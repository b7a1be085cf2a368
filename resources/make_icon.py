#!/usr/bin/env python3
"""Draws the program icon (a white V on a rounded teal square) and writes it
as an .ico file with 256, 128, 64, 32 and 16 pixel 32-bit images; the largest
is stored as PNG, the others as bitmaps."""
import struct
import sys
import zlib

SIZES = (256, 128, 64, 32, 16)


def coverage(x, y):
    """Colour (r, g, b, a) of the unit-square picture at point (x, y)."""
    # Rounded square.
    r = 0.18
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    # A V made of two thick strokes.
    def near(ax, ay, bx, by, w):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py < w * w
    if near(0.27, 0.25, 0.5, 0.76, 0.075) or near(0.73, 0.25, 0.5, 0.76, 0.075):
        return (255, 255, 255, 255)
    return (18, 120, 128, 255)


def render(n):
    samples = 2 if n >= 128 else 4  # supersampling per axis
    rows = []
    for j in range(n):
        row = []
        for i in range(n):
            acc = [0, 0, 0, 0]
            for sj in range(samples):
                for si in range(samples):
                    c = coverage((i + (si + 0.5) / samples) / n, (j + (sj + 0.5) / samples) / n)
                    for k in range(3):
                        acc[k] += c[k] * c[3]
                    acc[3] += c[3]
            a = acc[3] / (samples * samples)
            if acc[3]:
                row.append(tuple(round(acc[k] / acc[3]) for k in range(3)) + (round(a),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def png(rows):
    n = len(rows)
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    n = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(v for (r, g, b, a) in row for v in (b, g, r, a)) for row in reversed(rows))
    mask_row = ((n + 31) // 32) * 4
    return header + pixels + b"\0" * (mask_row * n)


def main(out):
    images = [png(render(n)) if n == 256 else dib(render(n)) for n in SIZES]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, image in zip(SIZES, images):
        data += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, "wb") as f:
        f.write(data + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
