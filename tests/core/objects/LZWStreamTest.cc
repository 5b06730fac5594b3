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

#define SKIP_WITHOUT_GZIP()                                                                   \
  do {                                                                                        \
    if (findProgram("gzip").empty()) {                                                         \
      GTEST_SKIP() << "gzip is not on PATH: LZW data cannot be decompressed, test not run";   \
    }                                                                                         \
  } while (0)

std::string textOf(size_t n) {
  static const char words[] =
      "The reading room opens at nine and closes at six; the lending desk keeps its hours. ";
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) {
    s += words;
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
    x = x * 1103515245u + 12345u;
    s[i] = (char)(x >> 16);
  }
  return s;
}

// Long runs of one byte: long strings, few codes.
std::string runsOf(size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i) {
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

// Every test runs with TMPDIR on a directory of its own, so that what the
// decoder leaves behind can be seen.
class LZWStreamTmp : public testing::Test {
protected:
  void SetUp() override { env.set("TMPDIR", tmp.path()); }

  std::string decode(const std::string &lzw, int earlyChange = 1) {
    LZWStream str(new MemStream(lzw), 1, 1, 1, 8, earlyChange);
    return decodeAll(&str);
  }

  TempDir tmp;
  TempDir scratch;  // for helpers, outside tmp
  EnvGuard env;
};

// A gzip in front of the real one on PATH: it records its arguments (one a
// line) and keeps a copy of the .Z file it is given, then runs the real
// gzip. With a script of its own it does that instead. dir must lie outside
// the directory whose emptiness a test checks.
class FakeGzip {
public:
  FakeGzip(EnvGuard &env, const std::string &dir, const std::string &script = "") : dir(dir) {
    std::string real = findProgram("gzip");
    std::string body = script.empty() ? "printf '%s\\n' \"$@\" > '" + file("args") + "'\ncp \"$3\" '" +
                                            file("copy.Z") + "'\nexec '" + real + "' \"$@\"\n"
                                      : script;
    writeFile(file("gzip"), "#!/bin/sh\n" + body);
    chmod(file("gzip").c_str(), 0755);
    const char *path = getenv("PATH");
    env.set("PATH", dir + ":" + (path ? path : ""));
  }
  std::vector<std::string> args() const { return splitLines(readFile(file("args"))); }
  std::string zFile() const { return readFile(file("copy.Z")); }

private:
  std::string file(const std::string &name) const { return dir + "/" + name; }
  std::string dir;
};

// Whether msg is prefix, six name characters of mkdtemp, then suffix.
::testing::AssertionResult isTempName(const std::string &msg, const std::string &prefix,
                                      const std::string &suffix) {
  if (msg.size() == prefix.size() + 6 + suffix.size() && msg.compare(0, prefix.size(), prefix) == 0 &&
      msg.compare(msg.size() - suffix.size(), suffix.size(), suffix) == 0 &&
      msg.substr(prefix.size(), 6).find('/') == std::string::npos) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "'" << msg << "' is not '" << prefix << "XXXXXX" << suffix
                                       << "'";
}

// ---- Round trips ----

struct RoundTrip {
  const char *name;
  std::string data;
  LzwOptions options;
};

void PrintTo(const RoundTrip &c, std::ostream *os) { *os << c.name; }

std::vector<RoundTrip> roundTrips() {
  LzwOptions noClear;
  noClear.clearWhenFull = false;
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
  SKIP_WITHOUT_GZIP();
  const RoundTrip &c = GetParam();
  ErrorCapture errors;
  LZWStream str(new MemStream(lzwEncode(c.data, c.options)), 1, 1, 1, 8, c.options.earlyChange);
  std::string out = decodeAll(&str);
  EXPECT_EQ(out.size(), c.data.size());
  EXPECT_TRUE(out == c.data);
  EXPECT_EQ(str.getChar(), EOF);
  EXPECT_EQ(str.lookChar(), EOF);
  EXPECT_TRUE(errors.lines().empty());
  EXPECT_TRUE(tmp.list().empty());  // read to the end: nothing left behind
}

INSTANTIATE_TEST_SUITE_P(Table, LZWStreamRoundTrip, testing::ValuesIn(roundTrips()),
                         [](const auto &i) { return std::string(i.param.name); });

// Random bytes give about one code per byte: data of these sizes ends just
// before, at and after each width change and the full table, for both
// EarlyChange values.
TEST_F(LZWStreamTmp, EveryLengthAroundTheWidthChangesRoundTrips) {
  SKIP_WITHOUT_GZIP();
  ErrorCapture errors;
  for (int e : {1, 0}) {
    for (size_t mid : {255, 511, 767, 1023, 1791, 2047, 3839, 4095}) {
      for (size_t n = mid - 2; n <= mid + 2; ++n) {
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
  SKIP_WITHOUT_GZIP();
  ErrorCapture errors;
  std::string data = textOf(5000);
  EXPECT_TRUE(decode(lzwEncode(data, early(0)), 1) != data);
  EXPECT_TRUE(decode(lzwEncode(data, early(1)), 0) != data);
  EXPECT_TRUE(tmp.list().empty());
}

// ---- The .Z file ----

TEST_F(LZWStreamTmp, ZFileHoldsHeaderAndCodesLeastSignificantBitFirst) {
  SKIP_WITHOUT_GZIP();
  FakeGzip gzip(env, scratch.path());
  // Clear, A, B, end: one block of the two 9-bit codes 65 and 66.
  EXPECT_EQ(decode(packCodes({{256, 9}, {65, 9}, {66, 9}, {257, 9}})), "AB");
  EXPECT_EQ(gzip.zFile(), std::string("\x1f\x9d\x8c\x41\x84\x00", 6));
}

TEST_F(LZWStreamTmp, ClearCodeInTheMiddleClosesAFullBlock) {
  SKIP_WITHOUT_GZIP();
  FakeGzip gzip(env, scratch.path());
  // Clear, clear (dropped), A, clear, B, end: the block of A and the clear
  // code is eight 9-bit codes (nine bytes), then B alone.
  EXPECT_EQ(decode(packCodes({{256, 9}, {256, 9}, {65, 9}, {256, 9}, {66, 9}, {257, 9}})), "AB");
  EXPECT_EQ(gzip.zFile(),
            std::string("\x1f\x9d\x8c" "\x41\x00\x02\x00\x00\x00\x00\x00\x00" "\x42\x00", 14));
}

TEST_F(LZWStreamTmp, ZFileIsReadByCompressAlike) {
  SKIP_WITHOUT_GZIP();
  std::string uncompress = findProgram("uncompress");
  if (uncompress.empty()) {
    GTEST_SKIP() << "uncompress (ncompress) is not on PATH: the .Z file is not cross-checked";
  }
  FakeGzip gzip(env, scratch.path());
  for (const std::string &data : {textOf(30000), binaryOf(20000, 9), runsOf(50000)}) {
    ASSERT_TRUE(decode(lzwEncode(data)) == data);
    TempFile z(gzip.zFile(), ".Z");
    RunResult r = runProgram(uncompress, {"-c", z.path()});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.out == data);
  }
}

// ---- The command ----

TEST_F(LZWStreamTmp, GzipGetsTheFileNameAsOneArgumentWithoutAShell) {
  SKIP_WITHOUT_GZIP();
  std::string odd = tmp.file("a b;touch x;'\"$(true)`true`");
  ASSERT_EQ(mkdir(odd.c_str(), 0700), 0);
  env.set("TMPDIR", odd);
  FakeGzip gzip(env, scratch.path());
  EXPECT_EQ(decode(lzwEncode("shell-proof")), "shell-proof");
  std::vector<std::string> args = gzip.args();
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0], "-d");
  EXPECT_EQ(args[1], "-q");
  EXPECT_TRUE(isTempName(args[2], odd + "/vellix-lzw-", "/data.Z"));
  EXPECT_EQ(tmp.list(), std::vector<std::string>{"a b;touch x;'\"$(true)`true`"});
}

TEST_F(LZWStreamTmp, RelativeTempDirectoryIsNotTakenForAnOption) {
  SKIP_WITHOUT_GZIP();
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(mkdir(tmp.file("-t").c_str(), 0700), 0);
  ASSERT_EQ(chdir(tmp.path().c_str()), 0);
  env.set("TMPDIR", "-t");
  FakeGzip gzip(env, scratch.path());
  std::string out = decode(lzwEncode("relative"));
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(out, "relative");
  ASSERT_EQ(gzip.args().size(), 3u);
  EXPECT_TRUE(isTempName(gzip.args()[2], "./-t/vellix-lzw-", "/data.Z"));
}

TEST_F(LZWStreamTmp, GzipMissingFromPathReadsEmpty) {
  ASSERT_EQ(mkdir(scratch.file("empty").c_str(), 0700), 0);
  env.set("PATH", scratch.file("empty"));
  ErrorCapture errors;
  std::string lzw = lzwEncode("text");
  EXPECT_EQ(decode(lzw), "");
  std::vector<std::string> lines = errors.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(isTempName(lines[0],
                         "Error (" + std::to_string(lzw.size()) + "): Couldn't execute 'gzip -d -q " +
                             tmp.path() + "/vellix-lzw-",
                         "/data.Z'"));
  EXPECT_TRUE(tmp.list().empty());
}

TEST_F(LZWStreamTmp, GzipFailureIsReportedAndItsOwnMessagesAreNotShown) {
  SKIP_WITHOUT_GZIP();
  // Code 500 is far beyond the table: the decompressor refuses the data.
  std::string lzw = packCodes({{256, 9}, {65, 9}, {66, 9}, {500, 9}, {257, 9}});
  ErrorCapture errors;
  StderrCapture stderrText;
  EXPECT_EQ(decode(lzw), "");
  EXPECT_EQ(stderrText.finish(), "");
  std::vector<std::string> msgs = errors.messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_TRUE(isTempName(msgs[0], "Couldn't execute 'gzip -d -q " + tmp.path() + "/vellix-lzw-",
                         "/data.Z'"));
  EXPECT_TRUE(tmp.list().empty());
}

TEST_F(LZWStreamTmp, QuietRunShowsNothingWhenGzipFails) {
  SKIP_WITHOUT_GZIP();
  ErrorCapture errors(true);
  StderrCapture stderrText;
  EXPECT_EQ(decode(packCodes({{256, 9}, {65, 9}, {500, 9}, {257, 9}})), "");
  EXPECT_EQ(stderrText.finish(), "");
  EXPECT_EQ(errors.text(), "");
}

TEST_F(LZWStreamTmp, MissingDecompressedFileIsReported) {
  FakeGzip gzip(env, scratch.path(), "echo 'noise from the helper' >&2\nexit 0\n");
  ErrorCapture errors;
  StderrCapture stderrText;
  EXPECT_EQ(decode(lzwEncode("gone")), "");
  EXPECT_EQ(stderrText.finish(), "");
  std::vector<std::string> msgs = errors.messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_TRUE(isTempName(msgs[0], "Couldn't open uncompress file '" + tmp.path() + "/vellix-lzw-",
                         "/data'"));
  EXPECT_TRUE(tmp.list().empty());
}

TEST_F(LZWStreamTmp, HelperThatFailsAfterWritingLeavesNothingBehind) {
  FakeGzip gzip(env, scratch.path(), "echo partial > \"${3%.Z}\"\necho partial > \"$3.tmp\"\nexit 1\n");
  ErrorCapture errors;
  EXPECT_EQ(decode(lzwEncode("x")), "");
  EXPECT_EQ(errors.messages().size(), 1u);
  EXPECT_TRUE(tmp.list().empty());
}

TEST_F(LZWStreamTmp, UnwritableTempDirectoryReadsEmpty) {
  std::string notADir = scratch.file("plain");
  ASSERT_TRUE(writeFile(notADir, ""));
  env.set("TMPDIR", notADir + "/sub");
  ErrorCapture errors;
  EXPECT_EQ(decode(lzwEncode("text")), "");
  EXPECT_EQ(errors.lines(),
            std::vector<std::string>{"Error (0): Couldn't open temporary file '" + notADir +
                                     "/sub/vellix-lzw-XXXXXX/data.Z'"});
  EXPECT_TRUE(tmp.list().empty());
}

TEST_F(LZWStreamTmp, TempDirectoryFromTmpWhenTmpdirIsEmpty) {
  env.set("TMPDIR", "");
  ASSERT_EQ(mkdir(scratch.file("empty").c_str(), 0700), 0);
  env.set("PATH", scratch.file("empty"));
  ErrorCapture errors;
  EXPECT_EQ(decode(lzwEncode("x")), "");
  ASSERT_EQ(errors.messages().size(), 1u);
  EXPECT_TRUE(isTempName(errors.messages()[0], "Couldn't execute 'gzip -d -q /tmp/vellix-lzw-",
                         "/data.Z'"));
}

// ---- Life cycle ----

TEST_F(LZWStreamTmp, NothingIsReadBeforeReset) {
  LZWStream str(new MemStream(lzwEncode("abc")), 1, 1, 1, 8, 1);
  EXPECT_EQ(str.getChar(), EOF);
  EXPECT_EQ(str.lookChar(), EOF);
  EXPECT_EQ(str.getRawChar(), EOF);
  EXPECT_TRUE(tmp.list().empty());
}

TEST_F(LZWStreamTmp, ReadTwiceGivesTheSameBytes) {
  SKIP_WITHOUT_GZIP();
  std::string data = textOf(3000);
  MemStream *mem = new MemStream(lzwEncode(data));
  LZWStream str(mem, 1, 1, 1, 8, 1);
  EXPECT_TRUE(decodeAll(&str) == data);
  EXPECT_TRUE(tmp.list().empty());
  EXPECT_TRUE(decodeAll(&str) == data);
  EXPECT_TRUE(tmp.list().empty());
  EXPECT_EQ(mem->getResetCount(), 2);
}

TEST_F(LZWStreamTmp, ResetOrDeleteWhileReadingRemovesTheFiles) {
  SKIP_WITHOUT_GZIP();
  std::string data = textOf(3000);
  auto *str = new LZWStream(new MemStream(lzwEncode(data)), 1, 1, 1, 8, 1);
  str->reset();
  EXPECT_EQ(str->lookChar(), 'T');
  EXPECT_EQ(str->getChar(), 'T');
  EXPECT_EQ(tmp.list().size(), 1u);  // the private directory
  str->reset();
  EXPECT_EQ(tmp.list().size(), 1u);  // the first one is gone
  EXPECT_TRUE(decodeAll(str, false, 1000) == data.substr(0, 1000));
  delete str;
  EXPECT_TRUE(tmp.list().empty());
}

TEST_F(LZWStreamTmp, FilesOfAStreamNeverDeletedGoAtExit) {
  SKIP_WITHOUT_GZIP();
  std::string lzw = lzwEncode(textOf(3000));
  EXPECT_EXIT(
      {
        // Kept reachable, so that the leak checker does not count it.
        static LZWStream *kept = new LZWStream(new MemStream(lzw), 1, 1, 1, 8, 1);
        kept->reset();
        kept->getChar();
        exit(tmp.list().size() == 1 ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(tmp.list().empty());
}

// ---- Damaged data ----

TEST_F(LZWStreamTmp, DataCutShortGivesABeginningOfTheText) {
  SKIP_WITHOUT_GZIP();
  ErrorCapture errors;
  std::string data = textOf(20000);
  std::string lzw = lzwEncode(data);
  size_t last = 0;
  for (size_t cut : {size_t(1), size_t(2), lzw.size() / 7, lzw.size() / 3 + 1, lzw.size() / 2,
                     lzw.size() - 3}) {
    SCOPED_TRACE("cut to " + std::to_string(cut) + " of " + std::to_string(lzw.size()));
    std::string out = decode(lzw.substr(0, cut));
    EXPECT_TRUE(out == data.substr(0, out.size()));
    EXPECT_GE(out.size(), last);
    last = out.size();
  }
  EXPECT_GT(last, data.size() / 2);
  EXPECT_TRUE(errors.lines().empty());
  EXPECT_TRUE(tmp.list().empty());
}

TEST_F(LZWStreamTmp, AbsurdEarlyChangeEndsTheData) {
  SKIP_WITHOUT_GZIP();
  // Every code would find the table full: the data ends at once.
  EXPECT_EQ(decode(lzwEncode("abc"), 5000), "");
  EXPECT_TRUE(tmp.list().empty());
}

// ---- Predictor and filter chains ----

struct PredictorCase {
  const char *name;
  const char *params;
  std::string rows;
  std::string out;
};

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
  SKIP_WITHOUT_GZIP();
  const PredictorCase &c = GetParam();
  ErrorCapture errors;
  Object dict;
  parseObj(std::string("<< /Filter /LZWDecode /DecodeParms ") + c.params + " >>", &dict);
  Object params;
  dict.dictLookup("DecodeParms", &params);
  Object earlyObj;
  int e = params.dictLookup("EarlyChange", &earlyObj)->isInt() ? earlyObj.getInt() : 1;
  earlyObj.free();
  MemStream *base = new MemStream(lzwEncode(c.rows, early(e)));
  Stream *str = base->addFilters(&dict);
  EXPECT_EQ(str->getKind(), filterLZW);
  EXPECT_EQ(decodeAll(str), c.out);
  str->reset();  // the predictor starts afresh too
  EXPECT_EQ(str->lookChar(), (unsigned char)c.out[0]);
  EXPECT_EQ(decodeAll(str, false), c.out);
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
  SKIP_WITHOUT_GZIP();
  std::string data = textOf(5000);
  struct Row {
    const char *dict;
    int early;
  };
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
  MemStream *mem = new MemStream("", 40);
  LZWStream str(mem, 1, 1, 1, 8, 1);
  EXPECT_EQ(str.getKind(), filterLZW);
  EXPECT_EQ(str.getBaseStream(), mem);
  EXPECT_EQ(str.getPos(), 40);
  EXPECT_TRUE(str.isBinary(gFalse));
  GString *ps = str.getPSFilter("  ");
  ASSERT_NE(ps, nullptr);
  EXPECT_STREQ(ps->getCString(), "  /LZWDecode filter\n");
  delete ps;
}

}  // namespace
