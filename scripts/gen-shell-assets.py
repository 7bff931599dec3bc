#!/usr/bin/env python3
"""Draws the client's icons and synthesises its alarm sound.

Only the standard library is used, so the output is the same on every
machine. Run it from anywhere; it rewrites the files under src/kelc/Shell:

    icons/*.png                   embedded under :/Icon/
    share/icons/task*.png         task state icons (ICONS_PATH)
    share/images/trmstate/*.png   terminal device pictures (IMAGES_PATH)
    share/sounds/alarm01.wav      the alarm (SOUNDS_PATH)
"""

import math
import os
import struct
import wave
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "kelc", "Shell")
SS = 4  # samples per pixel edge


def png_bytes(width, height, rgba):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw.extend(rgba[y * width * 4:(y + 1) * width * 4])

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


class Canvas:
    """Premultiplied RGBA floats; shapes are inside-tests sampled SS x SS per pixel."""

    def __init__(self, size):
        self.w = self.h = size
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def fill(self, inside, colour, box=None):
        r, g, b, a = [c / 255.0 for c in colour]
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0) - 1), max(0, int(y0) - 1)
        x1, y1 = min(self.w, int(math.ceil(x1)) + 1), min(self.h, int(math.ceil(y1)) + 1)
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS):
                            hits += 1
                if not hits:
                    continue
                k = a * hits / (SS * SS)
                p = self.px[py * self.w + px]
                p[0] = r * k + p[0] * (1 - k)
                p[1] = g * k + p[1] * (1 - k)
                p[2] = b * k + p[2] * (1 - k)
                p[3] = k + p[3] * (1 - k)

    # Shapes -----------------------------------------------------------
    def circle(self, cx, cy, rad, colour):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad, colour,
                  (cx - rad, cy - rad, cx + rad, cy + rad))

    def ring(self, cx, cy, rad, width, colour, start=None, end=None):
        lo, hi = (rad - width / 2) ** 2, (rad + width / 2) ** 2

        def inside(x, y):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if not lo <= d <= hi:
                return False
            if start is None:
                return True
            ang = math.degrees(math.atan2(y - cy, x - cx)) % 360
            return (ang - start) % 360 <= (end - start) % 360
        self.fill(inside, colour)

    def rect(self, x0, y0, x1, y1, colour, radius=0.0):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            if radius <= 0:
                return True
            cx = min(max(x, x0 + radius), x1 - radius)
            cy = min(max(y, y0 + radius), y1 - radius)
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
        self.fill(inside, colour, (x0, y0, x1, y1))

    def polygon(self, points, colour):
        def inside(x, y):
            hit = False
            j = len(points) - 1
            for i, (xi, yi) in enumerate(points):
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.fill(inside, colour, (min(xs), min(ys), max(xs), max(ys)))

    def line(self, ax, ay, bx, by, width, colour):
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy or 1e-9
        half2 = (width / 2) ** 2

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
            return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= half2
        pad = width
        self.fill(inside, colour, (min(ax, bx) - pad, min(ay, by) - pad, max(ax, bx) + pad, max(ay, by) + pad))

    def png(self):
        out = bytearray()
        for r, g, b, a in self.px:
            if a <= 0:
                out.extend((0, 0, 0, 0))
            else:
                out.extend(int(round(min(1.0, c / a) * 255)) for c in (r, g, b))
                out.append(int(round(a * 255)))
        return png_bytes(self.w, self.h, out)


