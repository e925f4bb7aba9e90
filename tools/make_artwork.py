#!/usr/bin/env python3
"""Makes the pictures of the game's window and its icon.

  175.bmp  the main picture, 280 x 279 pixels (187 x 172 dialog units):
           the game's name over a road at night, lit by headlights, with
           sound waves rising from the horizon
  151.bmp  the maker's badge, 96 x 63 pixels (64 x 39 dialog units)
  128.bmp  the window icon, 64 x 64 pixels with an alpha channel
  dist/icons/hicolor/<n>x<n>/apps/drivane.png
           the same icon for desktops, at the sizes of the hicolor theme

Pure Python, no packages: every pixel is computed from distances to the
shapes of the scene, and a shape's edge covers a pixel in proportion to how
far the edge runs through it, which smooths every edge without supersampling.
The star field comes from a fixed linear congruential generator, so the same
script always writes the same files.

The files are embedded into the program at build time (app/CMakeLists.txt).

usage: make_artwork.py [--out resources/pictures] [--icons dist/icons]
"""
import argparse
import math
import os
import struct
import zlib

# --- colours (red, green, blue on 0..1) -------------------------------------

YELLOW = (1.0, 0.84, 0.16)
AMBER = (1.0, 0.62, 0.18)
WAVE_CYAN = (0.35, 0.78, 1.0)
SKY_TOP = (0.06, 0.07, 0.20)
SKY_LOW = (0.015, 0.02, 0.05)
HILLS = (0.035, 0.04, 0.075)
GROUND = (0.012, 0.012, 0.016)
ASPHALT = (0.10, 0.10, 0.115)
LINE_WHITE = (0.92, 0.92, 0.88)
HEADLIGHT = (1.0, 0.93, 0.74)


def clamp(value, low=0.0, high=1.0):
    return low if value < low else high if value > high else value


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def add(a, b, amount):
    return tuple(x + y * amount for x, y in zip(a, b))


def coverage(distance):
    """Share of a pixel covered by a shape whose edge is `distance` pixels
    away from the pixel's centre (negative inside)."""
    return clamp(0.5 - distance)


class Random:
    """A 32-bit linear congruential generator (the constants of Numerical
    Recipes), so the star field never depends on Python's own generator."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0


# --- a stroke font -----------------------------------------------------------
# Letters are polylines on a grid 6 units high (y down), drawn with round ends.
# Curves are arcs of ellipses cut into short straight pieces.


def arc(cx, cy, rx, ry, start_degrees, end_degrees, pieces=14):
    points = []
    for i in range(pieces + 1):
        a = math.radians(start_degrees + (end_degrees - start_degrees) * i / pieces)
        points.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return points


GLYPHS = {
    "A": (4.0, [[(0, 6), (2, 0), (4, 6)], [(0.7, 4.0), (3.3, 4.0)]]),
    "D": (4.0, [[(0, 0), (0, 6)], [(0, 0), (1.4, 0)] + arc(1.4, 3, 2.6, 3, -90, 90) + [(0, 6)]]),
    "E": (3.4, [[(3.4, 0), (0, 0), (0, 6), (3.4, 6)], [(0, 3), (2.8, 3)]]),
    "I": (0.0, [[(0, 0), (0, 6)]]),
    "N": (4.0, [[(0, 6), (0, 0), (4, 6), (4, 0)]]),
    "O": (4.4, [arc(2.2, 3, 2.2, 3, 0, 360, 32)]),
    "Q": (4.4, [arc(2.2, 3, 2.2, 3, 0, 360, 32), [(2.7, 4.3), (4.5, 6.4)]]),
    "R": (3.8, [[(0, 6), (0, 0), (1.9, 0)] + arc(1.9, 1.6, 1.7, 1.6, -90, 90) + [(0, 3.2)],
                [(1.6, 3.2), (3.8, 6)]]),
    "U": (4.0, [[(0, 0), (0, 4)] + arc(2, 4, 2, 2, 180, 0) + [(4, 0)]]),
    "V": (4.2, [[(0, 0), (2.1, 6), (4.2, 0)]]),
    ".": (0.0, [[(0, 6), (0, 6)]]),
    "0": (3.4, [arc(1.7, 3, 1.7, 3, 0, 360, 28)]),
    "2": (3.4, [arc(1.7, 1.7, 1.7, 1.7, 200, 360) + [(0, 6), (3.4, 6)]]),
}


class Text:
    """A line of stroke letters: `height` pixels tall, strokes `stroke`
    pixels wide, sheared forward by `slant` (x moves right by slant times the
    height above the baseline), starting at left, baseline."""

    def __init__(self, text, left, baseline, height, stroke, spacing=1.6, slant=0.0):
        self.segments = []
        self.half_width = stroke / 2.0
        scale = height / 6.0
        x = 0.0
        for letter in text:
            if letter == " ":
                x += 2.5
                continue
            width, lines = GLYPHS[letter]
            for line in lines:
                placed = []
                for px, py in line:
                    sx = left + (x + px) * scale
                    sy = baseline - height + py * scale
                    placed.append((sx + slant * (baseline - sy), sy))
                for a, b in zip(placed, placed[1:] if len(placed) > 1 else placed):
                    self.segments.append((a, b))
            x += width + spacing
        self.width = (x - spacing) * scale
        xs = [p[0] for s in self.segments for p in s]
        ys = [p[1] for s in self.segments for p in s]
        self.box = (min(xs), min(ys), max(xs), max(ys))

    def distance(self, x, y):
        """Distance from the point to the nearest stroke's edge (negative inside)."""
        best = 1e9
        for (ax, ay), (bx, by) in self.segments:
            dx, dy = bx - ax, by - ay
            length2 = dx * dx + dy * dy
            t = 0.0 if length2 == 0 else clamp(((x - ax) * dx + (y - ay) * dy) / length2)
            ex, ey = x - ax - t * dx, y - ay - t * dy
            d2 = ex * ex + ey * ey
            if d2 < best:
                best = d2
        return math.sqrt(best) - self.half_width

    def near(self, x, y, margin):
        return self.box[0] - margin <= x <= self.box[2] + margin and self.box[1] - margin <= y <= self.box[3] + margin


