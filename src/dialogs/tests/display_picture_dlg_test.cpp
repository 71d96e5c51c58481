// The display-picture dialog on a real folder: the built-in picture written
// and preselected, an imported JPEG stored as a 96 by 96 PNG that replaces
// a row of the same name, a file that is no picture, removal, and the
// choice returned on OK.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/display_picture_dlg.h"
#include "dialogs/tests/modal_driver.h"

namespace {

// The process id in the name keeps test runs that overlap from sharing a folder. GetTempPath ends
// its result with a backslash, so the format adds none.
CString MakeTempFolder() {
  char szTemp[MAX_PATH] = "";
  ::GetTempPathA(MAX_PATH, szTemp);
  CString strFolder;
  strFolder.Format("%sdisplay-pictures-%lu", szTemp, ::GetCurrentProcessId());
  ::CreateDirectoryA(strFolder, nullptr);
  return strFolder;
}

// A plain picture of the size, saved as a JPEG.
bool WriteJpeg(const CString& strPath, int nWidth, int nHeight) {
  // The bitmap is made for the screen's device context to get a colour bitmap; a fresh memory
  // context would give a monochrome one.
  HDC hScreen = ::GetDC(nullptr);
  HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, nWidth, nHeight);
  ::ReleaseDC(nullptr, hScreen);
  CGdiImage picture(hBitmap);
  const bool bSaved = picture.SaveToFile(strPath, CGdiImage::eJpeg);
  ::DeleteObject(hBitmap);
  return bSaved;
}

// Reads the first column from top to bottom, so comparisons cover the order of the rows as well as
// their names.
std::vector<std::string> Rows(CListCtrl& list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back(list.GetItemText(i, 0).Std());
  return rows;
}

TEST(DisplayPictureDialog, PicksImportsAndRemovesPictures) {
  const CString strFolder = MakeTempFolder();
  // The sources lie beside the picture folder, not in it. They can't turn up as rows by
  // themselves, and the folder can be removed at the end.
  const CString strJpeg = strFolder + "\\..\\holiday-source.jpg";
  ASSERT_TRUE(WriteJpeg(strJpeg, 640, 480));
  const CString strNotAPicture = strFolder + "\\..\\notes.jpg";
  {
    // Thirteen bytes of text under a .jpg name, so the import can fail on the content only, not on
    // the extension or a missing file.
    HANDLE hFile = ::CreateFileA(strNotAPicture, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD nWritten = 0;
    ::WriteFile(hFile, "not a picture", 13, &nWritten, nullptr);
    ::CloseHandle(hFile);
  }

  CDisplayPictureDlg dialog(strFolder, "Phonaro");
  // Checked before DoModal: constructing the dialog is enough to create the folder's built-in
  // picture.
  EXPECT_NE(::GetFileAttributesA(strFolder + "\\Phonaro.png"), INVALID_FILE_ATTRIBUTES) << "the built-in picture";
  EXPECT_TRUE(::GetFileAttributesA(strFolder) & FILE_ATTRIBUTE_HIDDEN);
  std::vector<std::string> messages;
  dialog.fnMessageBox = [&](const CString& strText) { messages.push_back(strText.Std()); };
  dialog.m_strSelected = "no such picture";

  // The list exists only while the dialog is open, so its states are copied inside the callback
  // and compared after DoModal returns.
  std::vector<std::string> rowsAtStart, rowsAfterImports, rowsAfterRemove;
  std::string strSelectedAtStart, strSelectedAfterImport, strSelectedAfterRemove;
  CGdiImage stored;
  dialogstest::DriveNextModal("My Display Picture", [&](HWND hDialog) {
    rowsAtStart = Rows(dialog.List());
    strSelectedAtStart = dialog.m_strSelected.Std();
    dialog.ImportAndSelect(strJpeg, "holiday");
    strSelectedAfterImport = dialog.m_strSelected.Std();
    // Importing under a title already in the list must leave a single "holiday" row.
    dialog.ImportAndSelect(strJpeg, "holiday");  // the same title again
    // Must add no row and keep the selection, since the removal below is expected to take
    // "holiday".
    dialog.ImportAndSelect(strNotAPicture, "notes");
    rowsAfterImports = Rows(dialog.List());
    // Loaded before the removal, which deletes this file from the folder.
    stored.LoadFromFile(strFolder + "\\holiday.png", true);
    dialog.RemoveSelected();
    rowsAfterRemove = Rows(dialog.List());
    strSelectedAfterRemove = dialog.m_strSelected.Std();
    ::PostMessageA(hDialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);

  EXPECT_EQ(rowsAtStart, std::vector<std::string>{"Phonaro"});
  EXPECT_EQ(strSelectedAtStart, "Phonaro") << "an unknown name falls back to the built-in picture";
  EXPECT_EQ(strSelectedAfterImport, "holiday");
  // The order ignores case: comparing bytes would put the capital P before the small h.
  EXPECT_EQ(rowsAfterImports, (std::vector<std::string>{"holiday", "Phonaro"}));
  // A single message for three imports: only the text file failed, and replacing a picture raises
  // no question or error.
  EXPECT_EQ(messages, std::vector<std::string>{"Sorry, unable to resize and save the file."});
  ASSERT_TRUE(stored.IsLoaded());
  // The source was 640 by 480, so the stored picture is square whatever the shape of the original.
  EXPECT_EQ(stored.GetWidth(), 96u);
  EXPECT_EQ(stored.GetHeight(), 96u);
  stored.Release();
  EXPECT_EQ(rowsAfterRemove, std::vector<std::string>{"Phonaro"});
  EXPECT_EQ(::GetFileAttributesA(strFolder + "\\holiday.png"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(strSelectedAfterRemove, "Phonaro") << "the first row takes the removed first row's place";
  EXPECT_EQ(dialog.m_strSelected, "Phonaro");

  ::DeleteFileA(strFolder + "\\Phonaro.png");
  ::RemoveDirectoryA(strFolder);
  ::DeleteFileA(strJpeg);
  ::DeleteFileA(strNotAPicture);
}

}  // namespace
