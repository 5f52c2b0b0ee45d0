#!/usr/bin/python3
"""Hydrogen atoms, the CIF's own coordinates and partly occupied sites in
the contacts that refuse a cell.

  pack_cell_hydrogen_contacts.py ROOT

Made-up crystals, judged by pack_cell_contacts.py's judge (its own
expansion of the CIF with gemmi's operations and its own neighbour search):

- A hydrate whose water H comes 1.35 A from the H of the water across a
  centre of symmetry, and a chloromethane whose methyl H comes 1.40 A from
  its image, are crystals: they pack with the atoms of the judge's
  expansion, and a note names the pair. The same H...H contact between two
  H atoms of C-H groups (no water, hydroxyl or methyl H) is refused, the
  refusal naming hydrogen placement beside the misfit of the symmetry; so
  is a water H within bonding distance (0.95 A) of its image's, and a
  water or methyl laid on its image (as a wrong origin lays it), the
  refusal naming the O...O or C...H contact though the H...H contact is
  the closest.
- A methanol whose hydroxyl H the CIF places 0.55 A from its O packs: the
  H is bonded to the O (one fragment in p1p.ins) and a note says so. The
  same H placed 0.55 A from an image of the O (by -x,-y,-z) is refused as
  a misfit and hydrogen placement.
- Two heavy atoms that the CIF's own coordinates place closer than any bond
  are refused naming those coordinates, not the symmetry.
- Sites with their occupancies (cell_atoms' `occupancies`, as the packer
  is given those of the sites it keeps): a half-occupied site on its own
  image, two half-occupied positions of one atom, and a C-H of 0.98 A whose
  H lies nearer to a half-occupied H are refused naming disorder and the
  sites with their occupancies; the C-H pair is called within bonding
  distance, not "not bonded". Full sites keep the words they always had.
"""
import os
import sys
import tempfile

import gemmi
import numpy as np

import pack_cell_contacts as judge
import pack_cell_symmetry as known

PACKER = judge.PACKER
MISFIT = judge.MISFIT
OWN = judge.OWN_COORDINATES
NOT_BONDED = "not bonded"
# Cubic cells, edge in angstrom, with the sites given in angstrom.
EDGE = 10.0


def cif_text(name, setting, sites, occupancies=False):
    """A CIF of a cube of EDGE A in `setting`, its sites (label, element,
    x, y, z in A[, occupancy])."""
    columns = ["_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
               "_atom_site_fract_y", "_atom_site_fract_z"]
    if occupancies:
        columns.append("_atom_site_occupancy")
    rows = [" ".join([label, element, *(f"{c / EDGE:.6f}" for c in xyz), *map(str, rest)])
            for label, element, *xyz_rest in sites
            for xyz, rest in [(xyz_rest[:3], xyz_rest[3:])]]
    return "\n".join([f"data_{name}", *(f"_cell_length_{a} {EDGE}" for a in "abc"),
                      *(f"_cell_angle_{a} 90" for a in ("alpha", "beta", "gamma")),
                      f"_space_group_name_H-M_alt '{setting}'", "loop_", *columns,
                      *rows]) + "\n"


def towards(start, direction, distance):
    """The point `distance` A from `start` along `direction`."""
    d = np.array(direction, dtype=float)
    return tuple(np.array(start) + distance * d / np.linalg.norm(d))


# The centre of symmetry the contacts are made across (P -1's at 1/2,1/2,1/2).
CENTRE = np.array([EDGE / 2] * 3)


def water_hydrate():
    """Water and an ammonia beside it; one water H 0.675 A from the centre,
    so 1.35 A from its image."""
    h1 = tuple(CENTRE + [0.675, 0, 0])
    o = towards(h1, (0.625, 0.6, 0.0), 0.85)
    h2 = towards(o, (0.2, 0.1, 1.0), 0.85)
    n = towards(o, (0.3, 1.0, -0.3), 2.9)
    return [("O1W", "O", *o), ("H1W", "H", *h1), ("H2W", "H", *h2), ("N1", "N", *n),
            ("H1N", "H", *towards(n, (1, 0.2, 0), 1.0)), ("H2N", "H", *towards(n, (0, 1, 0.2), 1.0)),
            ("H3N", "H", *towards(n, (0.2, 0, 1), 1.0))]


