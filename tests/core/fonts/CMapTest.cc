// CMap: embedded CMap streams: codespace ranges, cidrange and cidchar
// blocks (a later definition winning), notdef ranges, /WMode, usecmap of a
// built-in CMap and /UseCMap of another stream, and what damaged maps keep.
#include "CMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dict.h"
#include "GfxFont.h"
#include "Object.h"
#include "support/ErrorCapture.h"
#include "support/PdfObjects.h"

namespace {

// The CMap of program (stream dictionary entries dictText).
static CMap *parseCMap(const std::string &program, const std::string &dictText = "<< >>") {
  // The stream is freed before the map is returned, so the tests decode with the map alone after
  // its source is gone. gb1Enc16Tab is the table in which names such as GB-EUC-H are found by
  // usecmap. The caller gives the map back with decRefCnt.
  Object str;
  makeStream(dictText, program, &str);
  CMap *map = CMap::parse(&str, gb1Enc16Tab);
  str.free();
  return map;
}

// The (length, CID) of every code of bytes, in turn.
static std::vector<std::pair<int, int>> decodeAll(const CMap *map, const std::string &bytes) {
  // Each turn moves on by the length decode returns, so the loop ends because that length is at
  // least 1 while bytes remain. It must not exceed n either: a lone "A" under a two-byte codespace
  // counts as length 1, which brings n to exactly 0.
  std::vector<std::pair<int, int>> out;
  const Guchar *p = (const Guchar *)bytes.data();
  int n = (int)bytes.size();
  while (n > 0) {
    Guint code;
    int cid;
    int m = map->decode(p, n, &code, &cid);
    out.push_back({m, cid});
    p += m;
    n -= m;
  }
  return out;
}

// Within EXPECT_EQ a braced value of this type needs parentheses around it, as the preprocessor
// splits macro arguments at commas inside braces.
typedef std::vector<std::pair<int, int>> Decoded;

struct CMapCase {
  // Becomes part of the test's name, so it has to be unique in the table and made of letters and
  // digits.
  const char *name;
  std::string program;
  // Where zero bytes occur, the string is built with an explicit length, since a plain literal
  // would end at the first of them.
  std::string bytes;
  Decoded decoded;
  // Compared as a whole: an empty list means that parsing and decoding must report nothing.
  std::vector<std::string> messages;
};
// CIDs count up from the start of a range: <0020> lies 16 past <0010>, so 100 becomes 116, and
// <0021>, outside it, gives 0. The lone "A" of CodeCutOffByEnd is taken as 4100 and gives CID 5.
// In CIDsStopAt65535 code 5 gives 65530 + 5 = 65535, while code 6 would pass that limit and gives
// 0. BadEntriesReportedOnce has a reversed range and a string that is not hexadecimal, yet expects
// one message and a working third entry.
static const CMapCase cmapCases[] = {
    {"TwoByteRange",
     "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
     "1 begincidrange <0010> <0020> 100 endcidrange\n",
     std::string("\x00\x10\x00\x20\x00\x21", 6), {{2, 100}, {2, 116}, {2, 0}}, {}},
    {"MixedLengthsByFirstByte",
     "2 begincodespacerange <00> <80> <8140> <FEFE> endcodespacerange\n"
     "2 begincidrange <20> <7E> 1 <8140> <8142> 500 endcidrange\n",
     "A\x81\x41" "B", {{1, 34}, {2, 501}, {1, 35}}, {}},
    {"CidCharOverridesRange",
     "1 begincodespacerange <00> <FF> endcodespacerange\n"
     "1 begincidrange <00> <FF> 1000 endcidrange\n"
     "1 begincidchar <41> 7 endcidchar\n",
     "@AB", {{1, 1064}, {1, 7}, {1, 1066}}, {}},
    {"LaterRangeCutsEarlierOne",
     "1 begincodespacerange <00> <FF> endcodespacerange\n"
     "1 begincidrange <40> <4F> 10 endcidrange\n"
     "1 begincidrange <44> <45> 90 endcidrange\n",
     "\x43\x44\x45\x46", {{1, 13}, {1, 90}, {1, 91}, {1, 16}}, {}},
    {"NotdefRangeForUnmappedCodes",
     "1 begincodespacerange <00> <FF> endcodespacerange\n"
     "1 beginnotdefrange <00> <1F> 3 endnotdefrange\n"
     "1 begincidchar <05> 50 endcidchar\n",
     "\x04\x05\x20", {{1, 3}, {1, 50}, {1, 0}}, {}},
    {"FourByteCodes",
     "1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange\n"
     "1 begincidchar <0001F600> 9 endcidchar\n",
     std::string("\x00\x01\xF6\x00", 4), {{4, 9}}, {}},
    {"CodeCutOffByEnd",
     "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
     "1 begincidrange <4100> <41FF> 5 endcidrange\n",
     "A", {{1, 5}}, {}},
    {"NoCodespaceTakesEntryLength",
     "1 begincidrange <0100> <01FF> 1 endcidrange\n", "\x01\x02", {{2, 3}}, {}},
    {"CIDsStopAt65535",
     "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
     "1 begincidrange <0000> <FFFF> 65530 endcidrange\n",
     std::string("\x00\x05\x00\x06", 4), {{2, 65535}, {2, 0}}, {}},
    {"BadEntriesReportedOnce",
     "1 begincodespacerange <00> <FF> endcodespacerange\n"
     "3 begincidrange <05> <01> 1 (x) <02> 2 <41> <42> 70 endcidrange\n",
     "AB", {{1, 70}, {1, 71}}, {"Bad cidrange entry in embedded CMap"}},
    {"UnterminatedBlock",
     "1 begincodespacerange <00> <FF> endcodespacerange\n"
     "1 begincidchar <41> 9\n",
     "A", {{1, 9}}, {"Embedded CMap ends inside a block"}},
    {"UsesBuiltinCMap",
     "/GB-EUC-H usecmap\n1 begincidchar <B0A2> 5 endcidchar\n", "\xB0\xA1\xB0\xA2" "A",
     {{2, 940}, {2, 5}, {1, 846}}, {}},
    {"UsesIdentity", "/Identity-H usecmap\n", std::string("\x4E\x01", 2), {{2, 0x4E01}}, {}},
    {"UsesUnknownCMap", "/NoSuchCMap usecmap\n", "A", {{1, 0}},
     {"Unknown CMap used by embedded CMap"}},
};
class CMapParseTest : public testing::TestWithParam<CMapCase> {};
TEST_P(CMapParseTest, Decodes) {
  // Set up before the parse so that its reports are caught.
  ErrorCapture errors;
  CMap *map = parseCMap(GetParam().program);
  EXPECT_EQ(decodeAll(map, GetParam().bytes), GetParam().decoded);
  EXPECT_EQ(errors.messages(), GetParam().messages);
  map->decRefCnt();
}
INSTANTIATE_TEST_SUITE_P(Table, CMapParseTest, testing::ValuesIn(cmapCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(CMap, WritingMode) {
  ErrorCapture errors;
  // The mode may come from the program, from the stream dictionary or from the built-in CMap that
  // is used; the two -V rows set nothing themselves and must inherit 1.
  struct {
    std::string program, dict;
    int wMode;
  } cases[] = {
      {"/WMode 1 def\n", "<< >>", 1},
      {"", "<< /WMode 1 >>", 1},
      {"/WMode 0 def\n", "<< >>", 0},
      {"/GB-EUC-V usecmap\n", "<< >>", 1},
      {"/Identity-V usecmap\n", "<< >>", 1},
  };
  for (const auto &c : cases) {
    CMap *map = parseCMap(c.program, c.dict);
    EXPECT_EQ(map->getWMode(), c.wMode) << c.program << c.dict;
    map->decRefCnt();
  }
  EXPECT_EQ(errors.messages(), std::vector<std::string>{});
}

TEST(CMap, UseCMapStreamFirstThenOwnEntries) {
  ErrorCapture errors;
  Object parent, child;
  makeStream("<< >>",
             "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
             "1 begincidrange <0000> <00FF> 100 endcidrange\n",
             &parent);
  makeStream("<< >>", "1 begincidchar <0001> 7 endcidchar\n", &child);
  // The dictionary holds the parent from here on, so freeing child at the end is enough for both.
  child.streamGetDict()->add(copyString("UseCMap"), &parent);
  // With a null table there are no built-in CMaps to draw on, so the codes below come from the two
  // streams.
  CMap *map = CMap::parse(&child, nullptr);
  // Code 1 would be 101 by the parent's range; the child's own 7 wins, and its neighbours 0 and 2
  // keep the parent's 100 and 102.
  EXPECT_EQ(decodeAll(map, std::string("\x00\x00\x00\x01\x00\x02", 6)),
            (Decoded{{2, 100}, {2, 7}, {2, 102}}));
  map->decRefCnt();
  child.free();
  EXPECT_EQ(errors.messages(), std::vector<std::string>{});
}

TEST(CMap, UseCMapChainIsBounded) {
  ErrorCapture errors;
  // A chain of streams deeper than the limit: the deepest are left out.
  Object str;
  makeStream("<< >>", "1 begincidchar <41> 1 endcidchar\n", &str);
  // Each turn wraps the chain in one more empty stream, so the single mapping ends up maxUseDepth
  // + 2 streams below the one that is parsed.
  for (int i = 0; i < CMap::maxUseDepth + 2; ++i) {
    Object next;
    makeStream("<< >>", "", &next);
    next.streamGetDict()->add(copyString("UseCMap"), &str);
    // Handing the object over moves ownership outwards; the one str.free() below then releases the
    // whole chain.
    str = next;
  }
  CMap *map = CMap::parse(&str, nullptr);
  // The innermost stream alone maps 0x41, so CID 0 shows that it was not reached.
  EXPECT_EQ(decodeAll(map, "A"), (Decoded{{1, 0}}));
  map->decRefCnt();
  str.free();
  EXPECT_EQ(errors.messages(),
            std::vector<std::string>{
                "Embedded CMaps use each other too deeply; the rest are ignored"});
}

TEST(CMap, EmptyMapAndNonStream) {
  ErrorCapture errors;
  CMap *map = parseCMap("% nothing\n");
  EXPECT_TRUE(map->isEmpty());
  map->decRefCnt();
  Object obj;
  obj.initNull();
  // An object that is not a stream still yields a map to query and release, not a null pointer.
  map = CMap::parse(&obj, nullptr);
  EXPECT_TRUE(map->isEmpty());
  // With neither codespace nor entries, codes are taken one byte at a time and have CID 0.
  EXPECT_EQ(decodeAll(map, "AB"), (Decoded{{1, 0}, {1, 0}}));
  map->decRefCnt();
}

}  // namespace
