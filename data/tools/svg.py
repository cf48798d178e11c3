"""The palette and the few SVG shapes that all of the starter art is drawn with, and the step that renders it."""

import io
import math
import subprocess
from xml.sax.saxutils import escape

from PIL import Image

NIGHT = "#0d1620"
SLATE = "#17283a"
STEEL = "#2c4a63"
MIST = "#9db8cc"
PAPER = "#f1ead9"
BRASS = "#d4ae62"
TEAL = "#4fc2b4"
CORAL = "#e2604f"
FONT = "Noto Sans CJK SC"


def tag(name, content="", **attributes):
    """An element; stroke_width=2 becomes stroke-width="2"."""
    pairs = "".join(f' {key.replace("_", "-")}="{value}"' for key, value in attributes.items())
    return f"<{name}{pairs}>{content}</{name}>"


def group(*shapes, **attributes):
    return tag("g", "".join(shapes), **attributes)


def placed(x, y, *shapes, scale=1, turn=0, **attributes):
    """Shapes drawn around the origin, moved to (x, y)."""
    return group(*shapes, transform=f"translate({x} {y}) rotate({turn}) scale({scale})", **attributes)


def line_style(colour, width, fill="none"):
    return dict(stroke=colour, stroke_width=width, fill=fill, stroke_linecap="round", stroke_linejoin="round")


def rect(x, y, width, height, **attributes):
    return tag("rect", x=x, y=y, width=width, height=height, **attributes)


def circle(x, y, radius, **attributes):
    return tag("circle", cx=x, cy=y, r=radius, **attributes)


def path(outline, **attributes):
    return tag("path", d=outline, **attributes)


def star(points, outer, inner, **attributes):
    """A star around the origin with one point straight up."""
    corners = []
    for i in range(2 * points):
        radius, angle = inner if i % 2 else outer, math.pi * i / points
        corners.append(f"{radius * math.sin(angle):.2f},{-radius * math.cos(angle):.2f}")
    return tag("polygon", points=" ".join(corners), **attributes)


def text(x, y, words, size, fill, anchor="middle", **attributes):
    """Bold text whose capitals are centred on y."""
    return tag("text", escape(str(words)), x=x, y=y + 0.37 * size, font_family=FONT, font_weight="bold",
               font_size=size, fill=fill, text_anchor=anchor, **attributes)


def gradient(name, *colours, radial=False):
    """Defines the fill "url(#name)": from top to bottom, or from the centre outwards."""
    stops = "".join(tag("stop", offset=i / (len(colours) - 1), stop_color=colour) for i, colour in enumerate(colours))
    if radial:
        return tag("radialGradient", stops, id=name, r=0.75)
    return tag("linearGradient", stops, id=name, x2=0, y2=1)


def render(target, width, height, *shapes, zoom=1):
    """Writes a drawing of width x height units, `zoom` pixels a unit, in the format that the target's suffix names."""
    document = tag("svg", "".join(shapes), xmlns="http://www.w3.org/2000/svg", width=round(width * zoom),
                   height=round(height * zoom), viewBox=f"0 0 {width} {height}")
    png = subprocess.run(["rsvg-convert"], input=document.encode(), stdout=subprocess.PIPE, check=True).stdout
    image = Image.open(io.BytesIO(png))
    target.parent.mkdir(parents=True, exist_ok=True)
    if target.suffix == ".jpg":
        image.convert("RGB").save(target, quality=92, subsampling=0)
    else:
        image.convert("RGBA").save(target)
