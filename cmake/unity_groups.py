#!/usr/bin/env python3
"""Splits each target's C++ sources into unity groups whose sources can be
compiled as one translation unit.

    unity_groups.py <list> <output> <largest group> <include dir>...

Each line of <list> is "<target>\t<source>"; each line of the output is
"<target>\t<source>\t<group>" for the sources given a group (the others are
compiled on their own).

Compiled together, sources see each other's file-local names: what they
declare at the top level in an anonymous namespace or as static, their
constants, types, aliases, enumerators and macros. Two sources go into the
same group only when neither uses a word that the other declares so, which
keeps a name from being defined twice and a call from silently reaching
another file's helper. Sources that define functions of the same name (in
different namespaces) stay apart too, and so do sources whose
using-directives differ, and a source that reaches the Windows sockets
header and one that reaches the other Windows headers without it (the
sockets header must come before them; the include directories say where
the project's headers are). A source that defines a macro before an include, or
includes <initguid.h>, depends on what was included before it and stays on
its own; so does one that defines a program's entry point, which a static
library offers as a default that the linker takes only when the program has
none (grouped, it would come in with its group mates and clash).
"""
import collections
import re
import sys

from windows_sources import WINDOWS_HEADERS, IncludeScan

KEYWORDS = {
    "alignas", "alignof", "auto", "bool", "break", "case", "catch", "char", "class", "const",
    "constexpr", "const_cast", "continue", "decltype", "default", "delete", "do", "double",
    "dynamic_cast", "else", "enum", "explicit", "extern", "false", "final", "float", "for",
    "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept",
    "nullptr", "operator", "override", "private", "protected", "public", "register",
    "reinterpret_cast", "return", "short", "signed", "sizeof", "static", "static_assert",
    "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true",
    "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void",
    "volatile", "while",
}
TYPE_KEYS = {"class", "struct", "union", "enum"}

TOKEN = re.compile(r"[A-Za-z_]\w*|::|[{}()\[\];=<>,]|\S")
IDENT = re.compile(r"[A-Za-z_]\w*")
MACRO_CALL = re.compile(r"[A-Z_][A-Z0-9_]*$")
SOCKET_HEADERS = {"winsock2.h", "ws2tcpip.h"}


def strip(text):
    """The text without comments, string and character literals (each
    literal becomes the word STR), with continued lines joined."""
    text = text.replace("\\\r\n", "").replace("\\\n", "")
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            out.append(" ")
            i = n if j < 0 else j + 2
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            out.append(" STR ")
            i = n if end < 0 else end + len(m.group(1)) + 2
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(" ")  # a digit separator: 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" STR ")
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


# The definition (not a declaration) of an entry point.
ENTRY_POINT = re.compile(r"\b(?:w?WinMain|w?main|DllMain)\s*\([^;{}]*\)\s*\{")


