// Run-time class records: a small hierarchy with two branches, asked
// through base pointers.
#include <gtest/gtest.h>

#include "afx/afxruntime.h"

namespace {

class CShape {
 public:
  virtual ~CShape() = default;
  static const CRuntimeClass classCShape;
  virtual const CRuntimeClass* GetRuntimeClass() const { return RUNTIME_CLASS(CShape); }
  bool IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }
};
IMPLEMENT_RUNTIMECLASS_RECORD(CShape, nullptr)

class CBox : public CShape {
  DECLARE_DYNAMIC(CBox)
  int m_anSides[4] = {};
};
IMPLEMENT_DYNAMIC(CBox, CShape)

class CCube : public CBox {
  DECLARE_DYNAMIC(CCube)
  int m_nDepth = 0;
};
IMPLEMENT_DYNAMIC(CCube, CBox)

class CRing : public CShape {
  DECLARE_DYNAMIC(CRing)
};
IMPLEMENT_DYNAMIC(CRing, CShape)

TEST(RuntimeClass, AnObjectIsOfItsClassAndEveryBaseAndOfNoOther) {
  const CShape shape;
  const CBox box;
  const CCube cube;
  const CRing ring;
  const CRuntimeClass* const classes[] = {RUNTIME_CLASS(CShape), RUNTIME_CLASS(CBox), RUNTIME_CLASS(CCube),
                                          RUNTIME_CLASS(CRing)};
  const struct {
    const CShape* pObject;
    const char* pszName;
    bool abKindOf[4];  // of CShape, CBox, CCube, CRing
  } cases[] = {
      {&shape, "CShape", {true, false, false, false}},
      {&box, "CBox", {true, true, false, false}},
      {&cube, "CCube", {true, true, true, false}},
      {&ring, "CRing", {true, false, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_STREQ(c.pszName, c.pObject->GetRuntimeClass()->m_lpszClassName);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.abKindOf[i], c.pObject->IsKindOf(classes[i])) << classes[i]->m_lpszClassName;
  }
  EXPECT_FALSE(cube.IsKindOf(nullptr));
}

TEST(RuntimeClass, TheRecordHoldsSizeSchemaAndBase) {
  EXPECT_EQ(int(sizeof(CCube)), RUNTIME_CLASS(CCube)->m_nObjectSize);
  EXPECT_EQ(int(sizeof(CBox)), RUNTIME_CLASS(CBox)->m_nObjectSize);
  EXPECT_EQ(0xFFFFu, RUNTIME_CLASS(CCube)->m_wSchema);
  EXPECT_EQ(RUNTIME_CLASS(CBox), RUNTIME_CLASS(CCube)->m_pBaseClass);
  EXPECT_EQ(RUNTIME_CLASS(CShape), RUNTIME_CLASS(CBox)->m_pBaseClass);
  EXPECT_EQ(nullptr, RUNTIME_CLASS(CShape)->m_pBaseClass);
}

}  // namespace
