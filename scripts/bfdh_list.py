#!/usr/bin/python3
"""Prints the BFDH face list of a job, for any space group, or its
symmetry file HABSYM.LST.

    scripts/bfdh_list.py JOB.INS
    scripts/bfdh_list.py --habsym JOB.INS
    scripts/bfdh_list.py -h | --help      shows this text

reads the cell of the CELL line of the structure file JOB.INS and the
space-group number of the "REM SG" line after it (keywords in either case;
the group's standard setting, rhombohedral groups on hexagonal axes) and
prints to standard output the list that kest leaves in pli_face.lst, in its
layout and by its rules: the planes of largest spacing d, at most 49 (kest's
count of 50 places holds one place for its own use), each plane and its
opposite counted apart, planes absent in the space group left out, in whole
spacings (the planes of a spacing that would not all fit are left out);
each spacing as its form line followed by the other planes of that spacing,
marked "same spacing"; an empty line at the end. The absences come from the
space group's own operations, so the list is right also for the groups that
kest does not handle. For vorfax's BFDH method write it into the job folder:

    scripts/bfdh_list.py "$job/myjob.INS" > "$job/pli_face.lst"

while vorfax runs (it deletes pli_face.lst at its end), or paste it in the
editor that "Quavel" opens under BFDH.

With --habsym it prints instead the symmetry file that "Quavel" reads, the
point group of the space group of the "REM SG" line (its standard setting)
as operations on Miller indices: the count of operations and the group's
symbol on the first line, then each operation as an empty line and the
three rows of its matrix, the identity first:

    scripts/bfdh_list.py --habsym "$job/myjob.INS" > "$job/HABSYM.LST"

Needs Debian's python3-gemmi and python3-numpy (scripts/install-deps.sh pack).
"""
import ctypes
import decimal
import fractions
import math
import re
import sys

# The command line is answered before gemmi is needed: the usage shows also
# where gemmi is missing.
if __name__ == '__main__':
    if sys.argv[1:] in (['-h'], ['--help']):
        sys.stdout.write(__doc__)
        sys.exit(0)
    if [a == '--habsym' for a in sys.argv[1:]] not in ([False], [True, False]):
        sys.exit(__doc__)

try:
    import gemmi
    import numpy as np
except ImportError:
    sys.exit("bfdh_list.py needs Debian's python3-gemmi and python3-numpy: "
             "bash scripts/install-deps.sh pack")

f32 = np.float32

# kest's arithmetic is single precision throughout, in this order; its
# sines and cosines are those of the C library, called here alike.
_libm = ctypes.CDLL('libm.so.6')  # glibc's, as kest's build on Debian
for _name in ('sinf', 'cosf'):
    getattr(_libm, _name).restype = ctypes.c_float
    getattr(_libm, _name).argtypes = [ctypes.c_float]


def sinf(x):
    return f32(_libm.sinf(float(x)))


def cosf(x):
    return f32(_libm.cosf(float(x)))


DEG_TO_RAD = f32(0.01745328)       # pliron's factor, a little under pi/180
FORM_TOLERANCE = f32(0.0001)       # planes this close in d share a form line
PLACES = 50                        # kest's list, its first place included
SCAN_BUDGET = 5.0e6                # the most index triples of one scan
SMALLEST_EDGE = f32(0.0005)        # PLIRON.INP writes edges in F8.3
SAME_SPACING_MARK = "same spacing"


class Refused(Exception):
    """A structure file or cell that gives no list; the text says why."""


def nearest_float32(text):
    """The single-precision number nearest to the decimal `text`, halves to
    even, as the suite's readers take it (no detour through double)."""
    exact = fractions.Fraction(decimal.Decimal(text))
    guess = f32(float(exact))
    if not np.isfinite(guess):
        return guess
    best = guess
    for other in (np.nextafter(guess, f32(-np.inf)), np.nextafter(guess, f32(np.inf))):
        if not np.isfinite(other):
            continue
        gap, best_gap = abs(fractions.Fraction(float(other)) - exact), \
            abs(fractions.Fraction(float(best)) - exact)
        if gap < best_gap or (gap == best_gap and int(other.view(np.int32)) % 2 == 0):
            best = other
    return best


