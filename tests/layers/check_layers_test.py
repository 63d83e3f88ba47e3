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
    "core/plant/plant_record.h": "#pragma once\n#include <cstdint>\n",
    "core/platform.h": '#include "core/plant/plant_record.h"\n',
    "core/growth/growth.h": '#include "core/plant/plant_record.h"\n#include "core/platform.h"\n',
    "core/render/render_plant.h": '#include "core/growth/growth.h"\n',
    "core/host/host_rules.h": '#include "core/plant/plant_record.h"\n',
    "platform/win/gdi_canvas_win.h": '#include <windows.h>\n#include "core/render/render_plant.h"\n',
    "platform/posix/plant_file_posix.cpp": '#include "core/platform.h"\n',
    "zentra/zentra.h": '#include <windows.h>\n#include "platform/win/gdi_canvas_win.h"\n',
    "host/shell/host.h": '#include "zentra/zentra.h"\n#include "host/ui/ui.h"\n#include "verdalux_version.h"\n',
    "host/ui/ui.h": '#include "host/resources/resource_ids.h"\n',
    "host/resources/resource_ids.h": "#define IDD_CARE 101\n",
    "host/resources/ui.rc": '#include "host/resources/resource_ids.h"\n',
    "tools/plantc/compile.cpp": '#include "core/plant/plant_record.h"\n',
    "tests/core/plant_test.cpp": '#include "host/shell/host.h"\n',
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
            ("arrow up", {"core/plant/plant_file.cpp": '#include "core/render/render_plant.h"\n'},
             "a higher layer (core/plant -> core/render)"),
            ("core calls Windows", {"core/render/colour.cpp": "#include <Windows.h>\n"},
             "the core includes <Windows.h>"),
            ("core file reaches the host",
             {"core/host/host_rules.cpp": '#include "host/shell/host.h"\n'}, "which is not platform-free"),
            ("platform reaches the desktop library",
             {"platform/win/plant_owner_win.cpp": '#include "zentra/zentra.h"\n'}, "a higher layer"),
            ("win beside posix", {"platform/win/plant_file_win.cpp": '#include "platform/posix/x.h"\n',
                                  "platform/posix/x.h": ""}, "stand side by side"),
            ("new circle", {"host/ui/care.cpp": '#include "host/shell/host.h"\n'}, "circle through"),
            ("dialog resources reach into the dialogs",
             {"host/resources/ui.rc": '#include "host/ui/ui.h"\n'}, "circle through"),
            ("include spelled from its own folder",
             {"core/growth/tree.cpp": '#include "growth.h"\n'}, "spelled from its own folder"),
        ]
        for name, change, message in cases:
            with self.subTest(name):
                rc, out = run({**CLEAN, **change})
                self.assertEqual(rc, 1, out)
                self.assertIn(message, out)


if __name__ == "__main__":
    unittest.main()
