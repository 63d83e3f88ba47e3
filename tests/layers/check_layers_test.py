#!/usr/bin/env python3
"""The layer check against small trees that each hold one fault."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).with_name("check_layers.py")

# A tree in order: each layer includes the one below.
CLEAN = {
    "moxhaven/plant/plant_record.h": "#pragma once\n#include <cstdint>\n",
    "moxhaven/growth/growth.h": '#include "../plant/plant_record.h"\n',
    "moxhaven/render/render_plant.h": '#include "../growth/growth.h"\n',
    "moxhaven/win/gdi_canvas_win.h": '#include <windows.h>\n#include "../render/render_plant.h"\n',
    "moxhaven/posix/plant_file_posix.cpp": '#include "../plant/plant_record.h"\n',
    "moxhaven/shell/host.h": '#include "../win/gdi_canvas_win.h"\n#include "../ui/ui.h"\n',
    "moxhaven/shell/host_logic.h": '#include "../plant/plant_record.h"\n',
    "moxhaven/ui/ui.h": '#include "../resources/resource_ids.h"\n',
    "moxhaven/resources/resource_ids.h": "#define IDD_CARE 101\n",
    "moxhaven/resources/ui.rc": '#include "resource_ids.h"\n',
    "zentra/zentra.h": "#include <windows.h>\n",
    "tools/plantc/compile.cpp": '#include "plant/plant_record.h"\n',
    "tests/core/plant_test.cpp": '#include "shell/host.h"\n',
}


def run(tree):
    with tempfile.TemporaryDirectory() as tmp:
        for name, text in tree.items():
            p = Path(tmp) / name
            p.parent.mkdir(parents=True, exist_ok=True)
            p.write_text(text)
        r = subprocess.run([sys.executable, str(CHECK), tmp], capture_output=True, text=True)
        return r.returncode, r.stdout


class LayerCheck(unittest.TestCase):
    def test_clean_tree_passes(self):
        rc, out = run(CLEAN)
        self.assertEqual(rc, 0, out)

    def test_faults(self):
        cases = [
            ("arrow up", {"moxhaven/plant/plant_file.cpp": '#include "../render/render_plant.h"\n'},
             "a higher layer (plant -> render)"),
            ("core calls Windows", {"moxhaven/render/colour.cpp": "#include <Windows.h>\n"},
             "the core includes <Windows.h>"),
            ("core file of shell/ reaches the host",
             {"moxhaven/shell/host_logic.cpp": '#include "host.h"\n'}, "which is not platform-free"),
            ("win beside posix", {"moxhaven/win/plant_file_win.cpp": '#include "../posix/x.h"\n',
                                  "moxhaven/posix/x.h": ""}, "stand side by side"),
            ("new circle", {"zentra/zentra_desktop.cpp": '#include "../moxhaven/shell/host.h"\n',
                            "moxhaven/shell/zentra_use.cpp": '#include "../../zentra/zentra.h"\n'},
             "circle through"),
            ("dialog resources reach into the dialogs",
             {"moxhaven/resources/ui.rc": '#include "../ui/ui.h"\n'}, "circle through"),
        ]
        for name, change, message in cases:
            with self.subTest(name):
                rc, out = run({**CLEAN, **change})
                self.assertEqual(rc, 1, out)
                self.assertIn(message, out)


if __name__ == "__main__":
    unittest.main()
