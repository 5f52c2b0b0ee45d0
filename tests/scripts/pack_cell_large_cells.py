#!/usr/bin/python3
"""The cell packer's neighbour search, and a large cell packed whole.

  pack_cell_large_cells.py ROOT

- The packer's `close_pairs` (a k-d tree) lists the same pairs, in the same
  order (atom i, atom j > i, the cell shift in the order -1, 0, 1 of a, b,
  c), as an exhaustive search over every pair and each of the 27 shifts: on
  a P 1 cell of 672 aspirin atoms, on quartz (a cell edge of 4.9 A, below
  the reach) and on a cell of edges near 2.5 A, where an atom's own images
  and several images of one partner lie within reach, under every shift.
- A P 1 cell of 1512 atoms (3 x 3 x 2 cells of aspirin) packs into 72
  molecules of 21 atoms, each C9 H8 O4 with the distances of the unit
  cell's molecule 1, its centroid in the cell, and p1p.ins holds every atom
  of gemmi's expansion once. A cell of at least the packer's threshold of
  atoms tells each step on standard error (the threshold set to 84, 1512
  and 1513 here), a smaller one nothing.
"""
import contextlib
import importlib.util
import io
import itertools
import os
import sys
import tempfile

import gemmi
import numpy as np

ROOT = os.path.abspath(sys.argv[1])
PACK = os.path.join(ROOT, "scripts", "pack_cell.py")
ASPIRIN = os.path.join(ROOT, "examples", "aspirin_QEV", "aspirin-form-I.cif")
QUARTZ = os.path.join(ROOT, "tests", "scripts", "quartz-P3221.cif")
SHIFTS = list(itertools.product((-1, 0, 1), repeat=3))


def load_packer():
    spec = importlib.util.spec_from_file_location("pack_cell", PACK)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


PACKER = load_packer()


def expansion(path, setting, copies=(1, 1, 1)):
    """The cell, elements and fractional positions of gemmi's expansion of
    the CIF under `setting`, repeated `copies` times along a, b, c (a P 1
    cell as large)."""
    structure = gemmi.read_small_structure(path)
    structure.spacegroup_hm = gemmi.SpaceGroup(setting).xhm()
    structure.setup_cell_images()
    sites = structure.get_all_unit_cell_sites()
    c = structure.cell
    cell = gemmi.UnitCell(c.a * copies[0], c.b * copies[1], c.c * copies[2],
                          c.alpha, c.beta, c.gamma)
    elements, fract = [], []
    for n in itertools.product(*(range(k) for k in copies)):
        for s in sites:
            elements.append(s.element.name)
            fract.append([(f % 1.0 + n[k]) / copies[k]
                          for k, f in enumerate((s.fract.x, s.fract.y, s.fract.z))])
    return cell, elements, fract


def exhaustive_pairs(fract, cell, reach):
    """Every pair i < j closer than `reach`, j moved by one of the 27
    shifts, as (i, j, shift), in the order of i, j and the shift."""
    orth = np.array(cell.orthogonalization_matrix.tolist())
    f = np.array(fract)
    pairs = []
    for i in range(len(f)):
        for s, shift in enumerate(SHIFTS):
            distance = np.linalg.norm((f[i + 1:] + shift - f[i]) @ orth.T, axis=1)
            pairs += [(i, i + 1 + j, s) for j in np.nonzero(distance < reach)[0]]
    return [(i, j, SHIFTS[s]) for i, j, s in sorted(pairs)]


def check_search():
    faults = []
    small = gemmi.UnitCell(2.5, 2.6, 2.7, 80, 95, 105)
    small_atoms = [[0.1, 0.1, 0.1], [0.5, 0.15, 0.1], [0.9, 0.9, 0.9], [0.2, 0.5, 0.5]]
    cases = [("aspirin 2 x 2 x 2", *expansion(ASPIRIN, "P 1 21/c 1", (2, 2, 2)), 3.0),
             ("quartz", *expansion(QUARTZ, "P 32 2 1"), 5.0),
             ("a cell of 2.5 A edges", small, ["C"] * 4, small_atoms, 6.0)]
    for name, cell, _, fract, reach in cases:
        orth = cell.orthogonalization_matrix.tolist()
        found = [(i, j, tuple(s)) for i, j, s, _ in PACKER.close_pairs(fract, orth, reach)]
        wanted = exhaustive_pairs(fract, cell, reach)
        if name.startswith("a cell") and len({s for _, _, s in wanted}) != 27:
            faults.append(f"{name}: not every shift is taken by a pair within reach")
        if found != wanted or not wanted:
            first = next((k for k, (a, b) in enumerate(zip(found, wanted)) if a != b),
                         min(len(found), len(wanted)))
            faults.append(f"{name}: {len(found)} pairs found, {len(wanted)} wanted; the first "
                          f"that differs, number {first}: {found[first:first + 1]} against "
                          f"{wanted[first:first + 1]}")
    return faults


def write_p1_cif(path, cell, elements, fract):
    rows = [f"{e}{k + 1} {e} {x:.6f} {y:.6f} {z:.6f}"
            for k, (e, (x, y, z)) in enumerate(zip(elements, fract))]
    with open(path, "w") as f:
        f.write("\n".join(["data_large", f"_cell_length_a {cell.a:.5f}",
                           f"_cell_length_b {cell.b:.5f}", f"_cell_length_c {cell.c:.5f}",
                           f"_cell_angle_alpha {cell.alpha:.5f}",
                           f"_cell_angle_beta {cell.beta:.5f}",
                           f"_cell_angle_gamma {cell.gamma:.5f}",
                           "_space_group_name_H-M_alt 'P 1'", "loop_", "_atom_site_label",
                           "_atom_site_type_symbol", "_atom_site_fract_x",
                           "_atom_site_fract_y", "_atom_site_fract_z", *rows]) + "\n")


def fragments(p1p):
    """The molecules of p1p.ins: fragment -> [(element, fractional position)]."""
    found, atoms = {}, False
    with open(p1p) as f:
        for line in f:
            fields = line.split()
            if fields[0] == "FVAR":
                atoms = True
            elif fields[0] == "HKLF":
                atoms = False
            elif atoms:
                element = fields[0].rstrip("0123456789")
                found.setdefault(int(fields[8]), []).append(
                    (element, np.array([float(x) for x in fields[2:5]])))
    return found


def distances(atoms, orth):
    cart = [orth @ p for _, p in atoms]
    return sorted(np.linalg.norm(a - b) for a, b in itertools.combinations(cart, 2))


def pack(cif, out, progress_from=None):
    """What packing the CIF prints on standard output and standard error,
    the cells that tell their steps starting at `progress_from` atoms."""
    printed, told = io.StringIO(), io.StringIO()
    threshold = PACKER.PROGRESS_ATOMS
    PACKER.PROGRESS_ATOMS = progress_from or threshold
    try:
        with contextlib.redirect_stdout(printed), contextlib.redirect_stderr(told):
            PACKER.pack(cif, out, "job")
    finally:
        PACKER.PROGRESS_ATOMS = threshold
    return printed.getvalue(), told.getvalue()


# The steps a large cell tells on standard error.
PROGRESS = "".join(f"pack_cell.py: 1512 atoms: {step}\n"
                   for step in ("the images of the sites", "bonds and contacts", "molecules"))


def check_large_cell():
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        small = os.path.join(folder, "small")
        os.mkdir(small)
        _, told = pack(ASPIRIN, small, 84)
        if told != PROGRESS.replace("1512", "84"):
            faults.append(f"84 atoms, steps told from 84 on: {told!r}")
        unit = gemmi.UnitCell(*[float(x) for x in open(os.path.join(small, "p1p.ins"))
                                .read().split("CELL")[1].split()[1:7]])
        reference = distances(fragments(os.path.join(small, "p1p.ins"))[1],
                              np.array(unit.orthogonalization_matrix.tolist()))

        cell, elements, fract = expansion(ASPIRIN, "P 1 21/c 1", (3, 3, 2))
        cif = os.path.join(folder, "large.cif")
        write_p1_cif(cif, cell, elements, fract)
        out = os.path.join(folder, "large")
        os.mkdir(out)
        printed, told = pack(cif, out)
        if printed != "1512 atoms, 72 molecules, space group 1\n" or told:
            return faults + [f"1512 atoms: {printed!r} {told!r}"]
        _, told = pack(cif, out, 1512)
        if told != PROGRESS:
            faults.append(f"1512 atoms, steps told from 1512 on: {told!r}")
        _, told = pack(cif, out, 1513)
        if told:
            faults.append(f"1512 atoms, steps told from 1513 on: {told!r}")
        orth = np.array(cell.orthogonalization_matrix.tolist())
        molecules = fragments(os.path.join(out, "p1p.ins"))
        for number, atoms in sorted(molecules.items()):
            kinds = sorted(e for e, _ in atoms)
            centroid = sum(p for _, p in atoms) / len(atoms)
            if kinds != sorted("C" * 9 + "H" * 8 + "O" * 4) or \
                    not np.allclose(distances(atoms, orth), reference, atol=2e-3) or \
                    not all(0.0 <= x < 1.0 for x in centroid):
                faults.append(f"1512 atoms: molecule {number} is {kinds}, centroid {centroid}")
                break
        written = [(e, p % 1.0) for atoms in molecules.values() for e, p in atoms]
        unmatched = [k for k, (e, p) in enumerate(zip(elements, np.array(fract)))
                     if not any(e == w and np.linalg.norm(orth @ ((p - q + 0.5) % 1.0 - 0.5))
                                < 2e-3 for w, q in written)]
        if len(molecules) != 72 or unmatched:
            faults.append(f"1512 atoms: {len(molecules)} molecules, {len(unmatched)} atoms of "
                          f"gemmi's expansion not written")
    return faults


def main():
    faults = check_search() + check_large_cell()
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
