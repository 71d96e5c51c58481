// Positions, reading and editing of CXmlTextDoc.
#include <cstdio>
#include <cstring>

#include "xml/xml_text_doc.h"

namespace {

// Moves the position through the element index, cuts names, attribute values and contents out of
// the text, and edits text and index together. Searches follow the sibling links, and reading
// starts from an entry's offset and tag lengths. An edit first works out a byte range and its
// replacement, then ReplaceText changes the text and shifts the entries, and finally the caller
// corrects tag lengths and links, which ReplaceText does not touch. Index 0 means "none" for the
// current element and the child, but the document itself when used as a parent.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool EndsName(char c) { return IsBlank(c) || c == 0 || strchr("<>=\\/?!", c) != nullptr; }

// The tag name of a start tag: after "<" and any blanks, up to a blank or
// one of "<>=\/?!".
void NameRange(const char* p, size_t nLength, size_t& nStart, size_t& nEnd) {
  // Position 0 is the "<". For "< Log x='1'>" the range is 2 to 5; a tag with nothing but blanks
  // gives an empty range.
  size_t i = 1;
  while (i < nLength && IsBlank(p[i])) ++i;
  nStart = i;
  while (i < nLength && !EndsName(p[i])) ++i;
  nEnd = i;
}

// One token of a start tag while walking its attributes.
struct TTagToken {
  size_t nStart;  // without the quotes of a quoted value
  size_t nEnd;
  size_t nOuterStart;  // with them
  size_t nOuterEnd;
  bool bQuoted;
  // For a quoted token this is the opening quote, not the first character of the value.
  char cFirst;
};

// The next token of the tag at i (after blanks); false at the tag's end.
bool NextTagToken(const std::string& tag, size_t& i, bool bValue, TTagToken& t) {
  while (i < tag.size() && IsBlank(tag[i])) ++i;
  if (i >= tag.size()) return false;
  const char c = tag[i];
  t.cFirst = c;
  t.nOuterStart = i;
  if (c == '"' || c == '\'') {
    // A quote that is never closed takes the rest of the tag, and the outer range then ends where
    // the inner one does.
    size_t j = i + 1;
    while (j < tag.size() && tag[j] != c) ++j;
    t.nStart = i + 1;
    t.nEnd = j;
    t.nOuterEnd = j < tag.size() ? j + 1 : j;
    t.bQuoted = true;
    i = t.nOuterEnd;
    return true;
  }
  t.bQuoted = false;
  // With bValue set only a blank or ">" ends the token, so x/y is one value, while a name also
  // stops at "=", "/" and "?".
  size_t j = i;
  if (c == '=') {
    j = i + 1;
  } else if (bValue) {
    while (j < tag.size() && !IsBlank(tag[j]) && tag[j] != '>') ++j;
  } else {
    while (j < tag.size() && !IsBlank(tag[j]) && !strchr("=>/?", tag[j])) ++j;
    // A delimiter standing at i would give an empty token, and the caller's loop would never
    // advance.
    if (j == i) j = i + 1;  // at least one character
  }
  t.nStart = t.nOuterStart = i;
  t.nEnd = t.nOuterEnd = j;
  i = j;
  return true;
}

// Finds an attribute in a start tag: the range of its value (with its
// quotes in the outer range), or of its name when it has no value.
bool FindAttribute(const std::string& tag, const char* pszName, TTagToken& value, size_t& nAfterLast,
                   bool& bHasValue) {
  bHasValue = false;
  size_t i = 1;
  TTagToken t{};
  bool bName = true, bExpectValue = false, bFound = false;
  TTagToken found{};
  // Follows the end of the last name or value seen, which is where a new attribute belongs. For
  // <Text Style="c"> it ends up at 15, just before the ">".
  nAfterLast = 1;
  while (NextTagToken(tag, i, bExpectValue, t)) {
    if (!t.bQuoted && (t.cFirst == '>' || t.cFirst == '/' || t.cFirst == '?')) break;
    if (bExpectValue) {
      bExpectValue = false;
      nAfterLast = t.nOuterEnd;
      if (bFound) {
        value = t;
        bHasValue = true;
        return true;
      }
      // This value belongs to another attribute; skipping it here keeps its text from being taken
      // for a name.
      continue;
    }
    if (!t.bQuoted && t.cFirst == '=') {
      bExpectValue = true;
      continue;
    }
    if (bFound) {  // a name without "=" and value: the value is the name
      value = found;
      return true;
    }
    nAfterLast = t.nOuterEnd;
    // The first token is the tag's own name, which must not match as an attribute.
    if (bName) {
      bName = false;
      continue;
    }
    const size_t n = t.nEnd - t.nStart;
    const size_t nName = strlen(pszName);
    // The lengths are compared first, so a name that is only a prefix of the attribute does not
    // match. Case matters.
    if (!t.bQuoted && n == nName && tag.compare(t.nStart, n, pszName) == 0) {
      bFound = true;
      // A copy is kept because t is overwritten by the next token, which decides whether a value
      // follows.
      found = t;
    }
  }
  // The matching name was the last thing in the tag, as in "<a flag>".
  if (bFound) {
    value = found;
    return true;
  }
  return false;
}

}  // namespace

