#!/usr/bin/python3
"""Sweep of bad inputs: every numeric and word value of an example's case file
set in turn to each of a fixed list of bad values, the program run on each
mutant, and the outcome classified.

usage: bench/sweep_inputs.py [options] [CASE_DIR ...]

  CASE_DIR        example folders holding Data/Input/Solver.json or
                  Data/Input/Solver.dat (default: every folder of cases/)

options:
  --binary PATH   the program (default build/fimres, the Release build)
  -j, --jobs N    runs at a time (default 3)
  --timeout SEC   wall-clock limit of one run (default 60)
  --report DAYS   the first report time of the shortened case (default 1)
  --values LIST   comma-separated subset of the bad values, by label
                  (1e31,-1e31,0,-1,true,"x",[],2147483647,4294967296,1e10)
  --only REGEX    only the leaves whose path matches
  --out DIR       work folders and the results (default bench/runs/sweep)
  --keep          keep the work folder of every mutant (default: only the
                  ones whose outcome is a fault)
  --table FILE    also write the Markdown table to FILE
  --reclassify    classify the kept runs of an earlier sweep in --out again
                  (after a change of the documented ranges or of the rules)

What it does, per example:
  - the report times are cut to [0, DAYS] (wellcons.timeimp, or the TIME
    records of a keyword file past the first), so every run stops at its
    first report; the unchanged shortened case must complete (exit 0);
  - the leaves: every number and every text of the JSON document; of a list
    longer than three elements only the first. In a keyword file: every
    number of a record line (of a table of rows only the first row, of a
    line of more than three numbers only the first) and the word after a
    record's keyword;
  - each leaf is set in turn to 1e31, -1e31, 0, -1, true, "x" and [] (in a
    keyword file the tokens 1e31, -1e31, 0, -1, true, x and []); a value
    equal to the original is skipped;
  - a whole-number leaf (a JSON integer; in a keyword file a token of digits
    alone) is also set to the limits of a count's type: 2147483647 (the
    largest int), 4294967296 (2^32, past every 32-bit type) and 1e10;
  - each mutant runs in a copy of the case folder with its standard input
    closed, its output kept in run.log.

Outcomes (the "class" column):
  ok-ran        exit 0, the value within its documented range (or a type the
                key documents as accepted, or a word its key gives a meaning,
                taken with a warning)
  ok-refused    exit 1, a fault line names the key
  ok-stopped    exit 2 with its reason, the value within its documented range
  F-unnamed     exit 1 without a line naming the key
  F-stopped     exit 2 on a value outside its documented range: a missing check
  F-nan         a NaN or infinity met: in the result files of a completed
                run, or in the log of a stopped one (a non-finite solve)
  F-hang        killed at the time limit
  F-crash       a signal, another exit status, an internal error, an array
                bound message or a sanitizer's "runtime error:" (an integer
                overflow, with --binary build-sanitize/fimres)
  F-range       exit 0 with a value outside its documented range
  ?-range       exit 0 or 2 on a number whose range the reference does not state,
                or exit 0 on a key the case's form does not read (a "value" the
                reference reads for "KVAR" only, in a "CONS" object)

The documented range of a key comes from docs/case-reference.md: its row's
"Value" column (a number, a name, a list) and the bounds its "Accepted" text
states ("> 0", "≥ 1", "0 < ... ≤ 1", "[0, 1]", a fraction's [0, 1], a list
of quoted names), and, for a number whose range is stated, the user guide's rule ("Exit status")
that every checked number is at most 1e30 in magnitude.
A type the row does not name (true for a number, a number for a name, [] for
either) lies outside it.
"""

import argparse
import concurrent.futures
import copy
import json
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

BAD_VALUES = [
    ("1e31", 1e31),
    ("-1e31", -1e31),
    ("0", 0),
    ("-1", -1),
    ("true", True),
    ('"x"', "x"),
    ("[]", []),
]
# Set only where the original is a whole number: the limits of a count's type.
LIMIT_VALUES = [
    ("2147483647", 2147483647),
    ("4294967296", 4294967296),
    ("1e10", 1e10),
]
KEYWORD_TOKENS = {"1e31": "1e31", "-1e31": "-1e31", "0": "0", "-1": "-1", "true": "true",
                  '"x"': "x", "[]": "[]", "2147483647": "2147483647",
                  "4294967296": "4294967296", "1e10": "1e10"}
