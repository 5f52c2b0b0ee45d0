#!/usr/bin/python3
"""The BFDH crystal of cells whose forms share a spacing, through the real
vorfax and kest, against the systematic absences and spacings of gemmi.

  check_bfdh_planes.py EXE_DIR [KEEP_DIR]

EXE_DIR is the build's installation folder (vorfax, kest, vupl, SPG_A.LST,
htypcon.dat). Each case is a plain job: a structure file with the cell and
the space-group number, and HABSYM.LST with the point group of the space
group on Miller indices (from gemmi's operations). vorfax starts (kest
leaves pli_face.lst), then runs "Calc.BFDH Xtal" and "Quavel".

  - Every case: the plane list after the symmetry step (the run log's
    "1 / d PLANE List after SYMMOPS") holds every plane that gemmi allows
    (or a lower order of it) down to the smallest spacing that the list
    reaches, each once, and no plane that gemmi finds absent.
  - Cases marked "same": each form of the list is one point-group form; a
    crystal comes out, and the face file, the viewer files and the run log
    are byte for byte those of the crystal built from the form lines of the
    list alone (the editor run on the list drops every other line), which
    is what the list held before it carried every plane of a form.

KEEP_DIR, when given, keeps the job folders there.
"""
import itertools
import math
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import gemmi
except ImportError:
    sys.exit("python3-gemmi is needed for this test (apt-get install python3-gemmi)")

# name, space-group number, cell, whether the crystal equals the one of the
# form lines alone.
CASES = [
    ("tetragonal", 83, (10.0, 10.0, 7.0, 90.0, 90.0, 90.0), False),        # P4/m
    ("trigonal", 147, (10.0, 10.0, 7.0, 90.0, 90.0, 120.0), False),       # P-3
    ("hexagonal", 175, (9.0, 9.0, 3.0, 90.0, 90.0, 120.0), False),        # P6/m
    # Pm-3: the first pair of forms of one spacing, {210} and {120}, needs
    # more places than kest's list has, so the list ends complete before it.
    ("cubic", 200, (10.0, 10.0, 10.0, 90.0, 90.0, 90.0), False),
    ("right_beta", 10, (5.0, 6.0, 7.0, 90.0, 90.0, 90.0), False),         # P2/m, beta 90.00
    ("equal_edges", 2, (6.0, 6.0, 7.5, 80.0, 80.0, 105.0), False),        # P-1, a = b
    ("right_beta_21c", 14, (7.0, 8.0, 9.0, 90.0, 90.0, 90.0), False),     # P21/c, beta 90.00
    ("aspirin", 14, (11.72066, 6.32756, 11.39155, 90.0, 94.2729, 90.0), True),
    ("monoclinic", 14, (5.0, 6.0, 7.0, 90.0, 100.0, 90.0), True),         # P21/c
    ("prism", 11, (6.0, 7.0, 8.0, 90.0, 103.0, 90.0), True),              # P21/m
    ("orthorhombic", 61, (8.0, 10.0, 12.0, 90.0, 90.0, 90.0), True),      # Pbca
    ("pnma", 62, (7.0, 9.0, 11.0, 90.0, 90.0, 90.0), True),               # Pnma
    ("acentric", 19, (6.0, 7.0, 9.0, 90.0, 90.0, 90.0), True),            # P212121
    ("triclinic", 2, (6.0, 7.0, 8.0, 80.0, 85.0, 95.0), True),            # P-1
]

STRUCTURE = """TITL {name}
CELL 0.71069 {a:.5f} {b:.5f} {c:.5f} {al:.4f} {be:.4f} {ga:.4f}
REM SG {number}
LATT 1
SFAC C
UNIT 4
FVAR 1.0
C1      1   0.10000   0.20000   0.30000 11. .05
HKLF 4
"""

# The editor run on pli_face.lst before the crystal is built: it keeps the
# form lines (those that begin h k l and end there).
FORM_LINES_ONLY = """#!/bin/sh
awk 'NF <= 3' "$1" > "$1.form" && mv "$1.form" "$1"
"""


