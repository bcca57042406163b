"""The notebook example runs from top to bottom in a fresh kernel (Debian's
python3-nbclient and python3-ipykernel): its sweep from a notebook solves
every set, the stresses follow the image series, and the plot is drawn."""

import os
import re
import unittest

from support import EXAMPLES

NOTEBOOK = os.path.join(EXAMPLES, "python", "sphere_gap_sweep.ipynb")
# 80 elements on the sphere: the highest stress within this of the image series.
AGREEMENT = 1e-3


class Notebook(unittest.TestCase):
    def test_the_notebook_runs_and_its_sweep_agrees_with_the_image_series(self):
        try:
            import nbformat
            from nbclient import NotebookClient
        except ImportError as missing:
            self.skipTest("python3-nbclient and python3-ipykernel are needed (%s)" % missing)
        notebook = nbformat.read(NOTEBOOK, as_version=4)
        # The kernel inherits PYTHONPATH (the package of the build tree) from the test.
        NotebookClient(notebook, timeout=240, kernel_name="python3",
                       resources={"metadata": {"path": os.path.dirname(NOTEBOOK)}}).execute()
        text = "".join(o.get("text", "") for cell in notebook.cells if cell.cell_type == "code"
                       for o in cell.get("outputs", []))
        self.assertIn("sets: 5 errors: 0", text)
        difference = float(re.search(r"largest difference from the image series: (\S+)", text).group(1))
        self.assertLess(difference, AGREEMENT)
        images = [o for cell in notebook.cells if cell.cell_type == "code" for o in cell.get("outputs", [])
                  if "image/png" in o.get("data", {})]
        self.assertEqual(len(images), 1)


if __name__ == "__main__":
    unittest.main()
