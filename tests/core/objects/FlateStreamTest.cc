#include "FlateStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ASCII85Stream.h"
#include "ASCIIHexStream.h"
#include "Error.h"
#include "PredictorStream.h"
#include "StreamPredictor.h"
#include "support/ErrorCapture.h"
#include "support/MemStream.h"
#include "support/TempFile.h"

using namespace std::string_literals;

namespace {

// ---- Making deflate data ----

// zlib as the oracle: data compressed with the given settings; flushEvery > 0
// ends a full-flush block (with its empty stored block) every that many bytes.
std::string zcompress(const std::string &data, int level, int strategy = Z_DEFAULT_STRATEGY,
                      size_t flushEvery = 0, int windowBits = 15) {
  z_stream z;
  memset(&z, 0, sizeof(z));
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy), Z_OK);
  std::string out;
  std::vector<unsigned char> buf(1 << 16);
  size_t pos = 0;
  for (;;) {
    size_t n = data.size() - pos;
    if (flushEvery > 0 && n > flushEvery) {
      n = flushEvery;
    }
    bool last = pos + n == data.size();
    z.next_in = (Bytef *)data.data() + pos;
    z.avail_in = (uInt)n;
    pos += n;
    int flush = last ? Z_FINISH : (flushEvery > 0 ? Z_FULL_FLUSH : Z_NO_FLUSH);
    do {
      z.next_out = buf.data();
      z.avail_out = (uInt)buf.size();
      deflate(&z, flush);
      out.append((const char *)buf.data(), buf.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (last) {
      break;
    }
  }
  deflateEnd(&z);
  return out;
}

// What zlib itself gets out of (possibly cut-off) data.
std::string zinflate(const std::string &data) {
  z_stream z;
  memset(&z, 0, sizeof(z));
  EXPECT_EQ(inflateInit(&z), Z_OK);
  std::string out;
  std::vector<unsigned char> buf(1 << 16);
  z.next_in = (Bytef *)data.data();
  z.avail_in = (uInt)data.size();
  int rc;
  do {
    z.next_out = buf.data();
    z.avail_out = (uInt)buf.size();
    rc = inflate(&z, Z_SYNC_FLUSH);
    out.append((const char *)buf.data(), buf.size() - z.avail_out);
  } while (rc == Z_OK && (z.avail_out == 0 || z.avail_in > 0));
  inflateEnd(&z);
  return out;
}

// Deflate bits by hand: fields least significant bit first, Huffman codes
// most significant bit first.
class BitWriter {
public:
  BitWriter &bits(unsigned v, int n) {
    for (int i = 0; i < n; ++i) {
      put((v >> i) & 1);
    }
    return *this;
  }
  BitWriter &code(unsigned c, int len) {
    for (int i = len - 1; i >= 0; --i) {
      put((c >> i) & 1);
    }
    return *this;
  }
  // A symbol of the fixed literal/length code.
  BitWriter &fixedLit(int sym) {
    if (sym < 144) {
      return code(0x30 + sym, 8);
    }
    if (sym < 256) {
      return code(0x190 + sym - 144, 9);
    }
    if (sym < 280) {
      return code(sym - 256, 7);
    }
    return code(0xc0 + sym - 280, 8);
  }
  BitWriter &raw(const std::string &s) {
    flushByte();
    out += s;
    return *this;
  }
  std::string str() {
    flushByte();
    return out;
  }

private:
  void put(int bit) {
    cur |= bit << nBits;
    if (++nBits == 8) {
      out += (char)cur;
      cur = nBits = 0;
    }
  }
  void flushByte() {
    if (nBits > 0) {
      out += (char)cur;
      cur = nBits = 0;
    }
  }
  std::string out;
  int cur = 0;
  int nBits = 0;
};

const std::string zhdr = "\x78\x9c";

std::string randomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto &c : s) {
    c = (char)(rng() & 0xff);
  }
  return s;
}

// Something like a content stream: operators, numbers and text from a small
// vocabulary, so there are plenty of matches of all lengths.
std::string contentLike(size_t n, unsigned seed) {
  static const char *words[] = {"BT ", "ET ", "Tf ", "Td ", "TJ ", "Tj ", "re ", "f ", "q ", "Q ",
                                "cm ", "/F1 ", "(Hello) ", "(world) ", "12 ", "0 ", "1 ", "-3.5 ",
                                "\n", "[(A)120(B)] "};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) {
    s += words[rng() % 20];
    if (rng() % 7 == 0) {
      s += std::to_string(rng() % 100000);
    }
  }
  s.resize(n);
  return s;
}

// Long-distance repeats: blocks copied from 20-32 KB back, across the
// window's whole reach, with some noise in between.
std::string farRepeats(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s = randomBytes(32768, seed + 1);
  while (s.size() < n) {
    size_t back = 20000 + rng() % 12768;
    size_t len = 3 + rng() % 300;
    for (size_t i = 0; i < len; ++i) {
      s += s[s.size() - back];
    }
    s += (char)(rng() & 0xff);
  }
  s.resize(n);
  return s;
}

// ---- Sources ----

// Where the compressed bytes come from: memory (decoded one symbol at a
// time, reading the source only as needed) or a file (read ahead).
enum SourceKind { fromMemory, fromFile };
const char *sourceNames[] = {"Memory", "File"};

