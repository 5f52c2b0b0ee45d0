#!/usr/bin/python3
"""The cell packer's output and refusals.

  pack_cell_output.py ROOT

- Every molecule of p1p.ins has its centroid, as the printed coordinates
  give it, inside the cell (0 <= x, y, z < 1): on aspirin (general
  positions) and on s-triazine (R-3c, each molecule on a special position
  whose centroid sums to a rounding error below 0).
- An output folder that is not there, or a file in its place, and a CIF that
  is not there give one line on standard error naming it, status 1, and
  nothing written.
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


def check_refusals(folder):
    aspirin = CENTROID_CASES[0][0]
    with open(os.path.join(folder, "a-file"), "w"):
        pass
    # CIF, output folder, the name the message gives
    cases = [
        (aspirin, "missing", "missing"),
        (aspirin, os.path.join("missing", "deeper"), os.path.join("missing", "deeper")),
        (aspirin, "a-file", "a-file"),
        ("none.cif", ".", "none.cif"),
    ]
    faults = []
    for cif, target, named in cases:
        r = run(cif, target, "job", cwd=folder)
        lines = r.stderr.splitlines()
        if r.returncode != 1 or len(lines) != 1 or named not in lines[0] or r.stdout:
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
    with tempfile.TemporaryDirectory() as folder:
        faults += check_refusals(folder)
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
