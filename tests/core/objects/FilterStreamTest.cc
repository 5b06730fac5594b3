// What the decoders that share FilterStream do alike: a reset resets their
// source and starts decoding afresh, and they pass the questions of kind,
// dictionary, file and position on to their source. One row per decoder.
#include "Stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ASCII85Stream.h"
#include "ASCIIHexStream.h"
#include "GString.h"
#include "RunLengthStream.h"
#include "support/MemStream.h"

namespace {

struct DecoderCase {
  const char *name;
  std::function<Stream *(Stream *)> make;
  // Decoded twice after a partial read: the first byte, then all of it.
  std::string in;
  int first;
  bool firstOnlyLooked;  // the first byte is looked at, not taken
  std::string out;
  // Handed to the decoder over a source at position 40.
  std::string small;
  FilterKind kind;
  bool binary;
  const char *psFilter;
};

void PrintTo(const DecoderCase &c, std::ostream *os) { *os << c.name; }

const DecoderCase decoderCases[] = {
    {"ASCII85", [](Stream *s) -> Stream * { return new ASCII85Stream(s); }, "87cUR88/~>", 'H',
     false, "HellHi", "z~>", filterASCII85, false, "  /ASCII85Decode filter\n"},
    {"ASCIIHex", [](Stream *s) -> Stream * { return new ASCIIHexStream(s); }, "414>", 'A', true,
     "A\x40", "41>", filterASCIIHex, false, "  /ASCIIHexDecode filter\n"},
    {"RunLength", [](Stream *s) -> Stream * { return new RunLengthStream(s); },
     "\x02" "ABC\xfeX\x80", 'A', false, "ABCXXX", "\x80", filterRunLength, true,
     "  /RunLengthDecode filter\n"},
};

class FilterStreamTest : public testing::TestWithParam<DecoderCase> {};

TEST_P(FilterStreamTest, ResetResetsSourceAndStartsAfresh) {
  const DecoderCase &c = GetParam();
  MemStream *base = new MemStream(c.in);
  Stream *str = c.make(base);
  str->reset();
  // What was handed out or looked at before the reset is dropped by it.
  EXPECT_EQ(c.firstOnlyLooked ? str->lookChar() : str->getChar(), c.first);
  EXPECT_EQ(decodeAll(str), c.out);
  EXPECT_EQ(decodeAll(str), c.out);  // the end flag is cleared too
  EXPECT_EQ(base->getResetCount(), 3);
  delete str;
}

TEST_P(FilterStreamTest, PassesToItsSource) {
  const DecoderCase &c = GetParam();
  Object dict;
  dict.initDict();
  MemStream *base = new MemStream(c.small, 40, &dict);
  Stream *str = c.make(base);
  EXPECT_EQ(str->getKind(), c.kind);
  EXPECT_EQ(str->getBaseStream(), base);
  EXPECT_EQ(str->getDict(), base->getDict());
  EXPECT_EQ(str->getFile(), nullptr);
  EXPECT_EQ(str->isBinary(), c.binary);
  if (c.binary) {
    EXPECT_TRUE(str->isBinary(gFalse));  // binary whatever lies above it
  }
  EXPECT_EQ(str->getPos(), 40);
  GString *ps = str->getPSFilter("  ");
  ASSERT_NE(ps, nullptr);
  EXPECT_STREQ(ps->getCString(), c.psFilter);
  delete ps;
  delete str;
}

TEST_P(FilterStreamTest, NoPostScriptTextOverASourceWithout) {
  Stream *str = GetParam().make(new EOFStream(new MemStream("")));
  EXPECT_EQ(str->getPSFilter(""), nullptr);
  delete str;
}

INSTANTIATE_TEST_SUITE_P(Decoders, FilterStreamTest, testing::ValuesIn(decoderCases),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace
