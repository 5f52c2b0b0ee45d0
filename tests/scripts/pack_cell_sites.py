#!/usr/bin/python3
"""The cell packer and the atom sites of CIFs as journals hold them.

  pack_cell_sites.py ROOT

Each made-up CIF here is judged by the test's own expansion of the ordered
model it expects (gemmi's operations of the setting, images closer than
0.05 A one atom) and a neighbour search of the test's own (no two atoms of
that model closer than 0.7 of their covalent sum): p1p.ins holds those
atoms, element for element and place for place, and the note on standard
output names every site left out.

- Disorder groups: a toluene in two orientations (groups 1 and 2, 0.6/0.4,
  0.4/0.6, 0.5/0.5) keeps the group of higher occupancy, the lower number
  on a tie; a toluene on an inversion centre given once, in group -1 or in
  no group at occupancy 0.5, keeps the image of x,y,z; two sites without
  groups closer than a bond (R -3, C9 0.156 and C9' 0.178 on all 18
  positions) keep the one of higher occupancy. The formula check takes
  the CIF's occupancy-weighted content and formulas with fractional
  counts, commas, '*' and factors.
- A site on an inversion centre with occupancy 0.5 (the old convention)
  is full; a site shared by Al and Ca keeps the element of higher
  occupancy (the first listed on a tie), naming both.
- Dummy sites (calc flag dum) are left out, named; an A-centred cell
  turned primitive, and a rhombohedral one turned to hexagonal axes,
  check Z scaled by the volume; labels without type
  symbols (HOh1, Hw11) are read as the formula's H.
- A '?' or '.' where a number is needed is refused naming the item; a
  formula that holds more than the sites says so and how to go on, and
  sites that lack whole moieties of the formula (solvent taken out) pack,
  naming them; more H than the formula is named as hydrogen placement;
  two orientations given without groups are refused, asking for them; a
  formula refusal names the partly occupied sites as disorder.
"""
import importlib.util
import math
import os
import subprocess
import sys
import tempfile

import gemmi
import numpy as np

ROOT = os.path.abspath(sys.argv[1])
PACK = os.path.join(ROOT, "scripts", "pack_cell.py")
HERE = os.path.join(ROOT, "tests", "scripts")


def sibling(name):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, f"{name}.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# The p1p.ins reader and the neighbour search of the other tests.
atom_lines = sibling("pack_cell_input").atom_lines
neighbours = sibling("pack_cell_contacts").neighbours

SHORTEST_BOND = 0.7
SHORTEST_METAL_BOND = 0.5
SAME_ATOM = 0.05


def run(cif, folder):
    return subprocess.run(["/usr/bin/python3", PACK, cif, folder, "job"], cwd=folder,
                          capture_output=True, text=True, timeout=600)


class Site:
    """A site of a made-up CIF: label, element, fractional coordinates,
    occupancy, disorder group ('.' for none); `ops` the operations whose
    images the expected ordered model holds (None: all, [] left out)."""

    def __init__(self, label, element, xyz, occ=1.0, group=".", ops=None, flag="d"):
        self.label, self.element, self.xyz = label, element, xyz
        self.occ, self.group, self.ops, self.flag = occ, group, ops, flag


def cif_text(name, cell, symmetry, sites, extra=(), columns=("type", "occ", "group", "flag")):
    """A CIF of the sites; `symmetry` an H-M symbol; `extra` further lines."""
    lines = [f"data_{name}"]
    lines += [f"_cell_{item} {value}" for item, value in zip(
        ("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"), cell)]
    lines += [f"_symmetry_space_group_name_H-M '{symmetry}'", *extra, "loop_",
              "_atom_site_label"]
    names = {"type": "_atom_site_type_symbol", "occ": "_atom_site_occupancy",
             "group": "_atom_site_disorder_group", "flag": "_atom_site_calc_flag"}
    lines += [names[c] for c in columns if c == "type"]
    lines += ["_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"]
    lines += [names[c] for c in columns if c != "type"]
    for s in sites:
        values = {"type": s.element, "occ": f"{s.occ}", "group": s.group, "flag": s.flag}
        row = [s.label] + [values[c] for c in columns if c == "type"]
        row += [f"{x:.6f}" if isinstance(x, float) else str(x) for x in s.xyz]
        row += [values[c] for c in columns if c != "type"]
        lines.append(" ".join(row))
    return "\n".join(lines) + "\n"


