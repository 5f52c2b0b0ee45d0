#!/usr/bin/python3
"""The cell packer writes its files aside and renames them over their names.

  pack_cell_writes_aside.py ROOT

With a symbolic link (to a file outside the folder, or to nothing) or a
hard link at p1p.ins and at JOB.INS, the run leaves the files outside as
they were, byte for byte, and the folder holds the new files (the
example's) as files of their own; a file replaced keeps its permission
bits, a new one gets those of any new file (0644 under the umask 022); a
link to /dev/null is written as the device and stays; no temporary
(.<name>.part-XXXXXX) is left. A temporary swapped for a link to a file
outside right after its creation leaves that file's bytes and mode as they
were.
"""
import os
import stat
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1])
SCRIPT = os.path.join(ROOT, "scripts", "pack_cell.py")
EXAMPLE = os.path.join(ROOT, "examples", "aspirin_QEV")
JOB = "aspirin_QEV"
NAMES = ("p1p.ins", f"{JOB}.INS")
OUTSIDE = b"a file outside the job folder\n"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def outside_file_linked(link, kind):
    """A layout with a file outside the folder, linked by `link` (os.symlink
    or os.link) at the name."""
    def lay(outside, folder, name):
        target = os.path.join(outside, name + ".txt")
        with open(target, "wb") as f:
            f.write(OUTSIDE)
        link(target, os.path.join(folder, name))
        return [target]
    lay.__name__ = kind
    return lay


symbolic = outside_file_linked(os.symlink, "symbolic")
hard = outside_file_linked(os.link, "hard")


def dangling(outside, folder, name):
    os.symlink(os.path.join(outside, "nothing", name), os.path.join(folder, name))
    return []


def mode_640(outside, folder, name):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(OUTSIDE)
    os.chmod(path, 0o640)
    return []


def nothing(outside, folder, name):
    return []


# What stands at both names before the run, the mode the new files have.
CASES = [(symbolic, 0o644), (hard, 0o644), (dangling, 0o644), (mode_640, 0o640),
         (nothing, 0o644)]


def check_case(make, mode):
    faults = []
    what = make.__name__
    with tempfile.TemporaryDirectory() as outside, tempfile.TemporaryDirectory() as folder:
        kept = [path for name in NAMES for path in make(outside, folder, name)]
        r = subprocess.run(["/usr/bin/python3", SCRIPT, os.path.join(EXAMPLE, "aspirin-form-I.cif"),
                            folder, JOB], capture_output=True, text=True, timeout=600,
                           preexec_fn=lambda: os.umask(0o022))
        if r.returncode != 0:
            return [f"{what}: status {r.returncode}: {r.stderr}"]
        for path in kept:
            if read(path) != OUTSIDE or os.stat(path).st_nlink != 1:
                faults.append(f"{what}: {os.path.basename(path)} outside was written through "
                              f"or is still linked ({os.stat(path).st_nlink} links)")
        for name in NAMES:
            path = os.path.join(folder, name)
            found = os.lstat(path)
            if not stat.S_ISREG(found.st_mode) or read(path) != read(os.path.join(EXAMPLE, name)) \
                    or stat.S_IMODE(found.st_mode) != mode:
                faults.append(f"{what}: {name} is {oct(found.st_mode)}, "
                              f"{'the' if read(path) == read(os.path.join(EXAMPLE, name)) else 'not the'}"
                              f" example's bytes, mode {oct(stat.S_IMODE(found.st_mode))} "
                              f"where {oct(mode)} is wanted")
        if sorted(os.listdir(folder)) != sorted(NAMES):
            faults.append(f"{what}: the folder holds {sorted(os.listdir(folder))}")
    return faults


def check_device():
    """A link to /dev/null at p1p.ins is written as the device: it stays."""
    with tempfile.TemporaryDirectory() as folder:
        os.symlink("/dev/null", os.path.join(folder, "p1p.ins"))
        r = subprocess.run(["/usr/bin/python3", SCRIPT, os.path.join(EXAMPLE, "aspirin-form-I.cif"),
                            folder, JOB], capture_output=True, text=True, timeout=600)
        left = sorted(os.listdir(folder))
        if r.returncode != 0 or os.readlink(os.path.join(folder, "p1p.ins")) != "/dev/null" or \
                left != sorted(NAMES):
            return [f"/dev/null: status {r.returncode} {r.stderr!r}, left {left}"]
    return []


# Runs the packer with every temporary swapped for a link to a file outside
# right after it is created, as a neighbour who can write the folder might.
SWAPPING_RUN = """
import os, runpy, sys
script, outside = sys.argv[1], sys.argv.pop(2)
real_open = os.open
def swapping_open(path, flags, *rest, **named):
    fd = real_open(path, flags, *rest, **named)
    if ".part-" in os.fsdecode(path):
        os.unlink(path)
        os.symlink(outside, path)
    return fd
os.open = swapping_open
sys.argv = sys.argv[1:]
runpy.run_path(script, run_name="__main__")
"""


def check_swap():
    """A temporary swapped for a link after its creation: the file outside
    keeps its bytes and its mode (the packer writes and sets the mode
    through the descriptor it created, never by name)."""
    with tempfile.TemporaryDirectory() as outside, tempfile.TemporaryDirectory() as folder:
        target = os.path.join(outside, "target.txt")
        with open(target, "wb") as f:
            f.write(OUTSIDE)
        os.chmod(target, 0o600)
        for name in NAMES:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"earlier\n")
            os.chmod(os.path.join(folder, name), 0o644)
        r = subprocess.run(["/usr/bin/python3", "-c", SWAPPING_RUN, SCRIPT, target,
                            os.path.join(EXAMPLE, "aspirin-form-I.cif"), folder, JOB],
                           capture_output=True, text=True, timeout=600)
        if read(target) != OUTSIDE or stat.S_IMODE(os.stat(target).st_mode) != 0o600:
            return [f"swapped temporaries: the file outside was written or its mode changed "
                    f"(status {r.returncode}, {r.stderr!r})"]
    return []


def main():
    faults = []
    for make, mode in CASES:
        faults += check_case(make, mode)
    faults += check_device()
    faults += check_swap()
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
