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
naming them. Decimal translations of operations (-X,.5+Y,-Z; 0.6667+x)
are read as the 1/12 or 1/16 multiple they lie within 0.001 of. An item
gemmi cannot read (a loop with an operation that still cannot be read),
and a loop of only some operations of the group the Hall or H-M symbol
names, are passed over with a note. A loop in the reverse setting of an R
group on hexagonal axes is turned into the obverse one (a'=-a b'=-b).
Every item is read under its underscore name and under the dotted name of
the current dictionaries (_cell.length_a, _atom_site.fract_x,
_space_group_symop.operation_xyz, ...); an item given under both with
values that disagree is refused (two symmetry items as above).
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
nearest atom only, and to B and metal atoms). Two H atoms so close refuse
nothing where one is bonded to O or is one of a methyl group and they are
not within bonding distance: a note names them. An H that the CIF's own
coordinates place closer than any bond to its nearest atom (an O-H refined
to 0.55 A) is bonded to it, with a note. A refusal says where the CIF's
own coordinates, not the symmetry, make the contact, and names hydrogen
placement and partly occupied sites (disorder) where the pair has them.
A cell is refused too that does not hold the _cell_formula_units_Z formula
units of _chemical_formula_sum, where the CIF gives both (hydrogen is not
counted where the cell has fewer H atoms than that; Z counts the CIF's
cell, scaled where the cell packed is another, such as A -1 turned into
P -1; the formula may list moieties with factors and fractional counts,
'C12 H10 N2 O2 * 0.5 C7 H8', 'C6 H6, 2(H2 O)', and the sites may hold it
weighted by occupancy; sites that hold all but whole moieties of it,
solvent removed from the model, are packed with a note). A '?' or '.' for
a cell length or angle, a coordinate or an occupancy is refused, naming
the item.
Partly occupied sites give one ordered model, every site left out named:
of the disorder groups of one assembly that lie together the one of
highest mean occupancy is kept (equal ones: the lower group number); then
the partly occupied sites are placed image by image, higher occupancy
first, then by operation, and an image closer than any bond to an atom
placed before is left out whole with its group (or its bonded sites of one
occupancy), so two sites that cannot both be there keep the one of higher
occupancy, a site shared by two elements the one of higher occupancy, and
a group disordered about a symmetry element the image of the first
operation. A site on a special position whose occupancy is that of its
coinciding images (0.5 on an inversion centre) is full. Sites flagged
_atom_site_calc_flag dum (ring centroids) are left out, named. A site
without a type symbol takes from its label the longest leading symbol
that the formula holds (HOh1, Hw11: H where the formula has no Ho); with
no formula to decide, labels read as no known element or as a metal are
named on standard error.
A cell whose atoms are bonded to their own images (a network solid, such
as quartz) is packed with a note that it holds no discrete molecules.
Cells of 10000 atoms and more tell each step on standard error.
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
# Hydrogen atoms whose places no ring or chain fixes: those on O (water,
# hydroxyl) and those of a group of this many on one atom (methyl,
# ammonium). Riding or refined, such an H comes to 0.54 of the van der
# Waals sum from another H in right crystals: an H...H contact with one of
# them refuses nothing beyond bonding distance, and is named in a note. Two
# H atoms of rings and chains so close remain a misfit: a wrong origin
# brings them together (naphthalene moved by b/4: H...H 0.58 of the sum).
FREE_HYDROGEN_CARRIERS = ('O',)
ROTOR_HYDROGENS = 3
# What a cell with a contact no crystal has tells of the CIF.
MISFIT = "the symmetry does not fit the coordinates (a wrong origin choice or setting)"
# The same where the CIF's own coordinates place the two sites so (the pair
# or an image of it): no symmetry operation brought them together.
OWN_COORDINATES = ("the CIF's own coordinates place these sites so, not a symmetry that does "
                   "not fit")
# Two atoms lie as the CIF's own coordinates place their sites where their
# distances differ by less than this (angstrom).
SAME_DISTANCE = 1e-3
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
# Two occupancies closer than this are one (refined occupancies are given to
# two or three decimals); a site within it of 1 is full.
OCCUPANCY_SLACK = 0.01
# The items that give the cell, each a number the packing needs.
CELL_ITEMS = ('_cell_length_a', '_cell_length_b', '_cell_length_c',
              '_cell_angle_alpha', '_cell_angle_beta', '_cell_angle_gamma')
# The items of an atom site that the packing needs as numbers.
SITE_NUMBER_ITEMS = ('_atom_site_fract_x', '_atom_site_fract_y', '_atom_site_fract_z',
                     '_atom_site_occupancy')
# The calc flag of a site that holds no atom (a ring centroid, a metal
# position drawn for the figures).
DUMMY_FLAG = 'dum'

