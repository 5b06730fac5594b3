// Fax decoding speed: CCITTFaxStream over a FileStream, read byte by byte
// through the Stream interface as the image writer does, on an A4 page at
// 300 dpi (2480 x 3508) coded in Group 4 by libtiff's encoder
// (bench/data/make_fax_page.py). Throughput counts decoded bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "CCITTFaxStream.h"
#include "Error.h"
#include "Object.h"

namespace {

const int pageWidth = 2480;
const int pageHeight = 3508;
const long long pageBytes = (long long)((pageWidth + 7) / 8) * pageHeight;

struct Sample {
  std::string data;
  FILE *f;
};

Sample *pageSample() {
  static Sample *s = [] {
    Sample *p = new Sample{std::string(), nullptr};
    FILE *in = fopen(BENCH_DATA_DIR "/fax-page-g4.bin", "rb");
    if (in) {
      char buf[65536];
      size_t n;
      while ((n = fread(buf, 1, sizeof(buf), in)) > 0) {
        p->data.append(buf, n);
      }
      fclose(in);
    }
    p->f = tmpfile();
    fwrite(p->data.data(), 1, p->data.size(), p->f);
    fflush(p->f);
    return p;
  }();
  return s;
}

// Built out of line, so that getChar() below stays a virtual call.
__attribute__((noinline)) Stream *openFax(Sample *s, GBool endOfBlock) {
  Object none;
  none.initNull();
  return new CCITTFaxStream(new FileStream(s->f, 0, (int)s->data.size(), &none), -1, gFalse,
                            gFalse, pageWidth, endOfBlock ? 0 : pageHeight, endOfBlock, gFalse);
}

void readPage(benchmark::State &state, GBool endOfBlock) {
  Sample *s = pageSample();
  if (s->data.empty()) {
    state.SkipWithError("bench/data/fax-page-g4.bin is missing");
    return;
  }
  long errorsBefore = errCount;
  for (auto _ : state) {
    Stream *str = openFax(s, endOfBlock);
    str->reset();
    long long n = 0;
    unsigned sum = 0;
    int c;
    while ((c = str->getChar()) != EOF) {
      sum += c;
      ++n;
    }
    delete str;
    if (n != pageBytes || errCount != errorsBefore) {
      state.SkipWithError("wrong size or messages");
      return;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * pageBytes);
}

// EndOfBlock: one table lookup per code; Rows: EndOfBlock false, codes
// found by trying lengths one at a time.
void BM_FaxG4Page(benchmark::State &state) { readPage(state, gTrue); }
void BM_FaxG4PageRows(benchmark::State &state) { readPage(state, gFalse); }

BENCHMARK(BM_FaxG4Page)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaxG4PageRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