bool CXmlTextDoc::NameMatches(uint32_t i, const char* pszName) const {
  // A null or empty name matches any element, which turns a search into a plain step to the next
  // sibling.
  if (!pszName || !*pszName) return true;
  const TEntry& e = Entry(i);
  size_t nStart = 0, nEnd = 0;
  NameRange(m_text.c_str() + e.nStart, e.StartTagLength(), nStart, nEnd);
  const size_t n = nEnd - nStart;
  // Compares over the length of the element's name: element LogFile fails against "Log" at the
  // string's terminating zero.
  if (strncmp(m_text.c_str() + e.nStart + nStart, pszName, n) != 0) return false;
  const char cNext = pszName[n];
  if (strlen(pszName) < n) return false;
  // The wanted name may go on only with one of these characters, so element Log matches "Log" and
  // "Log[1]" but not "LogFile".
  return cNext == 0 || strchr(" =/[]", cNext) != nullptr;
}

CString CXmlTextDoc::TagName(uint32_t i) const {
  if (i == 0) return CString();
  const TEntry& e = Entry(i);
  size_t nStart = 0, nEnd = 0;
  NameRange(m_text.c_str() + e.nStart, e.StartTagLength(), nStart, nEnd);
  return CString(m_text.c_str() + e.nStart + nStart, int(nEnd - nStart));
}

uint32_t CXmlTextDoc::FindSibling(uint32_t nStartAfter, uint32_t nFirst, const char* pszName) const {
  // Starting behind the given sibling lets repeated calls walk the list; with 0 the walk begins at
  // the first one. There is no wrap-around.
  for (uint32_t i = nStartAfter ? Entry(nStartAfter).nNextSibling : nFirst; i; i = Entry(i).nNextSibling)
    if (NameMatches(i, pszName)) return i;
  return 0;
}

bool CXmlTextDoc::FindElement(const char* pszName) {
  const uint32_t i = FindSibling(m_nCurrent, Entry(m_nParent).nFirstChild, pszName);
  if (!i) return false;
  // Selecting another current element drops the child, which belonged to the old one.
  SetPosition(Entry(i).nParent, i, 0);
  return true;
}

bool CXmlTextDoc::FindChildElement(const char* pszName) {
  // This step is kept even if the search for the child then fails.
  if (!m_nCurrent) FindElement(nullptr);
  if (!m_nCurrent) return false;
  const uint32_t i = FindSibling(m_nChild, Entry(m_nCurrent).nFirstChild, pszName);
  if (!i) return false;
  SetPosition(m_nParent, m_nCurrent, i);
  return true;
}

