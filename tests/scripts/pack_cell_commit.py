#!/usr/bin/python3
"""The cell packer puts p1p.ins and JOB.INS in place as one set.

  pack_cell_commit.py ROOT [SLABCOMPOSER]

Over a folder that holds earlier files at both names, the packer is killed
(SIGKILL) before each rename or removal of its run in turn: after each
kill both files are the earlier ones or both the new ones, or the folder
holds the journal .slabcomposer-commit, which a slabcomposer start
(where built) refuses, naming pack_cell.py and touching nothing, and which
the next run of the packer undoes before it writes anything: with a CIF it
refuses, the earlier files stand; with the example's CIF, the new ones;
either way with no temporary, backup or journal left, also where a
vorfax start removed the temporaries of JOB.INS in between. SIGTERM,
SIGHUP or Ctrl-C at any of those points leaves the new set whole. A
journal of another program, a journal or backup of another user (where
the test runs as root), or a folder that slabcomposer or Analyse Faces
holds is refused, and nothing is touched. A full disk (a link to
/dev/full; a small tmpfs where the test may mount one) names the file that
did not fit, and the earlier files stay.

What a name leads to is decided by the file opened there: a link at
p1p.ins turned from /dev/null to a private file of the user after each
look at the name leaves that file's bytes and mode as they were; where
the test runs as root, a file the user (nobody) may not write is refused,
and a link to such a file is replaced.
"""
import fcntl
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1])
SLABCOMPOSER = sys.argv[2] if len(sys.argv) > 2 and os.path.isfile(sys.argv[2]) else None
SCRIPT = os.path.join(ROOT, "scripts", "pack_cell.py")
EXAMPLE = os.path.join(ROOT, "examples", "aspirin_QEV")
CIF = os.path.join(EXAMPLE, "aspirin-form-I.cif")
JOB = "aspirin_QEV"
NAMES = ("p1p.ins", f"{JOB}.INS")
JOURNAL = ".slabcomposer-commit"
EARLIER = {"p1p.ins": b"TITL the earlier cell\n", f"{JOB}.INS": b"TITL the earlier job\n"}
PYTHON = "/usr/bin/python3"
NOBODY = 65534


def read(path):
    with open(path, "rb") as f:
        return f.read()


NEW = {name: read(os.path.join(EXAMPLE, name)) for name in NAMES}


def earlier_folder(folder):
    for name, text in EARLIER.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(text)


def pair(folder):
    """'earlier', 'new', or what each name holds."""
    found = {}
    for name in NAMES:
        try:
            found[name] = read(os.path.join(folder, name))
        except OSError as e:
            found[name] = e.strerror
    if found == EARLIER:
        return "earlier"
    if found == NEW:
        return "new"
    def which(name):
        return ("earlier" if found[name] == EARLIER[name] else
                "new" if found[name] == NEW[name] else found[name])
    return "torn: " + ", ".join(f"{n} {which(n)}" for n in NAMES)


def snapshot(folder):
    """Every name of the folder with its kind, mode, owner and bytes."""
    seen = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        found = os.lstat(path)
        body = os.readlink(path) if stat.S_ISLNK(found.st_mode) else read(path)
        seen[name] = (found.st_mode, found.st_uid, body)
    return seen


def pack(folder, cif=CIF, *, wrapper=None, wrapper_args=(), user=None):
    """Runs the packer on `folder`, under `wrapper` (a Python text that
    runs the script after its own arguments) where one is given."""
    command = [PYTHON, SCRIPT, cif, folder, JOB]
    if wrapper:
        command = [PYTHON, "-c", wrapper, SCRIPT, *wrapper_args, cif, folder, JOB]

    def as_user():
        os.umask(0o022)
        if user is not None:
            os.setgid(user)
            os.setuid(user)
    return subprocess.run(command, capture_output=True, text=True, timeout=600,
                          preexec_fn=as_user)