def centred_text(text, centre_x, baseline, height, stroke, spacing=1.6, slant=0.0):
    probe = Text(text, 0, baseline, height, stroke, spacing, slant)
    return Text(text, centre_x - probe.width / 2 - slant * height / 2, baseline, height, stroke, spacing, slant)


def glow_text(colour, text, glow_colour, glow_radius, glow_strength, x, y, background):
    """The background with the text and a soft glow around it."""
    if not text.near(x, y, glow_radius * 3):
        return background
    d = text.distance(x, y)
    result = background
    if d > 0:
        result = add(result, glow_colour, glow_strength * math.exp(-(d * d) / (glow_radius * glow_radius)))
    return mix(result, colour, coverage(d))


# --- the main picture: a road at night ---------------------------------------


class NightRoad:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.horizon = round(height * 0.56)
        self.vanish_x = width * 0.56
        self.title = centred_text("DRIVANE", width / 2, 62, 38, 5.2, spacing=1.9, slant=0.18)
        random = Random(20)
        self.stars = []
        while len(self.stars) < 70:
            sx, sy = random.next() * width, random.next() * (self.horizon - 8)
            brightness = 0.25 + 0.75 * random.next() ** 2
            size = 0.35 + 0.5 * random.next()
            # No stars behind the title or the moon.
            if self.title.near(sx, sy, 8) or math.hypot(sx - width * 0.84, sy - 96) < 20:
                continue
            self.stars.append((sx, sy, brightness, size))

    def road_centre(self, depth):
        """Centre of the road at a depth of 0 (the bottom edge) to 1 (the
        horizon): the road bends gently to the right into the distance."""
        straight = self.width * 0.44 + (self.vanish_x - self.width * 0.44) * depth
        return straight + self.width * 0.10 * depth * depth * (1 - depth) * 2.2

    def sky(self, x, y):
        t = clamp(y / self.horizon)
        colour = mix(SKY_TOP, SKY_LOW, t ** 0.8)
        # A faint band of light along the horizon, from the town behind the hills.
        colour = add(colour, (0.18, 0.10, 0.22), 0.35 * math.exp(-((self.horizon - y) / 14.0) ** 2))
        # The moon: a disc with a darker disc taken out of it.
        mx, my, radius = self.width * 0.84, 96.0, 11.0
        d_moon = math.hypot(x - mx, y - my) - radius
        d_shadow = math.hypot(x - mx + 5.0, y - my + 3.0) - radius
        lit = coverage(d_moon) * (1.0 - coverage(d_shadow))
        colour = add(colour, (0.85, 0.86, 0.78), lit)
        colour = add(colour, (0.25, 0.28, 0.40), 0.30 * math.exp(-max(d_moon, 0) / 9.0) * (1 - coverage(d_moon)))
        for sx, sy, brightness, size in self.stars:
            d = math.hypot(x - sx, y - sy)
            if d < 3:
                colour = add(colour, (0.9, 0.92, 1.0), brightness * math.exp(-(d * d) / (size * size)))
        return colour

    def sound_waves(self, x, y, colour):
        """Rings rising from the point where the road meets the horizon:
        the game is heard, not seen."""
        if y > self.horizon:
            return colour
        cx, cy = self.vanish_x, self.horizon
        r = math.hypot(x - cx, (y - cy) * 1.25)
        for ring in range(1, 5):
            radius = 18.0 * ring + 4.0 * ring * ring
            d = abs(r - radius) - 0.9
            strength = 0.75 / ring
            if d < 2:
                colour = add(colour, WAVE_CYAN, strength * coverage(d))
                colour = add(colour, WAVE_CYAN, 0.25 * strength * math.exp(-max(d, 0) ** 2 / 2.0))
        return colour

    def hills(self, x):
        """Height of the hills' outline above the horizon at x, in pixels."""
        u = x / self.width
        return 7.0 + 5.0 * math.sin(u * 7.1 + 0.6) + 3.0 * math.sin(u * 17.3 + 2.0) + 1.5 * math.sin(u * 41.0)

    def ground(self, x, y):
        depth = clamp(1.0 - (y - self.horizon) / (self.height - self.horizon), 0.0, 0.999)
        nearness = 1.0 - depth  # 1 at the bottom, 0 at the horizon
        centre = self.road_centre(depth)
        half = self.width * 0.46 * nearness + 0.6
        offset = x - centre
        # The roadside: dark grass, a little of the headlights reaching it, and
        # the glow of the horizon in the far distance.
        colour = mix((0.025, 0.035, 0.02), (0.05, 0.04, 0.07), depth ** 4)
        # The road, with a sharp edge a pixel wide at any distance.
        d_road = abs(offset) - half
        road_colour = ASPHALT
        # Headlights: two warm cones from below the picture, strongest near the
        # car and on the middle of the road.
        light = 0.0
        for lamp in (-0.28, 0.28):
            lamp_x = self.width * 0.44 + lamp * self.width * 0.5
            beam_centre = lamp_x + (centre - lamp_x) * (1 - nearness ** 0.5)
            spread = 0.22 * self.width * (0.3 + nearness)
            light += math.exp(-((x - beam_centre) / spread) ** 2) * (0.25 + 0.75 * nearness ** 0.7)
        light = clamp(light * 0.9) * (1.0 - depth ** 3)
        road_colour = add(road_colour, HEADLIGHT, 0.45 * light)
        colour = add(colour, (0.30, 0.32, 0.18), 0.22 * light)
        colour = mix(colour, road_colour, coverage(d_road))
        # Edge lines, white, and the dashed middle line, yellow; widths shrink
        # with distance, dashes are even in depth, not in pixels.
        line = max(0.5, 3.2 * nearness)
        for side in (-1, 1):
            d_edge = abs(offset - side * (half - line * 1.4)) - line / 2
            colour = mix(colour, add(mix(LINE_WHITE, GROUND, 0.3 * depth), HEADLIGHT, 0.2 * light), coverage(d_edge))
        distance_along = 1.0 / max(nearness, 0.02)
        if math.fmod(distance_along * 1.1, 1.0) < 0.5:
            d_middle = abs(offset) - max(0.35, 1.8 * nearness)
            colour = mix(colour, mix(YELLOW, GROUND, 0.55 * depth), coverage(d_middle))
        # Haze: the far road melts into the dark.
        colour = mix(colour, GROUND, 0.55 * depth ** 6)
        return colour

    def pixel(self, x, y):
        if y < self.horizon:
            colour = self.sound_waves(x, y, self.sky(x, y))
            d_hill = (self.horizon - self.hills(x)) - y
            colour = mix(colour, HILLS, coverage(d_hill))
        else:
            colour = self.ground(x, y)
        colour = glow_text(YELLOW, self.title, AMBER, 5.0, 0.55, x, y, colour)
        # A soft dark frame keeps the picture calm against the black window.
        edge = min(x, y, self.width - 1 - x, self.height - 1 - y)
        return mix((0.0, 0.0, 0.0), colour, clamp(edge / 6.0) ** 0.7)


