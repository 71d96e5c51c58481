// CSkinDialog: element records, registration, loading and reading a skin
// into the records.
#include <windows.h>
#include <mmsystem.h>

#include "skin/skin_browser.h"
#include "skin/skin_button.h"
#include "skin/skin_dialog.h"
#include "skin/skin_document.h"
#include "skin/skin_edit.h"
#include "skin/skin_hyperlink.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_progress.h"
#include "skin/skin_radio.h"
#include "skin/skin_static.h"
#include "skin/xml_document.h"
#include "skin/zip_file.h"

namespace {

// Keeps a dialog's skinnable elements as records keyed by lower-case id and fills them from a
// skin's XML. Controls, child views and attached windows must be registered before a load, because
// values for an unknown id are dropped. A load resets the records, hands the skin to the shared
// CSkinDocument and walks the XML. OnSkinNode gathers one element at a time in a working record
// and copies it to the record with the same id. Child views then walk the same XML themselves. The
// dialog deletes its records, except those of type eSkinCtrl, which stay with their caller.
TSkinListMaker g_pfnListMaker = nullptr;

// A 16-byte "fmt " chunk (PCM, one channel, 6000 Hz, 8 bits) and no data:
// playing it wakes the sound system without a sound.
const unsigned char kSilentWave[36] = {'R', 'I', 'F', 'F', 28, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                       16, 0, 0, 0, 1, 0, 1, 0, 0x70, 0x17, 0, 0, 0x70, 0x17, 0, 0, 1, 0, 8, 0};

// Names are lowered before they become keys and before they are looked up, which is what makes
// element ids case-insensitive.
CString Lower(const CString& strText) {
  CString strLower = strText;
  strLower.MakeLower();
  return strLower;
}

TSkinSystemColors SystemColors() {
  return TSkinSystemColors{GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT),
                           GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT)};
}

// Expects a path already in lower case. The search resumes four characters on, past the match, so
// a path holding "view" twice gives 2. The match is on text, so "view" inside a longer node name
// counts as well.
int CountViews(const CString& strPath) {
  int nCount = 0;
  for (int nAt = strPath.Find("view"); nAt >= 0; nAt = strPath.Find("view", nAt + 4)) ++nCount;
  return nCount;
}

}  // namespace

// The maker is shared by all dialogs and read at the moment a control is subclassed. Set it before
// registering contact or call lists; with no maker SubclassSkinControl returns null for them.
void SetSkinListMaker(TSkinListMaker pfnMaker) { g_pfnListMaker = pfnMaker; }

// ---------------------------------------------------------------------------
// Element records

CSkinDialog::TSkinElement::TSkinElement() { Reset(); }

CSkinDialog::TSkinElement::~TSkinElement() {
  if (hBitmap) DeleteObject(hBitmap);
  delete pImage;
  if (bOwnsWindow && pWnd) {
    // The window is destroyed while the object is still whole, so overrides in the derived control
    // still run. After delete has begun they could no longer be reached.
    if (pWnd->GetSafeHwnd()) pWnd->DestroyWindow();
    delete pWnd;
  }
}

void CSkinDialog::TSkinElement::Reset() {
  // The system colours are queried again on each reset, so a changed Windows colour scheme is
  // picked up by the next load.
  ResetValues(SystemColors());
  rcPlaced = CRect(-1, -1, -1, -1);
  rcCurrent = CRect(0, 0, 0, 0);
  offlineImage.clear();
}

bool CSkinDialog::TSkinElement::CopyValues(const TSkinElement& source) {
  // A skin element whose type differs from the registered control is refused, and the record keeps
  // what it had.
  if (source.nType != nType) return false;
  // The record's own background colour survives the copy; the one read from the skin is dropped
  // here.
  const DWORD crKeptBackground = crBackground;
  CopyValuesFrom(source);
  crBackground = crKeptBackground;
  rcPlaced = source.rcPlaced;
  return true;
}

// ---------------------------------------------------------------------------
// Construction and registration

