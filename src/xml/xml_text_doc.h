// CXmlTextDoc: an XML document held as one text plus an index of its
// elements. Parsing only builds the index (offsets into the text and links
// between parent, children and siblings); reading cuts substrings out of the
// text; editing changes the text in place and shifts the offsets.
//
// Malformed text never stops the parse: every element it can place is
// indexed, and IsWellFormed tells whether the text was a single well-formed
// root element. A start tag of 4 MiB or more, an end tag of 1,024
// characters or more, or nesting beyond 65,535 levels does not fit the
// index and is treated as bad markup, so the text is not well formed.
//
// The position is (parent, current, child): the element whose children are
// walked, the current one among them, and the current child of that one.
// Texts are bytes of the system's ANSI code page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "afx/afxstr.h"

class CXmlTextDoc {
 public:
  // Node types.
  enum ENodeType {
    MNT_ELEMENT = 1,
    MNT_TEXT = 2,
    MNT_WHITESPACE = 4,
    MNT_CDATA_SECTION = 8,
    MNT_PROCESSING_INSTRUCTION = 16,
    MNT_COMMENT = 32,
    MNT_DOCUMENT_TYPE = 64,
    MNT_EXCLUDE_WHITESPACE = 123,
    MNT_LONE_END_TAG = 128,
    MNT_NODE_ERROR = 32768,
  };
  // Flags of AddElement and AddChildElement.
  enum EAddFlags {
    MNF_WITHCDATA = 0x1,
    MNF_WITHNOLINES = 0x2,
    MNF_WITHXHTMLSPACE = 0x4,
    MNF_WITHREFS = 0x8,
    MNF_WITHNOEND = 0x10,
    MNF_ESCAPEQUOTES = 0x100,
    MNF_INSERT = 0x2000,
    MNF_CHILD = 0x4000,
  };
  // Flags of an index entry (high half of its level word).
  enum EEntryFlags : uint32_t {
    kReleased = 0x20000,
    kFirstSibling = 0x80000,
    kNoEndTag = 0x100000,
    kErrorInside = 0x200000,
    kNotWellFormed = 0x800000,
  };
  static constexpr int kPageEntries = 65536;
  static constexpr uint32_t kMaxStartTag = (1u << 22) - 1;
  static constexpr uint32_t kMaxEndTag = (1u << 10) - 1;
  static constexpr uint32_t kMaxLevel = 0xFFFF;

  CXmlTextDoc();
  CXmlTextDoc(const CXmlTextDoc&) = delete;
  CXmlTextDoc& operator=(const CXmlTextDoc&) = delete;
  ~CXmlTextDoc();

  // Text and files.
  bool SetText(const char* pszText);
  CString GetText() const { return CString(m_text.c_str(), int(m_text.size())); }
  bool LoadFile(const char* pszPath);
  // Written to a temporary file beside the target and renamed over it.
  bool SaveFile(const char* pszPath);
  bool IsWellFormed() const;
  CString GetResultText() const { return CString(m_result.c_str()); }
  static const char* GetNodeTypeName(int nType);

  // Position.
  bool FindElement(const char* pszName = nullptr);
  bool FindChildElement(const char* pszName = nullptr);
  bool IntoElement();
  bool OutOfElement();
  void ResetMainPosition() { SetPosition(m_nParent, 0, 0); }

  // Reading.
  CString GetTagName() const { return TagName(m_nCurrent); }
  CString GetChildElementName() const { return TagName(m_nChild); }
  CString GetElementText() const { return ElementText(m_nCurrent); }
  CString GetChildElementText() const { return ElementText(m_nChild); }
  CString GetAttribute(const char* pszName) const;

  // Editing.
  bool AddElement(const char* pszName, const char* pszText = nullptr, int nFlags = 0);
  bool AddChildElement(const char* pszName, const char* pszText = nullptr, int nFlags = 0) {
    return AddElement(pszName, pszText, nFlags | MNF_CHILD);
  }
  bool SetAttribute(const char* pszName, const char* pszValue);
  bool SetAttribute(const char* pszName, int nValue);

