// The stand-in mail program's object model, an in-process server: the
// application, its "MAPI" namespace, the default contacts folder (10) and
// its items, each item with the properties the contact reader asks for.
// The items come from the environment variable PHONARO_MAIL_STANDIN, read
// when the application object is made:
//
//   "<item>|<item>|..."   each item "first;middle;last;company;email;n1;...;n19"
//                         (missing fields are empty), or "!list" for an
//                         item that is no contact item
//   "!nofolder"           the namespace has no default contacts folder
#include <objbase.h>
#include <windows.h>

#include <string>
#include <vector>

#include "standin_dispatch.h"

namespace {

const CLSID kApplicationClass = {0x0006F03A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr long kContactsFolder = 10;
constexpr long kContactClass = 40;
constexpr long kDistributionListClass = 69;

const wchar_t* const kItemProperties[] = {
    L"Class", L"FirstName", L"MiddleName", L"LastName", L"CompanyName", L"Email1Address",
    L"HomeTelephoneNumber", L"Home2TelephoneNumber", L"BusinessTelephoneNumber", L"Business2TelephoneNumber",
    L"MobileTelephoneNumber", L"HomeFaxNumber", L"BusinessFaxNumber", L"AssistantTelephoneNumber",
    L"CallbackTelephoneNumber", L"CarTelephoneNumber", L"CompanyMainTelephoneNumber", L"ISDNNumber",
    L"OtherFaxNumber", L"OtherTelephoneNumber", L"PrimaryTelephoneNumber", L"PagerNumber",
    L"RadioTelephoneNumber", L"TelexNumber", L"TTYTDDTelephoneNumber"};
constexpr size_t kItemFields = sizeof kItemProperties / sizeof kItemProperties[0] - 1;

struct TItem {
  bool bContact = true;
  std::vector<std::string> fields;  // kItemFields texts, in property order after Class
};

class CItem : public standin::CNamedDispatch {
 public:
  explicit CItem(const TItem& item)
      : CNamedDispatch(IID_IDispatch, std::vector<std::wstring>(std::begin(kItemProperties), std::end(kItemProperties))),
        m_item(item) {}

 protected:
  HRESULT Call(size_t nMember, const std::vector<VARIANT>&, VARIANT& result, EXCEPINFO&) override {
    if (nMember == 0) {
      standin::SetLong(result, m_item.bContact ? kContactClass : kDistributionListClass);
      return S_OK;
    }
    standin::SetText(result, nMember - 1 < m_item.fields.size() ? m_item.fields[nMember - 1] : std::string());
    return S_OK;
  }

 private:
  TItem m_item;
};

class CItems : public standin::CNamedDispatch {
 public:
  explicit CItems(std::vector<TItem> items)
      : CNamedDispatch(IID_IDispatch, {L"Count", L"GetFirst", L"GetNext"}), m_items(std::move(items)) {}

 protected:
  HRESULT Call(size_t nMember, const std::vector<VARIANT>&, VARIANT& result, EXCEPINFO&) override {
    if (nMember == 0) {
      standin::SetLong(result, long(m_items.size()));
      return S_OK;
    }
    m_nNext = nMember == 1 ? 0 : m_nNext;
    standin::SetObject(result, m_nNext < m_items.size() ? new CItem(m_items[m_nNext]) : nullptr);
    ++m_nNext;
    return S_OK;
  }

 private:
  std::vector<TItem> m_items;
  size_t m_nNext = 0;
};

class CFolder : public standin::CNamedDispatch {
 public:
  explicit CFolder(std::vector<TItem> items) : CNamedDispatch(IID_IDispatch, {L"Items"}), m_items(std::move(items)) {}

 protected:
  HRESULT Call(size_t, const std::vector<VARIANT>&, VARIANT& result, EXCEPINFO&) override {
    standin::SetObject(result, new CItems(m_items));
    return S_OK;
  }

 private:
  std::vector<TItem> m_items;
};

class CNameSpace : public standin::CNamedDispatch {
 public:
  CNameSpace(std::vector<TItem> items, bool bFolder)
      : CNamedDispatch(IID_IDispatch, {L"GetDefaultFolder"}), m_items(std::move(items)), m_bFolder(bFolder) {}

 protected:
  HRESULT Call(size_t, const std::vector<VARIANT>& arguments, VARIANT& result, EXCEPINFO&) override {
    const bool bContacts = standin::LongArgument(arguments, 0) == kContactsFolder;
    standin::SetObject(result, bContacts && m_bFolder ? new CFolder(m_items) : nullptr);
    return S_OK;
  }

 private:
  std::vector<TItem> m_items;
  bool m_bFolder;
};

class CApplication : public standin::CNamedDispatch {
 public:
  CApplication() : CNamedDispatch(IID_IDispatch, {L"GetNamespace"}) {
    char szItems[4096] = {};
    const DWORD dwLength = GetEnvironmentVariableA("PHONARO_MAIL_STANDIN", szItems, sizeof szItems);
    const std::string setup = dwLength < sizeof szItems ? szItems : "";
    m_bFolder = setup != "!nofolder";
    if (!m_bFolder || setup.empty()) return;
    for (const std::string& entry : standin::Split(setup, '|')) {
      TItem item;
      item.bContact = entry != "!list";
      item.fields = standin::Split(entry, ';');
      item.fields.resize(kItemFields);
      m_items.push_back(item);
    }
  }

 protected:
  HRESULT Call(size_t, const std::vector<VARIANT>& arguments, VARIANT& result, EXCEPINFO& exception) override {
    if (arguments.empty() || arguments[0].vt != VT_BSTR || wcscmp(arguments[0].bstrVal, L"MAPI") != 0) {
      exception.scode = E_INVALIDARG;
      exception.bstrDescription = SysAllocString(L"Unknown namespace");
      return DISP_E_EXCEPTION;
    }
    standin::SetObject(result, new CNameSpace(m_items, m_bFolder));
    return S_OK;
  }

 private:
  std::vector<TItem> m_items;
  bool m_bFolder = true;
};

IDispatch* MakeApplication() { return new CApplication(); }

standin::CClassFactory g_factory(&MakeApplication);

}  // namespace

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppObject) {
  if (!IsEqualCLSID(rclsid, kApplicationClass)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppObject);
}

extern "C" HRESULT __stdcall DllCanUnloadNow() { return standin::g_nServerObjects == 0 ? S_OK : S_FALSE; }
