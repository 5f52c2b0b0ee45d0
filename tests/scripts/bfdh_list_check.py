#!/usr/bin/python3
"""Checks scripts/bfdh_list.py on every space group.

  bfdh_list_check.py ROOT kest VORFAX KEST EXE   groups SPG_A.LST handles
  bfdh_list_check.py ROOT gemmi EXE              groups it marks as not handled
  bfdh_list_check.py ROOT files                  structure files read or refused
  bfdh_list_check.py ROOT rules                  places kept and ranges widened

kest: for each space group that the SPG_A.LST of the build folder EXE
handles, a structure file with a cell of the group's crystal system (each
group its own cell) goes through vorfax's start, which writes PLIRON.INP and
runs kest; the script's list for that structure file must be kest's
pli_face.lst byte for byte.

gemmi: for each group that SPG_A.LST marks as not handled (all of them; kest
never runs for them), the script's list must hold, in whole spacings, the
planes of largest spacing that gemmi finds allowed in the group, one line
group per spacing, at most 49 planes and no room for the next spacing; and
s-triazine gives its known forms.

files: the script reads a structure file as vorfax's start does (keywords
in either case, tabs between fields, CR LF line ends) and prints the same
list for each way of writing it; a file it cannot read, a group outside
1-230 or a cell that PLIRON.INP cannot carry is refused on one line of
standard error, status 1, nothing on standard output.
"""
import concurrent.futures
import importlib.util
import os
import random
import subprocess
import sys
import tempfile

try:
    import gemmi
except ImportError:
    sys.exit("python3-gemmi is needed for this test (apt-get install python3-gemmi)")

ROOT = os.path.abspath(sys.argv[1])
sys.path.insert(0, os.path.join(ROOT, "tests", "pliron"))
from check_scan_ranges import allowed_planes  # noqa: E402

_source = importlib.util.spec_from_file_location("bfdh_list",
                                               os.path.join(ROOT, "scripts", "bfdh_list.py"))
bfdh = importlib.util.module_from_spec(_source)
_source.loader.exec_module(bfdh)

PLACES = 50  # kest's list: one place fewer for planes


def groups_of_table(table, handled):
    """The group numbers of SPG_A.LST, those with code count 999 or the others."""
    numbers = []
    with open(table) as f:
        for line in f:
            if not line.strip() or line[0] == ' ':
                continue
            number, count = (int(x) for x in line.split()[:2])
            if (count != 999) == handled:
                numbers.append(number)
    return numbers


def cell_of(number):
    """A cell of the group's crystal system, its own for each group: edges of
    3.5 to 24 A (some long, some short), angles away from 90 where the
    system lets them."""
    rng = random.Random(number)

    def edge():
        return round(rng.uniform(3.5, 24.0), 3)

    def angle(low, high):
        return round(rng.uniform(low, high), 2)
    if number <= 2:
        return (edge(), edge(), edge(), angle(76, 104), angle(95, 118), angle(72, 100))
    if number <= 15:
        return (edge(), edge(), edge(), 90.0, angle(91, 122), 90.0)
    if number <= 74:
        return (edge(), edge(), edge(), 90.0, 90.0, 90.0)
    if number <= 142:
        a = edge()
        return (a, a, edge(), 90.0, 90.0, 90.0)
    if number <= 194:
        a = edge()
        return (a, a, edge(), 90.0, 90.0, 120.0)
    a = edge()
    return (a, a, a, 90.0, 90.0, 90.0)


# Cells of a known case beside each group's own: iodoform (P6_3), whose
# forms of 2, 6, 6, 12, 12 planes make 38 and the next form of 12 would
# make exactly 50: the list keeps 38; a needle whose default scan ranges
# (7, 175, 1050) are cut to the scan budget (7, 175, 474); and monoclinic
# cells whose beta glibc's sinf (100.96, 135.76 degrees) or cosf (105.68,
# 121.5 degrees) takes to another float than the double-precision function
# rounded to single precision, which changes their lists.
KNOWN_CELLS = [(173, (6.818, 6.818, 7.524, 90.0, 90.0, 120.0)),
               (1, (2.0, 50.0, 300.0, 90.0, 95.0, 90.0)),
               (14, (8.898, 13.261, 8.458, 90.0, 100.96, 90.0)),
               (4, (10.109, 10.005, 9.987, 90.0, 135.76, 90.0)),
               (14, (6.788, 12.032, 14.744, 90.0, 105.68, 90.0)),
               (11, (4.765, 5.756, 9.801, 90.0, 121.5, 90.0))]


