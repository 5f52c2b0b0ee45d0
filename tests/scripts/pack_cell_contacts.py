#!/usr/bin/python3
"""The cell packer refuses a cell that is no crystal, and names a network.

  pack_cell_contacts.py ROOT

Every structure here is judged by this test on its own, from the images of
the CIF's sites under gemmi's operations of the setting and a neighbour
search written here, not from the packer's arithmetic. A cell is
no crystal where
- two atoms lie closer than 0.7 of the sum of their covalent radii (0.5
  between two metal atoms): closer than any bond, unless one is a hydrogen
  atom that the CIF's own coordinates (its site and the other's as given,
  or an image of the pair) place so close to its nearest atom, not
  hydrogen: that is its bond;
- two atoms that are neither bonded nor bonded to one common atom lie
  closer than 2/3 of the sum of their van der Waals radii, a hydrogen atom
  beside N, O or F excepted (hydrogen bonds), and so are two hydrogen atoms
  beyond bonding distance one of which is bonded to O or is one of three on
  one atom (water, hydroxyl, methyl: their places are the least sure).
  Bonded: closer than the sum of the covalent radii and 0.4 A; a hydrogen
  atom is bonded to its nearest atom only (and to B and metal atoms:
  bridging hydrides);
- the CIF gives Z and the formula sum, and the cell does not hold Z formula
  units (hydrogen atoms may be missing, not more than Z units' worth).

The cases: every right structure of the test fixtures and the example
packs, with all or half of its hydrogen sites too, and so does each moved
by an origin of its group (1/2 along an axis of P -1, P 1 21/c 1 or
P 1 21/a 1; aspirin is given in P -1 too); the same structures with every
site moved by a fraction of the cell that is no origin of the group (1/4
along one axis, 0.05 along each, (0.1, 0.2, 0.3)), and read under a wrong
symbol (the
coordinates of P 1 21/n 1 as P 1 21/c 1, of P 32 2 1 as P 31 2 1, ...),
are packed where the judge finds a crystal and refused otherwise, the
refusal naming the pair (or the formula) and the likely cause (where the
CIF's own coordinates make the contact, those rather than the symmetry).
Every right structure's shortest contacts are printed, to show the room
the rule leaves.

Cells made here pin the hydrogen atoms' part: a strong O-H...O bond packs,
so do an F-H...F bond, a hydride bridging two unbonded metal atoms and one
bridging two unbonded B atoms, and diborane (whose bridging H is also
excused by the B-B bond, through a common atom); an H of one acetylene
within bonding distance of another's C is refused. They pin the bond
limits too: a Mo-Mo quadruple bond (0.68 of the covalent sum) packs, a
Ti-C pair at 0.6 of it (a metal beside a non-metal) is refused.

Alpha-quartz packs with the words "no discrete molecules: atoms bonded to
their own images across the cell"; no molecular crystal gets them.
"""
import contextlib
import importlib.util
import io
import itertools
import os
import re
import subprocess
import sys
import tempfile

import gemmi
import numpy as np

ROOT = os.path.abspath(sys.argv[1])
PACK = os.path.join(ROOT, "scripts", "pack_cell.py")
HERE = os.path.join(ROOT, "tests", "scripts")

CLOSEST_BOND = 0.7
CLOSEST_METAL_BOND = 0.5
BOND_SLACK = 0.4
CLOSEST_CONTACT = 2.0 / 3.0
ACCEPTORS = ("N", "O", "F")
# What the refusal says of each rule of the judge, in the order applied.
RULE_WORDS = [("bond", "closer than any bond"), ("contact", "van der Waals radii"),
              ("formula", "formula units")]
MISFIT = "the symmetry does not fit the coordinates (a wrong origin choice or setting)"
OWN_COORDINATES = "the CIF's own coordinates place these sites so"
NETWORK = "no discrete molecules: atoms bonded to their own images across the cell"

