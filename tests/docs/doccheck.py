# SPDX-License-Identifier: GPL-2.0-or-later
"""The commands the docs give, checked against the tree and the build.

A reader types what README.md, docs/*.md, bench/README.md and the man pages
(packaging/*.1.in) show, from the repository's root. This reads their code: the
lines of fenced blocks and inline code spans of the Markdown files, the
.EX/.EE and .nf/.fi blocks of the man pages, and checks

- each `ctest` command goes through the preset or names the build
  (`--preset default`, `--test-dir build`), and its -R pattern matches a test;
- each --gtest_filter of a test program (build/tests/test_MODULE) matches one
  of the tests that program lists, and each --benchmark_filter of
  build/bench/tamo-bench one of its benchmarks;
- each path named from the root (src/, tests/, docs/, build/, ...) and each
  Markdown link to a file exists (a module may be named by its stem, without
  .h or .cpp); build/ is the default build, and the folders
  other targets make (build/package by make package, build/demo by make run,
  build/web by make web) are not looked for. The placeholders the docs use
  (NAME, VERSION, DIR, ...), `<...>` and `*` stand for any name;
- each command of a fenced block marked `sh` runs as written and exits 0 (or N
  when its line ends with `# exit status N`), the block's commands in order in
  one scratch folder whose entries lead to the root's (so what they write lands
  there), without a display, with HOME and XDG_STATE_HOME in the scratch folder. Only examples that run on
  their own are marked so: nothing that installs, starts a window or sets a
  clock, which the checker refuses to run.
"""

import fnmatch
import glob
import json
import os
import re
import shlex
import subprocess
import tempfile

ROOT_FOLDERS = ("src", "tests", "docs", "build", "assets", "packaging", "bench", "scripts",
                "tools", "fuzz", "web", "cmake", "fuzz", ".ci")
NOT_LOOKED_FOR = ("build/package", "build/demo", "build/web")
PATH = re.compile(r"(?<![\w./-])((?:%s)/[^\s`'\")\],;]*)" %
                  "|".join(re.escape(f) for f in ROOT_FOLDERS))
PLACEHOLDERS = ("NAME", "VERSION", "DIR", "FILE", "MODULE", "LIB", "OUT")
LINK = re.compile(r"\]\(([^)\s]+)\)")
EXPECTED_STATUS = re.compile(r"#\s*exit status (\d+)\s*$")
NEVER_RUN = re.compile(r"\b(sudo|install|setcap|timedatectl|date -s)\b|--clock system|^make\b|"
                       r"(^|[\s/])tamo\s(?!.*--headless)")


class Code:
    """One command line or code span of a doc, where it stands."""

    def __init__(self, doc, line, text, runs=False, block=None):
        # block: which fenced block of the doc it stands in (None: a span)
        self.doc, self.line, self.text, self.runs, self.block = doc, line, text, runs, block

    def where(self):
        return "%s:%d" % (self.doc, self.line)


def _joined(lines):
    """Block lines with their backslash continuations joined: (first line, text)."""
    out, pending, start = [], "", 0
    for number, text in lines:
        if not pending:
            start = number
        if text.rstrip().endswith("\\"):
            pending += text.rstrip()[:-1] + " "
            continue
        out.append((start, pending + text))
        pending = ""
    if pending:
        out.append((start, pending))
    return out


def markdown_code(doc, text):
    codes, block, info, prose, blocks = [], None, "", [], 0
    for number, line in enumerate(text.split("\n"), 1):
        fence = re.match(r"^\s*```\s*(\S*)", line)
        if fence:
            if block is None:
                block, info = [], fence.group(1)
            else:
                for start, joined in _joined(block):
                    codes.append(Code(doc, start, joined, runs=info == "sh", block=blocks))
                block, blocks = None, blocks + 1
            prose.append((number, ""))
            continue
        if block is not None:
            block.append((number, line))
            prose.append((number, ""))
        else:
            prose.append((number, line))
    # Inline spans may run over a line end; they never cross a block.
    flat = "\n".join(line for _, line in prose)
    for span in re.finditer(r"`([^`]+)`", flat):
        number = flat.count("\n", 0, span.start()) + 1
        codes.append(Code(doc, number, span.group(1).replace("\n", " ")))
    for link in LINK.finditer(flat):
        target = link.group(1).split("#")[0]
        if target and not re.match(r"^[a-z]+:", target):
            number = flat.count("\n", 0, link.start()) + 1
            codes.append(Code(doc, number, "link:" + target))
    return codes


