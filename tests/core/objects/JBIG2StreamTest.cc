#include "JBIG2Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "Error.h"
#include "support/ErrorCapture.h"
#include "support/MQEncoder.h"
#include "support/MemStream.h"
#include "support/TempFile.h"

namespace {

// ---- Building segment data ----

std::string u32(unsigned v) {
  std::string s;
  for (int i = 3; i >= 0; --i) {
    s += (char)((v >> (8 * i)) & 0xff);
  }
  return s;
}

std::string u16(unsigned v) { return std::string(1, (char)(v >> 8)) + (char)(v & 0xff); }

// A segment: header (short forms; page 1) and data. length, when not -1,
// is written in place of the data's real length.
std::string segment(unsigned number, int type, const std::string &data,
                    const std::vector<unsigned> &refs = {}, long long length = -1) {
  std::string s = u32(number);
  s += (char)type;
  s += (char)(refs.size() << 5);
  for (unsigned r : refs) {
    s += (char)r;
  }
  s += (char)1;
  s += u32(length < 0 ? (unsigned)data.size() : (unsigned)length);
  return s + data;
}

std::string pageInfo(unsigned w, unsigned h, int flags = 0, unsigned striping = 0) {
  return segment(0, 48, u32(w) + u32(h) + u32(0) + u32(0) + (char)flags + u16(striping));
}

std::string regionInfo(unsigned w, unsigned h, unsigned x, unsigned y, int op) {
  return u32(w) + u32(h) + u32(x) + u32(y) + (char)op;
}

std::string endOfPage() { return segment(99, 49, ""); }

// A generic region segment, arithmetically coded.
std::string genericRegion(unsigned number, const TestBitmap &bm, unsigned x, unsigned y, int op,
                          int tmpl, bool tpgdon, const std::vector<int> &at, int type = 38) {
  std::string d = regionInfo(bm.empty() ? 0 : (unsigned)bm[0].size(), (unsigned)bm.size(), x, y,
                             op);
  d += (char)((tmpl << 1) | (tpgdon ? 8 : 0));
  for (int v : at) {
    d += (char)v;
  }
  d += encodeGenericRegion(bm, tmpl, tpgdon, at);
  return segment(number, type, d);
}

const std::vector<int> defaultAT[4] = {
    {3, -1, -3, -1, 2, -2, -2, -2}, {3, -1}, {2, -1}, {2, -1}};

// ---- Reading the page ----

struct Page {
  int width = 0, height = 0;
  TestBitmap rows;  // 1 = black
};

// Decodes data (with globals, if any) and turns the rows back into 1 =
// black pixels.
Page decodePage(const std::string &data, const std::string *globals = nullptr) {
  Object g;
  if (globals) {
    g.initStream(new MemStream(*globals));
  } else {
    g.initNull();
  }
  JBIG2Stream str(new MemStream(data), &g);
  g.free();
  str.reset();
  Page p;
  p.width = str.getPageWidth();
  p.height = str.getPageHeight();
  int stride = (p.width + 7) / 8;
  std::string bytes = decodeAll(&str, false);
  EXPECT_EQ(bytes.size(), (size_t)stride * p.height);
  for (int y = 0; y < p.height && (size_t)(y + 1) * stride <= bytes.size(); ++y) {
    std::string row;
    for (int x = 0; x < p.width; ++x) {
      row += ((bytes[y * stride + x / 8] >> (7 - x % 8)) & 1) ? '0' : '1';
    }
    p.rows.push_back(row);
  }
  return p;
}

Page readPbm(const std::string &path) {
  bool ok = false;
  std::string data = readFile(path, &ok);
  EXPECT_TRUE(ok) << path;
  Page p;
  int used = 0;
  if (sscanf(data.c_str(), "P4 %d %d%n", &p.width, &p.height, &used) != 2) {
    return p;
  }
  std::string bytes = data.substr(used + 1);
  int stride = (p.width + 7) / 8;
  for (int y = 0; y < p.height; ++y) {
    std::string row;
    for (int x = 0; x < p.width; ++x) {
      row += ((bytes[y * stride + x / 8] >> (7 - x % 8)) & 1) ? '1' : '0';
    }
    p.rows.push_back(row);
  }
  return p;
}

// A bitmap with some structure: diagonal strokes, blocks and repeated rows
// (so that typical prediction has rows to skip).
TestBitmap testImage(int w, int h, unsigned seed) {
  TestBitmap bm;
  unsigned s = seed;
  for (int y = 0; y < h; ++y) {
    if (y % 7 == 3 && y > 0) {
      bm.push_back(bm.back());
      continue;
    }
    std::string row(w, '0');
    if (y % 11 != 10) {
      for (int x = 0; x < w; ++x) {
        s = s * 1103515245u + 12345u;
        bool stroke = ((x + y) % 9) < 2 || (x / 5 + y / 4) % 6 == 0;
        row[x] = (stroke != ((s >> 16) % 17 == 0)) ? '1' : '0';
      }
    }
    bm.push_back(row);
  }
  return bm;
}

std::string annexDir() { return std::string(TEST_DATA_DIR) + "/jbig2/"; }

// The conformance sequence split as PDF embeds it: segments of no page are
// global, the others go to their page (end of file left out).
struct AnnexH {
  std::string globals;
  std::vector<std::string> pages;
};

AnnexH splitAnnexH() {
  AnnexH a;
  std::string d = readFile(annexDir() + "annex-h.jbig2");
  size_t pos = 13;
  while (pos + 11 <= d.size()) {
    size_t start = pos;
    unsigned number = (unsigned char)d[pos] << 24 | (unsigned char)d[pos + 1] << 16 |
                      (unsigned char)d[pos + 2] << 8 | (unsigned char)d[pos + 3];
    int flags = (unsigned char)d[pos + 4];
    int count = (unsigned char)d[pos + 5] >> 5;
    pos += 6 + count * (number <= 256 ? 1 : 2);
    unsigned page = (unsigned char)d[pos++];
    unsigned len = (unsigned char)d[pos] << 24 | (unsigned char)d[pos + 1] << 16 |
                   (unsigned char)d[pos + 2] << 8 | (unsigned char)d[pos + 3];
    pos += 4 + len;
    std::string seg = d.substr(start, pos - start);
    if ((flags & 0x3f) == 51) {
      continue;
    }
    if (page == 0) {
      a.globals += seg;
    } else {
      if (a.pages.size() < page) {
        a.pages.resize(page);
      }
      a.pages[page - 1] += seg;
    }
  }
  return a;
}

// ---- The conformance sequence against the independent decoder ----

TEST(JBIG2Stream, AnnexHPagesMatchTheReferenceDecoder) {
  AnnexH a = splitAnnexH();
  ASSERT_EQ(a.pages.size(), 3u);
  ErrorCapture errors;
  for (size_t i = 0; i < a.pages.size(); ++i) {
    Page expected = readPbm(annexDir() + "annex-h-" + std::to_string(i + 1) + ".pbm");
    Page got = decodePage(a.pages[i], &a.globals);
    EXPECT_EQ(got.width, expected.width) << "page " << i + 1;
    EXPECT_EQ(got.height, expected.height) << "page " << i + 1;
    EXPECT_EQ(got.rows, expected.rows) << "page " << i + 1;
  }
  EXPECT_EQ(errors.messages(), std::vector<std::string>{});
}

// Every cut of every page's data decodes without a crash or hang, and the
// page keeps its size once its page information is complete.
TEST(JBIG2Stream, AnnexHCutAnywhereDecodesWhatIsThere) {
  AnnexH a = splitAnnexH();
  ErrorCapture errors;
  for (size_t i = 0; i < a.pages.size(); ++i) {
    for (size_t n = 0; n < a.pages[i].size(); ++n) {
      Page got = decodePage(a.pages[i].substr(0, n), &a.globals);
      if (n >= 30) {
        EXPECT_GT(got.width, 0) << "page " << i + 1 << " cut at " << n;
      }
    }
    for (size_t n = 0; n < a.globals.size(); ++n) {
      std::string g = a.globals.substr(0, n);
      decodePage(a.pages[i], &g);
    }
  }
  EXPECT_FALSE(errors.messages().empty());
}

// Streams of make_coded.py for what the sequence leaves out: refinement
// with typical prediction (both templates, moved adaptive pixels), a
// refinement of an intermediate region, Huffman coding with custom tables.
struct CodedCase {
  const char *name;
  const char *file;
};
const CodedCase codedCases[] = {
    {"RefinementTemplate0", "refine-t0"},
    {"RefinementTemplate1", "refine-t1"},
    {"RefinementOfIntermediateRegion", "refine-ref"},
    {"HuffmanTextWithCustomTables", "text-huff"},
};
class JBIG2CodedTest : public testing::TestWithParam<CodedCase> {};

TEST_P(JBIG2CodedTest, MatchesTheExpectedPage) {
  std::string base = annexDir() + GetParam().file;
  Page expected = readPbm(base + ".pbm");
  ErrorCapture errors;
  Page got = decodePage(readFile(base + ".jb2"));
  EXPECT_EQ(got.width, expected.width);
  EXPECT_EQ(got.rows, expected.rows);
  EXPECT_EQ(errors.messages(), std::vector<std::string>{});
}
INSTANTIATE_TEST_SUITE_P(Table, JBIG2CodedTest, testing::ValuesIn(codedCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(JBIG2Stream, FilterChainPassesTheGlobals) {
  AnnexH a = splitAnnexH();
  Object params;
  params.initDict();
  Object g;
  g.initStream(new MemStream(a.globals));
  params.dictAdd(copyString("JBIG2Globals"), &g);
  MemStream *src = new MemStream(a.pages[0]);
  Stream *str = src->makeFilter("JBIG2Decode", src, &params);
  params.free();
  EXPECT_EQ(str->getKind(), filterJBIG2);
  std::string bytes = decodeAll(str);
  // 0 is black; the page is 64 pixels wide, no padding.
  Page expected = readPbm(annexDir() + "annex-h-1.pbm");
  std::string want;
  for (const std::string &row : expected.rows) {
    for (size_t x = 0; x < row.size(); x += 8) {
      int byte = 0;
      for (size_t i = 0; i < 8; ++i) {
        byte = byte << 1 | (row[x + i] == '0');
      }
      want += (char)byte;
    }
  }
  EXPECT_TRUE(bytes == want);
  delete str;
}

// ---- Generic regions ----

struct GenericCase {
  const char *name;
  int tmpl;
  bool tpgdon;
  std::vector<int> at;
};
const GenericCase genericCases[] = {
    {"Template0", 0, false, defaultAT[0]},
    {"Template0Typical", 0, true, defaultAT[0]},
    {"Template1", 1, false, defaultAT[1]},
    {"Template1Typical", 1, true, defaultAT[1]},
    {"Template2", 2, false, defaultAT[2]},
    {"Template2Typical", 2, true, defaultAT[2]},
    {"Template3", 3, false, defaultAT[3]},
    {"Template3Typical", 3, true, defaultAT[3]},
    {"Template0MovedAdaptivePixels", 0, false, {-5, 0, 4, -3, -1, -4, 7, -1}},
    {"Template1MovedAdaptivePixel", 1, true, {-8, -2}},
    {"Template3AdaptivePixelLeftOfCurrent", 3, false, {-6, 0}},
};
class JBIG2GenericTest : public testing::TestWithParam<GenericCase> {};

TEST_P(JBIG2GenericTest, RoundTrip) {
  const GenericCase &c = GetParam();
  TestBitmap bm = testImage(77, 45, 7u + (unsigned)c.tmpl);
  std::string data =
      pageInfo(77, 45) + genericRegion(1, bm, 0, 0, 0, c.tmpl, c.tpgdon, c.at) + endOfPage();
  ErrorCapture errors;
  Page p = decodePage(data);
  EXPECT_EQ(p.rows, bm);
  EXPECT_EQ(errors.messages(), std::vector<std::string>{});
}
INSTANTIATE_TEST_SUITE_P(Table, JBIG2GenericTest, testing::ValuesIn(genericCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Regions drawn over a region at an odd place, with each operator.
struct ComposeCase {
  const char *name;
  int op;
};
const ComposeCase composeCases[] = {
    {"Or", 0}, {"And", 1}, {"Xor", 2}, {"Xnor", 3}, {"Replace", 4}};
class JBIG2ComposeTest : public testing::TestWithParam<ComposeCase> {};

TEST_P(JBIG2ComposeTest, CombinesWithThePage) {
  int op = GetParam().op;
  TestBitmap below = testImage(40, 20, 3), above = testImage(19, 9, 5);
  std::string data = pageInfo(40, 20) + genericRegion(1, below, 0, 0, 0, 0, false, defaultAT[0]) +
                     genericRegion(2, above, 13, 5, op, 2, false, defaultAT[2]) +
                     // A region over the right and bottom edges is clipped.
                     genericRegion(3, above, 30, 15, op, 1, false, defaultAT[1]) + endOfPage();
  TestBitmap want = below;
  auto apply = [&](int x0, int y0) {
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 19; ++x) {
        if (y0 + y >= 20 || x0 + x >= 40) {
          continue;
        }
        int d = want[y0 + y][x0 + x] - '0', s = above[y][x] - '0';
        int v = op == 0 ? d | s : op == 1 ? d & s : op == 2 ? d ^ s : op == 3 ? !(d ^ s) : s;
        want[y0 + y][x0 + x] = (char)('0' + v);
      }
    }
  };
  apply(13, 5);
  apply(30, 15);
  EXPECT_EQ(decodePage(data).rows, want);
}
INSTANTIATE_TEST_SUITE_P(Table, JBIG2ComposeTest, testing::ValuesIn(composeCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(JBIG2Stream, PageOfUnknownHeightGrowsWithItsStripes) {
  TestBitmap top = testImage(30, 10, 1), bottom = testImage(30, 6, 2);
  std::string data = pageInfo(30, 0xffffffff, 0, 0x8000 | 16) +
                     genericRegion(1, top, 0, 0, 0, 0, true, defaultAT[0]) +
                     segment(2, 50, u32(15)) +
                     genericRegion(3, bottom, 0, 16, 0, 0, true, defaultAT[0]) +
                     segment(4, 50, u32(24)) + endOfPage();
  Page p = decodePage(data);
  ASSERT_EQ(p.height, 25);
  TestBitmap want = top;
  want.resize(16, std::string(30, '0'));
  want.insert(want.end(), bottom.begin(), bottom.end());
  want.resize(25, std::string(30, '0'));
  EXPECT_EQ(p.rows, want);
}

// An immediate generic region of unknown length: the data runs to its end
// marker and the row count after it, which may cut the region's height.
TEST(JBIG2Stream, GenericRegionOfUnknownLengthEndsAtItsMarker) {
  TestBitmap bm = testImage(21, 12, 4);
  TestBitmap coded(bm.begin(), bm.begin() + 9);
  std::string d = regionInfo(21, 12, 0, 0, 0) + (char)0x08;
  for (int v : defaultAT[0]) {
    d += (char)v;
  }
  d += encodeGenericRegion(coded, 0, true, defaultAT[0]) + u32(9);
  std::string data = pageInfo(21, 12) + segment(1, 38, d, {}, 0xffffffff) + endOfPage();
  ErrorCapture errors;
  Page p = decodePage(data);
  coded.resize(12, std::string(21, '0'));
  EXPECT_EQ(p.rows, coded);
  EXPECT_EQ(errors.messages(), std::vector<std::string>{});
}

TEST(JBIG2Stream, DefaultPixelOneMakesABlackPage) {
  Page p = decodePage(pageInfo(12, 3, 4) + endOfPage());
  EXPECT_EQ(p.rows, TestBitmap(3, std::string(12, '1')));
}

// ---- Damaged data ----

struct DamageCase {
  const char *name;
  std::string data;
  std::vector<std::string> messages;
  int width, height;  // of the page delivered
};
const TestBitmap small = {"0110", "1001"};
const DamageCase damageCases[] = {
    {"HeaderCutShort", pageInfo(8, 2) + std::string("\0\0\0\1\x26", 5),
     {"JBIG2 segment header cut short"}, 8, 2},
    {"DataCutShort", pageInfo(8, 2) + segment(1, 38, regionInfo(4, 2, 0, 0, 0), {}, 100),
     {"JBIG2 segment data cut short"}, 8, 2},
    {"RegionBeforePage", genericRegion(1, small, 0, 0, 0, 0, false, defaultAT[0]),
     {"JBIG2 region before page information"}, 0, 0},
    {"PageTooLarge", pageInfo(0x7fffffff, 0x7fffffff) + endOfPage(), {"JBIG2 page too large"},
     0, 0},
    {"RegionTooLarge",
     pageInfo(8, 2) +
         segment(1, 38, regionInfo(0x7fffffff, 0x7fffffff, 0, 0, 0) + std::string(1, '\0')),
     {"JBIG2 region too large"}, 8, 2},
    {"UnknownSegmentSkipped",
     pageInfo(4, 2) + segment(5, 33, "abc") + genericRegion(1, small, 0, 0, 0, 0, false,
                                                            defaultAT[0]),
     {"JBIG2 unknown segment type"}, 4, 2},
    {"SymbolIDWithoutDictionary",
     pageInfo(8, 2) + segment(1, 6, regionInfo(8, 2, 0, 0, 0) + u16(0) + u32(1) +
                                         std::string(8, '\x55')),
     {"JBIG2 symbol ID out of range"}, 8, 2},
    {"TooManySymbols",
     pageInfo(8, 2) + segment(1, 0, u16(0) + std::string("\3\xff\xfd\xff\2\xfe\xfe\xfe", 8) +
                                        u32(0xffffffff) + u32(0xffffffff) + "\x12\x34"),
     {"JBIG2 more symbols than the data can hold", "JBIG2 region too large",
      "JBIG2 wrong number of exported symbols"},
     8, 2},
    {"TooManyInstances",
     pageInfo(8, 2) + segment(1, 6, regionInfo(8, 2, 0, 0, 0) + u16(0) + u32(0x7fffffff) +
                                         "\1\2"),
     {"JBIG2 more symbol instances than the data can hold"}, 8, 2},
    {"HalftoneWithoutPatterns",
     pageInfo(8, 2) + segment(1, 22, regionInfo(8, 2, 0, 0, 0) + std::string(1, '\0') + u32(1) +
                                         u32(1) + u32(0) + u32(0) + u16(256) + u16(0)),
     {"JBIG2 segment refers to a missing segment"}, 8, 2},
    {"TooManyPatterns", pageInfo(8, 2) + segment(1, 16, std::string("\0\1\1", 3) + u32(70000)),
     {"JBIG2 more than 65536 patterns: the rest are left out"}, 8, 2},
    {"BadCodeTable", pageInfo(8, 2) + segment(1, 53, std::string("\x00", 1) + u32(0) + u32(10)),
     {"JBIG2 bad Huffman table"}, 8, 2},
    {"SecondPageIgnored", pageInfo(8, 2) + pageInfo(16, 4), {"JBIG2 data of a second page ignored"},
     8, 2},
};
class JBIG2DamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(JBIG2DamageTest, ReportsAndKeepsThePage) {
  const DamageCase &c = GetParam();
  ErrorCapture errors;
  Page p = decodePage(c.data);
  EXPECT_EQ(errors.messages(), c.messages);
  EXPECT_EQ(p.width, c.width);
  EXPECT_EQ(p.height, c.height);
}
INSTANTIATE_TEST_SUITE_P(Table, JBIG2DamageTest, testing::ValuesIn(damageCases),
                         [](const auto &i) { return std::string(i.param.name); });

// A symbol dictionary whose height classes hold symbols without width but
// of huge height (an input the fuzz target found, in its layout: two bytes
// of globals length, globals, page data) costs its rows against the work
// budget and stops there, instead of visiting every row of every symbol.
TEST(JBIG2Stream, SymbolsWithoutWidthCostTheirRows) {
  bool ok = false;
  std::string in = readFile(std::string(TEST_DATA_DIR) + "/jbig2/fuzz-empty-symbols-tall.bin", &ok);
  ASSERT_TRUE(ok);
  ASSERT_GE(in.size(), 2u);
  size_t globalLen = std::min(in.size() - 2, (size_t)((unsigned char)in[0] << 8 | (unsigned char)in[1]));
  std::string globals = in.substr(2, globalLen);
  long long saved = JBIG2Stream::setMaxBitmapBytes(1 << 16);
  ErrorCapture errs;
  decodePage(in.substr(2 + globalLen), globalLen ? &globals : nullptr);
  JBIG2Stream::setMaxBitmapBytes(saved);
  EXPECT_NE(errs.text().find("JBIG2 decoding work limit reached"), std::string::npos) << errs.text();
}

// ---- Work out of proportion to the data ----

// The arithmetic integer coding (IAx) and symbol ID coding (IAID) of the
// decoder, for writing what the work bounds must count.
struct IntCoder {
  unsigned char cx[512] = {};
  // value, or the out-of-band value when oob.
  void put(MQEncoder &mq, long long value, bool oob = false) {
    int prev = 1;
    auto bit = [&](int d) {
      mq.encode(cx[prev], d);
      prev = prev < 256 ? (prev << 1) | d : (((prev << 1) | d) & 511) | 256;
    };
    long long v = oob ? 0 : value < 0 ? -value : value;
    bit(oob || value < 0);
    static const struct {
      int bits;
      long long offset;
    } ranges[] = {{2, 0}, {4, 4}, {6, 20}, {8, 84}, {12, 340}, {32, 4436}};
    int r = 0;
    while (r < 5 && v >= ranges[r + 1].offset) {
      bit(1);
      ++r;
    }
    if (r < 5) {
      bit(0);
    }
    v -= ranges[r].offset;
    for (int i = ranges[r].bits - 1; i >= 0; --i) {
      bit((int)((v >> i) & 1));
    }
  }
};

// Symbol dictionary segment data, arithmetically coded: flags, adaptive
// pixels (template 0), counts, then the coded data. The decoder takes no
// more symbols or instances than 8 a byte of data: bytes after the end
// marker, never read, make room for them.
std::string symbolDictData(int flags, unsigned exported, unsigned made, const std::string &coded,
                           long long room = 0) {
  std::string d = u16((unsigned)flags);
  for (int v : defaultAT[0]) {
    d += (char)v;
  }
  return d + u32(exported) + u32(made) + coded + std::string((size_t)(room / 8), '\0');
}

// A dictionary of one symbol without pixels (0 x 0), exported.
std::string emptySymbolDict(unsigned number) {
  MQEncoder mq;
  IntCoder dh, dw, ex;
  dh.put(mq, 0);
  dw.put(mq, 0);
  dw.put(mq, 0, true);
  ex.put(mq, 0);
  ex.put(mq, 1);
  return segment(number, 0, symbolDictData(0, 1, 1, mq.finish()));
}

// A dictionary making one symbol of 0 x 0 as an aggregate of instances of
// the symbol of dictionary 1, each instance again 0 x 0.
std::string aggregateOfEmptyInstances(long long instances) {
  MQEncoder mq;
  IntCoder dh, dw, ai, dt, fs, ds, ri, ex;
  unsigned char iaid[4] = {};
  auto id0 = [&]() { mq.encode(iaid[1], 0); };  // IAID, code length 1
  dh.put(mq, 0);
  dw.put(mq, 0);
  ai.put(mq, instances);
  dt.put(mq, 0);
  dt.put(mq, 0);
  fs.put(mq, 0);
  for (long long i = 0; i < instances; ++i) {
    if (i) {
      ds.put(mq, 0);
    }
    id0();
    ri.put(mq, 0);
  }
  ds.put(mq, 0, true);
  dw.put(mq, 0, true);
  ex.put(mq, 2);
  // Refinement and aggregation, refinement template 1 (no adaptive pixels).
  return segment(2, 0, symbolDictData(0x1002, 0, 1, mq.finish(), instances), {1});
}

// A dictionary of n symbols of 0 x 0 in one height class, all exported.
std::string manyEmptySymbols(unsigned number, long long n) {
  MQEncoder mq;
  IntCoder dh, dw, ex;
  dh.put(mq, 0);
  for (long long i = 0; i < n; ++i) {
    dw.put(mq, 0);
  }
  dw.put(mq, 0, true);
  ex.put(mq, 0);
  ex.put(mq, n);
  return segment(number, 0, symbolDictData(0, (unsigned)n, (unsigned)n, mq.finish(), n));
}

// A dictionary of n white symbols of w x h in one height class, all
// exported (white pixels of template 0 are all in context 0).
std::string whiteSymbols(unsigned number, int n, int w, int h) {
  MQEncoder mq;
  IntCoder dh, dw, ex;
  unsigned char white = 0;
  dh.put(mq, h);
  for (int i = 0; i < n; ++i) {
    dw.put(mq, i ? 0 : w);
    for (long long p = 0; p < (long long)w * h; ++p) {
      mq.encode(white, 0);
    }
  }
  dw.put(mq, 0, true);
  ex.put(mq, 0);
  ex.put(mq, n);
  return segment(number, 0, symbolDictData(0, (unsigned)n, (unsigned)n, mq.finish(), n));
}

// A dictionary making no symbols over those of dictionary 1 (n of them)
// and exporting none, in 2n + 2 runs of 0: the most that it may code.
std::string zeroExportRuns(unsigned number, long long n) {
  MQEncoder mq;
  IntCoder ex;
  for (long long i = 0; i < 2 * n + 2; ++i) {
    ex.put(mq, 0);
  }
  return segment(number, 0, symbolDictData(0, 0, 0, mq.finish()), {1});
}

// n text regions of no instances over the symbols of dictionary 1.
std::string emptyTextRegions(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += segment(10 + (unsigned)i, 6, regionInfo(0, 0, 0, 0, 0) + u16(0) + u32(0), {1});
  }
  return s;
}

// n regions of type 38 (generic, flags as given) or 6 (text) of w x h, whose
// data has nothing to decode.
std::string largeRegions(int n, int type, int flags, unsigned w, unsigned h) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    std::string d = regionInfo(w, h, 0, 0, 0);
    if (type == 38) {
      d += (char)flags;
      if (!(flags & 1)) {
        for (int v : defaultAT[0]) {
          d += (char)v;
        }
      }
    } else {
      d += u16(0) + u32(0);
    }
    s += segment(1 + (unsigned)i, type, d);
  }
  return s;
}

// A pattern dictionary of patterns pw x ph (grayMax + 1 of them, template 0)
// whose data is two bytes of anything.
std::string patternDict(unsigned number, int pw, int ph, unsigned grayMax) {
  return segment(number, 16,
                 std::string(1, '\0') + (char)pw + (char)ph + u32(grayMax) + "\x12\x34");
}

std::string readFuzzInput(const char *name, std::string *globals) {
  bool ok = false;
  std::string in = readFile(annexDir() + name, &ok);
  EXPECT_TRUE(ok) << name;
  if (in.size() < 2) {
    return "";
  }
  size_t globalLen =
      std::min(in.size() - 2, (size_t)((unsigned char)in[0] << 8 | (unsigned char)in[1]));
  *globals = in.substr(2, globalLen);
  return in.substr(2 + globalLen);
}

const std::string workLimit = "JBIG2 decoding work limit reached: the rest of the page is left out";

// Data that costs work out of proportion to its size: the work is counted
// against the budget, which stops it with its one message, within a
// CPU-time bound (below what the uncounted work took, for the rows without
// a bitmap bound; the others spend their budget, which takes a few tenths
// of a second under the sanitizers). Rows with a 64 KiB bitmap bound (as in
// the fuzz target) have a budget of 2^22 plus 16 times the page; without
// one, bitmaps of up to 4 GiB and a budget of 2^28 apply.
struct CostCase {
  const char *name;
  std::string (*data)();  // or null
  const char *fuzzInput;  // tests/data/jbig2 file in the fuzz target's layout, or null
  long long maxBitmapBytes;  // 0: the default
  std::vector<std::string> messages;
  double cpuSeconds;
};
std::string halftoneGridOffRegion() {
  return pageInfo(8, 2) + patternDict(1, 1, 1, 0) +
         segment(2, 22,
                 regionInfo(1, 1, 0, 0, 0) + std::string(1, '\0') + u32(1u << 16) +
                     u32(1u << 16) + u32(0xc0000000u) + u32(0xc0000000u) + u16(0) + u16(0),
                 {1});
}

const CostCase costCases[] = {
    // Found by the fuzz target: a refinement of the page of a region far
    // larger than the page copied the page under every pixel of the
    // region, the page's area or not (0.2 s here, over 1 s under the
    // sanitizers, for each).
    {"FuzzRefinementOfPageArea1", nullptr, "fuzz-refine-page-part-1.bin", 1 << 16,
     {"JBIG2 segment data cut short", workLimit}, 0.1},
    {"FuzzRefinementOfPageArea2", nullptr, "fuzz-refine-page-part-2.bin", 1 << 16,
     {workLimit, "JBIG2 segment header cut short"}, 0.1},
    // A 512 MiB reference copied pixel by pixel before any budget was asked
    // (seconds).
    {"RefinementOfPageAreaLargerThanBudget",
     [] {
       return pageInfo(8, 2) +
              segment(1, 42, regionInfo(1u << 20, 1u << 12, 0, 0, 0) + (char)1);
     },
     nullptr, 0, {workLimit}, 1.0},
    // Bitmaps cleared before the budget was asked: 512 MiB for each region.
    {"GenericRegionsLargerThanBudget",
     [] { return pageInfo(8, 2) + largeRegions(8, 38, 0, 1u << 20, 1u << 12); }, nullptr, 0,
     {workLimit}, 1.0},
    {"MMRRegionsLargerThanBudget",
     [] { return pageInfo(8, 2) + largeRegions(8, 38, 1, 1u << 16, 1u << 16); }, nullptr, 0,
     {workLimit}, 1.0},
    {"TextRegionsLargerThanBudget",
     [] { return pageInfo(8, 2) + largeRegions(8, 6, 0, 1u << 20, 1u << 12); }, nullptr, 0,
     {workLimit}, 1.0},
    // A grid of 2^32 cells, all off the region, walked cell by cell.
    {"HalftoneGridLargerThanBudget", halftoneGridOffRegion, nullptr, 0, {workLimit}, 1.0},
    // 65536 patterns of 255 x 255 split from a collective bitmap that the
    // budget could not pay for.
    {"PatternsLargerThanBudget", [] { return pageInfo(8, 2) + patternDict(1, 255, 255, 65535); },
     nullptr, 0, {workLimit}, 1.0},
    // Instances and symbols without pixels cost the decisions coding them.
    {"AggregateOfManyEmptyInstances",
     [] { return pageInfo(8, 2) + emptySymbolDict(1) + aggregateOfEmptyInstances(200000); },
     nullptr, 1 << 16, {workLimit}, 2.0},
    {"ManyEmptySymbols", [] { return pageInfo(8, 2) + manyEmptySymbols(1, 200000); }, nullptr,
     1 << 16, {workLimit, "JBIG2 wrong number of exported symbols"}, 2.0},
    // Dictionaries have a budget of their own, which a large page does not
    // raise: 4.8M pixels of symbols pass the page's 12M but not their 4M.
    {"DictionaryWorkDoesNotGrowWithThePage",
     [] {
       std::string s = pageInfo(4096, 128);
       for (unsigned i = 1; i <= 12; ++i) {
         s += whiteSymbols(i, 4, 1000, 100);
       }
       return s;
     },
     nullptr, 1 << 16, {workLimit, "JBIG2 wrong number of exported symbols"}, 2.0},
    // Export runs of 0, twice as many as the symbols received.
    {"ManyEmptyExportRuns",
     [] {
       return pageInfo(8, 2) + manyEmptySymbols(1, 20000) + zeroExportRuns(2, 20000) +
              zeroExportRuns(3, 20000) + zeroExportRuns(4, 20000);
     },
     nullptr, 1 << 16, {workLimit}, 2.0},
    // Every text region copies the symbols of the dictionaries it refers to.
    {"SymbolListsCopiedByManyRegions",
     [] { return pageInfo(8, 2) + manyEmptySymbols(1, 20000) + emptyTextRegions(200); }, nullptr,
     1 << 16, {workLimit}, 2.0},
};
class JBIG2CostTest : public testing::TestWithParam<CostCase> {};

TEST_P(JBIG2CostTest, WorkIsCountedAndBounded) {
  const CostCase &c = GetParam();
  std::string globals, data = c.data ? c.data() : "";
  if (c.fuzzInput) {
    data = readFuzzInput(c.fuzzInput, &globals);
  }
  long long saved = c.maxBitmapBytes ? JBIG2Stream::setMaxBitmapBytes(c.maxBitmapBytes) : 0;
  ErrorCapture errors;
  std::clock_t t0 = std::clock();
  Page p = decodePage(data, globals.empty() ? nullptr : &globals);
  double cpu = (double)(std::clock() - t0) / CLOCKS_PER_SEC;
  if (c.maxBitmapBytes) {
    JBIG2Stream::setMaxBitmapBytes(saved);
  }
  EXPECT_EQ(errors.messages(), c.messages);
  EXPECT_GT(p.width, 0);
  EXPECT_LT(cpu, c.cpuSeconds) << "CPU seconds";
}
INSTANTIATE_TEST_SUITE_P(Table, JBIG2CostTest, testing::ValuesIn(costCases),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace
