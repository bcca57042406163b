"""A sweep over five sphere heights gives the image-series charges, in
processes of this machine and on a Dask cluster on the loopback address;
a broken set is reported in its row while the others finish."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

from support import ferrin, image_charge_pc, sphere_problem

RADIUS, VOLTAGE = 1.0, 100.0
HEIGHTS = [1.5, 2.0, 2.5, 3.0, 4.0]
# At 0.5 m the sphere reaches below the ground plane: the reader refuses it.
BROKEN = 0.5
SETS = [{"height": h} for h in HEIGHTS[:2]] + [{"height": BROKEN}] + [{"height": h} for h in HEIGHTS[2:]]


def make_sphere(height):
    return sphere_problem(RADIUS, height, VOLTAGE, elements=60)


INTERRUPTED_SWEEP = """
import os, signal, sys, threading, time
import ferrin

marks = sys.argv[1]

def make(height, slow):
    if slow:
        open(os.path.join(marks, "slow-%d" % os.getpid()), "w").close()
        time.sleep(600)
    p = ferrin.Problem("dc", "axisymmetric")
    p.add_conductor(100.0).arc(0.0, height, 1.0, 1.0, -90.0, 90.0, 30)
    return p

def solved(solution):
    open(os.path.join(marks, "solved-%r" % solution.charges[0].real), "w").close()
    return None

def interrupt_when_the_quick_sets_are_solved():
    while sum(name.startswith("solved-") for name in os.listdir(marks)) < 2 or \\
            sum(name.startswith("slow-") for name in os.listdir(marks)) < 1:
        time.sleep(0.05)
    time.sleep(1.0)  # for their rows to come back
    os.kill(os.getpid(), signal.SIGINT)

if __name__ == "__main__":
    threading.Thread(target=interrupt_when_the_quick_sets_are_solved, daemon=True).start()
    sets = [{"height": 2.0, "slow": False}, {"height": 3.0, "slow": False}] + \\
           [{"height": h, "slow": True} for h in (4.0, 5.0, 6.0)]
    try:
        ferrin.sweep(make, sets, processes=3, extract=solved)
        print("not interrupted")
    except ferrin.SweepInterrupted as stop:
        print(" ".join("interrupted" if row["error"] == "interrupted before the set was solved" else str(row["error"])
                       for row in stop.rows))
