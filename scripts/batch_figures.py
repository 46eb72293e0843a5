#!/usr/bin/env python3
"""Figures of fenlodar-batch.exe under Wine, for scripts/batch_figures.sh:
`list` over 10,000 task files of 10 KiB against a plain program that finds,
opens, reads whole and closes each file (interleaved runs, medians), the
cost of 10,000 files against 1,000, the peak memory of both runs, and the
time per file of `replace --apply`. Each run is a whole process, start-up
included, as a user would run it; the peak memory is the peak resident set
of the Wine process (the exe is that process) as Linux counts it (VmHWM).

usage: batch_figures.py ARCH WINE_LOADER BATCH_EXE PLAIN_READER WORK_DIR RUNS
Prints one line per figure with its goal; exits 1 when a goal is missed.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

OLD = b'http://old.example.com/'
NEW = b'http://new.example.net/'
FILE_SIZE = 10 * 1024
RUN_DEADLINE = 600
MAX_LIST_RATIO = 1.5
MAX_SCALE_RATIO = 11.0
# What keeping one path costs beyond its bytes: a string object, the size
# kept beside it, and the heap's bookkeeping of its buffer. Three times the
# lot is allowed, for a vector that doubles as it grows and is copied as
# it is sorted; on top comes what Wine itself takes to list a folder of
# that many names, as the plain reader shows it.
PATH_OVERHEAD = 64
PATH_COPIES = 3


def task_file(number):
    """A task file of FILE_SIZE bytes: a header full of zeros, the file's
    name, the address and referring page (each cut by three zero bytes),
    a cookie line, zeros."""
    def field(text):
        return len(text).to_bytes(4, 'little') + text + b'\0\0\0'
    body = (b'TSK.' + b'\3\0\0\0\1\0\0\0' + b'\0' * 20 +
            field(b'ep%05d.mp4' % number) +
            field(OLD + b'series/ep%05d.mp4' % number) +
            field(b'http://www.example.com/series.html') +
            field(b'Cookie: sid=8f3a; lang=zh-CN'))
    return body + b'\0' * (FILE_SIZE - len(body))


def make_folder(path, count):
    """The folder of `count` task files, made once and reused. Its marker
    lies beside it: the plain reader reads every file inside."""
    marker = path + '.complete'
    if os.path.exists(marker):
        return
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    for number in range(count):
        with open(os.path.join(path, 'ep%05d.td.cfg' % number), 'wb') as f:
            f.write(task_file(number))
    with open(marker, 'w'):
        pass


def windows_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def high_water_kib(pid):
    """The process's peak resident set so far (VmHWM), or 0 once it is gone."""
    try:
        with open(f'/proc/{pid}/status') as f:
            for line in f:
                if line.startswith('VmHWM:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def measure(command):
    """(seconds, peak resident KiB, exit status) of one whole run. The Wine
    loader becomes the Windows process (one Unix process from start to
    end), whose high-water mark is read every few milliseconds until it
    ends: the last reading misses at most those milliseconds. (The rusage
    of wait4 is no help: it keeps the loader's peak from before its exec.)
    A run that outlives its deadline is killed and ends the script."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    peak = 0
    while True:
        peak = max(peak, high_water_kib(process.pid))
        pid, status, _ = os.wait4(process.pid, os.WNOHANG)
        if pid != 0:
            break
        if time.perf_counter() - start > RUN_DEADLINE:
            os.killpg(process.pid, signal.SIGKILL)
            sys.exit(f'killed after {RUN_DEADLINE} s: {" ".join(command)}')
        time.sleep(0.005)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    return elapsed, peak, process.returncode


def lines_of(command):
    """The number of lines a run writes to standard output."""
    return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=RUN_DEADLINE).stdout.count(b'\r\n')


def verdict(ok, goal):
    return f'goal {goal}: ' + ('met' if ok else 'MISSED')


def main(args):
    if len(args) != 6:
        sys.exit(__doc__)
    arch, wine, batch, plain, work, runs = args
    runs = int(runs)
    small, large = os.path.join(work, 'files-1000'), os.path.join(work, 'files-10000')
    make_folder(small, 1000)
    make_folder(large, 10000)
    status = 0

    def run(program, *rest):
        return measure([wine, program, *rest])

    commands = {
        ('plain', 1000): (plain, windows_path(small)),
        ('plain', 10000): (plain, windows_path(large)),
        ('list', 1000): (batch, 'list', windows_path(small)),
        ('list', 10000): (batch, 'list', windows_path(large)),
    }
    # The first run of each fills the page cache and is not counted; the
    # list's lines show that it read every file (one a file and a summary).
    for (kind, count), command in commands.items():
        if kind == 'list' and lines_of([wine, *command]) != count + 1:
            print(f'{arch}: {" ".join(command)} did not list {count} files')
            return 1
        run(*command)
    times = {key: [] for key in commands}
    peaks = {key: [] for key in commands}
    for _ in range(runs):
        for key, command in commands.items():
            seconds, peak, code = run(*command)
            if code != 0:
                print(f'{arch}: {" ".join(command)} ended with {code}')
                return 1
            times[key].append(seconds)
            peaks[key].append(peak)
    median = {key: statistics.median(values) for key, values in times.items()}

    ratio = median[('list', 10000)] / median[('plain', 10000)]
    ok = ratio <= MAX_LIST_RATIO
    status |= not ok
    print(f'{arch} list, 10000 files of 10 KiB: {median[("list", 10000)]:.3f} s, plain reader '
          f'{median[("plain", 10000)]:.3f} s, ratio {ratio:.2f} '
          f'({verdict(ok, f"at most {MAX_LIST_RATIO}")}; medians of {runs})')

    scale = median[('list', 10000)] / median[('list', 1000)]
    ok = scale <= MAX_SCALE_RATIO
    status |= not ok
    plain_scale = median[('plain', 10000)] / median[('plain', 1000)]
    print(f'{arch} list, 1000 -> 10000 files: {median[("list", 1000)]:.3f} s -> '
          f'{median[("list", 10000)]:.3f} s, ratio {scale:.2f} '
          f'({verdict(ok, f"at most {MAX_SCALE_RATIO:g}")}; plain reader {plain_scale:.2f})')

    # Peak memory: the growth from 1000 to 10000 files against what the
    # paths of the 9000 more files take.
    def growth(kind):
        return max(peaks[(kind, 10000)]) - max(peaks[(kind, 1000)])
    path_bytes = len(windows_path(large)) + len('\\ep00000.td.cfg')
    paths_kib = PATH_COPIES * 9000 * (path_bytes + PATH_OVERHEAD) / 1024
    allowed_kib = max(0, growth('plain')) + paths_kib
    ok = growth('list') <= allowed_kib
    status |= not ok
    print(f'{arch} list peak memory: 1000 files {max(peaks[("list", 1000)])} KiB, 10000 files '
          f'{max(peaks[("list", 10000)])} KiB, growth {growth("list")} KiB; allowed '
          f'{allowed_kib:.0f} KiB: the plain reader\'s growth {growth("plain")} KiB and '
          f'{paths_kib:.0f} KiB for 9000 paths of {path_bytes} bytes '
          f'({verdict(ok, "growth within that")}; the files hold {9000 * FILE_SIZE // 1024} '
          f'KiB more)')

    per_file = []
    for _ in range(max(1, runs // 2)):
        target = os.path.join(work, 'replace-1000')
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(small, target)
        seconds, _, code = run(batch, 'replace', '--apply', OLD.decode(), NEW.decode(),
                               windows_path(target))
        backups = sum(name.endswith('.bak') for name in os.listdir(target))
        if code != 0 or backups != 1000:
            print(f'{arch} replace --apply: ended with {code}, {backups} backups of 1000')
            return 1
        per_file.append(seconds / 1000)
        shutil.rmtree(target)
    print(f'{arch} replace --apply, 1000 files of 10 KiB: '
          f'{1000 * statistics.median(per_file):.2f} ms per file, start-up included '
          f'(no goal; median of {len(per_file)})')
    return status


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