# Runs the packer with the signal given sent to itself at the N-th call of
# os.replace, os.rename or os.unlink, before the call runs.
SIGNAL_AT_CALL = """
import os, runpy, sys
script, number, at = sys.argv[1], int(sys.argv.pop(2)), int(sys.argv.pop(2))
calls = 0
def counted(call):
    def run(*args, **named):
        global calls
        calls += 1
        if calls == at:
            os.kill(os.getpid(), number)
        return call(*args, **named)
    return run
for name in ("replace", "rename", "unlink"):
    setattr(os, name, counted(getattr(os, name)))
sys.argv = sys.argv[1:]
runpy.run_path(script, run_name="__main__")
"""


def refused_cif(folder):
    """A CIF the packer refuses (it has no atom sites)."""
    path = os.path.join(folder, "no-sites.cif")
    with open(path, "w") as f:
        f.write("data_none\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
                "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n")
    return path


def check_slabcomposer(folder, what):
    """slabcomposer refuses a folder that holds pack_cell.py's journal,
    naming the program, and touches nothing."""
    if not SLABCOMPOSER:
        return []
    before = snapshot(folder)
    r = subprocess.run([SLABCOMPOSER], cwd=folder, capture_output=True, text=True, timeout=600)
    if r.returncode == 0 or "pack_cell.py" not in r.stdout + r.stderr or snapshot(folder) != before:
        return [f"{what}: slabcomposer on the journal: status {r.returncode}, "
                f"{r.stderr.strip()!r}, folder "
                f"{'touched' if snapshot(folder) != before else 'kept'}"]
    return []


def check_next_runs(folder, what, journal):
    """The next run puts the pair right before it writes anything, with a
    CIF it refuses and with the example's, also where a vorfax start has
    removed the temporaries of JOB.INS meanwhile (its own leftovers)."""
    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        refused = refused_cif(scratch)
        for cif, status, wanted, vorfax in ((refused, 1, "earlier" if journal else None, False),
                                            (refused, 1, "earlier" if journal else None, True),
                                            (CIF, 0, "new", False)):
            copy = os.path.join(scratch, "job")
            shutil.copytree(folder, copy, symlinks=True)
            if vorfax:
                for name in os.listdir(copy):
                    if name.startswith(f".{JOB}.INS.part-"):
                        os.unlink(os.path.join(copy, name))
            r = pack(copy, cif)
            state = pair(copy)
            said = "the earlier files are back" in r.stdout
            if r.returncode != status or state.startswith("torn") or \
                    (wanted and state != wanted) or sorted(os.listdir(copy)) != sorted(NAMES) or \
                    said != journal:
                faults.append(f"{what}: the next run with {os.path.basename(cif)}"
                              f"{' after a vorfax start' if vorfax else ''}: status "
                              f"{r.returncode}, {state}, left {sorted(os.listdir(copy))}, "
                              f"{r.stdout!r} {r.stderr!r}")
            shutil.rmtree(copy)
    return faults


def killed_states():
    """Kills the packer before each rename or removal in turn; gives the
    faults and the folders it left (N, path), in a scratch folder the
    caller removes."""
    faults = []
    scratch = tempfile.mkdtemp()
    states = []
    for at in range(1, 40):
        folder = os.path.join(scratch, f"killed-{at}")
        os.mkdir(folder)
        earlier_folder(folder)
        r = pack(folder, wrapper=SIGNAL_AT_CALL, wrapper_args=(str(int(signal.SIGKILL)), str(at)))
        if r.returncode == 0:
            shutil.rmtree(folder)
            if at == 1:
                faults.append("the run made no rename or removal to kill it at")
            break
        if r.returncode != -signal.SIGKILL:
            faults.append(f"killed at call {at}: status {r.returncode}, {r.stderr!r}")
            break
        states.append((at, folder))
    return faults, scratch, states