bool CXmlTextDoc::IntoElement() {
  if (!m_nCurrent) return false;
  // The child may be 0, in which case the next FindElement starts with the first child of the new
  // parent.
  SetPosition(m_nCurrent, m_nChild, 0);
  return true;
}

bool CXmlTextDoc::OutOfElement() {
  if (!m_nParent) return false;
  // The reverse of IntoElement: the current element becomes the child, so FindChildElement goes on
  // behind it.
  SetPosition(Entry(m_nParent).nParent, m_nParent, m_nCurrent);
  return true;
}

CString CXmlTextDoc::ElementText(uint32_t i) const {
  if (i == 0) return CString();
  const TEntry& e = Entry(i);
  // An element with child elements yields no text, even if there is text between them. One that
  // consists of its start tag alone has no content to read.
  if (e.nFirstChild || e.StartTagLength() >= e.nLength) return CString();
  const uint32_t nContent = e.nStart + e.StartTagLength();
  const uint32_t nLength = e.nLength - e.StartTagLength() - e.EndTagLength();
  const char* p = m_text.c_str() + nContent;
  // Without a "<" there can be no comment or CDATA section, so the content is one run of text and
  // needs no tokenizer.
  if (!memchr(p, '<', nLength)) {
    const std::string text = DecodeEntities(p, nLength);
    return CString(text.c_str(), int(text.size()));
  }
  std::string text;
  uint32_t nPos = 0;
  TToken token;
  // Text and CDATA pieces are joined and other tokens are passed over, so "1<!--c-->2" gives "12".
  while (NextToken(p, nLength, nPos, token) != -2) {
    if (token.nType == MNT_TEXT) {
      text += DecodeEntities(p + token.nOffset, token.nLength);
    } else if (token.nType == MNT_CDATA_SECTION && token.nLength >= 12) {
      // "<![CDATA[" takes 9 characters and "]]>" another 3. The length test above keeps the
      // unsigned subtraction from wrapping; CDATA content is copied without decoding.
      text.append(p + token.nOffset + 9, token.nLength - 12);
    }
  }
  return CString(text.c_str(), int(text.size()));
}

CString CXmlTextDoc::GetAttribute(const char* pszName) const {
  if (!m_nCurrent || !pszName) return CString();
  const TEntry& e = Entry(m_nCurrent);
  const std::string tag = m_text.substr(e.nStart, e.StartTagLength());
  TTagToken value{};
  size_t nAfterLast = 0;
  bool bHasValue = false;
  if (!FindAttribute(tag, pszName, value, nAfterLast, bHasValue)) return CString();
  // The inner range leaves out the quotes. For an attribute without a value it covers the name,
  // which is then returned.
  const std::string text = DecodeEntities(tag.c_str() + value.nStart, value.nEnd - value.nStart);
  return CString(text.c_str(), int(text.size()));
}

// Replaces [p, p + r) with the text; elements starting behind the replaced
// range move, elements enclosing it grow, entry 0 spans the whole text.
void CXmlTextDoc::ReplaceText(uint32_t p, uint32_t r, const std::string& text) {
  // Signed, because a shorter replacement has to move the entries back.
  const int64_t d = int64_t(text.size()) - int64_t(r);
  // Reserves half the new size plus 128 bytes as spare room, so that a run of small insertions
  // seldom has to move the text.
  if (m_text.capacity() < m_text.size() + text.size())
    m_text.reserve(size_t(m_text.size() + d + (m_text.size() + d) / 2 + 128));
  m_text.replace(p, r, text);
  // Inserting 17 bytes at 8 into "<r><Text>hi</Text><next/></r>" moves next from 18 to 35 and
  // lengthens Text from 15 to 32 and r from 29 to 46. The pass covers the whole index, so an edit
  // costs time in proportion to the number of entries.
  for (uint32_t i = 1; i < m_nNextFree; ++i) {
    TEntry& e = Entry(i);
    if (e.Flags() & kReleased) continue;
    const uint32_t nEnd = e.nStart + e.nLength;
    if (e.nStart >= p + r) {
      e.nStart = uint32_t(int64_t(e.nStart) + d);
    } else if (e.nStart < p && nEnd > p && nEnd >= p + r) {
      // The end must lie behind p: text inserted right after an element does not become part of
      // it.
      e.nLength = uint32_t(int64_t(e.nLength) + d);
    }
  }
  Entry(0).nLength = uint32_t(m_text.size());
}

