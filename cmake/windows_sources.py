#!/usr/bin/env python3
"""Lists the sources that include the Windows headers, directly or through
the project's own headers.

    windows_sources.py <list of sources> <output> <include dir>...

The first file names one source a line; the output receives those that
reach a Windows header, except the ones that reach <initguid.h> (which
must come before the headers it changes, so nothing may be included
ahead of it). A quoted name is looked up beside the including file and
then in the include directories, an angle one in the include directories;
a name found in neither is a system header.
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
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def main():
    sources_file, output, include_dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
    memo = {}

    def resolve(name, quoted, here):
        for base in ([here] if quoted else []) + include_dirs:
            path = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(path):
                return path
        return None

    def reach(path):
        """(reaches a Windows header, reaches initguid.h) for a project file."""
        if path in memo:
            return memo[path]
        memo[path] = (False, False)  # a cycle adds nothing
        windows = guid = False
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            return memo[path]
        for quote, name in INCLUDE.findall(text):
            found = resolve(name, quote == '"', os.path.dirname(path))
            if found:
                w, g = reach(found)
            else:
                base = name.lower().rsplit("/", 1)[-1]
                w, g = base in WINDOWS_HEADERS, base == ORDER_SENSITIVE
            windows, guid = windows or w, guid or g
        memo[path] = (windows, guid)
        return memo[path]

    with open(sources_file) as f:
        sources = [line.strip() for line in f if line.strip()]
    chosen = [s for s in sources if reach(os.path.normpath(s)) == (True, False)]
    with open(output, "w") as f:
        f.write("\n".join(chosen) + "\n")


if __name__ == "__main__":
    main()
