// Resource ids of the options tests' own dialogs.
#pragma once

#define IDD_TEST_FRAMED_PAGE 400
#define IDD_TEST_FRAMED_PAGE_EX 401
#define IDC_TEST_PAGE_EDIT 4001
