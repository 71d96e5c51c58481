// Test helpers: run a check under every form of the signal library.
#pragma once

#include <gtest/gtest.h>

#include "dsp/core/dsp_internal.h"

namespace Zel::Dsp::Test {

// Selects one form for the lifetime of the object and restores the form
// that ran before.
class CFormScope {
 public:
  explicit CFormScope(int nForm) : m_nSaved(ProcessorVariant) { ProcessorVariant = nForm; }
  ~CFormScope() { ProcessorVariant = m_nSaved; }
  CFormScope(const CFormScope&) = delete;
  CFormScope& operator=(const CFormScope&) = delete;

 private:
  int m_nSaved;
};

// The forms this processor can run (form 4 needs SSE3).
inline std::vector<int> RunnableForms() {
  std::vector<int> anForms = {1, 2, 3};
  if (__builtin_cpu_supports("sse3")) anForms.push_back(4);
  return anForms;
}

// Calls fn(nForm) once under each runnable form, tagging failures with it.
template <typename TFn>
void ForEachForm(TFn&& fn) {
  for (int nForm : RunnableForms()) {
    SCOPED_TRACE(::testing::Message() << "form " << nForm);
    CFormScope scope(nForm);
    fn(nForm);
  }
}

}  // namespace Zel::Dsp::Test
