#!/usr/bin/env python3
"""Figures of `fenlodar-batch check` under Wine, for scripts/check_figures.sh:
1,000 and 10,000 task files whose addresses spread over 10 loopback ports of
the tests' own server, each answer delayed 100 ms, checked with the default
limits (16 requests at once, 4 per host). The time of each whole run, start-up
included, against the bound its limits set (tasks / 16 x 100 ms); 10,000
against 1,000; and the peak memory (VmHWM of the Wine process, as
scripts/batch_figures.py reads it) against `list` over the same folders, which
holds the paths alone.

usage: check_figures.py ARCH WINE_LOADER BATCH_EXE WORK_DIR RUNS
Prints one line per figure with its goal; exits 1 when a goal is missed.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from batch_figures import high_water_kib, windows_path  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVER = os.path.join(ROOT, 'tests', 'net_server', 'loopback_server.py')
PORTS = 10
DELAY_MS = 100
JOBS = 16  # the default
MAX_BOUND_RATIO = 1.3
MAX_SCALE_RATIO = 11.0
RUN_DEADLINE = 900
# What the check keeps per task beyond what `list` keeps (the path): the
# stored address and referring page of its entry, the fetcher's request and
# result for its address, the line it prints; each a string object and a heap
# block (64 bytes) besides its bytes, and twice the lot for vectors that
# double as they grow.
STRING_OVERHEAD = 64
COPIES = 2
PROXY_VARIABLES = ('http_proxy', 'https_proxy', 'HTTP_PROXY', 'HTTPS_PROXY', 'no_proxy',
                   'NO_PROXY', 'ALL_PROXY', 'all_proxy')


def task_file(address, referer):
    """A small task file: a header of zeros, the name, the address and the
    referring page, each cut by three zero bytes."""
    def field(text):
        return len(text).to_bytes(4, 'little') + text + b'\0\0\0'
    body = (b'TSK.' + b'\3\0\0\0\1\0\0\0' + b'\0' * 20 + field(address.rsplit(b'/', 1)[1]) +
            field(address) + field(referer))
    return body + b'\0' * (1024 - len(body))


def addresses(ports, number):
    port = ports[number % len(ports)]
    return (b'http://127.0.0.1:%d/file/1000000/ep%05d.mp4' % (port, number),
            b'http://127.0.0.1:%d/series/list.html' % port)


def make_folder(path, count, ports):
    """The task files of one run; the ports are this server's, so they are
    made anew each time."""
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    for number in range(count):
        with open(os.path.join(path, 'ep%05d.td.cfg' % number), 'wb') as f:
            f.write(task_file(*addresses(ports, number)))


def measure(command, out_path):
    """(seconds, peak resident KiB, exit status) of one whole run, its
    standard output in `out_path`."""
    environment = {k: v for k, v in os.environ.items() if k not in PROXY_VARIABLES}
    start = time.perf_counter()
    with open(out_path, 'wb') as out:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.DEVNULL, env=environment,
                                   start_new_session=True)
        peak = 0
        while True:
            peak = max(peak, high_water_kib(process.pid))
            pid, status, _ = os.wait4(process.pid, os.WNOHANG)
            if pid != 0:
                break
            if time.perf_counter() - start > RUN_DEADLINE:
                process.kill()
                sys.exit(f'killed after {RUN_DEADLINE} s: {" ".join(command)}')
            time.sleep(0.005)
    return time.perf_counter() - start, peak, os.waitstatus_to_exitcode(status)


def verdict(ok, goal):
    return f'goal {goal}: ' + ('met' if ok else 'MISSED')


def main(args):
    if len(args) != 5:
        sys.exit(__doc__)
    arch, wine, batch, work, runs = args
    runs = int(runs)
    server = subprocess.Popen(
        [sys.executable, SERVER, '--listeners', str(PORTS), '--delay-ms', str(DELAY_MS),
         '--watch-stdin', '--lifetime', '7200'],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        ports = json.loads(server.stdout.readline())['listeners']
        return figures(arch, wine, batch, work, runs, ports)
    finally:
        server.stdin.close()
        server.wait(timeout=10)


def figures(arch, wine, batch, work, runs, ports):
    status = 0
    out_path = os.path.join(work, 'out.tsv')
    seconds, peaks = {}, {}
    for count in (1000, 10000):
        folder = os.path.join(work, f'check-{count}')
        make_folder(folder, count, ports)
        # The first list fills the page cache and is not counted.
        measure([wine, batch, 'list', windows_path(folder)], out_path)
        peaks[('list', count)] = max(
            measure([wine, batch, 'list', windows_path(folder)], out_path)[1]
            for _ in range(2))
        times, highs = [], []
        for _ in range(runs if count == 1000 else max(1, runs // 3)):
            elapsed, peak, code = measure([wine, batch, 'check', '--tsv', windows_path(folder)],
                                          out_path)
            with open(out_path, 'rb') as f:
                alive = sum(line.startswith(b'alive\t') for line in f)
            if code != 0 or alive != count:
                print(f'{arch} check of {count} tasks: ended with {code}, {alive} alive')
                return 1
            times.append(elapsed)
            highs.append(peak)
        seconds[count] = statistics.median(times)
        peaks[('check', count)] = max(highs)
        bound = count / JOBS * DELAY_MS / 1000
        ok = seconds[count] <= MAX_BOUND_RATIO * bound
        status |= not ok
        print(f'{arch} check, {count} tasks over {PORTS} ports, answers delayed {DELAY_MS} ms: '
              f'{seconds[count]:.2f} s, {seconds[count] / bound:.2f} x the bound of '
              f'{bound:.2f} s ({verdict(ok, f"at most {MAX_BOUND_RATIO} x")}; median of '
              f'{len(times)}: {", ".join(f"{t:.2f}" for t in times)})')

    scale = seconds[10000] / seconds[1000]
    ok = scale <= MAX_SCALE_RATIO
    status |= not ok
    print(f'{arch} check, 1000 -> 10000 tasks: {seconds[1000]:.2f} s -> {seconds[10000]:.2f} s, '
          f'ratio {scale:.2f} ({verdict(ok, f"at most {MAX_SCALE_RATIO:g}")})')

    address, referer = addresses(ports, 9999)
    line = len(b'alive\t') + len(windows_path(work)) + 30 + len(address) + 10
    per_task = COPIES * (len(address) + len(referer) + 2 * len(address) + line +
                         5 * STRING_OVERHEAD)
    list_growth = peaks[('list', 10000)] - peaks[('list', 1000)]
    growth = peaks[('check', 10000)] - peaks[('check', 1000)]
    allowed = max(0, list_growth) + 9000 * per_task / 1024
    ok = growth <= allowed
    status |= not ok
    print(f'{arch} check peak memory: 1000 tasks {peaks[("check", 1000)]} KiB, 10000 tasks '
          f'{peaks[("check", 10000)]} KiB, growth {growth} KiB; allowed {allowed:.0f} KiB: '
          f'list\'s growth over the same paths {list_growth} KiB and {per_task} bytes per '
          f'task for its entry, request, result and line ({verdict(ok, "growth within that")})')
    return status


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