def fract_of(cell, cart):
    return list(np.linalg.solve(orth_matrix(cell), np.array(cart)))


def orth_matrix(cell):
    return np.array(gemmi.UnitCell(*cell).orthogonalization_matrix.tolist())


def toluene(cell, centre, turn, names, occ, group, ops=None):
    """The seven C sites of a toluene (ring of 1.39 A, methyl 1.51 A out)
    in the xy plane about `centre` (A), the methyl at angle `turn`."""
    sites = []
    for k in range(7):
        r, a = (1.39, turn + 60 * k) if k < 6 else (2.90, turn)
        cart = [centre[0] + r * math.cos(math.radians(a)),
                centre[1] + r * math.sin(math.radians(a)), centre[2]]
        sites.append(Site(f"C{k + 1}{names}", "C", fract_of(cell, cart), occ, group, ops))
    return sites


def carbon_dioxide(cell, centre, name, occ_c=1.0):
    """The three sites of CO2 along x about `centre` (A)."""
    return [Site(f"C{name}", "C", fract_of(cell, centre), occ_c),
            Site(f"O{name}a", "O", fract_of(cell, [centre[0] + 1.16, *centre[1:]])),
            Site(f"O{name}b", "O", fract_of(cell, [centre[0] - 1.16, *centre[1:]]))]


def expected_model(cell, setting, sites):
    """The judge: elements and fractional positions of the ordered model the
    test expects, each site's images under gemmi's operations of the
    setting (those its `ops` names), closer ones than 0.05 A one atom; and
    the pairs of that model closer than any bond (a fixture fault)."""
    orth = orth_matrix(cell)
    elements, fract = [], []
    for s in sites:
        for op in gemmi.SpaceGroup(setting).operations():
            if s.ops is not None and gemmi.Op(op.triplet()).triplet() not in s.ops:
                continue
            p = np.array(op.apply_to_xyz(list(s.xyz))) % 1.0
            if all(np.linalg.norm(orth @ ((p - q + 0.5) % 1.0 - 0.5)) >= SAME_ATOM for q in fract):
                elements.append(s.element)
                fract.append(p)
    fract = np.array(fract)
    kind = [gemmi.Element(e) for e in elements]
    bad = [(elements[i], elements[j], d) for i, j, _, d in neighbours(gemmi.UnitCell(*cell),
                                                                        fract, 3.0)
           if d < (SHORTEST_METAL_BOND if kind[i].is_metal and kind[j].is_metal else
                   SHORTEST_BOND) * (kind[i].covalent_r + kind[j].covalent_r)]
    return elements, fract, bad


def matched(cell, elements, fract, p1p):
    """What differs between the expected atoms and those of p1p.ins (as
    printed, taken into the cell): one atom written for each expected."""
    orth = orth_matrix(cell)
    found = [(e, np.array([float(x), float(y), float(z)]) % 1.0)
             for _, e, x, y, z, _ in atom_lines(p1p)]
    left = list(range(len(found)))
    for e, p in zip(elements, fract):
        hit = next((i for i in left if found[i][0] == e and np.linalg.norm(
            orth @ ((found[i][1] - p + 0.5) % 1.0 - 0.5)) < 0.01), None)
        if hit is None:
            return f"no {e} at {np.round(p, 4)}"
        left.remove(hit)
    return f"{len(left)} atoms more ({[found[i][0] for i in left]})" if left else None


# ----------------------------------------------------------------- the cases

CUBE = (12, 12, 12, 90, 90, 90)
HOST = carbon_dioxide(CUBE, [3.0, 8.0, 9.0], "h1")


def groups_case(first, second, kept, formula):
    """P -1: a toluene on a general position in two orientations 30 degrees
    apart (ring atoms 0.72 A from each other), groups 1 and 2."""
    one = toluene(CUBE, [3.0, 3.0, 3.0], 0, "A", first, "1", None if kept == 1 else [])
    two = toluene(CUBE, [3.0, 3.0, 3.0], 210, "B", second, "2", None if kept == 2 else [])
    left = [s.label for s in (two if kept == 1 else one)]
    return (f"groups {first}/{second}", CUBE, "P -1", HOST + one + two,
            ["_cell_formula_units_Z 2", f"_chemical_formula_sum '{formula}'"], left)


