"""The plotting command on a solved sphere above the ground plane: every
picture from the results of every option, images that are real PNG and SVG
files, missing files skipped, unreadable ones refused.

Run by CTest with the paths of the programs; exits 77 (skipped) without
matplotlib.
"""

import argparse
import importlib.util
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

try:
    import matplotlib  # noqa: F401
    import numpy  # noqa: F401
except ImportError as missing:
    print("SKIPPED: the plotting command needs matplotlib and numpy (%s); "
          "install python3-matplotlib python3-numpy" % missing)
    sys.exit(77)

PATHS = None  # set from the command line

PICTURES = ("contours", "boundary_stress", "field_along_lines", "field_line_stress", "field_map")
# Answers of the options on the sphere (radius 1, centre at z = 2, 100 V).
OPTION_ANSWERS = {
    "2": "2\n0 0.1\n0 0.9\n0 3.1\n0 5.0\n",   # two lines along the axis
    "3": "2\n25\ny\n75\nn\nn\n",               # equipotentials at 25 and 75 per cent
    "4": "1\n2\n",                             # field vectors at every second node
    "5": "60\n1\n",                            # equifield line of 60 V/m around the sphere
    "6": "1.1 2.0\n",                          # the field line through (1.1, 2)
    "--inception": None,                       # the discharge inception in air
}
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def run(program, arguments, directory, answers=""):
    return subprocess.run(program + arguments, cwd=directory, input=answers, capture_output=True, text=True,
                          timeout=300)


def plot(directory, *arguments):
    return run([sys.executable, PATHS.plot], [directory, *arguments], directory)


