/*
 * Checks the LZW decoding stream by reading from in-memory sources and comparing the decoded bytes
 * and the reported messages. Input is either encoded by a test helper from repeatable generated
 * data, or packed from hand-written code lists where the exact sequence matters. Encoder and
 * decoder must agree on EarlyChange, or codes are read at the wrong width. The table-driven suites
 * and the single tests share one fixture, which gives each test a private TMPDIR. Later tests
 * build the decoder from filter dictionaries instead, with and without predictors.
 */
#include "LZWStream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "GString.h"
#include "Object.h"
#include "support/EnvGuard.h"
#include "support/ErrorCapture.h"
#include "support/LzwEncoder.h"
#include "support/MemStream.h"
#include "support/PdfObjects.h"
#include "support/RunProgram.h"
#include "support/TempFile.h"

namespace {

// ---- Helpers ----

std::string textOf(size_t n) {
  static const char words[] =
      "The reading room opens at nine and closes at six; the lending desk keeps its hours. ";
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) {
    s += words;
    // The number changes from line to line (0, 919, 838, 757, ...), so the text compresses well
    // without being the same line over and over.
    s += std::to_string(i * 7919 % 1000);
    s += '\n';
  }
  s.resize(n);
  return s;
}

std::string binaryOf(size_t n, unsigned seed = 1) {
  std::string s(n, '\0');
  unsigned x = seed;
  for (size_t i = 0; i < n; ++i) {
    // Unsigned arithmetic wraps by definition, so a given seed always yields the same bytes with a
    // 32-bit unsigned. The byte comes from bits 16 to 23 because the lowest bits of such a
    // generator repeat after short cycles.
    x = x * 1103515245u + 12345u;
    s[i] = (char)(x >> 16);
  }
  return s;
}

// Long runs of one byte: long strings, few codes.
std::string runsOf(size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i) {
    // Run lengths lie between 100 and 999 and neighbouring runs use different letters, so they
    // never merge: 100 a, 137 b, 174 c, and so on.
    s.append(100 + i * 37 % 900, (char)('a' + i % 3));
  }
  s.resize(n);
  return s;
}

LzwOptions early(int e) {
  LzwOptions o;
  o.earlyChange = e;
  return o;
}

// Every test runs with TMPDIR on a directory of its own, so that a file the
// decoder made would be seen (it makes none).
class LZWStreamTmp : public testing::Test {
protected:
  void SetUp() override { env.set("TMPDIR", tmp.path()); }

  std::string decode(const std::string &lzw, int earlyChange = 1) {
    // Each call builds a new decoder, so no state passes from one decode to the next.
    LZWStream str(new MemStream(lzw), earlyChange);
    return decodeAll(&str);
  }

  TempDir tmp;
  TempDir scratch;  // for helpers, outside tmp
  // Declared last and therefore destroyed first, while both directories still exist.
  EnvGuard env;
};

// ---- Round trips ----

