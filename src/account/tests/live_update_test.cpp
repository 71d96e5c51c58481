// The live update against the loopback operator's client site: a signed set
// of files goes in place, and a tampered byte, a file the signed list does
// not name, a ".." name, a wrong signature or a short download leave the
// program folder as it was; a rename that fails midway puts every file
// back byte for byte.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <wincrypt.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "account/live_update_dlg.h"
#include "account/live_update_worker.h"
#include "account/update_signature.h"
#include "account/update_test_private_key.h"
#include "operator/client/operator_process.h"
#include "shell/resourcestrings.h"
#include "testkit/testkit.h"

namespace {

// Drives the update worker and its dialog against a local operator process that serves files over
// HTTP, with a scratch folder standing as the installed program. A test publishes files, a
// manifest of their digests and a signature over it, then runs the check followed by the update.
// The worker reports through posted window messages, which CNoticeWindow turns into plain fields,
// so a test must pump messages to see progress. Afterwards the folder's bytes are compared with
// what was installed or published. The operator is shared by the whole suite, while folder and
// notice window are new for each test.
constexpr UINT kWorkerMessage = WM_APP;

// Writes two lower-case digits for a byte, so "MZ" becomes "4d5a". The loop takes unsigned char
// because a negative char would be widened to eight digits and overrun sz.
std::string Hex(const std::string& bytes) {
  std::string hex;
  char sz[3];
  for (unsigned char c : bytes) {
    wsprintfA(sz, "%02x", c);
    hex += sz;
  }
  return hex;
}

// The signature the build's test key makes, big-endian as signing tools write it.
std::string Sign(const std::string& data) {
  HCRYPTPROV hProv = 0;
  HCRYPTKEY hKey = 0;
  HCRYPTHASH hHash = 0;
  std::string signature;
  // The calls are chained so that the first failure skips the rest. The handles still at 0 are
  // then passed over in the clean-up, and the caller gets an empty string.
  if (CryptAcquireContextA(&hProv, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
      CryptImportKey(hProv, kUpdateTestPrivateKeyBlob, sizeof kUpdateTestPrivateKeyBlob, 0, 0, &hKey) &&
      CryptCreateHash(hProv, CALG_SHA_256, 0, 0, &hHash) &&
      CryptHashData(hHash, reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()), 0)) {
    DWORD nLength = 0;
    // The first call only asks for the signature's length; the second one fills the buffer.
    if (CryptSignHashA(hHash, AT_KEYEXCHANGE, nullptr, 0, nullptr, &nLength)) {
      std::vector<BYTE> bytes(nLength);
      // CryptoAPI returns the signature with its lowest byte first, so it is copied from the back
      // to get the big-endian form.
      if (CryptSignHashA(hHash, AT_KEYEXCHANGE, nullptr, 0, bytes.data(), &nLength))
        signature.assign(bytes.rbegin(), bytes.rend());
    }
  }
  if (hHash) CryptDestroyHash(hHash);
  if (hKey) CryptDestroyKey(hKey);
  if (hProv) CryptReleaseContext(hProv, 0);
  return signature;
}

// Returns the digest as 64 lower-case hex digits, the form the manifest lines carry, or an empty
// string if a CryptoAPI call fails.
std::string Sha256(const std::string& bytes) {
  HCRYPTPROV hProv = 0;
  HCRYPTHASH hHash = 0;
  std::string digest;
  BYTE ab[32];
  DWORD n = sizeof ab;
  if (CryptAcquireContextA(&hProv, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
      CryptCreateHash(hProv, CALG_SHA_256, 0, 0, &hHash) &&
      CryptHashData(hHash, reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size()), 0) &&
      CryptGetHashParam(hHash, HP_HASHVAL, ab, &n, 0))
    digest = Hex(std::string(reinterpret_cast<char*>(ab), n));
  if (hHash) CryptDestroyHash(hHash);
  if (hProv) CryptReleaseContext(hProv, 0);
  return digest;
}

// A file that cannot be opened reads as "<missing>", which lets the tests check absence and
// content with the same comparison.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A hidden window that keeps the worker's notifications.
class CNoticeWindow {
 public:
  CNoticeWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "LiveUpdateNoticeWindow";
    // From the second window on, registering fails because the class already exists. The result is
    // ignored, as the first registration still serves.
    RegisterClassA(&wc);
    // A parent of HWND_MESSAGE makes a message-only window: it is not shown and gets no
    // broadcasts, but posted messages reach it.
    m_hWnd = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Messages sent during CreateWindowA arrive before this pointer is stored, which is why Proc
    // passes them on when it finds null.
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~CNoticeWindow() { DestroyWindow(m_hWnd); }
  HWND Handle() const { return m_hWnd; }