def inversion_case(group):
    """P -1: a toluene centred on the inversion centre at 1/2,1/2,1/2, given
    once at occupancy 0.5: its image under -x,-y,-z is the other
    orientation (the ring on itself, the methyl beside C4)."""
    sites = toluene(CUBE, [6.0, 6.0, 6.0], 0, "", 0.5, group, ["x,y,z"])
    return (f"toluene about an inversion centre, group {group}", CUBE, "P -1", HOST + sites,
            ["_cell_formula_units_Z 2", "_chemical_formula_sum 'C O2, 0.5(C7)'"],
            [", ".join(s.label for s in sites) + " under -x,-y,-z"])


HEXAGONAL = (15, 15, 10, 90, 90, 120)


def rhombohedral_case(formula):
    """R -3 on hexagonal axes: C9 (0.156) and C9' (0.178) 0.5 A apart on
    every one of 18 positions, no groups; O1 full."""
    return (f"R -3 two partial sites, formula {formula}", HEXAGONAL, "R -3:H",
            [Site("O1", "O", (0.30, 0.05, 0.30)),
             Site("C9", "C", (0.10, 0.20, 0.10), 0.156, ops=[]),
             Site("C9'", "C", (0.10 + 0.5 / 15, 0.20, 0.10), 0.178)],
            ["_cell_formula_units_Z 18", f"_chemical_formula_sum '{formula}'"], ["C9 "])


TEN = (10, 10, 10, 90, 90, 90)


def old_convention_case(formula):
    """P -1: CO2 with its C on the inversion centre at occupancy 0.5 (the old
    convention: full), and a water O of occupancy 0.5 with no other site
    near (kept in both images); the formula counts one water."""
    sites = carbon_dioxide(TEN, [0.0, 0.0, 0.0], "1", 0.5)[:2] + [
        Site("O2w", "O", (0.5, 0.5, 0.25), 0.5)]
    return (f"old convention, formula {formula}", TEN, "P -1", sites,
            ["_cell_formula_units_Z 1", f"_chemical_formula_sum '{formula}'"], [])


def shared_case(al, ca, kept):
    """P -1: Al and Ca on one site, with an O 1.9 A away."""
    sites = [Site("Al1", "Al", (0.25, 0.25, 0.25), al, ops=None if kept == "Al" else []),
             Site("Ca1", "Ca", (0.25, 0.25, 0.25), ca, ops=None if kept == "Ca" else []),
             Site("O1", "O", (0.25 + 1.9 / 10, 0.25, 0.25))]
    return (f"shared site Al {al} Ca {ca}", TEN, "P -1", sites,
            ["_cell_formula_units_Z 2", f"_chemical_formula_sum 'Al{al} Ca{ca} O'"],
            ["Ca1" if kept == "Al" else "Al1"])


def dummy_case():
    """P -1: CO2 beside a ring centroid in open space and a dummy metal
    0.69 A from its C."""
    sites = carbon_dioxide(TEN, [3.0, 3.0, 3.0], "1") + [
        Site("Cg1", "X", (0.7, 0.7, 0.2), ops=[], flag="dum"),
        Site("M1", "X", (0.369, 0.3, 0.3), ops=[], flag="dum")]
    return ("dummy sites", TEN, "P -1", sites,
            ["_cell_formula_units_Z 2", "_chemical_formula_sum 'C O2'"], ["Cg1", "M1"])


CASES = [
    groups_case(0.6, 0.4, 1, "C8 O2"),
    groups_case(0.4, 0.6, 2, "C O2, C7"),
    groups_case(0.5, 0.5, 1, "C O2 * C7"),
    inversion_case("-1"),
    inversion_case("."),
    rhombohedral_case("C0.33 O"),
    rhombohedral_case("O, 0.334(C)"),
    old_convention_case("C O2, H2 O"),
    old_convention_case("C O3"),
    shared_case(0.6, 0.4, "Al"),
    shared_case(0.5, 0.5, "Al"),
    shared_case(0.3, 0.7, "Ca"),
    dummy_case(),
]