def save(canvas, *path):
    full = os.path.join(ROOT, *path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(canvas.png())


WHITE = (255, 255, 255, 255)
DARK = (52, 58, 70, 255)
BLUE = (46, 110, 190, 255)
LIGHT_BLUE = (170, 205, 240, 255)
GREEN = (52, 160, 70, 255)
RED = (205, 55, 50, 255)
ORANGE = (235, 140, 30, 255)
YELLOW = (245, 200, 40, 255)
GREY = (140, 140, 140, 255)
LIGHT_GREY = (215, 215, 215, 255)
OUTLINE = (60, 60, 60, 255)


def check_mark(c, s, colour, width):
    c.line(0.28 * s, 0.52 * s, 0.44 * s, 0.68 * s, width, colour)
    c.line(0.44 * s, 0.68 * s, 0.72 * s, 0.34 * s, width, colour)


def cross(c, s, colour, width, inset=0.32):
    c.line(inset * s, inset * s, (1 - inset) * s, (1 - inset) * s, width, colour)
    c.line((1 - inset) * s, inset * s, inset * s, (1 - inset) * s, width, colour)


def terminal(c, s, x=0.0, scale=1.0):
    k = s * scale
    c.rect(x + 0.18 * k, 0.06 * k, x + 0.82 * k, 0.94 * k, DARK, 0.08 * k)
    c.rect(x + 0.26 * k, 0.14 * k, x + 0.74 * k, 0.46 * k, LIGHT_BLUE, 0.03 * k)
    for row in range(3):
        for col in range(3):
            c.rect(x + (0.32 + col * 0.13) * k, (0.56 + row * 0.09) * k,
                   x + (0.41 + col * 0.13) * k, (0.62 + row * 0.09) * k, LIGHT_GREY)
    c.rect(x + 0.30 * k, 0.86 * k, x + 0.70 * k, 0.89 * k, GREY)


def mouse(c, s, left):
    c.rect(0.24 * s, 0.08 * s, 0.76 * s, 0.92 * s, OUTLINE, 0.26 * s)
    c.rect(0.28 * s, 0.12 * s, 0.72 * s, 0.88 * s, WHITE, 0.22 * s)
    x0, x1 = (0.28 * s, 0.49 * s) if left else (0.51 * s, 0.72 * s)
    clip = 0.22 * s

    def button(x, y):
        if not (x0 <= x <= x1 and 0.12 * s <= y <= 0.44 * s):
            return False
        cx = min(max(x, 0.28 * s + clip), 0.72 * s - clip)
        cy = max(y, 0.12 * s + clip)
        return (x - cx) ** 2 + (y - cy) ** 2 <= clip * clip
    c.fill(button, BLUE)
    c.line(0.5 * s, 0.12 * s, 0.5 * s, 0.44 * s, 1.2, OUTLINE)
    c.line(0.28 * s, 0.44 * s, 0.72 * s, 0.44 * s, 1.2, OUTLINE)


def embedded_icons():
    s = 32
    icons = {}

    c = Canvas(s)
    c.rect(1, 1, 31, 31, BLUE, 6)
    terminal(c, s, 3.2, 0.8)
    c.rect(6, 25.5, 26, 28, DARK, 1)
    icons["appicon"] = c

    c = Canvas(s)
    c.polygon([(8, 12), (24, 12), (16, 21)], DARK)
    icons["arrow-down"] = c

    c = Canvas(s)
    c.circle(16, 16, 11, GREY)
    cross(c, s, WHITE, 3)
    icons["clear"] = c

    c = Canvas(s)
    c.polygon([(6, 3), (21, 3), (27, 9), (27, 29), (6, 29)], OUTLINE)
    c.polygon([(7.5, 4.5), (20.4, 4.5), (25.5, 9.6), (25.5, 27.5), (7.5, 27.5)], WHITE)
    c.polygon([(20, 3.5), (26.5, 10), (20, 10)], LIGHT_GREY)
    for y in (13, 18, 23):
        c.line(11, y, 22, y, 1.6, BLUE)
    c.circle(24, 24, 6, GREEN)
    c.line(21.2, 24.2, 23.3, 26.3, 1.8, WHITE)
    c.line(23.3, 26.3, 26.8, 21.8, 1.8, WHITE)
    icons["issue"] = c

    c = Canvas(s)
    mouse(c, s, True)
    icons["mouse_left_click"] = c

    c = Canvas(s)
    mouse(c, s, False)
    icons["mouse_right_click"] = c

    c = Canvas(s)
    c.ring(13, 13, 8, 3.4, DARK)
    c.circle(13, 13, 6.3, (220, 235, 250, 255))
    c.line(19, 19, 27, 27, 4.5, DARK)
    icons["search"] = c

    c = Canvas(s)
    terminal(c, s)
    icons["trm"] = c

    c = Canvas(s)
    terminal(c, s)
    c.circle(24, 24, 7.5, ORANGE)
    c.line(24, 19.5, 24, 25, 2.4, WHITE)
    c.circle(24, 28, 1.3, WHITE)
    icons["trmtask"] = c

    c = Canvas(s)
    c.circle(16, 16, 13, GREEN)
    c.line(16, 9, 16, 23, 3.4, WHITE)
    c.line(9, 16, 23, 16, 3.4, WHITE)
    icons["add"] = c

    c = Canvas(s)
    c.rect(9, 10, 23, 29, RED, 2)
    c.rect(6, 6, 26, 9.5, RED, 1)
    c.rect(13, 3, 19, 6.5, RED, 1)
    for x in (13, 16, 19):
        c.line(x, 13, x, 26, 1.4, WHITE)
    icons["delete"] = c

    c = Canvas(s)
    c.polygon([(22, 4), (28, 10), (12, 26), (6, 20)], YELLOW)
    c.polygon([(22, 4), (28, 10), (25.5, 12.5), (19.5, 6.5)], RED)
    c.polygon([(6, 20), (12, 26), (4, 28)], (230, 200, 160, 255))
    c.polygon([(4.6, 25.6), (6.4, 27.4), (4, 28)], DARK)
    icons["edit"] = c

    c = Canvas(s)
    c.ring(16, 16, 10, 3.6, BLUE, 300, 240)
    c.polygon([(21.5, 3), (28, 10.5), (18.5, 12)], BLUE)
    icons["refresh"] = c

    c = Canvas(s)
    c.circle(16, 10, 6, BLUE)
    c.fill(lambda x, y: y >= 18 and y <= 29 and ((x - 16) / 11.0) ** 2 + ((y - 29) / 11.0) ** 2 <= 1, BLUE)
    icons["user"] = c

    # Check boxes of the rights tree: a direct right, an inherited one, none.
    k = 16
    c = Canvas(k)
    c.rect(1, 1, 15, 15, OUTLINE, 2)
    c.rect(2.2, 2.2, 13.8, 13.8, GREEN, 1.4)
    check_mark(c, k, WHITE, 2.0)
    icons["checkbox_direct_perm"] = c

    c = Canvas(k)
    c.rect(1, 1, 15, 15, OUTLINE, 2)
    c.rect(2.2, 2.2, 13.8, 13.8, (205, 230, 205, 255), 1.4)
    check_mark(c, k, GREEN, 1.6)
    icons["checkbox_inherit_perm"] = c

    c = Canvas(k)
    c.rect(1, 1, 15, 15, OUTLINE, 2)
    c.rect(2.2, 2.2, 13.8, 13.8, WHITE, 1.4)
    icons["checkbox_uncheck_perm"] = c

    for name, canvas in icons.items():
        save(canvas, "icons", name + ".png")
    return sorted(icons)


def task_icons():
    s = 16
    icons = {}

    c = Canvas(s)
    c.polygon([(3, 1), (10, 1), (13, 4), (13, 15), (3, 15)], OUTLINE)
    c.polygon([(4, 2), (9.6, 2), (12, 4.4), (12, 14), (4, 14)], WHITE)
    for y in (6, 9, 12):
        c.line(5.5, y, 10.5, y, 1, GREY)
    icons["task"] = c

    c = Canvas(s)
    c.ring(8, 8, 5.5, 2.4, BLUE)
    icons["task_opened"] = c

    c = Canvas(s)
    star = []
    for i in range(10):
        rad = 7 if i % 2 == 0 else 3
        ang = math.radians(-90 + i * 36)
        star.append((8 + rad * math.cos(ang), 8.5 + rad * math.sin(ang)))
    c.polygon(star, YELLOW)
    icons["task_new"] = c

    c = Canvas(s)
    c.circle(8, 8, 7, BLUE)
    c.polygon([(6, 4.5), (11.5, 8), (6, 11.5)], WHITE)
    icons["task_assigned"] = c

    c = Canvas(s)
    c.circle(8, 8, 7, ORANGE)
    c.polygon([(5, 4), (11, 4), (8, 8)], WHITE)
    c.polygon([(8, 8), (11, 12), (5, 12)], WHITE)
    icons["task_accepted"] = c

    c = Canvas(s)
    c.circle(8, 8, 7, GREEN)
    check_mark(c, s, WHITE, 1.8)
    icons["task_success"] = c

    c = Canvas(s)
    c.circle(8, 8, 7, GREY)
    check_mark(c, s, WHITE, 1.8)
    icons["task_closed"] = c

    c = Canvas(s)
    c.circle(8, 8, 7, RED)
    cross(c, s, WHITE, 1.8)
    icons["task_reject"] = c

    for name, canvas in icons.items():
        save(canvas, "share", "icons", name + ".png")


# Device kinds and the names of their levels 0..3 (the watchdog's 2-bit codes).
KINDS = {
    "link": ("unset", "online", "offline", "undefined"),
    "device": ("unset", "ok", "warning", "fatal"),
    "door": ("unset", "closed", "open", "fatal"),
    "sensor": ("unset", "ok", "alarm", "fatal"),
    "mains": ("unset", "present", "absent", "error"),
    "battery": ("unset", "present", "absent", "undefined"),
}
DEVICES = {
    "wd": "link", "trm": "link", "pwac": "mains", "pwdc": "battery",
    "srd": "door", "sfd": "door", "cr": "device", "cp": "device", "jp": "device",
    "pp": "device", "dsp": "device", "dps": "device", "lcd": "device", "od": "device",
    "as": "sensor", "shd": "sensor",
}
LEVEL_COLOURS = {
    "unset": LIGHT_GREY, "undefined": (190, 190, 205, 255),
    "online": GREEN, "ok": GREEN, "closed": GREEN, "present": GREEN,
    "offline": YELLOW, "warning": YELLOW, "open": YELLOW, "absent": YELLOW,
    "alarm": RED, "fatal": RED, "error": RED,
}


def trmstate_images():
    s = 16
    for device, kind in sorted(DEVICES.items()):
        for level in KINDS[kind]:
            c = Canvas(s)
            c.rect(1, 1, 15, 15, OUTLINE, 3)
            c.rect(2, 2, 14, 14, LEVEL_COLOURS[level], 2.2)
            if level in ("unset", "undefined"):
                c.circle(8, 8, 1.6, GREY)
            elif level in ("fatal", "error", "alarm"):
                cross(c, s, WHITE, 1.8, 0.34)
            elif LEVEL_COLOURS[level] == GREEN:
                check_mark(c, s, WHITE, 1.8)
            else:
                c.line(8, 4.5, 8, 9, 1.8, DARK)
                c.circle(8, 11.6, 1.1, DARK)
            save(c, "share", "images", "trmstate", "%s-%s.png" % (device, level))


def alarm_sound():
    rate = 22050
    tones = (880.0, 660.0) * 3
    piece = int(rate * 0.18)
    fade = int(rate * 0.006)
    frames = bytearray()
    for freq in tones:
        for i in range(piece):
            env = min(1.0, i / fade, (piece - 1 - i) / fade)
            sample = 0.45 * env * math.sin(2 * math.pi * freq * i / rate)
            frames.extend(struct.pack("<h", int(sample * 32767)))
    frames.extend(b"\0\0" * int(rate * 0.12))
    path = os.path.join(ROOT, "share", "sounds", "alarm01.wav")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    names = embedded_icons()
    task_icons()
    trmstate_images()
    alarm_sound()
    print("icons:", ", ".join(names))