# --- the maker's badge -------------------------------------------------------


class Badge:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.name = centred_text("QUORVID", width / 2, 44, 12, 1.9, spacing=1.5)

    def pixel(self, x, y):
        colour = (0.0, 0.0, 0.0)
        # A short sound wave over the name: a sine whose loudness swells and fades.
        u = (x - 8) / (self.width - 16)
        if 0 <= u <= 1:
            envelope = math.sin(math.pi * u) ** 1.5
            wave_y = 18 - 9.0 * envelope * math.sin(u * 2 * math.pi * 4.5)
            # Distance to the curve, measured across it rather than straight down.
            slope = -9.0 * envelope * math.cos(u * 2 * math.pi * 4.5) * 2 * math.pi * 4.5 / (self.width - 16)
            d = abs(y - wave_y) / math.sqrt(1 + slope * slope) - 0.75
            colour = add(colour, AMBER, coverage(d))
        colour = glow_text(YELLOW, self.name, AMBER, 2.5, 0.35, x, y, colour)
        # A thin rule under the name.
        if 10 <= x <= self.width - 10:
            colour = add(colour, (0.45, 0.45, 0.5), coverage(abs(y - 52.5) - 0.4))
        return colour


# --- the icon ----------------------------------------------------------------


class Icon:
    """A dark rounded square with a road running up to the horizon, its
    dashed middle line and sound rings rising from where it ends."""

    def __init__(self, size):
        self.size = size

    def pixel(self, x, y):
        s = self.size
        u, v = x / s, y / s
        # Rounded square: distance in pixels to its outline.
        inset, radius = 0.04 * s, 0.2 * s
        qx = abs(x - s / 2) - (s / 2 - inset - radius)
        qy = abs(y - s / 2) - (s / 2 - inset - radius)
        d_square = math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
        alpha = coverage(d_square)
        if alpha <= 0:
            return (0.0, 0.0, 0.0, 0.0)
        horizon = 0.52
        colour = mix(SKY_TOP, (0.02, 0.02, 0.04), clamp(v / horizon))
        if v >= horizon:
            nearness = (v - horizon) / (1 - horizon)
            half = 0.42 * nearness * s
            offset = x - s / 2
            colour = mix((0.02, 0.02, 0.03), (0.16, 0.16, 0.18), coverage(abs(offset) - half))
            colour = add(colour, HEADLIGHT, 0.35 * nearness * math.exp(-(offset / (0.25 * s)) ** 2) * coverage(abs(offset) - half))
            line = max(0.6, 0.045 * s * nearness)
            colour = mix(colour, LINE_WHITE, coverage(abs(abs(offset) - half + line) - line / 2))
            if math.fmod(1.0 / max(nearness, 0.05) * 1.2, 1.0) < 0.55:
                colour = mix(colour, YELLOW, coverage(abs(offset) - max(0.5, 0.03 * s * nearness)))
        else:
            r = math.hypot(x - s / 2, (y - horizon * s) * 1.15)
            for ring in range(1, 4):
                radius = s * (0.11 * ring + 0.02 * ring * ring)
                d = abs(r - radius) - 0.045 * s / 2
                colour = add(colour, YELLOW if ring == 1 else AMBER, (1.05 - 0.25 * ring) * coverage(d))
        # A light rim.
        colour = add(colour, (0.35, 0.38, 0.55), 0.6 * coverage(abs(d_square + 0.03 * s) - 0.02 * s))
        return colour + (alpha,)


