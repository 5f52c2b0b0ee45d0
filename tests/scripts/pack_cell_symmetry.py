#!/usr/bin/python3
"""The cell packer and the symmetry a CIF gives.

  pack_cell_symmetry.py ROOT

- A structure in a setting other than its group's standard one (naphthalene
  in P 1 21/a 1 and in P 1 21/n 1, formamide in P b n m, s-triazine on
  rhombohedral axes) is written in the standard setting, and the output
  says so. Checked against gemmi and the operations of the CIF's setting,
  not against the packer's arithmetic: the cell written is the CIF's
  lattice on the axes the REM line of JOB.INS names; every atom of
  p1p.ins, taken back to the CIF's axes, is an image of a CIF site under
  the CIF's operations, every image is there, and as often as the cell
  written holds cells of the CIF (three for rhombohedral axes); the
  operations of "REM SG <n>" turn the first molecule of JOB.INS into the
  whole of p1p.ins; every face bfdh_list.py lists for JOB.INS is allowed by
  the CIF's operations in the CIF's axes, and the first has the largest
  spacing gemmi allows there (7.27 A for naphthalene, (0 0 1) of
  P 1 21/a 1; the cell left as it was made (1 0 0) of 6.91 A the first).
- Alpha-sulfur (F d d d, origin choice 2) packs into 16 rings of 8 atoms
  whether the CIF gives the operations by a loop, the Hall symbol or the
  H-M symbol with ":2"; the number alone (origin choice 1) lays rings over
  each other and is refused naming the pair; items that disagree are
  refused naming both. Nothing is written on a refusal. Given in origin
  choice 1 throughout, the rings are packed where the CIF puts them.
"""
import fractions
import itertools
import math
import os
import re
import subprocess
import sys
import tempfile

import gemmi
import numpy as np

ROOT = os.path.abspath(sys.argv[1])
PACK = os.path.join(ROOT, "scripts", "pack_cell.py")
BFDH = os.path.join(ROOT, "scripts", "bfdh_list.py")
HERE = os.path.join(ROOT, "tests", "scripts")

def acute(text):
    """The CIF on the axes -a, -b, c: the same operations, beta 180 - beta."""
    def turned(match):
        label, element, x, y, z = match.groups()
        return f"{label} {element} {-float(x):.5f} {-float(y):.5f} {z}"
    text = re.sub(r"^(_cell_angle_beta) (\S+)$", lambda m: f"{m[1]} {180 - float(m[2]):.3f}",
                  text, flags=re.M)
    return re.sub(r"^(\w+) ([A-Z][a-z]?) (\S+) (\S+) (\S+)$", turned, text, flags=re.M)


# CIF, a change made to it first, its setting and the standard one as the
# output names them, the group, the cell written (every cell of the
# naphthalene crystal lands on one: a and c the shortest that keep
# P 1 21/c 1, beta obtuse), the largest spacing (None: the one gemmi
# allows, not known beforehand).
SETTINGS = [
    ("naphthalene-P21a.cif", None, "P 1 21/a 1", "P 1 21/c 1", 14,
     (8.0796, 6.0030, 8.2350, 90.0, 115.904, 90.0), 7.27),
    ("naphthalene-P21a.cif", acute, "P 1 21/a 1", "P 1 21/c 1", 14,
     (8.0796, 6.0030, 8.2350, 90.0, 115.904, 90.0), 7.27),
    ("naphthalene-P21n.cif", None, "P 1 21/n 1", "P 1 21/c 1", 14,
     (8.0796, 6.0030, 8.2350, 90.0, 115.904, 90.0), 7.27),
    ("formamide-Pbnm.cif", None, "P b n m", "P n m a", 62,
     (7.4, 9.6, 6.3, 90.0, 90.0, 90.0), None),
    ("s-triazine-rhombohedral.cif", None, "R -3 c:R", "R -3 c:H", 167,
     (9.647, 9.647, 7.281, 90.0, 90.0, 120.0), None),
]


def run(*args, cwd):
    return subprocess.run(["/usr/bin/python3", *args], cwd=cwd, capture_output=True, text=True,
                          timeout=600)


class Shelx:
    """The CELL values, REM lines and atoms (name, x, y, z, fragment) of a
    file the packer writes."""

    def __init__(self, path):
        self.cell, self.rems, self.atoms = None, [], []
        atoms = False
        with open(path) as f:
            for line in f:
                fields = line.split()
                if fields[0] == "CELL":
                    self.cell = [float(x) for x in fields[2:8]]
                elif fields[0] == "REM":
                    self.rems.append(line.rstrip("\n"))
                elif fields[0] == "FVAR":
                    atoms = True
                elif fields[0] == "HKLF":
                    atoms = False
                elif atoms:
                    self.atoms.append((fields[0], *[float(x) for x in fields[2:5]],
                                       int(fields[8])))

    def positions(self):
        return [(re.match(r"[A-Za-z]+", a[0]).group(), np.array(a[1:4])) for a in self.atoms]


def orth(cell):
    return np.array(gemmi.UnitCell(*cell).orthogonalization_matrix.tolist())


def same_sites(found, wanted, cell, tolerance=0.002):
    """Whether two lists of (element, fractional position) hold the same
    atoms, positions taken modulo whole cells; else what differs."""
    o = orth(cell)
    if len(found) != len(wanted):
        return f"{len(found)} atoms where {len(wanted)} are wanted"
    for element, p in wanted:
        if not any(e == element and np.linalg.norm(o @ ((q - p + 0.5) % 1.0 - 0.5)) < tolerance
                   for e, q in found):
            return f"no {element} at {p}"
    return None


def unique_images(sites, ops, cell):
    """Every image of the sites under the operations once (element,
    fractional position within the cell)."""
    o = orth(cell)
    images = []
    for element, p in sites:
        for op in ops:
            q = np.array(op.apply_to_xyz(list(p))) % 1.0
            if not any(np.linalg.norm(o @ ((q - r + 0.5) % 1.0 - 0.5)) < 0.05 for _, r in images):
                images.append((element, q))
    return images


def axes_from_rem(rems):
    """The new axes in the CIF's (columns of P, (a' b' c') = (a b c) P) from
    the line "REM a'=... b'=... c'=... of the CIF"."""
    line = next((r for r in rems if "a'=" in r), None)
    if line is None:
        return None
    p = np.zeros((3, 3))
    for j, axis in enumerate("abc"):
        text = re.search(axis + r"'=(\S+)", line).group(1)
        for sign, size, old in re.findall(r"([+-]?)([0-9/]*)([abc])", text):
            value = fractions.Fraction(size) if size else 1
            p["abc".index(old), j] = float(-value if sign == "-" else value)
    return p


def metric(cell):
    o = orth(cell)
    return o.T @ o


def allowed_planes(ops, cell, reach=4):
    """Every plane of indices up to `reach` that the operations allow, with
    its spacing."""
    group = gemmi.GroupOps(ops)
    g_star = np.linalg.inv(metric(cell))
    planes = {}
    for hkl in itertools.product(range(-reach, reach + 1), repeat=3):
        if any(hkl) and not group.is_systematically_absent(list(hkl)):
            planes[hkl] = 1.0 / math.sqrt(np.array(hkl) @ g_star @ np.array(hkl))
    return planes


def check_setting(case, folder):
    cif_name, change, given, standard, number, cell_written, largest = case
    cif = os.path.join(HERE, cif_name)
    if change:
        with open(cif) as f:
            text = change(f.read())
        cif_name = f"{cif_name} ({change.__name__})"
        cif = os.path.join(folder, "changed.cif")
        with open(cif, "w") as f:
            f.write(text)
    faults = []
    r = run(PACK, cif, folder, "job", cwd=folder)
    if r.returncode != 0:
        return [f"{cif_name}: status {r.returncode}: {r.stderr}"]
    if given not in r.stdout or standard not in r.stdout:
        faults.append(f"{cif_name}: the output does not name {given} and {standard}: {r.stdout!r}")
    job, p1p = Shelx(os.path.join(folder, "job.INS")), Shelx(os.path.join(folder, "p1p.ins"))
    if job.rems[:1] != [f"REM SG {number}"]:
        faults.append(f"{cif_name}: REM lines {job.rems}")
    if not np.allclose(p1p.cell, cell_written, atol=2e-3) or job.cell != p1p.cell:
        faults.append(f"{cif_name}: cell written {p1p.cell}, {job.cell}, expected {cell_written}")

    # The CIF as gemmi reads it, in its own setting.
    structure = gemmi.read_small_structure(cif)
    cif_cell = [structure.cell.a, structure.cell.b, structure.cell.c, structure.cell.alpha,
                structure.cell.beta, structure.cell.gamma]
    cif_ops = list(gemmi.find_spacegroup_by_name(given).operations())
    sites = [(s.element.name, np.array([s.fract.x, s.fract.y, s.fract.z])) for s in structure.sites]

    p = axes_from_rem(job.rems)
    if p is None:
        faults.append(f"{cif_name}: no REM line names the axes: {job.rems}")
        p = np.identity(3)
    if not np.allclose(p.T @ metric(cif_cell) @ p, metric(p1p.cell), atol=2e-2):
        faults.append(f"{cif_name}: the cell written is not the CIF's lattice on the axes {p}")
    back = [(e, p @ x) for e, x in p1p.positions()]
    images = unique_images(sites, cif_ops, cif_cell)
    wrong = same_sites(unique_images(back, [gemmi.Op("x,y,z")], cif_cell), images, cif_cell)
    cells = round(abs(np.linalg.det(p)))
    if wrong or len(back) != cells * len(images):
        faults.append(f"{cif_name}: p1p.ins taken back to the CIF's axes: {wrong}, "
                      f"{len(back)} atoms for {cells} cells of {len(images)}")

    standard_ops = list(gemmi.find_spacegroup_by_number(number).operations())
    first = [(e, x) for (e, x), a in zip(job.positions(), job.atoms) if a[4] == 1]
    wrong = same_sites(p1p.positions(), unique_images(first, standard_ops, p1p.cell), p1p.cell)
    if wrong:
        faults.append(f"{cif_name}: REM SG {number} on the first molecule of JOB.INS: {wrong}")

    listing = run(BFDH, os.path.join(folder, "job.INS"), cwd=folder)
    planes = [tuple(int(x) for x in line.split()[:3]) for line in listing.stdout.splitlines()
              if line.strip()]
    allowed = allowed_planes(cif_ops, cif_cell)
    g_star = np.linalg.inv(metric(cif_cell))
    for plane in planes:
        # (h' k' l') = (h k l) P, so the CIF's indices are (h' k' l') P^-1.
        hkl = np.array(plane) @ np.linalg.inv(p)
        if not np.allclose(hkl, np.round(hkl)) or \
                gemmi.GroupOps(cif_ops).is_systematically_absent([int(round(x)) for x in hkl]):
            faults.append(f"{cif_name}: ({' '.join(map(str, plane))}) of the list is "
                          f"({' '.join(f'{x:g}' for x in hkl)}) of the CIF, absent there")
    if planes:
        hkl = np.array(planes[0]) @ np.linalg.inv(p)
        d = 1.0 / math.sqrt(hkl @ g_star @ hkl)
        wanted = max(allowed.values())
        if abs(d - wanted) > 1e-3 or (largest and abs(d - largest) > 5e-3):
            faults.append(f"{cif_name}: the first face has d = {d:.3f}, the largest allowed "
                          f"is {wanted:.3f}")
    else:
        faults.append(f"{cif_name}: bfdh_list.py listed nothing: {listing.stderr}")
    return faults


SULFUR = os.path.join(HERE, "sulfur-Fddd.cif")
SULFUR_CELL = [10.4646, 12.866, 24.486, 90.0, 90.0, 90.0]
SYMMETRY_ITEM = re.compile(r"^_(space_group|symmetry)_(name|IT|Int)")


def sulfur_with(items, loop, shift=0.0):
    """The sulfur CIF with its symmetry items replaced by `items` and, where
    `loop` names a setting, that setting's operation loop; its sites moved
    by `shift` along each axis."""
    def moved(match):
        return match[1] + " ".join(f"{float(x) + shift:.5f}" for x in match[2].split())
    with open(SULFUR) as f:
        lines = [re.sub(r"^(S\d S )(.*)$", moved, line) for line in f
                 if not SYMMETRY_ITEM.match(line)]
    head = [line + "\n" for line in items]
    if loop:
        head += ["loop_\n", "_space_group_symop_operation_xyz\n"]
        head += [f"'{op.triplet()}'\n" for op in gemmi.find_spacegroup_by_name(loop).operations()]
    at = next(i for i, line in enumerate(lines) if line.startswith("data_")) + 1
    return "".join(lines[:at] + head + lines[at:])


# Symmetry items, the loop's setting, then for a packed cell None, for a
# refusal the texts its message must hold.
SULFUR_CASES = [
    (["_space_group_name_H-M_alt 'F d d d :2'", "_space_group_IT_number 70"], None, None),
    (["_space_group_name_Hall '-F 2uv 2vw'", "_space_group_IT_number 70"], None, None),
    (["_symmetry_space_group_name_Hall '-F 2uv 2vw'"], None, None),
    (["_space_group_name_H-M_alt 'F d d d S'", "_space_group_name_Hall '-F 2uv 2vw'"], None, None),
    (["_space_group_IT_number 70"], "F d d d:2", None),
    (["_symmetry_space_group_name_H-M 'F d d d'"], "F d d d:2", None),
    (["_space_group_IT_number 70"], None, ["S", "closer than any bond"]),
    (["_symmetry_space_group_name_H-M 'F d d d'"], None, ["S", "closer than any bond"]),
    (["_space_group_name_H-M_alt 'F d d d :1'", "_space_group_name_Hall '-F 2uv 2vw'"], None,
     ["_space_group_name_H-M_alt 'F d d d :1'", "_space_group_name_Hall '-F 2uv 2vw'"]),
    (["_space_group_name_H-M_alt 'F d d d :2'", "_space_group_IT_number 69"], None,
     ["_space_group_IT_number '69'", "_space_group_name_H-M_alt 'F d d d :2'"]),
    (["_space_group_name_H-M_alt 'F d d d :1'"], "F d d d:2",
     ["_space_group_name_H-M_alt 'F d d d :1'", "_space_group_symop_operation_xyz"]),
    (["_space_group_name_Hall '-F 2uv 2vw'"], "F d d d:1",
     ["_space_group_name_Hall '-F 2uv 2vw'", "_space_group_symop_operation_xyz"]),
    (["_space_group_name_H-M_alt 'F d d d S'", "_space_group_IT_number 700"], None,
     ["_space_group_name_H-M_alt 'F d d d S'", "_space_group_IT_number '700'"]),
]


