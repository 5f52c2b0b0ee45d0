#!/usr/bin/python3
"""The cell packer's rules for the symmetry a CIF gives, one row each.

  pack_cell_symmetry_rules.py ROOT

- An H-M symbol with its subscript in parentheses (P2(1)/c) is P 1 21/c 1.
- A rhombohedral group given only by its number, on rhombohedral axes, is
  taken on those axes (s-triazine: the files of its H-M symbol).
- A CIF whose every symmetry item is '?' packs in P 1, as one without any.
- A number outside 1..230 (231, 0) is passed over; alone it is refused,
  one line naming the item.
- A turn of the setting that moves the origin says where: a crystal given in
  I 1 21 1 is written in C 1 2 1, and every atom of p1p.ins, taken back
  through the axes and the origin that the REM line of JOB.INS names, is an
  image of a CIF site under the CIF's operations (gemmi's expansion).
"""
import fractions
import os
import re
import subprocess
import sys
import tempfile

import gemmi
import numpy as np

import pack_cell_symmetry as known

ROOT = known.ROOT
PACK = known.PACK
ASPIRIN = os.path.join(ROOT, "examples", "aspirin_QEV", "aspirin-form-I.cif")
TRIAZINE = os.path.join(known.HERE, "s-triazine-rhombohedral.cif")


def read(path):
    with open(path) as f:
        return f.read()


def without_symmetry(text):
    """The CIF without its operation loop, H-M symbol and number."""
    text = re.sub(r"loop_\n\s*_symmetry_equiv_pos_site_id\n\s*_symmetry_equiv_pos_as_xyz\n"
                  r"(\s+\d+\s+'[^']*'\n)+", "", text)
    return re.sub(r"^_(symmetry|space_group)_(space_group_name_H-M|Int_Tables_number|IT_number)"
                  r".*\n", "", text, flags=re.M)


def with_items(text, items):
    """The CIF with `items` after its data_ line."""
    lines = text.splitlines(keepends=True)
    at = next(i for i, line in enumerate(lines) if line.startswith("data_")) + 1
    return "".join(lines[:at] + [item + "\n" for item in items] + lines[at:])


def i_cell_cif():
    """One aspirin molecule in a large I 1 21 1 cell, midway between its twofold axes
    (Cartesian shape from the example's first molecule)."""
    job = known.Shelx(os.path.join(ROOT, "examples", "aspirin_QEV", "aspirin_QEV.INS"))
    shape = known.orth(job.cell)
    atoms = [(name, shape @ np.array([x, y, z])) for name, x, y, z, _ in job.atoms]
    centre = sum(p for _, p in atoms) / len(atoms)
    cell = [40.0, 17.0, 40.0, 90.0, 104.0, 90.0]
    to_fract = np.linalg.inv(known.orth(cell))
    place = known.orth(cell) @ np.array([0.125, 0.2, 0.125])
    lines = ["data_i_cell", "_symmetry_space_group_name_H-M 'I 1 21 1'",
             *(f"_cell_length_{k} {v}" for k, v in zip("abc", cell[:3])),
             *(f"_cell_angle_{k} {v}" for k, v in zip(("alpha", "beta", "gamma"), cell[3:])),
             "loop_", "_space_group_symop_operation_xyz",
             *(f"'{op.triplet()}'" for op in gemmi.find_spacegroup_by_name("I 1 21 1").operations()),
             "loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
             "_atom_site_fract_y", "_atom_site_fract_z"]
    for name, p in atoms:
        x = to_fract @ (p - centre + place)
        lines.append(f"{name} {re.match('[A-Z][a-z]?', name).group()} "
                     f"{x[0]:.6f} {x[1]:.6f} {x[2]:.6f}")
    return "\n".join(lines) + "\n"


def axes_and_origin(rems):
    """P and the origin t of the REM line: x (CIF) = P x' + t."""
    p = known.axes_from_rem(rems)
    line = next((r for r in rems if "a'=" in r), "")
    found = re.search(r"origin at (\S+)", line)
    origin = [float(fractions.Fraction(x)) for x in found.group(1).split(",")] if found else []
    return p, np.array(origin or [0.0, 0.0, 0.0])


