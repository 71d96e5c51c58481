// The program's identity and version, shared by the version resource and
// the code. The running program reads them back from its version resource.
#pragma once

#define PHONARO_COMPANY_NAME "Talqo"
#define PHONARO_PRODUCT_NAME "Phonaro"

#define PHONARO_VERSION_MAJOR 1
#define PHONARO_VERSION_MINOR 0
#define PHONARO_VERSION_BUILD 1

// "ProductVersion" is major.minor-with-two-digits build n; "FileVersion" is
// the comma form.
#define PHONARO_PRODUCT_VERSION_TEXT "1.00 build 001"
#define PHONARO_FILE_VERSION_TEXT "1, 0, 1, 0"
