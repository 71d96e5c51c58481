// The per-user speed-dial list: short keys ("slots", such as 7) that call a
// contact when typed into the dial box. Two indexes (slot -> contact and
// contact -> slot), kept in SpeedDial_<user>.dat in the user's data folder,
// one "slot=name;kind" line per slot in ascending slot order. Slots compare
// without regard to case. Older versions kept the list in the registry
// (application-wide) or in a file at the root of the drive; both are taken
// over once, and removed only after the list holding them was saved.
//
// UI thread only; no lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "afx/afxstr.h"
#include "records/user_files.h"

class CContact;
class CContactStore;

// The registry storage of older versions: string values SpeedDial00 to
// SpeedDial99, each "name;kind" or a bare name.
class ILegacySpeedDialSlots {
 public:
  virtual bool Exists() = 0;
  // The value of slot 0 to 99; empty when there is none.
  virtual CString ReadSlot(int nSlot) = 0;
  // Deletes the whole storage.
  virtual void Delete() = 0;

 protected:
  ~ILegacySpeedDialSlots() = default;
};

// The name the speed-dial question shows for a contact: the user name when
// there is no display name, the display name of a telephone-number
// contact, else "display name (user name)".
CString SpeedDialPromptName(const CString& strUserName, const CString& strDisplayName, int32_t nKind);

class CSpeedDialList {
 public:
  // The legacy root folder is services.strLegacyHistoryFolder (the root of
  // the current drive in the program). Without a legacy slot store no
  // registry is read.
  explicit CSpeedDialList(const Zel::Calls::TUserFileServices& services, ILegacySpeedDialSlots* pLegacy = nullptr)
      : m_services(services), m_pLegacy(pLegacy) {}

  void Load(const CString& strUserName);
  void Clear();
  // Adds the lines of one speed-dial file; false when it cannot be read.
  bool ReadFile(const CString& strPath);
  // Writes the current user's file; true when it was written.
  bool Save();
  // False, changing nothing, for an empty name or slot and for one the
  // file could not give back (see CanKeep).
  bool SetSlot(const CString& strName, int32_t nKind, const CString& strSlot, bool bSave);
  // Whether the file can give the slot of the contact back as it was set:
  // both non-empty, the slot free of the separators "=" and ";", the name
  // free of ";", neither holding a line break.
  static bool CanKeep(const CString& strName, const CString& strSlot);
  void RemoveSlot(const CString& strSlot);
  void RemoveContactSlot(const CString& strName, int32_t nKind);
  bool GetSlotContact(const CString& strSlot, CString& strName, int32_t& nKind) const;
  // The slot of (name, kind), else of (name, 0) as older storage kept it.
  CString GetSlotOfContact(const CString& strName, int32_t nKind) const;
  // The contact that held a slot before another took it.
  struct TFormerHolder {
    CString strName;  // empty when the slot was free
    int32_t nKind = 0;
  };
  // The user's choice of a new slot for a contact whose slot was the old
  // one: false, changing nothing, when both are the same (letter case
  // aside) or the file could not keep the new one (CanKeep); else a contact
  // holding the new slot loses it (reported in pFormer when given), and the
  // contact gets the new slot (its old slot stays) or, for an empty one,
  // loses its slot. Saves.
  bool AssignSlot(const CString& strName, int32_t nKind, const CString& strOldSlot, const CString& strNewSlot,
                  TFormerHolder* pFormer = nullptr);
  // The contact of the slot the text names, when the store still has it.
  bool ResolveSlot(CContactStore& store, const CString& strText, CContact& contact) const;

  const CString& GetUserName() const { return m_strUserName; }
  // The file of a user; false without a data folder or for a user name that
  // cannot stand in a file name.
  bool GetFilePath(const CString& strUserName, CString& strPath) const;

 private:
  // Case-folded keys: "a" and "A" are one slot, and "1" < "10" < "2".
  struct TNoCaseLess {
    bool operator()(const CString& a, const CString& b) const { return a.CompareNoCase(b) < 0; }
  };
  struct TContactKey {
    CString strName;
    int32_t nKind;
    bool operator<(const TContactKey& other) const {
      const int nCompare = strName.CompareNoCase(other.strName);
      return nCompare != 0 ? nCompare < 0 : uint32_t(nKind) < uint32_t(other.nKind);
    }
  };
  struct TSlotContact {
    CString strName;
    int32_t nKind = 0;
  };

  bool MigrateRegistry();

  Zel::Calls::TUserFileServices m_services;
  ILegacySpeedDialSlots* m_pLegacy;
  CString m_strUserName;
  std::map<CString, TSlotContact, TNoCaseLess> m_slots;
  std::map<TContactKey, CString> m_contacts;
};