// Owns the temporary file behind a stream chain; delete the chain first.
class Source {
public:
  // data starts at file offset base (preceded by junk).
  Stream *make(const std::string &data, SourceKind kind, int base = 100) {
    if (kind == fromMemory) {
      return new MemStream(data, base);
    }
    tmp = TempFile(std::string(base, 'j') + data, ".bin");
    f = fopen(tmp.c_str(), "rb");
    Object none;
    none.initNull();
    return new FileStream(f, base, (int)data.size(), &none);
  }
  ~Source() {
    if (f) {
      fclose(f);
    }
  }

private:
  TempFile tmp{"", ".bin"};
  FILE *f = nullptr;
};

// FlateStream over src, under the predictor stage when predictor is not 1
// (as the filter chain builds it).
Stream *flateOver(Stream *src, int predictor = 1, int columns = 1, int colors = 1, int bits = 8) {
  Stream *fl = new FlateStream(src);
  return predictor == 1 ? fl : new PredictorStream(fl, predictor, columns, colors, bits);
}

std::string inflateVia(const std::string &data, SourceKind kind, int predictor = 1,
                       int columns = 1, int colors = 1, int bits = 8) {
  Source src;
  std::unique_ptr<Stream> fl(flateOver(src.make(data, kind), predictor, columns, colors, bits));
  return decodeAll(fl.get());
}

// Everything a reader can observe, operation by operation: the results of
// getChar / lookChar, getPos() after each, and how much has been reported.
struct Trace {
  std::vector<int> results;
  std::vector<int> positions;
  std::vector<long> errorBytes;
};

Trace traceRead(Stream *str, unsigned seed, bool positions) {
  std::mt19937 rng(seed);
  Trace t;
  str->reset();
  t.positions.push_back(str->getPos());
  t.errorBytes.push_back(ftell(errFile));
  int eofs = 0;
  while (eofs < 3) {
    unsigned op = rng() % 8;
    int c;
    if (op == 0) {
      c = str->lookChar();
    } else if (op == 1) {
      c = str->lookChar();
      c = c * 1000 + str->getChar();
    } else {
      c = str->getChar();
    }
    if (c == EOF) {
      ++eofs;
    }
    t.results.push_back(c);
    if (positions || op == 0) {
      t.positions.push_back(str->getPos());
    }
    t.errorBytes.push_back(ftell(errFile));
  }
  return t;
}

// Decoding from a file (read ahead) must be indistinguishable from decoding
// from memory. Messages go to a memory file here, so that their progress can
// be sampled after every operation.
void expectSameTraces(const std::string &data, unsigned seed, bool positions = true) {
  ErrorCapture cap;  // messages on
  FILE *saved = errFile;
  Trace t[2];
  std::string messages[2];
  for (int k = 0; k < 2; ++k) {
    char *buf = nullptr;
    size_t size = 0;
    errFile = open_memstream(&buf, &size);
    errorStartPage();  // each decoding's repeats are counted afresh
    {
      Source src;
      FlateStream fl(src.make(data, (SourceKind)k));
      t[k] = traceRead(&fl, seed, positions);
    }
    fclose(errFile);
    messages[k].assign(buf, size);
    free(buf);
  }
  errFile = saved;
  EXPECT_EQ(t[1].results, t[0].results);
  EXPECT_EQ(t[1].positions, t[0].positions);
  EXPECT_EQ(t[1].errorBytes, t[0].errorBytes);
  EXPECT_EQ(messages[1], messages[0]);
}

// ---- Round trips through zlib ----

struct ZlibCase {
  const char *name;
  std::string data;
  int level;
  int strategy;
  size_t flushEvery;
  int windowBits;
};

std::vector<ZlibCase> zlibCases() {
  std::string content = contentLike(300000, 1);
  std::string random = randomBytes(200000, 2);
  std::string far = farRepeats(400000, 3);
  std::string runs;
  for (int i = 0; i < 200; ++i) {
    runs += std::string(1 + (i * 37) % 700, (char)('a' + i % 26));
  }
  std::string mixed =
      content.substr(0, 50000) + random.substr(0, 30000) + runs + far.substr(0, 80000);
  return {
      {"Empty", "", 6, Z_DEFAULT_STRATEGY, 0, 15},
      {"OneByte", "x", 6, Z_DEFAULT_STRATEGY, 0, 15},
      {"ContentLevel1", content, 1, Z_DEFAULT_STRATEGY, 0, 15},
      {"ContentLevel6", content, 6, Z_DEFAULT_STRATEGY, 0, 15},
      {"ContentLevel9", content, 9, Z_DEFAULT_STRATEGY, 0, 15},
      {"ContentFixed", content, 6, Z_FIXED, 0, 15},
      {"ContentHuffmanOnly", content, 6, Z_HUFFMAN_ONLY, 0, 15},
      {"ContentRLE", content, 6, Z_RLE, 0, 15},
      {"ContentFiltered", content, 6, Z_FILTERED, 0, 15},
      {"ContentStored", content, 0, Z_DEFAULT_STRATEGY, 0, 15},
      {"ContentFullFlush", content, 6, Z_DEFAULT_STRATEGY, 1000, 15},
      {"ContentSmallWindow", content, 6, Z_DEFAULT_STRATEGY, 0, 9},
      {"RandomLevel6", random, 6, Z_DEFAULT_STRATEGY, 0, 15},
      {"RandomFixed", random, 6, Z_FIXED, 0, 15},
      {"RandomStored", random, 0, Z_DEFAULT_STRATEGY, 0, 15},
      {"RandomFullFlush", random, 9, Z_DEFAULT_STRATEGY, 7777, 15},
      {"FarRepeatsLevel9", far, 9, Z_DEFAULT_STRATEGY, 0, 15},
      {"FarRepeatsFixed", far, 6, Z_FIXED, 0, 15},
      {"Runs", runs, 6, Z_DEFAULT_STRATEGY, 0, 15},
      {"RunsRLE", runs, 6, Z_RLE, 0, 15},
      {"MixedFullFlush", mixed, 6, Z_DEFAULT_STRATEGY, 4096, 15},
      {"MixedStoredFlush", mixed, 0, Z_DEFAULT_STRATEGY, 40000, 15},
  };
}