def check_origin(folder, out, r):
    """Every atom of p1p.ins, taken back to the CIF's axes and origin, is an
    image of a CIF site, and every image is there."""
    if r.returncode != 0 or not r.stdout.endswith("84 atoms, 4 molecules, space group 5\n") or \
            "origin at" not in r.stdout:
        return [f"I 1 21 1: status {r.returncode}, {r.stdout!r} {r.stderr!r}"]
    job = known.Shelx(os.path.join(out, "job.INS"))
    p1p = known.Shelx(os.path.join(out, "p1p.ins"))
    p, origin = axes_and_origin(job.rems)
    structure = gemmi.read_small_structure(os.path.join(folder, "case.cif"))
    c = structure.cell
    cif_cell = [c.a, c.b, c.c, c.alpha, c.beta, c.gamma]
    sites = [(s.element.name, np.array([s.fract.x, s.fract.y, s.fract.z]))
             for s in structure.sites]
    ops = list(gemmi.find_spacegroup_by_name("I 1 21 1").operations())
    back = [(e, p @ x + origin) for e, x in p1p.positions()]
    wrong = known.same_sites(back, known.unique_images(sites, ops, cif_cell), cif_cell)
    return [f"I 1 21 1 taken back by {job.rems}: {wrong}"] if wrong else []


def run(cif, out):
    return subprocess.run(["/usr/bin/python3", PACK, cif, out, "job"], cwd=out,
                          capture_output=True, text=True, timeout=600)


def main():
    aspirin = without_symmetry(read(ASPIRIN))
    triazine = read(TRIAZINE)
    # What the row pins, the CIF, then what it gives: "same" and the CIF whose
    # files and output it gives byte for byte, and the output's last line; "refused" and the
    # texts of its one line; "origin" for the check above.
    rows = [
        ("P2(1)/c is P 1 21/c 1",
         with_items(aspirin, ["_symmetry_space_group_name_H-M 'P2(1)/c'"]),
         ("same", with_items(aspirin, ["_symmetry_space_group_name_H-M 'P 1 21/c 1'"]),
          "84 atoms, 4 molecules, space group 14")),
        ("a rhombohedral number on rhombohedral axes",
         re.sub(r"^_symmetry_space_group_name_H-M.*\n", "", triazine, flags=re.M),
         ("same", triazine, "54 atoms, 6 molecules, space group 167")),
        ("'?' for every item is P 1",
         with_items(aspirin, ["_symmetry_space_group_name_H-M ?", "_space_group_IT_number ?",
                              "_space_group_name_Hall ?", "_space_group_name_H-M_alt ?"]),
         ("same", aspirin, "21 atoms, 9 molecules, space group 1")),
        ("number 231", with_items(aspirin, ["_space_group_IT_number 231"]),
         ("refused", ["_space_group_IT_number '231'"])),
        ("number 0", with_items(aspirin, ["_symmetry_Int_Tables_number 0"]),
         ("refused", ["_symmetry_Int_Tables_number '0'"])),
        ("a turn that moves the origin", i_cell_cif(), ("origin",)),
    ]
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        for what, text, wanted in rows:
            cif = os.path.join(folder, "case.cif")
            with open(cif, "w") as f:
                f.write(text)
            with tempfile.TemporaryDirectory() as out:
                r = run(cif, out)
                if wanted[0] == "refused":
                    lines = r.stderr.splitlines()
                    if r.returncode != 1 or len(lines) != 1 or r.stdout or os.listdir(out) or \
                            not all(t in lines[0] for t in wanted[1]):
                        faults.append(f"{what}: status {r.returncode}, {r.stdout!r} "
                                      f"{r.stderr!r}")
                    continue
                if wanted[0] == "origin":
                    faults += [f"{what}: {f}" for f in check_origin(folder, out, r)]
                    continue
                reference = os.path.join(folder, "reference.cif")
                with open(reference, "w") as f:
                    f.write(wanted[1])
                with tempfile.TemporaryDirectory() as expected:
                    e = run(reference, expected)
                    same = e.returncode == 0 and r.returncode == 0 and \
                        all(read(os.path.join(out, n)) == read(os.path.join(expected, n))
                            for n in ("p1p.ins", "job.INS"))
                if not same or r.stdout != e.stdout or not r.stdout.endswith(wanted[2] + "\n"):
                    faults.append(f"{what}: status {r.returncode}, {r.stdout!r} {r.stderr!r}, "
                                  f"{'the' if same else 'not the'} files of the reference")
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
