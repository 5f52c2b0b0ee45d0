#!/usr/bin/python3
"""The cell packer and the notations CIFs write their items in.

  pack_cell_notation.py ROOT

Each packed cell is judged by gemmi's expansion of the CIF's sites with
the operations of its H-M symbol (every atom of p1p.ins an image, every
image there once) and by a neighbour search of the test's own (atoms
bonded across the cell are written next to each other in one molecule).

- Operation loops with decimal translations (-X,.5+Y,.5-Z in aspirin,
  0.6667+x,0.3333+y,0.3333+z and -Y,-X,Z+0.5 in s-triazine, R -3 c;
  0.25 and 0.75 in alpha-sulfur, F d d d) are read as the fractions they
  round to: the cell of the H-M symbol, and no note. A loop with a decimal
  that is no twelfth or sixteenth (.52) is passed over with a note where
  the H-M symbol gives the group, and refused naming the operation where
  nothing else does; one of 3/8 (.375) is read, its loop alone then
  refused as no setting of a group.
- A loop of 2 of the 4 operations of P 1 21/c 1 beside that H-M symbol is
  passed over with a note naming the symbol; beside only the number it is
  refused.
- Items under the dotted names of the current dictionaries are read as
  under the older names: aspirin with its symmetry items dotted, with those
  dotted and Z and its formula under the older names, and with every item
  dotted (also beside a journal's block of its own) gives the files and
  output of the underscore CIF byte for byte.
  One item under both names with other values is refused naming both (two
  forms of a symmetry item by the rule of symmetry items that disagree);
  with the same values it packs as the underscore CIF.
- An R -3 m structure on hexagonal axes in the reverse setting (a loop of
  the 36 operations with the centring 1/3,2/3,1/3 and 2/3,1/3,2/3) is
  turned into the obverse setting: its p1p.ins is byte for byte that of the
  CIF turned by -x,-y,z, and, taken back through the axes the REM line of
  JOB.INS names, the expansion of its sites under its own operations;
  JOB.INS and the output say so.
"""
import fractions
import itertools
import os
import re
import subprocess
import sys
import tempfile

import gemmi
import numpy as np

import pack_cell_symmetry as known
import pack_cell_symmetry_rules as rules

ROOT = known.ROOT
ASPIRIN = rules.read(rules.ASPIRIN)
# The example's formula, so that its Z of 4 is checked.
FORMULA = "_chemical_formula_sum 'C9 H8 O4'"
TRIAZINE = rules.read(os.path.join(known.HERE, "s-triazine.cif"))


class Run:
    """The status, output and files of one run of the packer."""

    def __init__(self, text, folder):
        cif = os.path.join(folder, "case.cif")
        with open(cif, "w") as f:
            f.write(text)
        with tempfile.TemporaryDirectory() as out:
            r = subprocess.run(["/usr/bin/python3", known.PACK, cif, out, "job"], cwd=out,
                               capture_output=True, text=True, timeout=600)
            self.status, self.stdout, self.stderr = r.returncode, r.stdout, r.stderr
            self.files = {n: rules.read(os.path.join(out, n)) for n in sorted(os.listdir(out))}
            self.p1p = known.Shelx(os.path.join(out, "p1p.ins")) if self.files else None
            self.job = known.Shelx(os.path.join(out, "job.INS")) if self.files else None

    def said(self):
        return f"status {self.status}, {self.stdout!r} {self.stderr!r}"


def sites_of(text, folder):
    """The cell and the sites (element, fractional position) of a CIF of
    underscore names, as gemmi reads them."""
    path = os.path.join(folder, "sites.cif")
    with open(path, "w") as f:
        f.write(text)
    s = gemmi.read_small_structure(path)
    cell = [s.cell.a, s.cell.b, s.cell.c, s.cell.alpha, s.cell.beta, s.cell.gamma]
    return cell, [(x.element.name, np.array([x.fract.x, x.fract.y, x.fract.z])) for x in s.sites]


