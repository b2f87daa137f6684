#!/usr/bin/env python3
"""Draws the dot decorations: 22 pictures per folder and a shadow for each.

usage: make_decorations.py OUTDIR FONT EMOJIFONT

Numbers 1..22 and letters A..V come from FONT, Shapes are drawn here, Food and
Animals are glyphs of the colour emoji font EMOJIFONT. Every picture is a white
(or full-colour) figure with a thin dark rim, centred on a transparent square;
its shadow is the same figure, grown a little, in mid grey, so that the game's
tint of it with the dot colour gives a darker ring of that colour.
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

SIZE = 128
BIG = SIZE * 4  # drawn large, then scaled down for smooth edges
FILL = (255, 255, 255, 255)
RIM = (30, 34, 66, 255)
SHADOW = (110, 110, 110, 255)

FOOD = ["1F34E", "1F34C", "1F347", "1F353", "1F352", "1F351", "1F34D", "1F95D", "1F349", "1F34B", "1F955",
        "1F33D", "1F344", "1F966", "1F354", "1F355", "1F369", "1F36A", "1F9C1", "1F366", "1F950", "1F9C0"]
ANIMALS = ["1F436", "1F431", "1F42D", "1F430", "1F98A", "1F43B", "1F43C", "1F428", "1F42F", "1F981", "1F42E",
           "1F437", "1F438", "1F435", "1F414", "1F427", "1F426", "1F989", "1F422", "1F419", "1F420", "1F98B"]


def polygon(n, r, rot=-90.0, cx=BIG / 2, cy=BIG / 2):
    return [(cx + r * math.cos(math.radians(rot + 360.0 * i / n)),
             cy + r * math.sin(math.radians(rot + 360.0 * i / n))) for i in range(n)]


def star(points, outer, inner, rot=-90.0):
    pts = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(rot + 180.0 * i / points)
        pts.append((BIG / 2 + r * math.cos(a), BIG / 2 + r * math.sin(a)))
    return pts


def shape(index):
    """A white figure on transparency, one of 22 distinct shapes."""
    img = Image.new("L", (BIG, BIG), 0)
    d = ImageDraw.Draw(img)
    c, r = BIG / 2, BIG * 0.36
    box = [c - r, c - r, c + r, c + r]
    if index == 0:
        d.ellipse(box, fill=255)
    elif index == 1:
        d.rectangle([c - r * 0.85, c - r * 0.85, c + r * 0.85, c + r * 0.85], fill=255)
    elif index == 2:
        d.polygon(polygon(3, r * 1.1, cy=c + r * 0.15), fill=255)
    elif index == 3:
        d.polygon(polygon(4, r * 1.05), fill=255)
    elif index == 4:
        d.polygon(polygon(5, r), fill=255)
    elif index == 5:
        d.polygon(polygon(6, r), fill=255)
    elif index == 6:
        d.polygon(polygon(8, r, rot=22.5), fill=255)
    elif index == 7:
        d.polygon(star(5, r * 1.1, r * 0.45), fill=255)
    elif index == 8:
        d.polygon(star(6, r * 1.05, r * 0.55), fill=255)
    elif index == 9:  # heart
        d.ellipse([c - r, c - r * 0.8, c, c + r * 0.2], fill=255)
        d.ellipse([c, c - r * 0.8, c + r, c + r * 0.2], fill=255)
        d.polygon([(c - r * 0.97, c - r * 0.15), (c + r * 0.97, c - r * 0.15), (c, c + r * 0.95)], fill=255)
    elif index == 10:  # plus
        w = r * 0.36
        d.rectangle([c - w, c - r, c + w, c + r], fill=255)
        d.rectangle([c - r, c - w, c + r, c + w], fill=255)
    elif index == 11:  # ring
        d.ellipse(box, fill=255)
        d.ellipse([c - r * 0.5, c - r * 0.5, c + r * 0.5, c + r * 0.5], fill=0)
    elif index == 12:  # crescent
        d.ellipse(box, fill=255)
        d.ellipse([c - r * 0.55, c - r * 1.05, c + r * 1.25, c + r * 0.75], fill=0)
    elif index == 13:  # arrow
        d.polygon([(c, c - r), (c + r, c), (c + r * 0.4, c), (c + r * 0.4, c + r), (c - r * 0.4, c + r),
                   (c - r * 0.4, c), (c - r, c)], fill=255)
    elif index == 14:  # half disc
        d.pieslice([c - r, c - r * 0.6, c + r, c + r * 1.4], 180, 360, fill=255)
    elif index == 15:  # rounded square
        d.rounded_rectangle([c - r * 0.9, c - r * 0.9, c + r * 0.9, c + r * 0.9], radius=r * 0.4, fill=255)
    elif index == 16:  # trapezoid
        d.polygon([(c - r * 0.55, c - r * 0.7), (c + r * 0.55, c - r * 0.7), (c + r, c + r * 0.7),
                   (c - r, c + r * 0.7)], fill=255)
    elif index == 17:  # parallelogram
        d.polygon([(c - r * 0.4, c - r * 0.65), (c + r, c - r * 0.65), (c + r * 0.4, c + r * 0.65),
                   (c - r, c + r * 0.65)], fill=255)
    elif index == 18:  # drop
        d.ellipse([c - r * 0.75, c - r * 0.2, c + r * 0.75, c + r * 1.0], fill=255)
        d.polygon([(c, c - r * 1.05), (c + r * 0.72, c + r * 0.3), (c - r * 0.72, c + r * 0.3)], fill=255)
    elif index == 19:  # four-point star
        d.polygon(star(4, r * 1.1, r * 0.38, rot=-90), fill=255)
    elif index == 20:  # cross (x)
        w = r * 0.3
        for a in (45, -45):
            pts = []
            for dx, dy in ((-r * 1.05, -w), (r * 1.05, -w), (r * 1.05, w), (-r * 1.05, w)):
                t = math.radians(a)
                pts.append((c + dx * math.cos(t) - dy * math.sin(t), c + dx * math.sin(t) + dy * math.cos(t)))
            d.polygon(pts, fill=255)
    else:  # bars
        for i in range(3):
            y0 = c - r * 0.9 + i * r * 0.66
            d.rounded_rectangle([c - r, y0, c + r, y0 + r * 0.44], radius=r * 0.2, fill=255)
    figure = Image.new("RGBA", (BIG, BIG), FILL)
    figure.putalpha(img)
    return figure


def text_figure(font_path, text):
    img = Image.new("L", (BIG, BIG), 0)
    d = ImageDraw.Draw(img)
    size = int(BIG * (0.62 if len(text) == 1 else 0.5))
    font = ImageFont.truetype(font_path, size)
    l, t, r, b = d.textbbox((0, 0), text, font=font)
    d.text(((BIG - (r - l)) / 2 - l, (BIG - (b - t)) / 2 - t), text, font=font, fill=255)
    figure = Image.new("RGBA", (BIG, BIG), FILL)
    figure.putalpha(img)
    return figure


def emoji_figure(font_path, code):
    font = ImageFont.truetype(font_path, 109)  # the colour bitmaps exist at this size only
    glyph = Image.new("RGBA", (160, 160), (0, 0, 0, 0))
    d = ImageDraw.Draw(glyph)
    d.text((80, 80), chr(int(code, 16)), font=font, embedded_color=True, anchor="mm")
    bbox = glyph.getbbox()
    glyph = glyph.crop(bbox)
    scale = BIG * 0.74 / max(glyph.size)
    glyph = glyph.resize((max(1, int(glyph.width * scale)), max(1, int(glyph.height * scale))), Image.LANCZOS)
    figure = Image.new("RGBA", (BIG, BIG), (0, 0, 0, 0))
    figure.paste(glyph, ((BIG - glyph.width) // 2, (BIG - glyph.height) // 2), glyph)
    return figure


def grow(alpha, pixels):
    return alpha.filter(ImageFilter.MaxFilter(pixels * 2 + 1))


def finish(figure, rim=True):
    """Adds the dark rim, scales down, and makes the matching shadow."""
    alpha = figure.getchannel("A")
    out = Image.new("RGBA", (BIG, BIG), (0, 0, 0, 0))
    if rim:
        edge = Image.new("RGBA", (BIG, BIG), RIM)
        edge.putalpha(grow(alpha, 10))
        out.alpha_composite(edge)
    out.alpha_composite(figure)
    shadow_alpha = grow(alpha, 16).filter(ImageFilter.GaussianBlur(6))
    shadow = Image.new("RGBA", (BIG, BIG), SHADOW)
    shadow.putalpha(shadow_alpha)
    shifted = Image.new("RGBA", (BIG, BIG), (0, 0, 0, 0))
    shifted.paste(shadow, (0, 14))
    return out.resize((SIZE, SIZE), Image.LANCZOS), shifted.resize((SIZE, SIZE), Image.LANCZOS)


def save(folder, index, figure, rim=True):
    picture, shadow = finish(figure, rim)
    os.makedirs(folder, exist_ok=True)
    picture.save(os.path.join(folder, "%d.png" % index), optimize=True)
    shadow.save(os.path.join(folder, "%d_shadow.png" % index), optimize=True)


def main():
    out, font, emoji = sys.argv[1], sys.argv[2], sys.argv[3]
    for i in range(22):
        save(os.path.join(out, "Numbers"), i, text_figure(font, str(i + 1)))
        save(os.path.join(out, "Letters"), i, text_figure(font, chr(ord("A") + i)))
        save(os.path.join(out, "Shapes"), i, shape(i))
        save(os.path.join(out, "Food"), i, emoji_figure(emoji, FOOD[i]), rim=False)
        save(os.path.join(out, "Animals"), i, emoji_figure(emoji, ANIMALS[i]), rim=False)
    print("decorations written to", out)


if __name__ == "__main__":
    main()
