/*
 * Drives the Outlook contacts rules against a fake host that answers from preset fields and logs
 * each action as a line of text. Menu toggles and module events go in, and the log is compared
 * with the expected calls, mostly in exact order. The host keeps its answers and its log between
 * steps, so a test clears the log and resets the fields before the next one.
 */
#include "mainwnd/outlook_contacts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwnd/tests/fake_texts.h"

namespace {

// The module, list, store and setting as the rules see them, writing down
// what is asked.
class CFakeOutlookHost final : public IOutlookContactsHost {
 public:
  bool bSetting = false;
  int32_t nLoadError = 0;   // 0: loads
  int32_t nStartError = 0;  // 0: starts
  bool bRowMade = true;
  bool bHasRow = true;
  std::vector<std::string> calls;

  // The error is set on success too, to 0, and the return value follows from it, so one field
  // steers both.
  bool LoadModule(int32_t& nError) override {
    calls.push_back("load");
    nError = nLoadError;
    return nLoadError == 0;
  }
  bool StartModule(int32_t& nError) override {
    calls.push_back("start");
    nError = nStartError;
    return nStartError == 0;
  }
  void StopModule() override { calls.push_back("stop"); }
  void UnloadModule() override { calls.push_back("unload"); }
  CString ModuleErrorName(int32_t nError) override {
    CString s;
    s.Format("E%d", int(nError));
    return s;
  }
  bool GetShowSetting() override { return bSetting; }
  void SetShowSetting(bool bOn) override {
    // The setting really changes here, unlike the other actions, since Toggle() reads it back to
    // tell on from off.
    bSetting = bOn;
    calls.push_back(bOn ? "setting on" : "setting off");
  }
  bool AddListRow(const CString& s) override {
    calls.push_back("row " + s.Std());
    return bRowMade;
  }
  // Not logged, as it is a question and not an action; the exact lists below would otherwise need
  // it.
  bool HasListRow(const CString&) override { return bHasRow; }
  void SetListRowNumber(const CString&, int nSlot, const CString& strNumber, uint32_t nType) override {
    calls.push_back("slot " + std::to_string(nSlot) + " " + strNumber.Std() + "/" + std::to_string(nType));
  }
  void RemoveListRow(const CString& s) override { calls.push_back("remove row " + s.Std()); }
  void RefreshList() override { calls.push_back("refresh"); }
  void AddStoreContact(const CString& s, const CStringArray& numbers, const std::vector<uint32_t>& types) override {
    // Logs how many numbers and types arrive, so a list cut short on its way to the store would
    // show.
    calls.push_back("store " + s.Std() + " " + std::to_string(numbers.GetSize()) + "/" + std::to_string(types.size()));
  }
  void RemoveStoreContact(const CString& s) override { calls.push_back("unstore " + s.Std()); }
  void ShowContactCounts() override { calls.push_back("counts"); }
  void ShowError(const CString& strText, const CString& strCaption) override {
    calls.push_back("box " + strCaption.Std() + ": " + strText.Std());
  }
  CString ProductName() override { return "Phonaro"; }
};

// Makes an event for "Ann" with the numbers +310, +311 and so on. With a count of 0 no numbers are
// passed at all, which suits the events that carry none.
TOutlookContactEvent Contact(int32_t nCode, int nNumbers) {
  std::vector<std::string> numbers;
  std::vector<const char*> pointers;
  std::vector<int32_t> types;
  // All strings are made before the first pointer is taken: a growing vector moves its strings,
  // and pointers taken earlier would then dangle.
  for (int i = 0; i < nNumbers; ++i) numbers.push_back("+31" + std::to_string(i));
  for (int i = 0; i < nNumbers; ++i) {
    pointers.push_back(numbers[i].c_str());
    types.push_back(i % 5);  // 0 to 4: Phone, Phone, Office, Fax, Mobile
  }
  return *BuildOutlookContactEvent(nCode, "Ann", pointers.data(), types.data(), nNumbers, 0);
}

// Picks the calls that begin with the prefix and keeps their order, so a test can look at one kind
// of call alone.
std::vector<std::string> Only(const std::vector<std::string>& calls, const std::string& strPrefix) {
  std::vector<std::string> found;
  for (const std::string& call : calls)
    if (call.compare(0, strPrefix.size(), strPrefix) == 0) found.push_back(call);
  return found;
}

TEST(OutlookContactsTest, TheItemStartsTheModuleAndAFailureSwitchesItOffAgain) {
  CFakeTexts texts;
  CFakeOutlookHost host;
  COutlookContacts outlook(host, texts);
  outlook.Toggle();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"setting on", "load", "start"}));
  host.calls.clear();
  outlook.Toggle();
  // Switching off only stops the module; no unload is expected at this point. The unload turns up
  // in the last test, at the end of a run of module events.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"setting off", "stop"}));

  // A missing module: the load error's name and number, the item off.
  host.calls.clear();
  host.nLoadError = 1;
  outlook.Toggle();
  // After a failed load no start is tried. The setting goes on first and is taken back once the
  // box has been shown.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"setting on", "load", "box Outlook contacts error: Error: E1 (1)",
                                                  "setting off"}));
  // Both start as the opposite of what is expected, so the checks also prove that GetItemState()
  // writes them.
  bool bEnabled = false, bChecked = true;
  outlook.GetItemState(true, bEnabled, bChecked);
  EXPECT_TRUE(bEnabled);
  EXPECT_FALSE(bChecked);

  host.calls.clear();
  host.nLoadError = 0;
  host.nStartError = 11;
  outlook.Toggle();
  EXPECT_EQ(Only(host.calls, "box"), (std::vector<std::string>{"box Outlook contacts error: Error: E11 (11)"}));
  EXPECT_FALSE(host.bSetting);

  // With false as the first argument the item is grey and unchecked even though the setting is on.
  host.bSetting = true;
  outlook.GetItemState(false, bEnabled, bChecked);
  EXPECT_FALSE(bEnabled);
  EXPECT_FALSE(bChecked);
}

