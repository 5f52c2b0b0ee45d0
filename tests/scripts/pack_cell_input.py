#!/usr/bin/python3
"""The cell packer and the CIFs and cells users bring.

  pack_cell_input.py ROOT

- A CIF as journals publish it (a data_global block of the paper's items
  beside the structure's block, before or after it) packs as the structure
  alone does: the example's files byte for byte. Several blocks with atom
  sites, or none, are refused naming the blocks.
- Deuterium and tritium are hydrogen: aspirin with D (or T) for every H
  packs into the molecules it packs into with H, atom for atom (fragment
  numbers and coordinates as printed), the names differing only in H->D.
- Every atom of p1p.ins has a name of its own within four characters, from
  which the programs' two readings of a name (the element from its first
  one or two characters, a digit in the second column blanked, or any
  character below ':') give back the atom's element, and which comes back
  unchanged from the H-bond list (upper-cased, then the second character
  lower-cased): 30 CCl4 in a P 1 cell (120 Cl, packed), 1200 C and 1295 Cl
  (the names of the packer's atom lines). Names that fit four characters
  as symbol and number stay as they were (Cl1 ... Cl99, C1 ... C999). One
  atom more than the names can tell apart (1296 Cl, 12960 C) is refused
  naming the limit.
"""
import importlib.util
import math
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1])
SCRIPT = os.path.join(ROOT, "scripts", "pack_cell.py")
EXAMPLE = os.path.join(ROOT, "examples", "aspirin_QEV")
ASPIRIN = os.path.join(EXAMPLE, "aspirin-form-I.cif")
JOB = "aspirin_QEV"


def run(cif, folder):
    return subprocess.run(["/usr/bin/python3", SCRIPT, cif, folder, JOB], cwd=folder,
                          capture_output=True, text=True, timeout=600)


def read(path):
    with open(path) as f:
        return f.read()


def atom_lines(path):
    """The atom lines of a file the packer writes: (name, SFAC element,
    x, y, z as printed, fragment)."""
    lines = read(path).splitlines()
    sfac = next(line.split()[1:] for line in lines if line.startswith("SFAC"))
    start = next(i for i, line in enumerate(lines) if line.startswith("FVAR")) + 1
    end = next(i for i, line in enumerate(lines) if line.startswith("HKLF"))
    atoms = []
    for line in lines[start:end]:
        fields = line.split()
        atoms.append((line[:4].rstrip(), sfac[int(fields[1]) - 1], *fields[2:5], fields[8]))
    return atoms


# ---------------------------------------------------------------- data blocks

GLOBAL = "data_global\n_journal_name_full 'Acta Crystallographica'\n_publ_section_title\n" \
         ";\nA structure\n;\n"
NO_SITES = "data_other\n_cell_length_a 5\n"


def check_blocks(folder):
    aspirin = read(ASPIRIN)
    second = aspirin.replace("data_aspirin_form_I", "data_second")
    # CIF text, None where it packs as the example, else the texts the
    # refusal holds.
    cases = [
        ("global first", GLOBAL + aspirin, None),
        ("global after", aspirin + GLOBAL, None),
        ("global between", NO_SITES + aspirin + GLOBAL, None),
        ("two structures", aspirin + second,
         ["2 data blocks with atom sites", "data_aspirin_form_I", "data_second"]),
        ("three blocks, none with sites", GLOBAL + NO_SITES + "data_third\n_cell_length_b 6\n",
         ["3 data blocks", "data_global", "data_other", "data_third", "none with atom sites"]),
    ]
    faults = []
    for what, text, refusal in cases:
        with tempfile.TemporaryDirectory() as out:
            cif = os.path.join(folder, "blocks.cif")
            with open(cif, "w") as f:
                f.write(text)
            r = run(cif, out)
            if refusal:
                lines = r.stderr.splitlines()
                if r.returncode != 1 or len(lines) != 1 or r.stdout or os.listdir(out) or \
                        not all(t in lines[0] for t in refusal):
                    faults.append(f"blocks, {what}: status {r.returncode}, {r.stdout!r} "
                                  f"{r.stderr!r}, left {os.listdir(out)}")
                continue
            same = r.returncode == 0 and all(
                os.path.exists(os.path.join(out, name)) and
                read(os.path.join(out, name)) == read(os.path.join(EXAMPLE, name))
                for name in ("p1p.ins", f"{JOB}.INS"))
            if not same or r.stdout != "84 atoms, 4 molecules, space group 14\n":
                faults.append(f"blocks, {what}: status {r.returncode}, {r.stdout!r} {r.stderr!r}, "
                              f"{'the' if same else 'not the'} example's files")
    return faults


# ----------------------------------------------------------------- isotopes

def as_isotope(text, symbol, type_symbols=True):
    """The aspirin CIF with `symbol` for every H (type symbol and label), or
    without its type symbols (the element then comes from the label)."""
    text = re.sub(r"^  H  H(\d+)", rf"  {symbol}  {symbol}\1", text, flags=re.M)
    if not type_symbols:
        text = text.replace(" _atom_site_type_symbol\n", "")
        text = re.sub(r"^  [A-Z][a-z]?  ", "  ", text, flags=re.M)
    return text