def check_kills():
    faults, scratch, states = killed_states()
    try:
        for at, folder in states:
            what = f"killed before call {at}"
            journal = os.path.lexists(os.path.join(folder, JOURNAL))
            state = pair(folder)
            if not journal and state.startswith("torn"):
                faults.append(f"{what}: {state}, and no journal tells")
            if journal:
                faults += check_slabcomposer(folder, what)
            faults += check_next_runs(folder, what, journal)
        if not any(os.path.lexists(os.path.join(f, JOURNAL)) for _, f in states):
            faults.append("no kill left a journal")
        faults += check_other_users(states)
    finally:
        shutil.rmtree(scratch)
    return faults, len(states)


def check_signals(calls):
    """SIGTERM, SIGHUP or Ctrl-C at any rename or removal: the new set
    stands whole, and the run ends by the signal."""
    faults = []
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        for at in range(1, calls + 1):
            with tempfile.TemporaryDirectory() as folder:
                earlier_folder(folder)
                r = pack(folder, wrapper=SIGNAL_AT_CALL, wrapper_args=(str(int(number)), str(at)))
                ended = r.returncode != 0 and (number == signal.SIGINT or r.returncode == -number)
                if pair(folder) != "new" or sorted(os.listdir(folder)) != sorted(NAMES) or \
                        not ended:
                    faults.append(f"{signal.Signals(number).name} at call {at}: status "
                                  f"{r.returncode}, {pair(folder)}, "
                                  f"left {sorted(os.listdir(folder))}")
    return faults


def check_other_users(states):
    """A journal, or a backup it names, of another user is refused, and
    nothing is touched (as root, with the user nobody)."""
    if os.geteuid() != 0:
        return []
    faults = []
    for name in (JOURNAL, ".p1p.ins.earlier"):
        found = [f for _, f in states if os.path.lexists(os.path.join(f, JOURNAL)) and
                 os.path.lexists(os.path.join(f, name))]
        if not found:
            faults.append(f"no kill left a journal with {name}")
            continue
        with tempfile.TemporaryDirectory() as scratch:
            copy = os.path.join(scratch, "job")
            shutil.copytree(found[0], copy, symlinks=True)
            os.chown(os.path.join(copy, name), NOBODY, NOBODY)
            before = snapshot(copy)
            r = pack(copy)
            if r.returncode != 1 or f"{copy}/{JOURNAL}: " not in r.stderr or \
                    "not the user's own" not in r.stderr or snapshot(copy) != before:
                faults.append(f"{name} of another user: status {r.returncode}, {r.stderr!r}, "
                              f"folder {'touched' if snapshot(copy) != before else 'kept'}")
    return faults


def check_refusals():
    """A journal of another program, or a folder another program holds:
    refused, naming it, nothing touched."""
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        earlier_folder(folder)
        with open(os.path.join(folder, JOURNAL), "wb") as f:
            f.write(b"slabcomposer commit\n/identities\0")
        before = snapshot(folder)
        r = pack(folder)
        if r.returncode != 1 or not r.stderr.startswith(f"pack_cell.py: {folder}/{JOURNAL}: "
                                                        f"slabcomposer stopped") \
                or snapshot(folder) != before:
            faults.append(f"slabcomposer's journal: status {r.returncode}, {r.stderr!r}")
    with tempfile.TemporaryDirectory() as folder:
        earlier_folder(folder)
        before = snapshot(folder)
        held = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        try:
            fcntl.flock(held, fcntl.LOCK_SH)
            r = pack(folder)
        finally:
            os.close(held)
        if r.returncode != 1 or "at work in this folder" not in r.stderr or \
                snapshot(folder) != before:
            faults.append(f"a folder held by another program: status {r.returncode}, {r.stderr!r}")
    return faults