  // Pumps until the condition holds or a minute has passed.
  static bool PumpUntil(const std::function<bool()>& fnCondition) {
    const DWORD nStart = GetTickCount();
    // The unsigned difference stays right even if the tick count wraps to 0 during the wait.
    while (!fnCondition() && GetTickCount() - nStart < 60000) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      // A short sleep keeps the wait from using a whole processor while the worker runs.
      Sleep(10);
    }
    // Asked once more so that a condition met by the last round of messages still counts after the
    // time has run out.
    return fnCondition();
  }

  // Proc fills these fields on the thread that created the window, the same one that pumps and
  // reads them, so they need no lock.
  bool bFinished = false;
  bool bChecked = false;
  std::string error;
  std::vector<int> deleted;
  std::map<std::string, int> downloadedBytes;

 private:
  // Turns a notification into a field of the window object. Progress and failure messages carry a
  // heap object in lParam which the receiver owns; the other kinds carry a plain number.
  static LRESULT CALLBACK Proc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    auto* pSelf = reinterpret_cast<CNoticeWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (pSelf == nullptr || nMsg != kWorkerMessage) return DefWindowProcA(hWnd, nMsg, wParam, lParam);
    if (wParam == kUpdateProgress) {
      // Takes ownership at once, so the object is freed when the branch ends.
      std::unique_ptr<TUpdateProgress> pProgress(reinterpret_cast<TUpdateProgress*>(lParam));
      // A later report for the same name overwrites the earlier one, leaving the last byte count.
      pSelf->downloadedBytes[pProgress->szName] = pProgress->nDone;
    } else if (wParam == kUpdateFailed) {
      std::unique_ptr<CString> pText(reinterpret_cast<CString*>(lParam));
      pSelf->error = pText->Std();
    } else if (wParam == kUpdateDeleted) {
      pSelf->deleted.push_back(int(lParam));
    } else if (wParam == kUpdateChecked) {
      pSelf->bChecked = lParam == 1;
    } else if (wParam == kUpdateFinished) {
      pSelf->bFinished = true;
    }
    return 0;
  }
  HWND m_hWnd = nullptr;
};

struct TServedFile {
  std::string name;
  std::string bytes;
};