struct RoundTrip {
  const char *name;
  std::string data;
  LzwOptions options;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the struct's raw bytes.
void PrintTo(const RoundTrip &c, std::ostream *os) { *os << c.name; }

std::vector<RoundTrip> roundTrips() {
  LzwOptions noClear;
  noClear.clearWhenFull = false;
  // Copied after clearWhenFull was set, so the EarlyChange 0 variant keeps that setting. The other
  // copy, middle0, depends on the same order.
  LzwOptions noClear0 = noClear;
  noClear0.earlyChange = 0;
  LzwOptions leading3;
  leading3.leadingClears = 3;
  LzwOptions leading0;
  leading0.leadingClears = 0;
  LzwOptions middle;
  middle.clearBefore = {1, 100, 101, 3000};
  LzwOptions middle0 = middle;
  middle0.earlyChange = 0;
  LzwOptions noEnd;
  noEnd.endCode = false;
  return {
      {"Empty", "", {}},
      {"OneByte", "A", {}},
      {"TwoBytes", "AB", {}},
      {"CodeUsedRightAfterItsEntry", "aaaaaaaaaaaaaaaaaaaaaaaaaaa", {}},
      {"AllByteValues", binaryOf(256, 7), {}},
      {"Text300", textOf(300), {}},
      {"Text2000Widens", textOf(2000), {}},
      {"Text20000FillsTheTable", textOf(20000), {}},
      {"Text20000EarlyChange0", textOf(20000), early(0)},
      {"Binary600", binaryOf(600), {}},
      {"Binary1500", binaryOf(1500), {}},
      {"Binary5000FillsTheTable", binaryOf(5000), {}},
      {"Binary50000", binaryOf(50000, 3), {}},
      {"Binary50000EarlyChange0", binaryOf(50000, 3), early(0)},
      {"Runs100000", runsOf(100000), {}},
      {"Runs100000EarlyChange0", runsOf(100000), early(0)},
      {"TableFullWithoutClearCode", binaryOf(30000, 5), noClear},
      {"TableFullWithoutClearCodeEarlyChange0", binaryOf(30000, 5), noClear0},
      {"TextTableFullWithoutClearCode", textOf(60000), noClear},
      {"RepeatedLeadingClearsAreDropped", textOf(1000), leading3},
      {"NoLeadingClear", textOf(1000), leading0},
      {"ClearsInTheMiddle", textOf(5000), middle},
      {"ClearsInTheMiddleEarlyChange0", textOf(5000), middle0},
      {"NoEndCode", textOf(3000), noEnd},
  };
}

class LZWStreamRoundTrip : public LZWStreamTmp, public testing::WithParamInterface<RoundTrip> {};

TEST_P(LZWStreamRoundTrip, DecodesToTheOriginal) {
  const RoundTrip &c = GetParam();
  ErrorCapture errors;
  // The same options drive both sides, so encoder and decoder widen their codes at the same point.
  LZWStream str(new MemStream(lzwEncode(c.data, c.options)), c.options.earlyChange);
  std::string out = decodeAll(&str);
  EXPECT_EQ(out.size(), c.data.size());
  // Compared as a bool so that a failure does not print up to 100000 bytes; the size check before
  // it shows how much came out.
  EXPECT_TRUE(out == c.data);
  EXPECT_EQ(str.getChar(), EOF);
  EXPECT_EQ(str.lookChar(), EOF);
  EXPECT_TRUE(errors.lines().empty());
  EXPECT_TRUE(tmp.list().empty());  // read to the end: nothing left behind
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, LZWStreamRoundTrip, testing::ValuesIn(roundTrips()),
                         [](const auto &i) { return std::string(i.param.name); });

// Random bytes give about one code per byte: data of these sizes ends just
// before, at and after each width change and the full table, for both
// EarlyChange values.
TEST_F(LZWStreamTmp, EveryLengthAroundTheWidthChangesRoundTrips) {
  ErrorCapture errors;
  for (int e : {1, 0}) {
    // Entries start at 258 and the first code after a clear adds none, so n codes fill the table
    // up to 256 + n. 255 codes reach entry 511, 767 reach 1023, 1791 reach 2047 and 3839 reach
    // 4095, the last entry of each width. The other four values sit just below the powers of two
    // themselves.
    for (size_t mid : {255, 511, 767, 1023, 1791, 2047, 3839, 4095}) {
      for (size_t n = mid - 2; n <= mid + 2; ++n) {
        // Seeded with the length, so neighbouring lengths do not merely extend the same data.
        std::string data = binaryOf(n, (unsigned)n);
        SCOPED_TRACE("EarlyChange " + std::to_string(e) + ", " + std::to_string(n) + " bytes");
        EXPECT_TRUE(decode(lzwEncode(data, early(e)), e) == data);
      }
    }
  }
  EXPECT_TRUE(errors.lines().empty());
  EXPECT_TRUE(tmp.list().empty());
}

TEST_F(LZWStreamTmp, EarlyChangeDecidesWhereCodesWiden) {
  ErrorCapture errors;
  std::string data = textOf(5000);
  // The text is long enough to pass the first width change. From there the two sides disagree on
  // where a code ends, so the output must differ. Messages are captured but not checked, since
  // only the difference matters here.
  EXPECT_TRUE(decode(lzwEncode(data, early(0)), 1) != data);
  EXPECT_TRUE(decode(lzwEncode(data, early(1)), 0) != data);
  EXPECT_TRUE(tmp.list().empty());
}

// ---- Hand-made code sequences ----

struct CodeCase {
  const char *name;
  std::vector<std::pair<int, int>> codes;  // code and width, most significant bit first
  int earlyChange;
  std::string out;
};

void PrintTo(const CodeCase &c, std::ostream *os) { *os << c.name; }

// All codes are 9 bits wide because these tables stay far below 511 entries. In ClearInTheMiddle,
// 258 first means AB; after the clear it is built anew from 67 and 68 and means CD. In
// CodeUsedRightAfterItsEntry, 258 arrives before its entry is complete, so it is the previous
// string plus that string's first byte: A, AA, AAA make six letters.
const CodeCase codeCases[] = {
    {"ClearABEnd", {{256, 9}, {65, 9}, {66, 9}, {257, 9}}, 1, "AB"},
    {"NoClearAtTheStart", {{65, 9}, {66, 9}, {257, 9}}, 1, "AB"},
    {"RepeatedLeadingClearsAreDropped", {{256, 9}, {256, 9}, {256, 9}, {65, 9}, {257, 9}}, 1, "A"},
    {"ClearInTheMiddleStartsAfresh",
     {{256, 9}, {65, 9}, {66, 9}, {258, 9}, {256, 9}, {67, 9}, {68, 9}, {258, 9}, {257, 9}}, 1,
     "ABABCDCD"},
    {"CodeUsedRightAfterItsEntry", {{256, 9}, {65, 9}, {258, 9}, {259, 9}, {257, 9}}, 1, "AAAAAA"},
    {"NoEndCodeEndsWithTheData", {{256, 9}, {65, 9}, {66, 9}, {258, 9}}, 1, "ABAB"},
    {"CodesAfterTheEndAreIgnored", {{256, 9}, {65, 9}, {257, 9}, {66, 9}}, 1, "A"},
    {"OnlyAClear", {{256, 9}}, 1, ""},
    {"EndRightAfterAClear", {{256, 9}, {65, 9}, {256, 9}, {257, 9}}, 0, "A"},
};

class LZWStreamCodes : public LZWStreamTmp, public testing::WithParamInterface<CodeCase> {};

TEST_P(LZWStreamCodes, Decodes) {
  const CodeCase &c = GetParam();
  ErrorCapture errors;
  EXPECT_EQ(decode(packCodes(c.codes), c.earlyChange), c.out);
  EXPECT_TRUE(errors.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, LZWStreamCodes, testing::ValuesIn(codeCases),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- Damaged data ----

struct DamagedCase {
  const char *name;
  std::vector<std::pair<int, int>> codes;
};

void PrintTo(const DamagedCase &c, std::ostream *os) { *os << c.name; }

// A compress decompressor gives nothing for such data; neither does the
// decoder, whatever came before the damage.
const DamagedCase damagedCases[] = {
    {"CodeFarBeyondTheTable", {{256, 9}, {65, 9}, {66, 9}, {500, 9}, {257, 9}}},
    {"CodeOneBeyondTheNextEntry", {{256, 9}, {65, 9}, {66, 9}, {260, 9}, {257, 9}}},
    {"FirstCodeIsNoByte", {{256, 9}, {258, 9}, {257, 9}}},
    {"FirstCodeAfterAClearIsNoByte", {{256, 9}, {65, 9}, {256, 9}, {259, 9}, {257, 9}}},
};

// After 65 and 66 the table holds only 258. Code 259 would still be legal, as the entry about to
// be made, so 260 is the nearest code that must be refused. Directly after a clear there is no
// previous string to extend, so only a plain byte, another clear or the end code can follow.
class LZWStreamDamaged : public LZWStreamTmp, public testing::WithParamInterface<DamagedCase> {};

TEST_P(LZWStreamDamaged, ReadsEmptyWithOneMessage) {
  std::string lzw = packCodes(GetParam().codes);
  ErrorCapture errors;
  LZWStream str(new MemStream(lzw), 1);
  EXPECT_EQ(decodeAll(&str), "");
  // The position reported is the full length of the packed data, wherever in it the bad code sits.
  EXPECT_EQ(errors.lines(), std::vector<std::string>{"Error (" + std::to_string(lzw.size()) +
                                                     "): Bad LZW stream"});
  EXPECT_EQ(str.getRawChar(), EOF);
}

INSTANTIATE_TEST_SUITE_P(Table, LZWStreamDamaged, testing::ValuesIn(damagedCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(LZWStreamTmp, LongDamagedDataGivesOneMessagePerReading) {
  std::string lzw = lzwEncode(textOf(20000));
  // A code beyond the table in the middle of valid data.
  std::string mid = lzw.substr(0, lzw.size() / 2) + packCodes({{4095, 12}}) + lzw.substr(lzw.size() / 2);
  ErrorCapture errors;
  LZWStream str(new MemStream(mid), 1);
  // Half of the text could be decoded before the bad code, yet nothing of it may come out. The
  // second call starts the stream again and must report the damage again.
  EXPECT_EQ(decodeAll(&str), "");
  EXPECT_EQ(decodeAll(&str), "");
  EXPECT_EQ(errors.messages(), (std::vector<std::string>{"Bad LZW stream", "Bad LZW stream"}));
}

// EarlyChange values far beyond 0 and 1 act as the table being full at once
// (or never widening), with no sum overflowing.
TEST_F(LZWStreamTmp, AbsurdEarlyChangeIsBounded) {
  // The large values give no output even for three letters. The negative ones still decode,
  // because so short an input ends long before any width change.
  struct Row {
    const char *name;
    int early;
    std::string out;
  };
  std::string lzw = lzwEncode("abc");
  // 2147483390 is the smallest value whose sum with 258, the first free code, no longer fits a
  // 32-bit int: 2147483648. The minimum is written as a subtraction because 2147483648 itself is
  // not an int literal.
  for (const Row &r : {Row{"5000", 5000, ""}, Row{"2147483390", 2147483390, ""},
                       Row{"IntMax", 2147483647, ""}, Row{"IntMin", -2147483647 - 1, "abc"},
                       Row{"MinusOne", -1, "abc"}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(decode(lzw, r.early), r.out);
  }
}

// ---- No file, no process ----

TEST_F(LZWStreamTmp, NoProgramRunsAndNoFileIsMade) {
  // A gzip first on PATH and in the working directory that would leave a
  // mark if anything started it.
  std::string mark = scratch.file("ran");
  std::string fake = scratch.file("gzip");
  ASSERT_TRUE(writeFile(fake, "#!/bin/sh\ntouch '" + mark + "'\nexit 1\n"));
  // Without the execute bit the script could not be started, and the missing mark would prove
  // nothing.
  chmod(fake.c_str(), 0755);
  char cwd[4096];
  // The working directory belongs to the whole process, so it is saved here and put back before
  // the results are checked; later tests would otherwise run inside scratch.
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir(scratch.path().c_str()), 0);
  // Both the relative and the absolute entry lead to the fake program, so a search by name would
  // find it first.
  env.set("PATH", ".:" + scratch.path());
  std::string data = textOf(30000);
  std::string out = decode(lzwEncode(data));
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_TRUE(out == data);
  // A nonzero result means that the mark does not exist. Script and mark live in scratch, so they
  // cannot disturb the check on tmp below.
  EXPECT_NE(access(mark.c_str(), F_OK), 0);
  EXPECT_TRUE(tmp.list().empty());
}

TEST_F(LZWStreamTmp, UnusableTmpdirDoesNotMatter) {
  struct Row {
    const char *name;
    std::string tmpdir;
  };
  // The first path cannot be created because /dev/null is not a directory, and the last has a
  // single component of 1285 letters. Each value replaces the one set by the fixture.
  for (const Row &r : {Row{"NotADirectory", "/dev/null/sub"}, Row{"Empty", ""},
                       Row{"LongerThanAnyName", "/" + std::string(1285, 'd')}}) {
    SCOPED_TRACE(r.name);
    env.set("TMPDIR", r.tmpdir);
    ErrorCapture errors;
    EXPECT_EQ(decode(lzwEncode("text")), "text");
    EXPECT_TRUE(errors.lines().empty());
  }
}

// ---- Life cycle ----

TEST_F(LZWStreamTmp, NothingIsReadBeforeReset) {
  // The source does hold data, but construction alone must not start the decoding; all three ways
  // of reading report the end.
  LZWStream str(new MemStream(lzwEncode("abc")), 1);
  EXPECT_EQ(str.getChar(), EOF);
  EXPECT_EQ(str.lookChar(), EOF);
  EXPECT_EQ(str.getRawChar(), EOF);
  EXPECT_TRUE(tmp.list().empty());
}

TEST_F(LZWStreamTmp, ReadTwiceGivesTheSameBytes) {
  std::string data = textOf(3000);
  // The pointer is kept only to ask for the reset count, which has to happen while str is still in
  // scope.
  MemStream *mem = new MemStream(lzwEncode(data));
  LZWStream str(mem, 1);
  EXPECT_TRUE(decodeAll(&str) == data);
  EXPECT_TRUE(tmp.list().empty());
  EXPECT_TRUE(decodeAll(&str) == data);
  EXPECT_TRUE(tmp.list().empty());
  // Each reading goes through the source twice: once to check the codes.
  EXPECT_EQ(mem->getResetCount(), 4);
}

TEST_F(LZWStreamTmp, ResetWhileReadingStartsAgain) {
  std::string data = textOf(3000);
  LZWStream str(new MemStream(lzwEncode(data)), 1);
  str.reset();
  // Looking does not consume, so the same T is returned again by the next call.
  EXPECT_EQ(str.lookChar(), 'T');
  EXPECT_EQ(str.getChar(), 'T');
  EXPECT_EQ(str.getChar(), 'h');
  // Starts over and stops after 1000 bytes, which leaves the stream in the middle for the full
  // reading that follows.
  EXPECT_TRUE(decodeAll(&str, true, 1000) == data.substr(0, 1000));
  EXPECT_TRUE(decodeAll(&str) == data);
}

TEST_F(LZWStreamTmp, DataCutShortGivesABeginningOfTheText) {
  ErrorCapture errors;
  std::string data = textOf(20000);
  std::string lzw = lzwEncode(data);
  size_t last = 0;
  // The cuts must stay in ascending order, since each output is required to be at least as long as
  // the one before. A single byte cannot even hold one 9-bit code.
  for (size_t cut : {size_t(1), size_t(2), lzw.size() / 7, lzw.size() / 3 + 1, lzw.size() / 2,
                     lzw.size() - 3}) {
    SCOPED_TRACE("cut to " + std::to_string(cut) + " of " + std::to_string(lzw.size()));
    std::string out = decode(lzw.substr(0, cut));
    EXPECT_TRUE(out == data.substr(0, out.size()));
    EXPECT_GE(out.size(), last);
    last = out.size();
  }
  // Empty output would pass the prefix check in the loop, so this makes sure that the longest cut
  // really delivered text. Unlike a bad code, a missing end is no error.
  EXPECT_GT(last, data.size() / 2);
  EXPECT_TRUE(errors.lines().empty());
  EXPECT_TRUE(tmp.list().empty());
}

// ---- Predictor and filter chains ----

struct PredictorCase {
  const char *name;
  const char *params;
  // The bytes that get LZW-encoded. PNG rows begin with a tag byte that names the row's method;
  // TIFF rows have none.
  std::string rows;
  std::string out;
};

// In PngUpRowsOfThree the second row adds 1 1 1 to the row above, 1 2 3, giving 2 3 4. PngSub adds
// the byte to the left: 0a, 0a+05=0f, 0f+05=14. With two colors the left neighbour is two bytes
// back, so 3 and 4 become 3+1=4 and 4+2=6. The tag in the row decides the PNG method, not the
// Predictor number: 10 and 15 both carry tag 1 here.
const PredictorCase predictorCases[] = {
    {"PngUpRowsOfThree", "<< /Predictor 12 /Columns 3 >>",
     std::string("\x02\x01\x02\x03\x02\x01\x01\x01", 8), std::string("\x01\x02\x03\x02\x03\x04", 6)},
    {"PngSubWithEarlyChange0", "<< /Predictor 15 /Columns 3 /EarlyChange 0 >>",
     std::string("\x01\x0a\x05\x05", 4), std::string("\x0a\x0f\x14", 3)},
    {"TiffEightBits", "<< /Predictor 2 /Columns 3 >>", std::string("\x0a\x01\x01", 3),
     std::string("\x0a\x0b\x0c", 3)},
    {"PngTwoColors", "<< /Predictor 10 /Columns 2 /Colors 2 /BitsPerComponent 8 >>",
     std::string("\x01\x01\x02\x03\x04", 5), std::string("\x01\x02\x04\x06", 4)},
};

void PrintTo(const PredictorCase &c, std::ostream *os) { *os << c.name; }

class LZWStreamPredictor : public LZWStreamTmp, public testing::WithParamInterface<PredictorCase> {};

TEST_P(LZWStreamPredictor, DeliversPredictedRows) {
  const PredictorCase &c = GetParam();
  ErrorCapture errors;
  Object dict;
  parseObj(std::string("<< /Filter /LZWDecode /DecodeParms ") + c.params + " >>", &dict);
  Object params;
  dict.dictLookup("DecodeParms", &params);
  Object earlyObj;
  // The encoder has to follow the dictionary under test; 1 is the default when the entry is absent
  // or not an integer.
  int e = params.dictLookup("EarlyChange", &earlyObj)->isInt() ? earlyObj.getInt() : 1;
  earlyObj.free();
  MemStream *base = new MemStream(lzwEncode(c.rows, early(e)));
  Stream *str = base->addFilters(&dict);
  // The predictor works inside the LZW stream and not as a further filter on top, so the outermost
  // kind is still LZW.
  EXPECT_EQ(str->getKind(), filterLZW);
  EXPECT_EQ(decodeAll(str), c.out);
  str->reset();  // the predictor starts afresh too
  // Characters are returned as values from 0 to 255, while plain char may be signed, hence the
  // cast.
  EXPECT_EQ(str->lookChar(), (unsigned char)c.out[0]);
  // Called without a reset, so it continues after the look above and must still deliver the first
  // byte.
  EXPECT_EQ(decodeAll(str, false), c.out);
  // With a predictor there is no PostScript filter to offer; ChainAccessorsAreTheSources covers
  // the plain case, where there is one.
  EXPECT_EQ(str->getPSFilter(""), nullptr);
  delete str;
  params.free();
  dict.free();
  EXPECT_TRUE(errors.lines().empty());
  EXPECT_TRUE(tmp.list().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, LZWStreamPredictor, testing::ValuesIn(predictorCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(LZWStreamTmp, BothFilterNamesBuildItWithItsParameters) {
  std::string data = textOf(5000);
  struct Row {
    const char *dict;
    int early;
  };
  // The decoder takes EarlyChange from the dictionary and the encoder from the row, and 5000 bytes
  // of text are enough for a mismatch to show. A real number such as 0.0 is not accepted as an
  // integer, so the default of 1 applies.
  for (const Row &r : {Row{"<< /Filter /LZWDecode >>", 1}, Row{"<< /Filter /LZW >>", 1},
                       Row{"<< /Filter [/LZW] /DecodeParms [<< /EarlyChange 0 >>] >>", 0},
                       Row{"<< /Filter /LZW /DP << /EarlyChange 1 >> >>", 1},
                       Row{"<< /Filter /LZW /DecodeParms << /EarlyChange 0.0 >> >>", 1}}) {
    SCOPED_TRACE(r.dict);
    Object dict;
    parseObj(r.dict, &dict);
    Stream *str = (new MemStream(lzwEncode(data, early(r.early))))->addFilters(&dict);
    EXPECT_EQ(str->getKind(), filterLZW);
    EXPECT_TRUE(decodeAll(str) == data);
    delete str;
    dict.free();
  }
  EXPECT_TRUE(tmp.list().empty());
}

TEST_F(LZWStreamTmp, ChainAccessorsAreTheSources) {
  // The source is empty and starts at position 40, so the 40 seen through the decoder can only
  // come from the source.
  MemStream *mem = new MemStream("", 40);
  LZWStream str(mem, 1);
  EXPECT_EQ(str.getKind(), filterLZW);
  EXPECT_EQ(str.getBaseStream(), mem);
  EXPECT_EQ(str.getPos(), 40);
  EXPECT_TRUE(str.isBinary(gFalse));
  GString *ps = str.getPSFilter("  ");
  ASSERT_NE(ps, nullptr);
  EXPECT_STREQ(ps->getCString(), "  /LZWDecode filter\n");
  // The caller owns the returned string.
  delete ps;
}

}  // namespace