LIMIT_LABELS = {label for label, _ in LIMIT_VALUES}
LARGEST_CASE_VALUE = 1e30


# ---- The documented ranges ---------------------------------------------------

class Documented:
    """What docs/case-reference.md says a key accepts."""

    def __init__(self, kind, words=None, low=None, low_open=False, high=None, high_open=False,
                 text=""):
        self.kind = kind  # "number", "name", "text", "logical", "other"
        self.words = words or []
        self.any_word = False  # "; any other word: ...": every word has a meaning
        self.low, self.low_open, self.high, self.high_open = low, low_open, high, high_open
        self.text = text
        self.integer = False  # "integer" or "array of integers": a 32-bit int

    def holds(self, value):
        """True, False, or None when the reference does not say."""
        if isinstance(value, bool):
            return self.kind == "logical"
        if isinstance(value, list):
            return False
        if isinstance(value, str):
            if self.kind == "name":
                if self.any_word:
                    return True
                return value in self.words if self.words else None
            if self.kind == "text":
                return True
            return False
        # a number
        if self.kind not in ("number",):
            return False
        if self.integer and (value != int(value) or not -2**31 <= value < 2**31):
            return False  # beyond the type: no integer the program keeps
        if self.low is None and self.high is None:
            return None  # not even the 1e30 bound: the reference states no check
        if abs(value) > LARGEST_CASE_VALUE:
            return False
        if self.low is not None and (value <= self.low if self.low_open else value < self.low):
            return False
        if self.high is not None and (value >= self.high if self.high_open else value > self.high):
            return False
        return True


def _number(text):
    return float(text.replace("−", "-"))


def parse_bounds(accepted):
    """Bounds stated in an "Accepted" text: (low, low_open, high, high_open)."""
    t = accepted.replace("−", "-")
    m = re.search(r"\(\s*(-?[\d.]+)\s*,\s*(-?[\d.]+)\s*\]", t)
    if m:
        return _number(m.group(1)), True, _number(m.group(2)), False
    m = re.search(r"\[\s*(-?[\d.]+)\s*,\s*(-?[\d.]+)\s*\]", t)
    if m:
        return _number(m.group(1)), False, _number(m.group(2)), False
    m = re.search(r"(-?[\d.]+)\s*(<|≤)\s*[^<≤]*?(<|≤)\s*(-?[\d.]+)", t)
    if m:
        return _number(m.group(1)), m.group(2) == "<", _number(m.group(4)), m.group(3) == "<"
    m = re.search(r"(?<![\w.])(-?\d+(?:\.\d+)?)\s*(<|≤)\s*\w+\s*(<|≤)", t)
    if m:  # an upper bound that is another key
        return _number(m.group(1)), m.group(2) == "<", None, False
    low = low_open = high = high_open = None
    m = re.search(r"(?<![<>≤≥\w])(>|≥)\s*(-?\d+(?:\.\d+)?)(?![\w.`])", t)
    if m:
        low, low_open = _number(m.group(2)), m.group(1) == ">"
    m = re.search(r"(?<![<>≤≥\w])(<|≤)\s*(-?\d+(?:\.\d+)?)(?![\w.`])", t)
    if m:
        high, high_open = _number(m.group(2)), m.group(1) == "<"
    if low is None and high is None:
        return None
    return low, bool(low_open), high, bool(high_open)