def check_isotopes(folder):
    faults = []
    wanted = atom_lines(os.path.join(EXAMPLE, "p1p.ins"))
    for symbol, type_symbols in (("D", True), ("D", False), ("T", True), ("T", False)):
        what = f"{symbol} {'with' if type_symbols else 'without'} type symbols"
        with tempfile.TemporaryDirectory() as out:
            cif = os.path.join(folder, "isotope.cif")
            with open(cif, "w") as f:
                f.write(as_isotope(read(ASPIRIN), symbol, type_symbols))
            r = run(cif, out)
            if r.returncode != 0:
                faults.append(f"{what}: status {r.returncode}: {r.stderr}")
                continue
            found = atom_lines(os.path.join(out, "p1p.ins"))
            expected = [(re.sub("^H", symbol, name), symbol if element == "H" else element,
                         *rest) for name, element, *rest in wanted]
            if found != expected or r.stdout != "84 atoms, 4 molecules, space group 14\n":
                first = next((f"{a} against {b}" for a, b in zip(found, expected) if a != b),
                             f"{len(found)} atoms against {len(expected)}")
                faults.append(f"{what}: {r.stdout.strip()}; {first}")
    return faults


# -------------------------------------------------------------------- names

def element_by_atnum(name):
    """The element the HABIT input generator reads from a name: the first
    two characters, the first upper-cased, a digit in the second blanked and
    a capital there lower-cased."""
    first, second = name[0].upper(), (name + " ")[1]
    if second.isdigit():
        second = " "
    elif "A" <= second <= "Z":
        second = second.lower()
    return (first + second).rstrip()


def element_by_arad(name):
    """The element the face analysis reads from a name: the first character
    upper-cased, a capital second one lower-cased, any character below ':'
    there blanked."""
    first, second = name[0].upper(), (name + " ")[1]
    if "A" <= second <= "Z":
        second = second.lower()
    if ord(second) < 58:
        second = " "
    return (first + second).rstrip()


def from_hbond_list(name):
    """A name as the H-bond list reader stores it: upper-cased, then the
    second character lower-cased where it is a letter."""
    upper = name.upper()
    return upper[:1] + upper[1:2].lower() + upper[2:]


def name_faults(what, atoms):
    """What is wrong with the names of atoms (name, element) in file order;
    the atoms of each element are numbered in that order."""
    faults = []
    names = [name for name, _ in atoms]
    repeated = sorted({n for n in names if names.count(n) > 1})
    if repeated:
        faults.append(f"{what}: {len(repeated)} names repeated, {repeated[:5]} ...")
    number = {}
    for name, element in atoms:
        number[element] = number.get(element, 0) + 1
        kept = f"{element}{number[element]}"
        if len(name) > 4 or " " in name or not name.isalnum() or \
                element_by_atnum(name) != element or element_by_arad(name) != element or \
                from_hbond_list(name) != name or (len(kept) <= 4 and name != kept):
            faults.append(f"{what}: atom {number[element]} of {element} is named {name!r}")
            break
    return faults


def ccl4_cif(count, per_row):
    """A P 1 cell of `count` CCl4 molecules on a grid, 6 A apart."""
    a, c = 6.0 * per_row, 6.0 * math.ceil(count / per_row)
    side = 1.77 / math.sqrt(3.0)
    lines = ["data_ccl4", f"_cell_length_a {a}", "_cell_length_b 6.0", f"_cell_length_c {c}",
             "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 90",
             "_space_group_IT_number 1", "loop_", "_atom_site_label", "_atom_site_type_symbol",
             "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"]
    chlorine = 0
    for m in range(count):
        x, z = 3.0 + 6.0 * (m % per_row), 3.0 + 6.0 * (m // per_row)
        lines.append(f"C{m + 1} C {x / a:.6f} 0.5 {z / c:.6f}")
        for sx, sy, sz in ((1, 1, 1), (1, -1, -1), (-1, 1, -1), (-1, -1, 1)):
            chlorine += 1
            lines.append(f"Cl{chlorine} Cl {(x + sx * side) / a:.6f} {(3.0 + sy * side) / 6.0:.6f} "
                         f"{(z + sz * side) / c:.6f}")
    return "\n".join(lines) + "\n"


def packer():
    spec = importlib.util.spec_from_file_location("pack_cell", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def check_names(folder):
    faults = []
    with tempfile.TemporaryDirectory() as out:
        cif = os.path.join(folder, "ccl4.cif")
        with open(cif, "w") as f:
            f.write(ccl4_cif(30, 6))
        r = run(cif, out)
        if r.returncode != 0 or r.stdout != "150 atoms, 30 molecules, space group 1\n":
            return [f"30 CCl4: status {r.returncode}, {r.stdout!r} {r.stderr!r}"]
        atoms = [(name, element) for name, element, *_ in atom_lines(os.path.join(out, "p1p.ins"))]
        if sum(1 for _, e in atoms if e == "Cl") != 120:
            faults.append(f"30 CCl4: {sum(1 for _, e in atoms if e == 'Cl')} Cl atoms")
        faults += name_faults("30 CCl4", atoms)

    # The names of the atom lines of larger cells (packing them whole takes
    # long): every atom its own molecule.
    pack_cell = packer()
    for element, count, limit in (("C", 1200, None), ("Cl", 1295, None), ("C", 12959, None),
                                  ("Cl", 1296, 1295), ("C", 12960, 12959)):
        what = f"{count} {element}"
        try:
            lines = pack_cell.atom_lines([[0.0, 0.0, 0.0]] * count, [element] * count,
                                         list(range(1, count + 1)), {element: 1})
        except pack_cell.Refused as e:
            if not limit or str(limit) not in str(e) or element not in str(e):
                faults.append(f"{what}: refused: {e}")
            continue
        if limit:
            faults.append(f"{what}: named, not refused naming {limit}")
            continue
        faults += name_faults(what, [(line[:4].rstrip(), element) for _, line in lines])
    return faults


def main():
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        faults += check_blocks(folder)
        faults += check_isotopes(folder)
        faults += check_names(folder)
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
