#!/usr/bin/env python3
"""Checks that every #include in src/ and server/ runs along the allowed layers.

usage: check-layers.py [ROOT]   (ROOT defaults to the repository holding this script)

Each module (a folder) lists the modules it may include; its own files are
always allowed. A wrong include prints one line naming the file, the include
and the rule, and the exit status is 1. A folder with no rule fails too, so a
new module gets its rule when it is made.
"""
import os
import re
import sys

PLATFORM = [
    "platform/common", "platform/core", "platform/input", "platform/assets",
    "platform/physics", "platform/audio", "platform/net", "platform/services",
    "platform/system", "platform/render", "platform/render/gl", "platform/ui",
    "platform/runtime",
]
GAME = ["progress", "level", "play", "elements", "online", "frontend"]

RULES = {
    # Shared with the server: depends on nothing.
    "platform/common": [],
    # Objects, scenes, time, tasks, templates, log, maths.
    "platform/core": [],
    "platform/input": ["platform/core"],
    "platform/assets": ["platform/core"],
    "platform/physics": ["platform/core", "platform/assets"],
    "platform/audio": ["platform/core", "platform/assets"],
    "platform/net": ["platform/core"],
    "platform/services": ["platform/core"],
    "platform/system": ["platform/core", "platform/input"],
    "platform/ui": ["platform/core", "platform/assets", "platform/input", "platform/system"],
    "platform/render": ["platform/core", "platform/assets", "platform/system", "platform/ui"],
    "platform/render/gl": ["platform/core", "platform/assets", "platform/system", "platform/ui",
                           "platform/render"],
    # The frame, over every module.
    "platform/runtime": [m for m in PLATFORM if m != "platform/runtime"],
    # The server shares only the common module with the game.
    "server": ["platform/common"],
    # A sample scene for tests and the game: the engine only.
    "samples": PLATFORM,
    # The game's folders use the engine and each other, never app or server.
    **{g: PLATFORM + GAME + ["samples"] for g in GAME},
    # ... except upwards along frontend < online < play: the shared widgets,
    # effects and marble looks know no screen and no level play (online and
    # play link them), and the title, accounts and menus know no level play
    # (play uploads through online and reads the title's challenge text).
    "frontend": PLATFORM + [g for g in GAME if g not in ("online", "play", "elements")] + ["samples"],
    "online": PLATFORM + [g for g in GAME if g not in ("play", "elements")] + ["samples"],
    # main() and the runners put everything together, the built-in server included.
    "app": PLATFORM + GAME + ["samples", "server"],
}

# Every engine module may use common, the facts shared with the server.
for _m in PLATFORM[1:]:
    RULES[_m] = ["platform/common"] + RULES[_m]

TOPS = ("src", "server")
KNOWN_TOPS = {m.split("/")[0] for m in RULES}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def module_of(rel_dir):
    """The module a folder (relative to src/, or starting with server) belongs to."""
    best = None
    for m in RULES:
        if rel_dir == m or rel_dir.startswith(m + "/"):
            if best is None or len(m) > len(best):
                best = m
    return best


def describe(allowed):
    if not allowed:
        return "nothing of ours"
    if all(m in allowed for m in PLATFORM):
        allowed = ["platform/*"] + [m for m in allowed if m not in PLATFORM]
    return ", ".join(allowed)


def check(root):
    faults = []
    for top in TOPS:
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs.sort()
            rel_dir = os.path.relpath(folder, os.path.join(root, "src")) if top == "src" else \
                os.path.relpath(folder, root)
            for name in sorted(files):
                if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                    continue
                path = os.path.join(folder, name)
                shown = os.path.relpath(path, root)
                source = module_of(rel_dir)
                if source is None:
                    faults.append(f"{shown}: no layering rule for folder {rel_dir} (add one to "
                                  f"scripts/check-layers.py)")
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m or "/" not in m.group(1):
                            continue
                        inc = m.group(1)
                        target = module_of(os.path.dirname(inc))
                        if target is None:
                            if inc.split("/")[0] in KNOWN_TOPS:
                                faults.append(f'{shown}:{number}: includes "{inc}", which is in no '
                                              f"module with a layering rule")
                            continue
                        if target == source or target in RULES[source]:
                            continue
                        allowed = describe(RULES[source])
                        faults.append(f'{shown}:{number}: includes "{inc}" ({target}), but {source} '
                                      f"may use only: {allowed}")
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
