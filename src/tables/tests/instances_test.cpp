// The program's table configurations, each driven the way its owner uses it.
#include "tables/tableinstances.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Zel::Tables;

// Keys go in out of order, through both AddTail and Insert, so a result in ascending order can
// only come from the index and not from the list.
TEST(TableInstances, NumberTablesCopyAndDrainInKeyOrder) {
  CDwordPtrTable sockets;
  int anObjects[3];
  sockets.AddTail(300, &anObjects[0]);
  sockets.AddTail(100, &anObjects[1]);
  sockets.Insert(200, &anObjects[2]);
  // Visit all in key order, as the address list is copied into an array.
  std::vector<TMemDbsDword> keys;
  TMemDbsDword nKey = 0;
  void* pData = nullptr;
  // nKey is both input and output: each found key is the start of the next search, so 100 leads to
  // 200, then 300, and the next call returns 0.
  for (int bOk = sockets.GetLowest(nKey, pData); bOk; bOk = sockets.FindNextKey(nKey, pData)) keys.push_back(nKey);
  EXPECT_EQ((std::vector<TMemDbsDword>{100, 200, 300}), keys);
  // Drain: the lowest, deleted, until none is left.
  int nDrained = 0;
  // Each round starts again from the lowest key, so the loop carries no position across a delete.
  while (sockets.GetLowest(nKey, pData)) {
    EXPECT_EQ(1, sockets.Delete(nKey));
    ++nDrained;
  }
  EXPECT_EQ(3, nDrained);

  // The host's addresses: filled once at the tail, counted.
  struct TAddress {
    uint16_t m_nFamily;
    uint16_t m_nPort;
    uint32_t m_nAddress;
    char m_acZero[8];
  };
  CHostAddressTable<TAddress> addresses;
  // The address is the key and also a field of the record. The table is a template over the record
  // type, so any socket address structure of the owner's fits.
  addresses.AddTail(0x0100007F, TAddress{2, 0, 0x0100007F, {}});
  addresses.AddTail(0x0A00A8C0, TAddress{2, 0, 0x0A00A8C0, {}});
  EXPECT_EQ(2, addresses.GetCount());

  CDwordTable numbers;
  numbers.Insert(7, 70);
  TMemDbsDword nValue = 0;
  // Find reports through its return value and writes the data to its second argument. ASSERT stops
  // the test here on a miss, since the next check reads that output.
  ASSERT_EQ(1, numbers.Find(7, nValue));
  EXPECT_EQ(70u, nValue);
}