// Errors 3, 5 and 10 add the advice to reinstall, while 2 and 11 give the bare error. Here the
// module is stopped and the setting cleared before the box appears, and the caption is the product
// name, unlike a failure while switching on.
TEST(OutlookContactsTest, AModuleErrorSwitchesOffAndNamesTheInterfaceOnlyForVersionErrors) {
  const struct {
    int32_t nError;
    const char* pszBox;
  } cases[] = {
      {2, "box Phonaro: Error: E2 (2)"},
      {3, "box Phonaro: Reinstall Phonaro. Error: E3 (3)"},
      {5, "box Phonaro: Reinstall Phonaro. Error: E5 (5)"},
      {10, "box Phonaro: Reinstall Phonaro. Error: E10 (10)"},
      {11, "box Phonaro: Error: E11 (11)"},
  };
  for (const auto& c : cases) {
    CFakeTexts texts;
    CFakeOutlookHost host;
    host.bSetting = true;
    COutlookContacts outlook(host, texts);
    TOutlookContactEvent event;
    event.nCode = TOutlookContactEvent::eError;
    event.nError = c.nError;
    outlook.OnEvent(event);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"stop", "setting off", c.pszBox})) << c.nError;
  }
}

TEST(OutlookContactsTest, ContactEventsFillTheListRowsAndTheStore) {
  CFakeTexts texts;
  CFakeOutlookHost host;
  COutlookContacts outlook(host, texts);

  // Twelve numbers: ten in the row, all twelve in the store.
  outlook.OnEvent(Contact(TOutlookContactEvent::eAdded, 12));
  EXPECT_EQ(host.calls.front(), "row Ann");
  const std::vector<std::string> slots = Only(host.calls, "slot");
  // ASSERT stops the test here, because the indexed checks below would read past the end of a
  // shorter list.
  ASSERT_EQ(slots.size(), 10u);
  // The type is translated on its way to the row: 0 and 1 become 6, 2 stays 2, 3 becomes 5 and 4
  // becomes 3.
  EXPECT_EQ(slots[0], "slot 0 +310/6");
  EXPECT_EQ(slots[2], "slot 2 +312/2");
  EXPECT_EQ(slots[3], "slot 3 +313/5");
  EXPECT_EQ(slots[4], "slot 4 +314/3");
  EXPECT_EQ(host.calls.back(), "store Ann 12/12");

  // No row made: the store still takes it.
  host.calls.clear();
  host.bRowMade = false;
  outlook.OnEvent(Contact(TOutlookContactEvent::eAdded, 2));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"row Ann", "store Ann 2/2"}));

  // A change with two numbers clears the other eight slots; the store stays.
  host.calls.clear();
  // bRowMade is still false, but a change goes by HasListRow(). Ten calls in all leave no room for
  // a row or store call, and each call's index equals its slot.
  outlook.OnEvent(Contact(TOutlookContactEvent::eChanged, 2));
  ASSERT_EQ(host.calls.size(), 10u);
  EXPECT_EQ(host.calls[1], "slot 1 +311/6");
  // A cleared slot gets an empty number and type 6, so no old number is left in the row.
  EXPECT_EQ(host.calls[2], "slot 2 /6");
  EXPECT_EQ(host.calls[9], "slot 9 /6");
  host.calls.clear();
  // Without a row a change does nothing at all, unlike an added contact, which still reaches the
  // store.
  host.bHasRow = false;
  outlook.OnEvent(Contact(TOutlookContactEvent::eChanged, 2));
  EXPECT_TRUE(host.calls.empty());

  host.calls.clear();
  outlook.OnEvent(Contact(TOutlookContactEvent::eRemoved, 0));
  outlook.OnEvent(Contact(TOutlookContactEvent::eListComplete, 0));
  outlook.OnEvent(Contact(TOutlookContactEvent::eDone, 0));
  // A code outside the known events; the expected list covers all four events together, and its
  // last call is the unload.
  outlook.OnEvent(Contact(99, 0));
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"remove row Ann", "unstore Ann", "refresh", "counts", "counts", "unload"}));
}

}  // namespace