def free_values(text, count, kind):
    """The first `count` values of a free-form field list (blanks, tabs or
    commas between them), or None when they cannot be read."""
    fields = [f for f in re.split(r'[ \t,]+', text.strip()) if f]
    if len(fields) < count:
        return None
    try:
        if kind is int:
            return [int(f) for f in fields[:count]]
        for f in fields[:count]:
            if not re.fullmatch(r'[+-]?(\d+\.?\d*|\.\d+)([EeDd][+-]?\d+)?', f):
                return None
        return [nearest_float32(re.sub('[Dd]', 'E', f)) for f in fields[:count]]
    except ValueError:
        return None


def read_structure(path):
    """The six cell values of the first CELL line (after its wavelength) and
    the number of the first "REM SG" line after it that is not "REM SG  ASUN"
    or "REM SG  ORGN", as vorfax's start reads them."""
    try:
        with open(path, 'rb') as f:
            raw = f.read()
    except OSError as e:
        raise Refused(f"{path}: {e.strerror}")
    text = raw.decode('latin-1')
    if text.startswith('\xef\xbb\xbf'):
        text = text[3:]
    cell = None
    for line in text.split('\n'):
        # Lines are cut at 256 characters; a tab stands in one column.
        line = line.rstrip('\r')[:256].replace('\t', ' ')
        head = line.upper()
        if cell is None:
            if not head.startswith('CELL'):
                continue
            values = free_values(line[4:], 7, float)
            if values is None:
                raise Refused(f"{path}: bad number in '{line}'")
            cell = values[1:]
            continue
        if head.startswith('REM SG') and not head.startswith(('REM SG  ASUN', 'REM SG  ORGN')):
            values = free_values(line[6:], 1, int)
            if values is None:
                raise Refused(f"{path}: bad number in '{line}'")
            return cell, values[0]
    if cell is None:
        raise Refused(f"{path}: no CELL line")
    raise Refused(f"{path}: no line REM SG <number> after the CELL line")


def fixed_text(value, decimals):
    """Fw.d's digits of a single-precision value: exactly `decimals`
    decimals, halves of the exact value away from zero."""
    step = decimal.Decimal(1).scaleb(-decimals)
    return format(decimal.Decimal(float(value)).quantize(step, decimal.ROUND_HALF_UP), 'f')


def kest_cell(cell):
    """The cell as kest reads it from PLIRON.INP: a, b, c in F8.3 and the
    angles in F8.2, read back in single precision. A value that line cannot
    carry is refused, as vorfax refuses it."""
    names = ("a", "b", "c", "alpha", "beta", "gamma")
    out = []
    for i, value in enumerate(cell):
        if not np.isfinite(value):
            raise Refused(f"{names[i]} {value} does not fit the CELL line of PLIRON.INP")
        text = fixed_text(value, 3 if i < 3 else 2)
        if len(text) > 8 and text.lstrip('-').startswith('0.'):
            text = text.replace('0.', '.', 1)
        if len(text) > 8:
            raise Refused(f"{names[i]} {value} does not fit the CELL line of PLIRON.INP")
        if i < 3 and not value > SMALLEST_EDGE:
            raise Refused(f"{names[i]} {value} is too small for the CELL line of PLIRON.INP")
        out.append(nearest_float32(text))
    return out


def reciprocal_metric(cell):
    """pliron's reciprocal metric g1..g6 (a*², b*², c*², a*c* cos β*,
    b*c* cos α*, a*b* cos γ*) of the cell, or None when the cell has no
    volume or its metric is not usable."""
    a, b, c, al, be, ga = cell
    for edge in (a, b, c):
        if not (edge > 0 and np.isfinite(edge)):
            return None
    al, be, ga = al * DEG_TO_RAD, be * DEG_TO_RAD, ga * DEG_TO_RAD
    with np.errstate(all='ignore'):
        half = (al + be + ga) / f32(2)
        p = sinf(half)
        p = p * sinf(half - al)
        p = p * sinf(half - be)
        p = p * sinf(half - ga)
        volume = np.sqrt(p) * ((a + a) * b * c)
        if not (volume > 0 and np.isfinite(volume)):
            return None
        sa, sb, sg = sinf(al), sinf(be), sinf(ga)
        ca, cb, cg = cosf(al), cosf(be), cosf(ga)
        ast, bst, cst = b * c * sa / volume, c * a * sb / volume, a * b * sg / volume
        cos_al = (cb * cg - ca) / (sb * sg)
        cos_be = (cg * ca - cb) / (sg * sa)
        cos_ga = (ca * cb - cg) / (sa * sb)
        g = [ast * ast, bst * bst, cst * cst, ast * cst * cos_be, bst * cst * cos_al,
             ast * bst * cos_ga]
    if not all(np.isfinite(x) for x in g) or not (g[0] > 0 and g[1] > 0 and g[2] > 0):
        return None
    return g