# The CIF items that give the symmetry, in the order they are taken: the
# operation loop, the Hall symbol, the H-M symbol, the space-group number.
LOOP_ITEMS = ('_symmetry_equiv_pos_as_xyz', '_space_group_symop_operation_xyz')
HALL_ITEMS = ('_space_group_name_Hall', '_symmetry_space_group_name_Hall')
HM_ITEMS = ('_space_group_name_H-M_alt', '_symmetry_space_group_name_H-M')
NUMBER_ITEMS = ('_symmetry_Int_Tables_number', '_space_group_IT_number')
# Decimal translations of operations as older programs write them (.5,
# 0.3333, 0.6667) are read as the multiple of 1/12 or 1/16 (1/6, 1/8 and
# their multiples among them) they lie within this of.
DECIMAL_SLACK = 1e-3
DECIMAL_DENOMINATORS = (12, 16)
# The turn from the reverse setting of a rhombohedral group on hexagonal
# axes (centring 1/3,2/3,1/3 and 2/3,1/3,2/3), which gemmi has no setting
# for, to the obverse one of its standard setting (centring 2/3,1/3,1/3 and
# 1/3,2/3,2/3): a twofold axis along c.
REVERSE_TURN = '-x,-y,z'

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
    applied, and the table setting they make up (gemmi's SpaceGroup). For
    operations of no setting gemmi knows (the reverse setting of a
    rhombohedral group) `turn` is the change of coordinates that makes them
    those of `setting`; None where they are that setting's own."""

    def __init__(self, ops, setting, turn=None):
        self.ops = ops
        self.setting = setting
        self.turn = turn

    def named(self):
        """The setting as the output names it."""
        if self.turn is not None:
            return f"{self.setting.hm} (reverse setting)"
        return self.setting.xhm()


class SymmetryItem:
    """One CIF item that gives the symmetry: its name, its text as written
    and the setting it names (None when gemmi cannot read it). An operation
    loop keeps the operations it lists (None where one cannot be read) and,
    where it names no setting, why (the fault and its cure)."""

    def __init__(self, name, text, symmetry, ops=None, fault=None):
        self.name = name
        self.text = text
        self.symmetry = symmetry
        self.ops = ops
        self.fault = fault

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


def decimals_as_fractions(text):
    """The triplet with each decimal number (.5+Y, 0.3333+x, -Z+0.5) written
    as the multiple of 1/12 or 1/16 it lies within DECIMAL_SLACK of; one
    near neither is left as it is."""
    def fraction(match):
        value = float(match[0])
        for den in DECIMAL_DENOMINATORS:
            near = fractions.Fraction(round(value * den), den)
            if abs(value - near) <= DECIMAL_SLACK:
                return str(near)
        return match[0]
    return re.sub(r'\d*\.\d+|\d+\.\d*', fraction, text)


def read_op(text):
    """The operation a triplet gives, its decimals read as fractions where
    gemmi cannot read it as written; None where it cannot read either."""
    for triplet in (text, decimals_as_fractions(text)):
        try:
            return gemmi.Op(triplet)
        except (RuntimeError, ValueError):
            continue
    return None


def turned_ops(turn, ops):
    """The operations in the coordinates x' = turn(x)."""
    back = turn.inverse()
    return [turn.combine(op).combine(back) for op in ops]


def reverse_setting(ops):
    """The obverse setting of a rhombohedral group on hexagonal axes whose
    reverse setting the operations are (turned by REVERSE_TURN they are the
    obverse one's); None where they are not."""
    turned = [wrapped(op) for op in turned_ops(gemmi.Op(REVERSE_TURN), ops)]
    setting = gemmi.find_spacegroup_by_ops(gemmi.GroupOps(turned))
    return setting if setting is not None and setting.ext == 'H' else None


def loop_item(block, name):
    """The operation loop `name` of the block, or None when it has none. A
    loop with an operation that cannot be read (its operations None), or
    whose operations are no setting of a space group that gemmi knows, names
    no setting and keeps why. A loop in the reverse setting of a
    rhombohedral group names the obverse setting, with the turn to it."""
    texts = [gemmi.cif.as_string(x) for x in block.find_values(name)]
    if not texts:
        return None
    what = f"{len(texts)} operations"
    ops = []
    for text in texts:
        op = read_op(text)
        if op is None:
            return SymmetryItem(name, what, None,
                                fault=(f"{name}: the operation '{text}' cannot be read", "mend it"))
        ops.append(op)
    # A loop that lists an operation twice (x+1,y,z beside x,y,z) is still
    # the same group.
    unique = {}
    for op in ops:
        unique.setdefault(wrapped(op).triplet(), wrapped(op))
    setting = gemmi.find_spacegroup_by_ops(gemmi.GroupOps(list(unique.values())))
    if setting is not None:
        return SymmetryItem(name, what, Symmetry(ops, setting), ops)
    setting = reverse_setting(list(unique.values()))
    if setting is not None:
        return SymmetryItem(name, what, Symmetry(ops, setting, gemmi.Op(REVERSE_TURN)), ops)
    return SymmetryItem(name, what, None, ops, fault=(
        f"the operations of {name} ({len(texts)} of them) are no setting of a space group that "
        f"gemmi knows", "list every operation of the group, in a setting of the International "
                        "Tables"))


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


def given_forms(block, name):
    """The names the block gives the item `name` under: `name`, then each
    dotted form (_symmetry.space_group_name_H-M) the block keeps beside it."""
    return [name] + [tag for tag in block_tags(block)
                     if '.' in tag and underscored(tag).lower() == name.lower()]


def symmetry_items(block, cell):
    """Every symmetry item the CIF gives, in the order they are taken."""
    items = [item for item in (loop_item(block, tag) for name in LOOP_ITEMS
                               for tag in given_forms(block, name)) if item]
    for names, reader in ((HALL_ITEMS, hall_item),
                          (HM_ITEMS, lambda t: hm_item(t, cell)),
                          (NUMBER_ITEMS, lambda t: number_item(t, cell))):
        for name in (tag for name in names for tag in given_forms(block, name)):
            text = value_text(block.find_value(name))
            if text is None:
                continue
            items.append(SymmetryItem(name, text, reader(text)))
    return items


def one_of(name, names):
    """Whether the item `name`, in either form, is one of `names`."""
    return underscored(name).lower() in (n.lower() for n in names)


def agrees(item, chosen):
    """Whether the item names the chosen setting: the same operations for a
    loop or a Hall symbol; the same symbol for an H-M symbol (and the same
    origin choice or axes where it gives one); the same group for a number."""
    mine, theirs = item.symmetry.setting, chosen.setting
    if one_of(item.name, HM_ITEMS):
        return mine.hm == theirs.hm and (':' not in item.text or mine.ext == theirs.ext)
    if one_of(item.name, NUMBER_ITEMS):
        return mine.number == theirs.number
    return op_set(item.symmetry.ops) == op_set(chosen.ops)


def partial_loops(items):
    """The operation loops that list only some operations of the group the
    first Hall or H-M symbol that can be read names, each with its note."""
    symbol = next((item for item in items if item.symmetry and
                   one_of(item.name, HALL_ITEMS + HM_ITEMS)), None)
    if symbol is None:
        return {}
    whole = op_set(symbol.symmetry.ops)
    notes = {}
    for item in items:
        if item.ops is not None and op_set(item.ops) < whole:
            notes[item] = (f"{item.name} lists {len(op_set(item.ops))} of the {len(whole)} "
                           f"operations of {symbol.named()} - passed over, the symbol's "
                           f"operations used")
    return notes


def symmetry_of(block, cell):
    """The symmetry of the first item that can be read (the loop, the Hall
    symbol, the H-M symbol, the number), checked against every other item
    that can be read; P 1 when the CIF gives none. Items that cannot be read,
    and a loop of only some operations of the group a Hall or H-M symbol
    names, are passed over with a note on standard error; a CIF whose every
    item is such is refused (by the fault of its loop, where it has one). A
    loop of operations that are no setting of a group is refused otherwise."""
    items = symmetry_items(block, cell)
    if not items:
        return Symmetry(list(gemmi.SpaceGroup(1).operations()), gemmi.SpaceGroup(1))
    partial = partial_loops(items)
    for item in items:
        if item.ops is not None and item.fault and item not in partial:
            raise Refused(" - ".join(item.fault))
    readable = [item for item in items if item.symmetry and item not in partial]
    unread = [item.named() for item in items if item.symmetry is None]
    if not readable:
        fault = next((item.fault for item in items if item.fault), None)
        if fault:
            raise Refused(" - ".join(fault))
        raise Refused(f"no symmetry item names a space-group setting that gemmi knows "
                      f"({', '.join(unread)}) - give the operation loop or a Hall symbol")
    for item in items:
        if item in partial:
            sys.stderr.write(f"pack_cell.py: {partial[item]}\n")
        elif item.fault:
            sys.stderr.write(f"pack_cell.py: {item.fault[0]} - passed over\n")
        elif item.symmetry is None:
            sys.stderr.write(f"pack_cell.py: {item.named()} names no space-group setting that "
                             f"gemmi knows - passed over\n")
    first = readable[0]
    for item in readable[1:]:
        if not agrees(item, first.symmetry):
            raise Refused(f"the CIF's symmetry items disagree: {item.named()} is "
                          f"{item.symmetry.named()}, {first.named()} is "
                          f"{first.symmetry.named()} - mend or remove the one that is wrong")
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
    # The reverse setting is turned into the obverse one, the standard.
    change = standard_change(symmetry.setting) if symmetry.turn is None else symmetry.turn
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
    if given.named() == written.named():
        return ([f"REM the CIF's cell of {given.named()} turned into the reduced one",
                 f"REM {axes} of the CIF"],
                f"The CIF gives {given.named()} on another cell than the reduced one: "
                f"the cell and coordinates written are those of the reduced cell (the shortest "
                f"a and c that keep the group's operations, beta obtuse), {axes} of the CIF")
    return ([f"REM the CIF's {given.named()} turned into {written.setting.xhm()}",
             f"REM {axes} of the CIF"],
            f"The CIF gives {given.named()}, not the standard setting of space group "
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
    """Every atom of the cell: fractional positions, element symbols, where
    each came from (the site's label and the operation), the site's label,
    occupancy and coordinates as the CIF gives them (within the cell)."""

    def __init__(self):
        self.positions, self.elements, self.origins = [], [], []
        self.labels, self.occupancies, self.given = [], [], []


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


def site_column(block, name, count):
    """The values of the atom-site item `name` as written, one per site;
    None for each where the CIF does not give the item."""
    values = block.find_values(name)
    if len(values) != count:
        return [None] * count
    return list(values)


def value_text(raw):
    """The text of an item's value, or None where it is '?' or '.'."""
    return None if raw is None or gemmi.cif.is_null(raw) else gemmi.cif.as_string(raw).strip()


def is_dummy(flag):
    return value_text(flag) is not None and value_text(flag).lower() == DUMMY_FLAG


def is_number(raw):
    return not math.isnan(gemmi.cif.as_number(raw))


def refuse_missing_numbers(block):
    """Refuses a CIF that gives '?', '.' or a text that is no number where the
    packing needs a number: a length or angle of the cell, a coordinate or
    the occupancy of a site (of a dummy site, which is not packed, any)."""
    for name in CELL_ITEMS:
        raw = block.find_value(name)
        if raw is not None and not is_number(raw):
            raise Refused(f"{name} is '{raw}', not a number: the cell needs it - give it")
    labels = [gemmi.cif.as_string(v) for v in block.find_values('_atom_site_label')]
    flags = site_column(block, '_atom_site_calc_flag', len(labels))
    for name in SITE_NUMBER_ITEMS:
        for label, flag, raw in zip(labels, flags, site_column(block, name, len(labels))):
            if raw is not None and not is_dummy(flag) and not is_number(raw):
                raise Refused(f"{name} of site {label} is '{raw}', not a number - give it")


class SiteFacts:
    """One atom site as it is packed: gemmi's site, its position in the
    list of sites, the element symbol it is written with, its occupancy and
    its disorder assembly and group as written (None where the site is in
    no group: group '.', '?' or 0)."""

    def __init__(self, site, index, element, assembly, group):
        self.site, self.index, self.element = site, index, element
        self.label, self.occupancy = site.label, site.occ
        self.assembly, self.group = assembly, group

    def group_number(self):
        """The group as a number where it is one (negative: disordered about
        a symmetry element), else None."""
        try:
            return int(self.group)
        except (TypeError, ValueError):
            return None

    def about_symmetry(self):
        """Whether the site's group is disordered about a symmetry element
        (a negative group number)."""
        number = self.group_number()
        return number is not None and number < 0


def label_element(site, formula):
    """The element of a site that has no type symbol, read from its label:
    gemmi's reading where the formula holds it (or there is no formula),
    else the longest leading symbol of the label that the formula holds
    (HOh1 and HO1 are H, not Ho, and Hw11 is H, in a formula without Ho).
    Second, whether the formula decided it."""
    symbol = site_symbol(site)
    if formula is None or ('H' if symbol in HYDROGENS else symbol) in formula:
        return symbol, formula is not None
    letters = re.match(r'[A-Za-z]*', site.label).group()
    for size in (2, 1):
        candidate = letters[:size].capitalize()
        if len(letters) >= size and ('H' if candidate in HYDROGENS else candidate) in formula:
            return candidate, True
    return symbol, False


def formula_of(block):
    """The CIF's formula sum as element counts, or None where it gives none
    that can be read."""
    text = value_text(block.find_value('_chemical_formula_sum'))
    return formula_counts(text) if text else None


def atom_sites(block, structure):
    """The sites that are packed, as SiteFacts, and the notes on them: sites
    flagged as dummies (ring centroids and the like) are left out, naming
    them; a site without a type symbol takes its element from its label,
    read as the formula holds it, and where no formula decides, a label
    read as no known element or as a metal is named."""
    sites = list(structure.sites)
    count = len(sites)
    flags = site_column(block, '_atom_site_calc_flag', count)
    types = site_column(block, '_atom_site_type_symbol', count)
    assemblies = site_column(block, '_atom_site_disorder_assembly', count)
    groups = site_column(block, '_atom_site_disorder_group', count)
    formula = formula_of(block)
    facts, dummies, from_formula, unsure = [], [], [], []
    for index, site in enumerate(sites):
        if is_dummy(flags[index]):
            dummies.append(site.label)
            continue
        element = site_symbol(site)
        if value_text(types[index]) is None:
            element, decided = label_element(site, formula)
            if decided and element != site_symbol(site):
                from_formula.append(f"{site.label} {element}")
            elif not decided and (chemical_element(element).atomic_number == 0 or
                                  chemical_element(element).is_metal):
                unsure.append(f"{site.label} {element}")
        group = value_text(groups[index])
        if group is not None and re.fullmatch(r'[+-]?0+', group):
            group = None
        facts.append(SiteFacts(site, index, element, value_text(assemblies[index]), group))
    notes = []
    if dummies:
        notes.append(f"Dummy sites (_atom_site_calc_flag dum) are no atoms, left out: "
                     f"{', '.join(dummies)}")
    if from_formula:
        notes.append(f"Elements read from the labels as the formula holds them (no type "
                     f"symbol): {', '.join(from_formula)}")
    if unsure:
        # Said at once: a wrong element may well refuse the cell.
        sys.stderr.write(f"pack_cell.py: elements read from the labels with no type symbol "
                         f"and no formula that holds them, as no known element (X) or a "
                         f"metal: {', '.join(unsure)} - give _atom_site_type_symbol where "
                         f"they are wrong\n")
    return facts, notes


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


def cell_atoms(labels, elements, coordinates, ops, orth, occupancies=None):
    """Every symmetry image of every site once, inside the cell (0 <= x < 1);
    `occupancies` gives each site's (None: every site full)."""
    progress(len(labels) * len(ops), "the images of the sites")
    atoms = CellAtoms()
    kept = SiteBins(orth)
    if occupancies is None:
        occupancies = [1.0] * len(labels)
    for label, element, xyz, occupancy in zip(labels, elements, coordinates, occupancies):
        given = [c % 1.0 for c in xyz]
        for op in ops:
            p = [c % 1.0 for c in op.apply_to_xyz(xyz)]
            if not any(nearest_distance(orth, p, q) < SAME_SITE for q in kept.near(p)):
                atoms.positions.append(p)
                atoms.elements.append(element)
                atoms.origins.append(f"{label} ({op.triplet()})")
                atoms.labels.append(label)
                atoms.occupancies.append(occupancy)
                atoms.given.append(given)
                kept.add(p)
    return atoms


def nearest_distance(orth, p, q):
    """The distance from fractional position p to the nearest copy of q."""
    return length(orth, [((a - b) + 0.5) % 1.0 - 0.5 for a, b in zip(p, q)])


def site_images(xyz, ops, orth):
    """The distinct images of one site in the cell, as (operation index,
    position), placed as cell_atoms places them: images closer than
    SAME_SITE are one, the first kept."""
    images = []
    for k, op in enumerate(ops):
        p = [c % 1.0 for c in op.apply_to_xyz(xyz)]
        if not any(nearest_distance(orth, p, q) < SAME_SITE for _, q in images):
            images.append((k, p))
    return images


def overlap(first, second, distance):
    """Whether two atoms so far apart are closer than any bond."""
    return distance < shortest_bond(first, second) * (covalent_radius(first) +
                                                     covalent_radius(second))


def in_reach(first, second, distance):
    """Whether two atoms so far apart overlap or are bonded."""
    return distance < covalent_radius(first) + covalent_radius(second) + BOND_SLACK


def components(members, linked, where, orth):
    """The members (sites) split into the sets that `linked(a, b)` joins (a
    listed after b), each in the order of the sites, in the order of their
    first members. `linked` joins only sites within bonding distance of
    each other: it is asked of the pairs that close_pairs finds so near in
    the sites' coordinates `where` (nearest images), not of every pair."""
    reach = 2 * max((covalent_radius(f.element) for f in members), default=0.0) + BOND_SLACK
    part_of = list(range(len(members)))

    def root(k):
        while part_of[k] != k:
            part_of[k] = part_of[part_of[k]]
            k = part_of[k]
        return k
    positions = [[c % 1.0 for c in where[f.index]] for f in members]
    for i, j, _, _ in close_pairs(positions, orth, reach + SEARCH_MARGIN):
        if root(i) != root(j) and linked(members[j], members[i]):
            part_of[root(j)] = root(i)
    parts = {}
    for k, f in enumerate(members):
        parts.setdefault(root(k), []).append(f)
    return sorted((sorted(part, key=lambda f: f.index) for part in parts.values()),
                  key=lambda part: part[0].index)


class Disorder:
    """The ordered model of a CIF with partly occupied sites: for each site
    its occupancy as counted, which of its images are left out, and the
    notes that name every site left out and why."""

    def __init__(self, facts):
        self.occupancy = {f.index: f.occupancy for f in facts}
        self.images = {}
        self.dropped = {}
        self.notes = []
        self.partial = []
        self.content = None

    def left_out(self, fact):
        return fact.index in self.dropped and self.dropped[fact.index] is None

    def images_named(self, facts, ops, left):
        """The images left out of sites kept in others (`left`), or those kept
        (not `left`), as (origin, position, element, site), named and placed
        as cell_atoms names and places them."""
        return [(f"{f.label} ({ops[k].triplet()})", tuple(p), f.element, f) for f in facts
                if self.images and not self.left_out(f) for k, p in self.images[f.index]
                if (k in (self.dropped.get(f.index) or ())) == left]


def without_images(atoms, model, facts, coordinates, ops, orth):
    """The atoms less those placed by images the model leaves out: every
    list of one entry per atom is cut alike. An image left out that
    cell_atoms took in place of a kept one on the same spot (the kept one
    came later and was taken as the same atom) becomes that one, with its
    site's label, occupancy and coordinates (`coordinates`, one per fact)."""
    left = {(origin, p) for origin, p, *_ in model.images_named(facts, ops, True)}
    if not left:
        return atoms
    where = {f.index: xyz for f, xyz in zip(facts, coordinates)}
    present = {(origin, tuple(p)) for origin, p in zip(atoms.origins, atoms.positions)}
    kept = [image for image in model.images_named(facts, ops, False)
            if image[:2] not in present]
    keep = []
    for i, (origin, p) in enumerate(zip(atoms.origins, atoms.positions)):
        if (origin, tuple(p)) not in left:
            keep.append(True)
            continue
        same = next((image for image in kept if image[2] == atoms.elements[i] and
                     nearest_distance(orth, p, image[1]) < SAME_SITE), None)
        if same:
            kept.remove(same)
            atoms.origins[i], atoms.positions[i] = same[0], list(same[1])
            site = same[3]
            atoms.labels[i], atoms.occupancies[i] = site.label, model.occupancy[site.index]
            atoms.given[i] = [c % 1.0 for c in where[site.index]]
        keep.append(same is not None)
    for name, values in vars(atoms).items():
        if isinstance(values, list) and len(values) == len(keep):
            setattr(atoms, name, [v for v, k in zip(values, keep) if k])
    return atoms


def mean_occupancy(part):
    return sum(f.occupancy for f in part) / len(part)


def ordered_model(facts, coordinates, ops, orth):
    """One ordered model of the sites (the Disorder). A site whose
    occupancy is the number of its distinct images over the number of
    operations (0.5 on an inversion centre: an old convention) is full.
    Of the disorder groups of one assembly that lie together (within
    bonding distance of each other, as found in the CIF's coordinates), the
    one of highest mean occupancy is kept (equal within 0.001: the lower
    group number, then the first listed) and the others left out; a group
    whose sites are all full competes with none. The partly occupied sites
    left (of the kept groups, of negative groups, disordered about a
    symmetry element, and outside any group, the bonded ones of equal
    occupancy taken together) are then placed image by image: the images
    of higher occupancy first, then by operation, then by site; an image
    closer than any bond to an atom already placed (or to a full site) is
    left out whole. So two sites that cannot both be there keep the one of
    higher occupancy, and a group about a symmetry element keeps the image
    of the first operation that has room."""
    model = Disorder(facts)
    if all(f.occupancy >= 1 - OCCUPANCY_SLACK for f in facts):
        return model
    where = {f.index: xyz for f, xyz in zip(facts, coordinates)}
    images = {f.index: site_images(where[f.index], ops, orth) for f in facts}
    model.images = images
    general = len(op_set(ops))
    for f in facts:
        # Packed alike either way (one atom on each spot); counted as full.
        count = len(images[f.index])
        if (f.occupancy < 1 - OCCUPANCY_SLACK and count < general and
                abs(f.occupancy - count / general) < OCCUPANCY_SLACK):
            model.occupancy[f.index] = 1.0
    partial = [f for f in facts if model.occupancy[f.index] < 1 - OCCUPANCY_SLACK]
    model.partial = partial
    model.content = {}
    for f in facts:
        e = 'H' if f.element in HYDROGENS else f.element
        model.content[e] = model.content.get(e, 0) + model.occupancy[f.index] * len(images[f.index])
    if not partial:
        return model

    def apart(a, b):
        return nearest_distance(orth, where[b.index], where[a.index])

    def occupied(f):
        return model.occupancy[f.index]

    # The groups that lie together in one assembly compete; the best stays.
    grouped = [f for f in partial if f.group is not None and not f.about_symmetry()]
    assemblies = {}
    for f in grouped:
        assemblies.setdefault(f.assembly, []).append(f)
    left, kept_groups = [], []
    for members in assemblies.values():
        for part in components(members, lambda a, b: in_reach(a.element, b.element, apart(a, b)),
                               where, orth):
            by_group = {}
            for f in part:
                by_group.setdefault(f.group, []).append(f)
            ranked = sorted(by_group.items(), key=lambda item: (
                -round(mean_occupancy(item[1]), 3),
                item[1][0].group_number() if item[1][0].group_number() is not None else math.inf,
                item[1][0].index))
            best, sites = ranked[0]
            kept_groups.append(sites)
            for group, others in ranked[1:]:
                for f in others:
                    model.dropped[f.index] = None
                left.append(f"group {group} ({', '.join(f.label for f in others)}; occupancy "
                            f"{mean_occupancy(others):.3g}) for group {best} "
                            f"({mean_occupancy(sites):.3g})")
    if left:
        model.notes.append(f"Disorder: one ordered model written, of each assembly the group of "
                           f"highest occupancy; left out {'; '.join(left)}")

    # Clusters placed image by image: kept groups, negative groups, and the
    # bonded sites of one occupancy outside any group.
    clusters = list(kept_groups)
    negative = {}
    for f in partial:
        if f.about_symmetry():
            negative.setdefault((f.assembly, f.group), []).append(f)
    clusters += list(negative.values())
    loose = [f for f in partial if f.group is None]
    for part in components(loose, lambda a, b: abs(occupied(a) - occupied(b)) < OCCUPANCY_SLACK
                           and in_reach(a.element, b.element, apart(a, b))
                           and not overlap(a.element, b.element, apart(a, b)), where, orth):
        clusters.append(part)
        crowded = [(a, b) for a, b in itertools.combinations(part, 2)
                   if overlap(a.element, b.element, apart(a, b))]
        if crowded:
            a, b = crowded[0]
            raise Refused(f"the partly occupied sites {a.label} and {b.label} (occupancy "
                          f"{a.occupancy:g}) lie {apart(a, b):.2f} A apart, closer than any "
                          f"bond, in one disordered part that no disorder group divides: give "
                          f"_atom_site_disorder_group (1 and 2) to its two positions")
    place_images(model, facts, clusters, images, ops, orth)
    return model


def place_images(model, facts, clusters, images, ops, orth):
    """Places the images of the clusters (lists of partly occupied sites) in
    turn, of higher occupancy first, then by operation, then by first site,
    each whole or not at all: one that comes closer than any bond to an
    atom placed before or to a full site's image is left out."""
    placed_sites = {f.index for cluster in clusters for f in cluster}
    atoms = []   # (element, position, site, operation)
    for f in facts:
        if f.index not in placed_sites and f.index not in model.dropped:
            atoms += [(f.element, p, f, k) for k, p in images[f.index]]
    fixed = len(atoms)
    units = []
    for cluster in clusters:
        for k in sorted({k for f in cluster for k, _ in images[f.index]}):
            members = [(f.element, p, f, k) for f in cluster for kk, p in images[f.index]
                       if kk == k]
            order = (-round(model.occupancy[cluster[0].index], 3), k, cluster[0].index)
            units.append((order, range(len(atoms), len(atoms) + len(members))))
            atoms += members
    reach = 2 * SHORTEST_BOND * max(covalent_radius(a[0]) for a in atoms) + SEARCH_MARGIN
    near = [[] for _ in atoms]
    for i, j, _, distance in close_pairs([a[1] for a in atoms], orth, reach):
        near[i].append((j, distance))
        near[j].append((i, distance))
    taken = set(range(fixed))
    blocked = {}
    for _, members in sorted(units, key=lambda unit: unit[0]):
        clashes = {i: next(((i, j, distance) for j, distance in near[i]
                            if j in taken and overlap(atoms[i][0], atoms[j][0], distance)), None)
                   for i in members}
        first = next((clash for clash in clashes.values() if clash), None)
        if first is None:
            taken.update(members)
        else:
            for i in members:
                blocked.setdefault(atoms[i][2].index, []).append((atoms[i][3],
                                                                   clashes[i] or first))
    words, turned = [], {}
    for f in facts:
        if f.index not in blocked:
            continue
        left = [k for k, _ in blocked[f.index]]
        _, (i, j, distance) = blocked[f.index][0]
        other = atoms[j][2]
        why = (f"on the position of {other.label}, {other.element} of occupancy "
               f"{model.occupancy[other.index]:g}, kept"
               if distance < SAME_SITE and atoms[i][0] != atoms[j][0] else
               f"{distance:.2f} A from {other.label} of {model.occupancy[other.index]:g}")
        if len(left) == len(images[f.index]):
            model.dropped[f.index] = None
            words.append(f"{f.label} ({f.element} of occupancy {model.occupancy[f.index]:g}, "
                         f"{why})")
        else:
            model.dropped[f.index] = set(left)
            turned.setdefault(", ".join(ops[k].triplet() for k in left), []).append(f.label)
    if words:
        model.notes.append(f"Disorder: one ordered model written, of two sites closer than any "
                           f"bond the one of higher occupancy; left out {'; '.join(words)}")
    if turned:
        model.notes.append("Disorder about a symmetry element: one image of the sites kept, "
                           "the images that overlap it left out: " + "; ".join(
                               f"{', '.join(labels)} under {op}" for op, labels in turned.items()))
    for cluster in clusters:
        if cluster[0].about_symmetry() and all(
                model.dropped.get(f.index, set()) is None for f in cluster):
            raise Refused(f"the sites {', '.join(f.label for f in cluster)} (disorder group "
                          f"{cluster[0].group}, about a symmetry element) keep no image clear "
                          f"of the other atoms: no ordered model - mend the group")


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
    shift, distance)."""
    radius = [covalent_radius(e) for e in elements]
    partners = [[] for _ in positions]
    too_close = []
    reach = 2 * max(radius, default=0.0) + BOND_SLACK
    for i, j, shift, distance in close_pairs(positions, orth, reach):
        if distance < shortest_bond(elements[i], elements[j]) * (radius[i] + radius[j]):
            too_close.append((i, j, shift, distance))
        elif distance < radius[i] + radius[j] + BOND_SLACK:
            partners[i].append((j, shift))
            partners[j].append((i, tuple(-s for s in shift)))
    return partners, too_close


def partner_distance(atoms, orth, i, partner):
    j, shift = partner
    return length(orth, [atoms.positions[j][k] + shift[k] - atoms.positions[i][k]
                         for k in range(3)])


def own_pair(atoms, orth, i, j, distance):
    """Whether atoms i and j lie `distance` apart as the CIF's own
    coordinates place their sites (the pair the CIF gives, or an image of
    it under one operation): no symmetry brought them together."""
    return abs(nearest_distance(orth, atoms.given[i], atoms.given[j]) - distance) < SAME_DISTANCE


def riding_hydrogens(atoms, orth, partners, too_close):
    """Takes out of the pairs closer than any bond each hydrogen atom and the
    atom it rides on, as the CIF's own coordinates give them (a hydroxyl H
    refined freely to 0.55 A from its O): the pair as the CIF places the
    sites, the other atom no hydrogen and the hydrogen's nearest. Each
    becomes a bond of `partners`, for the molecules and the contacts. Gives
    the pairs left and a note for each site so bonded."""
    nearest = {}
    for pair in too_close:
        i, j, shift, distance = pair
        for h, other, step in ((i, j, shift), (j, i, tuple(-s for s in shift))):
            if atoms.elements[h] in HYDROGENS and (h not in nearest or distance < nearest[h][2]):
                nearest[h] = (other, step, distance, pair)
    riding, notes = set(), {}
    for h, (other, step, distance, pair) in sorted(nearest.items()):
        if (atoms.elements[other] in HYDROGENS or not own_pair(atoms, orth, h, other, distance)
                or any(partner_distance(atoms, orth, h, p) < distance for p in partners[h])):
            continue
        riding.add(pair)
        partners[h].append((other, step))
        partners[other].append((h, tuple(-s for s in step)))
        notes.setdefault(
            f"{atoms.labels[h]} lies {distance:.2f} A from {atoms.labels[other]}, closer than any "
            f"bond, as the CIF's own coordinates place it (a hydrogen atom refined so): kept as "
            f"its bond to {atoms.labels[other]}")
    return [pair for pair in too_close if pair not in riding], list(notes)


def disorder_words(atoms, members):
    """What a contact of partly occupied sites tells, naming the sites;
    empty where every site of `members` is full."""
    partial = sorted({(atoms.labels[k], atoms.occupancies[k]) for k in members
                      if atoms.occupancies[k] < 1.0})
    if not partial:
        return ""
    named = " and ".join(f"{label} (occupancy {occupancy:g})" for label, occupancy in partial)
    return (f"disorder: {'site' if len(partial) == 1 else 'sites'} {named} partly occupied, "
            f"positions that cannot all be there (keep one)")


def hydrogen_words(atoms, members):
    """What a contact of hydrogen atoms tells, naming them; empty where
    `members` holds none."""
    placed = sorted({atoms.labels[k] for k in members if atoms.elements[k] in HYDROGENS})
    if not placed:
        return ""
    return (f"hydrogen placement: {' and '.join(placed)} placed where no hydrogen atom can be "
            f"(mend or leave out)")


def contact_cause(atoms, members, own, usual, own_usual):
    """What a contact no crystal has between the atoms `members` (the pair
    first) tells of the CIF: `usual` where the pair is not `own` (as the
    CIF's own coordinates place it) and no site is hydrogen or partly
    occupied; for an own pair, that no symmetry is at fault, and `own_usual`
    or the words of disorder and hydrogen placement; else a symmetry that
    does not fit, or disorder, or hydrogen placement."""
    causes = [words for words in (disorder_words(atoms, members), hydrogen_words(atoms, members))
              if words]
    if own:
        return f"{OWN_COORDINATES}; {', or '.join(causes) if causes else own_usual}"
    return ", or ".join([MISFIT, *causes]) if causes else usual


def refuse_overlap(atoms, too_close, orth):
    """Refuses a cell with two atoms closer than any bond, naming the closest
    pair by the sites and operations that placed them, and what it tells."""
    i, j, _, distance = min(too_close, key=lambda pair: pair[3])
    cause = contact_cause(atoms, (i, j), own_pair(atoms, orth, i, j, distance),
                          f"{MISFIT}, or the CIF holds two positions of a disordered atom "
                          f"(keep one)",
                          "the CIF holds two positions of a disordered atom (keep one), or "
                          "a site placed wrong")
    raise Refused(f"atoms {atoms.origins[i]} and {atoms.origins[j]} lie {distance:.2f} A apart, "
                  f"closer than any bond: {cause}")


def nearest_partner(atoms, orth, i, bonded):
    """The partner (atom, shift) of `bonded` nearest to atom i."""
    return min(bonded, key=lambda partner: partner_distance(atoms, orth, i, partner))


def contact_links(atoms, partners, orth):
    """The bonds that excuse a short contact, as a set of (atom, atom,
    shift): every bond, but a hydrogen atom's only to its nearest partner
    and to B and metal atoms (bridging hydrides), so that an H laid within
    bonding distance of another molecule's atom is a contact."""
    def kept(i, bonded):
        if atoms.elements[i] not in HYDROGENS or not bonded:
            return bonded
        nearest = nearest_partner(atoms, orth, i, bonded)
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


def contact_relation(atoms, partners, orth, i, j, shift, distance):
    """What the contact of atom i and atom j (moved by `shift`) is, in words,
    the atoms it concerns, and whether the CIF's own coordinates make it:
    "not bonded"; or, for a hydrogen atom within bonding distance that
    counts as bonded to a nearer atom only, that atom named (the CIF's own
    coordinates then make the contact where they place both pairs so)."""
    own = own_pair(atoms, orth, i, j, distance)
    if (j, shift) in partners[i]:
        for h, other, bonded in ((i, (j, shift), partners[i]),
                                 (j, (i, tuple(-s for s in shift)), partners[j])):
            if atoms.elements[h] not in HYDROGENS:
                continue
            k, step = nearest_partner(atoms, orth, h, bonded)
            nearer = partner_distance(atoms, orth, h, (k, step))
            if (k, step) != other:
                return (f"within bonding distance, but {atoms.labels[h]} lies nearer to "
                        f"{atoms.origins[k]} ({nearer:.2f} A)"), (i, j, k), \
                    own and own_pair(atoms, orth, h, k, nearer)
    return "not bonded", (i, j), own


def free_hydrogen(atoms, linked, i):
    """Whether atom i is a hydrogen atom whose place no ring or chain fixes:
    bonded to O, or one of ROTOR_HYDROGENS or more on one atom."""
    if atoms.elements[i] not in HYDROGENS:
        return False
    for k, _ in linked[i]:
        if atoms.elements[k] in FREE_HYDROGEN_CARRIERS or sum(
                atoms.elements[m] in HYDROGENS for m, _ in linked[k]) >= ROTOR_HYDROGENS:
            return True
    return False


def refuse_contacts(atoms, partners, orth):
    """Refuses a cell in which two atoms, neither bonded nor bonded to one
    common atom, lie closer than CLOSEST_CONTACT of the sum of their van der
    Waals radii (hydrogen bonds excepted), naming the closest such pair and
    what it tells. Two hydrogen atoms so close, one of them free (on O, or
    of a methyl group), refuse nothing where they are not within bonding
    distance (which would join their molecules): the notes given name the
    closest such pair."""
    vdw = [chemical_element(e).vdw_r for e in atoms.elements]
    links = contact_links(atoms, partners, orth)
    linked = [[] for _ in atoms.positions]
    for i, j, shift in links:
        linked[i].append((j, shift))
    reach = CLOSEST_CONTACT * 2 * max(vdw, default=0.0)
    worst, hydrogens = None, []
    for i, j, shift, distance in close_pairs(atoms.positions, orth, reach):
        ratio = distance / (vdw[i] + vdw[j])
        if ratio >= CLOSEST_CONTACT or hydrogen_bond(atoms.elements[i], atoms.elements[j]):
            continue
        if atoms.elements[i] in HYDROGENS and atoms.elements[j] in HYDROGENS and (
                free_hydrogen(atoms, linked, i) or free_hydrogen(atoms, linked, j)) and (
                j, shift) not in partners[i]:
            if not excused(i, j, shift, links, linked):
                hydrogens.append((distance, i, j))
        elif (worst is None or ratio < worst[0]) and not excused(i, j, shift, links, linked):
            worst = (ratio, i, j, shift, distance)
    if worst:
        _, i, j, shift, distance = worst
        relation, members, own = contact_relation(atoms, partners, orth, i, j, shift, distance)
        cause = contact_cause(atoms, members, own, MISFIT, "a site placed wrong")
        raise Refused(f"atoms {atoms.origins[i]} and {atoms.origins[j]} lie {distance:.2f} A "
                      f"apart, {relation}, closer than two thirds of the sum of their "
                      f"van der Waals radii, as in no crystal: {cause}")
    if not hydrogens:
        return []
    distance, i, j = min(hydrogens)
    more = {1: "", 2: " (and 1 more such pair)"}.get(len(hydrogens),
                                                      f" (and {len(hydrogens) - 1} more such pairs)")
    return [f"hydrogen atoms {atoms.origins[i]} and {atoms.origins[j]} lie {distance:.2f} A "
            f"apart, closer than two thirds of the sum of their van der Waals radii{more}: "
            f"hydrogen placement (riding or refined), packed as given"]


def checked_bonds(atoms, orth):
    """Each atom's bonded partners (as `bonds` gives them, with each
    hydrogen atom that the CIF places closer than any bond to the atom it
    rides on bonded to it) and the notes to show; refuses a cell with a
    contact that no crystal has."""
    partners, too_close = bonds(atoms.positions, atoms.elements, orth)
    too_close, notes = riding_hydrogens(atoms, orth, partners, too_close)
    if too_close:
        refuse_overlap(atoms, too_close, orth)
    return partners, notes + refuse_contacts(atoms, partners, orth)


def formula_moieties(text):
    """The moieties of a formula sum, each as element counts with its factor
    taken in (hydrogen isotopes as H), or None where it cannot be read:
    elements with their counts, fractional ones too ('C9 H8 O4',
    'C18.5 H20'), or several such lists joined by commas or '*', each
    after its factor where it has one ('C12 H10 N2 O2 * 0.5 C7 H8',
    'C6 H6, 2(H2 O)')."""
    moieties = []
    for part in re.split(r'[,*]', text):
        factor = re.match(r'\s*([0-9]*\.?[0-9]+)(?=[\s(])\s*', part)
        rest = (part[factor.end():] if factor else part).strip()
        if rest.startswith('(') and rest.endswith(')'):
            rest = rest[1:-1]
        terms = rest.split()
        if not terms:
            return None
        counts = {}
        for term in terms:
            match = re.fullmatch(r'([A-Z][a-z]?)([0-9]*\.?[0-9]*)', term)
            if not match or match[2] == '.':
                return None
            element = 'H' if match[1] in HYDROGENS else match[1]
            counts[element] = (counts.get(element, 0.0) +
                               float(match[2] or 1) * (float(factor[1]) if factor else 1))
        moieties.append(counts)
    return moieties


def formula_counts(text):
    """The formula sum as element counts (hydrogen isotopes as H), or None
    where it cannot be read (formula_moieties)."""
    moieties = formula_moieties(text)
    counts = {}
    for moiety in moieties or ():
        for e, n in moiety.items():
            counts[e] = counts.get(e, 0.0) + n
    return counts or None


def moieties_missing(found, moieties, units):
    """The moieties of the formula that the counts `found` lack, where they
    lack whole moieties and hold the others (the solvent a model leaves
    out): their texts' positions in the formula, or None."""
    for size in range(1, len(moieties)):
        for missing in itertools.combinations(range(len(moieties)), size):
            wanted = {}
            for k, moiety in enumerate(moieties):
                for e, n in moiety.items():
                    if k not in missing:
                        wanted[e] = wanted.get(e, 0.0) + n * units
            if holds(found, {e: n for e, n in wanted.items() if n > 0}):
                return missing
    return None


def compared(found, wanted):
    """The counts of the cell and of the formula units as they are compared:
    hydrogen atoms that X-ray work did not place (all, or those of water
    and OH groups) are left out where the cell has fewer than wanted."""
    found, wanted = dict(found), dict(wanted)
    if found.get('H', 0) < wanted.get('H', 0):
        found.pop('H', None)
        wanted.pop('H')
    return found, wanted


def holds(found, wanted, slack=0.01):
    """Whether counts `found` are the formula units `wanted` (1% and
    `slack`)."""
    found, wanted = compared(found, wanted)
    return set(found) == set(wanted) and all(abs(found[e] - wanted[e]) < 0.01 * wanted[e] + slack
                                             for e in wanted)


def refuse_formula_units(block, elements, scale=1, content=None, partial=()):
    """Refuses a cell that does not hold the CIF's Z formula units, where the
    CIF gives `_cell_formula_units_Z` and `_chemical_formula_sum`; a cell
    with fewer hydrogen atoms than that is compared without them. Z counts
    the CIF's cell: `scale` is the volume of the cell packed over the
    CIF's (1/2 for an A-centred cell turned primitive). Where sites are
    partly occupied (`partial`, their labels), the atoms packed or the
    CIF's own content (`content`: each site's occupancy times its images)
    may hold the units. Sites that hold the units but for whole moieties of
    the formula (solvent left out of the model) are packed: the note that
    says so is given back."""
    z_text = value_text(block.find_value('_cell_formula_units_Z'))
    formula = value_text(block.find_value('_chemical_formula_sum'))
    if z_text is None or formula is None:
        return None
    try:
        z = int(z_text)
    except ValueError:
        return None
    per_unit = formula_counts(formula)
    if per_unit is None or z < 1:
        return None
    found = {}
    for e in elements:
        e = 'H' if e in HYDROGENS else e
        found[e] = found.get(e, 0) + 1
    units = z * scale
    wanted = {e: n * units for e, n in per_unit.items()}
    # Occupancies given to two decimals put each unit's count off by as much.
    if holds(found, wanted) or (content is not None and
                                holds(content, wanted, 0.01 + OCCUPANCY_SLACK * units)):
        return None
    moieties = formula_moieties(formula)
    for counts in (found, content):
        missing = counts is not None and moieties_missing(counts, moieties, units)
        if missing:
            parts = [part.strip() for part in re.split(r'[,*]', formula)]
            return (f"The sites hold the formula units of _chemical_formula_sum without "
                    f"{', '.join(parts[k] for k in missing)}: solvent removed from the model "
                    f"(SQUEEZE) or never located - the sites are packed as they are")
    shown, wanted = compared(content if content is not None else found, wanted)

    def listed(counts):
        return " ".join(f"{e}{round(counts[e], 3):g}" for e in sorted(counts))
    hydrogen = "" if 'H' in wanted else " (hydrogen not counted: the cell has fewer than that)"
    weighted = "" if content is None else f" ({listed(content)} by occupancy)"
    given_units = f"{z}" if scale == 1 else (f"{float(units):g} (Z = {z} of the CIF's cell, "
                                             f"{scale} of its volume packed)")
    cause = f"{MISFIT}, or the CIF's Z or formula is wrong"
    if set(shown) <= set(wanted) and all(shown.get(e, 0) < wanted[e] + 0.01 * wanted[e] + 0.01
                                         for e in wanted):
        cause = (f"the formula holds more than the sites: solvent removed from the model "
                 f"(SQUEEZE) or atoms never located, or {cause} - where the model leaves "
                 f"atoms out on purpose, remove _chemical_formula_sum (or give the formula "
                 f"of the sites) to pack the sites as they are")
    if 'H' in wanted and shown.get('H', 0) > wanted['H'] + 0.01 * wanted['H'] + 0.01:
        cause += ("; more H atoms than the formula: hydrogen placement (H placed on both "
                  "positions of a disordered group, or on solvent the formula leaves out)")
    if partial:
        named = ", ".join(partial[:8]) + (f" and {len(partial) - 8} more" if len(partial) > 8
                                          else "")
        cause += f"; partly occupied sites (disorder), counted by occupancy: {named}"
    raise Refused(f"the cell holds {listed(found)}{weighted}, not the {given_units} formula "
                  f"units {formula} of _cell_formula_units_Z and _chemical_formula_sum "
                  f"({listed(wanted)}){hydrogen}: {cause}")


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
    return any(len(block.find_values(name)) > 0
               for name in ('_atom_site_fract_x', '_atom_site.fract_x'))


def underscored(tag):
    """An item's name in the underscore form of the older dictionaries:
    _cell.length_a is _cell_length_a, _space_group_symop.operation_xyz is
    _space_group_symop_operation_xyz."""
    return tag.replace('.', '_', 1)


def block_tags(block):
    """The names of the block's items, as written, in their order."""
    tags = []
    for item in block:
        if item.pair is not None:
            tags.append(item.pair[0])
        elif item.loop is not None:
            tags.extend(item.loop.tags)
    return tags


def disagreement(first, second):
    """The first two values in which two forms of one item differ, as texts;
    None where they give the same: the same texts or numbers (a standard
    uncertainty aside), or '?' or '.' beside a value."""
    def same(a, b):
        if gemmi.cif.is_null(a) or gemmi.cif.is_null(b):
            return True
        if gemmi.cif.as_string(a).strip() == gemmi.cif.as_string(b).strip():
            return True
        return gemmi.cif.as_number(a) == gemmi.cif.as_number(b)
    for a, b in zip(first, second):
        if not same(a, b):
            return gemmi.cif.as_string(a), gemmi.cif.as_string(b)
    if len(first) != len(second):
        return f"{len(first)} values", f"{len(second)} values"
    return None


def normalised(block):
    """The block with each item under its underscore name (_cell.length_a as
    _cell_length_a), so that every reader, gemmi's too, finds the items of
    a CIF in the dotted names of the current dictionaries: the block itself
    where no name has a dot, else a copy. Where an item is given under both
    names, the underscore one is read and the dotted one kept as written:
    two forms of a symmetry item are checked against each other as any two
    symmetry items are, two of another item that disagree are refused."""
    tags = block_tags(block)
    if not any('.' in tag for tag in tags):
        return block
    holder = {tag.lower(): tag for tag in tags if '.' not in tag}
    renamed = {}
    for tag in tags:
        plain = underscored(tag)
        if '.' not in tag:
            continue
        if plain.lower() not in holder:
            holder[plain.lower()] = tag
            renamed[tag] = plain
        elif not one_of(tag, LOOP_ITEMS + HALL_ITEMS + HM_ITEMS + NUMBER_ITEMS):
            other = holder[plain.lower()]
            differ = disagreement(block.find_values(other), block.find_values(tag))
            if differ:
                raise Refused(f"the CIF gives one item under two names with other values, "
                              f"{other} '{differ[0]}' and {tag} '{differ[1]}' - remove the one "
                              f"that is wrong")
    document = gemmi.cif.Document()
    copy = document.add_new_block(block.name)
    for item in block:
        if item.pair is not None:
            tag, value = item.pair
            copy.set_pair(renamed.get(tag, tag), value)
        elif item.loop is not None:
            loop, width = item.loop, item.loop.width()
            values = list(loop.values)
            copy.init_loop('', [renamed.get(tag, tag) for tag in loop.tags]).set_all_values(
                [values[k::width] for k in range(width)])
        else:
            copy.add_item(item)
    return copy


def read_block(cif_path):
    """The CIF's data block of the structure: its one block, or of several
    (a journal's CIF gives the paper's items a block of their own) the one
    that has atom sites. A file that gemmi cannot read as a CIF (naming its
    reason), one with no data block, and one whose several blocks have atom
    sites in more than one or in none (naming them) are refused. Its items
    are read under their underscore names, whichever form the CIF gives."""
    try:
        document = gemmi.cif.read(cif_path)
    except (RuntimeError, ValueError) as e:
        raise Refused(f"not a CIF that gemmi reads ({e})")
    if len(document) == 1:
        return normalised(document[0])
    if len(document) == 0:
        raise Refused("holds 0 data blocks - give a CIF of one structure")
    with_sites = [block for block in document if has_atom_sites(block)]
    if len(with_sites) == 1:
        return normalised(with_sites[0])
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
                 (backup == backup_of(target) and IDENTITY.fullmatch(earlier)))):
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
                if not (any(is_temporary_of(leaf, n) or leaf == backup_of(n) for n in names)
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
    refuse_missing_numbers(block)
    structure = gemmi.make_small_structure_from_block(block)
    if not structure.sites:
        raise Refused("no atom sites (a loop of _atom_site_label, _atom_site_fract_x, y, z)")
    given = symmetry_of(block, structure.cell)
    facts, notes = atom_sites(block, structure)
    if not facts:
        raise Refused("no atom sites but dummy ones (_atom_site_calc_flag dum)")
    cell, coordinates, symmetry, change = to_standard(structure.cell, [f.site for f in facts],
                                                      given)
    number = symmetry.setting.number
    orth = cell.orthogonalization_matrix.tolist()
    model = ordered_model(facts, coordinates, symmetry.ops, orth)
    notes += model.notes
    kept = [(f, xyz) for f, xyz in zip(facts, coordinates) if not model.left_out(f)]
    atoms = cell_atoms([f.label for f, _ in kept], [f.element for f, _ in kept],
                       [xyz for _, xyz in kept], symmetry.ops, orth,
                       occupancies=[model.occupancy[f.index] for f, _ in kept])
    atoms = without_images(atoms, model, facts, coordinates, symmetry.ops, orth)
    progress(len(atoms.positions), "bonds and contacts")
    partners, contact_notes = checked_bonds(atoms, orth)
    notes += contact_notes
    # Z counts the CIF's cell; the cell packed may be another (a centred one
    # turned primitive, a rhombohedral one on hexagonal axes).
    scale = fractions.Fraction(cell.volume / structure.cell.volume).limit_denominator(12)
    solvent = refuse_formula_units(block, atoms.elements, scale, model.content,
                                   [f.label for f in model.partial])
    notes += [solvent] if solvent else []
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
    for note in notes:
        print(note)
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