def broken_bonds(shelx):
    """Pairs of atoms of p1p.ins bonded across the cell (closer than the sum
    of their covalent radii and 0.4 A, by the nearest image) that are not
    written next to each other in one molecule."""
    o = known.orth(shelx.cell)
    positions = shelx.positions()
    fragments = [a[4] for a in shelx.atoms]
    shifts = np.array(list(itertools.product((-1, 0, 1), repeat=3)))
    faults = []
    for (i, (ei, pi)), (j, (ej, pj)) in itertools.combinations(enumerate(positions), 2):
        reach = gemmi.Element(ei).covalent_r + gemmi.Element(ej).covalent_r + 0.4
        nearest = min(np.linalg.norm((pj + shifts - pi) @ o.T, axis=1))
        if nearest < reach and (fragments[i] != fragments[j] or
                                abs(np.linalg.norm(o @ (pj - pi)) - nearest) > 1e-4):
            faults.append(f"{shelx.atoms[i][0]}-{shelx.atoms[j][0]} {nearest:.2f} A")
    return faults


def judged(what, run, sites, symbol, back=np.identity(3)):
    """The faults of a packed cell against gemmi's expansion of the sites
    (cell, sites) with the operations of `symbol`, p1p.ins taken back to
    the CIF's axes by `back`."""
    cell, atoms = sites
    if run.status != 0:
        return [f"{what}: {run.said()}"]
    images = known.unique_images(atoms, gemmi.SpaceGroup(symbol).operations(), cell)
    found = [(e, back @ x) for e, x in run.p1p.positions()]
    wrong = known.same_sites(found, images, cell)
    broken = broken_bonds(run.p1p)
    return [f"{what}: against the expansion of {symbol}: {wrong}"] * bool(wrong) + \
        [f"{what}: bonds across molecules: {broken}"] * bool(broken)


def as_decimals(ops, upper, leading):
    """An operation loop of the operations, translations as four-decimal
    numbers (0.5, 0.3333, 0.6667), the decimal after or (`leading`) before
    its coordinate."""
    lines = ["loop_", "_symmetry_equiv_pos_as_xyz"]
    for op in ops:
        parts = []
        for part in op.triplet().split(","):
            rest, _, fraction = re.match(r"(.*?)(([+-]\d+/\d+)?)$", part).groups()
            if fraction:
                value = f"{float(fractions.Fraction(fraction)):+.4f}"
                part = f"{value}{'' if rest[0] in '+-' else '+'}{rest}".lstrip("+") \
                    if leading else rest + value
            parts.append(part.upper() if upper else part)
        lines.append(f"'{','.join(parts)}'")
    return lines


ASPIRIN_LOOP = re.compile(r"loop_\n\s*_symmetry_equiv_pos_site_id\n\s*_symmetry_equiv_pos_as_xyz\n"
                          r"(\s+\d+\s+'[^']*'\n)+")


def aspirin_loop(triplets, text=ASPIRIN):
    """Aspirin (or `text`) with its operation loop replaced by one of
    `triplets`."""
    return rules.with_items(ASPIRIN_LOOP.sub("", text), ["loop_", "_symmetry_equiv_pos_as_xyz",
                                                         *(f"'{t}'" for t in triplets)])


def triazine_loop(upper, leading):
    ops = gemmi.SpaceGroup("R -3 c:H").operations()
    return rules.with_items(TRIAZINE, as_decimals(ops, upper, leading))


def sulfur_decimals():
    text = known.sulfur_with(["_space_group_name_H-M_alt 'F d d d :2'"], "F d d d:2")
    return text.replace("1/4", "0.25").replace("3/4", "0.75").replace("1/2", ".5")