bool CXmlTextDoc::SetAttribute(const char* pszName, int nValue) {
  // The longest value, -2147483648, needs 12 bytes with its terminating zero.
  char sz[16];
  snprintf(sz, sizeof(sz), "%d", nValue);
  return SetAttribute(pszName, sz);
}

bool CXmlTextDoc::SetAttribute(const char* pszName, const char* pszValue) {
  if (!m_nCurrent || !pszName || !*pszName) return false;
  TEntry& e = Entry(m_nCurrent);
  const std::string tag = m_text.substr(e.nStart, e.StartTagLength());
  // A null value is written as an empty one.
  const std::string quoted = "\"" + EscapeText(pszValue ? pszValue : "", MNF_ESCAPEQUOTES) + "\"";
  TTagToken value{};
  size_t nAfterLast = 0;
  std::string insert;
  uint32_t p, r;
  bool bHasValue = false;
  if (FindAttribute(tag, pszName, value, nAfterLast, bHasValue)) {
    if (!bHasValue) {
      // An attribute written without a value keeps its name and gains one.
      p = e.nStart + uint32_t(value.nOuterEnd);
      r = 0;
      insert = "=" + quoted;
    } else {
      p = e.nStart + uint32_t(value.nOuterStart);
      // The old quotes are replaced too, so a value in single quotes comes back in double quotes.
      r = uint32_t(value.nOuterEnd - value.nOuterStart);
      insert = quoted;
    }
  } else {
    p = e.nStart + uint32_t(nAfterLast);
    r = 0;
    insert = std::string(" ") + pszName + "=" + quoted;
  }
  // Changing Style from "a&quot;b" to "c" inserts 3 bytes for 10, which takes the tag of Text from
  // 23 to 16.
  const int64_t nNewTag = int64_t(e.StartTagLength()) + int64_t(insert.size()) - r;
  // Checked before anything changes, so a refusal leaves text and index as they were.
  if (nNewTag > int64_t(kMaxStartTag)) return false;  // the index could not hold the tag
  const uint32_t nEndTag = e.EndTagLength();
  ReplaceText(p, r, insert);
  TEntry& changed = Entry(m_nCurrent);
  // ReplaceText adjusts only offsets and total lengths. With the old tag length, the content would
  // appear to start at the wrong place.
  changed.SetTagLengths(uint32_t(nNewTag), nEndTag);
  return true;
}