class FlateZlibTest : public testing::TestWithParam<ZlibCase> {};

TEST_P(FlateZlibTest, InflatesToTheOriginalFromEverySource) {
  const ZlibCase &c = GetParam();
  std::string z = zcompress(c.data, c.level, c.strategy, c.flushEvery, c.windowBits);
  ErrorCapture cap;
  for (SourceKind k : {fromMemory, fromFile}) {
    SCOPED_TRACE(sourceNames[k]);
    std::string out = inflateVia(z, k);
    ASSERT_EQ(out.size(), c.data.size());
    EXPECT_TRUE(out == c.data);
  }
  EXPECT_EQ(cap.text(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, FlateZlibTest, testing::ValuesIn(zlibCases()),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(FlateStream, ResetDecodesAgainFromTheStart) {
  std::string data = contentLike(100000, 4);
  std::string z = zcompress(data, 6);
  for (SourceKind k : {fromMemory, fromFile}) {
    Source src;
    FlateStream fl(src.make(z, k));
    EXPECT_EQ(decodeAll(&fl), data);
    fl.reset();
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(fl.getChar(), data[i] & 0xff);
    }
    EXPECT_EQ(decodeAll(&fl), data);
  }
}

// ---- Observable behaviour is the same from every source ----

TEST(FlateStream, PositionsAndMessagesDoNotDependOnReadingAhead) {
  std::string content = contentLike(150000, 5);
  std::string z = zcompress(content, 6, Z_DEFAULT_STRATEGY, 20000);
  expectSameTraces(z, 11);
  expectSameTraces(zcompress(farRepeats(120000, 6), 9), 12);
  expectSameTraces(zcompress(randomBytes(50000, 7), 6, Z_FIXED), 13);
  expectSameTraces(zcompress(content.substr(0, 70000), 0), 14);
  // Cut off, in the middle and a few bytes before the end.
  expectSameTraces(z.substr(0, z.size() / 2), 15);
  expectSameTraces(z.substr(0, z.size() - 6), 16);
  expectSameTraces(z.substr(0, z.size() - 5), 17);
}

TEST(FlateStream, DamagedDataGivesTheSameResultFromEverySource) {
  std::string z = zcompress(contentLike(12000, 8), 6);
  std::mt19937 rng(99);
  for (int i = 0; i < 80; ++i) {
    std::string bad = z;
    int flips = 1 + rng() % 3;
    for (int k = 0; k < flips; ++k) {
      size_t at = 2 + rng() % (bad.size() - 2);
      bad[at] = (char)(bad[at] ^ (1 << (rng() % 8)));
    }
    SCOPED_TRACE(i);
    expectSameTraces(bad, 100 + i, i % 4 == 0);
  }
  for (int i = 0; i < 80; ++i) {
    SCOPED_TRACE(1000 + i);
    expectSameTraces(zhdr + randomBytes(50 + rng() % 400, 500 + i), 200 + i);
  }
}

// ---- Hand-made streams: bytes and messages ----

struct HandCase {
  const char *name;
  std::string in;
  std::string out;
  std::vector<std::string> errors;
};

std::vector<HandCase> handCases() {
  std::string a259(259, 'a');
  // Dynamic header with HLIT 257, HDIST given, HCLEN 4.
  auto dynHeader = [](int hdist) {
    return BitWriter().bits(1, 1).bits(2, 2).bits(0, 5).bits(hdist - 1, 5).bits(0, 4);
  };
  return {
      {"StoredBlock", zhdr + "\x01\x05\x00\xfa\xff" "hello"s, "hello", {}},
      {"BadFCHECK", "\x78\x9d\x01\x05\x00\xfa\xff" "hello", "",
       {"Error (102): Bad FCHECK in flate stream"}},
      {"UnknownMethod", "\x79\x9c\x01", "",
       {"Error (102): Unknown compression method in flate stream"}},
      {"FDICT", "\x78\x20\x01", "", {"Error (102): FDICT bit set in flate stream"}},
      {"EmptySource", "", "", {}},
      {"HeaderCutShort", "\x78", "", {}},
      {"EmptyStoredBlockThenFixed",
       zhdr + BitWriter().raw("\x00\x00\x00\xff\xff"s).bits(1, 1).bits(1, 2).fixedLit('A')
                  .fixedLit(256).str(),
       "A", {}},
      {"BadNLENIsReportedAndLENUsed", zhdr + "\x01\x05\x00\x00\x00" "hello"s, "hello",
       {"Error (107): Bad uncompressed block length in flate stream"}},
      {"BlockType3", zhdr + "\x07", "", {"Error (103): Bad block header in flate stream"}},
      {"EndBeforeFirstBlock", zhdr, "", {"Error (102): Bad block header in flate stream"}},
      {"CutInStoredLength", zhdr + "\x01\x05\x00"s, "",
       {"Error (105): Bad block header in flate stream"}},
      {"CutInStoredData", zhdr + "\x01\x05\x00\xfa\xff" "he"s, "he", {}},
      {"CutInFixedBlock",
       zhdr + BitWriter().bits(1, 1).bits(1, 2).fixedLit('a').fixedLit('b').fixedLit('c')
                  .fixedLit(200).str().substr(0, 4),
       "abc", {"Error (106): Unexpected end of file in flate stream"}},
      // 3 + 4 * 9 + 7 bits: two bits are left for the next block header.
      {"EndOfDataAfterNonFinalBlock",
       zhdr + BitWriter().bits(0, 1).bits(1, 2).fixedLit(200).fixedLit(200).fixedLit(200)
                  .fixedLit(200).fixedLit(256).str(),
       "\xc8\xc8\xc8\xc8", {"Error (108): Bad block header in flate stream"}},
      {"LiteralThenRun258",
       zhdr + BitWriter().bits(1, 1).bits(1, 2).fixedLit('a').fixedLit(285).code(0, 5)
                  .fixedLit(256).str(),
       a259, {}},
      {"Symbols286And287CopyNothing",
       zhdr + BitWriter().bits(1, 1).bits(1, 2).fixedLit('x').fixedLit(286).code(0, 5)
                  .fixedLit(287).code(3, 5).fixedLit('y').fixedLit(256).str(),
       "xy", {}},
      {"DistanceSymbol30MatchesNoCode",
       zhdr + BitWriter().bits(1, 1).bits(1, 2).fixedLit('x').fixedLit(257).code(30, 5).str() +
           std::string(3, '\0'),
       "x",
       {"Error (107): Bad code (7800) in flate stream",
        "Error (107): Unexpected end of file in flate stream"}},
      {"DistanceSymbol31CutShort",
       zhdr + BitWriter().bits(1, 1).bits(1, 2).fixedLit('x').fixedLit(257).code(31, 5).str(),
       "x", {"Error (105): Unexpected end of file in flate stream"}},
      {"DynamicHDIST31", zhdr + dynHeader(31).str() + std::string(4, '\0'), "",
       {"Error (105): Bad dynamic code table in flate stream",
        "Error (105): Bad block header in flate stream"}},
      {"DynamicHDIST32", zhdr + dynHeader(32).str() + std::string(4, '\0'), "",
       {"Error (105): Bad dynamic code table in flate stream",
        "Error (105): Bad block header in flate stream"}},
      // Code length code: symbols 17 and 18 of length 1 (order 16, 17, 18,
      // 0); two repeats of 138 zeros run past the 258 lengths.
      {"RepeatPastTheLastLength",
       zhdr + dynHeader(1).bits(0, 3).bits(1, 3).bits(1, 3).bits(0, 3).code(1, 1).bits(127, 7)
                  .code(1, 1).bits(127, 7).str() +
           std::string(4, '\0'),
       "",
       {"Error (108): Bad dynamic code table in flate stream",
        "Error (108): Bad block header in flate stream"}},
      {"DynamicTableCutShort", zhdr + dynHeader(1).bits(5, 3).str(), "",
       {"Error (105): Bad dynamic code table in flate stream",
        "Error (105): Bad block header in flate stream"}},
  };
}

class FlateHandTest : public testing::TestWithParam<HandCase> {};

TEST_P(FlateHandTest, DecodesAndReports) {
  const HandCase &c = GetParam();
  for (SourceKind k : {fromMemory, fromFile}) {
    SCOPED_TRACE(sourceNames[k]);
    ErrorCapture cap;
    EXPECT_EQ(inflateVia(c.in, k), c.out);
    EXPECT_EQ(cap.lines(), c.errors);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FlateHandTest, testing::ValuesIn(handCases()),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- Cut-off data ----

TEST(FlateStream, CutOffDataHandsOutWhatZlibCanDecodeThenEnds) {
  std::string data = contentLike(60000, 9) + randomBytes(5000, 10);
  std::vector<std::string> zs = {zcompress(data, 6), zcompress(data, 0),
                                 zcompress(data, 6, Z_FIXED, 9000)};
  std::mt19937 rng(5);
  for (const std::string &z : zs) {
    for (int i = 0; i < 12; ++i) {
      size_t cut = 3 + rng() % (z.size() - 10);
      std::string part = z.substr(0, cut);
      std::string expected = zinflate(part);
      for (SourceKind k : {fromMemory, fromFile}) {
        SCOPED_TRACE(testing::Message() << sourceNames[k] << " cut at " << cut);
        ErrorCapture cap;
        std::string out = inflateVia(part, k);
        ASSERT_EQ(out.size(), expected.size());
        EXPECT_TRUE(out == expected);
        EXPECT_LE(cap.lines().size(), 1u);
      }
    }
  }
}

// The message for data that ends inside a block comes when the reader asks
// for the byte after the last one decoded, not earlier.
TEST(FlateStream, MessageForCutOffDataComesAfterTheLastByte) {
  std::string data = contentLike(200000, 12);
  std::string z = zcompress(data, 6);
  std::string part = z.substr(0, z.size() / 2);
  std::string expected = zinflate(part);
  for (SourceKind k : {fromMemory, fromFile}) {
    SCOPED_TRACE(sourceNames[k]);
    ErrorCapture cap;
    Source src;
    FlateStream fl(src.make(part, k));
    fl.reset();
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(fl.getChar(), expected[i] & 0xff);
    }
    EXPECT_EQ(cap.text(), "");
    EXPECT_EQ(fl.getChar(), EOF);
    EXPECT_EQ(cap.lines(), std::vector<std::string>{"Error (" + std::to_string(100 + part.size()) +
                                                    "): Unexpected end of file in flate stream"});
    EXPECT_EQ(fl.getChar(), EOF);
    EXPECT_EQ(cap.lines().size(), 1u);
  }
}

// ---- Positions ----

// One symbol at a time: after the first byte of a fixed block the source
// has given the two header bytes and the bytes holding 3 + 8 bits; after a
// stored block's first byte, its whole piece has been read.
TEST(FlateStream, PositionIsThatOfOneSymbolAtATimeDecoding) {
  std::string fixed = zhdr + BitWriter().bits(1, 1).bits(1, 2).fixedLit('a').fixedLit('b')
                                 .fixedLit(285).code(0, 5).fixedLit(256).str();
  std::string stored = zhdr + "\x01\x05\x00\xfa\xff" "hello" "\x01\x02\x03\x04"s;
  for (SourceKind k : {fromMemory, fromFile}) {
    SCOPED_TRACE(sourceNames[k]);
    Source src1;
    FlateStream f1(src1.make(fixed, k, 0));
    f1.reset();
    EXPECT_EQ(f1.getPos(), 2);
    EXPECT_EQ(f1.getChar(), 'a');
    EXPECT_EQ(f1.getPos(), 4);  // 11 bits
    EXPECT_EQ(f1.lookChar(), 'b');
    EXPECT_EQ(f1.getPos(), 5);  // 19 bits
    EXPECT_EQ(f1.getChar(), 'b');
    EXPECT_EQ(f1.getChar(), 'b');  // the run's first byte: 19 + 8 + 5 bits
    EXPECT_EQ(f1.getPos(), 6);
    Source src2;
    FlateStream f2(src2.make(stored, k, 0));
    f2.reset();
    EXPECT_EQ(f2.getChar(), 'h');
    EXPECT_EQ(f2.getPos(), 12);
  }
}

// Over a source that others read on from (an inline image's data in a
// content stream), no byte beyond what the output needs is taken.
TEST(FlateStream, ReadsNoFurtherThanNeededOverASharedSource) {
  std::string data = contentLike(3000, 13);
  std::string z = zcompress(data, 9);
  MemStream content(z + "\nEI Q", 0);
  content.reset();
  Object dict;
  dict.initNull();
  FlateStream fl(new SubStream(&content, &dict));
  fl.reset();
  for (size_t i = 0; i < data.size(); ++i) {
    ASSERT_EQ(fl.getChar(), data[i] & 0xff);
  }
  // At most the end-of-block code and the checksum are left.
  EXPECT_LE(content.getPos(), (int)z.size() - 4);
  EXPECT_GE(content.getPos(), (int)z.size() - 6);
}

// A decoder below the Flate decoder (ASCIIHex, ASCII85) reports what it finds
// as its bytes are taken. Read ahead or not, its messages come at the moments
// when one-symbol-at-a-time decoding takes the bytes: here a message for
// every byte from the checksum on, which such decoding never reads, so none.
class ReportingStream : public Stream {
public:
  ReportingStream(Stream *strA, int fromA) : str(strA), from(fromA) {}
  ~ReportingStream() override { delete str; }
  FilterKind getKind() override { return filterASCIIHex; }
  void reset() override {
    str->reset();
    taken = 0;
  }
  int getPos() override { return str->getPos(); }
  GBool isBinary(GBool = gTrue) override { return gFalse; }
  Stream *getBaseStream() override { return str->getBaseStream(); }
  FILE *getFile() override { return str->getFile(); }
  Dict *getDict() override { return str->getDict(); }

protected:
  int refill(GBool advance) override {
    if (!advance) {
      return str->lookChar();
    }
    int c = str->getChar();
    if (c != EOF && taken++ >= from) {
      error(getPos(), "Source byte %d taken", taken - 1);
    }
    return c;
  }

private:
  Stream *str;
  int from;
  int taken = 0;
};

TEST(FlateStream, DecoderBelowIsReadOnlyAsFarAsNeeded) {
  std::string data = contentLike(30000, 14);
  std::string z = zcompress(data, 9) + std::string(5000, ' ');
  int checksumAt = (int)zcompress(data, 9).size() - 4;
  for (SourceKind k : {fromMemory, fromFile}) {
    SCOPED_TRACE(sourceNames[k]);
    ErrorCapture cap;
    Source src;
    FlateStream fl(new ReportingStream(src.make(z, k), checksumAt));
    EXPECT_TRUE(decodeAll(&fl) == data);
    EXPECT_EQ(cap.text(), "");
  }
}

// ---- Over another decoder: read ahead from a file, one symbol at a time
// from memory; the two must not be told apart ----

// The decoder (or chain) between the compressed bytes and the FlateStream.
enum Below {
  hexBelow,
  a85Below,
  flateBelow,
  flateUnderPredictor,
  endReportingBelow,
  hexUnderPredictor
};

// Passes its source's bytes on and reports, once, the read that finds the end.
class EndReportingStream : public FilterStream {
public:
  explicit EndReportingStream(Stream *strA) : FilterStream(strA) {}
  FilterKind getKind() override { return filterASCIIHex; }
  void reset() override {
    str->reset();
    reported = false;
  }
  GBool isBinary(GBool = gTrue) override { return gFalse; }

protected:
  int refill(GBool advance) override {
    if (!advance) {
      return str->lookChar();
    }
    int c = str->getChar();
    if (c == EOF && !reported) {
      error(getPos(), "Source ended");
      reported = true;
    }
    return c;
  }

private:
  bool reported = false;
};

std::string hexOf(const std::string &data, size_t badEvery) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < data.size(); ++i) {
    unsigned char c = (unsigned char)data[i];
    // An illegal digit is reported and counts as 0.
    s += badEvery && i % badEvery == badEvery - 1 ? 'x' : digits[c >> 4];
    s += digits[c & 15];
    if (i % 32 == 31) {
      s += '\n';
    }
  }
  return s + ">";
}

std::string a85Of(const std::string &data) {
  std::string s;
  for (size_t i = 0; i < data.size(); i += 4) {
    unsigned long v = 0;
    size_t n = data.size() - i < 4 ? data.size() - i : 4;
    for (size_t k = 0; k < 4; ++k) {
      v = v * 256 + (k < n ? (unsigned char)data[i + k] : 0);
    }
    char g[5];
    for (int k = 4; k >= 0; --k) {
      g[k] = (char)('!' + v % 85);
      v /= 85;
    }
    s.append(g, n + 1);
    if (i % 160 == 156) {
      s += '\n';
    }
  }
  return s + "~>";
}

// Everything an outer reader sees through FlateStream over the decoder
// below, from memory (below decoded as needed) and from a file (read ahead).
void expectSameTracesBelow(const std::string &encoded, Below below, unsigned seed) {
  ErrorCapture cap;
  FILE *saved = errFile;
  Trace t[2];
  std::string messages[2];
  long counts[2];
  for (int k = 0; k < 2; ++k) {
    char *buf = nullptr;
    size_t size = 0;
    errFile = open_memstream(&buf, &size);
    errorStartPage();  // each decoding's repeats are counted afresh
    long before = errCount;
    {
      Source src;
      Stream *base = src.make(encoded, (SourceKind)k);
      Stream *mid = below == hexBelow || below == hexUnderPredictor
                        ? (Stream *)new ASCIIHexStream(base)
                    : below == a85Below          ? (Stream *)new ASCII85Stream(base)
                    : below == endReportingBelow ? (Stream *)new EndReportingStream(base)
                                                 : (Stream *)new FlateStream(base);
      bool predicted = below == flateUnderPredictor || below == hexUnderPredictor;
      std::unique_ptr<Stream> fl(flateOver(mid, predicted ? 12 : 1, 5, 1, 8));
      t[k] = traceRead(fl.get(), seed, true);
    }
    counts[k] = errCount - before;
    fclose(errFile);
    messages[k].assign(buf, size);
    free(buf);
  }
  errFile = saved;
  EXPECT_EQ(t[1].results, t[0].results);
  EXPECT_EQ(t[1].positions, t[0].positions);
  EXPECT_EQ(t[1].errorBytes, t[0].errorBytes);
  EXPECT_EQ(messages[1], messages[0]);
  EXPECT_EQ(counts[1], counts[0]);
}

TEST(FlateStream, OverADecoderPositionsAndMessagesDoNotDependOnReadingAhead) {
  std::string content = contentLike(150000, 21);
  std::string z = zcompress(content, 6, Z_DEFAULT_STRATEGY, 20000);
  expectSameTracesBelow(hexOf(z, 0), hexBelow, 31);
  expectSameTracesBelow(a85Of(z), a85Below, 32);
  expectSameTracesBelow(a85Of(zcompress(content.substr(0, 70000), 0)), a85Below, 33);
  expectSameTracesBelow(a85Of(zcompress(randomBytes(40000, 22), 6, Z_FIXED)), a85Below, 34);
  std::string zz = zcompress(z, 6);
  expectSameTracesBelow(zz, flateBelow, 35);
  // The decoder below reports its own cut-off data as it finds its end.
  expectSameTracesBelow(zz.substr(0, zz.size() / 2), flateBelow, 39);
  for (size_t cut : {z.size() / 3, z.size() - 5, z.size() - 4, z.size()}) {
    SCOPED_TRACE(cut);
    expectSameTracesBelow(z.substr(0, cut), endReportingBelow, 50 + (unsigned)cut);
  }
  // Cut off in the middle and a few bytes before the end.
  expectSameTracesBelow(a85Of(z.substr(0, z.size() / 2)), a85Below, 36);
  expectSameTracesBelow(hexOf(z.substr(0, z.size() - 5), 0), hexBelow, 37);
  // PNG rows of five bytes through the predictor.
  std::string rows;
  for (int i = 0; i < 20000; ++i) {
    rows += (char)(i % 5);
    rows += content.substr((size_t)i * 5 % 100000, 5);
  }
  expectSameTracesBelow(zcompress(zcompress(rows, 6), 6), flateUnderPredictor, 38);
}

// Hex text whose every byte below 0x10 is written with the illegal digit x
// in front: the same bytes, with a message from the decoder below for each.
std::string hexReportingSmallBytes(const std::string &data) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : data) {
    s += c < 16 ? 'x' : digits[c >> 4];
    s += digits[c & 15];
  }
  return s + ">";
}