# Each right structure: CIF, its setting as gemmi names it, the settings
# that share its lattice and that it may be read under by mistake, and Z
# with the formula sum, given to the variants where the CIF has none.
STRUCTURES = [
    (os.path.join(ROOT, "examples", "aspirin_QEV", "aspirin-form-I.cif"), "P 1 21/c 1",
     ["P 1 21/n 1", "P 1 21/a 1", "P 1 c 1", "P 1 21 1"], ("4", "C9 H8 O4")),
    (os.path.join(HERE, "naphthalene-P21a.cif"), "P 1 21/a 1", ["P 1 21/c 1", "P 1 21/n 1"],
     ("2", "C10 H8")),
    (os.path.join(HERE, "naphthalene-P21n.cif"), "P 1 21/n 1", ["P 1 21/c 1", "P 1 21/a 1"],
     None),
    (os.path.join(HERE, "formamide-Pbnm.cif"), "P b n m", ["P n m a", "P b n 21"],
     ("8", "C H3 N O")),
    (os.path.join(HERE, "s-triazine.cif"), "R -3 c:H", ["R -3:H", "R 3 c:H", "R -3 m:H"],
     ("6", "C3 H3 N3")),
    (os.path.join(HERE, "sulfur-Fddd.cif"), "F d d d:2", ["F d d d:1", "F d d 2"],
     ("16", "S8")),
    (os.path.join(HERE, "quartz-P3221.cif"), "P 32 2 1", ["P 31 2 1", "P 32 1 2"], None),
]
# Moves by a fraction of the cell that are no origin of these groups.
MOVES = [(0.25, 0, 0), (0, 0.25, 0), (0, 0, 0.25), (0.05, 0.05, 0.05), (0.1, 0.2, 0.3)]
# Origins of P 1 21/c 1 and P 1 21/a 1: the same crystal.
ORIGINS = {"P 1 21/c 1": [(0.5, 0, 0), (0, 0.5, 0.5)], "P 1 21/a 1": [(0, 0, 0.5)],
           "P -1": [(0.5, 0, 0), (0, 0.5, 0), (0, 0, 0.5), (0.5, 0.5, 0.5)]}
SYMMETRY_LINE = re.compile(r"^_(space_group_|symmetry_)(space_group_)?(name|IT|Int)")


def run(*args, cwd):
    return subprocess.run(["/usr/bin/python3", PACK, *args], cwd=cwd, capture_output=True,
                          text=True, timeout=600)


def load_packer():
    """The packer as a module: the many variants are packed in this process
    (a run of the script spends most of its time importing gemmi)."""
    spec = importlib.util.spec_from_file_location("pack_cell", PACK)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


PACKER = load_packer()


class Packed:
    """What one packing gave: status (0 packed, 1 refused), the console text."""

    def __init__(self, cif, out):
        self.returncode, self.stdout, self.stderr = 0, "", ""
        printed = io.StringIO()
        try:
            with contextlib.redirect_stdout(printed):
                PACKER.pack(cif, out, "job")
        except PACKER.Refused as e:
            self.returncode, self.stderr = 1, f"pack_cell.py: {cif}: {e}\n"
        self.stdout = printed.getvalue()


class Cif:
    """The parts of a CIF the judge and the variants need: its text without
    symmetry items or operation loop, the sites, the cell, Z and formula."""

    def __init__(self, path, formula):
        with open(path) as f:
            lines = f.read().splitlines()
        kept, skipping = [], False
        for line in lines:
            tag = line.strip()
            if "_symop_operation_xyz" in tag or "_equiv_pos_" in tag:
                # the operation loop: its header back to loop_, and its rows
                if not skipping:
                    kept.pop()
                skipping = True
                continue
            if skipping and (tag == "loop_" or tag.startswith("_")):
                skipping = False
            if skipping or SYMMETRY_LINE.match(tag):
                continue
            kept.append(line)
        self.text = kept
        if formula:
            self.text = [line for line in kept if not line.startswith("_cell_formula_units_Z")]
            self.text.append(f"_cell_formula_units_Z {formula[0]}")
            self.text.append(f"_chemical_formula_sum '{formula[1]}'")
        structure = gemmi.read_small_structure(path)
        self.cell = structure.cell

    def variant(self, setting, move=(0, 0, 0), hydrogen=1.0):
        """The CIF text under the H-M symbol of `setting` with every site
        moved, keeping this part of the hydrogen sites (the first ones)."""
        out, in_sites, columns = [], False, []
        hydrogen_sites = sum(1 for line in self.text if re.match(r"\s*H\S*\s+H\s|\s*H\s+H", line))
        keep = round(hydrogen * hydrogen_sites)
        for line in self.text:
            fields = line.split()
            if line.strip() == "loop_":
                in_sites, columns = False, []
            elif line.strip().startswith("_atom_site_"):
                columns.append(line.strip())
                in_sites = "_atom_site_fract_x" in columns
            elif in_sites and fields and fields[0][0] not in "_#":
                if fields[columns.index("_atom_site_type_symbol")] == "H":
                    keep -= 1
                    if keep < 0:
                        continue
                at = columns.index("_atom_site_fract_x")
                for k in range(3):
                    fields[at + k] = f"{float(re.sub(r'[(].*', '', fields[at + k])) + move[k]:.6f}"
                line = " ".join(fields)
            out.append(line)
        at = next(i for i, line in enumerate(out) if line.startswith("data_")) + 1
        symbol = gemmi.SpaceGroup(setting)
        name = symbol.hm + (f" :{symbol.ext}" if symbol.ext.strip("\0") else "")
        return "\n".join(out[:at] + [f"_space_group_name_H-M_alt '{name}'"] + out[at:]) + "\n"