def check_decimals(folder):
    """Loops in the old notation: each packs as its H-M symbol, no note; a
    decimal that is no fraction is passed over or refused."""
    faults = []
    aspirin = sites_of(ASPIRIN, folder)
    triazine = sites_of(TRIAZINE, folder)
    sulfur = sites_of(known.sulfur_with([], None), folder)
    for what, text, sites, symbol in [
            ("aspirin, -X,.5+Y,.5-Z", aspirin_loop(["X,Y,Z", "-X,-Y,-Z", "-X,.5+Y,.5-Z",
                                                     "X,.5-Y,.5+Z"]), aspirin, "P 1 21/c 1"),
            ("s-triazine, -Y,-X,Z+0.5", triazine_loop(True, False), triazine, "R -3 c:H"),
            ("s-triazine, 0.6667+x", triazine_loop(False, True), triazine, "R -3 c:H"),
            ("alpha-sulfur, 0.25 and 0.75", sulfur_decimals(), sulfur, "F d d d:2")]:
        run = Run(text, folder)
        faults += judged(what, run, sites, symbol)
        if run.stderr:
            faults.append(f"{what}: a note where none is due: {run.stderr!r}")
    # Without the loop, the symbol's operations.
    base = Run(ASPIRIN_LOOP.sub("", ASPIRIN), folder)
    unread = ["x,y,z", "-x,-y,-z", "-X,.52+Y,.5-Z", "x,-y+1/2,z+1/2"]
    run = Run(aspirin_loop(unread), folder)
    faults += judged(".52 passed over", run, aspirin, "P 1 21/c 1")
    if run.files != base.files or run.stderr != (
            "pack_cell.py: _symmetry_equiv_pos_as_xyz: the operation '-X,.52+Y,.5-Z' cannot be "
            "read - passed over\n"):
        faults.append(f".52 passed over: {run.said()}")
    run = Run(aspirin_loop(unread, rules.without_symmetry(ASPIRIN)), folder)
    if run.status != 1 or run.files or run.stdout or run.stderr != (
            f"pack_cell.py: {folder}/case.cif: _symmetry_equiv_pos_as_xyz: the operation "
            f"'-X,.52+Y,.5-Z' cannot be read - mend it\n"):
        faults.append(f".52 alone: {run.said()}")
    # 0.375 is 3/8: the loop is read, and is no setting of a group.
    run = Run(aspirin_loop(["x,y,z", "-x+0.375,-y,-z"], rules.without_symmetry(ASPIRIN)), folder)
    if run.status != 1 or "(2 of them) are no setting" not in run.stderr:
        faults.append(f"0.375 alone: {run.said()}")
    return faults


def check_partial(folder):
    """A loop of some operations of the H-M symbol's group."""
    faults = []
    half = aspirin_loop(["x,y,z", "-x,y+1/2,-z+1/2"])
    run = Run(half, folder)
    faults += judged("2 of 4 operations", run, sites_of(ASPIRIN, folder), "P 1 21/c 1")
    if run.stderr != ("pack_cell.py: _symmetry_equiv_pos_as_xyz lists 2 of the 4 operations of "
                      "_symmetry_space_group_name_H-M 'P2_1/c' - passed over, the symbol's "
                      "operations used\n"):
        faults.append(f"2 of 4 operations: the note {run.stderr!r}")
    run = Run(re.sub(r"^_symmetry_space_group_name_H-M.*\n", "", half, flags=re.M), folder)
    if run.status != 1 or run.files or "(2 of them) are no setting" not in run.stderr:
        faults.append(f"2 of 4 operations and the number alone: {run.said()}")
    return faults


# Tags of aspirin and the dotted names they are given under.
SYMMETRY_DOTTED = {"_symmetry_space_group_name_H-M": "_symmetry.space_group_name_H-M",
                   "_symmetry_Int_Tables_number": "_space_group.IT_number",
                   "_symmetry_equiv_pos_site_id": "_space_group_symop.id",
                   "_symmetry_equiv_pos_as_xyz": "_space_group_symop.operation_xyz"}


def dotted(text, every):
    """The CIF with its symmetry items (or `every` item) under dotted names."""
    def name(match):
        tag = match[2]
        if tag in SYMMETRY_DOTTED and not every:
            return match[1] + SYMMETRY_DOTTED[tag]
        if every:
            tag = re.sub(r"^_symmetry_space_group_name_H-M$", "_space_group.name_H-M_alt", tag)
            tag = re.sub(r"^(_atom_site|_chemical_formula|_cell|_symmetry)_", r"\1.", tag)
        return match[1] + tag
    return re.sub(r"^(\s*)(_\S+)", name, text, flags=re.M)


