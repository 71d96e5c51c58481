// The element index of CXmlTextDoc: its paged storage, the tokenizer and
// the parse of a whole text into the index.
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "xml/xml_text_doc.h"

namespace {

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Any byte above 0x60 passes: the lowercase letters, but also "{" and the bytes from 0x80 up, so a
// name may begin with a non-ASCII character.
bool StartsName(unsigned char c) { return (c >= 'A' && c <= 'Z') || c > 0x60 || c == '_' || c == ':'; }

// pszFormat must take one %s and then one %u; the result is cut to 255 characters.
std::string Format(const char* pszFormat, const char* pszText, uint32_t nOffset) {
  char sz[256];
  snprintf(sz, sizeof(sz), pszFormat, pszText, unsigned(nOffset));
  return sz;
}

}  // namespace

// Parsing an empty text gives a new object its entry 0, the document, as long as memory allows.
CXmlTextDoc::CXmlTextDoc() { SetText(nullptr); }

CXmlTextDoc::~CXmlTextDoc() {
  for (TEntry* pPage : m_pages) delete[] pPage;
}

// n is the wanted total of entries; 0 asks for half as many again as are in use, so 8 in use ask
// for 12. Pages before the last are full and the last may be shorter. Enlarging it moves its
// entries, so a TEntry reference must not be kept across a call. When n lies more than one page
// ahead, true means only that some room was added, and GetFreeEntry grows again when it needs to.
bool CXmlTextDoc::Grow(uint32_t n) {
  if (n == 0) n = m_nNextFree + m_nNextFree / 2;
  if (n <= m_nAllocated) return true;
  const uint32_t L = m_nAllocated ? (m_nAllocated - 1) / kPageEntries : 0;
  uint32_t N = (n - 1) / kPageEntries;
  if (N > L + 1) {  // never more than one new page at a time
    N = L + 1;
    n = (N + 1) * uint32_t(kPageEntries);
  }
  if (m_pages.size() <= N) {
    try {
      m_pages.reserve(2 * N + 4);
      m_pages.resize(N + 1, nullptr);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  if (N > L && (m_nAllocated == 0 || m_nAllocated % kPageEntries != 0)) {
    // Page L becomes a full page.
    TEntry* pFull = new (std::nothrow) TEntry[kPageEntries];
    if (!pFull) return false;
    if (m_pages[L]) memcpy(pFull, m_pages[L], sizeof(TEntry) * (m_nAllocated - L * kPageEntries));
    delete[] m_pages[L];
    m_pages[L] = pFull;
    // Recorded before the next allocation, so that a failure there leaves page L and the count in
    // agreement.
    m_nAllocated = (L + 1) * kPageEntries;
  }
  const uint32_t nInPage = n - N * uint32_t(kPageEntries);
  TEntry* pPage = new (std::nothrow) TEntry[nInPage];
  if (!pPage) return false;
  // Set only when the last page itself is being enlarged; a page just added is still null here.
  if (m_pages[N]) {
    memcpy(pPage, m_pages[N], sizeof(TEntry) * (m_nAllocated - N * kPageEntries));
    delete[] m_pages[N];
  }
  m_pages[N] = pPage;
  m_nAllocated = n;
  return true;
}

// Index 0 belongs to the document, so it can stand for failure here.
uint32_t CXmlTextDoc::GetFreeEntry() {
  if (m_nNextFree >= m_nAllocated && !Grow(0)) {
    m_bOutOfMemory = true;
    return 0;
  }
  return m_nNextFree++;
}

bool CXmlTextDoc::IsWellFormed() const {
  if (m_nAllocated == 0) return false;
  const TEntry& doc = Entry(0);
  // Beyond a parse without errors, there must be exactly one top-level element.
  return !(doc.Flags() & kNotWellFormed) && doc.nFirstChild != 0 && Entry(doc.nFirstChild).nNextSibling == 0;
}

const char* CXmlTextDoc::GetNodeTypeName(int nType) {
  switch (nType) {
    case MNT_ELEMENT: return "MNT_ELEMENT";
    case MNT_TEXT: return "MNT_TEXT";
    case MNT_WHITESPACE: return "MNT_WHITESPACE";
    case MNT_CDATA_SECTION: return "MNT_CDATA_SECTION";
    case MNT_PROCESSING_INSTRUCTION: return "MNT_PROCESSING_INSTRUCTION";
    case MNT_COMMENT: return "MNT_COMMENT";
    case MNT_DOCUMENT_TYPE: return "MNT_DOCUMENT_TYPE";
    case MNT_EXCLUDE_WHITESPACE: return "MNT_EXCLUDE_WHITESPACE";
    case MNT_LONE_END_TAG: return "MNT_LONE_END_TAG";
    case MNT_NODE_ERROR: return "MNT_NODE_ERROR";
    default: return "Unknown";
  }
}

// One token from nPos; -2 at the end of the text (its length or a zero byte).
int CXmlTextDoc::NextToken(const char* pText, uint32_t nTextLength, uint32_t& nPos, TToken& token) {
  // Reading past the end yields 0, so the lookahead below needs no bounds checks of its own.
  const auto at = [&](uint32_t i) -> unsigned char { return i < nTextLength ? (unsigned char)pText[i] : 0; };
  token = TToken{0, nPos, 0, false, std::string()};
  uint32_t i = nPos;
  const unsigned char c = at(i);
  if (c == 0) return -2;
  const auto finish = [&](int nType, uint32_t nEnd) {
    token.nType = nType;
    token.nLength = nEnd - token.nOffset;
    nPos = nEnd;
    return nType;
  };
  const auto unterminated = [&](const char* pszKind, uint32_t nEnd) {
    // The token reaches the end of the text, so the call after this one returns -2.
    token.text = Format("%s at offset %u unterminated", pszKind, token.nOffset);
    return finish(-1, nEnd);
  };
  // Bad markup runs to the next ">" (included) or up to the next "<".
  const auto error = [&](const std::string& text, uint32_t nFrom) {
    token.text = text;
    // nFrom lies past the opening "<", so the token is never empty and the parse moves on: in
    // "<<a>" the first "<" is an error by itself and "<a>" is the next token.
    uint32_t j = nFrom;
    for (;; ++j) {
      const unsigned char d = at(j);
      if (d == 0 || d == '<') return finish(-1, j);
      if (d == '>') return finish(-1, j + 1);
    }
  };
  // Markup closed by a delimiter ending in ">": "?>", "-->", "]]>".
  const auto closedBy = [&](int nType, const char* pszClose, uint32_t nFrom, const char* pszKind) {
    const size_t nClose = strlen(pszClose);
    for (uint32_t j = nFrom;; ++j) {
      const unsigned char d = at(j);
      if (d == 0) return unterminated(pszKind, j);
      // The delimiter must lie wholly at or after nFrom. In "<!-->" the ">" is at 4, and 5 is less
      // than 4 + 3, so the comment stays open; "<!---->" closes at 6, where 7 reaches 7.
      if (d == '>' && j + 1 >= nFrom + nClose && memcmp(pText + j + 1 - nClose, pszClose, nClose) == 0)
        return finish(nType, j + 1);
    }
  };
  if (IsBlank(c) || c != '<') {
    bool bBlank = true;
    for (;; ++i) {
      const unsigned char d = at(i);
      if (d == 0 || d == '<') return finish(bBlank ? MNT_WHITESPACE : MNT_TEXT, i);
      if (!IsBlank(d)) bBlank = false;
      // A ">" ends text as well, so "a>b<" gives two text tokens, "a>" and "b".
      if (d == '>' && !bBlank) return finish(MNT_TEXT, i + 1);
    }
  }
  const unsigned char c1 = at(i + 1);
  if (c1 == 0) return unterminated("tag", i + 1);
  if (StartsName(c1) || c1 == '/' || c1 == '?') {
    const bool bEnd = c1 == '/';
    const bool bPi = c1 == '?';
    uint32_t j = bEnd || bPi ? i + 2 : i + 1;
    const uint32_t nName = j;
    while (at(j) && !IsBlank(at(j)) && at(j) != '/' && at(j) != '>' && !(bPi && at(j) == '?')) ++j;
    token.text.assign(pText + nName, j - nName);
    if (bPi) return closedBy(MNT_PROCESSING_INSTRUCTION, "?>", j, "Processing instruction");
    if (bEnd) {
      for (;; ++j) {
        const unsigned char d = at(j);
        if (d == 0) return unterminated("Element end tag", j);
        if (d == '>') return finish(0, j + 1);
      }
    }
    // Inside quotes a ">" is data, as in <a b="x>y">. A quote that is never closed takes the rest
    // of the text into one unterminated token.
    char cQuote = 0;
    for (;; ++j) {
      const unsigned char d = at(j);
      if (d == 0) return unterminated("Element tag", j);
      if (cQuote) {
        if (d == cQuote) cQuote = 0;
      } else if (d == '"' || d == '\'') {
        cQuote = char(d);
      } else if (d == '>') {
        token.bEmptyTag = j > i && pText[j - 1] == '/';
        return finish(MNT_ELEMENT, j + 1);
      }
    }
  }
  if (c1 != '!') return error(Format("Incorrect %s at offset %u", "tag name character", i), i + 1);
  const unsigned char c2 = at(i + 2);
  if (c2 == '-') {
    if (at(i + 3) == '-') return closedBy(MNT_COMMENT, "-->", i + 4, "Comment");
    return error(Format("Incorrect %s at offset %u", "comment tag", i), i + 3);
  }
  if (c2 == '[') {
    if (at(i + 3) == 'C') return closedBy(MNT_CDATA_SECTION, "]]>", i + 4, "CDATA Section");
    return error(Format("Incorrect %s at offset %u", "tag", i), i + 3);
  }
  if (c2 == 'D') {
    // Nested markup inside the declaration does not end it.
    int nDepth = 0;
    // In "<!DOCTYPE a [<!ELEMENT a ANY>]>" the depth goes to 1 and back to 0, so only the last ">"
    // ends the token.
    for (uint32_t j = i + 3;; ++j) {
      const unsigned char d = at(j);
      if (d == 0) return unterminated("Doctype", j);
      if (d == '<') ++nDepth;
      if (d == '>') {
        if (nDepth == 0) return finish(MNT_DOCUMENT_TYPE, j + 1);
        --nDepth;
      }
    }
  }
  // Declarations that belong inside a doctype. The empty text still marks the error in
  // ParseElements but leaves the message free for a later one.
  if (c2 == 'E' || c2 == 'A' || c2 == 'N') return error(std::string(), i + 3);
  if (c2 == 0) return unterminated("tag", i + 2);
  return error(Format("Incorrect %s at offset %u", "! tag", i), i + 2);
}

// Each element of the run loses its end tag and its children, which follow
// it as siblings. pOpen[i + 1] is the last child of pOpen[i], and pOpen[0]
// the last child of its parent, so the children of the whole run end up in
// that parent's list in one splice each, with no child visited twice.
void CXmlTextDoc::CloseNotEnded(const uint32_t* pOpen, size_t nCount) {
  if (nCount == 0) return;
  const uint32_t nParent = Entry(pOpen[0]).nParent;
  bool bErrorInside = false;
  uint32_t nTail = pOpen[0];  // the last sibling so far in the parent's list
  // Example: a holds b and c, c holds d, and the run is a, c. The first round makes a, b, c
  // siblings, the second puts d after c, and the parent's list ends as a, b, c, d.
  for (size_t i = 0; i < nCount; ++i) {
    const uint32_t x = pOpen[i];
    TEntry& e = Entry(x);
    // The element shrinks to its start tag, since what followed the tag no longer lies inside it.
    e.nLength = e.StartTagLength();
    e.SetTagLengths(e.StartTagLength(), 0);
    e.AddFlags(kNoEndTag);
    // The mark concerns the content, which now belongs to the parent.
    if (e.Flags() & kErrorInside) {
      e.ClearFlags(kErrorInside);
      bErrorInside = true;
    }
    const uint32_t nFirst = e.nFirstChild;
    if (!nFirst) continue;
    // The nPrevSibling of a first sibling holds the last one, so the end of the list is found
    // without a walk.
    const uint32_t nLast = Entry(nFirst).nPrevSibling;
    e.nFirstChild = 0;
    for (uint32_t c = nFirst; c; c = Entry(c).nNextSibling) Entry(c).nParent = nParent;
    Entry(nFirst).ClearFlags(kFirstSibling);
    Entry(nFirst).nPrevSibling = x;
    e.nNextSibling = nFirst;
    nTail = nLast;
  }
  Entry(nTail).nNextSibling = 0;
  // The first sibling must point at the new last one again, or the next append in ParseElements
  // would cut the list.
  Entry(Entry(nParent).nFirstChild).nPrevSibling = nTail;
  if (bErrorInside) Entry(nParent).AddFlags(kErrorInside);
}

// Reads the text once with a stack of open elements. Bad markup is flagged and the tree repaired,
// so only running out of memory ends the loop early. Returns the first entry created, 0 if there
// was none.
uint32_t CXmlTextDoc::ParseElements(uint32_t nParent, const char* pText, uint32_t nLength) {
  struct TOpen {
    uint32_t nEntry;
    std::string name;
  };
  std::vector<TOpen> stack;
  stack.reserve(6);
  // The stack positions of the open elements by name, innermost last, so
  // that an end tag finds its start tag without walking the stack.
  std::unordered_map<std::string, std::vector<size_t>> openByName;
  const auto push = [&](uint32_t nEntry, const std::string& name) {
    openByName[name].push_back(stack.size());
    stack.push_back(TOpen{nEntry, name});
  };
  // Closes the open elements from stack position nFrom up without end tags.
  const auto closeFrom = [&](size_t nFrom) {
    std::vector<uint32_t> run;
    run.reserve(stack.size() - nFrom);
    for (size_t i = nFrom; i < stack.size(); ++i) run.push_back(stack[i].nEntry);
    CloseNotEnded(run.data(), run.size());
    // Popping from the top keeps openByName in step: the last position under a name is its
    // innermost open element.
    while (stack.size() > nFrom) {
      openByName[stack.back().name].pop_back();
      stack.pop_back();
    }
  };
  m_result.clear();
  uint32_t nFirstCreated = 0;
  uint32_t nPos = 0;
  TToken token;
  const auto setMessage = [&](const std::string& text) {
    // The first message wins; later errors only set flags.
    if (m_result.empty()) m_result = text;
  };
  const auto markError = [&]() {
    // nParent carries the verdict on the whole text, the innermost open element the place of the
    // error.
    Entry(nParent).AddFlags(kNotWellFormed);
    Entry(stack.empty() ? nParent : stack.back().nEntry).AddFlags(kErrorInside);
  };
  for (;;) {
    const int nType = NextToken(pText, nLength, nPos, token);
    if (nType == -2) break;
    if (nType == MNT_ELEMENT) {
      // What the index cannot hold is bad markup.
      if (token.nLength > kMaxStartTag || Entry(nParent).Level() + stack.size() > kMaxLevel) {
        markError();
        setMessage(Format(token.nLength > kMaxStartTag ? "Element tag %s at offset %u too long"
                                                        : "Element %s at offset %u nested too deep",
                          token.text.substr(0, 64).c_str(), token.nOffset));
        continue;
      }
      const uint32_t e = GetFreeEntry();
      if (!e) {
        markError();
        setMessage("Out of memory");
        // Elements still open are closed after the loop, so the index stays consistent.
        break;
      }
      if (!nFirstCreated) nFirstCreated = e;
      const uint32_t nOwner = stack.empty() ? nParent : stack.back().nEntry;
      // Taken only after GetFreeEntry, which may have moved the entries.
      TEntry& entry = Entry(e);
      // Entries are reused from one parse to the next, so old links and flags must go.
      entry = TEntry{};
      entry.nParent = nOwner;
      // An element directly under nParent takes nParent's own level; each open element around it
      // adds one.
      entry.SetLevel(Entry(nParent).Level() + uint32_t(stack.size()));
      entry.nStart = token.nOffset;
      entry.SetTagLengths(token.nLength, 0);
      entry.nLength = token.nLength;
      TEntry& owner = Entry(nOwner);
      if (!owner.nFirstChild) {
        owner.nFirstChild = e;
        entry.AddFlags(kFirstSibling);
        entry.nPrevSibling = e;
      } else {
        TEntry& first = Entry(owner.nFirstChild);
        // With a single child so far, nLast is that child itself, and the same steps hold.
        const uint32_t nLast = first.nPrevSibling;
        Entry(nLast).nNextSibling = e;
        entry.nPrevSibling = nLast;
        first.nPrevSibling = e;
      }
      // An empty tag is complete already and waits for no end tag.
      if (!token.bEmptyTag) push(e, token.text);
    } else if (nType == 0) {
      const auto open = openByName.find(token.text);
      // m is the stack position plus one, leaving 0 for "not open". A name whose elements are all
      // closed keeps an empty list.
      const size_t m = open == openByName.end() || open->second.empty() ? 0 : open->second.back() + 1;
      if (m == 0 || token.nLength > kMaxEndTag) {
        markError();
        setMessage(Format("No start tag for end tag '%s' at offset %u", token.text.substr(0, 64).c_str(), token.nOffset));
        continue;
      }
      const uint32_t M = stack[m - 1].nEntry;
      // For "<a><b></a>" m is 1 and the stack holds 2, so b is closed without an end tag first,
      // which leaves a on top for the steps below.
      if (stack.size() > m) {
        Entry(nParent).AddFlags(kNotWellFormed);
        const TOpen& innermost = stack.back();
        char sz[256];
        snprintf(sz, sizeof(sz), "End tag '%s' at offset %u does not match start tag '%s' at offset %u",
                 token.text.substr(0, 64).c_str(), unsigned(token.nOffset + 1), innermost.name.substr(0, 64).c_str(),
                 unsigned(Entry(innermost.nEntry).nStart));
        setMessage(sz);
        closeFrom(m);
      }
      TEntry& closed = Entry(M);
      // For "<a>x</a>" the end tag is at 4 with length 4, so the element's length is 8.
      closed.nLength = token.nOffset + token.nLength - closed.nStart;
      closed.SetTagLengths(closed.StartTagLength(), token.nLength);
      openByName[stack.back().name].pop_back();
      stack.pop_back();
    } else if (nType == -1) {
      markError();
      setMessage(token.text);
    }
  }
  if (!stack.empty()) Entry(nParent).AddFlags(kNotWellFormed);
  if (!stack.empty()) {
    const TOpen& innermost = stack.back();
    setMessage(Format("Element '%s' at offset %u not ended", innermost.name.substr(0, 64).c_str(),
                      Entry(innermost.nEntry).nStart));
    closeFrom(0);
  }
  return nFirstCreated;
}

bool CXmlTextDoc::ParseDocument() {
  // ParseElements clears m_result, so the caller's text is saved here and put in front again at
  // the end.
  const std::string kept = m_result;
  SetPosition(0, 0, 0);
  m_nNextFree = 1;
  m_bOutOfMemory = false;
  // The text ends at its first zero byte.
  const size_t nZero = m_text.find('\0');
  const uint32_t nLength = uint32_t(nZero == std::string::npos ? m_text.size() : nZero);
  // A first guess of one entry per 64 bytes plus 8. Failure is fatal only without any page, since
  // entry 0 must exist; otherwise the parse uses what it has.
  if (!Grow(nLength / 64 + 8) && m_nAllocated == 0) {
    m_result = "Out of memory";
    return false;
  }
  m_nReleasedHead = 0;
  Entry(0) = TEntry{};
  if (nLength == 0) {
    m_result = "Empty document";
  } else {
    ParseElements(0, m_text.c_str(), nLength);
    Entry(0).nLength = uint32_t(m_text.size());
    // These two messages replace the parser's own: "<a><b>" leaves a and b as siblings, so the
    // result is "Root element has sibling".
    const uint32_t nRoot = Entry(0).nFirstChild;
    if (!nRoot)
      m_result = "No root element";
    else if (Entry(nRoot).nNextSibling)
      m_result = "Root element has sibling";
  }
  Entry(0).nLength = uint32_t(m_text.size());
  SetPosition(0, 0, 0);
  // After LoadFile of the five bytes "hello" this gives "5 bytes, No root element".
  if (!kept.empty()) m_result = m_result.empty() ? kept : kept + ", " + m_result;
  return IsWellFormed();
}

bool CXmlTextDoc::SetText(const char* pszText) {
  m_text = pszText ? pszText : "";
  // Otherwise ParseDocument would keep the old result as a prefix.
  m_result.clear();
  return ParseDocument();
}

void CXmlTextDoc::SetPosition(uint32_t nParent, uint32_t nCurrent, uint32_t nChild) {
  m_nParent = nParent;
  m_nCurrent = nCurrent;
  m_nChild = nChild;
  // Only elements have entries, so a current index implies the element type; the node's offset and
  // length are reset with it.
  m_nNodeType = nCurrent ? MNT_ELEMENT : 0;
  m_nNodeOffset = m_nNodeLength = 0;
}
