/*
 * These tests check where a user's own display pictures are kept and how large one may be, with a
 * file system and a clock in memory so that no real folder is touched. User names and picture
 * titles become parts of a path, so names that would lead elsewhere are refused.
 */
#include "dialogs/display_picture_folder.h"

#include <gtest/gtest.h>

#include "dialogs/tests/memory_history.h"
#include "records/testing/memory_file_system.h"
#include "records/testing/fixed_zone_clock.h"

namespace {

TEST(DisplayPictureFolder, TheFolderAndItsFiles) {
  Zel::Calls::CMemoryFileSystem files;
  Zel::Calls::CFixedZoneClock clock;
  const TChatHistoryServices services = dialogstest::MemoryHistoryServices(files, clock);
  CString strFolder;
  ASSERT_TRUE(GetMyDisplayPicturesFolder(services, "ann", strFolder));
  using Zel::Calls::JoinPath;
  EXPECT_EQ(strFolder, JoinPath(JoinPath("data", "ann"), "My Display Pictures"));
  EXPECT_EQ(DisplayPicturePath(strFolder, "holiday"), JoinPath(strFolder, "holiday.png"));
  EXPECT_FALSE(GetMyDisplayPicturesFolder(services, "../ann", strFolder)) << "one safe path component";
  EXPECT_EQ(DisplayPicturePath("", "holiday"), "");
  // A title with a separator could leave the folder, so the result is an empty path that callers
  // must check for.
  EXPECT_EQ(DisplayPicturePath("pictures", "..\\up"), "");
}

TEST(DisplayPictureFolder, SizeCap) {
  // The limit is 50 * 1024 = 51200 bytes and is itself refused.
  EXPECT_TRUE(IsOwnPictureSizeAccepted(51199));
  EXPECT_FALSE(IsOwnPictureSizeAccepted(51200));
}

}  // namespace