TEST(FlateStream, MessagesOfTheDecoderBelowComeWhenItsBytesAreUsed) {
  // Illegal hex digits now and then: the decoder below reports them, and
  // the damage they do to the deflate data makes FlateStream report too.
  std::string z = zcompress(contentLike(60000, 23), 6);
  for (size_t every : {size_t(2000), size_t(5003), size_t(9001), size_t(20011)}) {
    SCOPED_TRACE(every);
    expectSameTracesBelow(hexOf(z, every), hexBelow, 40 + (unsigned)every);
  }
  std::string stored = zcompress(contentLike(70000, 24), 0);
  expectSameTracesBelow(hexOf(stored, 7001), hexBelow, 41);
  // The same under a predictor, which takes whole rows at a time: rows of
  // five bytes, and rows longer than a batch of decoded output.
  std::string rows;
  std::string content = contentLike(100000, 27);
  for (int i = 0; i < 20000; ++i) {
    rows += (char)(i % 5);
    rows += content.substr((size_t)i * 5 % 90000, 5);
  }
  std::string zr = zcompress(rows, 6);
  for (size_t every : {size_t(997), size_t(5003)}) {
    SCOPED_TRACE(every);
    expectSameTracesBelow(hexOf(zr, every), hexUnderPredictor, 45 + (unsigned)every);
    expectSameTracesBelow(hexOf(zcompress(rows, 0), every), hexUnderPredictor, 46);
  }
  expectSameTracesBelow(hexReportingSmallBytes(zr), hexUnderPredictor, 47);
  // Inner deflate data damaged: the inner FlateStream's messages (made from
  // a file, read ahead too) reach the outer reader at the same moments.
  std::string inner = zcompress(hexOf(zcompress(contentLike(50000, 25), 6), 3001), 6);
  std::mt19937 rng(5);
  for (int i = 0; i < 12; ++i) {
    std::string bad = inner;
    size_t at = 2 + rng() % (bad.size() - 2);
    bad[at] = (char)(bad[at] ^ (1 << (rng() % 8)));
    SCOPED_TRACE(i);
    expectSameTracesBelow(bad, flateBelow, 60 + i);
  }
}

