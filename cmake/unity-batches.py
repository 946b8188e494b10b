#!/usr/bin/env python3
"""Groups a target's sources into batches, each compiled as one unit (cmake/QRVUnity.cmake).

    unity-batches.py --size N SOURCE...

Prints one batch a line, its files separated by ';': at most N files each, as few batches as the
files allow, filled evenly. What one file of a batch declares reaches the files after it, so:

- A file goes alone when it defines, undefines or sets anything for the preprocessor or uses a
  namespace for the rest of its unit.
- A file that includes, itself or through a header of ours, a header outside the language's own,
  the framework's and the test libraries' goes last in its batch: such a header may define macros
  with everyday names (X11's KeyPress and None, windows.h's min and max, the codecs' TRUE and
  GLOBAL) that would reach the files after it. A few system headers known to define none such are
  shared like the others.
- Two files share a batch only when neither declares a file-local name (in an anonymous
  namespace, static or const, or a type or alias outside any named namespace) that the other
  declares too or calls without qualification: in one unit such a name would clash or, worse,
  join the other file's overload resolution and be called in its place.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PREPROCESSOR = re.compile(r"^\s*#\s*(define|undef|pragma)\b|^using\s+namespace\b", re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
# Headers in angle brackets that a unit may share: the framework's, the test libraries', the
# language's (no extension) and system headers whose macros all have reserved or system names.
SHARED_HEADER = re.compile(r"^(juce_\w+/.*|gtest/.*|gmock/.*|benchmark/.*|[\w/]*\w"
                           r"|unistd\.h|pthread\.h|semaphore\.h|dlfcn\.h|dirent\.h|execinfo\.h"
                           r"|sys/\w+\.h|\w*intrin\.h|sanitizer/\w+\.h)$")
TYPE = re.compile(r"^(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(\w+)")
ALIAS = re.compile(r"^using\s+(\w+)\s*=")
# A declaration at the start of a line: the last unqualified name before '(', '=', '{', '[' or ';'.
DECLARATION = re.compile(r"^(?!return\b|typedef\b|friend\b|public\b|private\b|protected\b|case\b|default\b)"
                         r"[A-Za-z_][\w:<>,\s\*&]*?(?<![:\w])(\w+)\s*(?:\(|=|\{|\[|;)")
# Declarations with internal linkage wherever they are.
INTERNAL = re.compile(r"^(static|const|constexpr)\b")
CALL = re.compile(r"(?<![\w.:>])(\w+)\s*[(<]")
# Comments, string and character literals, in the order they appear, so that neither hides the other.
LITERAL = re.compile(r"//[^\n]*|/\*.*?\*/|R\"(\w*)\((?:.|\n)*?\)\1\"|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'",
                     re.S)
MACRO_LIKE = re.compile(r"^[A-Z0-9_]+$")

_headers_by_name = None
_header_is_private = {}


def headers_by_name():
    """Every header of the project by its file name."""
    global _headers_by_name
    if _headers_by_name is None:
        _headers_by_name = {}
        for folder, subfolders, files in os.walk(ROOT):
            subfolders[:] = [name for name in subfolders if not name.startswith((".", "build"))]
            for name in files:
                if name.endswith((".h", ".hpp")):
                    _headers_by_name.setdefault(name, []).append(os.path.join(folder, name))
    return _headers_by_name


def includes_private_header(path, text):
    """Whether the file, or a header of ours it includes, includes a header that units may not share."""
    for kind, name in INCLUDE.findall(text):
        if kind == "<":
            if not SHARED_HEADER.match(name):
                return True
            continue
        beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
        candidates = [beside] if os.path.isfile(beside) else headers_by_name().get(os.path.basename(name), [])
        for header in candidates:
            if header not in _header_is_private:
                _header_is_private[header] = False  # guards against include cycles
                with open(header, encoding="utf-8", errors="replace") as source:
                    _header_is_private[header] = includes_private_header(header, source.read())
            if _header_is_private[header]:
                return True
    return False


def scan(path):
    """Returns (where, declared names, called names) of one source file; where is "alone", "last" or
    "any"."""
    with open(path, encoding="utf-8", errors="replace") as source:
        text = source.read()
    if PREPROCESSOR.search(text):
        return "alone", set(), set()
    where = "last" if includes_private_header(path, text) else "any"
    text = LITERAL.sub(lambda match: "\n" * match.group(0).count("\n"), text)
    declared = set()
    # The blocks open at the start of a line, innermost last: "anonymous" or "named" namespaces,
    # or "other" (classes, functions, initialisers); and the statement read so far.
    blocks = []
    statement = ""
    for line in text.splitlines():
        if line.lstrip().startswith("#"):
            continue
        at_namespace_scope = all(kind != "other" for kind in blocks)
        if at_namespace_scope and line and not line[0].isspace():
            anonymous = "anonymous" in blocks
            match = TYPE.match(line) or ALIAS.match(line)
            if match and (anonymous or not blocks):
                declared.add(match.group(1))
            else:
                match = DECLARATION.match(line)
                if match and (anonymous or INTERNAL.match(line)):
                    declared.add(match.group(1))
        for character in line + "\n":
            if character == "{":
                head = statement.strip()
                if head == "namespace":
                    blocks.append("anonymous")
                elif re.fullmatch(r"(inline\s+)?namespace\s+[\w:]+", head):
                    blocks.append("named")
                else:
                    blocks.append("other")
                statement = ""
            elif character == "}":
                if blocks:
                    blocks.pop()
                statement = ""
            elif character == ";":
                statement = ""
            else:
                statement += character
    declared = {name for name in declared if not MACRO_LIKE.match(name)}
    called = set(CALL.findall(text))
    return where, declared, called


def batches(paths, size):
    scanned = [(path,) + scan(path) for path in paths]
    shared = sum(1 for entry in scanned if entry[1] != "alone")
    count = -(-shared // size)
    size = -(-shared // count) if count else size
    groups = []
    # Files that go last are placed after the others, each into a batch that has no last file yet.
    ordered = [entry for entry in scanned if entry[1] != "last"] + [entry for entry in scanned if entry[1] == "last"]
    for path, where, declared, called in ordered:
        if where == "alone":
            groups.append({"files": [path], "closed": True})
            continue
        for group in groups:
            # A file that goes last may make its batch one larger rather than open a batch alone.
            if group["closed"] or len(group["files"]) >= size + (where == "last"):
                continue
            if declared & (group["declared"] | group["called"]) or called & group["declared"]:
                continue
            break
        else:
            group = {"files": [], "closed": False, "declared": set(), "called": set()}
            groups.append(group)
        group["files"].append(path)
        group["declared"] |= declared
        group["called"] |= called
        group["closed"] = where == "last"
    return [group["files"] for group in groups]


def main():
    arguments = sys.argv[1:]
    if len(arguments) < 2 or arguments[0] != "--size":
        sys.exit(__doc__)
    size = max(1, int(arguments[1]))
    for group in batches(arguments[2:], size):
        print(";".join(group))


if __name__ == "__main__":
    main()