def structure_text(cell, number):
    return ("TITL check\nCELL 0.71073 " + " ".join(f"{x:.3f}" for x in cell)
            + f"\nREM SG {number}\nFVAR 1.0\nHKLF 4\n")


def script_list(folder, cell, number):
    path = os.path.join(folder, "check.INS")
    with open(path, "w") as f:
        f.write(structure_text(cell, number))
    text, _ = bfdh.bfdh_list(path)
    return text


# ------------------------------------------------------- against kest

def kest_list(vorfax, kest, exe, folder, cell, number):
    """pli_face.lst as kest leaves it at vorfax's start on the job `check`."""
    home, job, seen = (os.path.join(folder, x) for x in ("exe", "job", "seen"))
    for d in (os.path.join(home, "pelvan"), job, seen):
        os.makedirs(d)
    for name in ("SPG_A.LST", "htypcon.dat"):
        with open(os.path.join(exe, name), "rb") as src, \
                open(os.path.join(home, name), "wb") as dst:
            dst.write(src.read())
    # The kest that vorfax runs is the build's, followed by a copy of what it
    # left (the exit steps delete it).
    wrapper = os.path.join(home, "kest")
    with open(wrapper, "w") as f:
        f.write(f"#!/bin/sh\n'{kest}'\ns=$?\ncp pli_face.lst '{seen}/' 2>/dev/null\nexit $s\n")
    os.chmod(wrapper, 0o755)
    with open(os.path.join(home, "pelvan", "dir1.def"), "w") as f:
        f.write(job + "\n")
    with open(os.path.join(job, "check.INS"), "w") as f:
        f.write(structure_text(cell, number))
    run = subprocess.run([vorfax, "check", "1"], cwd=job, stdin=subprocess.DEVNULL,
                         capture_output=True, env=dict(os.environ, VORFAX_HOME=home),
                         timeout=600)
    try:
        with open(os.path.join(seen, "pli_face.lst")) as f:
            return f.read()
    except OSError:
        return "no list (vorfax status %d):\n%s" % (run.returncode, run.stdout.decode()[-2000:])


def check_against_kest(vorfax, kest, exe):
    numbers = groups_of_table(os.path.join(exe, "SPG_A.LST"), handled=True)

    def one(number, cell):
        with tempfile.TemporaryDirectory() as folder:
            expected = kest_list(vorfax, kest, exe, folder, cell, number)
            got = script_list(folder, cell, number)
        if got == expected:
            return []
        return [f"group {number}, cell {cell}: the script's list\n{got}differs from kest's\n"
                f"{expected}"]
    cases = [(n, cell_of(n)) for n in numbers] + KNOWN_CELLS
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        faults = [f for result in pool.map(lambda c: one(*c), cases) for f in result]
    if len(numbers) != 230 - 73:
        faults.append(f"{len(numbers)} groups handled in SPG_A.LST, expected {230 - 73}")
    return faults


# ------------------------------------------------------ against gemmi

def line_groups(text):
    """The planes of the list, one group per form line (form line first)."""
    groups = []
    for line in text.splitlines():
        if not line.strip():
            break
        plane = tuple(int(x) for x in line.split()[:3])
        if line.rstrip().endswith("same spacing"):
            groups[-1].append(plane)
        else:
            groups.append([plane])
    return groups


def tol(d):
    # Single-precision spacings of the script and gemmi's double ones differ
    # by far less than this; planes of one spacing in the list lie within
    # 0.0001 A of each other.
    return 1.2e-4 + 3e-6 * d