def spacings(g, h, k, l):
    """d = 1 / sqrt(Q) of integer index arrays, Q the quadratic form of the
    reciprocal metric summed as pliron sums it."""
    h, k, l = h.astype(f32), k.astype(f32), l.astype(f32)
    two = f32(2)
    with np.errstate(all='ignore'):
        diagonal = (h * h * g[0] + k * k * g[1]) + l * l * g[2]
        cross = ((k * l) * two * g[4] + (l * h) * two * g[3]) + (h * k) * two * g[5]
        return f32(1) / np.sqrt(diagonal + cross)


def triples(mh, mk, ml):
    return (2.0 * mh + 1.0) * (2.0 * mk + 1.0) * (2.0 * ml + 1.0)


def symmetric_ranges(mh, mk, ml):
    """Half-widths -m..m; above the budget every half-width over one common
    cap is cut to it, the largest cap within the budget."""
    def within(cap):
        return triples(min(mh, cap), min(mk, cap), min(ml, cap))
    cap = max(mh, mk, ml)
    if within(cap) > SCAN_BUDGET:
        low, high = 0.0, cap
        while high - low > 1.0:
            mid = math.floor((low + high) / 2.0)
            if within(mid) <= SCAN_BUDGET:
                low = mid
            else:
                high = mid
        cap = low
    return int(min(mh, cap)), int(min(mk, cap)), int(min(ml, cap))


def reach(edge, d):
    """The largest index along `edge` of a plane whose spacing is no more
    than the tolerance below d (with a few parts in a million of room)."""
    lowest = float(d) * (1.0 - 1.0e-5) - float(FORM_TOLERANCE)
    if not lowest > 0.0:
        return math.inf
    return math.floor(float(edge) / lowest)


class Listing:
    """The planes kept: indices and spacings by non-increasing d, equal
    spacings in scan order, and the spacing of the first plane left out."""

    def __init__(self, hkl, d, places):
        order = np.argsort(-d, kind='stable')
        kept = order[:places - 1]
        self.hkl, self.d = hkl[kept], d[kept]
        self.overflowed = len(order) > places - 1
        self.largest_dropped = max(f32(0), d[order[places - 1]]) if self.overflowed else f32(0)

    def last_spacing_whole(self):
        if not self.overflowed:
            return True
        return not abs(self.d[-1] - self.largest_dropped) <= FORM_TOLERANCE


def scan(g, ops, ranges, places):
    """Every triple of the ranges (h outermost, l innermost) that is not
    (0 0 0) and not absent under `ops`, its spacing, into a list of
    `places` places."""
    mh, mk, ml = ranges
    grid = np.meshgrid(np.arange(-mh, mh + 1), np.arange(-mk, mk + 1), np.arange(-ml, ml + 1),
                       indexing='ij')
    hkl = np.stack([x.ravel() for x in grid], axis=1).astype(np.int32)
    allowed = ~ops.systematic_absences(hkl) & np.any(hkl != 0, axis=1)
    hkl = hkl[allowed]
    return Listing(hkl, spacings(g, hkl[:, 0], hkl[:, 1], hkl[:, 2]), places)


