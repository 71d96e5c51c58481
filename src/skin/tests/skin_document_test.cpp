// The skin document (queries by XPath through MSXML, images and their
// cache, font files), the XML walker and the drawing helpers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "skin/skin_document.h"
#include "skin/skin_draw.h"
#include "skin/xml_document.h"
#include "skin/zip_file.h"
#include "skinwin.h"

namespace {

// Gives the shared document with the built-in skin in it, loading it again if an earlier test left
// something else. Version 2 serves as its mark, so a test that loads other text of version 2 must
// clear the document afterwards. Failures are reported with EXPECT because ASSERT cannot be used
// in a function that returns a value.
CSkinDocument& BuiltIn() {
  CSkinDocument& document = CSkinDocument::GetInstance();
  CZipFile zip;
  CString strText;
  if (!document.IsLoaded() || document.GetVersion() != 2) {
    EXPECT_TRUE(OpenSkinResource(zip, CSkinDocument::kBuiltInSkinResource));
    EXPECT_TRUE(ReadSkinTextFromArchive(zip, strText));
    EXPECT_TRUE(document.LoadFromZip(strText, zip));
  }
  return document;
}

// The document's first use (before the first test) loaded the built-in skin.
TEST(SkinDocument, TheFirstUseLoadsTheBuiltInSkin) { EXPECT_EQ(skinwin::FirstDocumentVersion(), 2); }

TEST(SkinDocument, QueriesIgnoreCase) {
  CSkinDocument& document = BuiltIn();
  // The start value tells an untouched result from a written one; it is set again before the
  // lookup of the missing attribute, which must leave it at -1.
  int nValue = -1;
  EXPECT_TRUE(document.GetInt("skin/view/button", "button.size", "smallx", nValue));
  EXPECT_EQ(nValue, 400);
  EXPECT_TRUE(document.GetInt("SKIN/View/Button", "Button.Size", "LargeX", nValue));
  EXPECT_EQ(nValue, 440);
  nValue = -1;
  EXPECT_FALSE(document.GetInt("skin/view/button", "button.size", "smally", nValue));
  EXPECT_EQ(nValue, -1);
  // Starts as true, so the false expected below must have been written by the call.
  bool bValue = true;
  EXPECT_TRUE(document.GetBool("skin/view/button", "show.activecalls", "autohide", bValue));
  EXPECT_FALSE(bValue);
  COLORREF crColor = 0;
  EXPECT_TRUE(document.GetColor("//skin/View/View/list", "contactlist", "bkcolor", crColor));
  EXPECT_EQ(crColor, RGB(255, 255, 255));
  EXPECT_TRUE(document.GetColor("//skin/view/view/list", "CallList1", "selectedbkcolor", crColor));
  EXPECT_EQ(crColor, RGB(219, 234, 254));
  CString strValue;
  EXPECT_TRUE(document.GetElementAttribute("skin/view", "MainView", "width", strValue));
  EXPECT_STREQ(strValue.GetString(), "400");
  EXPECT_FALSE(document.GetElementAttribute("skin/view", "NoSuchView", "width", strValue));
  CStringArray ids;
  // GetChildIds appends to the array and does not clear it: the entry put in here stays first, and
  // two image ids follow, which makes three.
  ids.Add("kept");
  EXPECT_TRUE(document.GetChildIds("skin/view/view", "ActiveCalls", "image", ids));
  ASSERT_EQ(ids.GetSize(), 3);
  EXPECT_STREQ(ids[0].GetString(), "kept");
  EXPECT_STREQ(ids[1].GetString(), "speaker");
  // No matching children counts as failure, although the view itself exists.
  EXPECT_FALSE(document.GetChildIds("skin/view/view", "numpad", "image", ids));
}

TEST(SkinDocument, VersionAndBooleansOfAParsedText) {
  CSkinDocument& document = CSkinDocument::GetInstance();
  // The cases run on the same document, so each one also shows that the version of the case before
  // is not kept. The version falls back to 1 when the attribute is absent, when the root is not a
  // skin element, even with version 3 written there, and when the text does not parse.
  const struct {
    const char* pszText;
    bool bParses;
    int nVersion;
  } aCases[] = {
      {"<SKIN version=\"2\"/>", true, 2},
      {"<Skin Version='2'><view id='MainView'/></Skin>", true, 2},
      {"<skin/>", true, 1},
      {"<other version='3'/>", true, 1},
      {"<skin version='2'>", false, 1},
      {"", false, 1},
  };
  for (const auto& c : aCases) {
    EXPECT_EQ(document.ParseXml(c.pszText), c.bParses) << c.pszText;
    EXPECT_EQ(document.GetVersion(), c.nVersion) << c.pszText;
  }
  // The values of a, b and c are words for true in mixed case, while "1" and "on" give false.
  // GetBool still returns true for those two, since its result says that the attribute was found.
  // ParseSkinBool, used for element values, does accept "on".
  ASSERT_TRUE(document.ParseXml(
      "<skin><view><button id='b' a='TRUE' b='Yes' c='true' d='1' e='on'/></view></skin>"));
  for (const char* pszName : {"a", "b", "c", "d", "e"}) {
    bool bValue = false;
    EXPECT_TRUE(document.GetBool("skin/view/button", "B", pszName, bValue)) << pszName;
    EXPECT_EQ(bValue, std::string("abc").find(pszName) != std::string::npos) << pszName;
  }
  // Empties the shared document. Lookups and pictures must then fail, and the next call of BuiltIn
  // loads the skin again.
  document.Clear();
  CString strValue;
  EXPECT_FALSE(document.GetAttribute("skin", "version", strValue));
  CGdiImage image;
  EXPECT_FALSE(document.LoadImage("splash.bmp", &image));
}

TEST(SkinDocument, ImagesFromTheArchiveAreDecodedOncePerSkin) {
  CSkinDocument& document = BuiltIn();
  HBITMAP hBitmap = nullptr;
  CGdiImage image;
  // One call can deliver both forms of a picture, the GDI+ image and a bitmap handle. The handle
  // is the caller's to delete.
  ASSERT_TRUE(document.LoadImage("Splash.BMP", &image, &hBitmap));
  BITMAP bitmap = {};
  GetObject(hBitmap, sizeof bitmap, &bitmap);
  EXPECT_EQ(bitmap.bmWidth, 380);
  EXPECT_EQ(image.GetWidth(), 380u);
  // A bitmap's dimension is a separate record that stays zero unless somebody sets it, so the 380
  // shows that LoadImage fills it in.
  SIZE dimension = {};
  GetBitmapDimensionEx(hBitmap, &dimension);
  EXPECT_EQ(dimension.cx, 380);
  DeleteObject(hBitmap);
  EXPECT_TRUE(document.LoadImage("GettingStarted.png", &image));
  EXPECT_EQ(image.GetHeight(), 314u);
  EXPECT_FALSE(document.LoadImage("no-such-picture.png", &image));
  // The cache: one entry per name asked for (misses included), emptied by
  // the next skin.
  const size_t nCached = document.GetCachedImageCount();
  // Three loads of one name add a single entry. The picture must not have been asked for earlier
  // in this test, or the count would not rise at all.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(document.LoadImage("call.png", &image));
  EXPECT_EQ(document.GetCachedImageCount(), nCached + 1);
  // Switching the cache off also drops what it held: the count is 0 after the next load, not the
  // earlier number.
  document.SetImageCacheEnabled(false);
  EXPECT_TRUE(document.LoadImage("call.png", &image));
  EXPECT_EQ(document.GetCachedImageCount(), 0u);
  // The document outlives this test, so the setting has to be put back for the others.
  document.SetImageCacheEnabled(true);

  const std::string folder = skinwin::MakeFixtureSkinFolder();
  CString strText;
  CString strPath;
  ASSERT_TRUE(ReadSkinTextFromFolder(folder.c_str(), strText, strPath));
  // Loading from the folder empties the cache too. The document is left with the fixture skin,
  // whose version differs from 2, so a later BuiltIn call notices and reloads.
  ASSERT_TRUE(document.LoadFromFolder(strText, folder.c_str()));
  EXPECT_EQ(document.GetCachedImageCount(), 0u);
  hBitmap = nullptr;
  EXPECT_FALSE(document.LoadImage("corner.png", nullptr, &hBitmap));  // only bitmaps come as bitmaps here
  EXPECT_TRUE(document.LoadImage("corner.png", &image));
  EXPECT_TRUE(document.LoadImage("key.bmp", nullptr, &hBitmap));
  DeleteObject(hBitmap);
}

// The walk's events, as "kind|path|name|parent id|attribute|value".
std::vector<std::string> g_events;

// The callback handed to Walk. It joins its arguments with bars into one line per event, so a
// whole walk can be compared as a list of strings; the context pointer is unused.
void RecordEvent(void*, int nEvent, CString strPath, CString strNodeName, CString strParentId, CString strAttribute,
                 CString strValue) {
  g_events.push_back(std::to_string(nEvent) + "|" + strPath.GetString() + "|" + strNodeName.GetString() + "|" +
                     strParentId.GetString() + "|" + strAttribute.GetString() + "|" + strValue.GetString());
}

TEST(XmlDocument, WalksEveryNodeAndAttributeInDocumentOrder) {
  CXmlDocument document;
  ASSERT_TRUE(document.LoadXml("<a id='x'><b c='1' id='y'/><Button id='z'>text</Button></a>"));
  g_events.clear();
  // Walk returns false here although the events below run through to the closing one, so its
  // result must not be read as a sign of an incomplete walk.
  EXPECT_FALSE(document.Walk(nullptr, RecordEvent));
  // Kind 0 is a node, 1 an attribute and 2 the end. A node is reported with the path of its
  // parent, its attributes with a path that includes the node. The id is the parent's in both: the
  // attributes of b carry x, even the one that sets id to y. A text node appears as #text, without
  // its text.
  const std::vector<std::string> expected = {
      "0||a|||",          "1|a|a||id|x",           "0|a|b|x||",           "1|a\\b|b|x|c|1",
      "1|a\\b|b|x|id|y",  "0|a|Button|x||",        "1|a\\Button|Button|x|id|z",
      "0|a\\Button|#text|z||", "2|||||"};
  EXPECT_EQ(g_events, expected);
  EXPECT_FALSE(document.LoadXml("<a><b></a>"));
  EXPECT_TRUE(document.LoadFile((skinwin::MakeFixtureSkinFolder() + "\\skin.xml").c_str()));
}

TEST(SkinDraw, RegionsCutByTheTransparentColour) {
  // Builds a bitmap from a function of the pixel position and cuts the region from it. The bitmap
  // is deleted here, as the region does not depend on it; the region goes to the caller, who
  // deletes it.
  auto region = [](int nWidth, int nHeight, const std::function<COLORREF(int, int)>& pixel, COLORREF crKey,
                   COLORREF crTolerance) {
    const auto bytes = skinwin::MakeBmp(nWidth, nHeight, pixel);
    HBITMAP hBitmap = LoadPictureFromMemory(bytes.data(), bytes.size());
    HRGN hRegion = CreateRegionFromBitmap(hBitmap, crKey, crTolerance);
    DeleteObject(hBitmap);
    return hRegion;
  };
  // A picture made wholly of the key colour gives a region that exists but is empty, which callers
  // can tell from the null returned for a missing bitmap at the end of this test.
  HRGN hEmpty = region(8, 8, [](int, int) { return RGB(255, 0, 255); }, RGB(255, 0, 255), 0);
  ASSERT_NE(hEmpty, nullptr);
  RECT rcBox;
  EXPECT_EQ(GetRgnBox(hEmpty, &rcBox), NULLREGION);
  DeleteObject(hEmpty);
  // A checkerboard of 4 000 opaque runs: pieces of 2 000 rectangles are joined.
  HRGN hChecker = region(100, 80, [](int x, int y) { return (x + y) % 2 ? RGB(255, 0, 255) : RGB(0, 0, 0); },
                         RGB(255, 0, 255), 0);
  ASSERT_NE(hChecker, nullptr);
  EXPECT_TRUE(PtInRegion(hChecker, 0, 0));
  EXPECT_FALSE(PtInRegion(hChecker, 1, 0));
  EXPECT_TRUE(PtInRegion(hChecker, 99, 79) == ((99 + 79) % 2 == 0));
  EXPECT_TRUE(PtInRegion(hChecker, 98, 78));
  DeleteObject(hChecker);
  // Tolerance ranges are capped at 255; red and blue swapped is another colour.
  HRGN hTolerant = region(3, 1, [](int x, int) { return x == 0 ? RGB(255, 0, 250) : x == 1 ? RGB(250, 0, 255) : RGB(255, 10, 255); },
                          RGB(250, 0, 250), RGB(16, 0, 16));
  EXPECT_FALSE(PtInRegion(hTolerant, 0, 0));
  EXPECT_FALSE(PtInRegion(hTolerant, 1, 0));
  EXPECT_TRUE(PtInRegion(hTolerant, 2, 0));
  DeleteObject(hTolerant);
  HRGN hExact = region(2, 1, [](int x, int) { return x == 0 ? RGB(10, 0, 200) : RGB(200, 0, 10); }, RGB(200, 0, 10), 0);
  EXPECT_TRUE(PtInRegion(hExact, 0, 0));
  EXPECT_FALSE(PtInRegion(hExact, 1, 0));
  DeleteObject(hExact);
  EXPECT_EQ(CreateRegionFromBitmap(nullptr, 0, 0), nullptr);
}

TEST(SkinDraw, KeyedBitmapsLeaveTheKeyAndTheDeviceContextAlone) {
  // The left two columns hold the key colour and the right two a green, so one row shows both the
  // skipped and the drawn pixels.
  const auto bytes = skinwin::MakeBmp(4, 2, [](int x, int) { return x < 2 ? RGB(255, 0, 255) : RGB(10, 120, 30); });
  HBITMAP hBitmap = LoadPictureFromMemory(bytes.data(), bytes.size());
  ASSERT_NE(hBitmap, nullptr);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  BITMAPINFO info = {};
  // The negative height makes the rows run from top to bottom. The target is 16 by 4 pixels at 32
  // bits.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -4, 1, 32, BI_RGB};
  void* pBits = nullptr;
  HBITMAP hTarget = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
  HGDIOBJ hOld = dc.SelectObject(hTarget);
  dc.FillSolidRect(0, 0, 16, 4, RGB(1, 2, 3));
  // Distinct values that drawing would have to change for a mask, so a missing restore shows up in
  // the checks below.
  dc.SetBkColor(RGB(7, 8, 9));
  dc.SetTextColor(RGB(4, 5, 6));
  DrawSkinBitmap(&dc, hBitmap, kSkinColorKey, 0, 0);
  // Stretched to twice its size at x 8: target pixel 9,3 comes from source 0,1, which is the key,
  // and 14,3 from source 3,1, which is green.
  DrawSkinBitmap(&dc, hBitmap, kSkinColorKey, 8, 0, 8, 4);
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(3, 1), RGB(10, 120, 30));
  EXPECT_EQ(dc.GetPixel(9, 3), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(14, 3), RGB(10, 120, 30));
  EXPECT_EQ(dc.GetBkColor(), RGB(7, 8, 9));
  EXPECT_EQ(dc.GetTextColor(), RGB(4, 5, 6));
  // A key the picture does not hold draws it whole.
  DrawSkinBitmap(&dc, hBitmap, RGB(0, 0, 1), 0, 2);
  EXPECT_EQ(dc.GetPixel(0, 2), RGB(255, 0, 255));
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  dc.SelectObject(hOld);
  DeleteObject(hTarget);
  DeleteObject(hBitmap);
}

