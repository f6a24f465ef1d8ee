#!/usr/bin/env python3
"""The layering check on small trees made in a temporary folder."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers.py")


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        r = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return r.returncode, r.stdout.splitlines()


GOOD = {
    "src/platform/core/Scene.h": '#pragma once\n#include "platform/core/Log.h"\n#include <vector>\n',
    "src/platform/render/Camera.h": '#include "platform/core/Scene.h"\n#include "platform/assets/Mesh.h"\n',
    "src/platform/ui/Text.cpp": '#include "platform/assets/Font.h"\n#include "Local.h"\n',
    "src/play/Ball.cpp": '#include "platform/physics/Physics.h"\n#include "progress/Settings.h"\n',
    "src/app/main.cpp": '#include "server/EmbeddedServer.h"\n#include "play/Ball.h"\n',
    "src/play/Level.cpp": '#include "online/Requests.h"\n#include "frontend/Button.h"\n',
    "src/online/Title.cpp": '#include "frontend/Button.h"\n#include "progress/Settings.h"\n',
    "server/Endpoints.cpp": '#include "server/GameStore.h"\n#include "platform/common/Utf8.h"\n',
}


class LayerCheck(unittest.TestCase):
    def test_allowed_includes_pass(self):
        self.assertEqual(run(GOOD), (0, []))

    def test_each_wrong_include_is_one_line_naming_file_include_and_rule(self):
        cases = [
            # (file, include, what the line names as the rule)
            ("src/platform/core/Scene.cpp", "platform/render/Camera.h", "platform/core may use only"),
            ("src/platform/physics/Body.cpp", "platform/render/gl/GLRenderer.h",
             "platform/physics may use only: platform/common, platform/core, platform/assets"),
            ("src/platform/ui/Text.cpp", "platform/net/Http.h", "platform/ui may use only"),
            ("src/platform/assets/Clip.cpp", "platform/audio/AudioDevice.h", "platform/assets may use only"),
            ("src/platform/net/Http.h", "platform/runtime/Engine.h", "platform/net may use only"),
            ("src/platform/render/Camera.cpp", "play/Ball.h", "platform/render may use only"),
            ("server/GameStore.cpp", "online/Protocol.h", "server may use only: platform/common"),
            ("src/progress/Settings.cpp", "app/AppOptions.h", "progress may use only"),
            # The game's folders: the shared widgets below online, online below play.
            ("src/online/Title.cpp", "play/CameraControl.h", "online may use only"),
            ("src/online/Title.cpp", "elements/Movers.h", "online may use only"),
            ("src/frontend/Stage.cpp", "play/MarbleScript.h", "frontend may use only"),
            ("src/frontend/Stage.cpp", "online/TitleCamera.h", "frontend may use only"),
        ]
        for path, inc, rule in cases:
            with self.subTest(path=path, include=inc):
                tree = dict(GOOD)
                tree[path] = f'#include <string>\n\n#include "{inc}"\n'
                code, lines = run(tree)
                self.assertEqual(code, 1)
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(f"{path}:3:", lines[0])
                self.assertIn(f'"{inc}"', lines[0])
                self.assertIn(rule, lines[0])

    def test_a_folder_or_include_without_a_rule_fails(self):
        tree = dict(GOOD)
        tree["src/platform/scripting/Lua.cpp"] = '#include "platform/core/Log.h"\n'
        code, lines = run(tree)
        self.assertEqual(code, 1)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("no layering rule for folder platform/scripting", lines[0])
        tree = dict(GOOD)
        tree["src/platform/core/Log.cpp"] = '#include "platform/scripting/Lua.h"\n'
        code, lines = run(tree)
        self.assertEqual(code, 1)
        self.assertIn('"platform/scripting/Lua.h"', lines[0])


if __name__ == "__main__":
    unittest.main()