TEST(TableInstances, SarTablesScanOneConnectionAndCountTheirMemory) {
  CSentPacketTable sent;
  char acBuffer[4];
  // Each length is ten times the packet number, so a record found later shows which packet it
  // belongs to: 30 can only be packet 3.
  for (int64_t nPacket : {3, 0, 1, 7})
    sent.Insert({42, nPacket}, TSentPacket{acBuffer, uint32_t(nPacket * 10), 1});
  // Connections 41 and 43 lie on both sides of 42 in key order. They show that a scan of 42
  // neither starts too early nor runs on unnoticed.
  sent.Insert({41, 9}, TSentPacket{acBuffer, 1, 0});
  sent.Insert({43, -5}, TSentPacket{acBuffer, 1, 0});

  // From (connection, -1): the connection's packets from number 0 on.
  CPacketKey::TData key = {42, -1};
  TSentPacket packet;
  std::vector<int64_t> packets;
  // FindNextKey looks strictly behind the key, so -1 yields packet 0 first. Nothing in the table
  // ends the scan at the connection's last packet: after (42, 7) the call succeeds with (43, -5),
  // and only the test of m_A stops the loop. That test must follow the call, which overwrites key.
  for (int bOk = sent.FindNextKey(key, packet); bOk && key.m_A == 42; bOk = sent.FindNextKey(key, packet))
    packets.push_back(key.m_B);
  EXPECT_EQ((std::vector<int64_t>{0, 1, 3, 7}), packets);
  key = {42, 5};
  // Packet 5 is not stored, so the search goes down to 3 and writes that number back into key.
  ASSERT_EQ(1, sent.FindUpToKey(key, packet));  // the last packet at or before 5
  EXPECT_EQ(3, key.m_B);
  EXPECT_EQ(30u, packet.m_nLength);

  TBlockPoolStats nodes, records;
  sent.GetMemoryStats(nodes, records);
  EXPECT_GT(records.m_nUsedBytes, 0u);
  // Used bytes are a part of the committed bytes, so they can at most be equal.
  EXPECT_GE(nodes.m_nCommittedBytes, nodes.m_nUsedBytes);
  EXPECT_EQ(6, sent.GetCount());

  // Queued messages: from (connection, 0) with an unsigned number.
  CQueuedMessageTable queued;
  for (uint64_t nMessage : {5, 2}) queued.Insert({42, nMessage}, TMessageEntry{acBuffer, 4, 0});
  queued.Insert({43, 0}, TMessageEntry{acBuffer, 4, 0});
  CMemDbsCombiData<CMemDbsUInt64, CMemDbsUInt64> queuedKey = {42, 0};
  TMessageEntry message;
  // An unsigned number has no value below 0 to start behind, so the scan begins with FindFromKey,
  // which also accepts the key itself. With FindNextKey a message numbered 0 would be passed over.
  // Here (42, 0) is absent and (42, 2) is found.
  ASSERT_EQ(1, queued.FindFromKey(queuedKey, message));
  EXPECT_EQ(2u, queuedKey.m_B);
  ASSERT_EQ(1, queued.FindNextKey(queuedKey, message));
  EXPECT_EQ(5u, queuedKey.m_B);

  CReceivedMessageTable received;
  // The second part is a signed number: -1 comes before 2. Ordered as unsigned, it would come
  // last.
  received.Insert({1, -1}, TMessageEntry{acBuffer, 4, 0});
  received.Insert({1, 2}, TMessageEntry{acBuffer, 4, 0});
  CMemDbsCombiData<CMemDbsUInt64, CMemDbsInt> receivedKey;
  ASSERT_EQ(1, received.GetLowest(receivedKey, message));
  EXPECT_EQ(-1, receivedKey.m_B);
}

TEST(TableInstances, PendingRequestsAreFoundByIdAndAnsweredInPlace) {
  CPendingRequestTable pending;
  // The id inside the record is plain data to the table. This record is stored under key 3 further
  // down while its own field still holds 0.
  TPendingRequest request = {0, nullptr, 0x8005, 30000, -1};
  // The owner looks an id up before it hands it out: ids in use are found,
  // free ones are not, and a found record comes out whole.
  for (uint32_t nId : {1u, 2u}) pending.Insert(nId, TPendingRequest{nId, nullptr, 0x8005, 30000, -1});
  TPendingRequest present{};
  EXPECT_EQ(1, pending.Find(2, present));
  EXPECT_EQ(2u, present.m_nRequestId);
  EXPECT_EQ(30000u, present.m_nTimeoutMs);
  EXPECT_EQ(0, pending.Find(3, present));
  EXPECT_EQ(0, pending.Find(59999, present));

  // An answer counts down in place.
  TPendingRequest* pRequest = nullptr;
  request.m_nRetries = 2;
  pending.Insert(3, request);
  // FindDataPtr gives the address of the stored record, not a copy, so the decrement takes effect
  // without an Update; the Find after it reads 1 where 2 was inserted.
  ASSERT_EQ(1, pending.FindDataPtr(3, pRequest));
  --pRequest->m_nRetries;
  TPendingRequest copy;
  ASSERT_EQ(1, pending.Find(3, copy));
  EXPECT_EQ(1, copy.m_nRetries);
}

