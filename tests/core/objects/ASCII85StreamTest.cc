/*
 * Decodes base-85 text from an in-memory source through ASCII85Stream and compares the resulting
 * bytes. A table covers whole inputs, and separate tests cover peeking and where the source stands
 * after the end marker. Decoding is lenient: characters outside the normal digits still count as
 * digits, and no error is reported.
 */
#include "ASCII85Stream.h"

#include <gtest/gtest.h>

#include <string>

#include "GString.h"
#include "support/ErrorCapture.h"
#include "support/MemStream.h"

using namespace std::string_literals;

namespace {

struct A85Case {
  const char *name;
  std::string in;
  std::string out;
};

// A digit is the character code minus 33, and groups are summed modulo 2^32: uuuuu is 85^5 - 1 =
// 4437053124, which wraps to 142085828, or 0x08780ec4. A blank counts as -1. A last group of n
// characters gives n - 1 bytes. The s suffix keeps zero bytes inside a literal.
const A85Case a85Cases[] = {
    {"ThreeFullGroups", "87cURD]j7BEbo80~>", "Hello world!"},
    {"ShortLastGroup", "88/~>", "Hi"},
    {"ZeroGroups", "zz~>", "\0\0\0\0\0\0\0\0"s},
    {"ZeroBetweenGroups", "87cURz87cUR~>", "Hell\0\0\0\0Hell"s},
    {"LineEndsAnywhere", "8\r\n7cU\nRD]j\r7BE\n\nbo8\r\n0\n~>", "Hello world!"},
    {"LineEndBeforeEndMarker", "87cUR\r\n~>", "Hell"},
    {"BlankIsADigit", "8 cUR~>", "\x47\x8d\xe5\x21"},
    // The tab takes the place of R, which is left alone in a group of one.
    {"TabIsADigit", "87cU\tR~>", "\x48\x65\x6c\x23"},
    {"ZInsideGroupIsADigit", "8zcUR~>", "\x4a\xd9\x44\x73"},
    {"OverflowWraps", "uuuuu~>", "\x08\x78\x0e\xc4"},
    {"BytesBelowRangeWrap", "\0\0\0\0\0~>"s, "\x98\x19\xfa\x33"},
    {"EndOfSourceWithoutMarker", "87cURD]j7BEbo80", "Hello world!"},
    {"ShortGroupAtEndOfSource", "88/", "Hi"},
    {"OneDigitGroupGivesNothing", "87cUR8~>", "Hell"},
    {"EmptySource", "", ""},
    {"OnlyEndMarker", "~>", ""},
    {"StopsAtEndMarker", "88/~>87cUR", "Hi"},
};

class ASCII85StreamTest : public testing::TestWithParam<A85Case> {};

TEST_P(ASCII85StreamTest, Decodes) {
  const A85Case &c = GetParam();
  ErrorCapture errors;
  ASCII85Stream str(new MemStream(c.in));
  EXPECT_EQ(decodeAll(&str), c.out);
  EXPECT_EQ(str.getChar(), EOF);  // the end stays the end
  EXPECT_EQ(str.lookChar(), EOF);
  EXPECT_TRUE(errors.lines().empty());  // nothing is validated
}

INSTANTIATE_TEST_SUITE_P(Table, ASCII85StreamTest, testing::ValuesIn(a85Cases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(ASCII85Stream, LookCharDoesNotAdvance) {
  ASCII85Stream str(new MemStream("87cUR88/~>"));
  str.reset();
  std::string out;
  // Six bytes cross from the full group into the short one, so peeking is also checked where a new
  // group must be decoded.
  for (int i = 0; i < 6; ++i) {
    int c = str.lookChar();
    EXPECT_EQ(str.lookChar(), c);
    EXPECT_EQ(str.getChar(), c);
    out += (char)c;
  }
  EXPECT_EQ(out, "HellHi");
  EXPECT_EQ(str.lookChar(), EOF);
  EXPECT_EQ(str.getChar(), EOF);
}

TEST(ASCII85Stream, SecondCharacterOfEndMarkerIsLeftInSource) {
  MemStream *base = new MemStream("88/~>rest", 100);
  ASCII85Stream str(base);
  EXPECT_EQ(decodeAll(&str), "Hi");
  // The source starts at 100 and four characters were taken, the last being the tilde.
  EXPECT_EQ(str.getPos(), 104);
  EXPECT_EQ(base->getChar(), '>');
}

}  // namespace
