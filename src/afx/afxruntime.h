// The run-time class record: each class that declares one can say, at run
// time, what its object's class is called, how large it is and which class
// it derives from, so code holding a base pointer can ask whether the object
// is of a given class or of one derived from it.
//
//   class CMyDlg : public CDialog {
//     DECLARE_DYNAMIC(CMyDlg)
//     ...
//   };
//   IMPLEMENT_DYNAMIC(CMyDlg, CDialog)
//
//   if (pWnd->IsKindOf(RUNTIME_CLASS(CDialog))) ...
//
// The record of a class without a base record (the root of a hierarchy)
// has a null base; IMPLEMENT_DYNAMIC's base must itself have a record.
// DECLARE_DYNAMIC leaves the declarations after it public.
#pragma once

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  unsigned m_wSchema;  // 0xFFFF: the class is not stored in archives
  const CRuntimeClass* m_pBaseClass;

  // True when this class is pBaseClass or derives from it.
  bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass)
      if (p == pBaseClass) return true;
    return false;
  }
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// For a class whose base already has a record: the class's own record and
// the override that returns it.
#define DECLARE_DYNAMIC(class_name)                   \
 public:                                              \
  static const CRuntimeClass class##class_name;       \
  const CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_RUNTIMECLASS_RECORD(class_name, pBase) \
  const CRuntimeClass class_name::class##class_name = {#class_name, int(sizeof(class_name)), 0xFFFF, pBase};

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                       \
  IMPLEMENT_RUNTIMECLASS_RECORD(class_name, RUNTIME_CLASS(base_class_name)) \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }
