// JBIG2 decoding speed: JBIG2Stream over an in-memory page read byte by byte
// through the Stream interface, on the A4 page at 300 dpi (2480 x 3508) of
// the fax benchmark (bench/data/fax-page-g4.bin) as one generic region,
// arithmetically coded (template 0 with typical prediction, by the test
// encoder of tests/support) and MMR-coded (the Group 4 data itself). With
// JBIG2_BENCH_WRITE=dir the two segment streams are written there as
// page-arith.jb2 and page-mmr.jb2, to time another decoder on them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CCITTFaxStream.h"
#include "Error.h"
#include "JBIG2Stream.h"
#include "Object.h"
#include "support/MQEncoder.h"
#include "support/MemStream.h"

namespace {

const int pageWidth = 2480;
const int pageHeight = 3508;
const long long pageBytes = (long long)((pageWidth + 7) / 8) * pageHeight;

std::string u32(unsigned v) {
  std::string s;
  for (int i = 3; i >= 0; --i) {
    s += (char)((v >> (8 * i)) & 0xff);
  }
  return s;
}

std::string segment(unsigned number, int type, const std::string &data) {
  return u32(number) + (char)type + '\0' + '\1' + u32((unsigned)data.size()) + data;
}

// Page information, one immediate generic region over the page, end of page.
std::string pageStream(bool mmr, const std::string &coded) {
  std::string info = u32(pageWidth) + u32(pageHeight) + u32(0) + u32(0) + '\0' + '\0' + '\0';
  std::string region = u32(pageWidth) + u32(pageHeight) + u32(0) + u32(0) + '\0';
  if (mmr) {
    region += '\1';
  } else {
    region += (char)0x08;
    region += std::string("\x03\xff\xfd\xff\x02\xfe\xfe\xfe", 8);
  }
  return segment(0, 48, info) + segment(1, 38, region + coded) + segment(2, 49, "");
}

struct Samples {
  std::string arith, mmr;
};

Samples *samples() {
  static Samples *s = [] {
    Samples *p = new Samples;
    std::string g4;
    FILE *in = fopen(BENCH_DATA_DIR "/fax-page-g4.bin", "rb");
    if (!in) {
      return p;
    }
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), in)) > 0) {
      g4.append(buf, n);
    }
    fclose(in);
    CCITTFaxStream fax(new MemStream(g4), -1, gFalse, gFalse, pageWidth, pageHeight, gTrue,
                       gTrue);
    fax.reset();
    TestBitmap bm(pageHeight, std::string(pageWidth, '0'));
    for (int y = 0; y < pageHeight; ++y) {
      for (int b = 0; b < (pageWidth + 7) / 8; ++b) {
        int c = fax.getChar();
        for (int i = 0; i < 8 && b * 8 + i < pageWidth; ++i) {
          bm[y][b * 8 + i] = (c >> (7 - i)) & 1 ? '1' : '0';
        }
      }
    }
    p->arith = pageStream(false, encodeGenericRegion(bm, 0, true, {3, -1, -3, -1, 2, -2, -2, -2}));
    p->mmr = pageStream(true, g4);
    if (const char *dir = getenv("JBIG2_BENCH_WRITE")) {
      for (int i = 0; i < 2; ++i) {
        std::string path = std::string(dir) + (i ? "/page-mmr.jb2" : "/page-arith.jb2");
        if (FILE *f = fopen(path.c_str(), "wb")) {
          const std::string &d = i ? p->mmr : p->arith;
          fwrite(d.data(), 1, d.size(), f);
          fclose(f);
        }
      }
    }
    return p;
  }();
  return s;
}

// Built out of line, so that getChar() below stays a virtual call.
__attribute__((noinline)) Stream *openJBIG2(const std::string &data) {
  Object none;
  none.initNull();
  return new JBIG2Stream(new MemStream(data), &none);
}

void readPage(benchmark::State &state, bool mmr) {
  const std::string &data = mmr ? samples()->mmr : samples()->arith;
  if (data.empty()) {
    state.SkipWithError("bench/data/fax-page-g4.bin is missing");
    return;
  }
  long errorsBefore = errCount;
  for (auto _ : state) {
    Stream *str = openJBIG2(data);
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

void BM_JBIG2GenericPage(benchmark::State &state) { readPage(state, false); }
void BM_JBIG2MMRPage(benchmark::State &state) { readPage(state, true); }

BENCHMARK(BM_JBIG2GenericPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JBIG2MMRPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
