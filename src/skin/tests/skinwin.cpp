#include "skinwin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "afx/afxmsgmap.h"
#include "skin/skin_button.h"
#include "skin/skin_document.h"
#include "skin/skin_format.h"
#include "skin_test_res.h"
#include "testkit/screen.h"
#include "ui/controlbase.h"

namespace skinwin {

namespace {

int g_nFirstDocumentVersion = 0;

// Before the first test: the tests' windows live in a virtual desktop of
// their own, COM serves MSXML and the OLE picture loader, and the skin
// document is used for the first time.
class CSkinTestEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(testkit::UseVirtualDesktop("phonaro-skin-tests", 1024, 768));
    CoInitialize(nullptr);
    App();
    CSkinDocument& document = CSkinDocument::GetInstance();
    g_nFirstDocumentVersion = document.IsLoaded() ? document.GetVersion() : 0;
  }
};

testing::Environment* const g_pEnvironment = testing::AddGlobalTestEnvironment(new CSkinTestEnvironment);

}  // namespace

int FirstDocumentVersion() { return g_nFirstDocumentVersion; }

const char* const kFixtureFontFace = "DejaVu Sans Mono";

CWinApp& App() {
  static CWinApp* s_pApp = [] {
    auto* pApp = new CWinApp("SkinTest");
    pApp->SetRegistryKey("PhonaroTests");
    return pApp;
  }();
  return *s_pApp;
}

testkit::CUrlRecorder& UrlRecorder() {
  static testkit::CUrlRecorder s_recorder;
  return s_recorder;
}

void SaveScreenshot(CWnd* pWnd, const char* pszName) {
  std::string error;
  EXPECT_TRUE(testkit::SaveScreenshot(pWnd->m_hWnd, "skin", pszName, error)) << error;
}

COLORREF ScreenPixel(CWnd* pWnd, int x, int y) { return testkit::ClientPixel(pWnd->m_hWnd, x, y); }

bool Near(COLORREF a, COLORREF b, int nTolerance) { return testkit::NearColour(a, b, nTolerance); }

std::string MakeTempFolder(const char* pszName) {
  char szTemp[MAX_PATH];
  GetTempPathA(MAX_PATH, szTemp);
  const std::string folder = std::string(szTemp) + "phonaro-skin-" + pszName;
  // Empty it from an earlier run.
  WIN32_FIND_DATAA found;
  HANDLE hFind = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (hFind != INVALID_HANDLE_VALUE) {
    do {
      DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(hFind, &found));
    FindClose(hFind);
  }
  testkit::CreateDirectories(folder);
  return folder;
}

void WriteBytes(const std::string& path, const void* pData, size_t nSize) {
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(pData), std::streamsize(nSize));
}

void WriteText(const std::string& path, const std::string& text) { WriteBytes(path, text.data(), text.size()); }

std::vector<unsigned char> MakeBmp(int nWidth, int nHeight, const std::function<COLORREF(int, int)>& pixel) {
  return testkit::MakeBmp(nWidth, nHeight, pixel);
}

std::string BuiltInSkinZipPath() { return testkit::ModuleDirectory() + "..\\res\\skin\\skin.zip"; }

// ---------------------------------------------------------------------------
// The fixture skin

