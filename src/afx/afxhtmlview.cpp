// CHtmlView: the WebBrowser control hosted in place in a child window.
#include "afx/afxhtmlview.h"

#include <exdispid.h>
#include <ocidl.h>

#include <vector>

#include "afx/afxmodule.h"
#include "afx/afxmsgmap.h"

namespace {

const char kHostClass[] = "AfxHtmlViewHost";

CString TextOf(const VARIANT* pValue) {
  const VARIANT* p = pValue;
  if (p && p->vt == (VT_BYREF | VT_VARIANT)) p = p->pvarVal;
  if (!p || p->vt != VT_BSTR || !p->bstrVal) return CString();
  const int nBytes = WideCharToMultiByte(CP_ACP, 0, p->bstrVal, -1, nullptr, 0, nullptr, nullptr);
  std::vector<char> text(size_t(nBytes > 0 ? nBytes : 1), 0);
  WideCharToMultiByte(CP_ACP, 0, p->bstrVal, -1, text.data(), nBytes, nullptr, nullptr);
  return CString(text.data());
}

}  // namespace

// The container side of the control: client site, in-place site and frame,
// and the sink of the browser's events.
class CHtmlViewSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame, public IDispatch {
 public:
  explicit CHtmlViewSite(CHtmlView* pView) : m_pView(pView) {}
  void Detach() { m_pView = nullptr; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite)
      *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite)
      *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame)
      *ppv = static_cast<IOleInPlaceFrame*>(this);
    else if (riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2)
      *ppv = static_cast<IDispatch*>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&m_nRefs)); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG nRefs = InterlockedDecrement(&m_nRefs);
    if (nRefs == 0) delete this;
    return ULONG(nRefs);
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainer(IOleContainer** ppContainer) override {
    *ppContainer = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (shared by the in-place site and the frame)
  STDMETHODIMP GetWindow(HWND* phWnd) override {
    *phWnd = m_pView ? m_pView->GetSafeHwnd() : nullptr;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, LPRECT pPosRect,
                                LPRECT pClipRect, LPOLEINPLACEFRAMEINFO pFrameInfo) override {
    *ppFrame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *ppDoc = nullptr;
    RECT rcClient = {};
    if (m_pView && m_pView->GetSafeHwnd()) ::GetClientRect(m_pView->GetSafeHwnd(), &rcClient);
    *pPosRect = rcClient;
    *pClipRect = rcClient;
    pFrameInfo->fMDIApp = FALSE;
    pFrameInfo->hwndFrame = m_pView ? m_pView->GetSafeHwnd() : nullptr;
    pFrameInfo->haccel = nullptr;
    pFrameInfo->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow and IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDispatch: the browser's events
  STDMETHODIMP GetTypeInfoCount(UINT* pnCount) override {
    *pnCount = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID nDispId, REFIID, LCID, WORD, DISPPARAMS* pParams, VARIANT*, EXCEPINFO*, UINT*) override {
    if (!m_pView || !pParams) return S_OK;
    // Arguments arrive in reverse order.
    const UINT n = pParams->cArgs;
    auto arg = [&](UINT i) -> const VARIANT* { return i < n ? &pParams->rgvarg[n - 1 - i] : nullptr; };
    if (nDispId == DISPID_NAVIGATECOMPLETE2) {
      m_pView->OnNavigateComplete2(TextOf(arg(1)).GetString());
    } else if (nDispId == DISPID_NAVIGATEERROR) {
      BOOL bCancel = FALSE;
      const VARIANT* pStatus = arg(3);
      if (pStatus && pStatus->vt == (VT_BYREF | VT_VARIANT)) pStatus = pStatus->pvarVal;
      const DWORD dwError = pStatus && pStatus->vt == VT_I4 ? DWORD(pStatus->lVal) : 0;
      m_pView->OnNavigateError(TextOf(arg(1)).GetString(), TextOf(arg(2)).GetString(), dwError, &bCancel);
      const VARIANT* pCancel = arg(4);
      if (pCancel && pCancel->vt == (VT_BYREF | VT_BOOL) && pCancel->pboolVal)
        *pCancel->pboolVal = bCancel ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return S_OK;
  }

 private:
  ~CHtmlViewSite() = default;
  LONG m_nRefs = 1;
  CHtmlView* m_pView;
};

BEGIN_MESSAGE_MAP(CHtmlView, CWnd)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CHtmlView::CHtmlView() = default;

CHtmlView::~CHtmlView() {
  CloseBrowser();
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CHtmlView::Create(CWnd* pParentWnd, const RECT& rect, UINT nID, DWORD dwStyle) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ::DefWindowProcA;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kHostClass;
  AfxRegisterClass(&wc);
  if (!CWnd::Create(kHostClass, "", dwStyle | WS_CLIPCHILDREN, rect, pParentWnd, nID)) return FALSE;
  m_pSite = new CHtmlViewSite(this);
  bool bReady = SUCCEEDED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                           reinterpret_cast<void**>(&m_pObject))) &&
                m_pObject && SUCCEEDED(m_pObject->SetClientSite(m_pSite));
  if (bReady) {
    RECT rcClient;
    ::GetClientRect(m_hWnd, &rcClient);
    bReady = SUCCEEDED(m_pObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_pSite, -1, m_hWnd, &rcClient)) &&
             SUCCEEDED(m_pObject->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_pBrowser)));
  }
  if (bReady) {
    IConnectionPointContainer* pContainer = nullptr;
    if (SUCCEEDED(m_pObject->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&pContainer)))) {
      if (SUCCEEDED(pContainer->FindConnectionPoint(DIID_DWebBrowserEvents2, &m_pEvents)) &&
          FAILED(m_pEvents->Advise(static_cast<IDispatch*>(m_pSite), &m_dwCookie))) {
        m_pEvents->Release();
        m_pEvents = nullptr;
      }
      pContainer->Release();
    }
  }
  if (!bReady) {
    CloseBrowser();
    DestroyWindow();
    return FALSE;
  }
  return TRUE;
}

