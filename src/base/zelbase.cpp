/*
 * Keeps named objects in a parent-child tree and passes their log and trace lines to the current
 * callbacks. The first object built starts the writers and the last one destroyed stops them.
 * Locks are taken in the order construction, tree, object: the tree lock covers a whole change of
 * the tree, the object's own lock its name, labels and links. The Log and Trace overloads end in
 * Emit, which formats the text and calls the callback with the object's lock held.
 */
#include "base/zelbase.h"

#include <cstdint>

#include "base/zellog_internal.h"

using ZelLog::CLockGuard;

namespace {

// Objects alive; guarded by the construction lock.
uint32_t s_nObjects = 0;

const char kLogMisuse[] = "!!!!!! Probably wrong number of parameters entered in Log function !!!!!!";
const char kTraceMisuse[] = "!!!!!! Probably wrong number of parameters entered in Trace function !!!!!!";

// Holds one object's section for a scope. The section must be re-entrant: Init keeps it while
// SetName and the label setters take it again.
class CSectionGuard {
 public:
  explicit CSectionGuard(CCriticalSection& section) : m_section(section) { m_section.Lock(); }
  ~CSectionGuard() { m_section.Unlock(); }
  CSectionGuard(const CSectionGuard&) = delete;
  CSectionGuard& operator=(const CSectionGuard&) = delete;

 private:
  CCriticalSection& m_section;
};

// A negative depth means no limit and stays -1; others count down to 0, where the walk stops.
int NextDepth(int nDepth) { return nDepth < 0 ? -1 : nDepth - 1; }

}  // namespace

CZelBase::CZelBase(const char* pszName, int, int) { Init(pszName, nullptr); }

CZelBase::CZelBase(const char* pszName, CZelBase* pParent) { Init(pszName, pParent); }

void CZelBase::Init(const char* pszName, CZelBase* pParent) {
  CLockGuard construction(ZelLog::ConstructionLock());
  CLockGuard tree(ZelLog::TreeLock());
  // The construction lock makes counting and starting one step, so a second thread cannot build an
  // object before the writers run.
  if (s_nObjects++ == 0) ZelLog::StartWriters();
  // Linking comes before this object's own lock is taken, because LinkUnder locks the parent and
  // two object locks must not be held together.
  LinkUnder(pParent);
  CSectionGuard self(m_lock);
  SetName(pszName);
  // A new object starts with tracing off even under a tracing parent; only SetParent takes over
  // the parent's switch.
  m_nTrace = 0;
  m_bShowSeverity = true;
  m_bShowLogColumn1 = m_bShowLogColumn2 = m_bShowTraceColumn1 = m_bShowTraceColumn2 = false;
  SetColumn1Label(nullptr);
  SetColumn2Label(nullptr);
}

CZelBase::~CZelBase() {
  CLockGuard construction(ZelLog::ConstructionLock());
  {
    CLockGuard tree(ZelLog::TreeLock());
    // Children are not destroyed with their parent but become roots. The loop runs over a copy of
    // the set, so this object's lock is free while each child's is held.
    for (CZelBase* pChild : Children()) {
      CSectionGuard child(pChild->m_lock);
      pChild->m_pParent = nullptr;
    }
    m_lock.Lock();
    m_children.clear();
    m_lock.Unlock();
    // Takes this object out of its parent's set, which would otherwise keep a pointer to a
    // destroyed object.
    LinkUnder(nullptr);
  }
  // Still under the construction lock, so no new object can start the writers while they are being
  // stopped.
  if (--s_nObjects == 0) ZelLog::StopWriters();
}

// The tree changes only under the tree lock, which keeps what this reads
// valid; no code holds two objects' locks at once.
void CZelBase::LinkUnder(CZelBase* pParent) {
  // Moves in three steps: out of the old parent's set, over to the new pointer, into the new set.
  // Between them the two sides disagree, which the tree lock hides from other tree operations. A
  // null parent makes the object a root.
  CZelBase* pOld = GetParent();
  if (pOld) {
    CSectionGuard parent(pOld->m_lock);
    pOld->m_children.erase(this);
  }
  m_lock.Lock();
  m_pParent = pParent;
  m_lock.Unlock();
  if (pParent) {
    CSectionGuard parent(pParent->m_lock);
    pParent->m_children.insert(this);
  }
}

// Under the tree lock: the children in child-map order.
std::vector<CZelBase*> CZelBase::Children() {
  CSectionGuard self(m_lock);
  return std::vector<CZelBase*>(m_children.begin(), m_children.end());
}

CZelBase* CZelBase::GetParent() {
  CSectionGuard self(m_lock);
  return m_pParent;
}

CString CZelBase::GetName() {
  CSectionGuard self(m_lock);
  return m_name;
}

void CZelBase::SetName(const char* pszName) {
  CSectionGuard self(m_lock);
  // The flag keeps a null name apart from an empty one, since the string holds both as empty; Emit
  // passes null for the first and "" for the second.
  m_bHasName = pszName != nullptr;
  m_name = pszName;
}