def expansion(path, setting):
    """Elements and fractional positions (within the cell) of every atom of
    the cell: each image of each site under gemmi's operations of
    `setting`, images closer than 0.05 A taken as one atom whatever their
    elements (gemmi's own get_all_unit_cell_sites takes images up to 0.4 A
    apart as one, and keeps two elements on one site apart)."""
    structure = gemmi.read_small_structure(path)
    orth = np.array(structure.cell.orthogonalization_matrix.tolist())
    elements, fract = [], []
    for site in structure.sites:
        for op in gemmi.SpaceGroup(setting).operations():
            p = np.array(op.apply_to_xyz([site.fract.x, site.fract.y, site.fract.z])) % 1.0
            if all(np.linalg.norm(orth @ ((p - q + 0.5) % 1.0 - 0.5)) >= 0.05 for q in fract):
                elements.append(site.element.name)
                fract.append(p)
    return structure, elements, np.array(fract)


def neighbours(cell, fract, reach):
    """Every pair (i, j, shift, distance) of atoms closer than `reach`, j
    moved by the whole cells `shift`, each pair once."""
    orth = np.array(cell.orthogonalization_matrix.tolist())
    shifts = np.array(list(itertools.product((-1, 0, 1), repeat=3)))
    pairs = []
    for i in range(len(fract)):
        cart = (fract[None, :, :] + shifts[:, None, :] - fract[i]) @ orth.T
        distance = np.linalg.norm(cart, axis=2)
        for s, j in zip(*np.nonzero(distance < reach)):
            if (j, i) < (i, j) or (i == j and tuple(shifts[s]) <= (0, 0, 0)):
                continue
            pairs.append((i, j, tuple(int(x) for x in shifts[s]), float(distance[s, j])))
    return pairs


def given_sites(path, setting, fract):
    """For each atom of the cell the coordinates the CIF gives its site
    (within the cell): the first site with an image under gemmi's
    operations of `setting` there."""
    structure = gemmi.read_small_structure(path)
    orth = np.array(structure.cell.orthogonalization_matrix.tolist())
    ops = gemmi.SpaceGroup(setting).operations()
    given = []
    for p in fract:
        for site in structure.sites:
            xyz = [site.fract.x, site.fract.y, site.fract.z]
            if any(np.linalg.norm(orth @ ((np.array(op.apply_to_xyz(xyz)) - p + 0.5) % 1.0 - 0.5))
                   < 0.05 for op in ops):
                given.append(np.array(xyz) % 1.0)
                break
    return given