TEST(TableInstances, ContactAndDestinationTablesByNameAndType) {
  CDestinationTable contacts;
  int anContacts[4];
  contacts.Insert({"bobby", 1}, &anContacts[0]);
  contacts.AddTail({"Alice", 2}, &anContacts[1]);
  contacts.AddTail({"bob", 1}, &anContacts[2]);
  contacts.AddTail({"ALICE", 2}, &anContacts[3]);  // the same contact: its data is replaced
  EXPECT_EQ(3, contacts.GetCount());

  std::vector<std::string> byList, byKey;
  CDestinationKey::TData key;
  void* pContact = nullptr;
  // GetFirst and GetNext follow the list, GetLowest and FindNextKey the index, so the same three
  // records come out in two different orders.
  for (int bOk = contacts.GetFirst(key, pContact); bOk; bOk = contacts.GetNext(key, pContact))
    byList.push_back(key.m_A.GetString());
  for (int bOk = contacts.GetLowest(key, pContact); bOk; bOk = contacts.FindNextKey(key, pContact))
    byKey.push_back(key.m_A.GetString());
  // Adding "ALICE" replaced the data only: the entry keeps its place in the list and the spelling
  // it was first stored with.
  EXPECT_EQ((std::vector<std::string>{"bobby", "Alice", "bob"}), byList);
  // A text comes before every longer text that begins with it, since missing characters give
  // digits 0; hence bob before bobby.
  EXPECT_EQ((std::vector<std::string>{"Alice", "bob", "bobby"}), byKey);
  // Letter case is ignored in the name, but the type must match exactly, so the same name with
  // type 1 is not found.
  ASSERT_EQ(1, contacts.Find({"alice", 2}, pContact));
  EXPECT_EQ(&anContacts[3], pContact);
  EXPECT_EQ(0, contacts.Find({"alice", 1}, pContact));
  EXPECT_EQ(1, contacts.Delete({"BOB", 1}));
}

TEST(TableInstances, MostUsedOrderingIndexListsEqualTotalsLastInsertedFirst) {
  CUIntPtrTable byUse(2);
  int anEntries[4];
  // The three entries with total 3 get the duplicate numbers 0, 1 and 2 in the order of insertion.
  byUse.Insert(3, &anEntries[0]);
  byUse.Insert(5, &anEntries[1]);
  byUse.Insert(3, &anEntries[2]);
  byUse.Insert(3, &anEntries[3]);

  auto listed = [&] {
    std::vector<int*> entries;
    unsigned nTotal = 0;
    uint32_t nDup = 0;
    void* pEntry = nullptr;
    // The walk descends by total and then by duplicate number: (5, 0), (3, 2), (3, 1), (3, 0).
    // Total and number together are the position, so both must be passed on unchanged.
    for (int bOk = byUse.GetHighest(nTotal, pEntry, nDup); bOk; bOk = byUse.FindPrevDup(nTotal, pEntry, nDup))
      entries.push_back(static_cast<int*>(pEntry));
    return entries;
  };
  EXPECT_EQ((std::vector<int*>{&anEntries[1], &anEntries[3], &anEntries[2], &anEntries[0]}), listed());

  // Find an entry by its pointer from (0, 0), then delete that duplicate;
  // the key's highest number takes its place.
  unsigned nTotal = 0;
  uint32_t nDup = 0;
  void* pEntry = nullptr;
  // The loop needs no body: the call itself moves nTotal and nDup forward, and on a match they
  // name the duplicate to delete. It also ends when the table is exhausted, which the check behind
  // it tells apart.
  while (byUse.FindNextDup(nTotal, pEntry, nDup) && pEntry != &anEntries[0]) {
  }
  ASSERT_EQ(&anEntries[0], pEntry);
  EXPECT_EQ(3u, nTotal);
  EXPECT_EQ(0u, nDup);
  ASSERT_EQ(1, byUse.DeleteDuplicate(nTotal, nDup));
  // Deleting (3, 0) moves the entry numbered 2 to number 0. The descending walk now meets number
  // 1, anEntries[2], before number 0, anEntries[3], so a deletion changes the order among equal
  // totals.
  EXPECT_EQ((std::vector<int*>{&anEntries[1], &anEntries[2], &anEntries[3]}), listed());
  byUse.RemoveAll();
  EXPECT_EQ(0, byUse.GetCount());

  CUIntPtrTable groups;  // the call groups: unique numbers from 65
  groups.Insert(65, &anEntries[0]);
  EXPECT_EQ(1, groups.Find(65, pEntry));
  EXPECT_EQ(1, groups.Delete(65));
}