class Source:
    def __init__(self, path, system_headers=frozenset()):
        self.path = path
        self.sockets = bool(system_headers & SOCKET_HEADERS)
        self.windows = bool(system_headers & WINDOWS_HEADERS)
        with open(path, encoding="utf-8", errors="replace") as f:
            text = strip(f.read())
        self.alone = False
        self.local = set()
        self.defined = set()
        self.usings = set()
        code = []
        seen_define = False
        for line in text.split("\n"):
            m = re.match(r"\s*#\s*(\w+)\s*(.*)", line)
            if not m:
                code.append(line)
                continue
            directive, rest = m.groups()
            if directive == "define":
                name = IDENT.match(rest)
                if name:
                    self.local.add(name.group(0))
                seen_define = True
            elif directive == "include":
                if seen_define or "initguid.h" in rest:
                    self.alone = True
        if ENTRY_POINT.search(text):
            self.alone = True
        tokens = TOKEN.findall("\n".join(code))
        self.words = {t for t in tokens if IDENT.fullmatch(t)} - KEYWORDS
        self._scan(tokens)

    def _scan(self, tokens):
        """Collects the file-local names declared at namespace scope."""
        anon_depth = 0        # how many anonymous namespaces enclose the head
        scopes = []           # True for a namespace (its inside is scanned)
        head = []
        i, n = 0, len(tokens)
        while i < n:
            t = tokens[i]
            if t == "{":
                kind = self._opening(head)
                if kind in ("anon", "named", "extern"):
                    scopes.append(kind)
                    anon_depth += kind == "anon"
                    head = []
                    i += 1
                    continue
                # A body or an initialiser: declare what the head names, then
                # skip to the matching brace.
                j, depth = i + 1, 1
                inner = []
                while j < n and depth:
                    if tokens[j] == "{":
                        depth += 1
                    elif tokens[j] == "}":
                        depth -= 1
                    if depth == 1:
                        inner.append(tokens[j])
                    j += 1
                self._declare(head, anon_depth > 0, body=inner)
                i = j
                # After a type's body or an initialiser the declaration goes
                # on to its ';'; after a function's body it has ended.
                if head and (head[0] in TYPE_KEYS or "=" in head or head[:2] in (["typedef", "struct"], ["typedef", "enum"])):
                    head = head + ["{}"]
                else:
                    head = []
                continue
            if t == "}":
                if scopes:
                    anon_depth -= scopes.pop() == "anon"
                head = []
            elif t == ";":
                self._declare(head, anon_depth > 0)
                head = []
            else:
                head.append(t)
            i += 1

    @staticmethod
    def _opening(head):
        if head == ["namespace"] or head == ["inline", "namespace"]:
            return "anon"
        if head and head[0] in ("namespace", "inline") and "namespace" in head and "=" not in head:
            return "named"
        if head[:2] == ["extern", "STR"]:
            return "extern"
        return "other"

    def _declare(self, head, in_anon, body=None):
        if not head:
            return
        # Leading template parameter lists and attributes.
        while head and head[0] == "template":
            depth, k = 0, 1
            while k < len(head):
                depth += head[k] == "<"
                depth -= head[k] == ">"
                k += 1
                if depth <= 0:
                    break
            head = head[k:]
        if not head:
            return
        first = head[0]
        if first in ("using",):
            if len(head) > 2 and head[1] != "namespace" and head[2] == "=":
                self.local.add(head[1])
            if len(head) > 2 and head[1] == "namespace":
                used = "".join(head[2:]).lstrip(":")
                if used not in ("std", "testing") and not used.startswith("std::"):
                    self.usings.add(used)
            return
        if first in ("friend", "static_assert", "extern"):
            return
        if MACRO_CALL.match(first) and len(head) > 1 and head[1] == "(":
            return  # a macro's use, such as a test's declaration
        if first == "typedef":
            names = [t for t in head if IDENT.fullmatch(t) and t not in KEYWORDS]
            if names:
                self.local.add(names[-1])
            self._enumerators(head, body)
            return
        for k, t in enumerate(head):
            if t in TYPE_KEYS:
                rest = [x for x in head[k + 1:k + 4] if x not in ("class", "struct")]
                named = rest and IDENT.fullmatch(rest[0]) and rest[0] not in KEYWORDS
                if named and not (len(rest) > 1 and rest[1] == "::") and (body is not None or "{}" in head):
                    self.local.add(rest[0])
                self._enumerators(head, body)
                if body is not None or "{}" not in head:
                    return
                break
        # A function or a variable: the name before the first '(' at depth 0,
        # or before '=', '[' or the end.
        name, qualified, function = None, False, False
        depth = 0
        for k, t in enumerate(head):
            if t in ("<", "(", "["):
                if t == "(" and depth == 0 and k > 0 and IDENT.fullmatch(head[k - 1]):
                    name, qualified, function = head[k - 1], k > 1 and head[k - 2] == "::", True
                    break
                if t == "[" and depth == 0 and k > 0 and IDENT.fullmatch(head[k - 1]):
                    name, qualified = head[k - 1], k > 1 and head[k - 2] == "::"
                    break
                depth += 1
            elif t in (">", ")", "]"):
                depth -= 1
            elif t == "=" and depth <= 0:
                if k > 0 and IDENT.fullmatch(head[k - 1]):
                    name, qualified = head[k - 1], k > 1 and head[k - 2] == "::"
                break
        else:
            idents = [t for t in head if IDENT.fullmatch(t)]
            if idents and head[-1] == idents[-1]:
                name = idents[-1]
                qualified = len(head) > 1 and head[-2] == "::"
        if not name or qualified or name in KEYWORDS or "operator" in head:
            return
        if function and body is not None:
            self.defined.add(name)
        static = "static" in head
        constant = not function and ("const" in head or "constexpr" in head)
        if in_anon or static or constant:
            self.local.add(name)

    def fits(self, other):
        """Whether the two sources can be compiled as one."""
        return (not (self.local & other.words) and not (other.local & self.words)
                # One name defined in two namespaces: a call that argument-
                # dependent lookup took to one may find both.
                and not (self.defined & other.defined)
                # A using-directive reaches the sources after it.
                and self.usings == other.usings
                # The Windows headers included first bring the older
                # sockets header, which the newer one then conflicts with.
                and not (self.sockets and other.windows and not other.sockets)
                and not (other.sockets and self.windows and not self.sockets))

    def _enumerators(self, head, body):
        if body is None or "enum" not in head:
            return
        expect = True
        for t in body:
            if expect and IDENT.fullmatch(t):
                self.local.add(t)
            expect = t == ","


def main():
    listing, output, largest = sys.argv[1], sys.argv[2], int(sys.argv[3])
    scan = IncludeScan(sys.argv[4:])
    targets = collections.OrderedDict()
    with open(listing) as f:
        for line in f:
            if line.strip():
                target, path = line.rstrip("\n").split("\t")
                targets.setdefault(target, []).append(path)
    sources = {}
    lines = []
    for target, paths in targets.items():
        groups = []
        for path in sorted(set(paths)):
            if path not in sources:
                sources[path] = Source(path, scan.system_headers(path))
            s = sources[path]
            if s.alone:
                continue
            for group in groups:
                if len(group) < largest and all(s.fits(o) for o in group):
                    group.append(s)
                    break
            else:
                groups.append([s])
        for number, group in enumerate(groups):
            if len(group) < 2:
                continue
            for s in group:
                lines.append("%s\t%s\t%s_%d\n" % (target, s.path, target, number))
    with open(output, "w") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