TEST(FlateStream, HandMadeStreamsOverAReportingDecoderGiveTheSameTraces) {
  unsigned seed = 80;
  for (const HandCase &c : handCases()) {
    SCOPED_TRACE(c.name);
    expectSameTracesBelow(hexReportingSmallBytes(c.in), hexBelow, seed++);
  }
}

TEST(FlateStream, OverADecoderWithMessagesQuietRunsStaySilent) {
  std::string z = zcompress(contentLike(30000, 26), 6);
  Source src;
  ErrorCapture cap(true);
  long before = errCount;
  FlateStream fl(new ASCIIHexStream(src.make(hexOf(z, 1000), fromFile)));
  decodeAll(&fl);
  EXPECT_EQ(cap.text(), "");
  EXPECT_GT(errCount, before);  // still counted
}

// ---- Predictor ----

TEST(FlateStream, PredictorOutputIsDelivered) {
  // PNG Up rows of 3 bytes: 1 2 3, then +1 each.
  std::string rows = std::string("\x02\x01\x02\x03", 4) + std::string("\x02\x01\x01\x01", 4);
  std::string z = zcompress(rows, 6);
  for (SourceKind k : {fromMemory, fromFile}) {
    SCOPED_TRACE(sourceNames[k]);
    EXPECT_EQ(inflateVia(z, k, 12, 3), std::string("\x01\x02\x03\x02\x03\x04", 6));
    Source src;
    std::unique_ptr<Stream> fl(flateOver(src.make(z, k), 12, 3, 1, 8));
    EXPECT_EQ(fl->getKind(), filterFlate);
    EXPECT_EQ(decodeAll(fl.get()), std::string("\x01\x02\x03\x02\x03\x04", 6));
    fl->reset();  // the predictor starts afresh as well
    EXPECT_EQ(fl->lookChar(), 1);
    EXPECT_EQ(decodeAll(fl.get(), false), std::string("\x01\x02\x03\x02\x03\x04", 6));
  }
}