TEST(TableInstances, DeviceTables) {
  // Wave-out devices by name: codes fold through the code page, names stay
  // below 255 bytes.
  CDeviceNameTable devices;
  ASSERT_EQ(1, devices.Insert("Speakers (High Definition Audio)", 0));
  ASSERT_EQ(1, devices.Insert("Headset \xC4rger", 1));
  // 255 characters need 256 bytes with the terminator, one more than the store has. The key is
  // refused, not cut short; 254 characters are the most that fit.
  EXPECT_EQ(0, devices.Insert(std::string(255, 'x').c_str(), 2));
  TMemDbsDword nDevice = 9;
  // The map takes 0xC4 to 0xE4 (0xC4 + 0x20), so the accented letter matches like the plain ones.
  ASSERT_EQ(1, devices.Find("headset \xE4RGER", nDevice));
  EXPECT_EQ(1u, nDevice);
  ASSERT_EQ(1, devices.Update("Headset \xC4rger", 3));
  // The buffer is the start of each search and also receives the found name, so it needs the full
  // 255 bytes: up to 254 characters and the terminator.
  char szName[255] = "";
  std::vector<std::string> names;
  while (devices.FindNextKey(szName, nDevice)) names.push_back(szName);
  EXPECT_EQ((std::vector<std::string>{"Headset \xC4rger", "Speakers (High Definition Audio)"}), names);
  EXPECT_EQ(1, devices.Delete("SPEAKERS (high definition audio)"));
  devices.RemoveAll();

  // Shared mixers: adding a present device replaces its entry.
  CMixerTable mixers;
  int nMixer = 0;
  mixers.AddTail(1, TMixerShare{1, &nMixer});
  // The table does not add up references: the second record overwrites the first, so the count
  // reads 2 and not 3.
  mixers.AddTail(1, TMixerShare{2, &nMixer});
  TMixerShare share;
  ASSERT_EQ(1, mixers.Find(1, share));
  EXPECT_EQ(2u, share.m_nReferences);
  EXPECT_EQ(1, mixers.GetCount());

  // Calibration by device pair, walked from the empty key.
  CDeviceCalibrationTable calibration;
  // The two keys agree up to the bracket and differ behind it, well within the 512 characters that
  // give digits, so both can be stored.
  calibration.Insert("Speakers-Microphone[16000]", TDeviceCalibration{1.0002, 500, 32000, true});
  calibration.Insert("Speakers-Microphone[8000]", TDeviceCalibration{0.9998, 400, 30000, false});
  CString key;
  TDeviceCalibration device;
  int nRecords = 0;
  while (calibration.FindNextKey(key, device)) ++nRecords;
  EXPECT_EQ(2, nRecords);
  CMicCalibrationTable microphones;
  microphones.Insert("Microphone_16000", TMicCalibration{200000.0f, 1.5f, 2.5f});
  TMicCalibration microphone;
  ASSERT_EQ(1, microphones.Find("MICROPHONE_16000", microphone));
  EXPECT_EQ(2.5f, microphone.m_fTimeLine2);
}

TEST(TableInstances, FramesHistoryAndReplies) {
  // Speaker frames by 64-bit position: the last frame at or before one.
  CUInt64PtrTable frames;
  int anFrames[3];
  frames.Insert(0, &anFrames[0]);
  frames.Insert(320, &anFrames[1]);
  frames.Insert(640, &anFrames[2]);
  uint64_t nPosition = 500;
  void* pFrame = nullptr;
  // Position 500 lies inside the frame that starts at 320. The search writes 320 back into
  // nPosition, and the FindNextKey below continues from there to 640.
  ASSERT_EQ(1, frames.FindUpToKey(nPosition, pFrame));
  EXPECT_EQ(320u, nPosition);
  ASSERT_EQ(1, frames.FindNextKey(nPosition, pFrame));
  EXPECT_EQ(&anFrames[2], pFrame);

  CHistoryEntryTable history;
  history.Insert(2, THistoryEntry{1, nullptr, 1000});
  history.Insert(1, THistoryEntry{2, nullptr, 2000});
  unsigned nEntry = 0;
  THistoryEntry entry;
  // Entry 1 was inserted last and has the later time, yet it is the lowest: only the entry number
  // decides.
  ASSERT_EQ(1, history.GetLowest(nEntry, entry));
  EXPECT_EQ(2000, entry.m_nTime);

  // A second reply from the same server port replaces the first.
  CNatReplyTable replies;
  replies.Insert(6901, TNatResult{"1.2.3.4", 5000, 1, 0});
  replies.Insert(6901, TNatResult{"1.2.3.5", 5002, 1, 2});
  TNatResult reply;
  ASSERT_EQ(1, replies.Find(6901, reply));
  EXPECT_STREQ("1.2.3.5", reply.m_strAddress);
  EXPECT_EQ(1, replies.GetCount());
}