void CHtmlView::CloseBrowser() {
  if (m_pEvents) {
    m_pEvents->Unadvise(m_dwCookie);
    m_pEvents->Release();
    m_pEvents = nullptr;
  }
  if (m_pBrowser) {
    m_pBrowser->Release();
    m_pBrowser = nullptr;
  }
  if (m_pObject) {
    m_pObject->Close(OLECLOSE_NOSAVE);
    m_pObject->SetClientSite(nullptr);
    m_pObject->Release();
    m_pObject = nullptr;
  }
  if (m_pSite) {
    m_pSite->Detach();
    m_pSite->Release();
    m_pSite = nullptr;
  }
}

void CHtmlView::OnDestroy() {
  CloseBrowser();
  Default();
}

void CHtmlView::OnSize(UINT, int cx, int cy) {
  Default();
  IOleInPlaceObject* pInPlace = nullptr;
  if (m_pObject && SUCCEEDED(m_pObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&pInPlace)))) {
    RECT rect = {0, 0, cx, cy};
    pInPlace->SetObjectRects(&rect, &rect);
    pInPlace->Release();
  }
}

void CHtmlView::Navigate2(LPCTSTR pszUrl, DWORD dwFlags) {
  if (!m_pBrowser || !pszUrl) return;
  const int nWide = MultiByteToWideChar(CP_ACP, 0, pszUrl, -1, nullptr, 0);
  std::vector<wchar_t> wide(size_t(nWide > 0 ? nWide : 1), 0);
  MultiByteToWideChar(CP_ACP, 0, pszUrl, -1, wide.data(), nWide);
  BSTR bstrUrl = SysAllocString(wide.data());
  VARIANT flags;
  VariantInit(&flags);
  flags.vt = VT_I4;
  flags.lVal = LONG(dwFlags);
  VARIANT empty;
  VariantInit(&empty);
  m_pBrowser->Navigate(bstrUrl, &flags, &empty, &empty, &empty);
  SysFreeString(bstrUrl);
}

void CHtmlView::SetSilent(BOOL bSilent) {
  if (m_pBrowser) m_pBrowser->put_Silent(bSilent ? VARIANT_TRUE : VARIANT_FALSE);
}

void CHtmlView::SetVisible(BOOL bVisible) {
  if (m_pBrowser) m_pBrowser->put_Visible(bVisible ? VARIANT_TRUE : VARIANT_FALSE);
}

long CHtmlView::GetTop() const {
  long nTop = 0;
  if (m_pBrowser) m_pBrowser->get_Top(&nTop);
  return nTop;
}

void CHtmlView::SetTop(long nTop) {
  if (m_pBrowser) m_pBrowser->put_Top(nTop);
}

void CHtmlView::OnNavigateComplete2(LPCTSTR) {}

void CHtmlView::OnNavigateError(LPCTSTR, LPCTSTR, DWORD, BOOL*) {}
