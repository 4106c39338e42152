#!/usr/bin/env python3
"""Peak memory of long listings: varnel-ftp ls and ls --json against curl and
lftp, all listing from one scripted server (list_server.py) on 127.0.0.1 in
one run. Prints a Markdown table.

  bench/listing/run.py [--entries 100000,1000000] [--endless-seconds 10]
                       [--varnel PATH] [--also LABEL=PATH]... [--no-peers]

Each client is one process from start to exit, its output counted by wc -l.
Peak memory is the client's peak resident set (/usr/bin/time); an
in-memory file the client holds (a memfd, which RSS does not count) is
sampled every 20 ms from /proc and shown beside it. The "endless" column
lists from a server that never ends the LIST: the client is stopped with
SIGTERM after --endless-seconds. --also adds another varnel-ftp build as
rows "LABEL ls" and "LABEL ls --json". Installs nothing; stops the server by
its pid, also on failure.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SAMPLE_SECONDS = 0.02
MIB = 1024 * 1024


def start_server():
    server = subprocess.Popen([sys.executable, os.path.join(HERE, "list_server.py")],
                              stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline().split()
    if len(line) != 2 or line[0] != "PORT":
        server.kill()
        sys.exit("run.py: the listing server did not start")
    return server, int(line[1])


def memory_file_bytes(pid):
    """Bytes of the in-memory files (memfd) the process holds open, each
    counted once however many descriptors it has."""
    files = {}
    folder = "/proc/%d/fd" % pid
    try:
        for fd in os.listdir(folder):
            path = os.path.join(folder, fd)
            if os.readlink(path).startswith("/memfd:"):
                info = os.stat(path)
                files[(info.st_dev, info.st_ino)] = info.st_blocks * 512
    except OSError:
        pass
    return sum(files.values())


def child_of(pid):
    """The first child of a process, or None while it has none."""
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as children:
            found = children.read().split()
    except OSError:
        return None
    return int(found[0]) if found else None


def measure(argv, stop_after=None):
    """Runs one client under /usr/bin/time (whose own small footprint is the
    floor of a child's ru_maxrss, unlike this script's); returns peak RSS,
    peak memfd bytes, seconds, CPU seconds, output lines and whether it was
    stopped."""
    with tempfile.NamedTemporaryFile("r") as report, open(os.devnull, "w") as errors:
        timed = subprocess.Popen(["/usr/bin/time", "-f", "%M %e %U %S", "-o", report.name] + argv,
                                 stdout=subprocess.PIPE, stderr=errors)
        counter = subprocess.Popen(["wc", "-l"], stdin=timed.stdout, stdout=subprocess.PIPE,
                                   text=True)
        timed.stdout.close()
        started = time.monotonic()
        peak_file = 0
        client = None
        stopped = False
        while timed.poll() is None:
            client = client or child_of(timed.pid)
            if client:
                peak_file = max(peak_file, memory_file_bytes(client))
                if stop_after and not stopped and time.monotonic() - started > stop_after:
                    os.kill(client, signal.SIGTERM)
                    stopped = True
            time.sleep(SAMPLE_SECONDS)
        lines = int(counter.communicate()[0].split()[0])
        kib, seconds, user, system = report.read().splitlines()[-1].split()
    return {
        "rss": int(kib) * 1024,
        "file": peak_file,
        "seconds": float(seconds),
        "cpu": float(user) + float(system),
        "lines": lines,
        "status": timed.returncode,
        "stopped": stopped,
    }


def clients(args, port):
    """(label, argv of a folder path, extra output lines) per client."""
    url = "ftp://bench:bench@127.0.0.1:%d/%%s/" % port
    builds = [("varnel-ftp", args.varnel)] + [tuple(a.split("=", 1)) for a in args.also]
    rows = []
    for label, path in builds:
        rows.append((label + " ls", lambda f, p=path: [p, "-q", url % f], 0))
        rows.append((label + " ls --json",
                     lambda f, p=path: [p, "-q", "--json", url % f, "ls"], 1))
    if not args.no_peers:
        rows.append(("curl", lambda f: ["curl", "-sS", url % f], 0))
        rows.append(("lftp", lambda f: [
            "lftp", "-c", "set cache:enable no; open -u bench,bench -p %d 127.0.0.1; "
            "cd %s; ls" % (port, f)], 0))
    return rows


def cell(result):
    text = "%.1f MiB" % (result["rss"] / MIB)
    if result["file"]:
        text += " + %.1f MiB memfd" % (result["file"] / MIB)
    if result["stopped"]:
        return text + " (%.2f M lines)" % (result["lines"] / 1e6)
    return text + " (%.2f s, CPU %.2f s)" % (result["seconds"], result["cpu"])


def check(label, result, expected):
    if not result["stopped"] and (result["status"] != 0 or result["lines"] != expected):
        sys.exit("run.py: %s ended with %d after %d lines (expected %d)"
                 % (label, result["status"], result["lines"], expected))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--entries", default="100000,1000000")
    parser.add_argument("--endless-seconds", type=float, default=10)
    parser.add_argument("--varnel", default=os.path.join(ROOT, "build/release/src/cli/varnel-ftp"))
    parser.add_argument("--also", action="append", default=[], metavar="LABEL=PATH")
    parser.add_argument("--no-peers", action="store_true")
    args = parser.parse_args()
    needed = [args.varnel] + [a.split("=", 1)[1] for a in args.also]
    if not args.no_peers:
        needed += ["curl", "lftp"]
    missing = [tool for tool in needed + ["wc", "/usr/bin/time"] if not shutil.which(tool)]
    if missing:
        sys.exit("run.py: missing %s (build varnel-ftp; scripts/deps installs the peers)"
                 % ", ".join(missing))

    counts = [int(n) for n in args.entries.split(",")]
    server, port = start_server()
    try:
        print("Load before: %s" % open("/proc/loadavg").read().split()[0])
        header = ["Client"] + ["{:,} entries".format(n) for n in counts]
        if args.endless_seconds > 0:
            header.append("endless, %g s" % args.endless_seconds)
        print("| " + " | ".join(header) + " |")
        print("|" + "---|" * len(header))
        for label, argv, extra in clients(args, port):
            cells = []
            for n in counts:
                result = measure(argv("n%d" % n))
                check(label, result, n + extra)
                cells.append(cell(result))
            if args.endless_seconds > 0:
                cells.append(cell(measure(argv("endless"), args.endless_seconds)))
            print("| " + " | ".join([label] + cells) + " |", flush=True)
        print("Load after: %s" % open("/proc/loadavg").read().split()[0])
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
