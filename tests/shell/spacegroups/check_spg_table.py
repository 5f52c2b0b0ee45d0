#!/usr/bin/python3
"""Checks the generated space-group table SPG_A.LST against the systematic
absences that gemmi computes from the symmetry operations of each group
(reference setting of gemmi.find_spacegroup_by_number, which is the standard
setting of the table).

  check_spg_table.py SPG_A.LST MAKE_SPG_TABLE REFLECTION_CONDITIONS

For every h, k, l in -6..6 ((0,0,0) aside, which the morphology program
always drops):
  - a listed group: "absent by the listed codes", applied as the morphology
    program applies them, equals gemmi's systematic absence;
  - a group marked 999: no choice of codes from the slot table gives
    gemmi's absences;
  - every group: the absences of the source table of reflection conditions
    (as make_spg_table reads it) equal gemmi's.
"""
import itertools
import subprocess
import sys

try:
    import gemmi
except ImportError:
    sys.exit("python3-gemmi is needed for this test (apt-get install python3-gemmi)")

RANGE = 6
TRIPLES = [t for t in itertools.product(range(-RANGE, RANGE + 1), repeat=3) if t != (0, 0, 0)]
BIT = {t: i for i, t in enumerate(TRIPLES)}

# Slot -> (zone identifier, condition code, modulus).
CODES = {
    1: (9, 7, 2), 2: (10, 8, 2), 3: (11, 9, 2), 4: (6, 8, 2), 5: (6, 9, 2), 6: (6, 4, 2),
    7: (7, 7, 2), 8: (7, 9, 2), 9: (7, 3, 2), 10: (8, 7, 2), 11: (8, 8, 2), 12: (8, 2, 2),
    13: (1, 4, 2), 14: (1, 3, 2), 15: (1, 2, 2), 16: (1, 5, 2), 18: (9, 7, 4),
    19: (10, 8, 4), 20: (11, 9, 4), 21: (6, 4, 4), 22: (7, 3, 4), 23: (8, 2, 4),
    24: (2, 9, 2), 25: (5, 7, 2), 26: (2, 10, 4),
}


def condition_sum(code, h, k, l):
    return {2: h + k, 3: h + l, 4: k + l, 5: h + k + l, 6: -h + k + l, 7: h, 8: k, 9: l,
            10: 2 * h + l, 11: 2 * h + k, 12: h + 2 * l}[code]


def breaks(t, code, n):
    """The morphology program's test of one condition (ext)."""
    h, k, l = t
    if code < 2 or code > 12:
        return (h + k) % 2 != 0 or (h + l) % 2 != 0
    return condition_sum(code, h, k, l) % n != 0


def zones_consulted(t):
    h, k, l = t
    if h == 0 and k == 0:
        return (11, 7, 6, 2, 1)
    if h == 0 and l == 0:
        return (10, 6, 8, 3, 1)
    if k == 0 and l == 0:
        return (9, 8, 7, 4, 1)
    if h == 0:
        return (6, 4, 1) if k == l else (6, 1)
    if k == 0:
        return (7, 1)
    if l == 0:
        return (5, 8, 2, 1) if h == k else (8, 1)
    if h == k:
        return (2, 1)
    if h == l:
        return (3, 1)
    if k == l:
        return (4, 1)
    return (1,)


def absent_by_codes(slots):
    """Triples made absent once the codes of `slots` are stored in order, a
    later code of a zone replacing the earlier one."""
    table = {}
    for s in slots:
        zone, code, n = CODES[s]
        table[zone] = (code, n)
    return frozenset(t for t in TRIPLES
                     if any(z in table and breaks(t, *table[z]) for z in zones_consulted(t)))


def gemmi_absences(number):
    ops = gemmi.find_spacegroup_by_number(number).operations()
    return frozenset(t for t in TRIPLES if ops.is_systematically_absent(list(t)))


def as_bits(triples):
    return sum(1 << BIT[t] for t in triples)


def expressible(truth, single_code_absences):
    """Whether some set of codes, at most one per zone, gives exactly `truth`.
    The absences of several codes of distinct zones are the union of theirs,
    so only codes that make no present triple absent can take part."""
    by_zone = {}
    for slot, (zone, _, _) in CODES.items():
        absent = single_code_absences[slot]
        if absent <= truth:
            by_zone.setdefault(zone, []).append(as_bits(absent))
    want = as_bits(truth)
    choices = [[0] + sets for sets in by_zone.values()]
    for combo in itertools.product(*choices):
        covered = 0
        for bits in combo:
            covered |= bits
        if covered == want:
            return True
    return False


def read_table(path):
    """Reads SPG_A.LST as vorfax does: group lines start with a non-blank,
    index lines with a blank; lines cut at 80 characters."""
    groups = {}
    with open(path, encoding="ascii", newline="") as f:
        lines = [line.rstrip("\n")[:80] for line in f]
    i = 0
    while i < len(lines):
        number, count = (int(v) for v in lines[i].split()[:2])
        i += 1
        slots = None
        if count != 999:
            slots = []
            while len(slots) < count:
                if lines[i].strip():
                    slots.append(int(lines[i].split()[0]))
                i += 1
        if number in groups:
            raise SystemExit(f"group {number} listed twice")
        groups[number] = slots
    return groups


def source_absences(make_spg_table, source):
    out = subprocess.run([make_spg_table, source, "--absences", str(RANGE)],
                         check=True, capture_output=True, text=True).stdout
    result = {}
    for line in out.splitlines():
        number, bits = line.split()
        result[int(number)] = frozenset(t for t, b in zip(TRIPLES, bits) if b == "1")
    return result


def describe(triples):
    shown = sorted(triples)[:8]
    return " ".join("(%d,%d,%d)" % t for t in shown) + (" ..." if len(triples) > 8 else "")


def main():
    table_path, make_spg_table, source = sys.argv[1:4]
    table = read_table(table_path)
    from_source = source_absences(make_spg_table, source)
    single_code_absences = {slot: absent_by_codes([slot]) for slot in CODES}
    failures = []
    if sorted(table) != list(range(1, 231)):
        failures.append("the table does not list the groups 1-230 once each")
    not_handled = []
    for number in range(1, 231):
        truth = gemmi_absences(number)
        if from_source.get(number) != truth:
            got = from_source.get(number, frozenset())
            failures.append(f"group {number}: source conditions differ from the reference: "
                            f"extra {describe(got - truth)} missing {describe(truth - got)}")
        slots = table.get(number, [])
        if slots is None:
            not_handled.append(number)
            if expressible(truth, single_code_absences):
                failures.append(f"group {number}: marked 999 but its absences can be expressed")
            continue
        if any(s not in CODES for s in slots):
            failures.append(f"group {number}: slot without a code in {slots}")
            continue
        got = absent_by_codes(slots)
        if got != truth:
            failures.append(f"group {number}: codes {slots} make absent {describe(got - truth)} "
                            f"and leave present {describe(truth - got)}")
    for f in failures:
        print("FAIL", f)
    print(f"{230 - len(not_handled)} groups listed with codes, {len(not_handled)} marked 999: "
          + " ".join(map(str, not_handled)))
    print("all groups agree with the reference" if not failures
          else f"{len(failures)} disagreements with the reference")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
