#!/usr/bin/python3
"""One monoclinic crystal, one cell, however its CIF is written.

  pack_cell_one_cell.py ROOT

Naphthalene and aspirin written in P 1 21/c 1 on other cells of their
lattices (beta acute, a or c longer, both) are packed on the cell that
their reduced P 1 21/c 1 CIF gives (the shortest a and c that keep the
operations, beta obtuse), checked as the settings are (the cell written is
the CIF's lattice on the axes the REM line names, every atom an image of a
CIF site under the CIF's operations, the first BFDH face the largest
spacing gemmi allows). A CIF already on that cell is kept as given: no
REM line beyond "REM SG 14", its cell and coordinates as written, byte for
byte as before (the example's files are pinned by pack_cell_check.sh).
"""
import os
import subprocess
import sys
import tempfile

import gemmi
import numpy as np

import pack_cell_symmetry as known

NAPHTHALENE = os.path.join(known.HERE, "naphthalene-P21n.cif")
ASPIRIN = os.path.join(known.ROOT, "examples", "aspirin_QEV", "aspirin-form-I.cif")
NAPHTHALENE_CELL = (8.0796, 6.0030, 8.2350, 90.0, 115.904, 90.0)
ASPIRIN_CELL = (11.7207, 6.3276, 11.3916, 90.0, 94.273, 90.0)

# The reduced P 1 21/c 1 cell of the naphthalene of the P 1 21/n 1 fixture:
# a'=-c b'=b c'=a+c (columns: the new axes in the old).
NAPHTHALENE_REDUCED = [[0, 0, 1], [0, 1, 0], [-1, 0, 1]]
KEEP = np.identity(3, dtype=int).tolist()
# Other cells of the same lattice on which the operations are those of
# P 1 21/c 1 (the c-glide along c' needs c' = c + 2n a).
ACUTE = [[-1, 0, 0], [0, -1, 0], [0, 0, 1]]
LONGER_C = [[1, 0, 2], [0, 1, 0], [0, 0, 1]]
LONGER_A = [[1, 0, 0], [0, 1, 0], [1, 0, 1]]
LONGER_BOTH_ACUTE = [[-1, 0, 2], [0, -1, 0], [-1, 0, 3]]


def on_axes(path, axes, note):
    """A change of the case table: the structure of `path` written in
    P 1 21/c 1 on the axes (a' b' c') = (a b c) P0 P, P0 the reduction of
    the P 1 21/n 1 fixture where `path` is that one."""
    def change(_):
        structure = gemmi.read_small_structure(path)
        p = np.array(axes, dtype=float)
        if path == NAPHTHALENE:
            p = np.array(NAPHTHALENE_REDUCED, dtype=float) @ p
        shape = np.array(structure.cell.orthogonalization_matrix.tolist()) @ p
        lengths = [np.linalg.norm(shape[:, k]) for k in range(3)]

        def angle(i, j):
            return np.degrees(np.arccos(shape[:, i] @ shape[:, j] / (lengths[i] * lengths[j])))
        lines = ["data_turned", "_symmetry_space_group_name_H-M 'P 1 21/c 1'",
                 *(f"_cell_length_{k} {v:.6f}" for k, v in zip("abc", lengths)),
                 f"_cell_angle_alpha {angle(1, 2):.5f}", f"_cell_angle_beta {angle(0, 2):.5f}",
                 f"_cell_angle_gamma {angle(0, 1):.5f}",
                 "loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                 "_atom_site_fract_y", "_atom_site_fract_z"]
        back = np.linalg.inv(p)
        for site in structure.sites:
            x = back @ np.array([site.fract.x, site.fract.y, site.fract.z])
            lines.append(f"{site.label} {site.element.name} {x[0]:.7f} {x[1]:.7f} {x[2]:.7f}")
        return "\n".join(lines) + "\n"
    change.__name__ = note
    return change


def case(path, axes, note, cell, largest):
    return (path, on_axes(path, axes, note), "P 1 21/c 1", "P 1 21/c 1", 14, cell, largest)


TURNED = [
    case(NAPHTHALENE, ACUTE, "naphthalene, beta acute", NAPHTHALENE_CELL, 7.27),
    case(NAPHTHALENE, LONGER_C, "naphthalene, c' = c + 2a", NAPHTHALENE_CELL, 7.27),
    case(NAPHTHALENE, LONGER_A, "naphthalene, a' = a + c", NAPHTHALENE_CELL, 7.27),
    case(NAPHTHALENE, LONGER_BOTH_ACUTE, "naphthalene, a' = -a - c, c' = 2a + 3c",
         NAPHTHALENE_CELL, 7.27),
    case(ASPIRIN, ACUTE, "aspirin, beta acute", ASPIRIN_CELL, None),
    case(ASPIRIN, LONGER_A, "aspirin, a' = a + c", ASPIRIN_CELL, None),
]


def check_kept(folder):
    """The naphthalene CIF on its reduced cell is packed on it as given."""
    cif = os.path.join(folder, "reduced.cif")
    with open(cif, "w") as f:
        f.write(on_axes(NAPHTHALENE, KEEP, "reduced")(None))
    r = subprocess.run(["/usr/bin/python3", known.PACK, cif, folder, "job"], cwd=folder,
                       capture_output=True, text=True, timeout=600)
    if r.returncode != 0 or r.stdout != "36 atoms, 2 molecules, space group 14\n":
        return [f"reduced: status {r.returncode}, {r.stdout!r} {r.stderr!r}"]
    job = known.Shelx(os.path.join(folder, "job.INS"))
    p1p = known.Shelx(os.path.join(folder, "p1p.ins"))
    structure = gemmi.read_small_structure(cif)
    c = structure.cell
    given = [c.a, c.b, c.c, c.alpha, c.beta, c.gamma]
    sites = [(s.element.name, np.array([s.fract.x, s.fract.y, s.fract.z]))
             for s in structure.sites]
    ops = list(gemmi.find_spacegroup_by_name("P 1 21/c 1").operations())
    wrong = known.same_sites(p1p.positions(), known.unique_images(sites, ops, given), given)
    if job.rems != ["REM SG 14"] or not np.allclose(p1p.cell, given, atol=1e-4) or wrong:
        return [f"reduced: {job.rems}, cell {p1p.cell} of {given}, {wrong}"]
    return []


def main():
    faults = []
    for row in TURNED:
        with tempfile.TemporaryDirectory() as folder:
            faults += known.check_setting(row, folder)
    with tempfile.TemporaryDirectory() as folder:
        faults += check_kept(folder)
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
