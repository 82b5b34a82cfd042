"""The Python module against the command line it stands beside, and the
engine's own laws: no copy, no overlap, energy kept."""
import csv
import os
import signal
import subprocess
import sys
import tempfile
import unittest

import numpy as np

import quendra

PROGRAMS = os.environ["QUENDRA_PROGRAMS"]


def summary_of(*options):
    """The summary row `quendra --engine fast OPTIONS` writes, as a dict."""
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "summary.csv")
        subprocess.run([os.path.join(PROGRAMS, "quendra"), "--engine", "fast", *options,
                        "--summary", path], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        with open(path, newline="") as f:
            return next(csv.DictReader(f))


class RunTest(unittest.TestCase):
    def test_a_run_is_the_command_lines_run(self):
        cases = [
            (dict(molecules=2000, packing_fraction=0.3, boundary="periodic", seed=5),
             ["--molecules", "2000", "--packing-fraction", "0.3", "--boundary", "periodic",
              "--seed", "5"]),
            (dict(gas="helium", molecules=1000, temperature=150, start="lattice", seed=3,
                  run_length=50),
             ["--gas", "helium", "--molecules", "1000", "--temperature", "150", "--start",
              "lattice", "--seed", "3", "--run-length", "50"]),
        ]
        for settings, options in cases:
            with self.subTest(settings=settings):
                mine = quendra.run(**settings)
                theirs = summary_of(*options)
                # The summary keeps ten significant digits.
                for key, column in [("Z", "Z"), ("pressure_Pa", "pressure"),
                                    ("collisions_per_s", "collision_rate")]:
                    self.assertEqual(f"{mine['measured'][key]['value']:.9e}",
                                     f"{float(theirs[column]):.9e}", key)
                self.assertEqual(mine["total_collisions"], int(theirs["total_collisions"]))

    def test_the_equation_of_state_holds_within_its_error(self):
        r = quendra.run(molecules=4000, packing_fraction=0.3, boundary="periodic",
                        start="lattice", run_length=100)
        z = r["measured"]["Z"]
        self.assertLess(abs(z["value"] - r["predicted"]["kolafa_Z"]), 4 * z["error"])
        self.assertGreater(z["error"], 0)

    def test_bad_settings_are_refused_with_their_name(self):
        with self.assertRaisesRegex(TypeError, "unknown setting 'molecuels'.*molecules"):
            quendra.run(molecuels=3)
        for settings, word in [(dict(molecules=0), "molecules"),
                               (dict(boundary="wall"), "boundary"),
                               (dict(gas="nitrogn"), "gas"),
                               (dict(seed=70000), "seed"),
                               (dict(molar_mass=-1), "molar_mass"),
                               (dict(packing_fraction=0.45), "start"),
                               (dict(volume_nm3=100, packing_fraction=0.1), "volume_nm3")]:
            with self.subTest(settings=settings):
                with self.assertRaisesRegex(ValueError, word):
                    quendra.run(**settings)

    def test_ctrl_c_ends_a_long_run_with_keyboard_interrupt(self):
        script = ("import quendra, sys\nprint('running', flush=True)\n"
                  "quendra.run(molecules=20000, packing_fraction=0.3, boundary='periodic', "
                  "run_length=1e6)\n")
        child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True,
                                 env=dict(os.environ))
        self.assertEqual(child.stdout.readline().strip(), "running")
        child.send_signal(signal.SIGINT)
        _, errors = child.communicate(timeout=600)
        self.assertIn("KeyboardInterrupt", errors)
        self.assertNotEqual(child.returncode, 0)


