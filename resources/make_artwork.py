#!/usr/bin/env python3
"""Draws the program's artwork: the twelve 16x16 menu pictures of the image
list, the program icon (PNG files in the sizes of the Windows .ico and of the
desktop's icon theme, and the .ico itself) and the About box picture. Run it
again after changing a drawing; the build only uses the files it writes. Pure
standard library, so it runs anywhere Python 3 does.

Every picture is drawn in its own design units with simple shapes; each pixel
is sampled 4x4 times, which gives smooth edges at 16 pixels.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SUB = 4  # samples per pixel along each axis


# ---------------------------------------------------------------- shapes
# A shape is a function (x, y) -> bool in design units.

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def ellipse(cx, cy, rx, ry, angle=0.0):
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def inside(x, y):
        dx, dy = x - cx, y - cy
        u, v = dx * c + dy * s, -dx * s + dy * c
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0
    return inside


def circle(cx, cy, r):
    return ellipse(cx, cy, r, r)


def polygon(*points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
            if (ya > y) != (yb > y):
                if x < xa + (y - ya) * (xb - xa) / (yb - ya):
                    hit = not hit
        return hit
    return inside


def line(x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2.0) ** 2
    return inside


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


# ---------------------------------------------------------------- canvas

def hexcolour(text, alpha=255):
    text = text.lstrip('#')
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


class Canvas:
    def __init__(self, size, units):
        self.size = size
        self.scale = units / float(size)
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]

    def fill(self, shape, colour):
        r, g, b, a = colour
        a /= 255.0
        for py in range(self.size):
            row = self.px[py]
            for px in range(self.size):
                hits = 0
                for sy in range(SUB):
                    y = (py + (sy + 0.5) / SUB) * self.scale
                    for sx in range(SUB):
                        x = (px + (sx + 0.5) / SUB) * self.scale
                        if shape(x, y):
                            hits += 1
                if not hits:
                    continue
                k = a * hits / (SUB * SUB)
                dr, dg, db, da = row[px]
                out_a = k + da * (1 - k)
                if out_a <= 0:
                    continue
                mix = lambda s, d: (s * k + d * da * (1 - k)) / out_a
                row[px] = (mix(r, dr), mix(g, dg), mix(b, db), out_a)

    def outlined(self, shape, inner, fill_colour, edge_colour):
        self.fill(shape, edge_colour)
        self.fill(inner, fill_colour)

    def rgba_rows(self):
        rows = []
        for row in self.px:
            out = bytearray()
            for r, g, b, a in row:
                out += bytes((int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))))
            rows.append(bytes(out))
        return rows


def png_bytes(canvas):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    raw = b''.join(b'\x00' + row for row in canvas.rgba_rows())
    header = struct.pack('>IIBBBBB', canvas.size, canvas.size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9))
            + chunk(b'IEND', b''))


def ico_bytes(canvases):
    """An .ico with one 32-bit DIB image per canvas (alpha plus AND mask)."""
    images = []
    for c in canvases:
        n = c.size
        rows = c.rgba_rows()
        pixels = bytearray()
        for row in reversed(rows):  # DIBs are stored bottom-up
            for i in range(0, len(row), 4):
                r, g, b, a = row[i:i + 4]
                pixels += bytes((b, g, r, a))
        stride = ((n + 31) // 32) * 4
        mask = bytearray()
        for row in reversed(rows):
            bits = bytearray(stride)
            for x in range(n):
                if row[4 * x + 3] == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bits
        header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
        images.append((n, header + bytes(pixels) + bytes(mask)))
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in images:
        out += struct.pack('<BBBBHHII', n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return out


# ---------------------------------------------------------------- colours

INK = hexcolour('303040')
PAPER = hexcolour('ffffff')
PAPER_EDGE = hexcolour('6a6a80')
TEXT_LINE = hexcolour('9aa0b4')
BLUE = hexcolour('2f6fd0')
BLUE_DARK = hexcolour('1d3f80')
LIGHT_BLUE = hexcolour('bfe0ff')
GREEN = hexcolour('2e9e3e')
GREEN_DARK = hexcolour('1b6526')
RED = hexcolour('d83030')
RED_DARK = hexcolour('8a1616')
YELLOW = hexcolour('f4c542')
YELLOW_DARK = hexcolour('a47a12')
WOOD = hexcolour('8a5a2b')
LILAC = hexcolour('9b7fd4')
LILAC_DARK = hexcolour('5b3f94')
PINK = hexcolour('f09090')
GREY = hexcolour('c0c0c0')


# ---------------------------------------------------------------- pieces

def document(c, x0=2.5, y0=1.5, x1=11.5, y1=14.5, lines=True):
    c.outlined(rect(x0, y0, x1, y1), rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1), PAPER, PAPER_EDGE)
    if lines:
        y = y0 + 3
        while y < y1 - 2:
            c.fill(rect(x0 + 2, y, x1 - 2, y + 0.9), TEXT_LINE)
            y += 2.5


def pencil(c, x0, y0, x1, y1, width=3.2):
    """A pencil from its tip (x0, y0) to its end (x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    nx, ny = -uy * width / 2, ux * width / 2
    tip_len = width * 1.1
    bx, by = x0 + ux * tip_len, y0 + uy * tip_len
    c.fill(polygon((bx + nx, by + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (bx - nx, by - ny)), YELLOW_DARK)
    inset = 0.55
    c.fill(polygon((bx + nx * (1 - inset), by + ny * (1 - inset)), (x1 - ux + nx * (1 - inset), y1 - uy + ny * (1 - inset)),
                   (x1 - ux - nx * (1 - inset), y1 - uy - ny * (1 - inset)), (bx - nx * (1 - inset), by - ny * (1 - inset))),
           YELLOW)
    c.fill(polygon((x0, y0), (bx + nx, by + ny), (bx - nx, by - ny)), hexcolour('f1d6a8'))
    c.fill(polygon((x0, y0), (x0 + ux * tip_len * 0.4 + nx * 0.4, y0 + uy * tip_len * 0.4 + ny * 0.4),
                   (x0 + ux * tip_len * 0.4 - nx * 0.4, y0 + uy * tip_len * 0.4 - ny * 0.4)), INK)
    ex, ey = x1 - ux * 1.6, y1 - uy * 1.6
    c.fill(polygon((ex + nx, ey + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (ex - nx, ey - ny)), PINK)


def arrow(c, x0, y0, x1, y1, colour, edge, shaft=2.2, head=5.6):
    """A solid arrow from (x0, y0) pointing at (x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    nx, ny = -uy, ux
    hb = head * 0.75
    bx, by = x1 - ux * hb, y1 - uy * hb
    outline = polygon((x0 + nx * shaft / 2, y0 + ny * shaft / 2), (bx + nx * shaft / 2, by + ny * shaft / 2),
                      (bx + nx * head / 2, by + ny * head / 2), (x1, y1), (bx - nx * head / 2, by - ny * head / 2),
                      (bx - nx * shaft / 2, by - ny * shaft / 2), (x0 - nx * shaft / 2, y0 - ny * shaft / 2))
    c.fill(outline, edge)
    s, h = shaft - 1.1, head - 2.2
    ix1, iy1 = x1 - ux * 1.2, y1 - uy * 1.2
    ibx, iby = bx - ux * 0.1, by - uy * 0.1
    inner = polygon((x0 + ux * 0.55 + nx * s / 2, y0 + uy * 0.55 + ny * s / 2), (ibx + nx * s / 2, iby + ny * s / 2),
                    (ibx + nx * h / 2, iby + ny * h / 2), (ix1, iy1), (ibx - nx * h / 2, iby - ny * h / 2),
                    (ibx - nx * s / 2, iby - ny * s / 2), (x0 + ux * 0.55 - nx * s / 2, y0 + uy * 0.55 - ny * s / 2))
    c.fill(inner, colour)


def plus_badge(c, cx, cy, r):
    c.outlined(circle(cx, cy, r), circle(cx, cy, r - 0.9), GREEN, GREEN_DARK)
    c.fill(union(rect(cx - r * 0.55, cy - 0.65, cx + r * 0.55, cy + 0.65),
                 rect(cx - 0.65, cy - r * 0.55, cx + 0.65, cy + r * 0.55)), PAPER)


# ---------------------------------------------------------------- the image list

def img_record_edit(c):  # 0 记录编辑
    document(c, 1.5, 1.5, 10.5, 14.5)
    pencil(c, 6.5, 13.5, 14.8, 4.2, 3.0)


def img_record_query(c):  # 1 记录查询
    c.fill(line(9.5, 9.5, 14.6, 14.6, 3.0), WOOD)
    c.fill(circle(6.5, 6.5, 5.6), BLUE_DARK)
    c.fill(circle(6.5, 6.5, 4.2), LIGHT_BLUE)
    c.fill(ellipse(5.2, 5.0, 1.6, 1.0, -45), PAPER)


def img_exit(c):  # 2 退出系统
    ring = minus(circle(8, 8.8, 6.4), circle(8, 8.8, 4.4))
    gap = polygon((8, 8.8), (3.2, 0), (12.8, 0))
    c.fill(minus(ring, gap), RED_DARK)
    c.fill(minus(minus(circle(8, 8.8, 5.8), circle(8, 8.8, 5.0)), gap), RED)
    c.fill(rounded(6.8, 0.8, 9.2, 9.0, 1.1), RED_DARK)
    c.fill(rounded(7.5, 1.5, 8.5, 8.3, 0.5), RED)


def img_add(c):  # 3 添加记录
    document(c, 1.5, 1.5, 10.5, 14.5)
    plus_badge(c, 11.3, 11.3, 4.4)


def img_delete(c):  # 4 删除记录
    c.fill(line(3, 3, 13, 13, 4.2), RED_DARK)
    c.fill(line(13, 3, 3, 13, 4.2), RED_DARK)
    c.fill(line(3.3, 3.3, 12.7, 12.7, 2.4), RED)
    c.fill(line(12.7, 3.3, 3.3, 12.7, 2.4), RED)


def img_modify(c):  # 5 修改记录
    c.fill(rect(1.5, 13.6, 14.5, 14.6), TEXT_LINE)
    pencil(c, 2.2, 13.0, 14.2, 1.8, 3.8)


def img_save(c):  # 6 保存修改
    c.outlined(rounded(1.5, 1.5, 14.5, 14.5, 1.2), rounded(2.5, 2.5, 13.5, 13.5, 0.6), BLUE, BLUE_DARK)
    c.fill(rect(4.5, 2.5, 11.5, 6.5), PAPER)
    c.fill(rect(9.0, 3.2, 10.5, 5.8), BLUE_DARK)
    c.fill(rect(3.8, 9.0, 12.2, 13.5), GREY)
    c.fill(rect(5.0, 10.3, 11.0, 11.0), TEXT_LINE)
    c.fill(rect(5.0, 12.0, 11.0, 12.7), TEXT_LINE)


def img_show_all(c):  # 7 显示所有
    c.outlined(rect(1.5, 2.5, 14.5, 13.5), rect(2.5, 3.5, 13.5, 12.5), PAPER, PAPER_EDGE)
    c.fill(rect(2.5, 3.5, 13.5, 5.6), BLUE)
    for y in (7.4, 9.4, 11.4):
        c.fill(rect(2.5, y, 13.5, y + 0.6), TEXT_LINE)
    c.fill(rect(6.2, 5.6, 6.8, 12.5), TEXT_LINE)


def img_left(c):  # 8
    arrow(c, 14.2, 8, 1.6, 8, BLUE, BLUE_DARK, 4.6, 11.0)


def img_right(c):  # 9
    arrow(c, 1.8, 8, 14.4, 8, BLUE, BLUE_DARK, 4.6, 11.0)


def cylinder(c, x0, x1, y0, y1):
    rx, ry = (x1 - x0) / 2, 1.9
    cx = (x0 + x1) / 2
    body = union(rect(x0, y0, x1, y1), ellipse(cx, y1, rx, ry))
    c.fill(union(body, ellipse(cx, y0, rx, ry)), BLUE_DARK)
    c.fill(union(rect(x0 + 0.9, y0, x1 - 0.9, y1), ellipse(cx, y1, rx - 0.9, ry - 0.8)), BLUE)
    c.fill(ellipse(cx, y0, rx - 0.9, ry - 0.8), LIGHT_BLUE)


def img_backup(c):  # 10 数据备份
    cylinder(c, 1.2, 10.2, 3.0, 12.0)
    arrow(c, 12.2, 1.0, 12.2, 15.2, GREEN, GREEN_DARK, 3.2, 7.4)


def img_import(c):  # 11 数据导入
    c.fill(polygon((0.8, 4.0), (5.5, 4.0), (6.8, 5.6), (12.6, 5.6), (12.6, 14.4), (0.8, 14.4)), YELLOW_DARK)
    c.fill(polygon((1.8, 5.0), (5.0, 5.0), (6.3, 6.6), (11.6, 6.6), (11.6, 13.4), (1.8, 13.4)), YELLOW)
    arrow(c, 11.5, 15.0, 11.5, 0.8, GREEN, GREEN_DARK, 3.2, 7.4)


IMAGE_LIST = [img_record_edit, img_record_query, img_exit, img_add, img_delete, img_modify,
              img_save, img_show_all, img_left, img_right, img_backup, img_import]


# ---------------------------------------------------------------- the program icon
# A lilac member book with a green seedling growing from it ("青苗").

def main_icon(c):
    c.outlined(rounded(7, 12, 41, 46, 3), rounded(9, 14, 39, 44, 2), LILAC, LILAC_DARK)
    c.fill(rect(10, 14, 14, 44), LILAC_DARK)
    c.fill(rect(36, 16, 39, 42), PAPER)
    c.fill(rounded(18, 22, 33, 36, 1.5), PAPER)
    c.fill(circle(25.5, 27, 2.6), LILAC)
    c.fill(ellipse(25.5, 34.5, 5, 3.2), LILAC)
    c.fill(rect(18, 33.2, 33, 36), PAPER)
    c.fill(line(25, 13, 25, 3.5, 2.4), GREEN_DARK)
    c.fill(ellipse(17.5, 6.5, 7.2, 3.6, 25), GREEN_DARK)
    c.fill(ellipse(17.6, 6.6, 6.0, 2.5, 25), GREEN)
    c.fill(ellipse(32.5, 5.0, 7.2, 3.6, -25), GREEN_DARK)
    c.fill(ellipse(32.4, 5.1, 6.0, 2.5, -25), GREEN)


def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)


def main():
    list_dir = os.path.join(HERE, 'imagelist')
    os.makedirs(list_dir, exist_ok=True)
    for index, draw in enumerate(IMAGE_LIST):
        c = Canvas(16, 16)
        draw(c)
        write(os.path.join(list_dir, '%02d.png' % index), png_bytes(c))

    icons = []
    for size in (16, 32, 48, 64, 128, 256):
        c = Canvas(size, 48)
        main_icon(c)
        if size <= 48:  # the .ico keeps its three classic sizes
            icons.append(c)
        write(os.path.join(HERE, 'mainicon-%d.png' % size), png_bytes(c))
    write(os.path.join(HERE, 'mainicon.ico'), ico_bytes(icons))


if __name__ == '__main__':
    main()