def read_reference(path):
    """Key pattern (a regex over leaf paths without list indices) -> Documented."""
    rows = {}
    heads = None
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        if not line.startswith("|"):
            heads = None
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if heads is None:
            heads = [c.lower() for c in cells]
            continue
        if all(set(c) <= set("-: ") for c in cells):
            continue
        keys = re.findall(r"`([a-zA-Z_][\w.<>()]*)`", cells[0])
        if not keys:
            continue
        value = unit = accepted = meaning = required = ""
        for head, cell in zip(heads, cells):
            if head.startswith("value"):
                value = cell
            elif head.startswith("unit"):
                unit = cell
            elif head.startswith("accepted") or head == "range":
                accepted = cell
            elif head.startswith("meaning"):
                meaning = cell
            elif head.startswith("required"):
                required = cell
        accepted = accepted or meaning or (cells[-1] if len(cells) > 1 else "")
        v = value.lower()
        if "name" in v:
            kind = "name"
        elif v.startswith("text") or "array of texts" in v:
            kind = "text"
        elif "logical" in v:
            kind = "logical"
        elif v.startswith(("number", "integer", "array")) or "array of numbers" in v:
            kind = "number"
        else:
            kind = "other"
        words = re.findall(r'"([A-Z0-9_][A-Za-z0-9_]*)"', accepted) if kind == "name" else []
        any_word = kind == "name" and "any other" in accepted
        if any_word:
            words = []  # every word is taken, another one with a warning
        bounds = None
        if kind in ("number", "other"):
            # A range stated case by case ("> 0 for "BHFP"; ≥ 0 for a rate;
            # finite for "SHUT"") holds the loosest of its cases.
            for part in accepted.split(";"):
                b = parse_bounds(part)
                if b is None and kind == "number" and part.strip().startswith("finite"):
                    # any finite number below the bound every checked number keeps
                    b = (-LARGEST_CASE_VALUE, True, LARGEST_CASE_VALUE, True)
                if b is None:
                    continue
                if bounds is None:
                    bounds = b
                    continue
                low, low_open, high, high_open = bounds
                if b[0] is None or (low is not None and (b[0] < low or (b[0] == low and not b[1]))):
                    low, low_open = b[0], b[1]
                if b[2] is None or (high is not None and (b[2] > high or (b[2] == high and not b[3]))):
                    high, high_open = b[2], b[3]
                bounds = (low, low_open, high, high_open)
        if bounds is None and unit == "fraction":
            bounds = (0.0, False, 1.0, False)
        doc = Documented(kind, words, text=accepted)
        doc.any_word = any_word
        doc.integer = v.startswith("integer") or "array of integers" in v
        # "read for "KVAR" only": the forms (the enclosing object's type) that read the key
        m = re.match(r'read for ((?:"[A-Z0-9_]+"(?:, | or )?)+)', required)
        doc.read_for = re.findall(r'"([A-Z0-9_]+)"', m.group(1)) if m else []
        if bounds:
            doc.low, doc.low_open, doc.high, doc.high_open = bounds
        for key in keys:
            if "." not in key:
                continue
            pattern = re.escape(key).replace(re.escape("<n>"), r"[^.]+").replace(
                re.escape("(n)"), "")
            rows.setdefault(pattern, doc)
    return rows


def documented(reference, path_without_indices):
    """The row of a leaf: its own row, or the nearest enclosing key's (the
    block-data object of a `.value` list); bounds come from the nearest row
    that states any."""
    rows = []
    p = path_without_indices
    while p:
        for pattern, doc in reference.items():
            if re.fullmatch(pattern, p):
                rows.append(doc)
                break
        if "." not in p:
            break
        p = p.rsplit(".", 1)[0]
    if not rows:
        return None
    kinds = [d for d in rows if d.kind != "other"]
    if not kinds:
        return None
    doc = copy.copy(kinds[0])
    doc.read_for = rows[0].read_for if hasattr(rows[0], "read_for") else []
    if doc.kind == "number" and doc.low is None and doc.high is None:
        for d in rows[1:]:
            if d.low is not None or d.high is not None:
                doc.low, doc.low_open, doc.high, doc.high_open = d.low, d.low_open, d.high, \
                    d.high_open
                break
    return doc


# ---- Naming the key ------------------------------------------------------------

GENERIC = {"value", "type", "well", "perf", "comp", "sche"}


def _has_word(text, word):
    return re.search(r"(?<![A-Za-z0-9_])" + re.escape(word) + r"(?![A-Za-z0-9_])", text) is not None


