// ToUnicodeMap: codespace ranges, bfchar and bfrange blocks (incrementing
// ranges, arrays, surrogate pairs), redefinitions, and broken maps with
// their messages.
#include "ToUnicodeMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/ErrorCapture.h"
#include "support/MemStream.h"

namespace {

// The start and end every real map wraps its blocks in.
static std::string wrap(const std::string &body) {
  // The body is followed directly by endcmap, so a body that leaves its block or array open runs
  // into that word. There is no codespace range here; a test that needs one puts it in the body.
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n" +
         body + "\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// The code points of code, empty when the map has none.
static std::vector<Guint> lookup(const ToUnicodeMap *map, Guint code) {
  // maxUnicodeLen is enough room for any value, as parse cuts longer ones to that length.
  Guint u[maxUnicodeLen];
  int n = map->mapToUnicode(code, u);
  return std::vector<Guint>(u, u + n);
}

using U = std::vector<Guint>;

struct LookupCase {
  const char *name;
  std::string body;
  Guint code;
  U expected;
};
// A range adds the distance from its start to the last code point of its value: 0x12 in <10> <12>
// is 2 past the start, so "ff" becomes "fh". A surrogate pair is combined before the addition:
// <D835DC00> is 0x1D400, and code 3 in a range from 1 gives 0x1D402. An array instead gives one
// element to each code in turn, and codes beyond its end or elements beyond the range give
// nothing. Where definitions overlap, the later one wins, whether it is a single code or a range.
static const LookupCase lookupCases[] = {
    {"BfChar", "1 beginbfchar\n<03> <0041>\nendbfchar", 3, {0x41}},
    {"BfCharTwoByteCode", "1 beginbfchar\n<0102> <00E9>\nendbfchar", 0x102, {0xE9}},
    {"BfCharLigatureValue", "1 beginbfchar\n<05> <006600660069>\nendbfchar", 5, {'f', 'f', 'i'}},
    {"BfCharSurrogatePair", "1 beginbfchar\n<0007> <D83DDE00>\nendbfchar", 7, {0x1F600}},
    {"BfCharCodeNotListed", "1 beginbfchar\n<03> <0041>\nendbfchar", 4, {}},
    {"BfCharLowerCaseHexAndSpaces", "1 beginbfchar\n< 0a > <00 e9>\nendbfchar", 10, {0xE9}},
    {"BfCharLiteralString", "1 beginbfchar\n<01> (\\000A)\nendbfchar", 1, {0x41}},
    {"BfRangeFirst", "1 beginbfrange\n<20> <7E> <0020>\nendbfrange", 0x20, {0x20}},
    {"BfRangeIncrements", "1 beginbfrange\n<20> <7E> <0020>\nendbfrange", 0x41, {0x41}},
    {"BfRangeLast", "1 beginbfrange\n<20> <7E> <0020>\nendbfrange", 0x7E, {0x7E}},
    {"BfRangePastEnd", "1 beginbfrange\n<20> <7E> <0020>\nendbfrange", 0x7F, {}},
    {"BfRangeIncrementsLastOfSeveral", "1 beginbfrange\n<10> <12> <00660066>\nendbfrange", 0x12,
     {'f', 'h'}},
    {"BfRangeSurrogateIncrements", "1 beginbfrange\n<0001> <0003> <D835DC00>\nendbfrange", 3,
     {0x1D402}},
    {"BfRangeArray", "1 beginbfrange\n<0010> <0012> [<0041> <00420043> <0044>]\nendbfrange",
     0x11, {0x42, 0x43}},
    {"BfRangeArrayShorterThanRange", "1 beginbfrange\n<0010> <0014> [<0041> <0042>]\nendbfrange",
     0x12, {}},
    {"BfRangeArrayLongerThanRange",
     "1 beginbfrange\n<0010> <0011> [<0041> <0042> <0043>]\nendbfrange", 0x12, {}},
    {"SeveralBlocks",
     "1 beginbfchar\n<01> <0061>\nendbfchar\n1 beginbfrange\n<02> <03> <0062>\nendbfrange\n"
     "1 beginbfchar\n<04> <0064>\nendbfchar",
     3, {0x63}},
    {"LaterDefinitionWins",
     "1 beginbfrange\n<00> <FF> <0100>\nendbfrange\n1 beginbfchar\n<41> <0041>\nendbfchar", 0x41,
     {0x41}},
    {"RangeAroundRedefinitionKeepsItsOwnValues",
     "1 beginbfrange\n<00> <FF> <0100>\nendbfrange\n1 beginbfchar\n<41> <0041>\nendbfchar", 0x42,
     {0x142}},
    {"EarlierSingleUnderLaterRange",
     "1 beginbfchar\n<41> <0041>\nendbfchar\n1 beginbfrange\n<40> <42> <0061>\nendbfrange", 0x41,
     {0x62}},
    {"CommentsIgnored", "% beginbfchar <01> <0062> endbfchar\n1 beginbfchar\n<01> <0061> % x\n"
                        "endbfchar",
     1, {0x61}},
    {"FourByteCode", "1 beginbfchar\n<00010203> <0041>\nendbfchar", 0x00010203, {0x41}},
};
class ToUnicodeMapLookupTest : public testing::TestWithParam<LookupCase> {};
TEST_P(ToUnicodeMapLookupTest, MapsCode) {
  ErrorCapture errors;
  std::string data = wrap(GetParam().body);
  ToUnicodeMap *map = ToUnicodeMap::parse(data.data(), (int)data.size());
  EXPECT_EQ(lookup(map, GetParam().code), GetParam().expected);
  // Well-formed input must be silent, so a row fails on a stray message even when its value is
  // right.
  EXPECT_EQ(errors.messages(), std::vector<std::string>{});
  // The checks above are EXPECT rather than ASSERT, so a failing row still gets here and releases
  // the map.
  map->decRefCnt();
}
// GoogleTest builds test names from these strings, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ToUnicodeMapLookupTest, testing::ValuesIn(lookupCases),
                         [](const auto &i) { return std::string(i.param.name); });

// The code looked up may belong to the bad entry or to a good one near it, which shows whether
// reading went on after the error.
struct BrokenCase {
  const char *name;
  std::string body;
  Guint code;    // looked up after reading
  U expected;    // what the entries that could be read give it
  std::vector<std::string> messages;
};
// A bad array element takes no place: in [<0041> 7 <0043>] the string <0043> moves up to code 2.
// <DBFFDFFE> is 0x10FFFE, so code 2 would give 0x110000, past the last code point 0x10FFFF; it
// gives nothing, without a message. The overlong value is maxUnicodeLen zero units and then 0041,
// one unit too many, so the cut leaves just the zeros. A block opened before the previous one has
// ended is reported but still read, which is why code 3 gives 0x63.
static const BrokenCase brokenCases[] = {
    {"BfCharDestinationNotString", "2 beginbfchar\n<01> /A\n<02> <0042>\nendbfchar", 2, {0x42},
     {"Bad bfchar entry in ToUnicode CMap"}},
    {"BfCharFiveByteCode", "1 beginbfchar\n<0102030405> <0041>\nendbfchar", 1, {},
     {"Bad bfchar entry in ToUnicode CMap"}},
    {"BfCharOddValueBytes", "2 beginbfchar\n<01> <004100>\n<02> <0042>\nendbfchar", 1, {},
     {"Bad bfchar entry in ToUnicode CMap"}},
    {"BfCharLoneHighSurrogate", "1 beginbfchar\n<01> <D83D>\nendbfchar", 1, {},
     {"Bad bfchar entry in ToUnicode CMap"}},
    {"BfCharLoneLowSurrogate", "1 beginbfchar\n<01> <DE000041>\nendbfchar", 1, {},
     {"Bad bfchar entry in ToUnicode CMap"}},
    {"BfCharReportedOnce", "3 beginbfchar\n<01> /A\n<02> /B\n<03> <0043>\nendbfchar", 3, {0x43},
     {"Bad bfchar entry in ToUnicode CMap"}},
    {"BfRangeBackwards", "2 beginbfrange\n<20> <10> <0041>\n<30> <31> <0061>\nendbfrange", 0x31,
     {0x62}, {"Bad bfrange entry in ToUnicode CMap"}},
    {"BfRangeEndsOfTwoLengths", "1 beginbfrange\n<20> <0030> <0041>\nendbfrange", 0x20, {},
     {"Bad bfrange entry in ToUnicode CMap"}},
    {"BfRangeArrayWithNumber", "1 beginbfrange\n<01> <03> [<0041> 7 <0043>]\nendbfrange", 2,
     {0x43}, {"Bad bfrange entry in ToUnicode CMap"}},
    {"BfRangeMissingEnd", "1 beginbfrange\n<01> <03> <0041>\n", 2, {0x42},
     {"ToUnicode CMap ends inside a block"}},
    {"BfCharNextBlockWithoutEnd", "1 beginbfchar\n<01> <0041>\n1 beginbfrange\n<02> <03> <0062>\n"
                                  "endbfrange",
     3, {0x63}, {"ToUnicode CMap ends inside a block"}},
    {"BfCharMissingValueAtEnd", "1 beginbfchar\n<01>\nendbfchar", 1, {},
     {"Bad bfchar entry in ToUnicode CMap"}},
    {"BfRangeArrayUnterminated", "1 beginbfrange\n<01> <03> [<0041> <0042>", 1, {0x41},
     {"ToUnicode CMap ends inside a block"}},
    {"ValueRaisedPastLastCodePoint", "1 beginbfrange\n<00> <03> <DBFFDFFE>\nendbfrange", 2, {},
     {}},
    {"CodespaceEndsOfTwoLengths", "1 begincodespacerange\n<00> <FFFF>\nendcodespacerange\n"
                                  "1 beginbfchar\n<01> <0041>\nendbfchar",
     1, {0x41}, {"Bad codespace range in ToUnicode CMap"}},
    {"ValueTooLongIsCut",
     "1 beginbfchar\n<01> <" + std::string(4 * (maxUnicodeLen + 1) - 4, '0') + "0041>\nendbfchar",
     0x01, U(maxUnicodeLen, 0), {"Value too long in ToUnicode CMap; it is cut short"}},
    {"GarbageOnly", "\x01\x02<<>> ) ] } { beginfoo", 1, {}, {}},
};
class ToUnicodeMapBrokenTest : public testing::TestWithParam<BrokenCase> {};
TEST_P(ToUnicodeMapBrokenTest, KeepsWhatItCanAndReports) {
  // The capture has to exist before parse, which is where the messages are raised.
  ErrorCapture errors;
  std::string data = wrap(GetParam().body);
  ToUnicodeMap *map = ToUnicodeMap::parse(data.data(), (int)data.size());
  EXPECT_EQ(lookup(map, GetParam().code), GetParam().expected);
  // The whole list is compared, so a second report of the same kind of error fails the row;
  // BfCharReportedOnce has two bad entries for that purpose.
  EXPECT_EQ(errors.messages(), GetParam().messages);
  map->decRefCnt();
}
INSTANTIATE_TEST_SUITE_P(Table, ToUnicodeMapBrokenTest, testing::ValuesIn(brokenCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(ToUnicodeMap, CodespaceRangesGiveCodeLengths) {
  std::string data = wrap(
      "2 begincodespacerange\n<00> <80>\n<8140> <9FFC>\nendcodespacerange\n"
      "1 beginbfchar\n<41> <0041>\nendbfchar");
  ToUnicodeMap *map = ToUnicodeMap::parse(data.data(), (int)data.size());
  EXPECT_EQ(map->getNumCodeSpaces(), 2);
  // getCodeLen is given the first byte of a code. 0x41 lies in <00> <80>, so the code is one byte
  // long; 0x81 and 0x9F are the lowest and highest first bytes of <8140> <9FFC>, so theirs are
  // two.
  EXPECT_EQ(map->getCodeLen(0x41), 1);
  EXPECT_EQ(map->getCodeLen(0x81), 2);
  EXPECT_EQ(map->getCodeLen(0x9F), 2);
  // 0xA0 starts no code in either range, which is told by the length 0.
  EXPECT_EQ(map->getCodeLen(0xA0), 0);
  map->decRefCnt();
}

TEST(ToUnicodeMap, EmptyStreamGivesEmptyMap) {
  // The stream is a local object that the test keeps; parse reads from it without taking it over.
  MemStream str("");
  ToUnicodeMap *map = ToUnicodeMap::parse(&str);
  EXPECT_TRUE(map->isEmpty());
  map->decRefCnt();
}

TEST(ToUnicodeMap, ReadsStreamFromItsStart) {
  MemStream str(wrap("1 beginbfchar\n<01> <0041>\nendbfchar"));
  // Moves the stream off its first byte, so that parse is handed one that has already been read
  // from.
  str.getChar();
  ToUnicodeMap *map = ToUnicodeMap::parse(&str);
  EXPECT_EQ(lookup(map, 1), U{0x41});
  map->decRefCnt();
}

TEST(ToUnicodeMap, WholeTwoByteRangeStaysOneRange) {
  // A range over every 16-bit code is kept as it stands, not code by code.
  std::string data = wrap("1 beginbfrange\n<0000> <FFFF> <0000>\nendbfrange");
  ToUnicodeMap *map = ToUnicodeMap::parse(data.data(), (int)data.size());
  EXPECT_EQ(lookup(map, 0x4E00), U{0x4E00});
  // The end of a range is inclusive, so the last 16-bit code still has a value.
  EXPECT_EQ(lookup(map, 0xFFFF), U{0xFFFF});
  map->decRefCnt();
}

TEST(ToUnicodeMap, ManyOverlappingRangesResolveToLatest) {
  // Each range starts one code later than the one before and covers all
  // after it: every code takes the value of the last range that starts at
  // or before it.
  std::string body = "100 beginbfrange\n";
  char line[64];
  for (int i = 0; i < 100; ++i) {
    // The base value changes by 0x1000 or more from one range to the next, so an answer taken from
    // a neighbouring range would differ. The factor i % 8 keeps the bases between 0x0100 and
    // 0x7100, within four hex digits.
    snprintf(line, sizeof(line), "<%04X> <FFFF> <%04X>\n", i, 0x1000 * (i % 8) + 0x100);
    body += line;
  }
  body += "endbfrange";
  std::string data = wrap(body);
  ToUnicodeMap *map = ToUnicodeMap::parse(data.data(), (int)data.size());
  EXPECT_EQ(lookup(map, 5), U{0x1000 * 5 + 0x100});
  // 99 % 8 is 3, so the last range starts with 0x3100.
  EXPECT_EQ(lookup(map, 99), U{0x1000 * 3 + 0x100});
  // Code 200 is 101 past the start of the last range at 99, which gives 0x3100 + 101 = 0x3165.
  EXPECT_EQ(lookup(map, 200), U{0x1000 * 3 + 0x100 + 101});
  map->decRefCnt();
}

TEST(ToUnicodeMap, SharedMapLivesUntilLastReference) {
  std::string data = wrap("1 beginbfchar\n<01> <0041>\nendbfchar");
  ToUnicodeMap *map = ToUnicodeMap::parse(data.data(), (int)data.size());
  // parse returns the map with one reference. This makes two, the first release leaves one, and
  // the map must still answer before the last release deletes it.
  map->incRefCnt();
  map->decRefCnt();
  EXPECT_EQ(lookup(map, 1), U{0x41});
  map->decRefCnt();
}

// ---- Compact maps and the memory budget ----

// n codes from <0000> on, one bfchar line each, with the value that
// valueOf gives (a UTF-16 code unit), in blocks of 100 lines.
template <typename F>
static std::string bfCharLines(int n, F valueOf) {
  std::string body;
  char line[64];
  for (int i = 0; i < n; ++i) {
    // Every hundredth line closes the block before it, except at the start, and opens one with the
    // number of lines left, at most 100. The last block is closed after the loop, so n must be at
    // least 1.
    if (i % 100 == 0) {
      body += (i ? "endbfchar\n" : "") + std::to_string(std::min(100, n - i)) + " beginbfchar\n";
    }
    // Codes and values must fit in four hex digits: a fifth would make the strings odd in length
    // and change what they mean.
    snprintf(line, sizeof(line), "<%04X> <%04X>\n", i, valueOf(i));
    body += line;
  }
  return wrap(body + "endbfchar");
}

struct CompactCase {
  const char *name;
  std::string data;
  Guint code;
  U expected;
  bool compact;  // a few ranges for all 20,000 codes
};

static std::vector<CompactCase> compactCases() {
  // Values join when they rise by one with the code or stay the same. The falling row runs 0x43,
  // 0x42, 0x41 and then jumps back to 0x43, so no two neighbours fit either pattern. In the array
  // row <4E1F> is 19999, which makes 20,000 codes for the 20,000 elements built by the lambda.
  return {
      {"IncrementingCharsJoin", bfCharLines(20000, [](int i) { return 0x4E00 + i; }), 12345, {0x4E00 + 12345},
       true},
      {"RepeatedCharsJoin", bfCharLines(20000, [](int) { return 0x2022; }), 12345, {0x2022}, true},
      {"RunsOfEachJoin", bfCharLines(20000, [](int i) { return i < 10000 ? 0x41 : 0x3000 + i; }), 15000,
       {0x3000 + 15000}, true},
      {"FallingCharsStayApart", bfCharLines(20000, [](int i) { return 0x43 - i % 3; }), 12345, {0x43}, false},
      {"ArrayOfOneValueJoins",
       wrap("1 beginbfrange\n<0000> <4E1F> [" + [] {
         std::string a;
         for (int i = 0; i < 20000; ++i) a += "<0041> ";
         return a;
       }() + "]\nendbfrange"),
       19999, {0x41}, true},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CompactCase. It shows a row by its name instead of the bytes of the struct.
void PrintTo(const CompactCase &c, std::ostream *os) { *os << c.name; }

class ToUnicodeMapCompactTest : public testing::TestWithParam<CompactCase> {};

TEST_P(ToUnicodeMapCompactTest, NeighbouringValuesShareRanges) {
  const CompactCase &c = GetParam();
  ErrorCapture errors;
  ToUnicodeMap *map = ToUnicodeMap::parse(c.data.data(), (int)c.data.size());
  EXPECT_EQ(lookup(map, c.code), c.expected);
  // 20000 is the first code after the data, so a joined range must not reach past its last entry.
  EXPECT_TRUE(lookup(map, 20000).empty());
  if (c.compact) {
    // Memory use is what tells joined entries from separate ones, as the lookups answer alike. A
    // few ranges fit in 1024 bytes, whereas 20,000 separate ones take more than 16 bytes each, or
    // 320,000 in all.
    EXPECT_LT(map->getMemSize(), 1024);
  } else {
    EXPECT_GT(map->getMemSize(), 20000 * 16);
  }
  EXPECT_TRUE(errors.lines().empty());
  map->decRefCnt();
}

INSTANTIATE_TEST_SUITE_P(Table, ToUnicodeMapCompactTest, testing::ValuesIn(compactCases()),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(ToUnicodeMap, JoinedRangesKeepLaterDefinitionsOnTop) {
  // A run joined into one range, then a code redefined inside it and one
  // redefined before the run by an earlier block.
  std::string data = wrap("1 beginbfchar\n<0005> <0061>\nendbfchar\n"
                          "4 beginbfchar\n<0004> <0041>\n<0005> <0042>\n<0006> <0043>\n<0007> <0044>\n"
                          "endbfchar\n1 beginbfchar\n<0006> <0078>\nendbfchar");
  ToUnicodeMap *map = ToUnicodeMap::parse(data.data(), (int)data.size());
  EXPECT_EQ(lookup(map, 4), U{0x41});
  EXPECT_EQ(lookup(map, 5), U{0x42});
  EXPECT_EQ(lookup(map, 6), U{0x78});
  // Codes 4 to 7 rise from 0x41 and can form one range. Code 5 takes 0x42 from it over the earlier
  // 0x61, code 6 takes the later 0x78, and code 7 still counts from the start of the run: 0x41 +
  // 3.
  EXPECT_EQ(lookup(map, 7), U{0x44});
  map->decRefCnt();
}

TEST(ToUnicodeMap, BudgetBoundsTheMapsOfADocument) {
  // The cycling values cannot be joined, so the map is large and its size grows with the number of
  // codes kept.
  std::string cycling = bfCharLines(20000, [](int i) { return 0x43 - i % 3; });
  ToUnicodeMap *alone = ToUnicodeMap::parse(cycling.data(), (int)cycling.size());
  // The size is measured on a map without a budget, so the limits below follow the real cost of an
  // entry instead of a fixed number.
  long long size = alone->getMemSize();
  alone->decRefCnt();

  // Room for one map and a half: the second keeps what fits, reported once
  // for the budget; a third finds nothing left and says nothing more.
  auto budget = std::make_shared<ToUnicodeBudget>(size * 3 / 2);
  ErrorCapture errors;
  ToUnicodeMap *first = ToUnicodeMap::parse(cycling.data(), (int)cycling.size(), budget);
  ToUnicodeMap *second = ToUnicodeMap::parse(cycling.data(), (int)cycling.size(), budget);
  ToUnicodeMap *third = ToUnicodeMap::parse(cycling.data(), (int)cycling.size(), budget);
  // 19999 % 3 is 1, so the last code gives 0x42; finding it shows that the first map was read to
  // its end.
  EXPECT_EQ(lookup(first, 19999), U{0x43 - 19999 % 3});
  EXPECT_EQ(lookup(second, 10), U{0x43 - 10 % 3});
  EXPECT_TRUE(lookup(second, 19999).empty());
  EXPECT_TRUE(lookup(third, 10).empty());
  EXPECT_LE(first->getMemSize() + second->getMemSize() + third->getMemSize(), size * 3 / 2 + 1024);
  // The budget is below one MiB, so the message gives it as 0. Both the second and the third map
  // run out of room, yet the list holds one message, because the budget they share remembers the
  // report.
  EXPECT_EQ(errors.messages(),
            std::vector<std::string>{"ToUnicode maps take more than 0 MiB; the rest of their entries is dropped"});
  // Deleted maps give their memory back.
  first->decRefCnt();
  second->decRefCnt();
  third->decRefCnt();
  // The balance must return to exactly its starting value; memory that a deleted map failed to
  // give back would be lost to later maps of the document.
  EXPECT_EQ(budget->bytesLeft, size * 3 / 2);
  ToUnicodeMap *again = ToUnicodeMap::parse(cycling.data(), (int)cycling.size(), budget);
  // With the budget full again, a new map keeps even its last code, which the second map had to
  // drop.
  EXPECT_EQ(lookup(again, 19999), U{0x43 - 19999 % 3});
  again->decRefCnt();
}

}  // namespace