def habsym(group):
    """The point group of `group` on Miller indices, identity first: the
    transposed rotation of every operation, once each."""
    mats = []
    for op in group.operations().sym_ops:
        m = tuple(op.rot[j][i] // gemmi.Op.DEN for i in range(3) for j in range(3))
        if m not in mats:
            mats.append(m)
    inv = tuple(-v for v in mats[0])
    if group.is_centrosymmetric() and inv not in mats:
        mats.append(inv)
    lines = [" %d  %s" % (len(mats), group.hm)]
    for m in mats:
        lines.append(" ")
        for r in range(3):
            lines.append("".join("%4d" % v for v in m[3 * r:3 * r + 3]))
    return "\n".join(lines) + "\n"


def plane_list(log):
    """The planes of the run log's list after the symmetry step."""
    lines = log.split("\n")
    start = next(i for i, t in enumerate(lines) if "PLANE List after SYMMOPS" in t)
    planes = []
    for t in lines[start + 2:]:
        if not t.strip():
            break
        planes.append((int(t[0:4]), int(t[4:8]), int(t[8:12])))
    return planes


def run_job(exe_src, root, name, number, cell, editor=None):
    exe = os.path.join(root, "exe")
    job = os.path.join(root, name)
    os.makedirs(os.path.join(exe, "pelvan"))
    os.makedirs(job)
    for f in ("kest", "vupl", "SPG_A.LST", "htypcon.dat"):
        shutil.copy(os.path.join(exe_src, f), exe)
    if editor:
        with open(os.path.join(exe, "pfe32"), "w") as f:
            f.write(editor)
        os.chmod(os.path.join(exe, "pfe32"), 0o755)
    with open(os.path.join(exe, "pelvan", "dir1.def"), "w") as f:
        f.write(job + "\n")
    a, b, c, al, be, ga = cell
    with open(os.path.join(job, name + ".INS"), "w") as f:
        f.write(STRUCTURE.format(name=name, a=a, b=b, c=c, al=al, be=be, ga=ga, number=number))
    with open(os.path.join(job, "HABSYM.LST"), "w") as f:
        f.write(habsym(gemmi.find_spacegroup_by_number(number)))
    env = dict(os.environ, VORFAX_HOME=exe)
    done = subprocess.run([os.path.join(exe_src, "vorfax"), name, "1"], cwd=job, env=env,
                          input="Calc.BFDH Xtal\nQuavel\nclose\n", capture_output=True,
                          text=True, timeout=600)
    return done, job


def read(path):
    with open(path, "rb") as f:
        return f.read()


def lower_orders(hkl):
    g = math.gcd(*hkl)
    return [tuple(v // n for v in hkl) for n in range(1, g + 1) if g % n == 0]


def check_planes(name, number, cell, planes, errors):
    group = gemmi.find_spacegroup_by_number(number)
    ops = group.operations()
    uc = gemmi.UnitCell(*cell)
    listed = set(planes)
    if len(listed) != len(planes):
        errors.append("%s: a plane stands twice in the list" % name)
    for p in listed:
        if ops.is_systematically_absent(list(p)):
            errors.append("%s: absent plane %s reaches the crystal" % (name, p))
    dmin = min(uc.calculate_d(list(p)) for p in listed)
    # |h| <= a / d for any cell, so these ranges hold every plane of d >= dmin.
    bound = [int(e / dmin) + 1 for e in cell[:3]]
    for hkl in itertools.product(*(range(-m, m + 1) for m in bound)):
        if hkl == (0, 0, 0) or ops.is_systematically_absent(list(hkl)):
            continue
        if uc.calculate_d(list(hkl)) < dmin * (1 - 1e-5):
            continue
        if not any(o in listed for o in lower_orders(hkl)):
            errors.append("%s: allowed plane %s (d = %.4f, smallest %.4f) is missing"
                          % (name, hkl, uc.calculate_d(list(hkl)), dmin))


def main():
    exe_src = os.path.abspath(sys.argv[1])
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    errors = []
    root = tempfile.mkdtemp(prefix="bfdh_planes_")
    try:
        for name, number, cell, same in CASES:
            whole_root = os.path.join(root, name, "whole")
            done, job = run_job(exe_src, whole_root, name, number, cell)
            if done.returncode != 0:
                errors.append("%s: vorfax status %d\n%s" % (name, done.returncode, done.stdout))
                continue
            log = read(os.path.join(job, "VORFAX.LOG")).decode("latin-1")
            check_planes(name, number, cell, plane_list(log), errors)
            if not same:
                continue
            if not read(os.path.join(job, name + ".TGL")):
                errors.append("%s: no crystal came out" % name)
            forms_root = os.path.join(root, name, "forms")
            done, forms_job = run_job(exe_src, forms_root, name, number, cell, FORM_LINES_ONLY)
            for f in ["haten.dat", "VORFAX.LOG"] + [name + e for e in (".AGL", ".BGL", ".TGL", ".NGL")]:
                if read(os.path.join(job, f)) != read(os.path.join(forms_job, f)):
                    errors.append("%s: %s differs from the crystal of the form lines alone"
                                  % (name, f))
    finally:
        if keep:
            shutil.copytree(root, keep, dirs_exist_ok=True)
        shutil.rmtree(root)
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