TEST(SkinDraw, ByteReadersAndControlFonts) {
  std::vector<unsigned char> bytes = {1, 2, 3};
  EXPECT_FALSE(ReadFileBytes("", bytes));
  // A failed read leaves the caller's buffer as it was, here with its three bytes.
  EXPECT_EQ(bytes.size(), 3u);
  EXPECT_FALSE(ReadFileBytes("C:\\no\\such\\file.bin", bytes));
  CZipFile zip;
  // The archive has not been opened yet, so the read must fail; the same item is read successfully
  // further down.
  EXPECT_FALSE(ReadZipItemBytes(zip, "skin.xml", bytes));
  ASSERT_TRUE(OpenSkinResource(zip, CSkinDocument::kBuiltInSkinResource));
  EXPECT_FALSE(ReadZipItemBytes(zip, "", bytes));
  EXPECT_TRUE(ReadZipItemBytes(zip, "skin.xml", bytes));
  EXPECT_GT(bytes.size(), 1000u);
  EXPECT_TRUE(LoadResourceBytes(CSkinDocument::kBuiltInSkinResource, "SKIN", bytes));
  EXPECT_FALSE(LoadResourceBytes(1, "SKIN", bytes));

  CFont font;
  font.CreatePointFont(90, "Tahoma");
  LOGFONT before = {};
  font.GetLogFont(&before);
  // With no window the call just rebuilds the font object. An empty name and a height of -1 mean
  // that the present values stay, while the character set is changed to the default one.
  EXPECT_TRUE(SetControlFont(nullptr, font, "", -1));
  LOGFONT after = {};
  font.GetLogFont(&after);
  EXPECT_STREQ(after.lfFaceName, before.lfFaceName);
  EXPECT_EQ(after.lfHeight, before.lfHeight);
  EXPECT_EQ(after.lfCharSet, DEFAULT_CHARSET);
  EXPECT_TRUE(SetControlFont(nullptr, font, "Courier New", -20));
  font.GetLogFont(&after);
  EXPECT_STREQ(after.lfFaceName, "Courier New");
  EXPECT_EQ(after.lfHeight, -20);
}

}  // namespace