def rings(p1p_path):
    """The molecules of p1p.ins, each as the number of its atoms and the
    number of S-S contacts within it shorter than 2.2 A."""
    cell = Shelx(p1p_path)
    o = orth(cell.cell)
    by_fragment = {}
    for name, x, y, z, fragment in cell.atoms:
        by_fragment.setdefault(fragment, []).append(o @ np.array([x, y, z]))
    return sorted((len(atoms), sum(1 for a, b in itertools.combinations(atoms, 2)
                                   if np.linalg.norm(a - b) < 2.2))
                  for atoms in by_fragment.values())


def check_sulfur(folder):
    faults, reference = [], None
    for items, loop, refusal in SULFUR_CASES:
        what = " + ".join(items) + (f" + loop of {loop}" if loop else "")
        with tempfile.TemporaryDirectory() as out:
            cif = os.path.join(folder, "sulfur.cif")
            with open(cif, "w") as f:
                f.write(sulfur_with(items, loop))
            r = run(PACK, cif, out, "job", cwd=folder)
            if refusal:
                lines = r.stderr.splitlines()
                if r.returncode != 1 or len(lines) != 1 or r.stdout or \
                        not all(text in lines[0] for text in refusal) or os.listdir(out):
                    faults.append(f"{what}: status {r.returncode}, stdout {r.stdout!r}, "
                                  f"stderr {r.stderr!r}, left {os.listdir(out)}")
                continue
            if r.returncode != 0 or "128 atoms, 16 molecules, space group 70" not in r.stdout:
                faults.append(f"{what}: status {r.returncode}, {r.stdout!r} {r.stderr!r}")
                continue
            found = rings(os.path.join(out, "p1p.ins"))
            if found != [(8, 8)] * 16:
                faults.append(f"{what}: molecules (atoms, bonds) {found}")
            atoms = Shelx(os.path.join(out, "p1p.ins")).positions()
            if reference is None:
                reference = atoms
            else:
                wrong = same_sites(atoms, reference, SULFUR_CELL)
                if wrong:
                    faults.append(f"{what}: another cell than the H-M symbol's: {wrong}")
    return faults + check_origin_choice_kept(folder, reference)


def check_origin_choice_kept(folder, reference):
    """The rings in origin choice 1 (sites moved by 1/8, the loop and H-M
    symbol of F d d d :1) are packed where the CIF puts them: the setting
    differs from the standard one only in its origin, which REM SG 70 does
    not fix, so nothing is turned."""
    with tempfile.TemporaryDirectory() as out:
        cif = os.path.join(folder, "sulfur-1.cif")
        with open(cif, "w") as f:
            f.write(sulfur_with(["_space_group_name_H-M_alt 'F d d d :1'"], "F d d d:1", 0.125))
        r = run(PACK, cif, out, "job", cwd=folder)
        if r.returncode != 0 or r.stdout != "128 atoms, 16 molecules, space group 70\n":
            return [f"origin choice 1: status {r.returncode}, {r.stdout!r} {r.stderr!r}"]
        job = Shelx(os.path.join(out, "job.INS"))
        atoms = [(e, x - 0.125) for e, x in Shelx(os.path.join(out, "p1p.ins")).positions()]
        wrong = reference and same_sites(atoms, reference, SULFUR_CELL)
        if wrong or job.rems != ["REM SG 70"] or job.cell != SULFUR_CELL:
            return [f"origin choice 1: {wrong}, {job.rems}, {job.cell}"]
    return []


def main():
    faults = []
    for case in SETTINGS:
        with tempfile.TemporaryDirectory() as folder:
            faults += check_setting(case, folder)
    with tempfile.TemporaryDirectory() as folder:
        faults += check_sulfur(folder)
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
