// What the COM stand-ins of the contact import's tests share: automation
// objects that answer IDispatch by member name, without type information,
// as late-binding clients call them.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <string>
#include <vector>

namespace standin {

// Counts the live objects and locks of a server, so it knows when it may end.
extern std::atomic<long> g_nServerObjects;

class CNamedDispatch : public IDispatch {
 public:
  // The object answers QueryInterface for IUnknown, IDispatch and its own
  // interface id; the member names are its dispids' order (dispid = index+1).
  CNamedDispatch(const IID& iid, std::vector<std::wstring> names);
  virtual ~CNamedDispatch();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pnCount) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppInfo) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* ppszNames, UINT nNames, LCID, DISPID* pIds) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD wFlags, DISPPARAMS* pParams, VARIANT* pResult,
                                   EXCEPINFO* pException, UINT* pnArgError) override;

 protected:
  // The member by its index in the names; arguments in call order.
  virtual HRESULT Call(size_t nMember, const std::vector<VARIANT>& arguments, VARIANT& result,
                       EXCEPINFO& exception) = 0;

 private:
  IID m_iid;
  std::vector<std::wstring> m_names;
  std::atomic<long> m_nReferences{1};
};

// Result helpers.
void SetText(VARIANT& result, const std::string& strText);
void SetLong(VARIANT& result, long nValue);
// Hands over the object (its one reference) as an IDispatch result; null
// gives an empty result.
void SetObject(VARIANT& result, IDispatch* pObject);
// The argument as a number (0 when it is none).
long LongArgument(const std::vector<VARIANT>& arguments, size_t nIndex);

// A class factory that makes objects with the given function.
class CClassFactory : public IClassFactory {
 public:
  using TMake = IDispatch* (*)();
  explicit CClassFactory(TMake pMake) : m_pMake(pMake) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pOuter, REFIID riid, void** ppObject) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL bLock) override;

 private:
  TMake m_pMake;
};

// Splits a text at the separator.
std::vector<std::string> Split(const std::string& strText, char chSeparator);

}  // namespace standin