def chloromethane(hydrogens=3):
    """A chloromethane, or a C-H of a chain (C-C-Cl with one H) where
    `hydrogens` is 1: the H 0.70 A from the centre, 1.40 A from its image."""
    h1 = tuple(CENTRE + [0.7, 0, 0])
    c = towards(h1, (1, 0, 0), 1.09)
    cl = towards(c, (0.34, 0.94, 0), 1.78)
    if hydrogens == 3:
        rest = [("H2", "H", *towards(c, (0.34, -0.47, 0.82), 1.09)),
                ("H3", "H", *towards(c, (0.34, -0.47, -0.82), 1.09))]
    else:
        rest = [("C2", "C", *towards(c, (0.34, -0.47, 0.82), 1.53))]
    return [("C1", "C", *c), ("Cl1", "Cl", *cl), ("H1", "H", *h1), *rest]


def methanol(beside_image=False):
    """A methanol whose hydroxyl H lies 0.55 A from its O, or (beside_image)
    0.55 A from the O's image by -x,-y,-z."""
    o = tuple(CENTRE + [1.6, 0.4, 0.3])
    c = towards(o, (1, 0.3, 0.2), 1.43)
    h = towards(o, (-0.3, 1.0, 0.1), 0.55)
    if beside_image:
        h = tuple(2 * CENTRE - np.array(h))
    return [("O1", "O", *o), ("C1", "C", *c), ("H1", "H", *h),
            ("H2", "H", *towards(c, (1, -0.6, 0.5), 0.98)),
            ("H3", "H", *towards(c, (0.4, 0.3, -1), 0.98)),
            ("H4", "H", *towards(c, (0.4, 0.9, 0.9), 0.98))]


def water_within_bonding_distance():
    """A water whose H lies 0.95 A from the H of its image: within bonding
    distance (0.31 + 0.31 + 0.4 A), which would join the two molecules."""
    h1 = tuple(CENTRE + [0.475, 0, 0])
    o = towards(h1, (0.2, 1, 0), 0.85)
    return [("O1W", "O", *o), ("H1W", "H", *h1), ("H2W", "H", *towards(o, (0.3, 0.3, 1), 0.85))]


def water_on_its_image():
    """A water laid on its image, as a wrong origin lays it: H...H 1.03 A
    (0.43 of the van der Waals sum), O...O 1.99 A (0.65 of it)."""
    h1 = tuple(CENTRE + [0.45, 0.25, 0])
    o = towards(h1, (0, 0, 1), 0.85)
    return [("O1W", "O", *o), ("H1W", "H", *h1), ("H2W", "H", *towards(o, (0.6, 0.3, 0.74), 0.85))]


def methyl_on_its_image():
    """A chloromethane laid on its image: H...H 1.12 A, C...C 2.20 A, the H
    1.47 A from the other C."""
    h1 = tuple(CENTRE + [0.5, 0.25, 0])
    c = towards(h1, (0, 0, 1), 0.95)
    return [("C1", "C", *c), ("Cl1", "Cl", *towards(c, (0.3, 0.3, 0.9), 1.78)),
            ("H1", "H", *h1), ("H2", "H", *towards(c, (0.94, -0.3, 0.2), 0.95)),
            ("H3", "H", *towards(c, (-0.6, 0.8, 0.2), 0.95))]


def two_positions():
    """A C-Cl whose C is given twice, 0.6 A apart (two positions of a
    disordered atom, each with full occupancy in the CIF)."""
    c = tuple(CENTRE + [1.5, 0.5, 0.2])
    return [("C1", "C", *c), ("C1B", "C", *towards(c, (0, 0, 1), 0.6)),
            ("Cl1", "Cl", *towards(c, (1, 0, 0), 1.78))]