def misfits(cell, elements, fract, given=None):
    """The judge: what makes the cell no crystal (texts), and the shortest
    contact ratios of each kind (for the record). `given` holds each atom's
    site as the CIF gives it (None: no pair is taken for the CIF's own)."""
    orth = np.array(cell.orthogonalization_matrix.tolist())

    def own(i, j, d):
        return given is not None and abs(
            np.linalg.norm(orth @ ((given[i] - given[j] + 0.5) % 1.0 - 0.5)) - d) < 1e-3
    kind = [gemmi.Element(e) for e in elements]
    cov = [k.covalent_r for k in kind]
    vdw = [k.vdw_r for k in kind]
    pairs = neighbours(cell, fract, 6.0)
    faults, record = [], {}
    bonded = {}
    nearest = {}
    for i, j, s, d in pairs:
        for h, other in ((i, j), (j, i)):
            if elements[h] == "H" and d < nearest.get(h, (9, None))[0]:
                nearest[h] = (d, other)
    for i, j, s, d in pairs:
        limit = CLOSEST_METAL_BOND if kind[i].is_metal and kind[j].is_metal else CLOSEST_BOND
        ratio = d / (cov[i] + cov[j])
        record["bond"] = min(record.get("bond", 9), ratio)
        riding = any(elements[h] == "H" and elements[o] != "H" and nearest[h] == (d, o)
                     and own(h, o, d) for h, o in ((i, j), (j, i)))
        if ratio < limit and not riding:
            faults.append(f"bond {elements[i]}{i}-{elements[j]}{j} {d:.2f}")
        elif d < cov[i] + cov[j] + BOND_SLACK:
            bonded.setdefault(i, []).append((j, s, d))
            bonded.setdefault(j, []).append((i, tuple(-x for x in s), d))
    halves = set()
    for i, partners in bonded.items():
        if elements[i] == "H":
            nearest = min(partners, key=lambda p: p[2])
            partners = [p for p in partners
                        if p is nearest or elements[p[0]] == "B" or kind[p[0]].is_metal]
        halves |= {(i, j, s) for j, s, _ in partners}
    links = {(i, j, s) for i, j, s in halves if (j, i, tuple(-x for x in s)) in halves}
    near = {}
    for i, j, s in links:
        near.setdefault(i, []).append((j, s))

    def free(h):
        return elements[h] == "H" and any(
            elements[k] == "O" or sum(elements[m] == "H" for m, _ in near.get(k, [])) >= 3
            for k, _ in near.get(h, []))
    for i, j, s, d in pairs:
        if (i, j, s) in links or any((k, j, tuple(a - b for a, b in zip(s, t))) in links
                                     for k, t in near.get(i, [])):
            continue
        pair = tuple(sorted((elements[i], elements[j])))
        if "H" in pair and (pair[0] in ACCEPTORS or pair[1] in ACCEPTORS):
            continue
        ratio = d / (vdw[i] + vdw[j])
        record["-".join(pair)] = min(record.get("-".join(pair), 9), ratio)
        if pair == ("H", "H") and (free(i) or free(j)) and d >= cov[i] + cov[j] + BOND_SLACK:
            continue
        if ratio < CLOSEST_CONTACT:
            faults.append(f"contact {elements[i]}{i}...{elements[j]}{j} {d:.2f}")
    return faults, record


def formula_misfit(path, elements):
    """The formula units the cell lacks or has beyond Z, where the CIF gives
    Z and the formula sum; hydrogen may be absent."""
    block = gemmi.cif.read(path).sole_block()
    z = block.find_value("_cell_formula_units_Z")
    formula = block.find_value("_chemical_formula_sum")
    if z is None or formula is None:
        return []
    wanted = {e: float(n or 1) * float(z)
              for e, n in re.findall(r"([A-Z][a-z]?)([0-9.]*)", gemmi.cif.as_string(formula))}
    found = {e: elements.count(e) for e in set(elements)}
    if found.get("H", 0) < wanted.get("H", 0):
        found.pop("H", None)
        wanted.pop("H")
    return [] if found == {e: round(n) for e, n in wanted.items()} else [f"formula {found}"]


def p1_cif(name, atoms):
    """A P 1 CIF of a 10 A cube holding `atoms` (element, x, y, z in A)."""
    rows = [f"{e}{k + 1} {e} {x / 10:.5f} {y / 10:.5f} {z / 10:.5f}"
            for k, (e, x, y, z) in enumerate(atoms)]
    return "\n".join([f"data_{name}", "_cell_length_a 10", "_cell_length_b 10",
                      "_cell_length_c 10", "_cell_angle_alpha 90", "_cell_angle_beta 90",
                      "_cell_angle_gamma 90", "loop_", "_atom_site_label",
                      "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
                      "_atom_site_fract_z", *rows]) + "\n"


