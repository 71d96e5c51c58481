#!/usr/bin/env python3
"""Checks which pairs of sources the unity grouping lets share a
translation unit (cmake/unity_groups.py)."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import unity_groups  # noqa: E402


def source(directory, name, text, system_headers=frozenset()):
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write(textwrap.dedent(text))
    return unity_groups.Source(path, frozenset(system_headers))


class PairsTest(unittest.TestCase):
    # (what, first source, second source, may they share a unit)
    CASES = [
        ("a helper in an anonymous namespace, called by the other file",
         "namespace {\nint Helper(int x) { return x; }\n}\n",
         "int Helper(long);\nint Use() { return Helper(1); }\n", False),
        ("a static helper of the same name in both",
         "static void Trim(char* p) { (void)p; }\n",
         "static void Trim(char* p) { *p = 0; }\n", False),
        ("a constant of the same name in both",
         "const int kTemplate = 700;\n",
         "constexpr unsigned kTemplate = 701;\n", False),
        ("a type defined in both",
         "namespace {\nclass Fixture {};\n}\n",
         "struct Fixture { int n; };\n", False),
        ("an enumerator the other file uses",
         "enum { kFirst, kSecond = 4 };\n",
         "int Second() { return kSecond; }\n", False),
        ("a macro the other file uses",
         "#include <string>\n#define S(x) #x\n",
         "int S = 1;\n", False),
        ("one function name defined in two namespaces",
         "namespace A { int Magnitude(const float* p) { return p != nullptr; } }\n",
         "int Magnitude(const float* p) { return p == nullptr; }\n", False),
        ("a using-directive only one of them has",
         "using namespace Zel::Dsp;\nint F() { return 1; }\n",
         "int G() { return 2; }\n", False),
        ("the same using-directive in both",
         "using namespace Zel::Dsp;\nint F() { return 1; }\n",
         "using namespace ::Zel::Dsp;\nint G() { return 2; }\n", True),
        ("member definitions of one class and an unrelated helper",
         "void CWindow::Show() {}\nint CWindow::kCount = 0;\n",
         "namespace {\nint Count() { return 0; }\n}\nvoid CWindow::Hide() {}\n", True),
        ("a constructor's initialiser list with braces",
         "CPeer::CPeer() : m_a(1), m_b{2} {}\n",
         "namespace {\nint m_c = 3;\n}\n", True),
        ("a name that appears only in a comment or a string",
         "namespace {\nconst char* kText = \"x\";\n}\n",
         "// kText is elsewhere\nconst char* p = \"kText\";\n", True),
    ]

    def test_pairs(self):
        with tempfile.TemporaryDirectory() as directory:
            for what, first, second, expected in self.CASES:
                with self.subTest(what):
                    a = source(directory, "a.cpp", first)
                    b = source(directory, "b.cpp", second)
                    self.assertEqual(a.fits(b), expected)
                    self.assertEqual(b.fits(a), expected)

    def test_the_sockets_header_never_follows_the_other_windows_headers(self):
        # (system headers the first reaches, the second's, may they share)
        cases = [
            ({"winsock2.h"}, {"windows.h"}, False),
            ({"ws2tcpip.h", "windows.h"}, {"commctrl.h"}, False),
            ({"winsock2.h", "windows.h"}, {"winsock2.h"}, True),
            ({"winsock2.h"}, {"vector"}, True),
            ({"windows.h"}, {"commctrl.h"}, True),
        ]
        with tempfile.TemporaryDirectory() as directory:
            for first, second, expected in cases:
                with self.subTest(first=first, second=second):
                    a = source(directory, "a.cpp", "int F() { return 1; }\n", first)
                    b = source(directory, "b.cpp", "int G() { return 2; }\n", second)
                    self.assertEqual(a.fits(b), expected)
                    self.assertEqual(b.fits(a), expected)

    def test_order_sensitive_sources_stay_alone(self):
        with tempfile.TemporaryDirectory() as directory:
            for text in ("#define _USE_MATH_DEFINES\n#include <cmath>\n",
                         "#include <windows.h>\n#include <initguid.h>\n",
                         "int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR p, int n) {\n  return 0;\n}\n",
                         "int main(int argc, char** argv)\n{\n  return 0;\n}\n"):
                with self.subTest(text):
                    self.assertTrue(source(directory, "a.cpp", text).alone)
            for text in ("#include <cmath>\n#define TWICE(x) 2 * x\n",
                         "int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int);\nint Run() { return domain(1); }\n"):
                with self.subTest(text):
                    self.assertFalse(source(directory, "a.cpp", text).alone)


class GroupsTest(unittest.TestCase):
    def test_groups_keep_clashing_sources_apart_and_respect_the_size(self):
        with tempfile.TemporaryDirectory() as directory:
            include_dir = os.path.join(directory, "include")
            os.makedirs(os.path.join(include_dir, "net"))
            with open(os.path.join(include_dir, "net", "socket.h"), "w") as f:
                f.write("#include <winsock2.h>\n")
            names = []
            for n in range(5):
                names.append(os.path.join(directory, "s%d.cpp" % n))
                # s0 and s1 both define kLimit; s2 reaches the sockets header
                # through a project header and s3 the other Windows headers.
                body = "const int kLimit = %d;\n" % n if n < 2 else "int F%d() { return %d; }\n" % (n, n)
                body = {2: '#include "net/socket.h"\n', 3: "#include <windows.h>\n"}.get(n, "") + body
                with open(names[-1], "w") as f:
                    f.write(body)
            listing = os.path.join(directory, "list.txt")
            output = os.path.join(directory, "groups.txt")
            with open(listing, "w") as f:
                f.writelines("lib\t%s\n" % name for name in names)
            subprocess.run([sys.executable, os.path.join(os.path.dirname(HERE), "unity_groups.py"),
                            listing, output, "3", include_dir], check=True)
            groups = {}
            with open(output) as f:
                for line in f:
                    target, path, group = line.rstrip("\n").split("\t")
                    self.assertEqual(target, "lib")
                    groups.setdefault(group, []).append(os.path.basename(path))
            for members in groups.values():
                self.assertLessEqual(len(members), 3)
                self.assertFalse({"s0.cpp", "s1.cpp"} <= set(members))
                self.assertFalse({"s2.cpp", "s3.cpp"} <= set(members))
            self.assertEqual(sum(len(m) for m in groups.values()), 5)


if __name__ == "__main__":
    unittest.main()
