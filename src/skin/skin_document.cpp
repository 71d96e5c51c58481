// CSkinDocument: the active skin's description, queried by XPath through
// MSXML, and the source of its images.
#include "skin/skin_document.h"

#include <msxml.h>

#include <cstdlib>
#include <new>
#include <utility>

#include "afx/afxmodule.h"
#include "afx/afxwinapp.h"
#include "base/com_ref.h"
#include "base/com_text.h"
#include "shell/commandline.h"
#include "skin/skin_draw.h"
#include "skin/skin_format.h"

namespace {

// Holds one skin at a time: text from an archive, the program's resource or a folder is
// lower-cased, parsed into a DOM document and then queried for attributes. The typed getters
// narrow down to GetAttribute, while GetChildIds runs its own selection. LoadImage puts a cache in
// front of LoadImageUncached, which reads the open archive or else the skin folder. The archive
// folder below lives outside the class and is set by ReadSkinTextFromArchive, so that call comes
// before LoadFromZip. ParseXml starts with Clear, so a load drops the previous skin first.
CString g_strSkinArchiveFolder;

CString Lower(CString text) {
  if (!text.IsEmpty()) CharLowerBuffA(text.GetBuffer(), DWORD(text.GetLength()));
  text.ReleaseBuffer();
  return text;
}

// The first node the expression selects; empty when none.
CComRef<IXMLDOMNode> SelectFirst(IXMLDOMDocument* pDocument, const CString& strExpression) {
  CComText expression(strExpression);
  CComRef<IXMLDOMNodeList> list;
  CComRef<IXMLDOMNode> node;
  // nextNode answers S_FALSE with no node for an empty list, which counts as success, so node
  // stays empty and callers test it rather than a result code.
  if (SUCCEEDED(pDocument->selectNodes(expression, list.Receive())) && list && FAILED(list->nextNode(node.Receive())))
    node.Release();
  return node;
}

// The value of the node's attribute of that name.
bool AttributeOf(IXMLDOMNode* pNode, const CString& strName, CString& strValue) {
  CComRef<IXMLDOMNamedNodeMap> attributes;
  if (FAILED(pNode->get_attributes(attributes.Receive())) || !attributes) return false;
  CComRef<IXMLDOMNode> attribute;
  CComText name(strName);
  // A missing attribute is also a success code with a null item, hence the second test; strValue
  // is written only once the text has been read.
  if (FAILED(attributes->getNamedItem(name, attribute.Receive())) || !attribute) return false;
  BSTR bstrText = nullptr;
  const bool bFound = SUCCEEDED(attribute->get_text(&bstrText));
  if (bFound) strValue = CComText::ToAnsi(bstrText);
  SysFreeString(bstrText);
  return bFound;
}

}  // namespace

const CString& GetSkinArchiveFolder() { return g_strSkinArchiveFolder; }
void SetSkinArchiveFolder(const CString& strFolder) { g_strSkinArchiveFolder = strFolder; }