  // Names and escaping (no document needed).
  static CString EncodeName(const char* pszText);
  static CString DecodeName(const char* pszName);
  static std::string EscapeText(const char* pszText, int nFlags);
  static std::string DecodeEntities(const char* pText, size_t nLength);

  int GetIndexPageCount() const { return m_nAllocated ? int((m_nAllocated - 1) / kPageEntries) + 1 : 0; }
  uint32_t GetIndexAllocated() const { return m_nAllocated; }
  uint32_t GetElementCount() const { return m_nNextFree ? m_nNextFree - 1 : 0; }

  // One index entry, as tests and the parse see it.
  struct TEntry {
    uint32_t nStart;
    uint32_t nLength;
    uint32_t nTagLengths;  // start tag in the low 22 bits, end tag in the high 10
    uint32_t nLevelFlags;  // level in the low 16 bits, flags in the high 16
    uint32_t nParent;
    uint32_t nFirstChild;
    uint32_t nNextSibling;
    uint32_t nPrevSibling;  // the first sibling holds the last one here
    uint32_t StartTagLength() const { return nTagLengths & 0x3FFFFF; }
    uint32_t EndTagLength() const { return nTagLengths >> 22; }
    void SetTagLengths(uint32_t nStartTag, uint32_t nEndTag) { nTagLengths = (nStartTag & 0x3FFFFF) | nEndTag << 22; }
    uint32_t Level() const { return nLevelFlags & 0xFFFF; }
    uint32_t Flags() const { return nLevelFlags & 0xFFFF0000u; }
    void SetLevel(uint32_t n) { nLevelFlags = (nLevelFlags & 0xFFFF0000u) | (n & 0xFFFF); }
    void AddFlags(uint32_t n) { nLevelFlags |= n; }
    void ClearFlags(uint32_t n) { nLevelFlags &= ~n; }
  };
  static_assert(sizeof(TEntry) == 32, "an index entry is 32 bytes");
  const TEntry& GetEntry(uint32_t i) const { return Entry(i); }
  uint32_t GetCurrent() const { return m_nCurrent; }
  uint32_t GetChild() const { return m_nChild; }
  uint32_t GetParent() const { return m_nParent; }

  // One piece of markup (exposed for the tests of the tokenizer).
  struct TToken {
    int nType;  // a node type, 0 for an end tag, -1 for an error
    uint32_t nOffset;
    uint32_t nLength;
    bool bEmptyTag;
    std::string text;  // tag name, or the error text
  };
  static int NextToken(const char* pText, uint32_t nTextLength, uint32_t& nPos, TToken& token);

 private:
  TEntry& Entry(uint32_t i) const { return m_pages[i / kPageEntries][i % kPageEntries]; }
  bool Grow(uint32_t n);
  uint32_t GetFreeEntry();
  bool ParseDocument();
  uint32_t ParseElements(uint32_t nParent, const char* pText, uint32_t nLength);
  // Closes the open elements at the top of the stack of open elements
  // (outermost first) without their end tags: each loses its children,
  // which follow it as siblings. One pass over the children, however deep
  // the run.
  void CloseNotEnded(const uint32_t* pOpen, size_t nCount);
  void SetPosition(uint32_t nParent, uint32_t nCurrent, uint32_t nChild);
  uint32_t FindSibling(uint32_t nStartAfter, uint32_t nFirst, const char* pszName) const;
  bool NameMatches(uint32_t i, const char* pszName) const;
  CString TagName(uint32_t i) const;
  CString ElementText(uint32_t i) const;
  // Replaces [p, p + r) by the text and shifts the index.
  void ReplaceText(uint32_t p, uint32_t r, const std::string& text);

  std::string m_text;
  std::string m_result;
  uint32_t m_nParent = 0;
  uint32_t m_nCurrent = 0;
  uint32_t m_nChild = 0;
  uint32_t m_nNextFree = 1;
  uint32_t m_nReleasedHead = 0;
  int m_nNodeType = 0;
  uint32_t m_nNodeOffset = 0;
  uint32_t m_nNodeLength = 0;
  std::vector<TEntry*> m_pages;  // the page table
  uint32_t m_nAllocated = 0;
  bool m_bOutOfMemory = false;
};