# CIFs packed whole: name, setting, sites, whether the judge's crystal,
# the words the note (packed) or the refusal says, words it must not say.
CASES = [
    ("hydrate", "P -1", water_hydrate(), True, ["H1W (x,y,z)", "H1W (-x,-y,-z)", "1.35 A",
                                                 "hydrogen placement"], []),
    ("methyl", "P -1", chloromethane(), True, ["H1 (x,y,z)", "H1 (-x,-y,-z)", "1.40 A",
                                               "hydrogen placement"], []),
    ("C-H of a chain", "P -1", chloromethane(1), False,
     ["H1 (x,y,z)", "H1 (-x,-y,-z)", "1.40 A", MISFIT, "hydrogen placement: H1"], []),
    ("water H within bonding distance", "P -1", water_within_bonding_distance(), False,
     ["H1W (x,y,z)", "H1W (-x,-y,-z)", "0.95 A", "within bonding distance, but H1W lies nearer "
      "to O1W", MISFIT, "hydrogen placement: H1W"], []),
    ("water on its image", "P -1", water_on_its_image(), False,
     ["O1W (x,y,z)", "O1W (-x,-y,-z)", "1.99 A", "van der Waals", MISFIT], ["H1W"]),
    ("methyl on its image", "P -1", methyl_on_its_image(), False,
     ["C1 (", "H1 (", "(-x,-y,-z)", "1.47 A", "van der Waals", MISFIT,
      "hydrogen placement: H1"], []),
    ("hydroxyl H at 0.55 A", "P -1", methanol(), True,
     ["H1 lies 0.55 A from O1", "the CIF's own coordinates", "kept as its bond to O1"], []),
    ("hydroxyl H at 0.55 A of an image", "P -1", methanol(True), False,
     ["O1 (", "H1 (", "(-x,-y,-z)", "0.55 A", "closer than any bond", MISFIT,
      "hydrogen placement: H1"], [OWN]),
    ("an atom given twice", "P -1", two_positions(), False,
     ["C1 (x,y,z)", "C1B (x,y,z)", "0.60 A", "closer than any bond", OWN,
      "two positions of a disordered atom"], [MISFIT]),
]


def fragment_of(p1p, cell, element, position):
    """The fragment number of the atom of p1p.ins at the position."""
    o = known.orth(cell)
    for name, *xyz, fragment in p1p.atoms:
        if name.startswith(element) and \
                np.linalg.norm(o @ ((np.array(xyz) - position + 0.5) % 1.0 - 0.5)) < 0.002:
            return fragment
    return None


def check_case(name, setting, sites, crystal, words, unsaid, folder):
    faults = []
    cif = os.path.join(folder, "made.cif")
    with open(cif, "w") as f:
        f.write(cif_text("made", setting, sites))
    structure, elements, fract = judge.expansion(cif, setting)
    found, _ = judge.misfits(structure.cell, elements, fract,
                             judge.given_sites(cif, setting, fract))
    if (not found) != crystal:
        return [f"{name}: the judge finds {found or 'a crystal'}"]
    with tempfile.TemporaryDirectory() as out:
        r = judge.Packed(cif, out)
        status, stdout, refusal = r.returncode, r.stdout, r.stderr
        said = stdout if crystal else refusal
        if status != (0 if crystal else 1) or (not crystal and os.listdir(out)):
            faults.append(f"{name}: status {status} {stdout!r} {refusal!r}")
        faults += [f"{name}: does not say {w!r}: {said!r}" for w in words if w not in said]
        faults += [f"{name}: says {w!r}: {said!r}" for w in unsaid if w in said]
        if crystal and status == 0:
            p1p = known.Shelx(os.path.join(out, "p1p.ins"))
            cell = [EDGE] * 3 + [90.0] * 3
            wrong = known.same_sites(p1p.positions(), list(zip(elements, fract)), cell)
            if wrong:
                faults.append(f"{name}: p1p.ins is not the judge's expansion: {wrong}")
            # Every H lies in the fragment of the atom it is bonded to.
            for label, element, *xyz in sites:
                if element == "H":
                    parent = min((s for s in sites if s[1] != "H"),
                                 key=lambda s: np.linalg.norm(np.subtract(s[2:5], xyz)))
                    h = fragment_of(p1p, cell, "H", np.array(xyz) / EDGE % 1.0)
                    other = fragment_of(p1p, cell, parent[1], np.array(parent[2:5]) / EDGE % 1.0)
                    if h is None or h != other:
                        faults.append(f"{name}: {label} in fragment {h}, {parent[0]} in {other}")
    return faults