def names_key(output, key):
    """Whether the output names `key` (dotted, list elements "(n)"): its path,
    its last member when that member says which value is meant, or the last
    two members."""
    text = re.sub(r"\[\s*(\d+)\s*\]", r"(\1)", output)
    key_plain = re.sub(r"\(\d+\)$", "", key)
    for k in (key, key_plain):
        if k in text:
            return True
    parts = key_plain.split(".")
    last = re.sub(r"\(\d+\)", "", parts[-1])
    if len(last) >= 3 and not last.isdigit() and last not in GENERIC:
        if _has_word(text.upper(), last.upper()):
            return True
    if last == "value" and len(parts) >= 3:
        # the list of a block-data object is named by the object
        parent = re.sub(r"\(\d+\)", "", ".".join(parts[:-1]))
        if re.search(re.escape(parent) + r"(?![\w.])", text):
            return True
    if len(parts) >= 2:
        tail = parts[-2] + "." + parts[-1]
        if tail in text or re.sub(r"\(\d+\)", "", tail) in text:
            return True
    return False


# ---- The leaves ----------------------------------------------------------------

def json_leaves(doc):
    """(path, pointer) of every number and text of the document; of a list
    longer than three elements only the first."""
    out = []

    def walk(v, path, pointer):
        if isinstance(v, dict):
            for k, x in v.items():
                walk(x, f"{path}.{k}" if path else k, pointer + [k])
        elif isinstance(v, list):
            indices = range(len(v)) if len(v) <= 3 else [0]
            for e in indices:
                walk(v[e], f"{path}({e + 1})", pointer + [e])
        elif isinstance(v, bool):
            return
        elif isinstance(v, (int, float, str)):
            out.append((path, pointer))

    walk(doc, "", [])
    return out


def get_at(doc, pointer):
    for p in pointer:
        doc = doc[p]
    return doc


def set_at(doc, pointer, value):
    for p in pointer[:-1]:
        doc = doc[p]
    doc[pointer[-1]] = value


NUMBER = re.compile(r"^[-+]?(\d+\.?\d*|\.\d+)([eEdD][-+]?\d+)?$")
WORD = re.compile(r"^[A-Z][A-Z0-9_]*$")


def keyword_sections(lines):
    """Index of the first line of each section: a line holding one upper-case
    word at its start (INITIALSET, RESERVOIR, ...)."""
    names = {"INITIALSET", "RESERVOIR", "NUMCONT", "PVTMODEL", "ROCKFLUID", "INITCOND",
             "WELLCONS", "THERMAL", "SPECIES", "COM", "WELLCONSBASE", "PVTINJECTION"}
    return [i for i, line in enumerate(lines) if line.split()[:1] and line.split()[0] in names]


def keyword_leaves(lines):
    """(label, line index, token index) of the tokens of a keyword file the
    sweep changes. The label names the line and the token's place on it
    ("RESERVOIR.GRID[line 17, word 2]"): the tokens of one line are
    separate mutants, each with a work folder of its own."""
    out = []
    sections = keyword_sections(lines)
    if not sections:
        return out

    def leaf(n, t_index):
        return (f"{section}.{last_key}[line {n + 1}, word {t_index + 1}]", n, t_index)

    section = ""
    last_key = ""
    in_table = False
    for n in range(sections[0], len(lines)):
        tokens = lines[n].split()
        if not tokens:
            in_table = False
            continue
        if n in sections:
            section = tokens[0]
            in_table = False
            continue
        numbers = [t for t in tokens if NUMBER.match(t)]
        if NUMBER.match(tokens[0]):
            # a data line: the values of the last record, or a table row
            if in_table:
                continue
            in_table = True
            count = 0
            for t_index, t in enumerate(tokens):
                if not NUMBER.match(t):
                    break
                if count == 0 or len(numbers) <= 3:
                    out.append(leaf(n, t_index))
                count += 1
            continue
        in_table = False
        if len(tokens) > 2 and all(WORD.match(t) for t in tokens):
            continue  # the column heads of a table
        last_key = tokens[0]
        if last_key == "END":
            continue
        for t_index in range(1, len(tokens)):
            t = tokens[t_index]
            if NUMBER.match(t):
                out.append(leaf(n, t_index))
                if len(numbers) > 3:
                    break
            elif t_index == 1 and WORD.match(t):
                out.append(leaf(n, t_index))
            else:
                break
    return out


