# Parses a picture of the viewer stand-in with an XML parser and prints the
# number of face polygons and of face labels: "<polygons> <labels>".
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
root = ET.parse(sys.argv[1]).getroot()
if root.tag != SVG + "svg":
    sys.exit("not an SVG picture: " + root.tag)
faces = [p for p in root.iter(SVG + "polygon") if p.get("class") == "face"]
labels = [t for t in root.iter(SVG + "text") if t.get("class") == "label" and t.text]
print(len(faces), len(labels))
