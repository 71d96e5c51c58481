#!/usr/bin/env python3
"""Lists the sources that include the Windows headers, directly or through
the project's own headers.

    windows_sources.py [--gtest] <list of sources> <output> <include dir>...

The first file names one source a line; the output receives those that
reach a Windows header, except the ones that reach <initguid.h> (which
must come before the headers it changes, so nothing may be included
ahead of it). With --gtest it receives those that reach GoogleTest's
header instead (the host build, which has no Windows headers).
"""
import os
import re
import sys

WINDOWS_HEADERS = {
    "windows.h", "winsock2.h", "ws2tcpip.h", "mswsock.h", "commctrl.h", "commdlg.h",
    "mmsystem.h", "mmreg.h", "mmddk.h", "objbase.h", "objidl.h", "oaidl.h", "ocidl.h",
    "oleauto.h", "olectl.h", "ole2.h", "unknwn.h", "rpc.h", "propidl.h", "propsys.h",
    "wininet.h", "winhttp.h", "windns.h", "wincrypt.h", "dpapi.h", "iphlpapi.h",
    "shlobj.h", "shellapi.h", "shlwapi.h", "prsht.h", "uxtheme.h", "windowsx.h",
    "versionhelpers.h", "tlhelp32.h", "dbghelp.h", "pdh.h", "dbt.h", "vfw.h",
    "gdiplus.h", "msxml.h", "msxml2.h", "exdisp.h", "exdispid.h", "netfw.h",
    "mmdeviceapi.h", "audioclient.h", "audiopolicy.h", "tchar.h",
}
ORDER_SENSITIVE = "initguid.h"
GTEST_HEADER = "gtest.h"
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


class IncludeScan:
    """Follows the includes of project files. A quoted name is looked up
    beside the including file and then in the include directories, an angle
    one in the include directories; a name found in neither is a system
    header."""

    def __init__(self, include_dirs):
        self.include_dirs = include_dirs
        self.memo = {}

    def _resolve(self, name, quoted, here):
        for base in ([here] if quoted else []) + self.include_dirs:
            path = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(path):
                return path
        return None

    def system_headers(self, path):
        """The system headers a project file reaches, as lower-case file
        names without their folders."""
        path = os.path.normpath(path)
        if path in self.memo:
            return self.memo[path]
        self.memo[path] = frozenset()  # a cycle adds nothing
        reached = set()
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            return self.memo[path]
        for quote, name in INCLUDE.findall(text):
            found = self._resolve(name, quote == '"', os.path.dirname(path))
            if found:
                reached |= self.system_headers(found)
            else:
                reached.add(name.lower().rsplit("/", 1)[-1])
        self.memo[path] = frozenset(reached)
        return self.memo[path]


def main():
    args = sys.argv[1:]
    gtest = args[:1] == ["--gtest"]
    if gtest:
        args = args[1:]
    sources_file, output, include_dirs = args[0], args[1], args[2:]
    scan = IncludeScan(include_dirs)
    with open(sources_file) as f:
        sources = [line.strip() for line in f if line.strip()]
    chosen = []
    for s in sources:
        reached = scan.system_headers(s)
        wanted = GTEST_HEADER in reached if gtest else bool(reached & WINDOWS_HEADERS)
        if wanted and ORDER_SENSITIVE not in reached:
            chosen.append(s)
    with open(output, "w") as f:
        f.write("\n".join(chosen) + "\n")


if __name__ == "__main__":
    main()