bool ReadSkinTextFromArchive(CZipFile& zip, CString& strText) {
  char szFolder[MAX_PATH] = {};
  if (!zip.FindFolderOf("skin.xml", szFolder, sizeof szFolder)) return false;
  // For an archive holding myskin/skin.xml the folder is "myskin/", so the item read is
  // "myskin/skin.xml"; image lookups later prepend the same folder.
  SetSkinArchiveFolder(szFolder);
  std::vector<unsigned char> bytes;
  const CString strItem = CString(szFolder) + "skin.xml";
  if (!zip.ReadItemBytes(strItem.GetString(), bytes)) return false;
  // The text ends at its first zero byte, as a C string would.
  strText = CString(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
  strText = CString(strText.GetString());
  return true;
}

bool OpenSkinResource(CZipFile& zip, UINT nResourceId) {
  HINSTANCE hModule = AfxGetResourceHandle();
  HRSRC hResource = FindResourceA(hModule, MAKEINTRESOURCEA(nResourceId), "SKIN");
  HGLOBAL hData = hResource ? LoadResource(hModule, hResource) : nullptr;
  const void* pData = hData ? LockResource(hData) : nullptr;
  // The locked resource lives as long as the module: the archive reads it in place.
  return pData && zip.OpenMemory(pData, SizeofResource(hModule, hResource));
}

bool ReadSkinTextFromFolder(const CString& strFolder, CString& strText, CString& strPath) {
  const CString strPattern = strFolder + "\\skin.xml";
  WIN32_FIND_DATAA found = {};
  HANDLE hFind = FindFirstFileA(strPattern.GetString(), &found);
  if (hFind == INVALID_HANDLE_VALUE) return false;
  FindClose(hFind);
  strPath = strFolder + "\\" + found.cFileName;
  std::vector<unsigned char> bytes;
  if (!ReadFileBytes(strPath, bytes)) return false;
  // Text mode: line ends become line feeds, and the text ends at a zero byte.
  CString strRaw(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
  strRaw = CString(strRaw.GetString());
  strRaw.Replace("\r\n", "\n");
  strText = strRaw;
  return true;
}

CSkinDocument& CSkinDocument::GetInstance() {
  // The initialiser runs once, on the first call, and includes the load. LoadConfiguredSkin must
  // therefore not call GetInstance, and COM must be ready by then, because a failed load is not
  // tried again here.
  static CSkinDocument* s_pInstance = [] {
    CSkinDocument* pDocument = new CSkinDocument;
    pDocument->LoadConfiguredSkin();
    return pDocument;
  }();
  return *s_pInstance;
}

CSkinDocument::~CSkinDocument() { Clear(); }

void CSkinDocument::LoadConfiguredSkin() {
  int nKind = 0;
  CString strPath;
  // Without one of these switches nKind stays 0 and the built-in resource is loaded. With one, 1
  // reads strPath as an archive and 2 as a folder; a source that fails does not fall back to the
  // built-in skin.
  if (HasCommandLineSwitch("skinedit") || HasCommandLineSwitch("editskin")) {
    if (CWinApp* pApp = AfxGetApp()) {
      nKind = int(pApp->GetProfileInt("ActiveSkin", "iSkinSource", 0));
      strPath = pApp->GetProfileString("ActiveSkin", "sSkinSource", "");
    }
  }
  CString strText;
  switch (nKind) {
    case 1: {
      CZipFile zip;
      if (zip.Open(strPath.GetString()) && ReadSkinTextFromArchive(zip, strText)) LoadFromZip(strText, zip);
      break;
    }
    case 2: {
      CString strFile;
      if (ReadSkinTextFromFolder(strPath, strText, strFile)) LoadFromFolder(strText, strPath);
      break;
    }
    case 0: {
      CZipFile zip;
      if (OpenSkinResource(zip, kBuiltInSkinResource) && ReadSkinTextFromArchive(zip, strText))
        LoadFromZip(strText, zip);
      break;
    }
    default:
      break;
  }
}

bool CSkinDocument::LoadFromZip(const CString& strText, const CZipFile& zip) {
  if (!ParseXml(strText)) return false;
  // Opened after parsing, because ParseXml calls Clear, which would close it again; LoadFromFolder
  // sets its folder last for the same reason. The copy lets the caller's archive go out of scope,
  // as it does in LoadConfiguredSkin.
  return m_archive.OpenCopy(zip);
}

bool CSkinDocument::LoadFromFolder(const CString& strText, const CString& strFolder) {
  if (!ParseXml(strText)) return false;
  m_strFolder = strFolder;
  return true;
}

bool CSkinDocument::ParseXml(const CString& strText) {
  Clear();
  // Attribute values are lowered along with the names, so ids and file names read from the skin
  // come back in lower case.
  const CString strLower = Lower(strText);
  CComRef<IXMLDOMDocument> document;
  if (FAILED(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument, document.ReceiveVoid())) ||
      !document)
    return false;
  VARIANT_BOOL bLoaded = VARIANT_FALSE;
  CComText text(strLower);
  // loadXML reports malformed text with S_FALSE, which SUCCEEDED would accept, so the result is
  // compared with S_OK.
  if (document->loadXML(text, &bLoaded) != S_OK || bLoaded != VARIANT_TRUE) return false;
  // Filled only with a parsed document, so IsLoaded can rely on it, and before the version is
  // read, as GetAttribute needs it. A version of "2.5" becomes 2; with no attribute the 1 set by
  // Clear stays.
  m_document = std::move(document);
  CString strVersion;
  if (GetAttribute("skin", "version", strVersion)) m_nVersion = atoi(strVersion.GetString());
  return true;
}

void CSkinDocument::Clear() {
  m_nVersion = 1;
  m_document.Release();
  m_strFolder.Empty();
  m_archive.Close();
  m_imageCache.clear();
  // The handles are kept only in this map, so the fonts are removed before it is emptied. Clear
  // leaves the cache switch and the skin archive folder as they were.
  for (const auto& font : m_fonts) RemoveFontMemResourceEx(font.second);
  m_fonts.clear();
}

bool CSkinDocument::RegisterFont(const CString& strName, const std::vector<unsigned char>& bytes) {
  const CString strKey = Lower(strName);
  // A name already registered succeeds without looking at bytes, so "Main.ttf" and "MAIN.TTF" give
  // one font resource.
  if (m_fonts.count(strKey)) return true;
  if (bytes.empty()) return false;
  DWORD nFonts = 0;
  // Windows keeps its own copy of the font data, so the vector may go once this returns; the
  // handle is what removes the font later.
  HANDLE hFont = AddFontMemResourceEx(const_cast<unsigned char*>(bytes.data()), DWORD(bytes.size()), nullptr, &nFonts);
  if (!hFont) return false;
  m_fonts.emplace(strKey, hFont);
  return true;
}

bool CSkinDocument::GetAttribute(const CString& strExpression, const CString& strName, CString& strValue) const {
  if (!m_document) return false;
  const CComRef<IXMLDOMNode> node = SelectFirst(m_document.Get(), Lower(strExpression));
  return node && AttributeOf(node.Get(), Lower(strName), strValue);
}

bool CSkinDocument::GetElementAttribute(const CString& strPath, const CString& strId, const CString& strName,
                                        CString& strValue) const {
  CString strExpression;
  // Path "skin/button" with id "OK" gives skin/button[@id='OK']; GetAttribute lowers the whole
  // expression, so it matches the lowered id in the document.
  strExpression.Format("%s[@id='%s']", strPath.GetString(), strId.GetString());
  return GetAttribute(strExpression, strName, strValue);
}

bool CSkinDocument::GetColor(const CString& strPath, const CString& strId, const CString& strName,
                             COLORREF& crColor) const {
  CString strValue;
  return GetElementAttribute(strPath, strId, strName, strValue) && ParseSkinColor(strValue.GetString(), crColor);
}

bool CSkinDocument::GetInt(const CString& strPath, const CString& strId, const CString& strName, int& nValue) const {
  CString strValue;
  if (!GetElementAttribute(strPath, strId, strName, strValue)) return false;
  nValue = ParseSkinInteger(strValue.GetString());
  return true;
}

bool CSkinDocument::GetBool(const CString& strPath, const CString& strId, const CString& strName, bool& bValue) const {
  CString strValue;
  if (!GetElementAttribute(strPath, strId, strName, strValue)) return false;
  // The return value tells only that the attribute was read: "1" returns true with bValue false.
  bValue = strValue.CompareNoCase("true") == 0 || strValue.CompareNoCase("yes") == 0;
  return true;
}

bool CSkinDocument::GetChildIds(const CString& strPath, const CString& strId, const CString& strChild,
                                CStringArray& ids) const {
  if (!m_document) return false;
  CString strExpression;
  strExpression.Format("%s[@id='%s']/%s", strPath.GetString(), strId.GetString(), strChild.GetString());
  CComText expression(Lower(strExpression));
  CComRef<IXMLDOMNodeList> list;
  if (FAILED(m_document->selectNodes(expression, list.Receive())) || !list) return false;
  long nLength = 0;
  list->get_length(&nLength);
  bool bAppended = false;
  for (long i = 0; i < nLength; ++i) {
    CComRef<IXMLDOMNode> node;
    if (FAILED(list->get_item(i, node.Receive())) || !node) continue;
    CString strValue;
    // Children without an id are passed over; ids already in the array stay in front.
    if (AttributeOf(node.Get(), "id", strValue)) {
      ids.Add(strValue);
      bAppended = true;
    }
  }
  return bAppended;
}

void CSkinDocument::SetImageCacheEnabled(bool bEnabled) {
  m_bCacheEnabled = bEnabled;
  m_imageCache.clear();
}

bool CSkinDocument::LoadImage(const CString& strName, CGdiImage* pImage, HBITMAP* phBitmap) {
  // Pictures for painting come from the cache; bitmaps handed out are the
  // caller's own, so they are made afresh.
  if (!m_bCacheEnabled || phBitmap || !pImage) return LoadImageUncached(strName, pImage, phBitmap);
  const CString strKey = Lower(strName);
  auto found = m_imageCache.find(strKey);
  if (found == m_imageCache.end()) {
    CGdiImage decoded;
    // The result is not tested: a failed load leaves decoded empty, and that entry makes later
    // requests for the name fail at once until the cache is cleared.
    LoadImageUncached(strName, &decoded, nullptr);
    found = m_imageCache.emplace(strKey, decoded).first;
  }
  if (!found->second.IsLoaded()) return false;
  pImage->Assign(found->second);
  return true;
}

bool CSkinDocument::ReadArchiveImage(const CString& strName, std::vector<unsigned char>& bytes) {
  // Behind the skin archive folder first, where the skin's own files lie.
  const CString strPrefixed = GetSkinArchiveFolder() + strName;
  // With folder "myskin/" the name "ok.png" is tried as "myskin/ok.png" and then as "ok.png"; with
  // no folder both would be the same, so only the second lookup runs.
  if (!GetSkinArchiveFolder().IsEmpty() && m_archive.ReadItemBytes(strPrefixed.GetString(), bytes)) return true;
  return m_archive.ReadItemBytes(strName.GetString(), bytes);
}

bool CSkinDocument::LoadImageUncached(const CString& strName, CGdiImage* pImage, HBITMAP* phBitmap) {
  if (strName.IsEmpty()) return false;
  // An open archive takes precedence, and a name it lacks is not looked for in a folder.
  if (m_archive.IsOpen()) {
    std::vector<unsigned char> bytes;
    if (!ReadArchiveImage(strName, bytes)) return false;
    if (IsBitmapFileName(strName)) {
      HBITMAP hBitmap = LoadPictureFromMemory(bytes.data(), bytes.size());
      if (!hBitmap) return false;
      // pImage reads the bitmap before its ownership is settled: it then goes to the caller
      // through phBitmap or is deleted here.
      if (pImage) pImage->LoadFromBitmap(hBitmap);
      if (phBitmap)
        *phBitmap = hBitmap;
      else
        DeleteObject(hBitmap);
      return true;
    }
    CGdiImage decoded;
    if (!decoded.LoadFromMemory(bytes.data(), int(bytes.size()))) return false;
    if (phBitmap) *phBitmap = decoded.GetHBitmap();
    if (pImage) pImage->Assign(decoded);
    return true;
  }
  if (!m_strFolder.IsEmpty()) {
    const CString strPath = m_strFolder + "\\" + strName;
    bool bLoaded = false;
    if (pImage) bLoaded = pImage->LoadFromFile(strPath, true);
    if (phBitmap && IsBitmapFileName(strName)) {
      HBITMAP hBitmap = LoadPictureFromFile(strPath);
      if (hBitmap) {
        *phBitmap = hBitmap;
        bLoaded = true;
      }
    }
    return bLoaded;
  }
  return false;
}
