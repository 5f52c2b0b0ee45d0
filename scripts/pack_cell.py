#!/usr/bin/python3
"""Packs one unit cell of a molecular crystal from a small-molecule CIF.

    scripts/pack_cell.py CIF FOLDER JOB
    scripts/pack_cell.py -h | --help      shows this text

writes into FOLDER, a folder that exists
  p1p.ins    every atom of the cell once, grouped into whole molecules, each
             molecule with its fragment number (1, 2, ...) and placed so that
             its centroid lies inside the cell (fractional coordinates
             0 <= x, y, z < 1): slabcomposer's input;
  JOB.INS    the structure file of the job: the cell (wavelength first), the
             space-group line "REM SG <number>" and the first molecule.

Atoms are named per element through the whole cell (C1, C2, ..., H1, ...),
molecule by molecule, so every molecule lists its atoms in the same order.
Needs Debian's python3-gemmi (scripts/install-deps.sh pack).
"""
import itertools
import math
import os
import sys

# The command line is answered before gemmi is needed: the usage shows also
# where gemmi is missing.
if __name__ == '__main__':
    if sys.argv[1:] in (['-h'], ['--help']):
        sys.stdout.write(__doc__)
        sys.exit(0)
    if len(sys.argv) != 4:
        sys.exit(__doc__)

try:
    import gemmi
except ImportError:
    sys.exit("pack_cell.py needs Debian's python3-gemmi: bash scripts/install-deps.sh pack")

# Two sites closer than this (angstrom) are one atom.
SAME_SITE = 0.05
# Two atoms are bonded when closer than the sum of their covalent radii and this.
BOND_SLACK = 0.4
# A centroid within this of a cell edge (fractional) lies on it: the mean of
# coordinates such as 0.1387, 0 and -0.1387 (a molecule on a special
# position) comes out a rounding error below 0, which must not move the
# molecule by a whole cell to 1.
ON_EDGE = 1e-9
# Covalent radius of an element that has none in gemmi's table.
DEFAULT_RADIUS = 0.8
WAVELENGTH = "0.71073"


def symmetry_of(cif_path):
    """The symmetry operations of the CIF (its operation loop, else the
    space-group number's operations) and the space-group number."""
    block = gemmi.cif.read(cif_path).sole_block()
    xyz = (list(block.find_values('_symmetry_equiv_pos_as_xyz'))
           or list(block.find_values('_space_group_symop_operation_xyz')))
    number = (block.find_value('_symmetry_Int_Tables_number')
              or block.find_value('_space_group_IT_number'))
    if xyz:
        ops = [gemmi.Op(gemmi.cif.as_string(x)) for x in xyz]
        group = gemmi.find_spacegroup_by_ops(gemmi.GroupOps(ops))
        return ops, group.number if group else int(number or 1)
    group = gemmi.SpaceGroup(int(number)) if number else gemmi.SpaceGroup(1)
    return list(group.operations()), group.number


def cartesian(orth, v):
    return [sum(orth[r][k] * v[k] for k in range(3)) for r in range(3)]


def length(orth, v):
    return math.sqrt(sum(c * c for c in cartesian(orth, v)))


def cell_atoms(structure, ops, orth):
    """Every symmetry image of every site once, inside the cell (0 <= x < 1):
    lists of fractional positions and of element symbols."""
    positions, elements = [], []
    for site in structure.sites:
        for op in ops:
            p = [c % 1.0 for c in op.apply_to_xyz([site.fract.x, site.fract.y, site.fract.z])]
            if not any(length(orth, [((a - b) + 0.5) % 1.0 - 0.5 for a, b in zip(p, q)]) < SAME_SITE
                       for q in positions):
                positions.append(p)
                elements.append(site.element.name)
    return positions, elements


def bonds(positions, elements, orth):
    """For each atom its bonded partners, each with the cell shift that takes
    the partner next to it."""
    radius = [gemmi.Element(e).covalent_r or DEFAULT_RADIUS for e in elements]
    partners = [[] for _ in positions]
    for i, j in itertools.combinations(range(len(positions)), 2):
        for shift in itertools.product((-1, 0, 1), repeat=3):
            d = [positions[j][k] + shift[k] - positions[i][k] for k in range(3)]
            if length(orth, d) < radius[i] + radius[j] + BOND_SLACK:
                partners[i].append((j, shift))
                partners[j].append((i, tuple(-s for s in shift)))
    return partners


def molecules(positions, partners):
    """Whole molecules: each atom's fragment number and its position next to
    its bonded neighbours."""
    placed, fragment = [None] * len(positions), [0] * len(positions)
    count = 0
    for start in range(len(positions)):
        if placed[start] is not None:
            continue
        count += 1
        placed[start], fragment[start] = list(positions[start]), count
        stack = [start]
        while stack:
            i = stack.pop()
            for j, shift in partners[i]:
                if placed[j] is None:
                    placed[j] = [positions[j][k] + shift[k] + (placed[i][k] - positions[i][k])
                                 for k in range(3)]
                    fragment[j] = count
                    stack.append(j)
    return placed, fragment, count


def centre_in_cell(placed, fragment, count):
    """Moves each molecule by whole cells so that its centroid lies in the
    cell, 0 <= x < 1 (a centroid on a cell edge at 0)."""
    for f in range(1, count + 1):
        members = [i for i in range(len(placed)) if fragment[i] == f]
        shift = [-math.floor(sum(placed[i][k] for i in members) / len(members) + ON_EDGE)
                 for k in range(3)]
        for i in members:
            placed[i] = [placed[i][k] + shift[k] for k in range(3)]


def atom_lines(placed, elements, fragment, sfac):
    """The atom lines, molecule by molecule, with their fragment numbers."""
    order = sorted(range(len(placed)), key=lambda i: (fragment[i], i))
    seen = {}
    lines = []
    for i in order:
        e = elements[i]
        seen[e] = seen.get(e, 0) + 1
        name = f"{e}{seen[e]}"[:4]
        x, y, z = placed[i]
        lines.append((fragment[i], f"{name:<4}{sfac[e]:5d}{x:10.5f}{y:10.5f}{z:10.5f}"
                                   f"  11.00000   0.05000   0 {fragment[i]:3d}"))
    return lines


def pack(cif_path, folder, job):
    structure = gemmi.read_small_structure(cif_path)
    cell = structure.cell
    ops, number = symmetry_of(cif_path)
    orth = cell.orthogonalization_matrix.tolist()
    positions, elements = cell_atoms(structure, ops, orth)
    placed, fragment, count = molecules(positions, bonds(positions, elements, orth))
    centre_in_cell(placed, fragment, count)

    kinds = sorted(set(elements))
    sfac = {e: k + 1 for k, e in enumerate(kinds)}
    cell_line = (f"CELL {WAVELENGTH} {cell.a:9.4f} {cell.b:9.4f} {cell.c:9.4f} "
                 f"{cell.alpha:8.3f} {cell.beta:8.3f} {cell.gamma:8.3f}")
    sfac_fvar = ["SFAC " + " ".join(kinds), "FVAR 1.0"]
    atoms = atom_lines(placed, elements, fragment, sfac)

    with open(f"{folder}/p1p.ins", "w") as f:
        f.write("\n".join(["TITL packed cell", cell_line, "LATT -1", *sfac_fvar,
                           *(line for _, line in atoms), "HKLF 4"]) + "\n")
    with open(f"{folder}/{job}.INS", "w") as f:
        f.write("\n".join([f"TITL {job}", cell_line, f"REM SG {number}", *sfac_fvar,
                           *(line for frag, line in atoms if frag == 1), "HKLF 4"]) + "\n")
    print(f"{len(placed)} atoms, {count} molecules, space group {number}")


if __name__ == '__main__':
    cif_path, folder, job = sys.argv[1:4]
    # Refused before the CIF is read: a folder that is not there is a
    # mistyped name, and nothing should be written.
    if not os.path.isdir(folder):
        sys.exit(f"pack_cell.py: {folder}: no such folder")
    try:
        pack(cif_path, folder, job)
    except OSError as e:
        sys.exit(f"pack_cell.py: {e.filename}: {e.strerror}" if e.filename
                 else f"pack_cell.py: {e}")
