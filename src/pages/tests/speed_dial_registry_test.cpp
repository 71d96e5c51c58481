// The speed-dial slots of older versions move from the registry into the
// user's file, and the registry key goes only once the file is written.
#include <gtest/gtest.h>

#include "afx/afxwinapp.h"
#include "base/registry.h"
#include "pages/speed_dial_registry.h"
#include "records/testing/memory_user_files.h"

namespace {

class SpeedDialRegistry : public testing::Test, protected Zel::Calls::CMemoryUserFiles {
 protected:
  SpeedDialRegistry() : m_app("SpeedDial") { m_app.SetRegistryKey("PhonaroTest"); }
  void SetUp() override {
    CRegistryKey appKey;
    ASSERT_TRUE(appKey.OpenAppKey());
    appKey.DeleteSubKeyTree("SpeedDial");
    ASSERT_TRUE(AppRegSetString("SpeedDial", "SpeedDial07", "alpha;1"));
    ASSERT_TRUE(AppRegSetString("SpeedDial", "SpeedDial42", "beta"));
  }

  CWinApp m_app;
  CRegistrySpeedDialSlots m_slots;
};

TEST_F(SpeedDialRegistry, SlotsMoveIntoTheFirstUsersFile) {
  CSpeedDialList list(Services(), &m_slots);
  ASSERT_TRUE(m_slots.Exists());
  list.Load("al");
  EXPECT_EQ("42=beta;0\r\n7=alpha;1\r\n", m_files.Contents(Zel::Calls::JoinPath("data", "SpeedDial_al.dat").Std()));
  EXPECT_FALSE(m_slots.Exists());
}

TEST_F(SpeedDialRegistry, KeyStaysWhenTheFileCannotBeWritten) {
  m_files.m_bFailWrites = true;
  CSpeedDialList list(Services(), &m_slots);
  list.Load("al");
  EXPECT_TRUE(m_slots.Exists());
  EXPECT_EQ(CString("alpha;1"), m_slots.ReadSlot(7));
  m_slots.Delete();
}

}  // namespace