// The reference for predictor-fed reading: a FlateStream without predictor
// whose bytes a StreamPredictor takes one getChar() at a time.
class BytewisePredicted : public FilterStream {
public:
  BytewisePredicted(Stream *src, int predictor, int columns, int colors, int bits)
      : FilterStream(new FlateStream(src)),
        pred(this, predictor, columns, colors, bits) {}
  FilterKind getKind() override { return filterOther; }
  void reset() override {
    str->reset();
    pred.reset();
  }
  int getRawChar() override { return str->getChar(); }
  GBool isBinary(GBool = gTrue) override { return gTrue; }

protected:
  int refill(GBool advance) override { return advance ? pred.getChar() : pred.lookChar(); }

private:
  StreamPredictor pred;
};

struct PredParams {
  int predictor, columns, colors, bits;
};

// The predictor stage over FlateStream (which takes whole rows from its
// window) against the reference, from both sources: the same bytes, the position
// after every operation, and every message at the same moment.
void expectSamePredictedTraces(const std::string &data, const PredParams &p, unsigned seed) {
  ErrorCapture cap;
  FILE *saved = errFile;
  for (int k = 0; k < 2; ++k) {
    Trace t[2];
    std::string messages[2];
    for (int ref = 0; ref < 2; ++ref) {
      char *buf = nullptr;
      size_t size = 0;
      errFile = open_memstream(&buf, &size);
      errorStartPage();  // each decoding's repeats are counted afresh
      {
        Source src;
        Stream *s = src.make(data, (SourceKind)k);
        Stream *fl = ref ? (Stream *)new BytewisePredicted(s, p.predictor, p.columns, p.colors,
                                                           p.bits)
                         : flateOver(s, p.predictor, p.columns, p.colors, p.bits);
        t[ref] = traceRead(fl, seed, true);
        delete fl;
      }
      fclose(errFile);
      messages[ref].assign(buf, size);
      free(buf);
    }
    SCOPED_TRACE(sourceNames[k]);
    EXPECT_EQ(t[0].results, t[1].results);
    EXPECT_EQ(t[0].positions, t[1].positions);
    EXPECT_EQ(t[0].errorBytes, t[1].errorBytes);
    EXPECT_EQ(messages[0], messages[1]);
  }
  errFile = saved;
}

