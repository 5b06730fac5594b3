#include "RunLengthStream.h"

#include <gtest/gtest.h>

#include <string>

#include "GString.h"
#include "support/ErrorCapture.h"
#include "support/MemStream.h"

using namespace std::string_literals;

namespace {

struct RunCase {
  const char *name;
  std::string in;
  std::string out;
};

const RunCase runCases[] = {
    {"LiteralThenRepeat", "\x02" "ABC\xfeX\x80", "ABCXXX"},
    {"ShortestRepeat", "\xffX\x80", "XX"},
    {"LongestRepeat", "\x81X\x80", std::string(128, 'X')},
    {"ShortestLiteral", "\x00" "A\x80"s, "A"},
    {"LongestLiteral", "\x7f" + std::string(128, 'L') + "\x80", std::string(128, 'L')},
    {"DataBytesOf128AreNotEndMarkers", "\xfd\x80\x00\x80\x80"s, "\x80\x80\x80\x80\x80"},
    {"StopsAtEndMarker", "\x01" "AB\x80\x01" "CD", "AB"},
    {"EndOfSourceWithoutMarker", "\x01" "AB\xfeX", "ABXXX"},
    {"LiteralCutShortReadsFF", "\x03" "A", "A\xff\xff\xff"},
    {"RepeatWithoutByteReadsFF", "\xfe", "\xff\xff\xff"},
    {"EmptySource", "", ""},
    {"OnlyEndMarker", "\x80" "ABC", ""},
};

class RunLengthStreamTest : public testing::TestWithParam<RunCase> {};

TEST_P(RunLengthStreamTest, Decodes) {
  const RunCase &c = GetParam();
  ErrorCapture errors;
  RunLengthStream str(new MemStream(c.in));
  EXPECT_EQ(decodeAll(&str), c.out);
  EXPECT_EQ(str.getChar(), EOF);  // the end stays the end
  EXPECT_EQ(str.lookChar(), EOF);
  EXPECT_TRUE(errors.lines().empty());  // nothing is validated
}

INSTANTIATE_TEST_SUITE_P(Table, RunLengthStreamTest, testing::ValuesIn(runCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(RunLengthStream, LookCharDoesNotAdvance) {
  RunLengthStream str(new MemStream("\x00" "A\xffZ\x80"s));
  str.reset();
  EXPECT_EQ(str.lookChar(), 'A');
  EXPECT_EQ(str.lookChar(), 'A');
  EXPECT_EQ(str.getChar(), 'A');
  EXPECT_EQ(str.lookChar(), 'Z');
  EXPECT_EQ(str.getChar(), 'Z');
  EXPECT_EQ(str.getChar(), 'Z');
  EXPECT_EQ(str.lookChar(), EOF);
  EXPECT_EQ(str.getChar(), EOF);
}

TEST(RunLengthStream, BytesAfterEndMarkerAreNotRead) {
  MemStream *base = new MemStream("\x02" "ABC\xfeX\x80" "rest", 100);
  RunLengthStream str(base);
  EXPECT_EQ(decodeAll(&str), "ABCXXX");
  EXPECT_EQ(str.getPos(), 107);
}

}  // namespace