# Cells made here for the hydrogen atoms' rules: name, CIF, a crystal or not.
HYDROGEN_CASES = [
    # O-H...O at 1.45 A between two water molecules (O...O 2.41 A): a strong
    # hydrogen bond, as crystals have.
    ("water pair", p1_cif("water", [("O", 5, 5, 5), ("H", 5.96, 5, 5), ("H", 4.7, 5.92, 5),
                                    ("O", 7.41, 5, 5), ("H", 7.71, 5.92, 5),
                                    ("H", 7.71, 4.08, 5)]), True),
    # Diborane: each bridging H 1.33 A from both B atoms, a bond to each.
    ("diborane", p1_cif("diborane", [
        ("B", 4.115, 5, 5), ("B", 5.885, 5, 5), ("H", 5, 5.99, 5), ("H", 5, 4.01, 5),
        ("H", 6.462, 5, 6.041), ("H", 6.462, 5, 3.959), ("H", 3.538, 5, 6.041),
        ("H", 3.538, 5, 3.959)]), True),
    # A hydride bridging two titanium atoms 3.7 A apart, not bonded to each
    # other (their other ligands left out).
    ("Ti-H-Ti", p1_cif("hydride", [("Ti", 3.15, 5, 5), ("H", 5, 5, 5), ("Ti", 6.85, 5, 5)]),
     True),
    # F-H...F at 1.60 A between two HF molecules (F...F 2.52 A): F is an
    # acceptor as O and N are.
    ("F-H...F", p1_cif("hf", [("F", 5, 5, 5), ("H", 5.92, 5, 5), ("F", 7.52, 5, 5),
                              ("H", 7.98, 5.797, 5)]), True),
    # A hydride bridging two B atoms 2.6 A apart, not bonded to each other:
    # B bonds its bridging H as a metal does (in diborane the B-B bond
    # excuses the farther B through a common atom even without that).
    ("B-H-B", p1_cif("bhb", [("B", 3.72, 5, 5), ("H", 5, 5, 5), ("B", 6.36, 5, 5)]), True),
    # A Mo-Mo quadruple bond of 2.09 A, 0.68 of the covalent sum: metal
    # atoms come closer than other atoms.
    ("Mo-Mo", p1_cif("mo2", [("Mo", 5, 5, 5), ("Mo", 7.09, 5, 5)]), True),
    # Ti beside C at 0.6 of their covalent sum: the metal limit is for two
    # metal atoms only.
    ("Ti-C", p1_cif("tic", [("Ti", 5, 5, 5), ("C", 6.4, 5, 5)]), False),
    # The H of one acetylene 1.34 A from a C of another, within bonding
    # distance of both molecules: no crystal, although both C...C
    # contacts (2.34 A) would pass.
    ("acetylene on acetylene", p1_cif("ethyne", [
        ("H", 3.34, 5, 5), ("C", 4.4, 5, 5), ("C", 5.6, 5, 5), ("H", 6.66, 5, 5),
        ("C", 7.86, 5, 4.4), ("C", 7.86, 5, 5.6), ("H", 7.86, 5, 3.34), ("H", 7.86, 5, 6.66)]),
     False),
]


def check(name, path, setting, folder, cause=MISFIT):
    """The packer against the judge on one CIF read under `setting`:
    faults, and whether the judge found a crystal. A refusal gives `cause`."""
    structure, elements, fract = expansion(path, setting)
    found, record = misfits(structure.cell, elements, fract,
                            given_sites(path, setting, fract))
    found += formula_misfit(path, elements)
    with tempfile.TemporaryDirectory() as out:
        r = Packed(path, out)
        if not found:
            if r.returncode != 0 or f"{len(elements)} atoms" not in r.stdout:
                return [f"{name}: a crystal, but: status {r.returncode} {r.stdout!r} "
                        f"{r.stderr!r}"], record, True
            return [], record, True
        lines = r.stderr.splitlines()
        # The rules are applied in this order; the refusal says which.
        rule = next(words for kind, words in RULE_WORDS if any(f.startswith(kind) for f in found))
        if r.returncode != 1 or len(lines) != 1 or os.listdir(out) or cause not in lines[0] \
                or rule not in lines[0]:
            return [f"{name}: no crystal ({found[0]}), but: status {r.returncode} "
                    f"{r.stdout!r} {r.stderr!r}"], record, False
        if not (re.search(r"atoms \S+ \(.*\) and \S+ \(.*\)", lines[0]) or "formula" in lines[0]):
            return [f"{name}: the refusal names no pair: {lines[0]}"], record, False
    return [], record, False


