# Parses a picture of the viewer stand-in with an XML parser and prints its
# heading and, for each face polygon in drawing order, the face labels that
# stand inside it ("face 1 0 0"; "face -" for none; several joined by "|"),
# then each label that stands on no face ("stray <label>").
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
root = ET.parse(sys.argv[1]).getroot()
if root.tag != SVG + "svg":
    sys.exit("not an SVG picture: " + root.tag)


def inside(x, y, points):
    """Even-odd test of the point (x, y) against a polygon."""
    hit = False
    for i in range(len(points)):
        (x1, y1), (x2, y2) = points[i], points[i - 1]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


for t in root.iter(SVG + "text"):
    if t.get("class") in ("title", "view"):
        print(t.get("class"), t.text)
labels = [(float(t.get("x")), float(t.get("y")), t.text)
          for t in root.iter(SVG + "text") if t.get("class") == "label"]
placed = set()
for p in root.iter(SVG + "polygon"):
    if p.get("class") != "face":
        continue
    points = [tuple(float(v) for v in xy.split(",")) for xy in p.get("points").split()]
    mine = [i for i, (x, y, _) in enumerate(labels) if inside(x, y, points)]
    placed.update(mine)
    print("face", "|".join(labels[i][2] for i in mine) or "-")
for i, (_, _, text) in enumerate(labels):
    if i not in placed:
        print("stray", text)