# ---- The examples ----------------------------------------------------------------

class Example:
    def __init__(self, folder, report_days):
        self.folder = Path(folder).resolve()
        self.name = self.folder.name
        self.json_file = self.folder / "Data/Input/Solver.json"
        self.keyword_file = self.folder / "Data/Input/Solver.dat"
        self.is_json = self.json_file.exists()
        if self.is_json:
            with open(self.json_file, encoding="utf-8") as f:
                self.doc = json.load(f)
            times = self.doc["wellcons"]["timeimp"]
            self.doc["wellcons"]["timeimp"] = [times[0], min(report_days, times[1])]
        else:
            self.lines = self.keyword_file.read_text(encoding="utf-8").splitlines()
            self.lines = shorten_keyword_times(self.lines, report_days)

    def mutants(self, values, only):
        out = []
        if self.is_json:
            for path, pointer in json_leaves(self.doc):
                if only and not re.search(only, path):
                    continue
                original = get_at(self.doc, pointer)
                whole = isinstance(original, int) and not isinstance(original, bool)
                for label, value in values:
                    if type(value) is type(original) and value == original:
                        continue
                    if label in LIMIT_LABELS and not whole:
                        continue
                    doc = copy.deepcopy(self.doc)
                    set_at(doc, pointer, copy.deepcopy(value))
                    out.append(Mutant(self, path, original, label, value,
                                      json.dumps(doc, indent=1)))
        else:
            for label_path, n, t_index in keyword_leaves(self.lines):
                if only and not re.search(only, label_path):
                    continue
                tokens = self.lines[n].split()
                original = tokens[t_index]
                whole = re.fullmatch(r"[-+]?\d+", original) is not None
                for label, value in values:
                    token = KEYWORD_TOKENS[label]
                    if token == original:
                        continue
                    if label in LIMIT_LABELS and not whole:
                        continue
                    tokens2 = list(tokens)
                    tokens2[t_index] = token
                    lines = list(self.lines)
                    lines[n] = " ".join(tokens2)
                    out.append(Mutant(self, label_path, original, label, value,
                                      "\n".join(lines) + "\n", keyword_token=original))
        return out


def shorten_keyword_times(lines, report_days):
    """Cuts the TIME records of the WELLCONS section after the first to one
    record at `report_days`."""
    out = []
    seen = 0
    in_wells = False
    for line in lines:
        tokens = line.split()
        if tokens[:1] == ["WELLCONS"]:
            in_wells = True
        if in_wells and tokens[:1] == ["TIME"] and len(tokens) >= 2:
            seen += 1
            if seen == 2:
                out.append(f"TIME      {report_days}")
                continue
            if seen > 2:
                continue
        out.append(line)
    return out


class Mutant:
    def __init__(self, example, path, original, label, value, text, keyword_token=None):
        self.example = example
        self.path = path
        self.original = original
        self.label = label
        self.value = value
        self.text = text
        self.keyword_token = keyword_token

    @property
    def key(self):
        return self.path

    def case_file(self):
        return "Solver.json" if self.example.is_json else "Solver.dat"


# ---- Running -------------------------------------------------------------------

def run_in(folder, binary, timeout):
    """(status or None on timeout, signal, seconds, output)."""
    # One process, started without mpirun: Open MPI's singleton start then
    # needs no daemon of its own, which halves the time of a short run.
    # Isolated singletons all take the same job family, so runs at the same
    # time would share (and race for) one session folder: each run gets a
    # temporary folder of its own, short enough for the sockets made in it.
    session = tempfile.mkdtemp(prefix="sweep-")
    env = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1",
               OMPI_MCA_ess_singleton_isolated="1", TMPDIR=session,
               OMPI_MCA_orte_tmpdir_base=session)
    try:
        return run_with(folder, binary, timeout, env)
    finally:
        shutil.rmtree(session, ignore_errors=True)