def check_case(case, folder):
    name, cell, setting, sites, extra, left = case
    elements, fract, bad = expected_model(cell, setting, sites)
    if bad:
        return [f"{name}: the fixture's own model has {bad[:3]}"]
    cif = os.path.join(folder, "case.cif")
    with open(cif, "w") as f:
        f.write(cif_text("case", cell, setting, sites, extra))
    with tempfile.TemporaryDirectory() as out:
        r = run(cif, out)
        if r.returncode != 0:
            return [f"{name}: status {r.returncode}: {r.stderr.strip()}"]
        faults = []
        differs = matched(cell, elements, fract, os.path.join(out, "p1p.ins"))
        if differs:
            faults.append(f"{name}: {differs}; {r.stdout.strip()}")
        notes = r.stdout.splitlines()[:-1]
        missing = [label for label in left if not any(label in line for line in notes)]
        if missing or (notes and not left):
            faults.append(f"{name}: the notes {notes} should name {left}")
    return faults


def check_centred(folder):
    """A -1 with Z = 2 (CO2 on the inversion centres 0,0,0 and 0,1/2,1/2)
    is packed as P -1 at half the volume, with one CO2; R -3 c on
    rhombohedral axes with its Z as the hexagonal cell of three times the
    volume."""
    cell = (11.6, 8, 9, 80, 85, 75)
    sites = [Site("C1", "C", (0.0, 0.0, 0.0)), Site("O1", "O", (0.1, 0.0, 0.0))]
    elements, _, bad = expected_model(cell, "A -1", sites)
    faults = [f"A -1: the fixture's own model has {bad}"] if bad else []
    cif = os.path.join(folder, "centred.cif")
    with open(cif, "w") as f:
        f.write(cif_text("centred", cell, "A -1", sites,
                         ["_cell_formula_units_Z 2", "_chemical_formula_sum 'C O2'"]))
    with tempfile.TemporaryDirectory() as out:
        r = run(cif, out)
        found = [] if r.returncode else sorted(
            e for _, e, *_ in atom_lines(os.path.join(out, "p1p.ins")))
        if found != sorted(elements)[::2] or "space group 2" not in r.stdout:
            faults.append(f"A -1: {found} for half of {sorted(elements)}: status "
                          f"{r.returncode} {r.stdout!r} {r.stderr!r}")
    # s-triazine on rhombohedral axes with the Z of that cell (2): the
    # hexagonal cell packed holds three times its atoms.
    rhombohedral = os.path.join(HERE, "s-triazine-rhombohedral.cif")
    structure = gemmi.read_small_structure(rhombohedral)
    sites = [Site(s.label, s.element.name, (s.fract.x, s.fract.y, s.fract.z))
             for s in structure.sites]
    c = structure.cell
    elements, _, _ = expected_model((c.a, c.b, c.c, c.alpha, c.beta, c.gamma), "R -3 c:R", sites)
    with open(rhombohedral) as f:
        text = f.read().replace("loop_", "_cell_formula_units_Z 2\n"
                                "_chemical_formula_sum 'C3 H3 N3'\nloop_", 1)
    cif = os.path.join(folder, "rhombohedral.cif")
    with open(cif, "w") as f:
        f.write(text)
    with tempfile.TemporaryDirectory() as out:
        r = run(cif, out)
        if r.returncode != 0 or f"{3 * len(elements)} atoms" not in r.stdout:
            faults.append(f"R -3 c:R with Z 2: {len(elements)} atoms in its cell, "
                          f"status {r.returncode} {r.stdout!r} {r.stderr!r}")
    return faults


def check_labels(folder):
    """A hydrate whose water H are labelled HOh1 and Hw11 without type
    symbols packs as with type symbols H; without a formula the labels read
    as holmium and as no element are named."""
    sites = carbon_dioxide(TEN, [3.0, 3.0, 3.0], "1") + [
        Site("O1w", "O", fract_of(TEN, [7.0, 2.0, 7.0])),
        Site("HOh1", "H", fract_of(TEN, [7.96, 2.0, 7.0])),
        Site("Hw11", "H", fract_of(TEN, [6.76, 2.93, 7.0]))]
    elements, fract, bad = expected_model(TEN, "P -1", sites)
    faults = [f"labels: the fixture's own model has {bad}"] if bad else []
    formula = ["_cell_formula_units_Z 2", "_chemical_formula_sum 'C O2, H2 O'"]
    for extra in (formula, []):
        cif = os.path.join(folder, "labels.cif")
        with open(cif, "w") as f:
            f.write(cif_text("labels", TEN, "P -1", sites, extra, columns=("occ", "group")))
        with tempfile.TemporaryDirectory() as out:
            r = run(cif, out)
            if extra:
                differs = r.returncode or matched(TEN, elements, fract,
                                                  os.path.join(out, "p1p.ins"))
                if differs or "HOh1 H, Hw11 H" not in r.stdout:
                    faults.append(f"labels: {differs} {r.stdout!r} {r.stderr!r}")
            elif not all(text in r.stderr for text in ("HOh1 Ho", "Hw11 X")):
                faults.append(f"labels without formula: {r.stderr!r}")
    return faults


