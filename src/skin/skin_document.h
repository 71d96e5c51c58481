// CSkinDocument: the one process-wide holder of the active skin: the skin
// description (skin.xml) parsed into an MSXML DOM document, the skin's format
// version, and where its images come from (an open copy of the skin's zip
// archive, or a skin folder). Everything that needs a single skin value asks
// it by XPath; images come through LoadImage.
//
// The whole skin text is lower-cased before it is parsed, and every query
// lower-cases its expression and attribute name, so skins may write names
// in any case. UI thread only (COM initialised there).
//
// Images: each decoded picture is kept for the life of the loaded skin, so
// painting decodes each image once per skin; loading another skin (or
// clearing) empties the cache.
#pragma once

#include <windows.h>

#include <map>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"
#include "base/com_ref.h"
#include "skin/zip_file.h"
#include "ui/gdiimage.h"

struct IXMLDOMDocument;

// The folder of skin.xml inside the skin archive last read ("" at the top,
// "myskin/" for one kept in a folder); image items are looked up behind it.
const CString& GetSkinArchiveFolder();
void SetSkinArchiveFolder(const CString& strFolder);

// Reads skin.xml from an open archive: the first item of that file name
// gives the archive folder (which becomes the skin archive folder), and the
// text is read from there. False when the archive has no skin.xml.
bool ReadSkinTextFromArchive(CZipFile& zip, CString& strText);
// Opens the archive held in the program's resource of type "SKIN".
bool OpenSkinResource(CZipFile& zip, UINT nResourceId);
// Finds skin.xml in a folder and reads it; the file's full path goes to
// strPath when it was found (also when it could not be read).
bool ReadSkinTextFromFolder(const CString& strFolder, CString& strText, CString& strPath);

class CSkinDocument {
 public:
  // The built-in skin archive: resource "SKIN" 871.
  static constexpr UINT kBuiltInSkinResource = 871;

  // The instance, constructed (and loaded) on first use.
  static CSkinDocument& GetInstance();
  ~CSkinDocument();
  CSkinDocument(const CSkinDocument&) = delete;
  CSkinDocument& operator=(const CSkinDocument&) = delete;

  // Parse the text; on success the images come from the same archive as the
  // given one (an independent copy) or from the folder.
  bool LoadFromZip(const CString& strText, const CZipFile& zip);
  bool LoadFromFolder(const CString& strText, const CString& strFolder);
  bool ParseXml(const CString& strText);
  void Clear();
  bool IsLoaded() const { return bool(m_document); }
  int GetVersion() const { return m_nVersion; }

  // Queries; false (out values untouched) when nothing is loaded or the
  // node or attribute is absent. The element forms select with
  // "path[@id='id']".
  bool GetAttribute(const CString& strExpression, const CString& strName, CString& strValue) const;
  bool GetElementAttribute(const CString& strPath, const CString& strId, const CString& strName,
                           CString& strValue) const;
  bool GetColor(const CString& strPath, const CString& strId, const CString& strName, COLORREF& crColor) const;
  bool GetInt(const CString& strPath, const CString& strId, const CString& strName, int& nValue) const;
  bool GetBool(const CString& strPath, const CString& strId, const CString& strName, bool& bValue) const;
  // Appends the ids of the element's children of that name; true when it
  // appended any.
  bool GetChildIds(const CString& strPath, const CString& strId, const CString& strChild, CStringArray& ids) const;

  // Loads a named image of the skin into one or both targets; true when at
  // least one was filled. The caller owns a returned bitmap. In an archive
  // the name is looked up behind the skin archive folder first, then as
  // given; ".bmp" names become bitmaps through the OLE picture loader,
  // others go through GDI+.
  bool LoadImage(const CString& strName, CGdiImage* pImage = nullptr, HBITMAP* phBitmap = nullptr);

  // Makes a font file of the skin available to the process, once per name;
  // the fonts of a skin are removed again when another skin is loaded.
  bool RegisterFont(const CString& strName, const std::vector<unsigned char>& bytes);
  size_t GetRegisteredFontCount() const { return m_fonts.size(); }

  // For measurements: with the cache off every lookup decodes again.
  void SetImageCacheEnabled(bool bEnabled);
  size_t GetCachedImageCount() const { return m_imageCache.size(); }

 private:
  CSkinDocument() = default;
  void LoadConfiguredSkin();
  bool LoadImageUncached(const CString& strName, CGdiImage* pImage, HBITMAP* phBitmap);
  bool ReadArchiveImage(const CString& strName, std::vector<unsigned char>& bytes);

  int m_nVersion = 1;
  CComRef<IXMLDOMDocument> m_document;
  CString m_strFolder;
  CZipFile m_archive;
  // Decoded pictures by lower-cased name; an empty picture records a name
  // the skin does not have.
  std::map<CString, CGdiImage> m_imageCache;
  bool m_bCacheEnabled = true;
  std::map<CString, HANDLE> m_fonts;  // by lower-cased file name
};