namespace {

const char kFixtureSkin[] = R"(<?xml version="1.0"?>
<skin>
  <view id="MainView" width="360" height="420" bitmap="tile.bmp" bkmode="tile" bkcolor="200,220,255" caption="true">
    <image id="a-banner" bitmap="banner.bmp" left="10" top="10" hyperlink="https://example.org/skin" anchor="right"/>
    <image id="b-corner" image="corner.png" left="R-40" top="B-40" width="32" height="32" anchor="right,bottom"/>
    <offlineimage id="offline" image="corner.png" width="48" height="48"/>
    <button id="offhook" bitmap="key.bmp" left="20" top="80" text="Call" tl="cc" textcolor="#ffffff" cursor="hand"/>
    <button id="onhook" left="R-100" top="80" width="80" height="26" anchor="right" text="Hang up"/>
    <text id="credits" left="20" top="B-30" width="100" height="16"/>
    <View id="numpad" left="10" top="130" width="W-20" height="h-190" bkcolor="#ffffff" anchor="left,right,top,bottom">
      <Button id="numpad.5" bitmap="key.bmp" left="c-16" top="10"/>
      <static id="numpad.info" left="10" top="60" width="W-20" height="40" fontfile="fixture.ttf" fontname="DejaVu Sans Mono" fontsize="13" textcolor="#800000"/>
    </View>
  </view>
  <view id="controls" width="420" height="300" bkcolor="#fff7e6">
    <image id="deco" bitmap="corner.png" left="R-30" top="b-52"/>
    <image id="#skipped" bitmap="corner.png" left="0" top="0"/>
    <image id="a-picture" bitmap="banner.bmp" left="C-75" top="8" hyperlink="https://example.org/picture" anchor="centerx"/>
    <button id="ctrl.button" bitmap="key.bmp" left="10" top="40" text="OK" tl="cc" textcolor="#ffffff" textcolorhover="#ffff00" cursor="hand" fontname="Tahoma" fontsize="12"/>
    <button id="ctrl.plain" left="60" top="40" width="70" height="24"/>
    <editbox id="ctrl.edit" left="10" top="76" width="150" height="22" bkcolor="#e0ffe0" textcolor="#004000" fontfile="fixture.ttf" fontname="DejaVu Sans Mono" fontsize="14" border="yes"/>
    <static id="ctrl.static" left="10" top="104" width="150" height="16" textcolor="#000080"/>
    <staticv2 id="ctrl.staticv2" left="10" top="124" width="150" height="16"/>
    <slider id="ctrl.slider" left="170" top="40" width="30" height="120" orientation="TB" bkcolor="#fff7e6"/>
    <progress id="ctrl.progress" left="10" top="146" width="150" height="10" orientation="RL" bkcolor="#ffffff" color1="#00ff00" color2="#ff0000"/>
    <list id="ctrl.list" left="210" top="40" width="200" height="150" anchor="left,right,top,bottom"
          bkcolor1="#ffffff" bkcolor2="#eef4ff" textcolor1="#000000" textcolor2="#202060" itemheight="40" selectedbkcolor="#2060c0"/>
    <radio id="ctrl.radio" left="10" top="166" width="15" height="15" bkcolor="#ffc0c0"/>
    <combobox id="ctrl.combo" left="10" top="190" width="150" height="120" bkcolor="#ffffe0" bordercolor="#ff0000" textcolor="#000000"/>
    <comboboxv2 id="ctrl.combov2" left="10" top="220" width="150" height="120" bkcolor="#e0e0ff" textcolor="#000000"/>
    <datetime id="ctrl.date" left="10" top="250" width="150" height="22" bkcolor="#ffffff"/>
    <hyperlink id="ctrl.link" left="210" top="200" width="100" height="16" anchor="right,bottom"/>
  </view>
  <view id="bannerview" width="300" height="120" bkcolor="#ffffff">
    <browser id="banner" left="10" top="10" width="280" height="60"/>
  </view>
</skin>
)";

}  // namespace

std::string MakeFixtureSkinFolder() {
  const std::string folder = MakeTempFolder("fixture");
  WriteText(folder + "\\skin.xml", kFixtureSkin);
  const auto tile = MakeBmp(16, 16, [](int x, int y) { return ((x / 8 + y / 8) % 2) ? RGB(220, 230, 255) : RGB(200, 215, 250); });
  WriteBytes(folder + "\\tile.bmp", tile.data(), tile.size());
  const auto banner = MakeBmp(150, 24, [](int x, int) { return RGB(40 + x, 90, 200); });
  WriteBytes(folder + "\\banner.bmp", banner.data(), banner.size());
  // A round key on magenta.
  const auto key = MakeBmp(40, 40, [](int x, int y) {
    const int dx = x - 20;
    const int dy = y - 20;
    return dx * dx + dy * dy <= 19 * 19 ? RGB(30, 140, 60) : RGB(255, 0, 255);
  });
  WriteBytes(folder + "\\key.bmp", key.data(), key.size());
  // A PNG picture for GDI+ (written by GDI+ from a bitmap).
  const auto corner = MakeBmp(32, 32, [](int x, int y) { return x + y < 32 ? RGB(250, 160, 40) : RGB(250, 220, 160); });
  WriteBytes(folder + "\\corner.bmp", corner.data(), corner.size());
  CGdiImage image;
  if (image.LoadFromFile((folder + "\\corner.bmp").c_str(), false)) image.SaveToFile((folder + "\\corner.png").c_str(), CGdiImage::ePng);
  // A font file of the skin (Debian's DejaVu, through Wine's drive Z:).
  CopyFileA("Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSansMono.ttf", (folder + "\\fixture.ttf").c_str(), FALSE);
  return folder;
}