class GasTest(unittest.TestCase):
    def test_arrays_are_read_only_views_of_the_engine(self):
        gas = quendra.Gas(molecules=500, packing_fraction=0.2, boundary="periodic")
        positions = gas.positions
        self.assertEqual(positions.shape, (500, 3))
        self.assertEqual(positions.strides[1], 8)
        self.assertGreater(positions.strides[0], 24)  # the rows of the engine's records
        self.assertFalse(positions.flags.writeable)
        self.assertFalse(positions.flags.owndata)
        with self.assertRaises(ValueError):
            positions[0, 0] = 1.0
        # A view, not a copy: the engine's records change under it.
        before = positions.copy()
        gas.run(collisions=1000)
        self.assertFalse(np.array_equal(positions, before))

    def test_a_gas_keeps_its_energy_and_no_two_molecules_overlap(self):
        for boundary in ["periodic", "walls"]:
            with self.subTest(boundary=boundary):
                gas = quendra.Gas(molecules=1000, packing_fraction=0.3, boundary=boundary,
                                  start="lattice", seed=2)
                energy = gas.kinetic_energy()
                self.assertEqual(gas.run(collisions=20000), "collisions")
                self.assertEqual(gas.tally["collisions"], 20000)
                self.assertAlmostEqual(gas.kinetic_energy() / energy, 1.0, delta=1e-12)
                self.assertGreaterEqual(gas.closest_approach(), 1 - 1e-9)
                speeds = np.sum(gas.velocities ** 2, axis=1)
                self.assertAlmostEqual(speeds.sum() / 2, gas.kinetic_energy(), delta=1e-9)
                if boundary == "walls":  # the centres' cube
                    self.assertTrue(np.all(gas.positions >= -1e-9))
                    self.assertTrue(np.all(gas.positions <= gas.edge + 1e-9))

    def test_keep_order_keeps_each_molecules_number(self):
        moved = {}
        for keep in [True, False]:
            gas = quendra.Gas(molecules=4000, packing_fraction=0.1, boundary="walls",
                              keep_order=keep)
            before = gas.positions.copy()
            gas.run(collisions=40000)  # 20 collisions of each molecule: a renumbering
            moved[keep] = np.median(np.linalg.norm(gas.positions - before, axis=1))
        # A molecule travels some diameters; renumbered rows land across the box.
        self.assertLess(moved[True], 0.25 * gas.edge)
        self.assertGreater(moved[False], 0.25 * gas.edge)

    def test_a_configuration_saved_and_loaded_is_saved_again_to_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as scratch:
            first, again = os.path.join(scratch, "a.xyz"), os.path.join(scratch, "b.xyz")
            for boundary in ["periodic", "walls"]:
                with self.subTest(boundary=boundary):
                    gas = quendra.Gas(gas="helium", molecules=864, packing_fraction=0.4,
                                      boundary=boundary, start="lattice")
                    gas.run(collisions=5000)
                    gas.save_configuration(first)
                    # keep_order: the molecules in the file's order, not renumbered.
                    loaded = quendra.Gas(start_from=first, keep_order=True)
                    self.assertEqual(loaded.molecules, 864)
                    self.assertEqual(loaded.periodic, boundary == "periodic")
                    loaded.save_configuration(again)
                    with open(first, "rb") as a, open(again, "rb") as b:
                        self.assertEqual(a.read(), b.read())
            # The command line reads what the module wrote.
            theirs = summary_of("--start-from", first, "--run-length", "5")
            self.assertEqual(theirs["molecules"], "864")
            with self.assertRaisesRegex(ValueError, "molecules is set by the configuration"):
                quendra.Gas(start_from=first, molecules=10)
            with self.assertRaisesRegex(ValueError, "not a regular file"):
                quendra.Gas(start_from=scratch)

    def test_a_run_leaves_its_last_configuration(self):
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "last.xyz")
            quendra.run(molecules=500, packing_fraction=0.2, save_configuration=path)
            gas = quendra.Gas(start_from=path)
            self.assertEqual(gas.molecules, 500)
            self.assertAlmostEqual(gas.packing_fraction, 0.2, delta=1e-12)

    def test_a_run_by_time_stops_at_its_time(self):
        gas = quendra.Gas(molecules=500, packing_fraction=0.1)
        self.assertEqual(gas.run(time=100 * gas.time_unit_s), "time")
        self.assertLessEqual(gas.tally["time"], 100 + 1e-9)
        self.assertGreater(gas.tally["time"], 99)
        with self.assertRaisesRegex(ValueError, "collisions, time"):
            gas.run()


if __name__ == "__main__":
    unittest.main()