# --- writing files -----------------------------------------------------------


def render(scene, width, height):
    rows = []
    for y in range(height):
        rows.append([scene.pixel(x + 0.5, y + 0.5) for x in range(width)])
    return rows


def byte(value):
    return int(round(clamp(value) * 255))


def write_bmp24(path, rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((byte(b), byte(g), byte(r)))
        pixels += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def write_bmp32(path, rows):
    """A 32-bit BMP with an alpha channel (a version 4 header with bit-field
    masks), which SDL reads with its transparency."""
    height, width = len(rows), len(rows[0])
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((byte(b), byte(g), byte(r), byte(a)))
    info_size = 108
    header = struct.pack("<2sIHHI", b"BM", 14 + info_size + len(pixels), 0, 0, 14 + info_size)
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, 32, 3, len(pixels), 2835, 2835, 0, 0)
    info += struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    info += b"sRGB" + bytes(36) + bytes(12)  # colour space, end points, gamma
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def write_png(path, rows):
    """An 8-bit RGBA PNG, unfiltered rows, compressed at level 9."""
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw += bytes(byte(channel) for channel in pixel)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                  + chunk(b"IEND", b""))


# The sizes desktops look for in the hicolor theme.
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--out", default=os.path.join(root, "resources", "pictures"))
    parser.add_argument("--icons", default=os.path.join(root, "dist", "icons"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    write_bmp24(os.path.join(args.out, "175.bmp"), render(NightRoad(280, 279), 280, 279))
    write_bmp24(os.path.join(args.out, "151.bmp"), render(Badge(96, 63), 96, 63))
    write_bmp32(os.path.join(args.out, "128.bmp"), render(Icon(64), 64, 64))
    print("make_artwork: pictures in", args.out)
    for size in ICON_SIZES:
        folder = os.path.join(args.icons, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, "drivane.png"), render(Icon(size), size, size))
    print("make_artwork: desktop icons in", args.icons)


if __name__ == "__main__":
    main()