// ---------------------------------------------------------------------------
// Stand-in lists

BEGIN_MESSAGE_MAP(CStandInList, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CStandInList::CStandInList(const char* pszElementId, std::vector<std::string> rows)
    : m_elementId(pszElementId), m_rows(std::move(rows)) {
  RegisterControlClass("SkinTestList");
}

void CStandInList::ResetColors() {
  ++m_nResets;
  if (GetSafeHwnd()) Invalidate();
}

void CStandInList::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  COLORREF crBack = GetSysColor(COLOR_WINDOW);
  CSkinDocument& document = CSkinDocument::GetInstance();
  document.GetColor("//skin/View/View/list", m_elementId.c_str(), "bkcolor", crBack);
  dc.FillSolidRect(&rcClient, crBack);
  CGdiImage watermark;
  if (document.LoadImage("watermark.png", &watermark))
    watermark.DrawAt(&dc, rcClient.right - int(watermark.GetWidth()) - 12, rcClient.bottom - int(watermark.GetHeight()) - 12);
  HGDIOBJ hOldFont = dc.SelectObject(GetStockObject(DEFAULT_GUI_FONT));
  dc.SetBkMode(TRANSPARENT);
  const int nRowHeight = 48;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const int y = int(i) * nRowHeight;
    if (i == 0) dc.FillSolidRect(0, y, rcClient.right, nRowHeight, RGB(219, 234, 254));
    dc.FillSolidRect(16, y + 24 - 14, 28, 28, RGB(226, 232, 240));
    dc.FillSolidRect(38, y + 32, 8, 8, i % 3 == 2 ? RGB(148, 163, 184) : RGB(34, 197, 94));
    const std::string& row = m_rows[i];
    const size_t nBreak = row.find('\n');
    dc.SetTextColor(RGB(15, 23, 42));
    CRect rcName(56, y + 8, rcClient.right - 8, y + 24);
    dc.DrawText(row.substr(0, nBreak).c_str(), -1, &rcName, DT_SINGLELINE | DT_NOPREFIX);
    if (nBreak != std::string::npos) {
      dc.SetTextColor(RGB(100, 116, 139));
      CRect rcDetail(56, y + 25, rcClient.right - 8, y + 41);
      dc.DrawText(row.substr(nBreak + 1).c_str(), -1, &rcDetail, DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.FillSolidRect(56, y + nRowHeight - 1, rcClient.right - 56, 1, RGB(241, 245, 249));
  }
  dc.SelectObject(hOldFont);
}

// ---------------------------------------------------------------------------
// Pages and the main window

CTestPage::CTestPage(UINT nTemplate, std::vector<TBinding> bindings, const char* pszListName, int nListType,
                     UINT nListId, std::vector<std::string> listRows)
    : CSkinDialog(nTemplate, false, nullptr),
      m_nTemplate(nTemplate),
      m_bindings(std::move(bindings)),
      m_pszListName(pszListName),
      m_nListType(nListType),
      m_nListId(nListId) {
  if (pszListName) m_pList = std::make_unique<CStandInList>(CString(pszListName).MakeLower().GetString(), std::move(listRows));
}

BOOL CTestPage::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  if (m_pList) {
    m_pList->SubclassDlgItem(m_nListId, this);
    AttachSkinWindow(m_nListType, m_pszListName, m_pList.get());
  }
  for (const TBinding& binding : m_bindings) SubclassSkinControl(binding.nType, binding.pszName, binding.nControlId);
  return TRUE;
}