def check_device_full():
    """A link to /dev/full at p1p.ins: the error names p1p.ins."""
    with tempfile.TemporaryDirectory() as folder:
        earlier_folder(folder)
        os.unlink(os.path.join(folder, "p1p.ins"))
        os.symlink("/dev/full", os.path.join(folder, "p1p.ins"))
        r = pack(folder)
        want = f"pack_cell.py: {folder}/p1p.ins: No space left on device\n"
        if r.returncode != 1 or r.stderr != want or \
                read(os.path.join(folder, f"{JOB}.INS")) != EARLIER[f"{JOB}.INS"] or \
                sorted(os.listdir(folder)) != sorted(NAMES):
            return [f"/dev/full: status {r.returncode}, {r.stderr!r} where {want!r} is wanted, "
                    f"left {sorted(os.listdir(folder))}"]
    return []


# In a mount namespace of its own: a tmpfs at the folder given, filled but
# for the pages given, holding the earlier files; runs the packer there and
# prints its status, standard error and what the job folder holds.
FULL_DISK = """
import json, os, subprocess, sys
mount, script, cif, job, free = sys.argv[1:6]
earlier = json.loads(sys.argv[6])
subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512k", "tmpfs", mount], check=True)
folder = os.path.join(mount, "job")
os.mkdir(folder)
for name, text in earlier.items():
    with open(os.path.join(folder, name), "w") as f:
        f.write(text)
fill = os.path.join(mount, "fill")
os.mkdir(fill)
count = 0
while True:
    try:
        with open(os.path.join(fill, str(count)), "wb") as f:
            f.write(b"x" * 4096)
    except OSError:
        break
    count += 1
for k in range(int(free)):
    os.unlink(os.path.join(fill, str(k)))
r = subprocess.run(["/usr/bin/python3", script, cif, folder, job], capture_output=True, text=True)
files = {}
for name in os.listdir(folder):
    with open(os.path.join(folder, name), "rb") as f:
        files[name] = f.read().decode()
print(json.dumps({"status": r.returncode, "stderr": r.stderr, "folder": folder, "files": files}))
"""