def _unroff(line):
    line = line.replace("\\-", "-").replace("\\(dq", '"').replace("\\e", "\\")
    line = re.sub(r"\\f[BIRP]", "", line)
    return line.strip()


def man_code(doc, text):
    codes, block, blocks = [], None, 0
    for number, line in enumerate(text.split("\n"), 1):
        if line.startswith((".EX", ".nf")):
            block = []
        elif line.startswith((".EE", ".fi")):
            for start, joined in _joined(block or []):
                codes.append(Code(doc, start, joined, block=blocks))
            block, blocks = None, blocks + 1
        elif block is not None:
            if not line.startswith("."):
                block.append((number, _unroff(line)))
        elif re.match(r"^\.(B|I|BR|IR|RB|RI|BI|IB)\s", line):
            codes.append(Code(doc, number, _unroff(re.sub(r"^\.\w+\s", "", line))))
    return codes


def doc_code(root, doc):
    with open(os.path.join(root, doc), encoding="utf-8") as f:
        text = f.read()
    return man_code(doc, text) if doc.endswith(".1.in") else markdown_code(doc, text)


def default_docs(root):
    docs = ["README.md", "bench/README.md"]
    docs += sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "docs", "*.md")))
    docs += sorted(
        os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "packaging", "*.1.in")))
    return docs


def _words(text):
    try:
        return shlex.split(text, comments=True)
    except ValueError:
        return text.split()


def gtest_matches(pattern, name):
    positive, _, negative = pattern.partition("-")
    def any_of(patterns):
        return any(fnmatch.fnmatchcase(name, p) for p in patterns.split(":") if p)
    return (not positive or any_of(positive)) and not any_of(negative)