TEST(TableInstances, LanguageListAndTranslations) {
  CLanguageByIndexTable byIndex;
  CLanguageByFileTable byFile;
  // The literal is split behind \xE7 because a hex escape takes in every hex digit that follows,
  // and the next letter, a, is one.
  const char* const apszFiles[] = {"Deutsch.lang", "English.lang", "Fran\xE7" "ais.lang"};
  for (unsigned i = 0; i < 3; ++i) {
    // Cuts off the five characters of ".lang": "English.lang" has 12, so 7 remain.
    const TLanguage language = {CString(apszFiles[i]).Left(CString(apszFiles[i]).GetLength() - 5),
                                CString("C:\\Phonaro\\") + apszFiles[i], 2};
    byIndex.Insert(i, language);
    byFile.Insert(apszFiles[i], language);
  }
  TLanguage language;
  ASSERT_EQ(1, byIndex.Find(1, language));
  EXPECT_STREQ("English", language.m_strName);
  ASSERT_EQ(1, byFile.Find("ENGLISH.LANG", language));
  EXPECT_STREQ("C:\\Phonaro\\English.lang", language.m_strPath);
  byIndex.RemoveAll();  // listing the folder again starts over
  byFile.RemoveAll();
  EXPECT_EQ(0, byIndex.GetCount());

  // The editor works on a copy of the translation set's table.
  CTranslationTable translations;
  translations.Insert("&Call", "&Anrufen");
  translations.Insert("Cancel", "Abbrechen");
  CTranslationTable editing;
  // Assignment copies the records, so the Update below changes the copy alone and the source still
  // finds "Abbrechen".
  editing = translations;
  editing.Update("Cancel", "Abbruch");
  CString text;
  ASSERT_EQ(1, translations.Find("cancel", text));
  EXPECT_STREQ("Abbrechen", text);
  CString original;
  int nTexts = 0;
  for (int bOk = editing.GetLowest(original, text); bOk; bOk = editing.FindNextKey(original, text)) ++nTexts;
  EXPECT_EQ(2, nTexts);

  // The texts a translation replaced, by (window, control id).
  COriginalTextTable originals;
  // The key uses only the pointer's value, so the address of a local variable serves as the
  // window.
  int nWindow = 0;
  originals.Insert({&nWindow, 0}, "Phonaro");
  originals.Insert({&nWindow, 1001}, "Call");
  ASSERT_EQ(1, originals.Find({&nWindow, 1001}, text));
  EXPECT_STREQ("Call", text);
}

TEST(TableInstances, SpeedDialSkinAndImportTables) {
  CSpeedDialTable slots;
  CSpeedDialReverseTable byDestination;
  slots.AddTail("1", TSpeedDialEntry{"+49301234567", 2});
  byDestination.AddTail({"+49301234567", 2}, "1");
  TSpeedDialEntry entry;
  ASSERT_EQ(1, slots.Find("1", entry));
  CString slot;
  // The data of one table is the key of the other: destination and type lead back to the
  // speed-dial key. Neither table knows of the other, so an entry must be added to and deleted
  // from both.
  ASSERT_EQ(1, byDestination.Find({entry.m_strDestination, entry.m_nDestinationType}, slot));
  EXPECT_STREQ("1", slot);
  EXPECT_EQ(1, slots.Delete("1"));
  EXPECT_EQ(1, byDestination.Delete({"+49301234567", 2}));

  CSkinElementTable images;
  int anElements[2];
  images.Insert("Logo", &anElements[0]);
  images.Insert("background", &anElements[1]);
  CString name;
  void* pElement = nullptr;
  std::vector<std::string> painted;
  for (int bOk = images.GetLowest(name, pElement); bOk; bOk = images.FindNextKey(name, pElement))
    painted.push_back(name.GetString());
  // Names are ordered with letters folded: l comes after b, whereas by raw codes the capital L
  // would come first. The names themselves come out as they were stored.
  EXPECT_EQ((std::vector<std::string>{"background", "Logo"}), painted);

  CImportContactTable offered;
  // Null is data like any other here: the entry exists and can be deleted by its name.
  offered.Insert("Carol", nullptr);
  EXPECT_EQ(1, offered.Delete("carol"));
}

}  // namespace