class LiveUpdate : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_pOperator = new loopoperator::COperatorProcess;
    std::string strError;
    // The error is only kept here; SetUp asserts on it, so each test fails with the operator's own
    // text.
    if (!s_pOperator->Start({}, strError)) s_strStartError = strError;
  }
  static void TearDownTestSuite() {
    delete s_pOperator;
    s_pOperator = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(s_strStartError.empty()) << s_strStartError;
    char szTemp[MAX_PATH];
    GetTempPathA(MAX_PATH, szTemp);
    // Wine reuses process ids, so the counter's time keeps runs apart.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    m_strRoot = std::string(szTemp) + "phonaro_live_update_" + std::to_string(now.QuadPart) + "_" +
                std::to_string(++s_nFolder);
    // The program folder sits one level below the test's root, so a "..\\" name lands in the root,
    // where a test can look for it and TearDown can remove it.
    m_strFolder = m_strRoot + "\\program";
    CreateDirectoryA(m_strRoot.c_str(), nullptr);
    CreateDirectoryA(m_strFolder.c_str(), nullptr);
    for (const auto& [name, bytes] : kInstalled) WriteFileBytes(Path(name), bytes);
  }

  void TearDown() override {
    // The inner folder goes first, since RemoveDirectoryA refuses a folder that still has
    // something in it. The "." and ".." entries are found too, but DeleteFileA just fails on them.
    for (const std::string& folder : {m_strFolder, m_strRoot}) {
      WIN32_FIND_DATAA found;
      const HANDLE hFind = FindFirstFileA((folder + "\\*").c_str(), &found);
      if (hFind == INVALID_HANDLE_VALUE) continue;
      do {
        DeleteFileA((folder + "\\" + found.cFileName).c_str());
      } while (FindNextFileA(hFind, &found));
      FindClose(hFind);
      RemoveDirectoryA(folder.c_str());
    }
  }

  // Joins without checking the name, which is how the dot-dot case gets a path outside the program
  // folder.
  std::string Path(const std::string& name) const { return m_strFolder + "\\" + name; }
  static std::string SiteUrl() {
    return "http://" + s_pOperator->ServerAddress() + ":" + std::to_string(s_pOperator->HttpPort());
  }

  // The site serves the files under /rel and the signed list at its top.
  static void Publish(const std::vector<TServedFile>& files, const std::string& manifest, const std::string& signature) {
    // The contents travel as hex because the command is a line of text, and a file may hold spaces
    // or zero bytes. ASSERT_TRUE leaves only this function on failure, not the test that called
    // it.
    for (const TServedFile& file : files) ASSERT_TRUE(s_pOperator->Ok("file-hex /rel/" + file.name + " " + Hex(file.bytes)));
    ASSERT_TRUE(s_pOperator->Ok(std::string("file-hex /") + kUpdateManifestName + " " + Hex(manifest)));
    ASSERT_TRUE(s_pOperator->Ok(std::string("file-hex /") + kUpdateSignatureName + " " + Hex(signature)));
  }

  // Builds one line per file, made of digest, size in bytes and name, then one per deletion.
  // Deleting x.dat gives "delete 0 x.dat", and each line ends in CR LF.
  static std::string ManifestOf(const std::vector<TServedFile>& files, const std::vector<std::string>& deleted) {
    std::string manifest;
    for (const TServedFile& file : files)
      manifest += Sha256(file.bytes) + " " + std::to_string(file.bytes.size()) + " " + file.name + "\r\n";
    for (const std::string& name : deleted) manifest += "delete 0 " + name + "\r\n";
    return manifest;
  }

  // A check that offers the entries.
  CLiveUpdateWorker::TCheck CheckOffering(const std::vector<std::pair<std::string, int>>& entries) {
    // The entries are captured by copy, so the check may run after the caller's list is gone. The
    // fixture is captured by pointer and must outlive the worker or dialog that holds the check.
    return [this, entries](int, const CString&, CUpdateFileList& list, CString&) {
      for (const auto& [name, nKind] : entries)
        list.Add(nKind == CUpdateFileList::kDelete ? "" : "rel", name.c_str(), Path(name).c_str(), "1", "2", 2048,
                 false, false, nKind);
      return true;
    };
  }

  // Runs the check (filling the list with the entries) and the update.
  void RunUpdate(const std::vector<std::pair<std::string, int>>& entries) {
    // Runs both phases on one worker, as the update works from the list the check filled. The
    // waits also end on an error, so a refusal does not take the full minute.
    CLiveUpdateWorker worker(CheckOffering(entries), SiteUrl().c_str());
    worker.StartCheck(m_window.Handle(), kWorkerMessage, 2, "demo");
    ASSERT_TRUE(CNoticeWindow::PumpUntil([&] { return m_window.bChecked || !m_window.error.empty(); }));
    // The check itself has to succeed even in the refusal tests; their errors are expected from
    // the update that follows.
    ASSERT_TRUE(m_window.bChecked) << m_window.error;
    worker.StartUpdate(m_window.Handle(), kWorkerMessage);
    // Returns normally after a finish or a failure, so the caller has to look at bFinished and
    // error to tell which it was.
    ASSERT_TRUE(CNoticeWindow::PumpUntil([&] { return m_window.bFinished || !m_window.error.empty(); }));
    worker.Stop();
  }

  // The folder holds exactly what it held before the update.
  void ExpectFolderUnchanged() {
    for (const auto& [name, bytes] : kInstalled) {
      EXPECT_EQ(bytes, ReadFileBytes(Path(name))) << name;
      // A leftover .old file would mean that a replaced file was set aside and not renamed back.
      EXPECT_EQ("<missing>", ReadFileBytes(Path(name) + ".old")) << name;
    }
    EXPECT_EQ("<missing>", ReadFileBytes(Path("new.txt")));
  }

  // Written afresh into the folder by SetUp and used again by ExpectFolderUnchanged as the
  // expected state.
  const std::map<std::string, std::string> kInstalled = {
      {"a.exe", "MZ old program"}, {"b.dll", "old library b"}, {"c.dll", "old library c"}, {"x.dat", "stale data"}};
  static loopoperator::COperatorProcess* s_pOperator;
  static std::string s_strStartError;
  // Counts up within the process, so two tests get different folders even if the performance
  // counter gave them the same value.
  static int s_nFolder;
  std::string m_strRoot, m_strFolder;
  CNoticeWindow m_window;
};

loopoperator::COperatorProcess* LiveUpdate::s_pOperator = nullptr;
std::string LiveUpdate::s_strStartError;
int LiveUpdate::s_nFolder = 0;