def run_with(folder, binary, timeout, env):
    start = time.monotonic()
    with open(folder / "run.log", "w") as log:
        proc = subprocess.Popen([str(binary)], cwd=folder, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT, env=env, start_new_session=True)
        try:
            raw = proc.wait(timeout=timeout)
            timed_out = False
        except subprocess.TimeoutExpired:
            timed_out = True
            raw = None
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        if timed_out:
            proc.wait()
    seconds = time.monotonic() - start
    output = (folder / "run.log").read_text(errors="replace")
    if timed_out:
        return None, 0, seconds, output
    if raw < 0:
        return None, -raw, seconds, output
    return raw, 0, seconds, output


def prepare(example, work, text, file_name):
    if work.exists():
        shutil.rmtree(work)
    shutil.copytree(example.folder, work, ignore=shutil.ignore_patterns("Results", "runs"))
    (work / "Data/Results").mkdir(parents=True, exist_ok=True)
    (work / "Data/Input" / file_name).write_text(text)


NON_FINITE = {"NaN", "nan", "-nan", "+nan", "Inf", "-Inf", "+Inf", "Infinity", "-Infinity",
              "+Infinity", "inf", "-inf", "+inf"}


def results_with_non_finite(results):
    found = []
    if not results.exists():
        return found
    for entry in sorted(results.iterdir()):
        if not entry.is_file():
            continue
        text = entry.read_text(errors="replace")
        if entry.suffix == ".json":
            if "null" in text:
                found.append(entry.name)
            continue
        for line in text.splitlines():
            words = [w.strip(",[]") for w in line.split()]
            if any(w in NON_FINITE for w in words) and any(NUMBER.match(w) for w in words):
                found.append(entry.name)
                break
    return found


def log_met_nan(output):
    return re.search(r"\bNaN\b|\bnan\b|not a number|not finite|DIVERGED_NANORINF|\binf\b",
                     output) is not None


def reason_line(m, status, output):
    """The line that says why the run ended: the first naming the key, the
    step-cut reason of a stopped run, or the last line written."""
    lines = [l.strip() for l in output.splitlines() if l.strip()]
    lines = [l for l in lines if l not in ("0",) and not l.startswith("\a") and
             set(l) != {"="} and not l.startswith("==")]
    if status == 1:
        for l in lines:
            if names_key(l, m.path) or keyword_named(m, l):
                return l[:200]
    if status == 2:
        for l in lines:
            if "Cut because" in l or "not built" in l or "stopped" in l:
                return l[:200]
    return lines[-1][:200] if lines else ""


def unused(m, doc):
    """True when the key is read only for forms its enclosing object does not
    take ("value" of a "CONS" flow-unit object, read for "KVAR" only)."""
    if not doc or not getattr(doc, "read_for", None) or getattr(m.example, "doc", None) is None:
        return False
    parts = re.sub(r"\(\d+\)", "", m.path).split(".")
    for cut in range(len(parts) - 1, 0, -1):
        node = m.example.doc
        try:
            for p in parts[:cut]:
                node = node[p]
        except (KeyError, TypeError):
            return False
        if isinstance(node, dict) and isinstance(node.get("type"), str):
            return node["type"].strip() not in doc.read_for
    return False


def classify(m, status, sig, output, work, reference):
    doc = documented(reference, re.sub(r"\(\d+\)", "", m.path)) if m.example.is_json else None
    in_range = doc.holds(m.value) if doc else None
    if status == 0 and in_range is False and unused(m, doc):
        in_range = None  # a value of a form the case does not use: not read
    if not m.example.is_json:
        # Keyword files: a word where a number stands, or any change of a
        # word, lies outside the record's values; a number's own range is
        # not looked up (the reference describes the JSON keys).
        number = isinstance(m.value, (int, float)) and not isinstance(m.value, bool)
        if not NUMBER.match(m.original) or not number or abs(m.value) > LARGEST_CASE_VALUE:
            in_range = False
        else:
            in_range = None
    if status in (0, 2) and taken_with_warning(m, output):
        in_range = True  # a word the key gives a meaning (DECISIONS 45)
    # "runtime error:" is the sanitizers' report (--binary build-sanitize/fimres).
    internal = re.search(
        r"Internal error|outside bounds|terminate called|Segmentation|runtime error:", output)
    if status is None and sig == 0:
        return "F-hang"
    if sig != 0 or internal or status not in (0, 1, 2):
        return "F-crash"
    if status == 1:
        return "ok-refused" if names_key(output, m.path) or keyword_named(m, output) \
            else "F-unnamed"
    if status == 2:
        if log_met_nan(output):
            return "F-nan"
        if in_range is False:
            return "F-stopped"
        return "ok-stopped" if in_range else "?-range"
    # completed
    if results_with_non_finite(work / "Data/Results"):
        return "F-nan"
    if in_range is False:
        return "F-range"
    return "ok-ran" if in_range else "?-range"


