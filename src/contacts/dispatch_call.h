// Late binding to another program's automation objects: properties and
// methods called by name through IDispatch, with the object's error
// description kept for the caller's message.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include "afx/afxstr.h"
#include "base/com_ref.h"

class CDispatchCall {
 public:
  // Reads a property; the result is cleared first.
  HRESULT Get(IDispatch* pObject, const wchar_t* pszName, VARIANT& result);
  // Calls a method with up to two arguments, given in order.
  HRESULT Call(IDispatch* pObject, const wchar_t* pszName, VARIANT& result, const VARIANT* pFirst = nullptr,
               const VARIANT* pSecond = nullptr);
  // A property or method result that is an object, asked for the interface.
  HRESULT GetObject(IDispatch* pObject, const wchar_t* pszName, REFIID riid, CComRef<IDispatch>& out,
                    const VARIANT* pArgument = nullptr);
  // A property as text in the program's 8-bit code page; empty when it is
  // empty or no text.
  HRESULT GetText(IDispatch* pObject, const wchar_t* pszName, CString& strText);
  HRESULT GetLong(IDispatch* pObject, const wchar_t* pszName, long& nValue);

  // The description of the last failure: the object's exception text or
  // error information, empty when it gave none.
  const CString& GetErrorDescription() const { return m_strError; }

 private:
  HRESULT Invoke(IDispatch* pObject, const wchar_t* pszName, WORD wFlags, VARIANT& result, const VARIANT* pFirst,
                 const VARIANT* pSecond);

  CString m_strError;
};

CString TextFromBstr(BSTR bstrText);
