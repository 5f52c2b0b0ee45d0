#!/usr/bin/python3
"""Checks pliron's BFDH report (default scan ranges) and kest's face list
against spacings and systematic absences that gemmi computes on its own.

  check_scan_ranges.py PLIRON KEST

For each cell of the table, pliron runs the importance calculation with the
default scan ranges and the absence codes of the group; then:
  - every plane that gemmi finds allowed, with a spacing above the last form
    that pliron reports, stands in a reported form of that spacing, and each
    reported form's multiplicity is gemmi's number of allowed planes of its
    spacing (so no plane of large spacing is missing along a long edge);
  - every reported form lies within the ranges of the report header, and
    these are the default ranges floor(7 e / s) of the cell (s its shortest
    edge) or, where the cell asks for it, wider ones;
  - with the default count of planes, the form lines of kest's pli_face.lst
    (those not marked "same spacing") are the h k l of pliron's forms.
"""
import itertools
import math
import os
import re
import subprocess
import sys
import tempfile

try:
    import gemmi
except ImportError:
    sys.exit("python3-gemmi is needed for this test (apt-get install python3-gemmi)")

P21C = ("P 1 21/c 1", ["10 8 2", "7 9 2"])  # 0k0: k = 2n, h0l: l = 2n
P212121 = ("P 21 21 21", ["9 7 2", "10 8 2", "11 9 2"])
P1 = ("P 1", [])
FCUBIC = ("F m -3 m", ["1 1 2"])  # all-even or all-odd indices
FORTHO = ("F m m m", ["1 1 2"])
ICENTRED = ("I m m m", ["1 5 2"])  # h + k + l = 2n

# what, (a, b, c, alpha, beta, gamma), (group, codes), planes ("" = 50),
# whether the ranges must come out wider than the defaults.
CASES = [
    ("long c", (5.0, 7.5, 20.0, 90, 95, 90), P21C, "", False),
    ("long a", (20.0, 7.5, 5.0, 90, 95, 90), P21C, "", False),
    ("long b", (5.0, 20.0, 7.5, 90, 95, 90), P21C, "", False),
    ("aspirin", (11.721, 6.328, 11.392, 90, 94.27, 90), P21C, "", False),
    ("orthorhombic, long a", (22.7, 3.8, 15.2, 90, 90, 90), P212121, "", False),
    ("triclinic, oblique, long c", (4.5, 9.0, 25.0, 80, 100, 110), P1, "", False),
    ("triclinic, oblique, long a", (31.0, 6.2, 8.9, 104, 97, 86), P1, "120", False),
    ("long c, more planes", (5.0, 7.5, 20.0, 90, 95, 90), P21C, "400", False),
    ("face-centred cube, full list", (10.0, 10.0, 10.0, 90, 90, 90), FCUBIC, "1000", True),
    ("body-centred, full list", (6.1, 6.7, 7.3, 90, 90, 90), ICENTRED, "1000", False),
    ("face-centred, full list", (7.1, 8.3, 9.7, 90, 90, 90), FORTHO, "1000", True),
]

FORM = re.compile(r"^\s*(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s+([\d.]+)\s*$")
RANGES = re.compile(r"H=\s*(-?\d+) TO\s*(-?\d+), K=\s*(-?\d+) TO\s*(-?\d+), "
                    r"L=\s*(-?\d+) TO\s*(-?\d+)")


def run(exe, folder, answers=""):
    return subprocess.run([exe], cwd=folder, input=answers.encode(), capture_output=True,
                          timeout=600, check=True)