def pages(text):
    return -(-len(text) // 4096)


def check_full_disk():
    """On a tmpfs with room for no new page, for p1p.ins alone, and for
    both files but not the journal: the error names the file whose
    temporary did not fit, and the earlier files stay."""
    if os.geteuid() != 0 or shutil.which("unshare") is None:
        print("full disk on a tmpfs: skipped (needs root and unshare)")
        return []
    faults = []
    first, second = (pages(NEW[n]) for n in NAMES)
    for free, name in ((0, "p1p.ins"), (first, f"{JOB}.INS"), (first + second, JOURNAL)):
        with tempfile.TemporaryDirectory() as mount:
            r = subprocess.run(["unshare", "-m", PYTHON, "-c", FULL_DISK, mount, SCRIPT, CIF, JOB,
                                str(free), json.dumps({n: t.decode() for n, t in EARLIER.items()})],
                               capture_output=True, text=True, timeout=600)
            if r.returncode != 0:
                print(f"full disk on a tmpfs: skipped (no mount: {r.stderr.strip()})")
                return []
            got = json.loads(r.stdout)
            want = f"pack_cell.py: {got['folder']}/{name}: No space left on device\n"
            if got["status"] != 1 or got["stderr"] != want or \
                    got["files"] != {n: t.decode() for n, t in EARLIER.items()}:
                faults.append(f"room for {free} pages: status {got['status']}, {got['stderr']!r} "
                              f"where {want!r} is wanted, left {sorted(got['files'])}")
    return faults


# Runs the packer with the link given turned to the file given right after
# the run's K-th look at the link's name (lstat, stat, access or open).
TURN_AFTER_LOOK = """
import builtins, os, runpy, sys
script, link, private, at = sys.argv[1], sys.argv.pop(2), sys.argv.pop(2), int(sys.argv.pop(2))
looks = 0
unlink, symlink = os.unlink, os.symlink
def looking(call):
    def run(path, *args, **named):
        global looks
        result = call(path, *args, **named)
        if isinstance(path, (str, bytes)) and os.fsdecode(path) == link:
            looks += 1
            if looks == at:
                unlink(link)
                symlink(private, link)
        return result
    return run
for name in ("lstat", "stat", "access", "open"):
    setattr(os, name, looking(getattr(os, name)))
builtins.open = looking(builtins.open)
sys.argv = sys.argv[1:]
runpy.run_path(script, run_name="__main__")
"""

PRIVATE = b"a private file of the user\n"


def check_turned_link():
    """A link at p1p.ins turned from /dev/null to a private file after
    each look at the name: the private file keeps its bytes and mode."""
    faults = []
    for at in range(1, 6):
        with tempfile.TemporaryDirectory() as outside, tempfile.TemporaryDirectory() as folder:
            private = os.path.join(outside, "private")
            with open(private, "wb") as f:
                f.write(PRIVATE)
            os.chmod(private, 0o600)
            link = os.path.join(folder, "p1p.ins")
            os.symlink("/dev/null", link)
            r = pack(folder, wrapper=TURN_AFTER_LOOK, wrapper_args=(link, private, str(at)))
            if r.returncode != 0 or read(private) != PRIVATE or \
                    stat.S_IMODE(os.stat(private).st_mode) != 0o600:
                faults.append(f"link turned after look {at}: status {r.returncode}, the private "
                              f"file {'kept' if read(private) == PRIVATE else 'written'}, "
                              f"{r.stderr!r}")
    return faults


def check_not_writable():
    """As nobody: a file of nobody's that nobody may not write is refused,
    naming it; a link to a file nobody may not write is replaced, the file
    kept."""
    if os.geteuid() != 0:
        print("files the user may not write: skipped (needs root)")
        return []
    faults = []
    with tempfile.TemporaryDirectory() as outside, tempfile.TemporaryDirectory() as folder:
        os.chmod(outside, 0o755)
        os.chown(folder, NOBODY, NOBODY)
        reach = subprocess.run([PYTHON, "-c", "import os, sys; [open(p).close() for p in "
                                "sys.argv[1:3]]; os.listdir(sys.argv[3])", SCRIPT, CIF, folder],
                               preexec_fn=lambda: (os.setgid(NOBODY), os.setuid(NOBODY)))
        if reach.returncode != 0:
            print("files the user may not write: skipped (nobody cannot reach the script)")
            return []
        kept = os.path.join(outside, "kept")
        with open(kept, "wb") as f:
            f.write(PRIVATE)
        for name in NAMES:
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(EARLIER[name])
            os.chown(path, NOBODY, NOBODY)
        os.chmod(os.path.join(folder, "p1p.ins"), 0o444)
        before = snapshot(folder)
        r = pack(folder, user=NOBODY)
        want = f"pack_cell.py: {folder}/p1p.ins: Permission denied\n"
        if r.returncode != 1 or r.stderr != want or snapshot(folder) != before:
            faults.append(f"a file nobody may not write: status {r.returncode}, {r.stderr!r} "
                          f"where {want!r} is wanted")
        os.unlink(os.path.join(folder, "p1p.ins"))
        os.symlink(kept, os.path.join(folder, "p1p.ins"))
        r = pack(folder, user=NOBODY)
        if r.returncode != 0 or pair(folder) != "new" or read(kept) != PRIVATE:
            faults.append(f"a link to a file nobody may not write: status {r.returncode}, "
                          f"{pair(folder)}, {r.stderr!r}")
    return faults


def main():
    faults, calls = check_kills()
    faults += check_signals(calls)
    faults += check_refusals()
    faults += check_device_full()
    faults += check_full_disk()
    faults += check_turned_link()
    faults += check_not_writable()
    if not SLABCOMPOSER:
        print("slabcomposer on a journal: skipped (not built)")
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
