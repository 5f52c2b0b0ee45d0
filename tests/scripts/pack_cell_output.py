#!/usr/bin/python3
"""The cell packer's output and refusals.

  pack_cell_output.py ROOT

- Every molecule of p1p.ins has its centroid, as the printed coordinates
  give it, inside the cell (0 <= x, y, z < 1): on aspirin (general
  positions) and on s-triazine (R-3c, each molecule on a special position
  whose centroid sums to a rounding error below 0).
- An output folder that is not there, or a file in its place, and a CIF that
  is not there give one line on standard error naming it, status 1, and
  nothing written; so do CIFs that give no cell to pack (a loop that is not
  every operation of a group, two data blocks, no atom sites, a CIF syntax
  error), naming the CIF and the cause.
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1])
SCRIPT = os.path.join(ROOT, "scripts", "pack_cell.py")

# CIF, the centroid of molecule 1 where the test knows it.
CENTROID_CASES = [
    (os.path.join(ROOT, "examples", "aspirin_QEV", "aspirin-form-I.cif"), None),
    (os.path.join(ROOT, "tests", "scripts", "s-triazine.cif"), (0.0, 0.0, 0.25)),
]


def run(*args, cwd):
    return subprocess.run(["/usr/bin/python3", SCRIPT, *args], cwd=cwd, capture_output=True,
                          text=True, timeout=600)


def centroids(p1p):
    """Each fragment's mean of the printed coordinates."""
    sums = {}
    with open(p1p) as f:
        for line in f:
            fields = line.split()
            if len(fields) != 9 or fields[0] in ("CELL", "SFAC"):
                continue
            s = sums.setdefault(int(fields[8]), [0.0, 0.0, 0.0, 0])
            for k in range(3):
                s[k] += float(fields[2 + k])
            s[3] += 1
    return {f: tuple(s[k] / s[3] for k in range(3)) for f, s in sums.items()}


def check_centroids(cif, known, folder):
    what = os.path.basename(cif)
    r = run(cif, folder, "job", cwd=folder)
    if r.returncode != 0:
        return [f"{what}: status {r.returncode}: {r.stderr}"]
    found = centroids(os.path.join(folder, "p1p.ins"))
    faults = [f"{what}: molecule {f} has its centroid at {c}"
              for f, c in sorted(found.items()) if not all(0.0 <= x < 1.0 for x in c)]
    if not found:
        faults.append(f"{what}: no molecule in p1p.ins")
    if known and not all(abs(a - b) < 1e-5 for a, b in zip(found.get(1, ()), known)):
        faults.append(f"{what}: molecule 1 has its centroid at {found.get(1)}, expected {known}")
    return faults


# CIFs that give no cell to pack: file name, text, what the refusal names
# beside the file.
UNPACKABLE_CIFS = [
    ("no-group.cif",
     "data_a\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n"
     "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-x,y+1/2,-z+1/2'\n'-x,-y,-z'\n"
     "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
     "C1 0.1 0.2 0.3\n", "_symmetry_equiv_pos_as_xyz"),
    ("two-blocks.cif", "data_a\n_cell_length_a 5\ndata_b\n_cell_length_a 5\n", "2 data blocks"),
    ("no-sites.cif", "data_a\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n",
     "no atom sites"),
    ("not-cif.cif", "data_a\n_cell_length_a 'five\n", "not a CIF"),
]


def check_refusals(folder, cifs):
    aspirin = CENTROID_CASES[0][0]
    with open(os.path.join(folder, "a-file"), "w"):
        pass
    # CIF, output folder, the texts the message gives
    cases = [
        (aspirin, "missing", ["missing"]),
        (aspirin, os.path.join("missing", "deeper"), [os.path.join("missing", "deeper")]),
        (aspirin, "a-file", ["a-file"]),
        ("none.cif", ".", ["none.cif"]),
    ]
    for name, text, named in UNPACKABLE_CIFS:
        with open(os.path.join(cifs, name), "w") as f:
            f.write(text)
        cases.append((os.path.join(cifs, name), ".", [name, named]))
    faults = []
    for cif, target, named in cases:
        r = run(cif, target, "job", cwd=folder)
        lines = r.stderr.splitlines()
        if r.returncode != 1 or len(lines) != 1 or r.stdout or \
                not all(text in lines[0] for text in named):
            faults.append(f"{cif} into {target}: status {r.returncode}, stdout {r.stdout!r}, "
                          f"stderr {r.stderr!r}")
    left = sorted(os.listdir(folder))
    if left != ["a-file"]:
        faults.append(f"refused runs left {left}")
    return faults


def main():
    faults = []
    for cif, known in CENTROID_CASES:
        with tempfile.TemporaryDirectory() as folder:
            faults += check_centroids(cif, known, folder)
    with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as cifs:
        faults += check_refusals(folder, cifs)
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