CSkinDialog::CSkinDialog(UINT nIDTemplate, bool bHasStatusBar, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_elements(1), m_imageElements(1), m_bHasStatusBar(bHasStatusBar) {
  ::PlaySoundA(reinterpret_cast<LPCSTR>(kSilentWave), nullptr, SND_MEMORY | SND_NODEFAULT | SND_ASYNC);
}

CSkinDialog::~CSkinDialog() {
  m_imageElements.RemoveAll();
  // The owned records are collected first because the table is the only way to reach them. They
  // are deleted after it is emptied, so it never holds a freed pointer. The image table only has
  // second pointers to the same records.
  std::vector<TSkinElement*> owned;
  ForEachElement([&](TSkinElement& element) {
    if (element.nType != eSkinCtrl) owned.push_back(&element);
  });
  m_elements.RemoveAll();
  for (TSkinElement* pElement : owned) delete pElement;
  if (m_hViewBackground) DeleteObject(m_hViewBackground);
}

// A dialog needs its view name before loading, since OnSkinNode recognises the dialog's own view
// by it. AddSkinView sets it for child views.
void CSkinDialog::SetViewName(const CString& strName) { m_strViewName = Lower(strName); }

CSkinDialog::TSkinElement* CSkinDialog::Find(const CString& strName) const {
  void* pData = nullptr;
  if (!const_cast<Zel::Tables::CSkinElementTable&>(m_elements).Find(Lower(strName), pData)) return nullptr;
  return static_cast<TSkinElement*>(pData);
}

// Returns false for a duplicate id or a failed insert, and the caller then still owns the record.
// The id must already be lower case: it is inserted as it stands, while Find lowers what it looks
// for.
bool CSkinDialog::Enter(TSkinElement* pRecord) {
  if (Find(pRecord->strId)) return false;
  return m_elements.Insert(pRecord->strId, pRecord, 1) != 0;
}

CSkinDialog::TSkinElement* CSkinDialog::AddSkinView(const CString& strName, CSkinDialog* pChild) {
  if (!pChild || Find(strName)) return nullptr;
  auto pRecord = std::make_unique<TSkinElement>();
  pRecord->nType = eSkinView;
  pRecord->strId = Lower(strName);
  pRecord->pWnd = pChild;
  if (!Enter(pRecord.get())) return nullptr;
  pChild->SetViewName(strName);
  // The depth is computed once, here. Register a view with its parent before adding views to it:
  // children added earlier keep a depth based on its old value.
  pChild->m_nDepth = m_nDepth + 1;
  return pRecord.release();
}

// The record stays the caller's property and must outlive the dialog, whose destructor still reads
// its type.
CSkinDialog::TSkinElement* CSkinDialog::AddSkinElement(const CString& strName, TSkinElement* pRecord) {
  if (!pRecord || Find(strName)) return nullptr;
  pRecord->nType = eSkinCtrl;
  pRecord->strId = Lower(strName);
  pRecord->pWnd = nullptr;
  return Enter(pRecord) ? pRecord : nullptr;
}

CSkinDialog::TSkinElement* CSkinDialog::SubclassSkinControl(int nType, const CString& strName, UINT nControlId) {
  if (Find(strName)) return nullptr;
  const CString strId = Lower(strName);
  int nRecordType = nType;
  CWnd* pControl = nullptr;
  switch (nType) {
    case eSkinButton: {
      auto* pButton = new CSkinButton2;
      pButton->SetElementId(strId);
      pControl = pButton;
      break;
    }
    case eSkinEditBox:
    case eSkinTextBox: pControl = new CSkinEdit; break;
    case eSkinComboBox: pControl = new CSkinCombo; break;
    case eSkinList:
      // These two ids turn a plain list into a call list, which comes from the list maker instead
      // of being a CSkinListCtrl. OnSkinNode applies the same change to what it reads, so that the
      // types match in CopyValues.
      if (strId == "activecalllist") nRecordType = eSkinActiveCallList;
      else if (strId == "calllist1") nRecordType = eSkinCallList;
      pControl = nRecordType == eSkinList ? new CSkinListCtrl : (g_pfnListMaker ? g_pfnListMaker(nRecordType) : nullptr);
      break;
    case eSkinContactList: pControl = g_pfnListMaker ? g_pfnListMaker(nType) : nullptr; break;
    case eSkinHyperlink: pControl = new CSkinHyperlink; break;
    case eSkinProgress: pControl = new CSkinProgressCtrl; break;
    case eSkinSlider: pControl = new CSkinSliderCtrl; break;
    case eSkinStatic: pControl = new CSkinStatic; break;
    case eSkinStaticV2: pControl = new CSkinStaticV2; break;
    case eSkinComboBoxV2: pControl = new CSkinComboV2; break;
    case eSkinDateTime: pControl = new CSkinDateTimePicker; break;
    case eSkinRadio: pControl = new CSkinRadio; break;
    default: break;
  }
  // Reached with null for a type without a case, and for a contact or call list when no maker is
  // set.
  if (!pControl) return nullptr;
  auto pRecord = std::make_unique<TSkinElement>();
  pRecord->nType = nRecordType;
  pRecord->strId = strId;
  pRecord->pWnd = pControl;
  pRecord->bOwnsWindow = true;  // every control made here, lists included, goes with its record
  // The record already owns the control, so a failure in either step frees both when pRecord goes
  // out of scope.
  if (!pControl->SubclassDlgItem(nControlId, this) || !Enter(pRecord.get())) return nullptr;
  return pRecord.release();
}

// For windows made elsewhere. Plain lists are refused, so a record of type eSkinList always holds
// a CSkinListCtrl, which RepositionElements relies on when it casts.
CSkinDialog::TSkinElement* CSkinDialog::AttachSkinWindow(int nType, const CString& strName, CWnd* pWnd) {
  if (nType != eSkinContactList && nType != eSkinActiveCallList && nType != eSkinCallList && nType != eSkinText)
    return nullptr;
  if (Find(strName)) return nullptr;
  auto pRecord = std::make_unique<TSkinElement>();
  pRecord->nType = nType;
  pRecord->strId = Lower(strName);
  pRecord->pWnd = pWnd;
  return Enter(pRecord.get()) ? pRecord.release() : nullptr;
}

// Null means either an unknown name or a record without a window; use FindSkinElement to tell them
// apart.
CWnd* CSkinDialog::GetSkinWindow(const CString& strName) const {
  TSkinElement* pRecord = Find(strName);
  return pRecord ? pRecord->pWnd : nullptr;
}

bool CSkinDialog::FindSkinElement(const CString& strName, TSkinElement*& pRecord) const {
  pRecord = Find(strName);
  return pRecord != nullptr;
}

// ---------------------------------------------------------------------------
// Loading

void CSkinDialog::ResetSkin() {
  // A size of -1 means that no skin has given one; OnGetMinMaxInfo then sets no minimum.
  m_nViewX = m_nViewY = m_nViewWidth = m_nViewHeight = -1;
  m_nViewXEdge = m_nViewYEdge = m_nViewWidthEdge = m_nViewHeightEdge = 0;
  if (m_hViewBackground) DeleteObject(m_hViewBackground);
  m_hViewBackground = nullptr;
  // Records stay registered and only their values are cleared. As each load begins with this, a
  // load that fails leaves the dialog without the earlier skin's values.
  ForEachElement([](TSkinElement& element) { element.Reset(); });
}

bool CSkinDialog::LoadFromArchive(CZipFile& zip, int nKind, const CString& strPath, UINT nResourceId) {
  CString strText;
  if (!ReadSkinTextFromArchive(zip, strText)) return false;
  // The shared document takes the skin while the archive is still open, so this has to come before
  // Close.
  CSkinDocument::GetInstance().LoadFromZip(strText, zip);
  zip.Close();
  CXmlDocument document;
  if (!document.LoadXml(strText)) return false;
  // The source is noted only once the XML has parsed; ReadSkinElements passes it on to the child
  // views.
  m_nSourceKind = nKind;
  m_strSourcePath = strPath;
  m_nResourceId = nResourceId;
  return ReadSkinElements(document);
}

bool CSkinDialog::LoadSkinFromZip(const CString& strPath) {
  ResetSkin();
  CZipFile zip;
  return zip.Open(strPath.GetString()) && LoadFromArchive(zip, eSourceArchive, strPath, 0);
}

bool CSkinDialog::LoadSkinFromResource(UINT nResourceId) {
  ResetSkin();
  CZipFile zip;
  return OpenSkinResource(zip, nResourceId) && LoadFromArchive(zip, eSourceResource, CString(), nResourceId);
}

bool CSkinDialog::LoadSkinFromFolder(const CString& strFolder) {
  ResetSkin();
  CString strText;
  CString strFile;
  if (ReadSkinTextFromFolder(strFolder, strText, strFile)) CSkinDocument::GetInstance().LoadFromFolder(strText, strFolder);
  // The file name decides whether to go on, not the result of the read above. The XML is then
  // parsed from that file rather than from strText.
  if (strFile.IsEmpty()) return false;
  CXmlDocument document;
  if (!document.LoadFile(strFile)) return false;
  m_nSourceKind = eSourceFolder;
  m_strSourcePath = strFolder;
  return ReadSkinElements(document);
}

// ---------------------------------------------------------------------------
// Reading skin.xml into the records

struct CSkinDialog::TReadContext {
  CSkinDialog* pDialog;
  TSkinElement working;
};

bool CSkinDialog::ReadSkinElements(CXmlDocument& document) {
  // Clears the marks of an earlier skin, so that elements the new one does not mention are left
  // out of painting and layout.
  ForEachElement([](TSkinElement& element) { element.bRead = false; });
  TReadContext context{this, {}};
  document.Walk(&context, &CSkinDialog::OnSkinNode);
  std::vector<CSkinDialog*> views;
  ForEachElement([&](TSkinElement& element) {
    if (element.nType == eSkinView && element.pWnd) views.push_back(static_cast<CSkinDialog*>(element.pWnd));
  });
  // Each child view walks the whole document again and picks out the nodes at its own depth. The
  // source fields are set first because the call passes them further down.
  for (CSkinDialog* pView : views) {
    pView->m_nSourceKind = m_nSourceKind;
    pView->m_strSourcePath = m_strSourcePath;
    pView->m_nResourceId = m_nResourceId;
    pView->ReadSkinElements(document);
  }
  return true;
}

void CSkinDialog::TakeViewValues(const TSkinElement& view) {
  m_nViewX = view.nX;
  m_nViewY = view.nY;
  m_nViewWidth = view.nWidth;
  m_nViewHeight = view.nHeight;
  m_nViewXEdge = view.nXEdge;
  m_nViewYEdge = view.nYEdge;
  m_nViewWidthEdge = view.nWidthEdge;
  m_nViewHeightEdge = view.nHeightEdge;
  m_strViewBackground = view.strImageNormal;
  // One colour from the skin serves both as the mask and as the fill that PaintSkin lays down
  // first.
  m_crViewMask = m_crBackground = view.crBackground;
  m_nViewBackgroundMode = view.nBackgroundMode;
  m_bViewCaption = view.bCaption;
}

void CSkinDialog::OnSkinNode(void* pContext, int nEvent, CString strPath, CString strNodeName, CString strParentId,
                             CString strAttributeName, CString strAttributeValue) {
  TReadContext& context = *static_cast<TReadContext*>(pContext);
  CSkinDialog& dialog = *context.pDialog;
  TSkinElement& working = context.working;
  // No event marks the end of an element, so it counts as complete when the next node starts. The
  // end of the walk does the same for the last one.
  if (nEvent == CXmlDocument::eNodeStart || nEvent == CXmlDocument::eWalkEnd) {
    // The element read so far is complete: hand it on.
    if (!working.strId.IsEmpty()) {
      if (working.strId.CompareNoCase(dialog.m_strViewName) == 0) {
        dialog.TakeViewValues(working);
      } else if (TSkinElement* pRecord = dialog.Find(working.strId)) {
        if (working.strId == "activecalllist") working.nType = eSkinActiveCallList;
        if (working.strId == "calllist1") working.nType = eSkinCallList;
        pRecord->CopyValues(working);
      }
    }
    working.Reset();
    if (nEvent == CXmlDocument::eNodeStart) SkinElementTypeOfName(strNodeName.GetString(), working.nType);
    return;
  }
  const CString strValue = Lower(strAttributeValue);
  // Checked for each attribute, whatever its name, and before the depth test below.
  if (strValue == "contactlist") working.nType = eSkinContactList;
  // Keeps a dialog to its own level. A path with "view" twice gives 2 - 1 = 1 and is read only by
  // a dialog of depth 1. View nodes pass at any depth, so their values can reach the dialog itself
  // or a child view's record.
  if (CountViews(Lower(strPath)) - 1 != dialog.m_nDepth && working.nType != eSkinView) return;
  if (strAttributeName.CompareNoCase("id") != 0) {
    working.ApplyAttribute(strAttributeName.GetString(), strValue.GetString(), strAttributeValue.GetString());
    return;
  }
  working.strId = strValue;
  // Pictures, browsers and offline pictures are made only for elements
  // directly inside the dialog's own view.
  if (strParentId.CompareNoCase(dialog.m_strViewName) != 0) return;
  // A record kept from an earlier load is reused, not made twice.
  if (strValue.IsEmpty() || strValue[0] == '#' || dialog.Find(strValue)) return;
  if (working.nType != eSkinImage && working.nType != eSkinBrowser && working.nType != eSkinOfflineImage) return;
  // The record is made as soon as the id arrives. The element's values follow through CopyValues
  // when the next node starts.
  auto pRecord = std::make_unique<TSkinElement>();
  pRecord->nType = working.nType;
  pRecord->strId = strValue;
  switch (working.nType) {
    case eSkinImage:
      pRecord->pImage = new CSkinImage(&dialog);
      // Once entered, the record belongs to the dialog, hence the release. If the table refuses
      // it, pRecord deletes it together with the picture.
      if (dialog.Enter(pRecord.get())) {
        dialog.m_imageElements.Insert(strValue, pRecord.get(), 1);
        pRecord.release();
      }
      break;
    case eSkinBrowser: {
      CSkinBrowser* pBrowser = CSkinBrowser::CreateInDialog(&dialog);
      if (!pBrowser) break;  // reported by the browser; the element does not exist
      pRecord->pWnd = pBrowser;
      pRecord->bOwnsWindow = true;
      if (dialog.Enter(pRecord.get())) pRecord.release();
      break;
    }
    default:
      if (dialog.Enter(pRecord.get())) pRecord.release();
      break;
  }
}