def taken_with_warning(m, output):
    """A word read with the meaning its key gives every other word: one
    warning line quotes it and says what it is taken as."""
    # In a keyword file every token is a word where a word stands ("true", "0").
    word = m.value if isinstance(m.value, str) else \
        (None if m.example.is_json else KEYWORD_TOKENS.get(m.label))
    if word is None:
        return False
    quoted = '"' + word + '"'
    return any(("Warning:" in l or ": warning:" in l) and quoted in l and "taken as" in l
               for l in output.splitlines())


def keyword_named(m, output):
    """A keyword file's fault is named by its record keyword or its line."""
    if m.example.is_json:
        return False
    record = m.path.split(".")[1].split("[")[0]
    line = re.search(r"line (\d+)", m.path).group(1)
    return _has_word(output, record) or _has_word(output, "line " + line)


def run_mutant(m, binary, timeout, out_dir, keep, reference):
    safe = re.sub(r"[^A-Za-z0-9_.()-]", "_", f"{m.path}={m.label}")
    work = out_dir / m.example.name / safe
    prepare(m.example, work, m.text, m.case_file())
    status, sig, seconds, output = run_in(work, binary, timeout)
    cls = classify(m, status, sig, output, work, reference)
    result = {
        "example": m.example.name, "key": m.path, "original": m.original, "value": m.label,
        "class": cls, "status": status, "signal": sig, "seconds": round(seconds, 2),
        "message": reason_line(m, status, output), "folder": str(work),
    }
    if not keep and cls.startswith("ok"):
        shutil.rmtree(work, ignore_errors=True)
    return result


# ---- The table -----------------------------------------------------------------

CLASSES = ["ok-ran", "ok-refused", "ok-stopped", "?-range", "F-unnamed", "F-stopped", "F-nan",
           "F-hang", "F-crash", "F-range"]


def table(results):
    by_example = {}
    for r in results:
        by_example.setdefault(r["example"], []).append(r)
    lines = ["| example | mutants | " + " | ".join(CLASSES) + " |",
             "|---|---:|" + "---:|" * len(CLASSES)]
    totals = {c: 0 for c in CLASSES}
    for name in sorted(by_example):
        rows = by_example[name]
        counts = {c: sum(1 for r in rows if r["class"] == c) for c in CLASSES}
        for c in CLASSES:
            totals[c] += counts[c]
        lines.append(f"| {name} | {len(rows)} | " + " | ".join(str(counts[c]) for c in CLASSES) +
                     " |")
    lines.append(f"| all | {len(results)} | " + " | ".join(str(totals[c]) for c in CLASSES) +
                 " |")
    return "\n".join(lines)


def faults(results):
    out = []
    for r in sorted(results, key=lambda r: (r["example"], r["class"], r["key"], r["value"])):
        if r["class"].startswith("ok"):
            continue
        out.append(f"{r['example']}\t{r['class']}\t{r['key']}\t{r['value']}\t"
                   f"exit {r['status']}\t{r['message']}")
    return out


def write_outputs(results, out_dir, table_file):
    with open(out_dir / "results.jsonl", "w") as f:
        for r in sorted(results, key=lambda r: (r["example"], r["key"], r["value"])):
            f.write(json.dumps(r) + "\n")
    text = table(results)
    (out_dir / "faults.tsv").write_text("\n".join(faults(results)) + "\n")
    print(text)
    print(f"faults listed in {out_dir / 'faults.tsv'}; every run in {out_dir / 'results.jsonl'}")
    if table_file:
        Path(table_file).write_text(text + "\n")