def png_size(path):
    """Width and height from the IHDR chunk that follows the signature."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != PNG_SIGNATURE or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


class SolvedSphere(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="ferrin_plot_test_")
        for name in ("norvex.in", "fnam.in"):
            shutil.copy(os.path.join(PATHS.examples, "sphere_plane", name), cls.dir)
        solved = run([PATHS.ferrinl], ["-1"], cls.dir)
        assert solved.returncode == 0, solved.stderr
        for mode, answers in OPTION_ANSWERS.items():
            option = run([PATHS.ferrinl], [mode] + (["air"] if answers is None else []), cls.dir, answers or "")
            assert option.returncode == 0, (mode, option.stderr)
        mapped = run([PATHS.fieldmap], [cls.dir, "--grid", "21", "41"], cls.dir)
        assert mapped.returncode == 0, mapped.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def copy_of(self, names):
        """A directory with some of the solved files."""
        d = tempfile.mkdtemp(prefix="ferrin_plot_part_")
        self.addCleanup(shutil.rmtree, d, True)
        for name in names:
            shutil.copy(os.path.join(self.dir, name), d)
        return d

    def assert_images(self, out, stems):
        for stem in stems:
            png, svg = os.path.join(out, stem + ".png"), os.path.join(out, stem + ".svg")
            size = png_size(png) if os.path.isfile(png) else None
            self.assertIsNotNone(size, "%s is no PNG" % png)
            self.assertGreater(min(size), 100, png)
            self.assertGreater(os.path.getsize(png), 5000, "%s holds hardly anything" % png)
            with open(svg, encoding="utf-8") as f:
                text = f.read()
            self.assertTrue(text.startswith("<?xml") or text.startswith("<svg"), svg)
            self.assertIn("</svg>", text, svg)

    def test_every_picture_is_drawn_from_a_solved_problem_and_its_options(self):
        out = os.path.join(self.dir, "pictures")
        result = plot(self.dir, "--out", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("skipped", result.stdout)
        self.assert_images(out, PICTURES)
        # The legend names every overlay and the maximum stress of norvex.out
        # (177.03 V/m at the pole, node 0); matplotlib keeps each text as a comment.
        with open(os.path.join(out, "contours.svg"), encoding="utf-8") as f:
            contours = f.read()
        # The lines carry their endings from norvex.eqp_end and norvex.fld_end.
        for label in ("electrode", "ground plane", "equipotential 25 % (axis/axis)", "equipotential 75 % (axis/axis)",
                      "field line (electrode-1/plane)", "field vectors", "equifield line 60 V/m round boundary 1",
                      "max. stress 177 V/m, node 0", "inception critical line (air, factor 16016)"):
            self.assertIn("<!-- %s -->" % label, contours)

    def test_missing_files_are_skipped_and_what_exists_is_drawn(self):
        d = self.copy_of(["norvex.con", "norvex.in", "norvex.fld"])
        result = plot(d, "--format", "png")
        self.assertEqual(result.returncode, 0, result.stderr)
        for reason in ("no norvex.eqp", "no norvex.lin", "no norvex.map", "no fnam.in", "no norvex.out"):
            self.assertIn(reason, result.stdout)
        self.assertTrue(png_size(os.path.join(d, "contours.png")))
        self.assertTrue(png_size(os.path.join(d, "field_line_stress.png")))
        self.assertFalse(os.path.exists(os.path.join(d, "contours.svg")), "only the formats asked for")
        self.assertFalse(os.path.exists(os.path.join(d, "field_map.png")))

    def test_unreadable_content_is_named_and_ends_with_status_1(self):
        cases = [
            ("norvex.lin", lambda t: t.replace("\n", "\n  2  abc  ", 1), "norvex.lin, line 2"),
            ("norvex.map", lambda t: "\n".join(t.split("\n")[:10]), "norvex.map: 9 points for a grid of 21 x 41"),
            ("norvex.vec", lambda t: t.replace("\n\n", "\n", 1), "norvex.vec: arrow block 1"),
        ]
        for name, spoil, message in cases:
            with self.subTest(name=name):
                d = self.copy_of(["norvex.con", "norvex.out", "fnam.in", "b1s1", "norvex.lin", "norvex.map",
                                  "norvex.vec"])
                with open(os.path.join(d, name)) as f:
                    text = f.read()
                with open(os.path.join(d, name), "w") as f:
                    f.write(spoil(text))
                result = plot(d)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertTrue(png_size(os.path.join(d, "boundary_stress.png")), "the other pictures are drawn")

    def test_a_directory_without_results_is_refused(self):
        d = self.copy_of(["norvex.in"])
        result = plot(d)
        self.assertEqual(result.returncode, 1)
        self.assertIn("nothing to draw", result.stderr)


class CheckedProblem(unittest.TestCase):
    """The first step of writing a problem: ferrinl --check, then the drawing
    of the contour file alone."""

    def test_the_contour_check_is_drawn_with_node_numbers_direction_and_normal(self):
        d = tempfile.mkdtemp(prefix="ferrin_plot_check_")
        self.addCleanup(shutil.rmtree, d, True)
        for name in ("norvex.in", "fnam.in"):
            shutil.copy(os.path.join(PATHS.examples, "post_insulator", name), d)
        checked = run([PATHS.ferrinl], ["--check"], d)
        self.assertEqual(checked.returncode, 0, checked.stderr)
        self.assertIn("tools/ferrin_plot.py . --contours", checked.stdout)
        result = plot(d, "--contours")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(n for n in os.listdir(d) if n.endswith((".png", ".svg"))),
                         ["contour_check.png", "contour_check.svg"])
        with open(os.path.join(d, "contour_check.svg"), encoding="utf-8") as f:
            text = f.read()
        # The electrode holds nodes 0 to 50, the interface 51 to 81: each
        # boundary's first and last node is numbered.
        for label in ("electrode", "dielectric interface", "normal of side 1 (dielectric 1)",
                      "direction of travel (increasing node numbers)", "1 side 1, \u03b5r 1", "2 side 1, \u03b5r 1",
                      "region 2: \u03b5r 4", "0", "50", "51", "81"):
            self.assertIn("<!-- %s -->" % label, text)

    def test_without_a_contour_file_it_says_to_check_first(self):
        d = tempfile.mkdtemp(prefix="ferrin_plot_check_")
        self.addCleanup(shutil.rmtree, d, True)
        result = plot(d, "--contours")
        self.assertEqual(result.returncode, 1)
        self.assertIn("run ferrinl --check there first", result.stderr)


def load_plot_module():
    module_spec = importlib.util.spec_from_file_location("ferrin_plot", PATHS.plot)
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module


class CapturedPictures:
    """A log that keeps the figures instead of writing them."""

    def __init__(self):
        self.figures, self.notes = {}, []

    def skip(self, text):
        self.notes.append(text)

    def error(self, e):
        raise AssertionError(str(e))

    def save(self, fig, stem):
        fig.canvas.draw()
        self.figures[stem] = fig


class PictureLayout(unittest.TestCase):
    """The colour scale and the legend where the highest stress is."""

    @classmethod
    def setUpClass(cls):
        cls.plot = load_plot_module()
        cls.dirs = {}
        for example in ("sphere_plane", "rod_plane", "post_insulator"):
            d = tempfile.mkdtemp(prefix="ferrin_plot_layout_")
            for name in ("norvex.in", "fnam.in"):
                shutil.copy(os.path.join(PATHS.examples, example, name), d)
            assert run([PATHS.ferrinl], ["-1"], d).returncode == 0
            assert run([PATHS.fieldmap], [d], d).returncode == 0
            cls.dirs[example] = d

    @classmethod
    def tearDownClass(cls):
        for d in cls.dirs.values():
            shutil.rmtree(d, ignore_errors=True)

    def pictures(self, example):
        results = self.plot.Results(self.dirs[example])
        problem = self.plot.read_problem(results, [], [])
        contours = self.plot.read_contours(results)
        log = CapturedPictures()
        self.plot.draw_contour_picture(results, problem, contours, log)
        self.plot.draw_field_map(results, problem, contours, log)
        self.addCleanup(self.plot.plt.close, "all")
        return problem, log.figures

    def test_the_colour_scale_reaches_the_highest_stress_of_the_picture(self):
        for example in self.dirs:
            with self.subTest(example):
                problem, figures = self.pictures(example)
                ax = figures["field_map"].axes[0]
                mesh = [c for c in ax.collections if hasattr(c, "get_array") and c.get_array() is not None
                        and c.norm is not None and c.get_array().size > 100][0]
                _, _, _, field = self.plot.read_field_map(self.plot.Results(self.dirs[example]))
                highest = max(float(field.max()), problem.max_stress[3])
                highest *= self.plot.stress_unit(highest).factor  # the scale is in the picture's unit
                self.assertGreaterEqual(mesh.norm.vmax, highest * (1 - 1e-9))
                self.assertLessEqual(mesh.norm.vmax, highest * 1.01, "the scale ends at the highest stress")

    def test_the_legend_leaves_the_highest_stress_marker_free_and_stays_in_the_picture(self):
        for example in self.dirs:
            for stem in ("contours", "field_map"):
                with self.subTest(example=example, picture=stem):
                    problem, figures = self.pictures(example)
                    fig = figures[stem]
                    ax = fig.axes[0]
                    legend = ax.get_legend()
                    self.assertIsNotNone(legend)
                    box = legend.get_window_extent()
                    _, r, z, _, _ = problem.max_stress
                    x, y = ax.transData.transform((r, z))
                    marker = 14 * fig.dpi / 72.0  # the star's size in pixels
                    self.assertFalse(box.x0 - marker < x < box.x1 + marker and box.y0 - marker < y < box.y1 + marker,
                                     "the legend covers the marker of the highest stress")
                    picture = fig.bbox
                    self.assertTrue(picture.x0 <= box.x0 and box.x1 <= picture.x1 and
                                    picture.y0 <= box.y0 and box.y1 <= picture.y1, "the legend leaves the picture")


# A rod with ball ends of 1 mm radius, its lower end 50 mm above the plane, at 100 kV: a
# feature far below 1/50 of the arrangement's 0.5 m, a stress of kV/mm.
ROD_WITH_BALL = """0 1 0 0.0
1
1
0 3 100000.0
4 20 0.0 0.051 0.001 0.001 -90.0 0.0
2 30 0.001 0.051 0.5
4 20 0.0 0.5 0.001 0.001 0.0 90.0
"""
# The post insulator's map of regions, written by hand: the air around, the
# solid of permittivity 4 (r < 0.1 m, z < 0.3 m) and the electrode's metal.
POST_REGIONS = """# norvex.reg: regions written for the test
regions 3
region 1 medium unbounded 1 1e25 0.5 0.5 2 1
side 1 1
side 2 1
loop 4
0 0
0.1 0
0.1 0.3
0 0.3
region 2 medium bounded 4 1e25 0.05 0.15 1 1
side 2 2
loop 4
0 0
0.1 0
0.1 0.3
0 0.3
region 3 metal bounded 0 0 0.05 0.32 0 1
loop 4
0 0.3
0.18 0.3
0.18 0.34
0 0.34
"""


def solved_directory(test, norvex_in, names="rod unused\n", extra=()):
    d = tempfile.mkdtemp(prefix="ferrin_plot_review_")
    test.addCleanup(shutil.rmtree, d, True)
    with open(os.path.join(d, "norvex.in"), "w") as f:
        f.write(norvex_in)
    with open(os.path.join(d, "fnam.in"), "w") as f:
        f.write(names)
    assert run([PATHS.ferrinl], ["-1"], d).returncode == 0
    for arguments, answers in extra:
        done = run([PATHS.ferrinl], arguments, d, answers)
        assert done.returncode == 0, (arguments, done.stderr)
    return d


def solved_example(test, example, extra=()):
    """A solved copy of an example, with the options of extra run on it."""
    texts = []
    for name in ("norvex.in", "fnam.in"):
        with open(os.path.join(PATHS.examples, example, name)) as f:
            texts.append(f.read())
    return solved_directory(test, texts[0], texts[1], extra)


def overlapping_texts(fig):
    """Pairs of visible texts of an axes whose extents overlap."""
    fig.canvas.draw()
    renderer = fig.canvas.get_renderer()
    pairs = []
    for ax in fig.axes:
        texts = [t for t in ax.texts if t.get_visible() and t.get_text()]
        boxes = [t.get_window_extent(renderer) for t in texts]
        for i in range(len(texts)):
            for j in range(i + 1, len(texts)):
                if boxes[i].overlaps(boxes[j]):
                    pairs.append((texts[i].get_text(), texts[j].get_text()))
    return pairs


def svg_texts(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


class DesignReview(unittest.TestCase):
    """Pictures for a review: units, the zoom, the media, labels apart, the
    field line through an interface."""

    @classmethod
    def setUpClass(cls):
        cls.plot = load_plot_module()

    def test_units_are_engineering_units_without_offsets_and_a_small_feature_gets_a_zoom(self):
        d = solved_directory(self, ROD_WITH_BALL, extra=[(["6"], "0.0015 0.0512\n")])
        assert run([PATHS.fieldmap], [d, "--grid", "41", "81"], d).returncode == 0
        out = os.path.join(d, "pictures")
        result = plot(d, "--out", out, "--format", "svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        for stem in ("contours", "contours_zoom", "field_map", "field_map_zoom", "boundary_stress",
                     "field_line_stress"):
            text = svg_texts(os.path.join(out, stem + ".svg"))
            # matplotlib writes every text as a comment; an offset would be "1e6" or "×10".
            comments = re.findall(r"<!-- (.*?) -->", text)
            self.assertFalse([c for c in comments if re.search(r"\de[+-]?\d|\u00d710|1e\d", c)], stem)
            self.assertTrue(any("kV/mm" in c for c in comments), stem)
        zoom = self.plot.zoom_window(self.plot.read_problem(self.plot.Results(d), [], []),
                                     self.plot.read_contours(self.plot.Results(d)))
        self.assertLess(zoom[1] - zoom[0], 0.05, "the zoom spans the ball end, not the rod")
        self.assertEqual(zoom[0], 0.0, "axisymmetric: from the axis")
        # A large feature gets no zoom: the sphere of 1 m above the plane.
        sphere = solved_example(self, "sphere_plane")
        self.assertIsNone(self.plot.zoom_window(self.plot.read_problem(self.plot.Results(sphere), [], []),
                                                self.plot.read_contours(self.plot.Results(sphere))))

    def test_the_media_of_norvex_reg_are_shaded_with_a_legend_and_labels_never_overlap(self):
        d = solved_example(self, "post_insulator", extra=[(["6"], "0.15 0.05\n")])
        assert run([PATHS.fieldmap], [d], d).returncode == 0
        with open(os.path.join(d, "norvex.reg"), "w") as f:
            f.write(POST_REGIONS)
        results = self.plot.Results(d)
        problem = self.plot.read_problem(results, [], [])
        problem.regions = self.plot.read_regions(results)
        contours = self.plot.read_contours(results)
        log = CapturedPictures()
        self.addCleanup(self.plot.plt.close, "all")
        self.plot.draw_contour_picture(results, problem, contours, log)
        self.plot.draw_contour_check(results, problem, contours, log)
        self.plot.draw_field_map(results, problem, contours, log)
        self.plot.draw_boundary_stress(results, problem, contours, log)
        for stem, fig in log.figures.items():
            with self.subTest(picture=stem):
                self.assertEqual(overlapping_texts(fig), [])
                legend = [t.get_text() for ax in fig.axes if ax.get_legend() for t in ax.get_legend().get_texts()]
                if stem != "boundary_stress":
                    self.assertIn("medium, relative permittivity 4", legend)
                    self.assertIn("metal", legend)
        check = [t.get_text() for t in log.figures["contour_check"].axes[0].texts if t.get_visible()]
        self.assertIn("1: 100 V", check)
        self.assertTrue(any("side 1, \u03b5r 1" in t for t in check), check)
        self.assertIn("region 2: \u03b5r 4", check)
        # The same problem drawn whole in a narrow window at its triple point: still nothing overlaps.
        log = CapturedPictures()
        self.plot.draw_contour_check(results, problem, contours, log, window=(0.09, 0.11, 0.29, 0.31))
        self.assertEqual(overlapping_texts(log.figures["contour_check"]), [])

    def test_a_region_map_that_is_not_as_documented_is_refused_with_file_and_line(self):
        cases = [
            ("regions 1\nregion 1 medium unbounded 1 1e25 0 0 0 0\n", None),
            ("regions 1\nregion 1 medium unbounded 1 1e25 0 0 0 0 extra words\n", None),
            ("regions 2\nregion 1 medium unbounded 1 1e25 0 0 0 0\n", "2 regions announced"),
            ("regions 1\nregion 1 gas unbounded 1 1e25 0 0 0 0\n", "line 2"),
            ("regions 1\nregion 1 medium unbounded x 1e25 0 0 0 0\n", "line 2"),
            ("regions 1\nregion 1 medium bounded 1 1e25 0 0 0 0\n", "exactly one region"),
            ("regions 1\nregion 1 medium unbounded 1 1e25 0 0 1 0\nside 0 1\n", "line 3"),
            ("# a comment\nregions 1\nregion 1 medium unbounded 1 1e25 0 0 0 1\nloop 3\n0 0\n1 0\n", "ends early"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                d = tempfile.mkdtemp(prefix="ferrin_plot_reg_")
                self.addCleanup(shutil.rmtree, d, True)
                with open(os.path.join(d, "norvex.reg"), "w") as f:
                    f.write(text)
                results = self.plot.Results(d)
                if message is None:
                    self.assertEqual(len(self.plot.read_regions(results)), 1)
                    continue
                with self.assertRaises(self.plot.PlotError) as caught:
                    self.plot.read_regions(results)
                self.assertIn("norvex.reg", str(caught.exception))
                self.assertIn(message, str(caught.exception))

    def test_the_field_line_stress_holds_both_sides_at_an_interface_crossing(self):
        # A field line from the air beside the insulator, up through its
        # surface r = 0.1 m into the solid and on to the electrode.
        d = solved_example(self, "post_insulator", extra=[(["6"], "0.15 0.05\n")])
        results = self.plot.Results(d)
        problem = self.plot.read_problem(results, [], [])
        contours = self.plot.read_contours(results)
        rows = self.plot.read_field_line(results)
        crossings = self.plot.field_line_crossings(results, problem, contours, rows)
        self.assertEqual(len(crossings), 1)
        s, r, z, b, e1, e2, side = crossings[0]
        self.assertEqual(b, 1)
        # The rows run from the electrode, in the solid (side 2: the interface
        # is travelled upwards, its normal into the air), out into the air.
        self.assertEqual(side, 2)
        self.assertAlmostEqual(r, 0.1, delta=1e-6)
        self.assertTrue(0.0 < z < 0.3)
        # The air side (1) carries the higher stress: the normal part is 4
        # times that in the solid, the tangential part the same.
        self.assertGreater(e1, e2)
        air = self.plot.read_boundary_tables(results, problem, len(contours))[0][1]
        tangential1 = [row[4] for row in air[1][1]]
        normal1 = [row[3] for row in air[1][1]]
        solid = [row[2] for row in air[2][1]]
        k = min(range(len(contours[1]) - 1), key=lambda j: abs(contours[1][j][1] - z))
        self.assertTrue(min(solid[k - 1:k + 2]) * 0.95 <= e2 <= max(solid[k - 1:k + 2]) * 1.05)
        want2 = (tangential1[k] ** 2 + (normal1[k] / 4.0) ** 2) ** 0.5
        self.assertLess(abs(e2 - want2) / want2, 0.05)
        xs, es = self.plot.field_line_with_crossings(rows, crossings)
        at = [e for x, e in zip(xs, es) if x == s]
        self.assertEqual(at, [e2, e1], "the solid's value, then the air's")
        # The picture names both values.
        out = os.path.join(d, "pictures")
        self.assertEqual(plot(d, "--out", out, "--format", "svg").returncode, 0)
        picture = svg_texts(os.path.join(out, "field_line_stress.svg"))
        self.assertIn("(\u03b5r 1)", picture)
        self.assertIn("(\u03b5r 4)", picture)

    def test_a_window_and_the_mirror_apply_to_the_pictures(self):
        d = solved_directory(self, ROD_WITH_BALL, extra=[(["4"], "1\n1\n")])
        out = os.path.join(d, "pictures")
        self.assertEqual(plot(d, "--out", out, "--format", "png", "--window", "0", "0.01", "0.045", "0.055")
                         .returncode, 0)
        self.assertFalse(os.path.exists(os.path.join(out, "contours_zoom.png")), "a window asked for: no zoom")
        for window in (["0.01", "0", "0", "1"], ["0", "1", "1", "1"], ["0", "1", "nan", "1"]):
            with self.subTest(window=window):
                refused = plot(d, "--out", out, "--window", *window)
                self.assertEqual(refused.returncode, 2)
                self.assertIn("--window takes RMIN RMAX ZMIN ZMAX", refused.stderr)
        results = self.plot.Results(d)
        problem = self.plot.read_problem(results, [], [])
        contours = self.plot.read_contours(results)
        log = CapturedPictures()
        self.addCleanup(self.plot.plt.close, "all")
        self.plot.draw_contour_picture(results, problem, contours, log, window=(0.0, 0.01, 0.045, 0.055))
        ax = log.figures["contours"].axes[0]
        self.assertEqual(ax.get_xlim(), (0.0, 0.01))
        self.plot.draw_contour_picture(results, problem, contours, log, mirror=True, stem="mirrored")
        mirrored = log.figures["mirrored"].axes[0]
        vectors = [c for c in mirrored.collections if hasattr(c, "get_segments")]
        xs = [p[0] for c in vectors for seg in c.get_segments() for p in seg]
        self.assertLess(min(xs), 0.0)
        self.assertGreater(max(xs), 0.0)
        self.assertTrue(any(t.xy[0] < 0 for t in mirrored.texts if t.get_text()), "labels mirrored too")
        self.assertEqual(overlapping_texts(log.figures["mirrored"]), [])
        self.plot.draw_contour_picture(results, problem, contours, log, stem="half")
        self.assertGreaterEqual(log.figures["half"].axes[0].get_xlim()[0], 0.0, "from r = 0 without --mirror")

    def test_unit_choice(self):
        cases = [(177.04, "V/m", "177 V/m"), (2.3e6, "kV/mm", "2.3 kV/mm"), (4.2e4, "kV/m", "42 kV/m"),
                 (0.5, "mV/m", "500 mV/m")]
        for value, name, text in cases:
            with self.subTest(value=value):
                unit = self.plot.stress_unit(value)
                self.assertEqual(unit.name, name)
                self.assertEqual(unit.text(value), text)


class Readers(unittest.TestCase):
    """The table layouts where a reader could lose or invent points."""

    @classmethod
    def setUpClass(cls):
        module_spec = importlib.util.spec_from_file_location("ferrin_plot", PATHS.plot)
        cls.plot = importlib.util.module_from_spec(module_spec)
        module_spec.loader.exec_module(cls.plot)

    def results_with(self, name, text):
        d = tempfile.mkdtemp(prefix="ferrin_plot_reader_")
        self.addCleanup(shutil.rmtree, d, True)
        with open(os.path.join(d, name), "w") as f:
            f.write(text)
        return self.plot.Results(d)

    def test_contour_columns_lose_their_padding_and_keep_the_closing_point(self):
        # An open boundary of 3 elements (nodes 0-3) beside a closed one of 5
        # (nodes 4-8, then node 4 again): the open column repeats node 3.
        rows = []
        for k in range(6):
            open_node = (float(min(k, 3)), 1.0)
            closed_node = (10.0 + k % 5, 2.0 + (k % 5) * 0.5)
            rows.append("%f\t%f\t%f\t%f\t" % (open_node + closed_node))
        contours = self.plot.read_contours(self.results_with("norvex.con", "\n".join(rows) + "\n"))
        self.assertEqual(len(contours[0]), 4)
        self.assertEqual(len(contours[1]), 6)
        self.assertEqual(contours[1][0], contours[1][-1])

    def test_ending_words_are_read_per_line_and_anything_else_is_refused(self):
        cases = [
            ("closed\nplane/left-window\n", 2, ["closed", "plane/left-window"], None),
            ("inside-conductor-3\n", 1, ["inside-conductor-3"], None),
            ("electrode-2/point-limit\n", 1, ["electrode-2/point-limit"], None),
            ("closed\n", 2, None, "1 endings for 2 lines"),
            ("sideways\n", 1, None, "line 1: \"sideways\" is not a line ending"),
            ("closed/axis\n", 1, None, "is not a line ending"),
        ]
        for text, count, words, message in cases:
            with self.subTest(text=text):
                results = self.results_with("norvex.eqp_end", text)
                if message is None:
                    self.assertEqual(self.plot.read_endings(results, "norvex.eqp_end", count), words)
                else:
                    with self.assertRaises(self.plot.PlotError) as caught:
                        self.plot.read_endings(results, "norvex.eqp_end", count)
                    self.assertIn(message, str(caught.exception))
        self.assertTrue(self.plot.is_cut_short("axis/point-limit"))
        self.assertFalse(self.plot.is_cut_short("axis/electrode-1"))

    def test_line_ends_give_the_distance_along_each_line_or_are_refused(self):
        results = self.results_with("norvex.lin_cfg", "2\n0.0  0.1  0.0  0.9\n1.0  2.0  4.0  6.0\n")
        self.assertEqual(self.plot.read_line_ends(results, 2), [[0.0, 0.1, 0.0, 0.9], [1.0, 2.0, 4.0, 6.0]])
        with self.assertRaises(self.plot.PlotError):
            self.plot.read_line_ends(results, 3)

    def test_a_dialogue_that_ended_before_tracing_leaves_untraced_lines_not_an_error(self):
        # norvex.eqp empty, norvex.eqp_cfg naming one line, norvex.eqp_end "untraced".
        results = self.results_with("norvex.eqp", "")
        with open(results.path("norvex.eqp_cfg"), "w") as f:
            f.write("1\n50.0\n")
        with open(results.path("norvex.eqp_end"), "w") as f:
            f.write("untraced\n")
        lines = self.plot.read_equipotentials(results)
        self.assertEqual(lines, [([], 50.0)])
        self.assertEqual(self.plot.read_endings(results, "norvex.eqp_end", len(lines)), ["untraced"])

    def test_equipotential_lines_end_where_their_points_end(self):
        text = "0.0  1.0  0.0  2.0  \n0.5  1.0  0.5  2.0  \n0.5  1.0  1.0  2.0  \n"
        lines = self.plot.read_equipotentials(self.results_with("norvex.eqp", text))
        self.assertEqual([len(points) for points, _ in lines], [2, 3])


def main():
    global PATHS
    parser = argparse.ArgumentParser()
    for name in ("ferrinl", "fieldmap", "plot", "examples"):
        parser.add_argument("--" + name, required=True)
    PATHS, rest = parser.parse_known_args()
    for name in ("ferrinl", "fieldmap", "plot", "examples"):  # the programs run in other directories
        setattr(PATHS, name, os.path.abspath(getattr(PATHS, name)))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