void CZelBase::SetParent(CZelBase* pParent) {
  CLockGuard tree(ZelLog::TreeLock());
  LinkUnder(pParent);
  // The object follows its new parent's trace switch, but its children keep theirs; detaching with
  // null changes nothing here.
  if (pParent) m_nTrace = pParent->m_nTrace.load();
}

void CZelBase::SetNameAndParent(const char* pszName, CZelBase* pParent) {
  CLockGuard tree(ZelLog::TreeLock());
  SetName(pszName);
  // SetParent takes the tree lock a second time, so that lock has to be re-entrant.
  SetParent(pParent);
}

void CZelBase::SetColumn1Label(const char* pszLabel) {
  CSectionGuard self(m_lock);
  m_bHasColumn1Label = pszLabel != nullptr;
  m_column1Label = pszLabel;
}

void CZelBase::SetColumn2Label(const char* pszLabel) {
  CSectionGuard self(m_lock);
  m_bHasColumn2Label = pszLabel != nullptr;
  m_column2Label = pszLabel;
}

void CZelBase::ShowLogColumn1(bool bOn) {
  CSectionGuard self(m_lock);
  m_bShowLogColumn1 = bOn;
}

void CZelBase::ShowLogColumn2(bool bOn) {
  CSectionGuard self(m_lock);
  m_bShowLogColumn2 = bOn;
}

void CZelBase::ShowTraceColumn1(bool bOn) {
  CSectionGuard self(m_lock);
  m_bShowTraceColumn1 = bOn;
}

void CZelBase::ShowTraceColumn2(bool bOn) {
  CSectionGuard self(m_lock);
  m_bShowTraceColumn2 = bOn;
}

void CZelBase::ShowColumn1(bool bOn) {
  CSectionGuard self(m_lock);
  m_bShowLogColumn1 = m_bShowTraceColumn1 = bOn;
}

void CZelBase::ShowColumn2(bool bOn) {
  CSectionGuard self(m_lock);
  m_bShowLogColumn2 = m_bShowTraceColumn2 = bOn;
}

void CZelBase::EnableTraceTree(bool bOn, bool bToChildren, int nChildDepth, bool bToParents, int nParentDepth) {
  CLockGuard tree(ZelLog::TreeLock());
  SetTraceTreeLocked(bOn, bToChildren, nChildDepth, bToParents, nParentDepth);
}

// Under the tree lock.
void CZelBase::SetTraceTreeLocked(bool bOn, bool bToChildren, int nChildDepth, bool bToParents,
                                  int nParentDepth) {
  // With a depth of 2 the children are called with 1 and the grandchildren with 0; those still set
  // their own switch but go no further. Passing false for the parents keeps the walk from climbing
  // back up.
  if (bToChildren && nChildDepth != 0) {
    for (CZelBase* pChild : Children()) pChild->SetTraceTreeLocked(bOn, true, NextDepth(nChildDepth), false, -1);
  }
  CZelBase* pParent = GetParent();
  // The way up leaves out the children, so siblings of this object keep their setting.
  if (pParent && bToParents && nParentDepth != 0)
    pParent->SetTraceTreeLocked(bOn, false, -1, true, NextDepth(nParentDepth));
  m_nTrace = bOn ? 1 : 0;
}

// Takes no lock, and the texts point into the object's own strings, so the object's lock must be
// held for as long as the result is used.
TZelLineSettings TZelLineSettings::Of(const CZelBase& object, bool bTraceChannel) {
  TZelLineSettings settings;
  settings.bHasName = object.m_bHasName;
  settings.pszName = object.m_name;
  settings.bShowSeverity = !bTraceChannel && object.m_bShowSeverity;
  settings.bShowColumn1 = bTraceChannel ? object.m_bShowTraceColumn1 : object.m_bShowLogColumn1;
  settings.bShowColumn2 = bTraceChannel ? object.m_bShowTraceColumn2 : object.m_bShowLogColumn2;
  settings.pszColumn1Label = object.m_bHasColumn1Label ? object.m_column1Label.GetString() : nullptr;
  settings.pszColumn2Label = object.m_bHasColumn2Label ? object.m_column2Label.GetString() : nullptr;
  return settings;
}

// Log and trace front ends.

#define ZEL_FORWARD(call)       \
  va_list args;                 \
  va_start(args, pszFormat);    \
  call;                         \
  va_end(args)

