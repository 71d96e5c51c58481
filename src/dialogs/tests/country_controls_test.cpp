// The country combo box on a real window: filled once from the country
// table with a flag for every country, selected and read by numeric code.
#include <gtest/gtest.h>

#include <windows.h>

#include "afx/afxmodule.h"
#include "dialogs/country_controls.h"
#include "dialogs/dialogsres.h"
#include "testkit/screen.h"

namespace {

// A plain top-level parent for the combo box, which needs one as a child window.
class CHostWindow : public CWnd {
 public:
  bool Open() {
    // Win32 takes a system colour index plus one in place of a brush handle.
    LPCTSTR pszClass = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), HBRUSH(COLOR_BTNFACE + 1));
    return CreateEx(0, pszClass, "Countries", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 320, 300, nullptr, nullptr);
  }
};

TEST(CountryComboBox, FillsSelectsAndReadsCountries) {
  CHostWindow host;
  ASSERT_TRUE(host.Open());
  // The combo is owner-drawn but keeps its strings, so the system can sort the items by name and
  // GetLBText can return them.
  HWND hCombo = ::CreateWindowExA(0, "COMBOBOX", "",
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                                      CBS_HASSTRINGS | CBS_SORT,
                                  10, 10, 280, 240, host.m_hWnd, HMENU(1239), nullptr, nullptr);
  ASSERT_NE(hCombo, nullptr);
  CCountryComboBox combo;
  // Attaches the class to the existing control. This has to come before Init, which fills the list
  // through that window.
  ASSERT_TRUE(combo.SubclassWindow(hCombo));
  CGdiImage flags;
  ASSERT_TRUE(flags.LoadFromResource(IDB_COUNTRY_FLAGS, "PNG"));
  ASSERT_TRUE(combo.Init(flags, 16, 11, true, false, ""));
  EXPECT_FALSE(combo.Init(flags, 16, 11, true, false, "")) << "a second fill adds nothing";
  // The empty first item plus 242 countries, the number the country code test counts.
  ASSERT_EQ(combo.GetCount(), 243);
  // Starts at 1 because item 0 is the empty entry and has no country to show a flag for.
  for (int i = 1; i < combo.GetCount(); ++i) {
    const auto* pItem = reinterpret_cast<const TCountryItem*>(combo.GetItemData(i));
    ASSERT_NE(pItem, nullptr) << i;
    EXPECT_NE(pItem->hFlag, nullptr) << i;
  }

  EXPECT_EQ(combo.SelectCountry(0), 0) << "the empty first item sorts first";
  EXPECT_EQ(combo.GetSelectedCountry(), 0);
  // Sorting decides the position, so the test takes the returned index and checks the name found
  // there instead of expecting a fixed row.
  const int nUk = combo.SelectCountry(826);
  ASSERT_GE(nUk, 0);
  CString strName;
  combo.GetLBText(nUk, strName);
  EXPECT_EQ(strName, "United Kingdom");
  EXPECT_EQ(combo.GetSelectedCountry(), 826);
  EXPECT_EQ(combo.SelectCountry(248), -1) << "no name, not listed";
  EXPECT_EQ(combo.GetSelectedCountry(), 826) << "the selection stays";

  // The list is opened so that the picture shows the drawn rows and flags, not just the closed
  // box.
  combo.ShowDropDown(TRUE);
  std::string strError;
  EXPECT_TRUE(testkit::SaveScreenshot(host.m_hWnd, "dialogs", "country-combo", strError)) << strError;
  combo.ShowDropDown(FALSE);
  // Destroying the parent also destroys the combo box, while the object that subclasses it still
  // exists.
  host.DestroyWindow();
}

}  // namespace