class Checker:
    def __init__(self, root, build, ctest="ctest"):
        self.root, self.build, self.ctest = os.path.abspath(root), os.path.abspath(build), ctest
        self._tests, self._listed = None, {}

    # What the build holds.
    def ctest_names(self):
        if self._tests is None:
            out = subprocess.run([self.ctest, "--test-dir", self.build, "--show-only=json-v1"],
                                 capture_output=True, text=True, check=True).stdout
            self._tests = [t["name"] for t in json.loads(out)["tests"]]
        return self._tests

    def gtest_names(self, program):
        if program not in self._listed:
            out = subprocess.run([program, "--gtest_list_tests"], capture_output=True, text=True,
                                 timeout=60).stdout
            names, suite = [], ""
            for line in out.split("\n"):
                if not line.strip():
                    continue
                if not line.startswith(" "):
                    suite = line.split("#")[0].strip()
                else:
                    names.append(suite + line.split("#")[0].strip())
            self._listed[program] = names
        return self._listed[program]

    def host_path(self, named):
        if named == "build" or named.startswith("build/"):
            return os.path.join(self.build, named[len("build/"):])
        return os.path.join(self.root, named)

    def path_exists(self, named):
        at = self.host_path(named.rstrip("/") or named)
        # A module by its stem (src/host/PosixDrive: its .h and .cpp).
        if os.path.exists(at) or glob.glob(glob.escape(at) + ".*"):
            return True
        # Placeholders: <module>, NAME, VERSION, * for any name.
        pattern = re.sub(r"<[^>]*>", "*", at)
        pattern = re.sub(r"(?<![A-Za-z])(%s)(?![A-Za-z])" % "|".join(PLACEHOLDERS), "*", pattern)
        return bool(glob.glob(pattern))

    # The checks, each fault a line naming the doc and line.
    def check_paths(self, code):
        faults = []
        if code.text.startswith("link:"):
            target = code.text[len("link:"):]
            at = os.path.normpath(os.path.join(self.root, os.path.dirname(code.doc), target))
            if not os.path.exists(at):
                faults.append("%s: the link %s leads nowhere" % (code.where(), target))
            return faults
        for match in PATH.finditer(code.text):
            named = match.group(1).rstrip(".:")
            if "..." in named or any(
                    named == skip or named.startswith(skip + "/") for skip in NOT_LOOKED_FOR):
                continue
            if not self.path_exists(named):
                faults.append("%s: %s is neither in the tree nor in the build" %
                              (code.where(), named))
        return faults

    def check_ctest(self, code):
        words = _words(code.text)
        if not words or words[0] != "ctest":
            return []
        faults = []
        if "--preset" not in words and "--test-dir" not in words:
            faults.append("%s: `%s` finds no test from the root: give --preset default or "
                          "--test-dir build" % (code.where(), code.text.strip()))
        for i, word in enumerate(words[:-1]):
            if word in ("-R", "--tests-regex"):
                pattern = words[i + 1]
                if not any(re.search(pattern, name) for name in self.ctest_names()):
                    faults.append("%s: ctest -R '%s' matches no test" % (code.where(), pattern))
        return faults

    def check_gtest(self, code):
        words = _words(code.text)
        if not words or not re.match(r"^build/tests/test_\w+$", words[0]):
            return []
        program = self.host_path(words[0])
        if not os.access(program, os.X_OK):
            return ["%s: %s is not built" % (code.where(), words[0])]
        faults = []
        for word in words[1:]:
            if word.startswith("--gtest_filter="):
                pattern = word[len("--gtest_filter="):]
                if not any(gtest_matches(pattern, n) for n in self.gtest_names(program)):
                    faults.append("%s: --gtest_filter='%s' matches no test of %s" %
                                  (code.where(), pattern, words[0]))
        return faults

    def scratch_for(self, code, scratches):
        """The block's scratch folder, made with its first command."""
        key = (code.doc, code.block)
        if key not in scratches:
            folder = tempfile.TemporaryDirectory(prefix="tamo-docs-")
            for entry in os.listdir(self.root):
                if entry not in ("build", ".git"):
                    os.symlink(os.path.join(self.root, entry), os.path.join(folder.name, entry))
            os.symlink(self.build, os.path.join(folder.name, "build"))
            scratches[key] = folder
        return scratches[key].name

    def check_benchmark(self, code):
        words = _words(code.text)
        if not words or words[0] != "build/bench/tamo-bench":
            return []
        program = self.host_path(words[0])
        if not os.access(program, os.X_OK):
            return ["%s: %s is not built" % (code.where(), words[0])]
        faults = []
        for word in words[1:]:
            if word.startswith("--benchmark_filter="):
                pattern = word[len("--benchmark_filter="):]
                if program not in self._listed:
                    self._listed[program] = subprocess.run(
                        [program, "--benchmark_list_tests"], capture_output=True, text=True,
                        timeout=60).stdout.split()
                if not any(re.search(pattern, n) for n in self._listed[program]):
                    faults.append("%s: --benchmark_filter='%s' matches no benchmark" %
                                  (code.where(), pattern))
        return faults

    def run_example(self, code, scratches):
        if not code.runs or not code.text.strip() or code.text.lstrip().startswith("#"):
            return []
        command = code.text.strip()
        if NEVER_RUN.search(command):
            return ["%s: `%s` is marked to run, but installs, builds, starts a window or sets "
                    "a clock" % (code.where(), command)]
        expected = EXPECTED_STATUS.search(command)
        status = int(expected.group(1)) if expected else 0
        scratch = self.scratch_for(code, scratches)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_PICTURES_DIR")}
        env["HOME"] = env["XDG_STATE_HOME"] = scratch
        try:
            run = subprocess.run(["bash", "-c", command], cwd=scratch, env=env,
                                 capture_output=True, text=True, timeout=120)
        except subprocess.TimeoutExpired:
            return ["%s: `%s` did not end" % (code.where(), command)]
        if run.returncode != status:
            return ["%s: `%s` exits %d, not %d: %s" %
                    (code.where(), command, run.returncode, status, run.stderr.strip())]
        return []

    def check(self, docs):
        faults, commands, scratches = [], 0, {}
        try:
            for doc in docs:
                for code in doc_code(self.root, doc):
                    faults += (self.check_paths(code) + self.check_ctest(code) +
                               self.check_gtest(code) + self.check_benchmark(code) +
                               self.run_example(code, scratches))
                    commands += 1
        finally:
            for folder in scratches.values():
                folder.cleanup()
        return faults, commands