void CZelBase::Log(int nColumn1, int nColumn2, ESeverity eSeverity, const char* pszFormat, ...) {
  ZEL_FORWARD(LogV(nColumn1, nColumn2, eSeverity, pszFormat, args));
}
void CZelBase::Log(int nColumn1, int nColumn2, const char* pszFormat, ...) {
  ZEL_FORWARD(LogV(nColumn1, nColumn2, SEVERITY_UNSPECIFIED, pszFormat, args));
}
void CZelBase::Log(int nColumn1, ESeverity eSeverity, const char* pszFormat, ...) {
  ZEL_FORWARD(LogV(nColumn1, -1, eSeverity, pszFormat, args));
}
void CZelBase::Log(int nColumn1, const char* pszFormat, ...) {
  ZEL_FORWARD(LogV(nColumn1, -1, SEVERITY_UNSPECIFIED, pszFormat, args));
}
void CZelBase::Log(ESeverity eSeverity, const char* pszFormat, ...) {
  ZEL_FORWARD(LogV(-1, -1, eSeverity, pszFormat, args));
}
void CZelBase::Log(const char* pszFormat, ...) {
  ZEL_FORWARD(LogV(-1, -1, SEVERITY_UNSPECIFIED, pszFormat, args));
}
void CZelBase::Log() { Emit(false, -1, -1, SEVERITY_UNSPECIFIED, nullptr, nullptr); }

void CZelBase::LogV(int nColumn1, int nColumn2, ESeverity eSeverity, const char* pszFormat, va_list args) {
  // A va_list parameter may have decayed to a pointer, so its address is not reliably a va_list*;
  // a local copy has the right type and leaves the caller's list unread.
  va_list copy;
  va_copy(copy, args);
  Emit(false, nColumn1, nColumn2, eSeverity, pszFormat, &copy);
  va_end(copy);
}

void CZelBase::Trace(int nColumn1, int nColumn2, const char* pszFormat, ...) {
  // Tested before the arguments are touched, so a disabled trace costs no formatting.
  if (!IsTraceEnabled()) return;
  ZEL_FORWARD(TraceV(nColumn1, nColumn2, pszFormat, args));
}
void CZelBase::Trace(int nColumn1, const char* pszFormat, ...) {
  if (!IsTraceEnabled()) return;
  ZEL_FORWARD(TraceV(nColumn1, -1, pszFormat, args));
}
void CZelBase::Trace(const char* pszFormat, ...) {
  if (!IsTraceEnabled()) return;
  ZEL_FORWARD(TraceV(-1, -1, pszFormat, args));
}
void CZelBase::Trace() {
  if (IsTraceEnabled()) Emit(true, -1, -1, SEVERITY_UNSPECIFIED, nullptr, nullptr);
}

void CZelBase::TraceV(int nColumn1, int nColumn2, const char* pszFormat, va_list args) {
  if (!IsTraceEnabled()) return;
  va_list copy;
  va_copy(copy, args);
  Emit(true, nColumn1, nColumn2, SEVERITY_UNSPECIFIED, pszFormat, &copy);
  va_end(copy);
}

#undef ZEL_FORWARD

// One line of either channel; pArgs is null for an empty line.
void CZelBase::Emit(bool bTraceChannel, int nColumn1, int nColumn2, ESeverity eSeverity, const char* pszFormat,
                    va_list* pArgs) {
  // One copy of the callbacks serves the whole line, so a change made meanwhile cannot mix old and
  // new, and the log lock is free again before any callback runs.
  ZelLog::LogLock().Lock();
  const ZelLog::TCallbacks callbacks = ZelLog::CurrentCallbacks();
  ZelLog::LogLock().Unlock();

  if (bTraceChannel) {
    if (!IsTraceEnabled()) return;
  } else if (callbacks.bMirror && IsTraceEnabled()) {
    if (pArgs) {
      // Formatting uses up an argument list, and the log line may still need it after the mirrored
      // trace line.
      va_list copy;
      va_copy(copy, *pArgs);
      Emit(true, nColumn1, nColumn2, SEVERITY_UNSPECIFIED, pszFormat, &copy);
      va_end(copy);
    } else {
      Emit(true, nColumn1, nColumn2, SEVERITY_UNSPECIFIED, nullptr, nullptr);
    }
    // Without bKeep the mirrored trace line replaces the log line; when tracing is off the log
    // line is written regardless.
    if (!callbacks.bKeep) return;
  }

  // A small number where the format belongs: the caller mixed up the arguments.
  const uintptr_t nFormat = reinterpret_cast<uintptr_t>(pszFormat);
  // A format of 3, for example, is replaced by the misuse text as a critical line without columns,
  // and the arguments are never read. A null format is not misuse: it gives a line without text.
  const bool bMisuse = pArgs && nFormat >= 1 && nFormat <= 4;
  CString text;
  const char* pszText = nullptr;
  if (bMisuse) {
    pszText = bTraceChannel ? kTraceMisuse : kLogMisuse;
    nColumn1 = nColumn2 = -1;
    eSeverity = SEVERITY_CRITICAL;
  } else if (pszFormat && pArgs) {
    text.FormatV(pszFormat, *pArgs);
    pszText = text;
  }

  // Held through the callback so that the name pointer stays valid. A callback must not wait for
  // the tree lock, since tree operations take that one first and then an object's lock, which
  // could deadlock.
  CSectionGuard self(m_lock);
  const char* pszName = m_bHasName ? m_name.GetString() : nullptr;
  if (bTraceChannel)
    callbacks.pTrace(this, pszName, nColumn1, nColumn2, pszText);
  else
    callbacks.pLog(this, pszName, nColumn1, nColumn2, eSeverity, pszText);
}