// PNG rows with every tag (and unknown ones), pixels of 1-3 bytes and
// packed samples.
std::string pngRows(int rowBytes, int rows, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  for (int y = 0; y < rows; ++y) {
    s += (char)(rng() % 7);
    for (int i = 0; i < rowBytes; ++i) {
      s += (char)(rng() % 4 == 0 ? rng() & 0xff : (i + y) & 0x3f);
    }
  }
  return s;
}

struct PredTraceCase {
  const char *name;
  PredParams params;
};

const PredTraceCase predTraceCases[] = {
    {"PngRgb8", {15, 301, 3, 8}},     {"PngGray8", {10, 997, 1, 8}},
    {"PngGray1", {11, 1001, 1, 1}},   {"PngCmyk16", {14, 77, 4, 16}},
    {"PngGray4", {12, 33, 1, 4}},     {"TiffRgb8", {2, 301, 3, 8}},
    {"TiffGray1", {2, 1003, 1, 1}},   {"TiffGray2", {2, 517, 1, 2}},
    {"TiffRgb4", {2, 211, 3, 4}},     {"TiffRgb16", {2, 123, 3, 16}},
    {"OtherPredictor", {3, 50, 1, 8}},
};

class FlatePredictedTest : public testing::TestWithParam<PredTraceCase> {};