def occupancy_atoms(sites, setting, occupancies):
    """The packer's atoms of the sites (label, element, x, y, z in A) with
    their occupancies."""
    cell = gemmi.UnitCell(EDGE, EDGE, EDGE, 90, 90, 90)
    return PACKER.cell_atoms([s[0] for s in sites], [s[1] for s in sites],
                             [[c / EDGE for c in s[2:5]] for s in sites],
                             list(gemmi.SpaceGroup(setting).operations()),
                             cell.orthogonalization_matrix.tolist(), occupancies=occupancies)


def on_its_image():
    """A C of a Cl-C group 0.3 A from the centre: 0.6 A from its image."""
    c = tuple(CENTRE + [0.3, 0, 0])
    return [("C9", "C", *c), ("Cl9", "Cl", *towards(c, (1, 0.2, 0), 1.78))]


def c_h_beside_half_h():
    """A CH3 group of C-Cl whose H1 has a second, half-occupied position
    H1B 0.62 A away, nearer to H1 than the C is."""
    c = tuple(CENTRE + [1.0, 0.5, 0.0])
    h1 = towards(c, (-0.34, 0.94, 0), 0.98)
    return [("C1", "C", *c), ("Cl1", "Cl", *towards(c, (1, 0, 0), 1.78)),
            ("H1", "H", *h1), ("H1B", "H", *towards(h1, (-1, 0, 0.3), 0.62)),
            ("H2", "H", *towards(c, (-0.34, -0.47, 0.82), 0.98)),
            ("H3", "H", *towards(c, (-0.34, -0.47, -0.82), 0.98))]


# Sites with occupancies: name, setting, sites, occupancies, the words the
# refusal says, words it must not say.
OCCUPANCY_CASES = [
    ("half a site on its image", "P -1", on_its_image(), [0.5, 1.0],
     ["C9 (x,y,z)", "C9 (-x,-y,-z)", "0.60 A", MISFIT, "disorder: site C9 (occupancy 0.5)"],
     []),
    ("the same, full", "P -1", on_its_image(), None,
     [f"closer than any bond: {MISFIT}, or the CIF holds two positions of a disordered atom "
      f"(keep one)"], ["disorder:"]),
    ("two half positions", "P -1", two_positions(), [0.5, 0.5, 1.0],
     [OWN, "disorder: sites C1 (occupancy 0.5) and C1B (occupancy 0.5)"], [MISFIT]),
    ("C-H beside a half H", "P 1", c_h_beside_half_h(), [1, 1, 0.5, 0.5, 1, 1],
     ["0.98 A", "within bonding distance, but H1", "lies nearer to H1", "(0.62 A)",
      "disorder: sites H1 (occupancy 0.5) and H1B (occupancy 0.5)"], [NOT_BONDED]),
]


def check_occupancies(folder):
    faults = []
    for name, setting, sites, occupancies, words, unsaid in OCCUPANCY_CASES:
        cif = os.path.join(folder, "occupancy.cif")
        with open(cif, "w") as f:
            f.write(cif_text("occupancy", setting, sites))
        structure, elements, fract = judge.expansion(cif, setting)
        found, _ = judge.misfits(structure.cell, elements, fract)
        if not found:
            faults.append(f"{name}: the judge finds a crystal")
        atoms = occupancy_atoms(sites, setting, occupancies)
        if len(atoms.positions) != len(elements):
            faults.append(f"{name}: {len(atoms.positions)} atoms, the judge {len(elements)}")
        try:
            PACKER.checked_bonds(atoms, structure.cell.orthogonalization_matrix.tolist())
            faults.append(f"{name}: not refused")
            continue
        except PACKER.Refused as e:
            said = str(e)
        faults += [f"{name}: does not say {w!r}: {said!r}" for w in words if w not in said]
        faults += [f"{name}: says {w!r}: {said!r}" for w in unsaid if w in said]
    return faults


def main():
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        for case in CASES:
            faults += check_case(*case, folder)
        faults += check_occupancies(folder)
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
