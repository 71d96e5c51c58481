// What the search dialog sends and how it reads the server's replies, kept
// apart from the window so each rule is a table of cases.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "signalling/ie_values.h"

class CVoipSignalingMessageV2;

// The criteria as the dialog's fields hold them; the combos give their
// item data (0 for "all" or "do not specify").
struct TSearchCriteria {
  CString strText;
  CString strState;
  CString strCity;
  int32_t nCountry = 0;
  int32_t nLanguage = 0;
  int32_t nGender = 0;  // 0 any, 1 male, 2 female
  int32_t nAgeBand = 0;  // 0 all ages, 1 to 6 the bands of the age list
};

// The age limits of a band: 20-23, 24-27, 28-32, 33-39, 40-49, 50 and up
// (65535 for no upper limit); any other band 0 to 65535.
void AgeBandLimits(int32_t nBand, int32_t& nLowest, int32_t& nHighest);

// True when at least one of the texts or combos is set.
bool HasAnyCriterion(const TSearchCriteria& criteria);

// Gender and age band only narrow another criterion: they may be chosen
// only while a text, the country or the language is set.
bool MayNarrowByGenderAndAge(const TSearchCriteria& criteria);

// The request's criteria element from the fields.
void FillSearchInfo(const TSearchCriteria& criteria, Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2& info);

// What a search reply (or the kernel's time-out) means for the dialog.
enum class ESearchReply {
  kOtherRequest,   // a late reply of an earlier search: only the busy bar stops
  kUsers,          // users to append; the search goes on
  kResultLimit,    // the end, with more results than the server sends
  kInvite,         // the end, nobody found by an e-mail address: offer an invitation
  kNotFound,       // the end, nobody found
  kFound,          // the end, the list holds the users found
  kFailed,         // the server refused the search
  kTimedOut,       // the kernel gave up waiting
};

struct TSearchReplyFacts {
  bool bSameRequest = true;
  int nCode = 0;          // 0 an answer, 1 the time-out
  int nResult = 1;        // the answer's result code
  int nDetail = 0;        // the result's detail value
  int nUsers = 0;         // users the answer carries
  int nListed = 0;        // users listed before this answer
  bool bTextIsEmail = false;
};

ESearchReply ClassifySearchReply(const TSearchReplyFacts& facts);

// The facts of an answer as the kernel sends it: nAnswer carries the
// request id in its high half and the code in its low half; the reply is
// the message of an answer with code 0 (none: a refusal). nListed and the
// e-mail flag are the caller's to fill.
TSearchReplyFacts ReadSearchReply(uintptr_t nAnswer, const CVoipSignalingMessageV2* pReply, bool bSearching,
                                  uint32_t nRequestId);
