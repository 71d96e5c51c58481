// The keyed tables of the program: for each store, its key class, its data
// and the record the data is. Owners construct them in mode 1 (unique keys),
// except the most-used list's ordering index (mode 2), and insert at the
// list's tail. Where an owner keeps a record of its own in a table, the
// record here holds the fields the owner keeps in it; where the owner's own
// type lives with the owner (the socket address), the table is a template
// over it. The timer engines' tables are in base/timertables.h.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "tables/memdbstable.h"
#include "tables/memdbstext.h"

class CGdiImage;

namespace Zel::Tables {

// The host's own IPv4 addresses with their socket addresses.
template <class TSocketAddress>
using CHostAddressTable = CMemDbsTable<CMemDbsDWORD, TSocketAddress>;

// Sockets, threads, connections, clients and pending items by a 32-bit
// number; the SAR layer's page pools by page count.
typedef CMemDbsTable<CMemDbsDWORD, void*> CDwordPtrTable;
typedef CMemDbsTable<CMemDbsDWORD, TMemDbsDword> CDwordTable;

// The SAR layer: packets sent and not yet acknowledged, by (connection id,
// packet number).
struct TSentPacket {
  void* m_pBuffer;
  uint32_t m_nLength;
  uint32_t m_nSendState;
};
typedef CMemDbsCombi<CMemDbsUInt64, CMemDbsInt64> CPacketKey;
typedef CMemDbsTable<CPacketKey, TSentPacket> CSentPacketTable;

// Messages waiting for room in the send window, by (connection id, 64-bit
// message number), and received messages held for in-order delivery, by
// (connection id, 32-bit message number).
struct TMessageEntry {
  void* m_pBuffer;
  uint32_t m_nLength;
  uint32_t m_nFlags;
};
typedef CMemDbsTable<CMemDbsCombi<CMemDbsUInt64, CMemDbsUInt64>, TMessageEntry> CQueuedMessageTable;
typedef CMemDbsTable<CMemDbsCombi<CMemDbsUInt64, CMemDbsInt>, TMessageEntry> CReceivedMessageTable;
// Per-connection send and receive states of the SAR halves.
template <class TConnectionState>
using CConnectionStateTable = CMemDbsTable<CMemDbsUInt64, TConnectionState>;
// The SAR layer's connections; the speaker buffers' frames by position.
typedef CMemDbsTable<CMemDbsUInt64, void*> CUInt64PtrTable;

// The NAT detector's replies by the server port they came from.
struct TNatResult {
  CString m_strAddress;       // public address text
  uint32_t m_nPort;           // public port
  uint32_t m_nNatType;
  int16_t m_nPortPrediction;
};
typedef CMemDbsTable<CMemDbsInt, TNatResult> CNatReplyTable;

// The kernel's requests waiting for the server's answer, by request id
// (1 to 59999); answered and inspected in place through FindDataPtr.
struct TPendingRequest {
  uint32_t m_nRequestId;
  void* m_hWindow;            // the window the answers go to
  uint32_t m_nMessage;        // the message they come with
  uint32_t m_nTimeoutMs;
  int32_t m_nRetries;         // answers still expected; -1: no limit
};
typedef CMemDbsTable<CMemDbsDWORD, TPendingRequest> CPendingRequestTable;

// Contact groups by id; the calls of a conference; the conferencer's
// streams by handle.
typedef CMemDbsTable<CMemDbsInt, void*> CIntPtrTable;

// Contacts, and the most-used entries, by (user name or destination,
// type).
typedef CMemDbsCombi<CMemDbsString<40, 0>, CMemDbsUInt> CDestinationKey;
typedef CMemDbsTable<CDestinationKey, void*> CDestinationTable;

// Wave-out device numbers by device name.
typedef CMemDbsTable<CMemDbsSZ<255>, TMemDbsDword> CDeviceNameTable;

// Shared wave-out mixers by device number.
struct TMixerShare {
  uint32_t m_nReferences;
  void* m_pMixer;
};
typedef CMemDbsTable<CMemDbsInt, TMixerShare> CMixerTable;

// The calibration profile: per device pair ("DeviceSpecific") and per
// microphone ("MicSpecific").
struct TDeviceCalibration {
  double m_fCorrection;
  int32_t m_iFrames;
  int32_t m_nMicGain;
  bool m_bBoostEnabled;
};
typedef CMemDbsTable<CMemDbsString<512, 0>, TDeviceCalibration> CDeviceCalibrationTable;
struct TMicCalibration {
  float m_fStepSize;
  float m_fTimeLine1;
  float m_fTimeLine2;
};
typedef CMemDbsTable<CMemDbsString<512, 0>, TMicCalibration> CMicCalibrationTable;

// The call history's entries by entry number.
struct THistoryEntry {
  uint32_t m_nType;
  void* m_pObject;
  int64_t m_nTime;            // seconds since 1970-01-01 UTC
};
typedef CMemDbsTable<CMemDbsUInt, THistoryEntry> CHistoryEntryTable;

// The most-used entries ordered by use (mode 2: equal totals are
// duplicates); the call groups by number.
typedef CMemDbsTable<CMemDbsUInt, void*> CUIntPtrTable;

// The options list's item images by index.
typedef CMemDbsTable<CMemDbsInt, CGdiImage> COptionsImageTable;

// A skinned dialog's elements by name; the contacts offered for import.
typedef CMemDbsTable<CMemDbsString<100, 0>, void*> CSkinElementTable;
typedef CMemDbsTable<CMemDbsString<80, 0>, void*> CImportContactTable;

// The language files by running index and by file name.
struct TLanguage {
  CString m_strName;
  CString m_strPath;
  uint32_t m_nVersion;
};
typedef CMemDbsTable<CMemDbsUInt, TLanguage> CLanguageByIndexTable;
typedef CMemDbsTable<CMemDbsString<260, 0>, TLanguage> CLanguageByFileTable;

// Translations by untranslated text; the replaced texts of translated
// windows and controls by (window, control id).
typedef CMemDbsTable<CMemDbsString<110, 0>, CString> CTranslationTable;
typedef CMemDbsTable<CMemDbsCombi<CMemDbsPtr, CMemDbsUInt>, CString> COriginalTextTable;

// Speed dial: entries by speed-dial key, and the keys by destination.
struct TSpeedDialEntry {
  CString m_strDestination;
  uint32_t m_nDestinationType;
};
typedef CMemDbsTable<CMemDbsString<40, 0>, TSpeedDialEntry> CSpeedDialTable;
typedef CMemDbsTable<CDestinationKey, CString> CSpeedDialReverseTable;

}  // namespace Zel::Tables
