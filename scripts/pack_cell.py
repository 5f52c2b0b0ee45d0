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
Names have four characters at most: past C999 and Cl99 the characters
after the symbol count on in base 36 with a letter among them (C00A, C00B,
..., Cl0A, Cl0B, ...; after a one-letter symbol a digit first), so every
atom has a name of its own from which its element is read; a cell with
more atoms of one element than that (12959 of a one-letter element, 1295
of a two-letter one) is refused. D and T keep their symbols and names and
are hydrogen for the bonds.

A CIF of several data blocks (the paper's items in a block of their own,
as journals publish it) is read from the one block that has atom sites.

The symmetry operations come from the CIF's operation loop, else its Hall
symbol, else its full H-M symbol (with ":1", ":2", ":H" or ":R" where the
group has a choice), else its space-group number (the group's first
setting, origin choice 1, rhombohedral groups on the axes the cell shows);
P 1 when the CIF gives none of them. Items that disagree are refused,
naming them; an item gemmi cannot read is passed over with a note.
A structure given in a setting other than its group's standard one
(P 1 21/a 1, P 1 21/n 1, P b n m, R -3 c:R, ...) is turned into the
standard setting before it is packed, so that "REM SG <number>" holds for
the cell and coordinates written; the output says so, and JOB.INS says how
the axes were turned. A monoclinic cell is turned to the shortest a and c
that keep the group's operations, beta obtuse, in the standard setting too
(P 1 21/c 1 given with beta acute or a longer axis), so that every cell of
one crystal gives one; a CIF on that cell is kept as given.
A cell with a contact that no crystal has is refused, naming the two
atoms: the symmetry does not fit the coordinates (a wrong setting or origin
choice). Such are two atoms closer than 0.7 of the sum of their covalent
radii (0.5 for two metal atoms), and two atoms neither bonded nor bonded to
one common atom closer than 2/3 of the sum of their van der Waals radii (an
H beside N, O or F excepted: hydrogen bonds; an H counts as bonded to its
nearest atom only, and to B and metal atoms). So is a cell that does not
hold the _cell_formula_units_Z formula units of _chemical_formula_sum,
where the CIF gives both (hydrogen is not counted where the cell has fewer
H atoms than that). A cell whose atoms are bonded to their own images (a
network solid, such as quartz) is packed with a note that it holds no
discrete molecules. Cells of 10000 atoms and more tell each step on
standard error.
Each file is written under a temporary name in FOLDER and renamed over its
name: a link there is replaced, never written through (a link to a device
or a pipe, such as /dev/null, is written as it is, decided by the file
opened). The two files are put in place as one set, under the journal
.slabcomposer-commit in FOLDER: a run killed while it renames them leaves
the journal, slabcomposer and vorfax's Analyse Faces refuse to start on it,
and the next run of pack_cell.py puts both earlier files back first (and
says so), then removes what killed runs left. A full disk names the file
that did not fit; the earlier files stay.
Needs Debian's python3-gemmi, python3-numpy and python3-scipy
(scripts/install-deps.sh pack).
"""
import collections
import contextlib
import errno
import fcntl
import fractions
import functools
import itertools
import locale
import math
import os
import re
import secrets
import signal
import stat
import string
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
# The neighbour search of the bonds and contacts.
try:
    import numpy as np
    from scipy.spatial import cKDTree
except ImportError:
    sys.exit("pack_cell.py needs Debian's python3-numpy and python3-scipy: "
             "bash scripts/install-deps.sh pack")

# Two sites closer than this (angstrom) are one atom.
SAME_SITE = 0.05
# Two atoms are bonded when closer than the sum of their covalent radii and this.
BOND_SLACK = 0.4
# No bond is shorter than this part of the sum of the two covalent radii
# (triple bonds come to about 0.77 of it, an X-H bond placed by X-ray
# refinement to 0.85): two atoms closer than that are one structure laid
# over another, as a wrong origin choice or setting makes them.
SHORTEST_BOND = 0.7
# The same between two metal atoms, whose quadruple and quintuple bonds come
# to about 0.62 of the sum.
SHORTEST_METAL_BOND = 0.5
# Two atoms neither bonded nor bonded to one common atom are no closer than
# this part of the sum of their van der Waals radii in any crystal (H...H
# of crowded molecules comes to about 0.75 of it, O...O of the strongest
# hydrogen bonds to 0.79); a hydrogen atom beside N, O or F is a hydrogen
# bond and may come closer.
CLOSEST_CONTACT = 2.0 / 3.0
ACCEPTORS = ('N', 'O', 'F')
# What a cell with a contact no crystal has tells of the CIF.
MISFIT = "the symmetry does not fit the coordinates (a wrong origin choice or setting)"
# The words for a "molecule" bonded to its own images.
NETWORK = "no discrete molecules: atoms bonded to their own images across the cell"
# Cells of this many atoms and more tell each step of their packing on
# standard error.
PROGRESS_ATOMS = 10000
# Two candidates of the neighbour search are decided by the distance as
# computed for the decision; the search takes this much more (angstrom).
SEARCH_MARGIN = 1e-6
# A centroid within this of a cell edge (fractional) lies on it: the mean of
# coordinates such as 0.1387, 0 and -0.1387 (a molecule on a special
# position) comes out a rounding error below 0, which must not move the
# molecule by a whole cell to 1.
ON_EDGE = 1e-9
# Covalent radius of an element that has none in gemmi's table.
DEFAULT_RADIUS = 0.8
# Hydrogen and its isotopes as neutron structures write them (D, T): they
# keep their symbols in the names and on the SFAC line, and are hydrogen
# wherever the element decides a radius or a bond.
HYDROGENS = ('H', 'D', 'T')
# Atom names are this long at most (the programs read four characters).
NAME_LENGTH = 4
# The characters that follow the symbol in a name, in the order they count.
NAME_CHARACTERS = string.digits + string.ascii_uppercase
WAVELENGTH = "0.71073"

# The CIF items that give the symmetry, in the order they are taken: the
# operation loop, the Hall symbol, the H-M symbol, the space-group number.
LOOP_ITEMS = ('_symmetry_equiv_pos_as_xyz', '_space_group_symop_operation_xyz')
HALL_ITEMS = ('_space_group_name_Hall', '_symmetry_space_group_name_Hall')
HM_ITEMS = ('_space_group_name_H-M_alt', '_symmetry_space_group_name_H-M')
NUMBER_ITEMS = ('_symmetry_Int_Tables_number', '_space_group_IT_number')

# The turn that keeps b and brings a monoclinic cell from an acute to an
# obtuse beta: a and b reversed, c kept (a twofold axis along c, which maps
# the operations of the monoclinic groups on b to themselves; checked).
OBTUSE_TURN = '-x,-y,z'
# Changes of coordinates that shorten a monoclinic cell within its a-c
# plane: c' = c -+ a or c -+ 2a, a' = a -+ c or a -+ 2c. One is taken only
# where it keeps the group's operations (c -+ a would turn a c-glide into
# an n-glide).
SHEARS = ('x+z,y,z', 'x-z,y,z', 'x+2*z,y,z', 'x-2*z,y,z',
          'x,y,z+x', 'x,y,z-x', 'x,y,z+2*x', 'x,y,z-2*x')


class Refused(Exception):
    """A CIF that gives no packed cell; the text names the cause and the cure."""


class Symmetry:
    """The operations that the sites are expanded by, in the order they are
    applied, and the table setting they make up (gemmi's SpaceGroup)."""

    def __init__(self, ops, setting):
        self.ops = ops
        self.setting = setting


class SymmetryItem:
    """One CIF item that gives the symmetry: its name, its text as written
    and the setting it names (None when gemmi cannot read it)."""

    def __init__(self, name, text, symmetry):
        self.name = name
        self.text = text
        self.symmetry = symmetry

    def named(self):
        return f"{self.name} '{self.text}'"


def wrapped(op):
    """A copy of the operation with its translation within the cell (gemmi's
    wrap changes the operation itself)."""
    copy = gemmi.Op(op.triplet())
    copy.wrap()
    return copy


def op_set(ops):
    """The operations as a set of triplets, translations within the cell."""
    return frozenset(wrapped(op).triplet() for op in ops)


def loop_item(block, name):
    """The operation loop `name` of the block, or None when it has none. An
    operation that cannot be read, or a loop whose operations are no setting
    of a space group that gemmi knows, is refused."""
    texts = [gemmi.cif.as_string(x) for x in block.find_values(name)]
    if not texts:
        return None
    ops = []
    for text in texts:
        try:
            ops.append(gemmi.Op(text))
        except (RuntimeError, ValueError):
            raise Refused(f"{name}: the operation '{text}' cannot be read - mend it")
    # A loop that lists an operation twice (x+1,y,z beside x,y,z) is still
    # the same group.
    unique = {}
    for op in ops:
        unique.setdefault(wrapped(op).triplet(), wrapped(op))
    setting = gemmi.find_spacegroup_by_ops(gemmi.GroupOps(list(unique.values())))
    if setting is None:
        raise Refused(f"the operations of {name} ({len(texts)} of them) are no setting of a "
                      f"space group that gemmi knows - list every operation of the group, in a "
                      f"setting of the International Tables")
    return SymmetryItem(name, f"{len(texts)} operations", Symmetry(ops, setting))


def hall_item(text):
    try:
        ops = gemmi.symops_from_hall(text)
    except (RuntimeError, ValueError):
        return None
    setting = gemmi.find_spacegroup_by_ops(ops)
    return Symmetry(list(ops), setting) if setting else None


def hm_item(text, cell):
    # The CIF writes subscripts as P2_1/c or P2(1)/c.
    name = re.sub(r'\((\d)\)', r'\1', text.replace('_', ''))
    setting = gemmi.find_spacegroup_by_name(name, cell.alpha, cell.gamma)
    return Symmetry(list(setting.operations()), setting) if setting else None


def number_item(text, cell):
    try:
        number = int(text)
    except ValueError:
        return None
    if not 1 <= number <= 230:
        return None
    # The group's first setting; a rhombohedral group on the axes the cell
    # has, hexagonal or rhombohedral.
    setting = gemmi.find_spacegroup_by_number(number)
    if setting.ext == 'H':
        setting = gemmi.find_spacegroup_by_name(setting.hm, cell.alpha, cell.gamma)
    return Symmetry(list(setting.operations()), setting)


def symmetry_items(block, cell):
    """Every symmetry item the CIF gives, in the order they are taken."""
    items = [item for item in (loop_item(block, name) for name in LOOP_ITEMS) if item]
    for names, reader in ((HALL_ITEMS, hall_item),
                          (HM_ITEMS, lambda t: hm_item(t, cell)),
                          (NUMBER_ITEMS, lambda t: number_item(t, cell))):
        for name in names:
            raw = block.find_value(name)
            if raw is None or gemmi.cif.is_null(raw):
                continue
            text = gemmi.cif.as_string(raw).strip()
            items.append(SymmetryItem(name, text, reader(text)))
    return items


def agrees(item, chosen):
    """Whether the item names the chosen setting: the same operations for a
    loop or a Hall symbol; the same symbol for an H-M symbol (and the same
    origin choice or axes where it gives one); the same group for a number."""
    mine, theirs = item.symmetry.setting, chosen.setting
    if item.name in HM_ITEMS:
        return mine.hm == theirs.hm and (':' not in item.text or mine.ext == theirs.ext)
    if item.name in NUMBER_ITEMS:
        return mine.number == theirs.number
    return op_set(item.symmetry.ops) == op_set(chosen.ops)


def symmetry_of(block, cell):
    """The symmetry of the first item that can be read (the loop, the Hall
    symbol, the H-M symbol, the number), checked against every other item
    that can be read; P 1 when the CIF gives none. Items that cannot be read
    are passed over with a note on standard error; a CIF whose every item is
    such is refused."""
    items = symmetry_items(block, cell)
    if not items:
        return Symmetry(list(gemmi.SpaceGroup(1).operations()), gemmi.SpaceGroup(1))
    readable = [item for item in items if item.symmetry]
    unread = [item.named() for item in items if item.symmetry is None]
    if not readable:
        raise Refused(f"no symmetry item names a space-group setting that gemmi knows "
                      f"({', '.join(unread)}) - give the operation loop or a Hall symbol")
    for name in unread:
        sys.stderr.write(f"pack_cell.py: {name} names no space-group setting that gemmi "
                         f"knows - passed over\n")
    first = readable[0]
    for item in readable[1:]:
        if not agrees(item, first.symmetry):
            raise Refused(f"the CIF's symmetry items disagree: {item.named()} is "
                          f"{item.symmetry.setting.xhm()}, {first.named()} is "
                          f"{first.symmetry.setting.xhm()} - mend or remove the one that is wrong")
    return first.symmetry


def standard_change(setting):
    """The change of coordinates x' = change(x) from the setting to its
    group's standard setting (monoclinic cells with an obtuse beta), or None
    when the setting has the standard axes: a setting that differs only in
    its origin (origin choice 1 or 2) is kept as the CIF gives it, as the
    space-group number says nothing about the origin."""
    basis = setting.basisop
    if basis.rot == gemmi.Op('x,y,z').rot:
        return None
    return basis.inverse()


def turned_cell(cell, change):
    """The cell whose axes the coordinates x' = change(x) refer to."""
    den = gemmi.Op.DEN
    back = change.inverse().rot
    orth = cell.orthogonalization_matrix.tolist()
    axes = [[sum(orth[r][k] * back[k][j] / den for k in range(3)) for r in range(3)]
            for j in range(3)]
    lengths = [math.sqrt(sum(x * x for x in v)) for v in axes]

    def angle(i, j):
        cosine = sum(x * y for x, y in zip(axes[i], axes[j])) / (lengths[i] * lengths[j])
        return math.degrees(math.acos(max(-1.0, min(1.0, cosine))))
    return gemmi.UnitCell(*lengths, angle(1, 2), angle(0, 2), angle(0, 1))


def keeps_operations(step, ops):
    """Whether the change of coordinates `step` maps the operations to
    themselves."""
    back = step.inverse()
    return op_set(step.combine(op).combine(back) for op in ops) == op_set(ops)


def monoclinic_cell(cell, change, ops):
    """The change followed by the shears that make the monoclinic cell's a
    and c shortest, and then by the turn to an obtuse beta: the cell in
    which a P 1 21/n 1 or P 1 21/a 1 structure is usually given as
    P 1 21/c 1."""
    steps = [gemmi.Op(s) for s in SHEARS if keeps_operations(gemmi.Op(s), ops)]
    size = turned_cell(cell, change)
    shortened = True
    while shortened:
        shortened = False
        for step in steps:
            trial = step.combine(change)
            trial_size = turned_cell(cell, trial)
            if trial_size.a + trial_size.c < size.a + size.c - 1e-6:
                change, size, shortened = trial, trial_size, True
    turn = gemmi.Op(OBTUSE_TURN)
    if size.beta < 90.0 and keeps_operations(turn, ops):
        change = turn.combine(change)
    return change


def reduced_cell(cell, coordinates, symmetry):
    """The cell, coordinates, symmetry and change of a structure given in its
    group's standard setting: a monoclinic cell is turned as one in another
    setting is (the shortest a and c that keep the operations, beta obtuse),
    so that every cell of one crystal gives one; the change is None where
    the cell is that one already or the group is not monoclinic."""
    if symmetry.setting.crystal_system_str() != 'monoclinic':
        return cell, coordinates, symmetry, None
    change = monoclinic_cell(cell, gemmi.Op('x,y,z'), symmetry.ops)
    if change.triplet() == 'x,y,z':
        return cell, coordinates, symmetry, None
    return (turned_cell(cell, change), [change.apply_to_xyz(c) for c in coordinates],
            symmetry, change)


def to_standard(cell, sites, symmetry):
    """The cell, the sites' fractional coordinates and the symmetry in the
    standard setting of the group, and the change of coordinates used (None
    when the setting is kept)."""
    coordinates = [[s.fract.x, s.fract.y, s.fract.z] for s in sites]
    change = standard_change(symmetry.setting)
    if change is None:
        return reduced_cell(cell, coordinates, symmetry)
    standard = gemmi.get_spacegroup_reference_setting(symmetry.setting.number)
    ops = list(standard.operations())
    if standard.crystal_system_str() == 'monoclinic':
        change = monoclinic_cell(cell, change, ops)
    return (turned_cell(cell, change), [change.apply_to_xyz(c) for c in coordinates],
            Symmetry(ops, standard), change)


def axes_text(change):
    """The new axes in terms of the CIF's (a'=c b'=-b c'=a), and the new
    origin where it moved."""
    back = change.inverse()
    den = gemmi.Op.DEN
    words = []
    for j, name in enumerate("abc"):
        terms = ""
        for i, old in enumerate("abc"):
            f = fractions.Fraction(back.rot[i][j], den)
            if f == 0:
                continue
            sign = "-" if f < 0 else ("+" if terms else "")
            size = "" if abs(f) == 1 else f"{abs(f)}"
            terms += f"{sign}{size}{old}"
        words.append(f"{name}'={terms}")
    origin = [fractions.Fraction(t, den) for t in back.tran]
    if any(origin):
        words.append("origin at " + ",".join(str(o) for o in origin))
    return " ".join(words)


def turn_texts(given, written, change):
    """The REM lines of JOB.INS and the line shown that say how the cell and
    coordinates written were turned from the CIF's (none where they were
    not)."""
    if change is None:
        return [], None
    axes = axes_text(change)
    if given.setting.xhm() == written.setting.xhm():
        return ([f"REM the CIF's cell of {given.setting.xhm()} turned into the reduced one",
                 f"REM {axes} of the CIF"],
                f"The CIF gives {given.setting.xhm()} on another cell than the reduced one: "
                f"the cell and coordinates written are those of the reduced cell (the shortest "
                f"a and c that keep the group's operations, beta obtuse), {axes} of the CIF")
    return ([f"REM the CIF's {given.setting.xhm()} turned into {written.setting.xhm()}",
             f"REM {axes} of the CIF"],
            f"The CIF gives {given.setting.xhm()}, not the standard setting of space group "
            f"{written.setting.number}: the cell and coordinates written are those of "
            f"{written.setting.xhm()}, {axes} of the CIF")


def cartesian(orth, v):
    return [sum(orth[r][k] * v[k] for k in range(3)) for r in range(3)]


def length(orth, v):
    return math.sqrt(sum(c * c for c in cartesian(orth, v)))


def progress(atom_count, text):
    """One line on standard error about the step that begins, for a cell
    large enough to take more than a few seconds."""
    if atom_count >= PROGRESS_ATOMS:
        sys.stderr.write(f"pack_cell.py: {atom_count} atoms: {text}\n")
        sys.stderr.flush()


# The 27 shifts by whole cells that the neighbours of an atom are looked for
# under, in the order pairs are listed.
SHIFTS = list(itertools.product((-1, 0, 1), repeat=3))


def close_pairs(positions, orth, reach):
    """Every pair of atoms i < j whose distance, j moved by one of SHIFTS, is
    below `reach` (angstrom), as (i, j, shift, distance), in the order of i,
    j and the shift. A k-d tree of the shifted cells finds the candidates;
    each is decided by `length`, as the pair sweep it replaces did."""
    if not positions:
        return []
    fract = np.array(positions)
    matrix = np.array(orth)
    points = np.concatenate([(fract + shift) @ matrix.T for shift in SHIFTS])
    tree = cKDTree(points)
    found = tree.query_ball_point(fract @ matrix.T, reach + SEARCH_MARGIN)
    count = len(positions)
    pairs = []
    for i, images in enumerate(found):
        near = sorted((m % count, m // count) for m in images if m % count > i)
        for j, s in near:
            shift = SHIFTS[s]
            d = [positions[j][k] + shift[k] - positions[i][k] for k in range(3)]
            distance = length(orth, d)
            if distance < reach:
                pairs.append((i, j, shift, distance))
    return pairs


class CellAtoms:
    """Every atom of the cell: fractional positions, element symbols, and
    where each came from (the site's label and the operation)."""

    def __init__(self):
        self.positions, self.elements, self.origins = [], [], []


def site_symbol(site):
    """The element symbol a site is written with: gemmi's element, or T for
    tritium, which gemmi does not know (its symbol is then X)."""
    if site.element.atomic_number == 0:
        letters = re.match(r'[A-Za-z]*', site.type_symbol).group()
        if letters.upper() == 'T':
            return 'T'
    return site.element.name


def chemical_element(symbol):
    """gemmi's element of a symbol, hydrogen for deuterium and tritium."""
    return gemmi.Element('H' if symbol in HYDROGENS else symbol)


class SiteBins:
    """The positions kept so far, binned by fractional coordinates into
    boxes at least 1 A high, so that a new position is compared only with
    those of its own and the neighbouring boxes (periodic)."""

    def __init__(self, orth):
        heights = 1.0 / np.linalg.norm(np.linalg.inv(np.array(orth)), axis=1)
        self.sizes = [max(1, int(h)) for h in heights]
        self.boxes = {}

    def box(self, p):
        return tuple(int(p[k] * n) % n for k, n in enumerate(self.sizes))

    def near(self, p):
        centre = self.box(p)
        boxes = {tuple((centre[k] + step[k]) % self.sizes[k] for k in range(3))
                 for step in SHIFTS}
        for b in boxes:
            yield from self.boxes.get(b, ())

    def add(self, p):
        self.boxes.setdefault(self.box(p), []).append(p)


def cell_atoms(labels, elements, coordinates, ops, orth):
    """Every symmetry image of every site once, inside the cell (0 <= x < 1)."""
    progress(len(labels) * len(ops), "the images of the sites")
    atoms = CellAtoms()
    kept = SiteBins(orth)
    for label, element, xyz in zip(labels, elements, coordinates):
        for op in ops:
            p = [c % 1.0 for c in op.apply_to_xyz(xyz)]
            if not any(length(orth, [((a - b) + 0.5) % 1.0 - 0.5 for a, b in zip(p, q)]) < SAME_SITE
                       for q in kept.near(p)):
                atoms.positions.append(p)
                atoms.elements.append(element)
                atoms.origins.append(f"{label} ({op.triplet()})")
                kept.add(p)
    return atoms


def covalent_radius(element):
    return chemical_element(element).covalent_r or DEFAULT_RADIUS


def shortest_bond(first, second):
    """The part of the sum of the two covalent radii below which two atoms
    are closer than any bond."""
    metals = chemical_element(first).is_metal and chemical_element(second).is_metal
    return SHORTEST_METAL_BOND if metals else SHORTEST_BOND


def bonds(positions, elements, orth):
    """For each atom its bonded partners, each with the cell shift that takes
    the partner next to it; and the pairs closer than any bond (atom, atom,
    distance)."""
    radius = [covalent_radius(e) for e in elements]
    partners = [[] for _ in positions]
    too_close = []
    reach = 2 * max(radius, default=0.0) + BOND_SLACK
    for i, j, shift, distance in close_pairs(positions, orth, reach):
        if distance < shortest_bond(elements[i], elements[j]) * (radius[i] + radius[j]):
            too_close.append((i, j, distance))
        elif distance < radius[i] + radius[j] + BOND_SLACK:
            partners[i].append((j, shift))
            partners[j].append((i, tuple(-s for s in shift)))
    return partners, too_close


def refuse_overlap(atoms, too_close):
    """Refuses a cell with two atoms closer than any bond, naming the closest
    pair by the sites and operations that placed them."""
    i, j, distance = min(too_close, key=lambda pair: pair[2])
    raise Refused(f"atoms {atoms.origins[i]} and {atoms.origins[j]} lie {distance:.2f} A apart, "
                  f"closer than any bond: {MISFIT}, or the CIF holds two positions of a "
                  f"disordered atom (keep one)")


def contact_links(atoms, partners, orth):
    """The bonds that excuse a short contact, as a set of (atom, atom,
    shift): every bond, but a hydrogen atom's only to its nearest partner
    and to B and metal atoms (bridging hydrides), so that an H laid within
    bonding distance of another molecule's atom is a contact."""
    def kept(i, bonded):
        if atoms.elements[i] not in HYDROGENS or not bonded:
            return bonded

        def distance(partner):
            j, shift = partner
            return length(orth, [atoms.positions[j][k] + shift[k] - atoms.positions[i][k]
                                 for k in range(3)])
        nearest = min(bonded, key=distance)
        return [(j, shift) for j, shift in bonded if (j, shift) == nearest
                or atoms.elements[j] == 'B' or chemical_element(atoms.elements[j]).is_metal]
    halves = {(i, j, shift) for i, bonded in enumerate(partners) for j, shift in kept(i, bonded)}
    # A bond holds where both atoms keep it.
    return {(i, j, shift) for i, j, shift in halves
            if (j, i, tuple(-s for s in shift)) in halves}


def excused(i, j, shift, links, linked):
    """Whether atom j, moved by `shift`, is bonded to atom i or to an atom
    bonded to i."""
    if (i, j, shift) in links:
        return True
    return any((k, j, tuple(a - b for a, b in zip(shift, s))) in links for k, s in linked[i])


def hydrogen_bond(first, second):
    return ((first in HYDROGENS and second in ACCEPTORS) or
            (second in HYDROGENS and first in ACCEPTORS))


def refuse_contacts(atoms, partners, orth):
    """Refuses a cell in which two atoms, neither bonded nor bonded to one
    common atom, lie closer than CLOSEST_CONTACT of the sum of their van der
    Waals radii (hydrogen bonds excepted), naming the closest such pair."""
    vdw = [chemical_element(e).vdw_r for e in atoms.elements]
    links = contact_links(atoms, partners, orth)
    linked = [[] for _ in atoms.positions]
    for i, j, shift in links:
        linked[i].append((j, shift))
    reach = CLOSEST_CONTACT * 2 * max(vdw, default=0.0)
    worst = None
    for i, j, shift, distance in close_pairs(atoms.positions, orth, reach):
        ratio = distance / (vdw[i] + vdw[j])
        if ratio >= CLOSEST_CONTACT or hydrogen_bond(atoms.elements[i], atoms.elements[j]):
            continue
        if (worst is None or ratio < worst[0]) and not excused(i, j, shift, links, linked):
            worst = (ratio, i, j, distance)
    if worst:
        _, i, j, distance = worst
        raise Refused(f"atoms {atoms.origins[i]} and {atoms.origins[j]} lie {distance:.2f} A "
                      f"apart, not bonded, closer than two thirds of the sum of their "
                      f"van der Waals radii, as in no crystal: {MISFIT}")


def formula_counts(text):
    """The formula sum 'C9 H8 O4' as element counts (hydrogen isotopes as
    H), or None where it is no such list."""
    terms = text.split()
    counts = {}
    for term in terms:
        match = re.fullmatch(r'([A-Z][a-z]?)([0-9]*\.?[0-9]*)', term)
        if not match or match[2] == '.':
            return None
        element = 'H' if match[1] in HYDROGENS else match[1]
        counts[element] = counts.get(element, 0.0) + float(match[2] or 1)
    return counts or None


def refuse_formula_units(block, elements):
    """Refuses a cell that does not hold the CIF's Z formula units, where the
    CIF gives `_cell_formula_units_Z` and `_chemical_formula_sum`; a cell
    with fewer hydrogen atoms than that is compared without them."""
    z_raw = block.find_value('_cell_formula_units_Z')
    sum_raw = block.find_value('_chemical_formula_sum')
    if z_raw is None or sum_raw is None or gemmi.cif.is_null(z_raw) or gemmi.cif.is_null(sum_raw):
        return
    try:
        z = int(gemmi.cif.as_string(z_raw))
    except ValueError:
        return
    formula = gemmi.cif.as_string(sum_raw).strip()
    per_unit = formula_counts(formula)
    if per_unit is None or z < 1:
        return
    found = {}
    for e in elements:
        e = 'H' if e in HYDROGENS else e
        found[e] = found.get(e, 0) + 1
    wanted = {e: n * z for e, n in per_unit.items()}
    # Hydrogen atoms that X-ray work did not place (all, or those of water
    # and OH groups) are left out of the count.
    if found.get('H', 0) < wanted.get('H', 0):
        found.pop('H', None)
        wanted.pop('H')
    if set(found) == set(wanted) and all(abs(found[e] - wanted[e]) < 0.01 * wanted[e] + 0.01
                                         for e in wanted):
        return

    def listed(counts):
        return " ".join(f"{e}{counts[e]:g}" for e in sorted(counts))
    hydrogen = "" if 'H' in wanted else " (hydrogen not counted: the cell has fewer than that)"
    raise Refused(f"the cell holds {listed(found)}, not the {z} formula units {formula} of "
                  f"_cell_formula_units_Z and _chemical_formula_sum ({listed(wanted)}){hydrogen}: "
                  f"{MISFIT}, or the CIF's Z or formula is wrong")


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


def bonded_to_own_image(positions, partners, placed):
    """The first bond (atom, atom) that joins a molecule to another copy of
    itself: the partner placed in another cell than the bond takes it to.
    None where every molecule is discrete."""
    def cell_of(i):
        return [round(placed[i][k] - positions[i][k]) for k in range(3)]
    for i, bonded in enumerate(partners):
        for j, shift in bonded:
            if [a + s for a, s in zip(cell_of(i), shift)] != cell_of(j):
                return i, j
    return None


def note_network(atoms, partners, placed):
    """Says where the cell holds no discrete molecules, naming a bond that
    joins one to its own image."""
    bond = bonded_to_own_image(atoms.positions, partners, placed)
    if bond:
        i, j = bond
        print(f"{NETWORK} ({atoms.origins[i]} and {atoms.origins[j]}): the fragments written "
              f"are not molecules, as the face analysis expects")


def centre_in_cell(placed, fragment, count):
    """Moves each molecule by whole cells so that its centroid lies in the
    cell, 0 <= x < 1 (a centroid on a cell edge at 0)."""
    members_of = [[] for _ in range(count + 1)]
    for i, f in enumerate(fragment):
        members_of[f].append(i)
    for f in range(1, count + 1):
        members = members_of[f]
        shift = [-math.floor(sum(placed[i][k] for i in members) / len(members) + ON_EDGE)
                 for k in range(3)]
        for i in members:
            placed[i] = [placed[i][k] + shift[k] for k in range(3)]


@functools.lru_cache(maxsize=None)
def name_suffixes(symbol):
    """What follows the symbol in the names of an element's atoms past the
    last number that fits (C999, Cl99): every text that fills the name and
    holds a letter, counting in base 36 (0-9, then A-Z): Cl0A, Cl0B, ...,
    ClZZ. After a one-letter symbol the first stays a digit, as the name's
    second character decides between C and Ca."""
    room = NAME_LENGTH - len(symbol)
    return tuple(''.join(chars) for chars in itertools.product(NAME_CHARACTERS, repeat=room)
                 if not ''.join(chars).isdigit()
                 and (len(symbol) > 1 or chars[0] in string.digits))


def name_room(symbol):
    """How many atoms of the element distinct names can tell apart."""
    return 10 ** (NAME_LENGTH - len(symbol)) - 1 + len(name_suffixes(symbol))


def atom_name(symbol, number):
    """The name of the element's atom `number` (from 1): the symbol and the
    number where they fit in four characters, else the symbol and the next
    suffix that holds a letter."""
    name = f"{symbol}{number}"
    if len(name) <= NAME_LENGTH:
        return name
    return symbol + name_suffixes(symbol)[number - 10 ** (NAME_LENGTH - len(symbol))]


def refuse_unnamed(elements):
    """Refuses a cell with more atoms of an element than distinct names of
    four characters can tell apart."""
    for symbol, count in sorted(collections.Counter(elements).items()):
        if len(f"{symbol}{count}") > NAME_LENGTH and count > name_room(symbol):
            raise Refused(f"the cell holds {count} atoms of {symbol}, more than the "
                          f"{name_room(symbol)} that names of four characters tell apart "
                          f"({symbol}1 to {atom_name(symbol, name_room(symbol))})")


def atom_lines(placed, elements, fragment, sfac):
    """The atom lines, molecule by molecule, with their fragment numbers."""
    refuse_unnamed(elements)
    order = sorted(range(len(placed)), key=lambda i: (fragment[i], i))
    seen = {}
    lines = []
    for i in order:
        e = elements[i]
        seen[e] = seen.get(e, 0) + 1
        name = atom_name(e, seen[e])
        x, y, z = placed[i]
        lines.append((fragment[i], f"{name:<4}{sfac[e]:5d}{x:10.5f}{y:10.5f}{z:10.5f}"
                                   f"  11.00000   0.05000   0 {fragment[i]:3d}"))
    return lines


def has_atom_sites(block):
    return len(block.find_values('_atom_site_fract_x')) > 0


def read_block(cif_path):
    """The CIF's data block of the structure: its one block, or of several
    (a journal's CIF gives the paper's items a block of their own) the one
    that has atom sites. A file that gemmi cannot read as a CIF (naming its
    reason), one with no data block, and one whose several blocks have atom
    sites in more than one or in none (naming them) are refused."""
    try:
        document = gemmi.cif.read(cif_path)
    except (RuntimeError, ValueError) as e:
        raise Refused(f"not a CIF that gemmi reads ({e})")
    if len(document) == 1:
        return document[0]
    if len(document) == 0:
        raise Refused("holds 0 data blocks - give a CIF of one structure")
    with_sites = [block for block in document if has_atom_sites(block)]
    if len(with_sites) == 1:
        return with_sites[0]
    if with_sites:
        raise Refused(f"holds {len(with_sites)} data blocks with atom sites "
                      f"({', '.join('data_' + b.name for b in with_sites)}) - give a CIF "
                      f"of one structure")
    raise Refused(f"holds {len(document)} data blocks "
                  f"({', '.join('data_' + b.name for b in document)}), none with atom sites "
                  f"- give a CIF of one structure")


class FolderRefused(Exception):
    """The job folder is not written: the file `path` of it stands in the
    way, and `why` says why and what to do."""

    def __init__(self, path, why):
        super().__init__(path, why)
        self.path = path
        self.why = why


# The journal of a set of files being put in place in a job folder, the one
# slabcomposer and vorfax's Analyse Faces keep there (neither starts while a
# journal of another program stands, and names that program): a first line
# "<program> commit", then fields each ended by a NUL: JOURNAL_FORMAT, then
# five a file: the file, its temporary, the identity of the temporary, the
# name the earlier file is moved to (".<file>" BACKUP_END; empty: none) and
# the identity of the earlier file; each name bare in the folder.
JOURNAL = ".slabcomposer-commit"
JOURNAL_OWNER = "pack_cell.py"
JOURNAL_FORMAT = "/identities"
BACKUP_END = ".earlier"
# What a journal that cannot be followed says to do.
JOURNAL_CURE = " (check the files it names, then remove it)"
# An identity in the journal: kind (f a file, l a link, o anything else),
# size and digest in 16 hexadecimal digits.
IDENTITY = re.compile(r"[flo] [0-9]+ [0-9a-f]{16}")
# Held back while the files are put in place: such a signal takes effect
# once the new files stand.
HELD_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# The six letters or digits that end a temporary's name.
PART_LETTERS = string.ascii_letters + string.digits
PART_LENGTH = 6

# One file of a commit: the file, its temporary, the identity of the
# temporary, the backup of the earlier file ("" where there was none) and
# the identity of the earlier file.
Move = collections.namedtuple('Move', 'target temporary made backup earlier')


def temporary_beside(path):
    """Creates a new temporary ".<name>.part-XXXXXX" beside the file `path`
    (exclusively, never through a link) and gives its name and descriptor."""
    folder, name = os.path.split(path)
    for _ in range(100):
        letters = ''.join(secrets.choice(PART_LETTERS) for _ in range(PART_LENGTH))
        temporary = os.path.join(folder, f".{name}.part-{letters}")
        try:
            # Mode 0666 under the umask: the permissions of any other new file.
            return temporary, os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL |
                                      os.O_NOFOLLOW | os.O_CLOEXEC, 0o666)
        except FileExistsError:
            continue
        except OSError as e:
            raise OSError(e.errno, e.strerror, path)
    raise OSError(errno.EEXIST, "no free name for a temporary", path)


def is_temporary_of(leaf, name):
    """Whether `leaf` is a name temporary_beside() gives a temporary of the
    file `name` in the same folder."""
    stem = f".{name}.part-"
    return (len(leaf) == len(stem) + PART_LENGTH and leaf.startswith(stem)
            and all(c in PART_LETTERS for c in leaf[len(stem):]))


def backup_of(path):
    """The name the commit moves the earlier file `path` to."""
    folder, name = os.path.split(path)
    return os.path.join(folder, f".{name}{BACKUP_END}")


def write_whole(fd, data, path):
    """Writes the bytes `data` whole through the descriptor `fd` and closes
    it; an error (a full disk) names the file `path` it is written for."""
    try:
        with open(fd, "wb") as f:
            f.write(data)
    except OSError as e:
        raise OSError(e.errno, e.strerror, path) from None


def opened_for_writing(path):
    """Opens what `path` leads to for writing, creating and truncating
    nothing; gives the descriptor, or None and the error's number. A pipe
    without a reader is waited for, as any writer of a pipe waits."""
    flags = os.O_WRONLY | os.O_NOCTTY | os.O_CLOEXEC
    try:
        return os.open(path, flags | os.O_NONBLOCK), 0
    except OSError as e:
        if e.errno != errno.ENXIO:
            return None, e.errno
    try:
        return os.open(path, flags), 0
    except OSError as e:
        return None, e.errno


def written_aside(path, text):
    """Writes `text` into a temporary beside the file `path` and gives the
    temporary's name and the identity of what it holds, or None twice
    where `path` is written as it is: a character device or a pipe
    (/dev/null, also through a link), which a file cannot replace. What the
    name leads to is decided once, by the file opened there for writing
    (nothing created or truncated): a device or pipe is written through
    that descriptor; anything else is closed untouched, and the name is
    never opened again, so that a link turned meanwhile to another file
    cannot have that file written. The file replaced keeps its permission
    bits; one the user may not write is refused, as opening it for writing
    was."""
    # The bytes a text file of the user's locale would hold.
    data = text.encode(locale.getpreferredencoding(False))
    fd, error = opened_for_writing(path)
    if fd is not None:
        kind = os.fstat(fd).st_mode
        if stat.S_ISCHR(kind) or stat.S_ISFIFO(kind):
            os.set_blocking(fd, True)
            write_whole(fd, data, path)
            return None, None
        os.close(fd)
    try:
        found = os.lstat(path)
    except FileNotFoundError:
        found = None
    if found is not None and stat.S_ISDIR(found.st_mode):
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), path)
    replacing = found is not None and stat.S_ISREG(found.st_mode)
    if replacing and error in (errno.EACCES, errno.EPERM):
        raise PermissionError(errno.EACCES, os.strerror(errno.EACCES), path)
    temporary, fd = temporary_beside(path)
    try:
        if replacing:
            os.fchmod(fd, stat.S_IMODE(found.st_mode))
        write_whole(fd, data, path)
    except BaseException:
        os.unlink(temporary)
        raise
    return temporary, identity_of_bytes(data)


def digest(data):
    """The 64-bit FNV-1a digest of the bytes `data`: tells one text from
    another (not from a forged one: whoever can forge a journal can move
    the files as well)."""
    value = 14695981039346656037
    for byte in data:
        value = ((value ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return value


def identity_of_bytes(data, kind="f"):
    """The identity of a file (or, kind "l", a link) that holds `data`."""
    return f"{kind} {len(data)} {digest(data):016x}"


def identity_at(path):
    """What stands at `path`, unfollowed, as the journal records it: a file
    by its bytes, a link by the path it holds, anything else by where it
    lies (device and inode); None where nothing stands there. A file is
    read without following a link or waiting on a pipe."""
    try:
        found = os.lstat(path)
    except (FileNotFoundError, NotADirectoryError):
        return None
    except OSError:
        return "o 0 " + "0" * 16
    node = f"o {found.st_size} {digest(f'{found.st_dev}:{found.st_ino}'.encode()):016x}"
    if stat.S_ISLNK(found.st_mode):
        try:
            return identity_of_bytes(os.readlink(os.fsencode(path)), "l")
        except OSError:
            return node
    if not stat.S_ISREG(found.st_mode):
        return node
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError:
        return node
    try:
        if stat.S_ISREG(os.fstat(fd).st_mode):
            with open(fd, "rb", closefd=False) as f:
                return identity_of_bytes(f.read())
    except OSError:
        pass
    finally:
        os.close(fd)
    return node


def remove_file(path):
    """Removes `path`; one already gone is no failure."""
    with contextlib.suppress(FileNotFoundError):
        os.unlink(path)


@contextlib.contextmanager
def signals_held():
    """Holds HELD_SIGNALS back for the block: one that comes meanwhile takes
    effect at its end."""
    previous = signal.pthread_sigmask(signal.SIG_BLOCK, HELD_SIGNALS)
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, previous)


@contextlib.contextmanager
def folder_held(folder):
    """Holds the job folder for the run as slabcomposer and Analyse Faces
    hold it (flock on the folder itself): neither starts while pack_cell.py
    replaces its files or puts those of an earlier run back, and
    pack_cell.py is refused while one of them is at work. Where the folder
    cannot be locked, the run goes unguarded, as theirs do."""
    try:
        fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    except OSError:
        fd = None
    try:
        if fd is not None:
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                raise FolderRefused(folder, "slabcomposer or vorfax's Analyse Faces is at work "
                                            "in this folder: run pack_cell.py when it has "
                                            "ended") from None
            except OSError:
                pass
        yield
    finally:
        if fd is not None:
            os.close(fd)


def undo_step(m):
    """What undoes the move `m`, decided from what the folder holds and
    touching only what the commit made or set aside: (the backup back over
    the file, the new file removed, the temporary removed); None where the
    folder does not hold what a commit of `m` cut short, or an undo of it
    cut short, leaves."""
    target = identity_at(m.target)
    temporary = identity_at(m.temporary)
    if temporary is not None and temporary != m.made:
        return None
    if m.backup:
        backup = identity_at(m.backup)
        # Not moved aside yet, or put back already: the earlier file stands.
        if backup is None:
            return (False, False, temporary is not None) if target == m.earlier else None
        # Moved aside: the file is missing, or the new one stands there.
        if backup != m.earlier or (target is not None and target != m.made):
            return None
        return True, False, temporary is not None
    # No earlier file: the new one goes once the commit has put it in place
    # (its temporary gone); a file that came there since stays.
    return False, temporary is None and target == m.made, temporary is not None


def undone(moves):
    """Puts the earlier files of `moves` back, last file first, each only
    where it is what the commit made or set aside; gives None, or the file
    that failed and the system's reason (None where the folder does not
    hold what the commit left, and nothing is touched)."""
    steps = []
    for m in moves:
        step = undo_step(m)
        if step is None:
            return m.target, None
        steps.append(step)
    for m, (put_back, remove_new, remove_temporary) in reversed(list(zip(moves, steps))):
        try:
            if put_back:
                os.replace(m.backup, m.target)
            if remove_new:
                remove_file(m.target)
            if remove_temporary:
                remove_file(m.temporary)
        except OSError as e:
            return m.target, e.strerror
    return None


def undo_commit(moves, journal, cause="", file=""):
    """Puts the earlier files of `moves` back and removes the journal.
    `cause` says why a commit of this run is undone (it stopped at `file`);
    without one, it is an earlier run's, found at the start. Raises
    FolderRefused when the earlier files cannot all be put back (the
    journal stays for the next run), and after undoing a commit of this
    run."""
    failed = undone(moves)
    if failed and failed[1] is None and not cause:
        raise FolderRefused(journal, "The files of the folder are not as the journal of an "
                                     "earlier run left them" + JOURNAL_CURE)
    if not failed:
        try:
            remove_file(journal)
        except OSError as e:
            failed = journal, e.strerror
    if failed:
        path, error = failed
        raise FolderRefused(path, cause + (f"Cannot put the earlier file back ({error})" if error
                                           else "A file is not as the commit left it") +
                            f", so old and new files may stand side by side until "
                            f"{JOURNAL_OWNER} runs again")
    if cause:
        raise FolderRefused(file, cause + "the earlier files stay")


def journal_text(moves):
    """The journal of a commit of `moves`, as bytes."""
    fields = [JOURNAL_FORMAT.encode()]
    for m in moves:
        fields += [os.fsencode(os.path.basename(m.target)),
                   os.fsencode(os.path.basename(m.temporary)), m.made.encode(),
                   os.fsencode(os.path.basename(m.backup)), m.earlier.encode()]
    return f"{JOURNAL_OWNER} commit\n".encode() + b"".join(f + b"\0" for f in fields)


def journal_written(folder, text):
    """Writes the journal `text` whole into `folder` (aside, then renamed)
    and gives its path; an error names the journal."""
    path = os.path.join(folder, JOURNAL)
    temporary, fd = temporary_beside(path)
    try:
        write_whole(fd, text, path)
        os.replace(temporary, path)
    except BaseException:
        with contextlib.suppress(OSError):
            os.unlink(temporary)
        raise
    return path


def journal_owner(line):
    """The program a journal's first line `line` (bytes) names, or ""."""
    end = b" commit"
    if len(line) <= len(end) or not line.endswith(end):
        return ""
    owner = line[:-len(end)]
    if any(c < 0x20 or c == 0x7f for c in owner):
        return ""
    return owner.decode("utf-8", "replace")


def journal_moves(path):
    """The moves of pack_cell.py's journal `path`. Raises FolderRefused
    naming it, touching nothing, where it is not a plain file of the user's
    own, is another program's (whose next run puts it right), or is none
    that pack_cell.py writes: of an earlier version, cut short, naming a
    file outside its folder or one that pack_cell.py does not write, or a
    temporary or backup that is not the user's own."""
    def refuse(why):
        raise FolderRefused(path, why + JOURNAL_CURE)
    foreign = f"Not a journal of {JOURNAL_OWNER}"
    # A link, a folder, a device or a pipe is no journal, and reading one
    # might never end.
    if not stat.S_ISREG(os.lstat(path).st_mode):
        refuse("The journal of an earlier run is not a plain file")
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError as e:
        if e.errno == errno.ELOOP:
            refuse("The journal of an earlier run is not a plain file")
        raise OSError(e.errno, e.strerror, path) from None
    with open(fd, "rb") as f:
        found = os.fstat(fd)
        if not stat.S_ISREG(found.st_mode):
            refuse("The journal of an earlier run is not a plain file")
        if found.st_uid != os.geteuid():
            refuse("The journal of an earlier run is not the user's own")
        text = f.read()
    line, newline, rest = text.partition(b"\n")
    writer = journal_owner(line) if newline else ""
    if not writer:
        refuse(foreign)
    if writer != JOURNAL_OWNER:
        raise FolderRefused(path, f"{writer} stopped while it replaced its files: run {writer} "
                                  f"again in this folder, it puts the earlier files back")
    *fields, tail = [os.fsdecode(f) for f in rest.split(b"\0")]
    if not fields or fields[0] != JOURNAL_FORMAT:
        refuse(f"The journal of an earlier run is of an earlier version of {JOURNAL_OWNER}")
    fields = fields[1:]
    if tail or len(fields) % len(Move._fields):
        refuse("The journal of an earlier run is cut short")
    folder = os.path.dirname(path)
    moves = []
    for i in range(0, len(fields), len(Move._fields)):
        target, temporary, made, backup, earlier = fields[i:i + len(Move._fields)]
        if any('/' in name or name in ('.', '..') for name in (target, temporary, backup)):
            refuse("The journal of an earlier run names a file outside its folder")
        if target != "p1p.ins" and not target.endswith(".INS"):
            refuse(f"The journal of an earlier run names a file that {JOURNAL_OWNER} does not "
                   f"write")
        if not (is_temporary_of(temporary, target) and IDENTITY.fullmatch(made) and
                ((backup, earlier) == ("", "") or
                 (backup == f".{target}{BACKUP_END}" and IDENTITY.fullmatch(earlier)))):
            refuse(foreign)
        moves.append(Move(os.path.join(folder, target), os.path.join(folder, temporary), made,
                          os.path.join(folder, backup) if backup else "", earlier))
    targets = [os.path.basename(m.target) for m in moves]
    if not targets or len(set(targets)) != len(targets) or \
            sum(t != "p1p.ins" for t in targets) > 1:
        refuse(f"The journal of an earlier run names files that no run of {JOURNAL_OWNER} "
               f"replaces together")
    for name in (n for m in moves for n in (m.temporary, m.backup) if n):
        with contextlib.suppress(FileNotFoundError):
            if os.lstat(name).st_uid != os.geteuid():
                refuse("The journal of an earlier run names a file that is not the user's own")
    return moves


def recover_earlier_run(folder, job):
    """What earlier runs left in `folder`, put right before this run writes
    anything: a commit cut short (its journal there) is undone, the earlier
    files back, and said; then the temporaries and backups of p1p.ins and
    JOB.INS that no run owns any more, and the journal's temporaries, are
    removed (links removed, never followed)."""
    journal = os.path.join(folder, JOURNAL)
    with signals_held():
        if os.path.lexists(journal):
            moves = journal_moves(journal)
            undo_commit(moves, journal)
            print(f"The last run stopped while it replaced "
                  f"{' and '.join(os.path.basename(m.target) for m in moves)}: the earlier files "
                  f"are back")
        names = ("p1p.ins", f"{job}.INS")
        with contextlib.suppress(OSError), os.scandir(folder) as entries:
            for entry in entries:
                leaf = entry.name
                if not (any(is_temporary_of(leaf, n) or leaf == f".{n}{BACKUP_END}" for n in names)
                        or is_temporary_of(leaf, JOURNAL)):
                    continue
                if entry.is_symlink() or entry.is_file(follow_symlinks=False):
                    with contextlib.suppress(OSError):
                        os.unlink(entry.path)


def put_in_place(folder, pending):
    """Renames each temporary of `pending` (file, temporary, its identity)
    over its file, together, under the journal in `folder`: it is written
    before the first rename, listing each file, its temporary and the name
    its earlier file is moved to (".<file>.earlier") with their identities;
    then for each file the earlier one is moved aside and the temporary
    renamed over it; then the journal is removed (the new files stand) and
    the backups. The ending signals wait for the end; a run killed before
    the journal is removed leaves it, and the next run of pack_cell.py puts
    the earlier files back (recover_earlier_run), while slabcomposer and
    Analyse Faces refuse to start. A rename that fails puts the earlier
    files back. `pending` is emptied once the journal governs."""
    with signals_held():
        moves = []
        for path, temporary, made in pending:
            # A backup left by an earlier run must not pass for this one's.
            remove_file(backup_of(path))
            earlier = identity_at(path)
            moves.append(Move(path, temporary, made, backup_of(path) if earlier else "",
                              earlier or ""))
        journal = journal_written(folder, journal_text(moves))
        pending.clear()
        for m in moves:
            try:
                if m.backup:
                    os.replace(m.target, m.backup)
                os.replace(m.temporary, m.target)
            except OSError as e:
                undo_commit(moves, journal, f"Cannot put the new file in place ({e.strerror}); ",
                            m.target)
        try:
            os.unlink(journal)
        except OSError as e:
            undo_commit(moves, journal, f"Cannot remove the journal ({e.strerror}); ", journal)
        for m in moves:
            if m.backup:
                with contextlib.suppress(OSError):
                    os.unlink(m.backup)


def write_files(texts):
    """Writes each file of `texts` (path: text, all in one folder) aside
    and, once all are written, puts them in place together (put_in_place):
    a link at a name is replaced, never written through; a run that fails
    or stops while writing leaves the earlier files, and one killed while
    it puts them in place leaves the journal by which the next run puts
    the earlier files back."""
    pending = []
    try:
        for path, text in texts.items():
            temporary, made = written_aside(path, text)
            if temporary:
                pending.append((path, temporary, made))
        if pending:
            put_in_place(os.path.dirname(pending[0][0]), pending)
    finally:
        for _, temporary, _ in pending:
            with contextlib.suppress(OSError):
                os.unlink(temporary)


def pack(cif_path, folder, job):
    block = read_block(cif_path)
    structure = gemmi.make_small_structure_from_block(block)
    if not structure.sites:
        raise Refused("no atom sites (a loop of _atom_site_label, _atom_site_fract_x, y, z)")
    given = symmetry_of(block, structure.cell)
    cell, coordinates, symmetry, change = to_standard(structure.cell, structure.sites, given)
    number = symmetry.setting.number
    orth = cell.orthogonalization_matrix.tolist()
    atoms = cell_atoms([s.label for s in structure.sites],
                       [site_symbol(s) for s in structure.sites], coordinates, symmetry.ops, orth)
    progress(len(atoms.positions), "bonds and contacts")
    partners, too_close = bonds(atoms.positions, atoms.elements, orth)
    if too_close:
        refuse_overlap(atoms, too_close)
    refuse_contacts(atoms, partners, orth)
    refuse_formula_units(block, atoms.elements)
    progress(len(atoms.positions), "molecules")
    placed, fragment, count = molecules(atoms.positions, partners)
    centre_in_cell(placed, fragment, count)

    elements = atoms.elements
    kinds = sorted(set(elements))
    sfac = {e: k + 1 for k, e in enumerate(kinds)}
    cell_line = (f"CELL {WAVELENGTH} {cell.a:9.4f} {cell.b:9.4f} {cell.c:9.4f} "
                 f"{cell.alpha:8.3f} {cell.beta:8.3f} {cell.gamma:8.3f}")
    sfac_fvar = ["SFAC " + " ".join(kinds), "FVAR 1.0"]
    lines = atom_lines(placed, elements, fragment, sfac)
    setting_notes, turned = turn_texts(given, symmetry, change)

    write_files({
        f"{folder}/p1p.ins": "\n".join(["TITL packed cell", cell_line, "LATT -1", *sfac_fvar,
                                        *(line for _, line in lines), "HKLF 4"]) + "\n",
        f"{folder}/{job}.INS": "\n".join([f"TITL {job}", cell_line, f"REM SG {number}",
                                          *setting_notes, *sfac_fvar,
                                          *(line for frag, line in lines if frag == 1),
                                          "HKLF 4"]) + "\n"})
    if turned:
        print(turned)
    print(f"{len(placed)} atoms, {count} molecules, space group {number}")
    note_network(atoms, partners, placed)


if __name__ == '__main__':
    cif_path, folder, job = sys.argv[1:4]
    # Refused before the CIF is read: a folder that is not there is a
    # mistyped name, and nothing should be written.
    if not os.path.isdir(folder):
        sys.exit(f"pack_cell.py: {folder}: no such folder")
    # Both files are one set in FOLDER, put in place under one journal there.
    if '/' in job:
        sys.exit(f"pack_cell.py: {job}: a job's name holds no '/': give its folder as FOLDER")
    try:
        with folder_held(folder):
            recover_earlier_run(folder, job)
            pack(cif_path, folder, job)
    except Refused as e:
        sys.exit(f"pack_cell.py: {cif_path}: {e}")
    except FolderRefused as e:
        sys.exit(f"pack_cell.py: {e.path}: {e.why}")
    except OSError as e:
        sys.exit(f"pack_cell.py: {e.filename}: {e.strerror}" if e.filename
                 else f"pack_cell.py: {e}")
