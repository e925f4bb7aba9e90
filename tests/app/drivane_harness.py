#!/usr/bin/env python3
"""Runs the whole drivane program for tests and measurements.

It lays out a game folder from data/ (with a racing.cfg and an input script
of your choosing), starts drivane in it headless (SDL_VIDEODRIVER=dummy,
ALSOFT_DRIVERS=null), waits for trace lines or for the program to end, sends
it signals, and collects its exit code, its CPU time (getrusage of the child),
its output and the files it wrote.

As a module (tests/app/startup_test.py is an example):

    import drivane_harness as h
    with h.GameFolder(data_dir, config={"EnableTracing": 1}, script="0 tap DOWN\n") as folder:
        run = h.GameRun(binary, folder)               # started at once
        run.wait_for_trace(r"GameApp::OnIdle : first frame", timeout=30)
        run.stop()                                    # SIGTERM, then waits
        assert run.exit_code == 0
        problems = h.check_order(folder.trace(), ["(+) Game", "(-) Game"])
        folder.read("highscore.cfg")                  # any file the game wrote

    GameFolder(data_dir, config=None, script=None, files=None, keep=False)
        config: a dict (written as key=value lines) or the text of racing.cfg;
        None leaves the folder without one (not even data/'s). script: the text of the input script (placed in the
        folder as input-script.txt and named by DRIVANE_INPUT_SCRIPT). files:
        {relative path: text or bytes} written after the layout (settings.bin,
        highscore.cfg, Tracks/x.trk, ...). keep: leave the folder behind.
    GameRun(binary, folder, env=None, headless=True)
        env: extra environment (a value None removes a variable).
        headless=False keeps DISPLAY and the real sound device.
      .wait_for_trace(pattern, timeout) -> the match, or None when the time
        ran out or the program ended first (pattern: a regular expression
        searched line by line in tracing.txt)
      .wait_for_count(pattern, count, timeout) -> where the count-th match
        ends in tracing.txt, or None as above
      .wait_exit(timeout) -> exit code, or None while still running
      .send(signal.SIGINT), .stop(sig=SIGTERM, timeout)
      .exit_code (negative: killed by that signal), .cpu_seconds (user +
      system of the child, from getrusage when it ended), .elapsed (seconds
      from start to exit), .cpu_now() (CPU seconds so far, while it runs),
      .output() (its standard output and error)
    check_order(text, patterns) -> list of problems, empty when every pattern
        (plain text, or re.compile(...)) is found after the one before it.
    GameFolder.go_on(name): lets the input script's "wait <name>" go on.
    check(name, condition, detail), check_in_order(name, text, patterns),
    finish(what): the checks of a test program, which report a failure and
        go on; finish exits with status 1 when any failed.
    enter_own_network_namespace(): runs the test program again in a user
        and network namespace of its own (unshare -rn), loopback only.
    start_times(binary, data_dir, runs, cold, marker, sound_marker) -> (wall, CPU)
        seconds of start-up, to a trace line or (sound_marker) to a line of
        the sound log (DRIVANE_SOUND_LOG), such as LOGO_SOUND.

From the command line (exit status 0 when every expectation holds):

    drivane_harness.py --binary build/app/drivane --data data \\
        --config EnableTracing=1 --script race.txt \\
        --wait 'GameApp::OnIdle : first frame' --run 25 --signal TERM \\
        --expect-exit 0 --expect-order '(+) Game' '(-) Game' --cpu

    --run N waits N seconds after --wait matched before the signal; --cpu
    prints the child's CPU time as a share of one core, during those N
    seconds and over its whole life (getrusage);
    --keep leaves the game folder and prints its path.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

FIRST_FRAME = r"GameApp::OnIdle : first frame"


class GameFolder:
    def __init__(self, data_dir, config=None, script=None, files=None, keep=False, parent=None):
        self.path = tempfile.mkdtemp(prefix="drivane-game-", dir=parent)
        self.keep = keep
        for entry in sorted(os.listdir(data_dir)):
            source = os.path.join(data_dir, entry)
            target = os.path.join(self.path, entry)
            if os.path.isdir(source):
                shutil.copytree(source, target)
            else:
                shutil.copyfile(source, target)
        if config is None:
            self.remove_file("racing.cfg")
        else:
            if isinstance(config, dict):
                config = "".join("%s=%s\n" % (key, value) for key, value in config.items())
            self.write("racing.cfg", config)
        self.script = None
        if script is not None:
            self.script = os.path.join(self.path, "input-script.txt")
            self.write("input-script.txt", script)
        for name, contents in (files or {}).items():
            self.write(name, contents)

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, contents):
        path = self.file(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(contents.encode() if isinstance(contents, str) else contents)

    def remove_file(self, name):
        try:
            os.unlink(self.file(name))
        except FileNotFoundError:
            pass

    def read(self, name):
        """The text of a file in the folder, or None when there is none."""
        try:
            with open(self.file(name), "rb") as source:
                return source.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return None

    def trace(self):
        return self.read("tracing.txt") or ""

    def go_on(self, name):
        """Lets the input script's "wait <name>" go on: the game plays the
        rest of its script from the next frame."""
        self.write(name, "")

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *error):
        if self.keep:
            print("game folder kept:", self.path)
        else:
            self.remove()


class GameRun:
    def __init__(self, binary, folder, env=None, headless=True):
        self.folder = folder
        environment = dict(os.environ)
        if headless:
            environment.update({"SDL_VIDEODRIVER": "dummy", "ALSOFT_DRIVERS": "null", "SDL_AUDIODRIVER": "dummy"})
        if folder.script is not None:
            environment["DRIVANE_INPUT_SCRIPT"] = folder.script
        for key, value in (env or {}).items():
            if value is None:
                environment.pop(key, None)
            else:
                environment[key] = str(value)
        self.output_path = os.path.join(folder.path, "..", os.path.basename(folder.path) + ".out")
        self.output_file = open(self.output_path, "wb")
        self.exit_code = None
        self.cpu_seconds = None
        self.elapsed = None
        self.started = time.monotonic()
        self.process = subprocess.Popen([os.path.abspath(binary)], cwd=folder.path, env=environment,
                                        stdin=subprocess.DEVNULL, stdout=self.output_file,
                                        stderr=subprocess.STDOUT)

    def running(self):
        self._reap(block=False)
        return self.exit_code is None

    def _reap(self, block):
        if self.exit_code is not None:
            return
        pid, status, usage = os.wait4(self.process.pid, 0 if block else os.WNOHANG)
        if pid == 0:
            return
        self.elapsed = time.monotonic() - self.started
        self.exit_code = -os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
        self.cpu_seconds = usage.ru_utime + usage.ru_stime
        self.process.returncode = self.exit_code
        self.output_file.close()

    def wait_for_trace(self, pattern, timeout=30.0, poll=0.001):
        """Polls tracing.txt for a line matching pattern."""
        expression = re.compile(pattern) if isinstance(pattern, str) else pattern
        deadline = time.monotonic() + timeout
        while True:
            match = expression.search(self.folder.trace())
            if match:
                return match
            if not self.running() or time.monotonic() > deadline:
                return None
            time.sleep(poll)

    def wait_for_count(self, pattern, count, timeout=30.0):
        """Polls tracing.txt until pattern has matched count times; the
        position after the last of them, or None when the time ran out or the
        program ended first."""
        expression = re.compile(pattern) if isinstance(pattern, str) else pattern
        deadline = time.monotonic() + timeout
        while True:
            matches = list(expression.finditer(self.folder.trace()))
            if len(matches) >= count:
                return matches[count - 1].end()
            if not self.running() or time.monotonic() > deadline:
                return None
            time.sleep(0.01)

    def wait_exit(self, timeout=30.0):
        deadline = time.monotonic() + timeout
        while self.running():
            if time.monotonic() > deadline:
                return None
            time.sleep(0.01)
        return self.exit_code

    def cpu_now(self):
        """CPU seconds (user + system) the running program has used so far,
        from /proc; None once it has ended. Two readings give the CPU use of
        the time between them, say during a race."""
        try:
            with open("/proc/%d/stat" % self.process.pid) as source:
                fields = source.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        except (OSError, IndexError, ValueError):
            return None

    def send(self, number):
        if self.running():
            self.process.send_signal(number)

    def stop(self, number=signal.SIGTERM, timeout=30.0):
        """Sends the signal and waits for the end; a program still running
        after the timeout is killed (exit code -9)."""
        self.send(number)
        if self.wait_exit(timeout) is None:
            self.process.kill()
            self._reap(block=True)
        return self.exit_code

    def output(self):
        if not self.output_file.closed:
            self.output_file.flush()
        with open(self.output_path, "rb") as source:
            return source.read().decode("utf-8", "replace")

    def __del__(self):
        try:
            if self.exit_code is None:
                self.process.kill()
                self._reap(block=True)
            os.unlink(self.output_path)
        except (OSError, AttributeError):
            pass


def check_order(text, patterns):
    """Every pattern found after the one before it; the problems, if any."""
    problems = []
    position = 0
    for pattern in patterns:
        if isinstance(pattern, str):
            found = text.find(pattern, position)
            end = found + len(pattern)
        else:
            match = pattern.search(text, position)
            found, end = (match.start(), match.end()) if match else (-1, -1)
        if found < 0:
            anywhere = pattern in text if isinstance(pattern, str) else pattern.search(text) is not None
            name = pattern if isinstance(pattern, str) else pattern.pattern
            problems.append(("out of order: " if anywhere else "missing: ") + name)
            continue
        position = end
    return problems


failures = []


def check(name, condition, detail=""):
    """Notes an expectation of a test program: a failed one is printed and
    counted, and the program goes on to its other checks."""
    if not condition:
        failures.append(name)
        print("FAIL:", name, detail)
    return condition


def check_in_order(name, text, patterns):
    """check that every pattern follows the one before it in text."""
    problems = check_order(text, patterns)
    return check(name, not problems, "; ".join(problems))


def skip(reason):
    """Ends a test program as skipped (exit status 77). In CI (CI=true) a
    skip fails the run (status 1) unless the reason begins with "machine
    lacks:", naming a capability the CI machine itself may lack; the C++ and
    shell tests keep the same rule."""
    print("SKIP:", reason)
    if os.environ.get("CI") == "true" and not reason.startswith("machine lacks:"):
        print("FAIL: skipped in CI without naming what the machine lacks")
        sys.exit(1)
    sys.exit(77)


def finish(what):
    """Ends a test program: exit status 1 when a check failed, else 0."""
    if failures:
        print("%s: %d check(s) failed" % (what, len(failures)))
        sys.exit(1)
    print("%s: all checks passed" % what)
    sys.exit(0)


def enter_own_network_namespace():
    """Runs this test program again inside a user and network namespace of
    its own (unshare -rn), with only a loopback interface: nothing it sends
    can leave, and every port is free there. Returns inside the namespace;
    skips where namespaces cannot be made. The loopback is brought up."""
    if os.environ.get("DRIVANE_TEST_NETNS") != "1":
        try:
            probe = subprocess.run(["unshare", "-rn", "true"], capture_output=True, timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            probe = None
        if probe is None or probe.returncode != 0:
            skip("machine lacks: user and network namespaces (unshare -rn fails)")
        os.execvpe("unshare", ["unshare", "-rn", sys.executable] + sys.argv,
                   dict(os.environ, DRIVANE_TEST_NETNS="1"))
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


def evict_from_cache(paths):
    """Asks the kernel to drop the files' pages from the page cache (works
    without root for pages nobody has dirtied), so the next start reads them
    from disk: a cold start."""
    for path in paths:
        try:
            descriptor = os.open(path, os.O_RDONLY)
        except OSError:
            continue
        try:
            os.posix_fadvise(descriptor, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(descriptor)


def shared_libraries(binary):
    try:
        listing = subprocess.run(["ldd", binary], capture_output=True, text=True, timeout=30).stdout
    except (OSError, subprocess.SubprocessError):
        return []
    return re.findall(r"=> (/\S+)", listing)


LOGO_SOUND = r"play \S*quorvid_logo\.ogg"


def wait_for_file_line(path, pattern, run, timeout=60.0, poll=0.0005):
    """Polls a file the program writes for a line matching pattern."""
    expression = re.compile(pattern)
    deadline = time.monotonic() + timeout
    while True:
        try:
            with open(path, errors="replace") as source:
                match = expression.search(source.read())
        except FileNotFoundError:
            match = None
        if match:
            return match
        if not run.running() or time.monotonic() > deadline:
            return None
        time.sleep(poll)


def start_times(binary, data_dir, runs=5, cold=False, marker=FIRST_FRAME, sound_marker=None):
    """Start-up of the program, once per run, each in a fresh game folder:
    a list of (seconds from starting the process to the marker trace line,
    CPU seconds the program had used by then). The CPU figure hardly depends
    on what else the machine is doing. Cold: the program, its libraries and
    the game folder are dropped from the page cache before every start."""
    times = []
    for _ in range(runs):
        with GameFolder(data_dir, config={"EnableTracing": 1}) as folder:
            if cold:
                files = [binary] + shared_libraries(binary)
                for top, _, names in os.walk(folder.path):
                    files += [os.path.join(top, name) for name in names]
                evict_from_cache(files)
            if sound_marker is None:
                run = GameRun(binary, folder)
                match = run.wait_for_trace(marker, timeout=60, poll=0.0005)
            else:
                # The sound log names each sound as it is started.
                log = folder.file("sound-log.txt")
                run = GameRun(binary, folder, env={"DRIVANE_SOUND_LOG": log})
                match = wait_for_file_line(log, sound_marker, run)
            took = time.monotonic() - run.started
            cpu = run.cpu_now()
            run.stop()
            if match is None:
                raise RuntimeError("no first frame; output:\n" + run.output() + folder.trace())
            times.append((took, cpu))
    return times


def main():
    parser = argparse.ArgumentParser(description="Run drivane in a scratch game folder and check what it did.")
    parser.add_argument("--binary", required=True)
    parser.add_argument("--data", required=True, help="the shipped game folder (data/)")
    parser.add_argument("--config", nargs="*", default=None, metavar="KEY=VALUE", help="racing.cfg entries")
    parser.add_argument("--script", help="an input script file for the keyboard")
    parser.add_argument("--env", nargs="*", default=[], metavar="NAME=VALUE")
    parser.add_argument("--wait", default=FIRST_FRAME, help="trace line (regular expression) to wait for")
    parser.add_argument("--run", type=float, default=0.0, help="seconds to let it run after --wait matched")
    parser.add_argument("--signal", default="TERM", help="TERM, INT or none (then wait for the program to end)")
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--expect-exit", type=int)
    parser.add_argument("--expect", nargs="*", default=[], help="regular expressions tracing.txt must hold")
    parser.add_argument("--expect-order", nargs="*", default=[], help="texts tracing.txt must hold in this order")
    parser.add_argument("--cpu", action="store_true", help="print the CPU share of the child")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()

    config = None
    if args.config is not None:
        config = "".join(entry + "\n" for entry in args.config)
    script = None
    if args.script:
        with open(args.script) as source:
            script = source.read()
    env = dict(entry.split("=", 1) for entry in args.env)

    problems = []
    with GameFolder(args.data, config=config, script=script, keep=args.keep) as folder:
        run = GameRun(args.binary, folder, env=env)
        if run.wait_for_trace(args.wait, timeout=args.timeout) is None:
            problems.append("never traced: " + args.wait)
        run_cpu = None
        if args.run > 0 and run.running():
            before, began = run.cpu_now(), time.monotonic()
            time.sleep(args.run)
            after, ended = run.cpu_now(), time.monotonic()
            if before is not None and after is not None:
                run_cpu = (after - before, ended - began)
        if args.signal.lower() == "none":
            if run.wait_exit(args.timeout) is None:
                problems.append("did not end within %.0f s" % args.timeout)
                run.stop(signal.SIGKILL)
        else:
            if not run.running():
                problems.append("ended before the signal")
            run.stop(getattr(signal, "SIG" + args.signal.upper()), timeout=args.timeout)
        trace = folder.trace()
        print("exit code %s after %.2f s" % (run.exit_code, run.elapsed or 0))
        if args.cpu and run_cpu is not None:
            print("CPU %.2f s over the %.2f s run: %.1f%% of one core" %
                  (run_cpu[0], run_cpu[1], 100.0 * run_cpu[0] / run_cpu[1]))
        if args.cpu and run.cpu_seconds is not None and run.elapsed:
            print("CPU %.2f s over %.2f s: %.1f%% of one core" %
                  (run.cpu_seconds, run.elapsed, 100.0 * run.cpu_seconds / run.elapsed))
        if args.expect_exit is not None and run.exit_code != args.expect_exit:
            problems.append("exit code %s, not %d" % (run.exit_code, args.expect_exit))
        for pattern in args.expect:
            if not re.search(pattern, trace):
                problems.append("tracing.txt lacks: " + pattern)
        problems += check_order(trace, args.expect_order)
        if problems:
            print("output:\n" + run.output())
            print("tracing.txt:\n" + trace)
    for problem in problems:
        print("FAIL:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