TEST_P(FlatePredictedTest, RowReadingIsInvisible) {
  const PredParams &p = GetParam().params;
  long long rowBytes = ((long long)p.columns * p.colors * p.bits + 7) / 8;
  std::string rows = pngRows((int)rowBytes, 30, p.columns);
  if (p.predictor < 10) {
    rows = randomBytes(rowBytes * 30, p.columns);
  }
  std::string z = zcompress(rows, 6);
  expectSamePredictedTraces(z, p, 1);
  expectSamePredictedTraces(zcompress(rows, 0), p, 2);                 // stored blocks
  expectSamePredictedTraces(zcompress(rows, 6, Z_DEFAULT_STRATEGY, 999), p, 3);
  // Rows cut short: the data ends inside a row, and the deflate data itself
  // is cut off (with its message).
  expectSamePredictedTraces(zcompress(rows.substr(0, rows.size() - rowBytes / 2 - 1), 6), p, 4);
  expectSamePredictedTraces(z.substr(0, z.size() / 2), p, 5);
  expectSamePredictedTraces(z.substr(0, z.size() - 5), p, 6);
  // Damaged data: bits flipped, so codes go wrong and messages come mid-row.
  std::mt19937 rng(p.columns);
  for (int i = 0; i < 12; ++i) {
    std::string bad = z;
    size_t at = 2 + rng() % (bad.size() - 2);
    bad[at] = (char)(bad[at] ^ (1 << (rng() % 8)));
    SCOPED_TRACE(i);
    expectSamePredictedTraces(bad, p, 10 + i);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FlatePredictedTest, testing::ValuesIn(predTraceCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(FlateStream, AbsurdPredictorRowIsRefusedAndReadsEmpty) {
  std::string z = zcompress("some data", 6);
  ErrorCapture cap;
  Source src;
  std::unique_ptr<Stream> fl(flateOver(src.make(z, fromMemory, 0), 12, 0x7fffffff, 4, 16));
  EXPECT_EQ(decodeAll(fl.get()), "");
  EXPECT_EQ(cap.lines(), std::vector<std::string>{"Error (0): Bad predictor parameters"});
}

TEST(FlateStream, ChainAccessorsAreTheSourcesAndItOwnsIt) {
  MemStream *mem = new MemStream("", 0);
  FlateStream fl(mem);
  EXPECT_EQ(fl.getKind(), filterFlate);
  EXPECT_EQ(fl.getBaseStream(), mem);
  EXPECT_EQ(fl.getPSFilter("  "), nullptr);
  EXPECT_TRUE(fl.isBinary(gFalse));
  EXPECT_EQ(fl.getChar(), EOF);  // not reset yet: nothing to read
}

}  // namespace