TEST_F(LiveUpdate, SignatureHoldsOnlyForTheSignedBytes) {
  const std::string signature = Sign("list");
  // Stops here if signing failed, since the flip below would otherwise index into an empty string.
  ASSERT_FALSE(signature.empty());
  EXPECT_TRUE(VerifyUpdateSignature("list", std::vector<BYTE>(signature.begin(), signature.end())));
  EXPECT_FALSE(VerifyUpdateSignature("List", std::vector<BYTE>(signature.begin(), signature.end())));
  std::string flipped = signature;
  // Inverts the lowest bit of one byte, so the length stays valid and only the value is wrong.
  flipped[100] ^= 1;
  EXPECT_FALSE(VerifyUpdateSignature("list", std::vector<BYTE>(flipped.begin(), flipped.end())));
  EXPECT_FALSE(VerifyUpdateSignature("list", {}));
}

TEST_F(LiveUpdate, InstallsASignedSet) {
  // The length 26 is given because the text holds a zero byte: 14 characters, the zero, then 11
  // more. Without it the string would end after "MZ new program" and the test would not cover
  // binary content.
  const std::vector<TServedFile> files = {{"a.exe", std::string("MZ new program\0with a zero", 26)},
                                          {"new.txt", std::string(700, 'n')}};
  const std::string manifest = ManifestOf(files, {"x.dat"});
  Publish(files, manifest, Sign(manifest));
  RunUpdate({{"a.exe", 0}, {"new.txt", 0}, {"x.dat", 1}});
  ASSERT_TRUE(m_window.bFinished) << m_window.error;
  EXPECT_EQ(files[0].bytes, ReadFileBytes(Path("a.exe")));
  EXPECT_EQ("MZ old program", ReadFileBytes(Path("a.exe.old")));
  EXPECT_EQ(files[1].bytes, ReadFileBytes(Path("new.txt")));
  // new.txt replaced nothing, so there is no earlier version to keep as .old.
  EXPECT_EQ("<missing>", ReadFileBytes(Path("new.txt.old")));
  EXPECT_EQ("<missing>", ReadFileBytes(Path("x.dat")));
  // A deletion keeps the old content under the .old name, just as a replacement does.
  EXPECT_EQ("stale data", ReadFileBytes(Path("x.dat.old")));
  // The notice carries the entry's place in the offered list, counted from 0: x.dat is the third
  // entry, so 2.
  EXPECT_EQ(std::vector<int>{2}, m_window.deleted);
  EXPECT_EQ(700, m_window.downloadedBytes["new.txt"]);
}

TEST_F(LiveUpdate, RefusedUpdatesLeaveTheFolderAsItWas) {
  const std::vector<TServedFile> files = {{"a.exe", "MZ new program"}, {"b.dll", "new library b"}};
  const std::string manifest = ManifestOf(files, {});
  // Each case changes one thing about an otherwise valid update. The tampered a.exe has the same
  // 14 bytes in length, so only its digest differs; the wrong signature covers the list plus one
  // space; the short download announces 40 bytes but delivers 14.
  struct TCase {
    const char* pszWhat;
    std::vector<std::pair<std::string, int>> entries;
    std::string servedA;        // what the site serves as a.exe
    std::string signedText;     // what the signature covers
    std::string announcedA;     // a Content-Length for a.exe, or empty
    const char* pszError;
  } cases[] = {
      {"tampered byte", {{"a.exe", 0}, {"b.dll", 0}}, "MZ new prograM", manifest, "",
       "The downloaded file a.exe does not match the update's signed list"},
      {"unlisted file", {{"a.exe", 0}, {"c.dll", 0}}, "MZ new program", manifest, "",
       "The update's file c.dll is not in its signed list"},
      {"dot-dot name", {{"a.exe", 0}, {"..\\evil.exe", 0}}, "MZ new program", manifest, "",
       "The update names a file outside the program folder: ..\\evil.exe"},
      {"wrong signature", {{"a.exe", 0}}, "MZ new program", manifest + " ", "",
       "The update's file list does not carry a valid signature"},
      {"short download", {{"a.exe", 0}, {"b.dll", 0}}, "MZ new program", manifest, "40",
       "Unable to download file a.exe"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    Publish(files, manifest, Sign(c.signedText));
    // Comes after Publish, which has just put the genuine a.exe in place, and replaces it with the
    // case's own bytes and announced length.
    ASSERT_TRUE(s_pOperator->Ok("file-hex /rel/a.exe " + Hex(c.servedA) + " " + c.announcedA));
    // One notice window serves all the cases. An error or a check mark left from the case before
    // would end RunUpdate's waits at once.
    m_window.error.clear();
    m_window.bChecked = false;
    RunUpdate(c.entries);
    EXPECT_FALSE(m_window.bFinished);
    EXPECT_EQ(c.pszError, m_window.error);
    ExpectFolderUnchanged();
    // Seen from the program folder, "..\\evil.exe" is a file in the root, so this looks for a
    // download left there.
    EXPECT_EQ("<missing>", ReadFileBytes(m_strRoot + "\\evil.exe.new"));
  }
}

TEST_F(LiveUpdate, ARenameFailingMidwayPutsEveryFileBack) {
  const std::vector<TServedFile> files = {
      {"a.exe", "MZ new program"}, {"b.dll", "new library b"}, {"c.dll", "new library c"}};
  const std::string manifest = ManifestOf(files, {"x.dat"});
  Publish(files, manifest, Sign(manifest));
  // c.dll is held open without sharing its removal, so it cannot be renamed.
  const HANDLE hHeld = CreateFileA(Path("c.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, hHeld);
  // c.dll comes last, so the entries before it are the ones that have to be put back when its
  // rename fails.
  RunUpdate({{"a.exe", 0}, {"x.dat", 1}, {"b.dll", 0}, {"c.dll", 0}});
  // Closed before TearDown, which could not delete c.dll while this handle denies sharing for
  // deletion.
  CloseHandle(hHeld);
  EXPECT_EQ("Unable to rename the current file", m_window.error);
  ExpectFolderUnchanged();
  // x.dat stands before the failing file in the list, yet no deletion may be announced for an
  // update that was undone.
  EXPECT_TRUE(m_window.deleted.empty());
}

// A guard timer: ends every dialog of the thread.
VOID CALLBACK EndThreadDialogs(HWND, UINT, UINT_PTR, DWORD) {
  // DoModal then returns -2 rather than IDOK, so the expectation on its result fails.
  for (HWND hWnd : testkit::ThreadWindows(::GetCurrentThreadId())) ::EndDialog(hWnd, -2);
}

// The dialog opened with "start at once" installs what the check offers
// and ends asking for a restart; a refused update shows its text and
// stays open until closed.
TEST_F(LiveUpdate, TheDialogInstallsAtOnceOrShowsTheRefusal) {
  // The program registers the common controls at start-up.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  ASSERT_TRUE(InitCommonControlsEx(&controls));
  const std::vector<TServedFile> files = {{"a.exe", "MZ new program"}};
  const std::string manifest = ManifestOf(files, {});
  std::vector<std::string> boxes;
  TAccountServices services;
  services.fnText = [](UINT nId) { return LoadResourceString(nId); };
  services.fnMessageBox = [&boxes](HWND hOwner, const CString& strText, const CString&, UINT) {
    // The close is posted, not sent, so the dialog handles it only after this callback has
    // returned and its own message handling has unwound.
    boxes.push_back(strText.Std());
    // The user reads the text and closes the dialog.
    ::PostMessageA(hOwner, WM_COMMAND, MAKEWPARAM(1021, BN_CLICKED), 0);
    return IDOK;
  };
  // A dialog that hangs ends after a minute, so the test fails instead.
  const UINT_PTR nGuard = ::SetTimer(nullptr, 0, 60000, EndThreadDialogs);

  Publish(files, manifest, Sign(manifest));
  CLiveUpdateDlg installing(services, CheckOffering({{"a.exe", 0}}), SiteUrl().c_str(), true, 2, "demo");
  EXPECT_EQ(IDOK, installing.DoModal());
  EXPECT_TRUE(installing.IsRestartNeeded());
  EXPECT_EQ("MZ new program", ReadFileBytes(Path("a.exe")));
  // An empty list shows that the successful run asked the user nothing and reported no error.
  EXPECT_TRUE(boxes.empty());

  // The site still serves the manifest published above, which names only a.exe. So b.dll is
  // refused for not being listed, whatever its bytes are.
  ASSERT_TRUE(s_pOperator->Ok("file-hex /rel/b.dll " + Hex("tampered")));
  CLiveUpdateDlg refusing(services, CheckOffering({{"b.dll", 0}}), SiteUrl().c_str(), true, 2, "demo");
  EXPECT_EQ(CLiveUpdateDlg::kClosedUnfinished, refusing.DoModal());
  // Comparing the whole list also proves that the refusal was shown exactly once.
  EXPECT_EQ(std::vector<std::string>{"The update's file b.dll is not in its signed list"}, boxes);
  EXPECT_EQ("old library b", ReadFileBytes(Path("b.dll")));
  ::KillTimer(nullptr, nGuard);
}

}  // namespace
