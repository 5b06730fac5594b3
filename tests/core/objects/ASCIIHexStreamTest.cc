/*
 * Checks the ASCIIHex decoder against source strings held in memory. Each table row gives a
 * source, the bytes it must decode to and the exact error lines, and one parameterised test runs
 * the whole table with an ErrorCapture alive while the stream decodes. Two further tests cover
 * looking ahead without consuming and where the source stands after the end marker.
 */
#include "ASCIIHexStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GString.h"
#include "support/ErrorCapture.h"
#include "support/MemStream.h"

using namespace std::string_literals;

namespace {

struct HexCase {
  const char *name;
  std::string in;
  std::string out;
  std::vector<std::string> errors;  // positions count from 0
};

// Literals are split where an escape would swallow the next digit: \x0c followed by 2, or \0
// followed by 4. The s suffix keeps embedded NULs. An error carries the position after the whole
// digit pair: in 41 NUL 42> the NUL is at 2 and its partner 4 at 3, so the message says 4.
const HexCase hexCases[] = {
    {"Pairs", "48656C6C6F>", "Hello", {}},
    {"LowerCaseDigits", "48656c6c6f>", "Hello", {}},
    {"OddDigitCountPadsZero", "414>", "A\x40", {}},
    {"SkipsWhiteSpace", " 4\t1\n\r4\x0b\x0c" "2 >", "AB", {}},
    {"NulIsNotWhiteSpace", "41\0" "42>"s, "A\x04\x20", {"Error (4): Illegal character <00> in ASCIIHex stream"}},
    {"WhiteSpaceBeforeEndMarker", "41 4 \n>", "A\x40", {}},
    {"IllegalSecondDigitCountsZero", "4X1>", "\x40\x10",
     {"Error (2): Illegal character <58> in ASCIIHex stream"}},
    {"IllegalFirstDigitCountsZero", "G1>", "\x01", {"Error (2): Illegal character <47> in ASCIIHex stream"}},
    {"BothDigitsIllegal", "zz41>", "\x00" "A"s,
     {"Error (2): Illegal character <7a> in ASCIIHex stream",
      "Error (2): Illegal character <7a> in ASCIIHex stream"}},
    {"EndOfSourceWithoutMarker", "41", "A", {}},
    {"EndOfSourceAfterOddDigit", "414", "A\x40", {}},
    {"EndOfSourceAfterWhiteSpace", "41 \n", "A", {}},
    {"EmptySource", "", "", {}},
    {"OnlyEndMarker", ">", "", {}},
    {"StopsAtEndMarker", "41>42", "A", {}},
    {"AllByteValues", "00ff7F80", "\x00\xff\x7f\x80"s, {}},
};

class ASCIIHexStreamTest : public testing::TestWithParam<HexCase> {};

TEST_P(ASCIIHexStreamTest, Decodes) {
  const HexCase &c = GetParam();
  ErrorCapture errors;
  ASCIIHexStream str(new MemStream(c.in));
  EXPECT_EQ(decodeAll(&str), c.out);
  EXPECT_EQ(str.getChar(), EOF);  // the end stays the end
  EXPECT_EQ(errors.lines(), c.errors);
}

INSTANTIATE_TEST_SUITE_P(Table, ASCIIHexStreamTest, testing::ValuesIn(hexCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(ASCIIHexStream, LookCharDoesNotAdvance) {
  ASCIIHexStream str(new MemStream("4142>"));
  str.reset();
  EXPECT_EQ(str.lookChar(), 'A');
  EXPECT_EQ(str.lookChar(), 'A');
  EXPECT_EQ(str.getChar(), 'A');
  EXPECT_EQ(str.lookChar(), 'B');
  EXPECT_EQ(str.getChar(), 'B');
  EXPECT_EQ(str.lookChar(), EOF);
  EXPECT_EQ(str.getChar(), EOF);
}

TEST(ASCIIHexStream, EndMarkerLeavesRestOfSourceUnread) {
  MemStream *base = new MemStream("41>rest", 100);
  ASCIIHexStream str(base);
  EXPECT_EQ(decodeAll(&str), "A");
  // The source starts at 100, so > sits at 102.
  EXPECT_EQ(str.getPos(), 103);
}

}  // namespace