CTestMainWindow::CTestMainWindow() : CSkinDialog(IDD_TEST_MAIN, true, nullptr) {
  auto page = [&](const char* pszView, CTestPage* pPage) { m_pages.emplace_back(pszView, std::unique_ptr<CTestPage>(pPage)); };
  page("Start", new CTestPage(IDD_PAGE_START, {}));
  page("contacts", new CTestPage(IDD_PAGE_CONTACTS, {}, "contactlist", eSkinContactList, 1407,
                                 {"Anna Schmidt\nOnline", "Ben Carter\n+44 20 7946 0958", "Chloe Martin\nAway",
                                  "David Okafor\nOnline", "Eva Lindqvist\nLast seen yesterday"}));
  page("numpad", new CTestPage(IDD_PAGE_NUMPAD,
                               {{eSkinStatic, "numpad.info", 1382}, {eSkinButton, "numpad.1", 1004},
                                {eSkinButton, "numpad.2", 1005}, {eSkinButton, "numpad.3", 1006},
                                {eSkinButton, "numpad.4", 1007}, {eSkinButton, "numpad.5", 1008},
                                {eSkinButton, "numpad.6", 1009}, {eSkinButton, "numpad.7", 1010},
                                {eSkinButton, "numpad.8", 1011}, {eSkinButton, "numpad.9", 1012},
                                {eSkinButton, "numpad.0", 1003}, {eSkinButton, "numpad.asterisk", 1013},
                                {eSkinButton, "numpad.hash", 1014}}));
  page("DirectCall", new CTestPage(IDD_PAGE_DIRECTCALL,
                                   {{eSkinStatic, "directcall.info", 1382}, {eSkinStatic, "directcall.st_anr", 1444},
                                    {eSkinStatic, "directcall.st_bnr", 1445},
                                    {eSkinComboBoxV2, "directcall.cb_callerid", 1095},
                                    {eSkinTextBox, "directcall.tb_bnr", 1443}, {eSkinButton, "directcall.phonebook", 1541},
                                    {eSkinButton, "directcall.call", 1047}, {eSkinButton, "directcall.help", 1565}}));
  page("Sms", new CTestPage(IDD_PAGE_SMS,
                            {{eSkinStatic, "sms.st_callerid", 1484}, {eSkinComboBoxV2, "sms.cb_callerid", 1095},
                             {eSkinStatic, "sms.st_recipient", 1483}, {eSkinTextBox, "sms.tb_recipient", 1498},
                             {eSkinButton, "sms.add", 1099}, {eSkinStatic, "sms.st_text", 1485},
                             {eSkinStaticV2, "sms.st_charsleft", 1497}, {eSkinTextBox, "sms.tb_text", 1020},
                             {eSkinStatic, "sms.st_timetosend", 1488}, {eSkinRadio, "sms.rb_now", 1097},
                             {eSkinStatic, "sms.st_now", 1494}, {eSkinRadio, "sms.rb_later", 1098},
                             {eSkinStatic, "sms.st_later", 1496}, {eSkinDateTime, "sms.dt_date", 1490},
                             {eSkinDateTime, "sms.dt_time", 1491}, {eSkinButton, "sms.send", 1482},
                             {eSkinStaticV2, "sms.st_currenttime", 1499}}));
  page("CallList", new CTestPage(IDD_PAGE_HISTORY, {}, "calllist1", eSkinCallList, 1479,
                                 {"Anna Schmidt\nToday 09:41, 3:12 min", "+49 30 901820\nToday 08:15, missed",
                                  "Ben Carter\nYesterday 17:02, SMS", "David Okafor\nMonday 11:30, 12:40 min"}));
  page("ActiveCalls", new CTestPage(IDD_PAGE_ACTIVECALLS,
                                    {{eSkinProgress, "SpeakerLevel", 1268}, {eSkinProgress, "MicLevel", 1269},
                                     {eSkinSlider, "ActiveCalls.Volume", 1293}},
                                    "ActiveCallList", eSkinActiveCallList, 1477,
                                    {"Ben Carter\nConnected 00:42", "+44 20 7946 0958\nOn hold 03:10"}));
}