def ranked_planes(cell, ops, places=PLACES):
    """The list, and whether the scan stopped at its budget (planes outside
    the ranges scanned may then be missing), with the ranges scanned. The
    default ranges floor(7 e / s) of each edge e (s the shortest) are widened
    until no plane of the list's spacings can lie outside them."""
    g = reciprocal_metric(cell)
    if g is None:
        raise Refused("the cell has no volume")
    a, b, c = cell[:3]
    shortest = min(min(a, b), c)
    ranges = symmetric_ranges(*(math.floor(7.0 * float(e) / float(shortest)) for e in (a, b, c)))
    while True:
        listing = scan(g, ops, ranges, places)
        if len(listing.d) == 0:
            return listing, False, ranges
        last = listing.d[-1]
        wanted = [max(float(m), reach(e, last)) for m, e in zip(ranges, (a, b, c))]
        if wanted == [float(m) for m in ranges]:
            return listing, False, ranges
        if not triples(*wanted) <= SCAN_BUDGET:
            return listing, True, ranges
        ranges = symmetric_ranges(*wanted)


def forms(listing):
    """The planes grouped by spacing: each group in list order, the next
    plane joining it while it lies within the tolerance of the plane before.
    The last group is left out when planes of its spacing were left out."""
    groups = []
    for i in range(len(listing.d)):
        plane = tuple(int(x) for x in listing.hkl[i])
        if groups and abs(listing.d[i - 1] - listing.d[i]) <= FORM_TOLERANCE:
            groups[-1].append(plane)
        else:
            groups.append([plane])
    if groups and not listing.last_spacing_whole():
        groups.pop()
    return groups


def i4(value):
    text = str(value)
    return text.rjust(4) if len(text) <= 4 else '****'


def plane_line(plane):
    return ''.join(i4(x) for x in plane)


def face_list(groups):
    """pli_face.lst: per group its last plane (the form line), then the
    others marked "same spacing"; an empty line at the end. A plane whose
    line would not read back as its indices is refused."""
    for group in groups:
        for plane in group:
            if plane_line(plane).split() != [str(x) for x in plane]:
                raise Refused("the plane {} {} {} does not fit its line (three indices of four "
                              "columns): no list written".format(*plane))
    lines = []
    for group in groups:
        lines.append(plane_line(group[-1]))
        lines.extend(plane_line(p) + '  ' + SAME_SPACING_MARK for p in group[:-1])
    return '\n'.join(lines + ['']) + '\n'


def standard_group(number):
    """The space group of `number` in its standard setting."""
    if not 1 <= number <= 230:
        raise Refused(f"space group {number} is not one of 1 to 230")
    return gemmi.find_spacegroup_by_number(number)


def group_operations(number):
    return standard_group(number).operations()


def point_group_rotations(group):
    """The rotations of the group's operations as they act on Miller indices
    (the transpose of their action on coordinates), each once, in the order
    of the operations: the identity first."""
    rotations = []
    for op in group.operations():
        m = [[op.rot[j][i] // gemmi.Op.DEN for j in range(3)] for i in range(3)]
        if m not in rotations:
            rotations.append(m)
    return rotations


def habsym_text(number):
    """HABSYM.LST of space group `number`: the count and the group's symbol,
    then per operation an empty line and its three rows in 3I4."""
    group = standard_group(number)
    rotations = point_group_rotations(group)
    lines = [f"{len(rotations)} {group.hm}"]
    for m in rotations:
        lines.append('')
        lines.extend('%4d%4d%4d' % tuple(row) for row in m)
    return '\n'.join(lines) + '\n'


def habsym(path):
    """The symmetry file for the structure file `path`."""
    _, number = read_structure(path)
    return habsym_text(number)


def bfdh_list(path):
    """The list's text for the structure file `path`, and the note on a scan
    that stopped at its budget (or None)."""
    cell, number = read_structure(path)
    listing, stopped, ranges = ranked_planes(kest_cell(cell), group_operations(number))
    note = None
    if stopped:
        note = (f"The scan stops at {int(SCAN_BUDGET)} index triples - planes outside these "
                f"ranges may be missing (h {-ranges[0]}..{ranges[0]}, k {-ranges[1]}..{ranges[1]}, "
                f"l {-ranges[2]}..{ranges[2]})")
    return face_list(forms(listing)), note


if __name__ == '__main__':
    try:
        if sys.argv[1] == '--habsym':
            text, note = habsym(sys.argv[2]), None
        else:
            text, note = bfdh_list(sys.argv[1])
    except Refused as e:
        sys.exit(f"bfdh_list.py: {e}")
    sys.stdout.write(text)
    if note:
        sys.stderr.write(f"bfdh_list.py: {note}\n")
