// The XML text document's parse over texts from 64 KB to 1 MB: a
// well-formed document (the baseline), elements that are never ended
// ("<a><a>..."), and open elements followed by end tags that match none.
// After Google Benchmark's own lines a table gives nanoseconds per byte for
// each size and each kind over the well-formed one: flat columns mean the
// parse grows linearly with the text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_support.h"
#include "xml/xml_text_doc.h"

namespace {

const int kSizes[] = {64 << 10, 128 << 10, 256 << 10, 512 << 10, 1 << 20};

// <r><e>x</e><e>x</e>...</r>
std::string WellFormed(size_t nBytes) {
  std::string text = "<r>";
  while (text.size() + 12 < nBytes) text += "<e>x</e>";
  return text + "</r>";
}

// <a><a><a>... never ended.
std::string Unended(size_t nBytes) {
  std::string text;
  while (text.size() + 3 <= nBytes) text += "<a>";
  return text;
}

// <r><a><a>...</b></b>...</r>: half open elements, half stray end tags.
std::string StrayEndTags(size_t nBytes) {
  std::string text = "<r>";
  while (text.size() + 3 <= nBytes / 2) text += "<a>";
  while (text.size() + 8 <= nBytes) text += "</b>";
  return text + "</r>";
}

template <std::string (*Make)(size_t)>
void BM_Parse(benchmark::State& state) {
  const std::string text = Make(size_t(state.range(0)));
  CXmlTextDoc doc;
  for (auto _ : state) benchmark::DoNotOptimize(doc.SetText(text.c_str()));
  state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
  state.counters["bytes"] = double(text.size());
}

void Sizes(benchmark::internal::Benchmark* pBench) {
  for (const int nSize : kSizes) pBench->Arg(nSize);
  pBench->Unit(benchmark::kMicrosecond);
}

BENCHMARK_TEMPLATE(BM_Parse, WellFormed)->Name("well_formed")->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Parse, Unended)->Name("unended")->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Parse, StrayEndTags)->Name("stray_end_tags")->Apply(Sizes);

void PrintTable(const Zel::Bench::CRunCollector& results) {
  printf("\n%8s %14s %14s %14s %10s %10s\n", "KB", "well-formed", "unended", "stray ends", "unended/wf",
         "stray/wf");
  printf("%8s %14s %14s %14s\n", "", "ns/byte", "ns/byte", "ns/byte");
  for (const int nSize : kSizes) {
    const std::string strArg = "/" + std::to_string(nSize);
    double adPerByte[3] = {0, 0, 0};
    const char* const apszNames[3] = {"well_formed", "unended", "stray_end_tags"};
    for (int i = 0; i < 3; ++i) {
      const Zel::Bench::TRunTimes* pRun = results.Find(apszNames[i] + strArg);
      if (!pRun) continue;
      // Times are in microseconds.
      adPerByte[i] = pRun->dRealTime * 1000.0 / pRun->Counter("bytes", double(nSize));
    }
    if (adPerByte[0] <= 0) continue;
    printf("%8d %14.2f %14.2f %14.2f %10.2f %10.2f\n", nSize >> 10, adPerByte[0], adPerByte[1], adPerByte[2],
           adPerByte[1] / adPerByte[0], adPerByte[2] / adPerByte[0]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Zel::Bench::CRunCollector results;
  return Zel::Bench::RunAndPrint(argc, argv, results, PrintTable);
}