bool CXmlTextDoc::AddElement(const char* pszName, const char* pszText, int nFlags) {
  if (!pszName || !*pszName) return false;
  const bool bChild = (nFlags & MNF_CHILD) != 0;
  if (bChild && !m_nCurrent) return false;
  const bool bText = pszText && *pszText;
  if ((nFlags & MNF_WITHNOEND) && bText) return false;
  const uint32_t nParent = bChild ? m_nCurrent : m_nParent;
  // As a child the new element goes next to the current child, otherwise next to the current
  // element; 0 means there is no neighbour to go by.
  const uint32_t nBefore = bChild ? m_nChild : m_nCurrent;  // the predecessor
  const bool bInsert = (nFlags & MNF_INSERT) != 0;
  const bool bNoLines = (nFlags & MNF_WITHNOLINES) != 0;
  const std::string name = pszName;

  std::string markup;
  uint32_t nStartTag, nEndTag = 0;
  if (!bText) {
    markup = (nFlags & MNF_WITHNOEND) ? "<" + name + ">" : (nFlags & MNF_WITHXHTMLSPACE) ? "<" + name + " />"
                                                                                          : "<" + name + "/>";
    nStartTag = uint32_t(markup.size());
  } else {
    std::string body;
    if (nFlags & MNF_WITHCDATA) {
      body = "<![CDATA[";
      for (const char* p = pszText; *p; ++p) {
        // "]]>" would end the section, so it is divided between two: "x]]>y" becomes
        // "<![CDATA[x]]]]><![CDATA[>y]]>". The tests stop at a terminating zero and do not read
        // past it.
        if (p[0] == ']' && p[1] == ']' && p[2] == '>') {
          body += "]]]]><![CDATA[>";
          p += 2;
        } else {
          body += *p;
        }
      }
      body += "]]>";
    } else {
      body = EscapeText(pszText, nFlags);
    }
    markup = "<" + name + ">";
    nStartTag = uint32_t(markup.size());
    markup += body + "</" + name + ">";
    // The 3 stands for "</" and ">".
    nEndTag = uint32_t(name.size() + 3);
  }
  // Longer tags would not fit the 22 and 10 bits an entry has for them.
  if (nStartTag > kMaxStartTag || nEndTag > kMaxEndTag) return false;
  if (Entry(nParent).Level() + 1 > kMaxLevel) return false;
  // Taken before the line break is added, because the entry covers the markup alone.
  const uint32_t nMarkup = uint32_t(markup.size());
  if (!bNoLines) markup += "\r\n";

  // A copy, since the edit below changes the parent's length while the old values are still
  // needed.
  TEntry parentCopy = Entry(nParent);
  const bool bParentEmpty = nParent != 0 && parentCopy.StartTagLength() == parentCopy.nLength &&
                            !(parentCopy.Flags() & kNoEndTag);
  const bool bParentNoEnd = nParent != 0 && (parentCopy.Flags() & kNoEndTag);
  uint32_t p;
  std::string insert;
  uint32_t r = 0;
  uint32_t nElementOffset;  // the new element's start within the inserted text
  if (nBefore) {
    const TEntry& b = Entry(nBefore);
    p = bInsert ? b.nStart : b.nStart + b.nLength;
    if (!bNoLines && !bInsert) {
      // Skips the line break behind the predecessor so that the new element starts on the next
      // line. If text follows the blanks, the element stays directly behind its predecessor.
      uint32_t k = p;
      while (k < m_text.size() && IsBlank(m_text[k])) ++k;
      if (k >= m_text.size() || m_text[k] == '<') p = k;
    }
    insert = markup;
    nElementOffset = 0;
  } else if (bParentEmpty || bParentNoEnd) {
    // "<p/>" (or "<p>" without an end tag) gets the content and its end tag.
    const std::string parentName = TagName(nParent).GetString();
    const uint32_t nTagEnd = parentCopy.nStart + parentCopy.StartTagLength() - 1;  // the closing ">"
    const std::string lead = bNoLines ? "" : "\r\n";
    if (bParentEmpty) {
      p = nTagEnd - 1;  // the "/"
      r = 1;
    } else {
      p = nTagEnd;
      r = 0;
    }
    // The insertion opens with ">" and leaves its end tag unclosed, because the parent's old ">"
    // now closes that tag. For "<Version/>" at 0, the "/" at 8 is what gets replaced.
    insert = ">" + lead + markup + "</" + parentName;
    nElementOffset = uint32_t(1 + lead.size());
  } else {
    const uint32_t nContentStart = parentCopy.nStart + parentCopy.StartTagLength();
    const uint32_t nContentEnd = nParent ? parentCopy.nStart + parentCopy.nLength - parentCopy.EndTagLength()
                                         : uint32_t(m_text.size());
    // With no neighbour given, MNF_INSERT puts the element at the start of the content, otherwise
    // it goes to the end.
    p = bInsert ? nContentStart : nContentEnd;
    std::string lead;
    if (nParent && nContentStart == nContentEnd && !bNoLines) lead = "\r\n";
    insert = lead + markup;
    nElementOffset = uint32_t(lead.size());
  }
  const uint32_t nParentStartTag = parentCopy.StartTagLength();
  const uint32_t nParentEndTag = parentCopy.EndTagLength();
  const uint32_t e = GetFreeEntry();
  // Nothing has been written yet, so the document's text is unchanged on failure.
  if (!e) return false;
  Entry(e) = TEntry{};
  Entry(e).AddFlags(kReleased);  // not in the text yet: the shift passes it by
  ReplaceText(p, r, insert);
  if (bParentEmpty || bParentNoEnd) {
    TEntry& parent = Entry(nParent);
    const uint32_t nNameLength = uint32_t(TagName(nParent).GetLength());
    // Losing the "/" shortens an empty parent's tag by one: "<Version/>" has 10 bytes, "<Version>"
    // has 9, and the new end tag 10.
    parent.SetTagLengths(bParentEmpty ? nParentStartTag - 1 : nParentStartTag, nNameLength + 3);
    (void)nParentEndTag;
    parent.ClearFlags(kNoEndTag);
  }
  TEntry& entry = Entry(e);
  entry = TEntry{};
  entry.nStart = p + nElementOffset;
  entry.nLength = nMarkup;
  entry.SetTagLengths(nStartTag, nEndTag);
  entry.SetLevel(nParent ? Entry(nParent).Level() + 1 : 0);
  if (nFlags & MNF_WITHNOEND) entry.AddFlags(kNoEndTag);
  entry.nParent = nParent;
  TEntry& parent = Entry(nParent);
  if (!parent.nFirstChild) {
    parent.nFirstChild = e;
    // An only child is first and last at once, so it names itself.
    entry.nPrevSibling = e;
    entry.AddFlags(kFirstSibling);
  } else if (nBefore && !bInsert) {
    TEntry& b = Entry(nBefore);
    entry.nNextSibling = b.nNextSibling;
    entry.nPrevSibling = nBefore;
    // If the predecessor was the last child, the first sibling must now name the new element as
    // the last.
    if (b.nNextSibling)
      Entry(b.nNextSibling).nPrevSibling = e;
    else
      Entry(parent.nFirstChild).nPrevSibling = e;
    b.nNextSibling = e;
  } else if (nBefore || bInsert) {
    // Before the predecessor (or before the first child).
    const uint32_t nNext = nBefore ? nBefore : parent.nFirstChild;
    TEntry& next = Entry(nNext);
    if (nNext == parent.nFirstChild) {
      // The new first child takes over the link to the last one. If next was the only child, that
      // link already names next itself.
      entry.nPrevSibling = next.nPrevSibling;
      next.nPrevSibling = e;
      next.ClearFlags(kFirstSibling);
      entry.AddFlags(kFirstSibling);
      parent.nFirstChild = e;
    } else {
      entry.nPrevSibling = next.nPrevSibling;
      Entry(next.nPrevSibling).nNextSibling = e;
      next.nPrevSibling = e;
    }
    entry.nNextSibling = nNext;
  } else {
    // At the end of the parent's children.
    TEntry& first = Entry(parent.nFirstChild);
    // The first sibling names the last, so appending needs no walk through the list.
    const uint32_t nLast = first.nPrevSibling;
    Entry(nLast).nNextSibling = e;
    entry.nPrevSibling = nLast;
    first.nPrevSibling = e;
  }
  // The new element becomes the child or the current element, so a series of adds without
  // MNF_INSERT comes out in call order.
  if (bChild)
    SetPosition(m_nParent, m_nCurrent, e);
  else
    SetPosition(nParent, e, 0);
  return true;
}