def check_dotted(folder):
    faults = []
    with_formula = rules.with_items(ASPIRIN, [FORMULA])
    base, base_formula = Run(ASPIRIN, folder), Run(with_formula, folder)
    faults += judged("underscore names", base_formula, sites_of(ASPIRIN, folder), "P 1 21/c 1")
    for what, text, reference in [
            ("symmetry dotted", dotted(ASPIRIN, False), base),
            ("symmetry dotted, Z and formula not", dotted(with_formula, False), base_formula),
            ("every item dotted", dotted(with_formula, True), base_formula),
            ("every item dotted, beside a journal's block",
             "data_global\n_journal.name_full 'A journal'\n" + dotted(with_formula, True),
             base_formula),
            ("cell length under both names, one value",
             rules.with_items(ASPIRIN, ["_cell.length_a 11.72066303(4)"]), base),
            ("H-M symbol under both names, one group",
             rules.with_items(ASPIRIN, ["_symmetry.space_group_name_H-M 'P 1 21/c 1'"]), base)]:
        run = Run(text, folder)
        if (run.status, run.stdout, run.stderr, run.files) != \
                (reference.status, reference.stdout, reference.stderr, reference.files):
            faults.append(f"{what}: {run.said()}, the files of the underscore CIF: "
                          f"{run.files == reference.files}")
    for what, items, texts in [
            ("cell length under both names", ["_cell.length_a 11.9"],
             ["_cell_length_a '11.72066303'", "_cell.length_a '11.9'"]),
            ("H-M symbol under both names", ["_symmetry.space_group_name_H-M 'P 1 21/n 1'"],
             ["disagree", "_symmetry.space_group_name_H-M 'P 1 21/n 1' is P 1 21/n 1"])]:
        run = Run(rules.with_items(ASPIRIN, items), folder)
        if run.status != 1 or run.files or run.stdout or \
                not all(t in run.stderr for t in texts):
            faults.append(f"{what}: {run.said()}")
    return faults


def rhombohedral_cif(ops, sites):
    """A made-up R -3 m crystal on hexagonal axes: a diatomic molecule in a
    general position, the operation loop `ops` (triplets)."""
    lines = ["data_r3m", "_symmetry_space_group_name_H-M 'R -3 m'", "_space_group_IT_number 166",
             "_cell_length_a 12.0", "_cell_length_b 12.0", "_cell_length_c 20.0",
             "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 120",
             "loop_", "_space_group_symop_operation_xyz", *(f"'{t}'" for t in ops),
             "loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
             "_atom_site_fract_y", "_atom_site_fract_z", *sites]
    return "\n".join(lines) + "\n"


def check_reverse(folder):
    """The reverse setting, built from the point operations of R -3 m:H and
    the reverse centring, against the obverse CIF (x and y negated)."""
    obverse = gemmi.SpaceGroup("R -3 m:H").operations()
    point = [op for op in obverse if not any(op.tran)]
    reverse = []
    for centring in ("x,y,z", "x+1/3,y+2/3,z+1/3", "x+2/3,y+1/3,z+2/3"):
        reverse += [gemmi.Op(centring).combine(op).triplet() for op in point]
    atoms = [("C1", "C", "0.30120", "0.01770", "0.07270"),
             ("O1", "O", "0.40026", "0.06581", "0.10270")]
    text = rhombohedral_cif(reverse, [" ".join(a) for a in atoms])
    turned = rhombohedral_cif([op.triplet() for op in obverse],
                              [f"{n} {e} -{x} -{y} {z}" for n, e, x, y, z in atoms])
    run, reference = Run(text, folder), Run(turned, folder)
    faults = judged("obverse", reference, sites_of(turned, folder), "R -3 m:H")
    if run.status != 0:
        return faults + [f"reverse: {run.said()}"]
    back = known.axes_from_rem(run.job.rems)
    if back is None:
        return faults + [f"reverse: no REM line names the axes: {run.said()}"]
    reverse_group = gemmi.GroupOps([gemmi.Op(t) for t in reverse])
    cell, sites = sites_of(text, folder)
    images = known.unique_images(sites, list(reverse_group), cell)
    wrong = known.same_sites([(e, back @ x) for e, x in run.p1p.positions()], images, cell)
    rems = ["REM SG 166", "REM the CIF's R -3 m (reverse setting) turned into R -3 m:H",
            "REM a'=-a b'=-b c'=c of the CIF"]
    job = reference.files["job.INS"].replace("REM SG 166\n", "\n".join(rems) + "\n")
    if wrong or len(images) != 72 or run.files["p1p.ins"] != reference.files["p1p.ins"] or \
            run.files["job.INS"] != job or run.stderr or run.stdout != (
            "The CIF gives R -3 m (reverse setting), not the standard setting of space group "
            "166: the cell and coordinates written are those of R -3 m:H, a'=-a b'=-b c'=c of "
            "the CIF\n" + reference.stdout):
        faults.append(f"reverse: {wrong}, {len(images)} images, {run.said()}, "
                      f"{run.files == reference.files}")
    return faults


def main():
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        for check in (check_decimals, check_partial, check_dotted, check_reverse):
            faults += check(folder)
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