CTestMainWindow::~CTestMainWindow() {
  for (auto& page : m_pages)
    if (page.second->GetSafeHwnd()) page.second->DestroyWindow();
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CTestMainWindow::Open() {
  if (!Create(IDD_TEST_MAIN, nullptr)) return FALSE;
  return TRUE;
}

BOOL CTestMainWindow::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetViewName("MainView");
  for (auto& page : m_pages) AddSkinView(page.first.c_str(), page.second.get());
  const char* const kBare[] = {"TaskBarWnd", "TaskBarWnd.Answer", "TaskBarWnd.Hangup", "TaskBarWnd.Call"};
  for (int i = 0; i < 4; ++i) AddSkinElement(kBare[i], &m_taskBarWnd[i]);
  const TBinding kControls[] = {
      {eSkinButton, "close", 1021},          {eSkinButton, "minimize", 1022},      {eSkinButton, "maximize", 1023},
      {eSkinButton, "Profile", 1001},        {eSkinButton, "AddContact", 1002},    {eSkinButton, "Chat", 1003},
      {eSkinButton, "SpeakerPhone", 1004},   {eSkinButton, "Search", 1047},        {eSkinComboBox, "infocombo", 1096},
      {eSkinButton, "buycredit", 1048},      {eSkinButton, "offhook.directcall", 1099},
      {eSkinButton, "offhook", 1029},        {eSkinButton, "onhook", 1030},        {eSkinButton, "button.size", 1057},
      {eSkinButton, "options", 1042},        {eSkinButton, "liveupdate", 1043},    {eSkinButton, "show.start", 1050},
      {eSkinButton, "show.contacts", 1051},  {eSkinButton, "show.dialpad", 1052},  {eSkinButton, "show.directcall", 1053},
      {eSkinButton, "show.sms", 1054},       {eSkinButton, "show.calllist", 1055}, {eSkinButton, "show.activecalls", 1056},
      {eSkinHyperlink, "link.addcredits", 1079}, {eSkinHyperlink, "link.todo", 1080},
      {eSkinHyperlink, "link.changes", 1081}, {eSkinSlider, "volume", 1293},      {eSkinSlider, "recording", 1294},
  };
  for (const TBinding& binding : kControls) {
    TSkinElement* pRecord = SubclassSkinControl(binding.nType, binding.pszName, binding.nControlId);
    if (pRecord && binding.nType != eSkinHyperlink) pRecord->bHideWhenOffline = true;
  }
  m_credits.SubclassDlgItem(1618, this);
  m_freeDays.SubclassDlgItem(1619, this);
  AttachSkinWindow(eSkinText, "credits", &m_credits)->bHideWhenOffline = true;
  AttachSkinWindow(eSkinText, "freedays", &m_freeDays)->bHideWhenOffline = true;
  for (auto& page : m_pages) page.second->Create(page.second->GetTemplateId(), this);
  return TRUE;
}

bool CTestMainWindow::AfterLoad(bool bLoaded) {
  if (!bLoaded) return false;
  ApplySkin();
  m_credits.LoadFromSkin("skin/view/text", "credits", &CSkinDocument::GetInstance());
  m_freeDays.LoadFromSkin("skin/view/text", "freedays", &CSkinDocument::GetInstance());
  return true;
}

bool CTestMainWindow::ApplyResourceSkin() { return AfterLoad(LoadSkinFromResource(CSkinDocument::kBuiltInSkinResource)); }
bool CTestMainWindow::ApplyFolderSkin(const std::string& folder) { return AfterLoad(LoadSkinFromFolder(folder.c_str())); }
bool CTestMainWindow::ApplyArchiveSkin(const std::string& path) { return AfterLoad(LoadSkinFromZip(path.c_str())); }

CTestPage* CTestMainWindow::Page(const char* pszView) const {
  for (auto& page : m_pages)
    if (page.first == pszView) return page.second.get();
  return nullptr;
}

CTestPage* CTestMainWindow::ShowPage(const char* pszView) {
  static const std::pair<const char*, const char*> kTabs[] = {
      {"Start", "show.start"}, {"contacts", "show.contacts"}, {"numpad", "show.dialpad"},
      {"DirectCall", "show.directcall"}, {"Sms", "show.sms"}, {"CallList", "show.calllist"},
      {"ActiveCalls", "show.activecalls"}};
  for (const auto& tab : kTabs)
    if (auto* pButton = static_cast<CSkinButton2*>(GetSkinWindow(tab.second))) pButton->SetSelected(tab.first == std::string(pszView));
  for (auto& page : m_pages) page.second->ShowWindow(page.first == pszView ? SW_SHOW : SW_HIDE);
  return Page(pszView);
}

}  // namespace skinwin