def check_against_gemmi(number, cell, text):
    what = f"group {number}, cell {cell}"
    groups = line_groups(text)
    if not groups:
        return [f"{what}: empty list"]
    uc = gemmi.UnitCell(*cell)
    name = gemmi.find_spacegroup_by_number(number).xhm()
    spacing = [[uc.calculate_d(list(p)) for p in g] for g in groups]
    last = spacing[-1][0]
    truth = allowed_planes(cell, name, last * 0.7)
    allowed = {hkl for _, hkl in truth}
    listed = [p for g in groups for p in g]
    faults = []
    for p in listed:
        if p not in allowed:
            faults.append(f"{what}: {p} is absent in {name}")
    for g, ds in zip(groups, spacing):
        if max(ds) - min(ds) > tol(ds[0]):
            faults.append(f"{what}: planes {g} of one line group have spacings {ds}")
    for upper, lower in zip(spacing, spacing[1:]):
        if not upper[0] - lower[0] > 0:
            faults.append(f"{what}: spacing {lower[0]} after {upper[0]}")
    wanted = sorted(hkl for d, hkl in truth if d >= last - tol(last))
    if sorted(listed) != wanted:
        faults.append(f"{what}: listed {sorted(listed)}\n  gemmi's largest spacings {wanted}")
    below = [d for d, _ in truth if d < last - tol(last)]
    following = [d for d in below if d >= max(below) - tol(max(below))] if below else []
    if len(listed) > PLACES - 1 or len(listed) + len(following) <= PLACES - 1:
        faults.append(f"{what}: {len(listed)} planes listed, the next spacing has "
                      f"{len(following)}: the list keeps at most {PLACES - 1}")
    return faults


# s-triazine, R-3c on hexagonal axes: its forms, by the plane each holds, and
# their spacings (gemmi), most important first.
TRIAZINE = ((9.647, 9.647, 7.281, 90, 90, 120), 167,
            [((1, 1, 0), 4.824), ((0, 1, 2), 3.337), ((-3, 1, -1), 2.897), ((3, 0, 0), 2.785),
             ((2, 0, 2), 2.745)])


def check_triazine(folder):
    cell, number, forms = TRIAZINE
    groups = line_groups(script_list(folder, cell, number))
    uc = gemmi.UnitCell(*cell)
    faults = []
    for rank, (plane, d) in enumerate(forms):
        if rank >= len(groups) or plane not in groups[rank]:
            faults.append(f"s-triazine: form {rank + 1} lacks {plane}: {groups[rank:rank + 1]}")
        elif any(abs(uc.calculate_d(list(p)) - d) > 0.0005 for p in groups[rank]):
            faults.append(f"s-triazine: form {rank + 1} {groups[rank]} is not of spacing {d}")
    return faults


def check_not_handled(exe):
    numbers = groups_of_table(os.path.join(exe, "SPG_A.LST"), handled=False)
    faults = []
    if len(numbers) != 73:
        faults.append(f"{len(numbers)} groups marked as not handled, expected 73")
    with tempfile.TemporaryDirectory() as folder:
        for number, cell in [(n, cell_of(n)) for n in numbers] + KNOWN_CELLS:
            faults += check_against_gemmi(number, cell, script_list(folder, cell, number))
        faults += check_triazine(folder)
    return faults


# ------------------------------------------------- structure files

TRIAZINE_FILE = "TITL tz\nCELL 0.71073 9.647 9.647 7.281 90 90 120\nREM SG 167\nHKLF 4\n"