def aspirin_in_p_1(folder):
    """Aspirin given in P -1, a subgroup of its group: the sites are the
    images under x,y,z and -x,y+1/2,-z+1/2 of the asymmetric unit, so P -1
    makes the same cell of it."""
    path = STRUCTURES[0][0]
    structure = gemmi.read_small_structure(path)
    rows = []
    for n, triplet in enumerate(("x,y,z", "-x,y+1/2,-z+1/2")):
        for site in structure.sites:
            x, y, z = gemmi.Op(triplet).apply_to_xyz([site.fract.x, site.fract.y, site.fract.z])
            rows.append(f"{site.label}{'ab'[n]} {site.element.name} {x:.6f} {y:.6f} {z:.6f}")
    c = structure.cell
    text = "\n".join(["data_aspirin_P-1", f"_cell_length_a {c.a}", f"_cell_length_b {c.b}",
                      f"_cell_length_c {c.c}", f"_cell_angle_alpha {c.alpha}",
                      f"_cell_angle_beta {c.beta}", f"_cell_angle_gamma {c.gamma}",
                      "_space_group_name_H-M_alt 'P -1'", "loop_", "_atom_site_label",
                      "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
                      "_atom_site_fract_z", *rows]) + "\n"
    made = os.path.join(folder, "aspirin-P-1.cif")
    with open(made, "w") as f:
        f.write(text)
    return (made, "P -1", ["P 1"], ("4", "C9 H8 O4"))


def main():
    faults, judged = [], {True: 0, False: 0}
    with tempfile.TemporaryDirectory() as folder:
        for path, setting, wrong, formula in STRUCTURES + [aspirin_in_p_1(folder)]:
            cif = Cif(path, formula)
            base = os.path.basename(path)
            cases = [(f"{base}", setting, (0, 0, 0), 1.0, True)]
            cases += [(f"{base} moved by {m} (an origin)", setting, m, 1.0, True)
                      for m in ORIGINS.get(setting, [])]
            cases += [(f"{base} moved by {m}", setting, m, 1.0, None) for m in MOVES]
            cases += [(f"{base} read as {w}", w, (0, 0, 0), 1.0, None) for w in wrong]
            if formula and "H" in formula[1]:
                cases += [(f"{base} with {part:.0%} of its hydrogen sites", setting, (0, 0, 0),
                           part, True) for part in (0.0, 0.5)]
            for name, under, move, hydrogen, right in cases:
                variant = os.path.join(folder, "variant.cif")
                with open(variant, "w") as f:
                    f.write(cif.variant(under, move, hydrogen))
                found, record, crystal = check(name, variant, under, folder)
                faults += found
                judged[crystal] += 1
                if right:
                    print(f"{name}: shortest (distance / sum of radii) " +
                          ", ".join(f"{k} {v:.2f}" for k, v in sorted(record.items())))
                    if not crystal:
                        faults.append(f"{name}: a right structure that the judge refuses")
        for name, text, right in HYDROGEN_CASES:
            made = os.path.join(folder, "made.cif")
            with open(made, "w") as f:
                f.write(text)
            # In P 1 every atom is the CIF's own coordinates.
            found, _, crystal = check(name, made, "P 1", folder, OWN_COORDINATES)
            faults += found
            if crystal != right:
                faults.append(f"{name}: the judge finds {'a' if crystal else 'no'} crystal")
    print(f"judged {judged[True]} crystals and {judged[False]} cells that are none")
    faults += check_network()
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


def check_network():
    """Quartz is named a network; aspirin is not."""
    faults = []
    for cif, network in ((os.path.join(HERE, "quartz-P3221.cif"), True),
                         (STRUCTURES[0][0], False)):
        with tempfile.TemporaryDirectory() as out:
            r = run(cif, out, "job", cwd=out)
            if r.returncode != 0 or (NETWORK in r.stdout + r.stderr) != network:
                faults.append(f"{os.path.basename(cif)}: status {r.returncode} {r.stdout!r} "
                              f"{r.stderr!r}")
    return faults


if __name__ == "__main__":
    main()