def pliron_report(pliron, folder, cell, codes, planes):
    with open(os.path.join(folder, "PLIRON.INP"), "w") as f:
        f.write("TITL test\r\nCELL 1.5418 %s\r\n" % " ".join(str(x) for x in cell))
    conditions = "".join(c + "\n" for c in codes)
    run(pliron, folder, "2\n\nn\n\n%s\n\n%s99 0 0\n\n\n3\n4\n" % (planes, conditions))
    with open(os.path.join(folder, "PLIRON.LST"), newline="") as f:
        text = f.read().replace("\r\n", "\n")
    ranges = [int(x) for x in RANGES.search(text).groups()]
    forms = []
    for line in text.split("(ANGSTROMS)\n")[-1].splitlines():
        m = FORM.match(line)
        if m:
            h, k, l, _, mult, d = m.groups()
            forms.append(((int(h), int(k), int(l)), int(mult), float(d)))
    return ranges, forms


def kest_faces(kest, folder, cell, codes):
    with open(os.path.join(folder, "PLIRON.INP"), "w") as f:
        f.write("CELL %s\nSYMMOK\n%s99 0 0\n" % (" ".join(str(x) for x in cell),
                                                  "".join(c + "\n" for c in codes)))
    run(kest, folder)
    with open(os.path.join(folder, "pli_face.lst")) as f:
        return "".join(line for line in f if not line.rstrip().endswith("same spacing"))


def allowed_planes(cell, group, dmin):
    """(d, hkl) of every plane that gemmi finds allowed, of spacing >= dmin."""
    uc = gemmi.UnitCell(*cell)
    ops = gemmi.find_spacegroup_by_name(group).operations()
    # The index along an edge e of a plane of spacing d is at most e / d.
    bounds = [int(e / dmin) + 1 for e in cell[:3]]
    planes = []
    for hkl in itertools.product(*(range(-m, m + 1) for m in bounds)):
        if hkl == (0, 0, 0) or ops.is_systematically_absent(list(hkl)):
            continue
        d = uc.calculate_d(list(hkl))
        if d >= dmin:
            planes.append((d, hkl))
    return planes


def check_case(pliron, kest, folder, case):
    what, cell, (group, codes), planes, wider = case
    faults = []
    ranges, forms = pliron_report(pliron, folder, cell, codes, planes)
    if not forms:
        return ["%s: no form reported" % what]
    # Spacings as pliron prints them (5 decimals, single precision) and as
    # gemmi computes them differ by far less than this.
    def tol(d):
        return 3e-5 + 3e-6 * d
    last = forms[-1][2]
    truth = allowed_planes(cell, group, last - 2 * tol(last))
    for hkl, mult, d in forms:
        same = [p for p in truth if abs(p[0] - d) <= tol(d)]
        if len(same) != mult:
            faults.append("%s: form %s d=%.5f: multiplicity %d, gemmi has %d planes %s"
                          % (what, hkl, d, mult, len(same), sorted(p[1] for p in same)))
        if not all(-m <= x <= m for x, m in zip(hkl, (ranges[1], ranges[3], ranges[5]))):
            faults.append("%s: form %s outside the header ranges %s" % (what, hkl, ranges))
    for d, hkl in truth:
        if d > last + tol(last) and not any(abs(d - f[2]) <= tol(d) for f in forms):
            faults.append("%s: plane %s d=%.5f is missing (last form d=%.5f)"
                          % (what, hkl, d, last))
    shortest = min(cell[:3])
    defaults = [math.floor(7 * e / shortest) for e in cell[:3]]
    widths = [ranges[1], ranges[3], ranges[5]]
    if ranges != [x for m in widths for x in (-m, m)]:
        faults.append("%s: header ranges %s not symmetric" % (what, ranges))
    if wider != (widths != defaults) or any(w < m for w, m in zip(widths, defaults)):
        faults.append("%s: header ranges %s, default ranges %s" % (what, widths, defaults))
    if planes == "":
        faces = kest_faces(kest, folder, cell, codes)
        expected = "".join("%4d%4d%4d\n" % f[0] for f in forms) + "\n"
        if faces != expected:
            faults.append("%s: kest's pli_face.lst\n%s differs from pliron's forms\n%s"
                          % (what, faces, expected))
    return faults


def main():
    pliron, kest = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    faults = []
    for case in CASES:
        with tempfile.TemporaryDirectory() as folder:
            faults += check_case(pliron, kest, folder, case)
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