# what, the structure file (None: no file), status, what stderr holds
FILE_CASES = [
    ("as written by pack_cell.py", TRIAZINE_FILE, 0, ""),
    ("lower-case keywords", TRIAZINE_FILE.replace("CELL", "cell").replace("REM SG", "rem sg"),
     0, ""),
    ("tabs between fields", "TITL tz\nCELL\t0.71073\t9.647\t9.647\t7.281\t90\t90\t120\n"
     "REM\tSG\t167\n", 0, ""),
    ("CR LF, commas, REM SG ASUN first",
     "TITL tz\r\nCELL 0.71073,9.6470,9.6470,7.2810,90,90,120\r\nREM SG  ASUN 1\r\n"
     "REM SG 167\r\n", 0, ""),
    ("no file", None, 1, "No such file"),
    ("no CELL line", "TITL tz\nREM SG 167\n", 1, "no CELL line"),
    ("REM SG before CELL", "REM SG 167\nCELL 0.71073 9.647 9.647 7.281 90 90 120\n", 1,
     "no line REM SG"),
    ("bad cell number", TRIAZINE_FILE.replace("7.281", "7.2x1"), 1, "bad number"),
    ("group name, not number", TRIAZINE_FILE.replace("167", "R-3c"), 1, "bad number"),
    ("group 231", TRIAZINE_FILE.replace("167", "231"), 1, "space group 231"),
    ("edge too long", TRIAZINE_FILE.replace("7.281", "12345.6"), 1,
     "does not fit the CELL line"),
    ("edge too short", TRIAZINE_FILE.replace("7.281", "0.0004"), 1, "is too small"),
    ("no volume", TRIAZINE_FILE.replace("90 90 120", "90 90 180"), 1, "no volume"),
]


def check_files():
    script = os.path.join(ROOT, "scripts", "bfdh_list.py")
    faults = []
    expected = None
    with tempfile.TemporaryDirectory() as folder:
        for what, text, status, said in FILE_CASES:
            path = os.path.join(folder, "tz.INS")
            if os.path.exists(path):
                os.remove(path)
            if text is not None:
                with open(path, "w", newline="") as f:
                    f.write(text)
            r = subprocess.run(["/usr/bin/python3", script, path], capture_output=True,
                               text=True, timeout=600)
            lines = r.stderr.splitlines()
            if status == 0:
                expected = expected or r.stdout
                good = r.returncode == 0 and not r.stderr and r.stdout == expected
            else:
                good = (r.returncode == status and not r.stdout and len(lines) == 1
                        and said in lines[0])
            if not good:
                faults.append(f"{what}: status {r.returncode}, stdout {r.stdout[:300]!r}, "
                              f"stderr {r.stderr!r}")
    if not expected or not expected.startswith("   2  -1   0\n"):
        faults.append(f"s-triazine's list begins {expected[:40]!r}")
    return faults


# ------------------------------------------------------ kest's rules

def check_rules():
    """Two rules whose breach rarely shows in a whole list: the list keeps
    49 of kest's 50 places, and the scan ranges are widened far enough to
    hold a plane just within the form tolerance below the last spacing."""
    faults = []
    # Iodoform: 38 planes in whole spacings, from the 49 places kept (the
    # spacing of the 50th plane decides that the last form is cut).
    cell = [bfdh.f32(x) for x in KNOWN_CELLS[0][1]]
    listing, stopped, _ = bfdh.ranked_planes(cell, gemmi.find_spacegroup_by_number(173).operations())
    planes = sum(len(g) for g in bfdh.forms(listing))
    if (len(listing.d), planes, stopped) != (bfdh.PLACES - 1, 38, False):
        faults.append(f"iodoform: {len(listing.d)} places kept, {planes} planes listed, "
                      f"stopped {stopped}; expected {bfdh.PLACES - 1}, 38, False")
    # Along a 10 A edge, (3 0 0) at 3.33333 A lies 0.00007 A below a last
    # spacing of 3.3334 A, within the form tolerance (0.0001 A): the widened
    # range must reach index 3, where the spacing alone reaches only 2.
    edge, last = bfdh.f32(10.0), bfdh.f32(3.3334)
    if not last - edge / bfdh.f32(3) <= bfdh.FORM_TOLERANCE or bfdh.reach(edge, last) != 3:
        faults.append(f"a range widened for a last spacing of {last} along {edge} A reaches "
                      f"{bfdh.reach(edge, last)}, not 3")
    return faults


def main():
    if sys.argv[2] == "kest":
        faults = check_against_kest(*(os.path.abspath(x) for x in sys.argv[3:6]))
    elif sys.argv[2] == "gemmi":
        faults = check_not_handled(os.path.abspath(sys.argv[3]))
    elif sys.argv[2] == "rules":
        faults = check_rules()
    else:
        faults = check_files()
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