def reclassify(out_dir, reference, table_file):
    """Classifies the kept runs of an earlier sweep again (after a change of
    the classification), from their run.log and results."""
    values = dict(BAD_VALUES + LIMIT_VALUES)
    results = [json.loads(l) for l in (out_dir / "results.jsonl").read_text().splitlines() if l]
    for r in results:
        work = Path(r["folder"])
        if r["class"].startswith("ok") or not (work / "run.log").exists():
            continue

        class Stub:
            pass

        m = Stub()
        m.example = Stub()
        m.example.is_json = (work / "Data/Input/Solver.json").exists()
        source = ROOT / "cases" / r["example"] / "Data/Input/Solver.json"
        m.example.doc = json.loads(source.read_text()) if source.exists() else None
        m.path, m.value, m.original = r["key"], values[r["value"]], r["original"]
        output = (work / "run.log").read_text(errors="replace")
        r["class"] = classify(m, r["status"], r["signal"], output, work, reference)
        r["message"] = reason_line(m, r["status"], output)
    write_outputs(results, out_dir, table_file)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("cases", nargs="*")
    parser.add_argument("--binary", default=str(ROOT / "build/fimres"))
    parser.add_argument("-j", "--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--report", type=float, default=1.0)
    parser.add_argument("--values", default="")
    parser.add_argument("--only", default="")
    parser.add_argument("--out", default=str(ROOT / "bench/runs/sweep"))
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--table", default="")
    parser.add_argument("--reclassify", action="store_true")
    args = parser.parse_args()
    if args.reclassify:
        reclassify(Path(args.out).resolve(), read_reference(ROOT / "docs/case-reference.md"),
                   args.table)
        return

    binary = Path(args.binary).resolve()
    if not binary.exists():
        sys.exit(f"sweep_inputs: no program at {binary} (scripts/build --target fimres)")
    folders = args.cases or sorted(str(p) for p in (ROOT / "cases").iterdir() if p.is_dir())
    values = BAD_VALUES + LIMIT_VALUES
    if args.values:
        wanted = args.values.split(",")
        values = [v for v in BAD_VALUES + LIMIT_VALUES if v[0] in wanted]
    reference = read_reference(ROOT / "docs/case-reference.md")
    out_dir = Path(args.out).resolve()
    out_dir.mkdir(parents=True, exist_ok=True)

    examples = [Example(f, args.report) for f in folders]
    # The unchanged shortened cases must complete.
    for ex in examples:
        work = out_dir / ex.name / "unchanged"
        text = json.dumps(ex.doc, indent=1) if ex.is_json else "\n".join(ex.lines) + "\n"
        prepare(ex, work, text, "Solver.json" if ex.is_json else "Solver.dat")
        status, sig, seconds, output = run_in(work, binary, args.timeout)
        print(f"{ex.name}: unchanged case exit {status} in {seconds:.1f} s", flush=True)
        if status != 0:
            sys.exit(f"sweep_inputs: the unchanged {ex.name} does not complete; see {work}")

    mutants = [m for ex in examples for m in ex.mutants(values, args.only)]
    print(f"{len(mutants)} mutants, {args.jobs} at a time", flush=True)
    results = []
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run_mutant, m, binary, args.timeout, out_dir, args.keep, reference)
                   for m in mutants]
        for n, f in enumerate(concurrent.futures.as_completed(futures), 1):
            r = f.result()
            results.append(r)
            if not r["class"].startswith("ok"):
                print(f"[{n}/{len(mutants)}] {r['example']} {r['key']} = {r['value']}: "
                      f"{r['class']} ({r['message']})", flush=True)
            elif n % 100 == 0:
                print(f"[{n}/{len(mutants)}] {time.monotonic() - started:.0f} s", flush=True)

    write_outputs(results, out_dir, args.table)


if __name__ == "__main__":
    main()