def check_refusals(folder):
    """'?' or '.' where a number is needed, and a formula of more than the
    sites: one line naming the item (or the cause and the cure), status 1,
    no traceback, nothing written."""
    co2 = carbon_dioxide(TEN, [3.0, 3.0, 3.0], "1")
    text = cif_text("co2", TEN, "P -1", co2, ["_cell_formula_units_Z 2",
                                              "_chemical_formula_sum 'C O2'"])
    cases = [
        (text.replace("_cell_length_a 10", "_cell_length_a ?"), ["_cell_length_a", "'?'"]),
        (text.replace("_cell_angle_beta 90", "_cell_angle_beta ."), ["_cell_angle_beta"]),
        (text.replace("0.300000 0.300000 1.0", "0.300000 ? 1.0"),
         ["_atom_site_fract_z", "C1"]),
        (text.replace("0.300000 1.0 . d", "0.300000 ? . d"), ["_atom_site_occupancy", "C1"]),
        (text.replace("'C O2'", "'C3 O2'"),
         ["formula holds more than the sites", "SQUEEZE", "remove _chemical_formula_sum"]),
        (text.replace("'C O2'", "'C O2 H2'") + "H1 H 0.3 0.4 0.3 1.0 . d\n"
         "H2 H 0.3 0.2 0.3 1.0 . d\nH3 H 0.3 0.3 0.4 1.0 . d\n", ["hydrogen placement"]),
    ]
    # Two orientations of a toluene at 0.5 given without groups: one part
    # that no group divides.
    _, cell, setting, sites, extra, _ = groups_case(0.5, 0.5, 1, "C8 O2")
    for site in sites:
        site.group = "."
    cases.append((cif_text("ungrouped", cell, setting, sites, extra),
                  ["_atom_site_disorder_group", "C1A"]))
    # The same with groups and a formula the cell does not hold: the
    # refusal names the partly occupied sites.
    _, cell, setting, sites, extra, _ = groups_case(0.6, 0.4, 1, "C9 O2")
    cases.append((cif_text("grouped", cell, setting, sites, extra),
                  ["partly occupied sites (disorder)", "C1A", "C1B"]))
    faults = []
    for cif_body, named in cases:
        cif = os.path.join(folder, "refused.cif")
        with open(cif, "w") as f:
            f.write(cif_body)
        with tempfile.TemporaryDirectory() as out:
            r = run(cif, out)
            lines = r.stderr.splitlines()
            if r.returncode != 1 or len(lines) != 1 or os.listdir(out) or \
                    not all(t in lines[0] for t in named):
                faults.append(f"refusal naming {named}: status {r.returncode} {r.stdout!r} "
                              f"{r.stderr!r}")
    return faults


def check_solvent(folder):
    """A CIF whose sites hold the formula units but for whole moieties of
    the formula (solvent taken out by SQUEEZE) packs, naming them."""
    faults = []
    for formula, named in (("C O2, 2(C6 H6)", "2(C6 H6)"), ("C6 H6 * C O2", "C6 H6")):
        cif = os.path.join(folder, "squeezed.cif")
        with open(cif, "w") as f:
            f.write(cif_text("squeezed", TEN, "P -1", carbon_dioxide(TEN, [3.0, 3.0, 3.0], "1"),
                             ["_cell_formula_units_Z 2", f"_chemical_formula_sum '{formula}'"]))
        with tempfile.TemporaryDirectory() as out:
            r = run(cif, out)
            if r.returncode or f"without {named}:" not in r.stdout or "SQUEEZE" not in r.stdout:
                faults.append(f"solvent left out, {formula}: status {r.returncode} {r.stdout!r} "
                              f"{r.stderr!r}")
    return faults


def main():
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        for case in CASES:
            faults += check_case(case, folder)
        faults += check_centred(folder)
        faults += check_labels(folder)
        faults += check_refusals(folder)
        faults += check_solvent(folder)
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