"""


class Sweep(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Solved one at a time here: a sweep must give the same digits, however
        # many solves run side by side in processes or threads.
        cls.serial = {h: ferrin.solve(make_sphere(h), threads=1) for h in HEIGHTS}

    def check_rows(self, rows):
        self.assertEqual([row["parameters"] for row in rows], SETS)
        for row in rows:
            height = row["parameters"]["height"]
            with self.subTest(height=height):
                if height == BROKEN:
                    self.assertIsNone(row["charges"])
                    self.assertIsNone(row["max_stress"])
                    self.assertIn("Error in the problem built in code, boundary 1, segment 1 (arc(", row["error"])
                    continue
                self.assertIsNone(row["error"])
                self.assertEqual(row["charges"], self.serial[height].charges)
                self.assertEqual(row["max_stress"], self.serial[height].max_stress)
                want = image_charge_pc(RADIUS, height, VOLTAGE)
                # 60 elements: 1e-8 of the charge at 4 m, 2.6e-7 at 1.5 m,
                # growing as the sphere nears its image.
                self.assertLess(abs(row["charges"][0].real - want) / want, 1e-6)
                self.assertEqual(row["charges"][0].imag, 0.0)
                self.assertEqual(row["max_stress"].node, 0)
                self.assertGreater(row["seconds"], 0.0)
        # The stress at the lowest point falls as the sphere rises.
        stresses = [row["max_stress"].value for row in rows if row["error"] is None]
        self.assertEqual(stresses, sorted(stresses, reverse=True))

    def test_local_processes(self):
        rows = ferrin.sweep(make_sphere, SETS, processes=3)
        self.check_rows(rows)
        # Lambdas go to the workers as well; a maker that raises is its row's error.
        rows = ferrin.sweep(lambda height: make_sphere(height) if height > 1 else 1 / 0, SETS[:3], processes=2,
                            extract=lambda solution: solution.capacitance)
        self.assertIsNone(rows[0]["error"])
        self.assertAlmostEqual(rows[0]["value"] * 1e12, rows[0]["charges"][0].real / VOLTAGE, places=6)
        self.assertIn("ZeroDivisionError", rows[2]["error"])
        self.assertIsNone(rows[2]["value"])

    def test_a_set_that_kills_its_process_fails_alone(self):
        def maker(height):
            if height == BROKEN:
                os._exit(3)  # as a crash would
            return make_sphere(height)
        rows = ferrin.sweep(maker, SETS, processes=2)
        self.assertIn("died", rows[2]["error"])
        self.assertEqual([row["error"] is None for row in rows], [True, True, False, True, True, True])
        self.assertEqual([row["charges"] for row in rows if row["error"] is None],
                         [self.serial[h].charges for h in HEIGHTS])

    def test_a_set_that_raises_systemexit_or_keyboardinterrupt_fails_alone(self):
        def maker(height):
            if height == BROKEN:
                raise SystemExit(5)
            if height == HEIGHTS[3]:
                raise KeyboardInterrupt
            return make_sphere(height)
        for extract in (None, lambda solution: solution.capacitance):
            with self.subTest(extract=extract is not None):
                rows = ferrin.sweep(maker, SETS, processes=2, extract=extract)
                errors = [row["error"] for row in rows]
                self.assertEqual(errors[2], "SystemExit: 5")
                self.assertEqual(errors[4], "KeyboardInterrupt")
                self.assertEqual([e is None for e in errors], [True, True, False, True, False, True])
                self.assertEqual([row["charges"] for row in rows if row["error"] is None],
                                 [self.serial[h].charges for h in HEIGHTS if h != HEIGHTS[3]])
                self.check_row_shape(rows, extract is not None)

    def check_row_shape(self, rows, with_value):
        """Every row has every key; a failed row has None where it has no value."""
        keys = {"parameters", "max_stress", "charges", "seconds", "error", "traceback"} | (
            {"value"} if with_value else set())
        for row in rows:
            self.assertEqual(set(row), keys)
            if row["error"] is not None:
                self.assertIsNone(row["max_stress"])
                self.assertIsNone(row["charges"])
                if with_value:
                    self.assertIsNone(row["value"])
            else:
                self.assertIsNone(row["traceback"])

    def test_the_row_of_a_failed_set_has_every_key(self):
        def maker(height):
            if height == BROKEN:
                os._exit(3)
            return make_sphere(height)
        # A refusal of the solver, a set that kills its process, an extract that fails.
        rows = ferrin.sweep(maker, SETS[:4], processes=2, extract=lambda s: 1 / 0 if s.charges[0].real < 0 else 1)
        self.check_row_shape(rows, True)
        self.assertIsNone(rows[2]["seconds"])  # it never ran to its end
        rows = ferrin.sweep(make_sphere, SETS, processes=2)
        self.check_row_shape(rows, False)
        self.assertIsNone(rows[2]["traceback"])  # the solver's refusal: its message says it all

    def test_the_callers_interruption_stops_the_sweep_with_the_rows_done(self):
        # A script that sweeps two quick sets and three that would take ten
        # minutes, and is interrupted (SIGINT, as Ctrl-C) once the quick ones
        # are solved: it gets the rows done, and no worker is left behind.
        with tempfile.TemporaryDirectory() as marks:
            script = os.path.join(marks, "interrupted_sweep.py")
            with open(script, "w") as f:
                f.write(INTERRUPTED_SWEEP)
            start = time.monotonic()
            run = subprocess.run([sys.executable, script, marks], capture_output=True, text=True, timeout=300,
                                 env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
            self.assertLess(time.monotonic() - start, 120)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            errors = run.stdout.split("\n")[0]
            self.assertEqual(errors, "None None interrupted interrupted interrupted", run.stdout + run.stderr)
            for name in os.listdir(marks):
                if name.startswith("slow-"):
                    pid = int(name[5:])
                    for _ in range(100):
                        try:
                            os.kill(pid, 0)
                        except ProcessLookupError:
                            break
                        time.sleep(0.05)
                    else:
                        self.fail("the worker %d solving a slow set goes on" % pid)

    def test_dask_clusters_on_the_loopback_address(self):
        try:
            from distributed import Client, LocalCluster
        except ImportError:
            self.skipTest("python3-distributed is not installed")
        # Worker processes, and worker threads solving side by side in one process.
        for processes, workers, threads in ((True, 2, 1), (False, 1, 3)):
            with self.subTest(processes=processes), \
                    LocalCluster(n_workers=workers, threads_per_worker=threads, processes=processes,
                                 host="127.0.0.1", dashboard_address=None, protocol="tcp") as cluster, \
                    Client(cluster, timeout=60) as client:
                self.check_rows(ferrin.sweep(make_sphere, SETS, client=client))
                if processes:  # the address of the scheduler will do as well
                    rows = ferrin.sweep(make_sphere, SETS[:2], client=cluster.scheduler_address)
                    self.assertEqual([row["error"] for row in rows], [None, None])


    def test_a_maker_of_an_imported_module_runs_on_a_cluster_whose_workers_cannot_import_it(self):
        try:
            from distributed import Client, LocalCluster
        except ImportError:
            self.skipTest("python3-distributed is not installed")
        # Imported from a folder that is on this process's path only while it
        # imports: the worker processes, started afterwards with this
        # process's path, cannot import the module.
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "sweep_helpers"))
        try:
            import sphere_maker
        finally:
            sys.path.pop(0)
        with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                          dashboard_address=None, protocol="tcp") as cluster, Client(cluster, timeout=60) as client:
            rows = ferrin.sweep(sphere_maker.make_sphere, SETS, client=client)
        self.check_rows(rows)
        rows = ferrin.sweep(sphere_maker.make_sphere, SETS[:2], processes=2)
        self.assertEqual([row["error"] for row in rows], [None, None])

    def test_a_script_without_the_main_guard_is_told_so(self):
        with tempfile.TemporaryDirectory() as d:
            script = os.path.join(d, "unguarded.py")
            with open(script, "w") as f:
                f.write("import ferrin\n"
                        "def maker(height):\n"
                        "    p = ferrin.Problem('dc', 'axisymmetric')\n"
                        "    p.add_conductor(100.0).arc(0.0, height, 1.0, 1.0, -90.0, 90.0, 20)\n"
                        "    return p\n"
                        "print(ferrin.sweep(maker, [{'height': 2.0}], processes=1))\n")
            done = subprocess.run([sys.executable, script], capture_output=True, text=True, timeout=120)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn('no if __name__ == "__main__": guard', done.stderr)
        self.assertNotIn("died", done.stderr + done.stdout)


if __name__ == "__main__":
    unittest.main()
