/*
 * Feeds Type 1 and CFF font programs to Type1FontFile and Type1CFontFile and checks the font name
 * and encoding they find. Programs are written out by hand, assembled by CffBuilder or loaded from
 * fixtures; the read functions run a reader and copy its results into plain structs that can be
 * compared after the reader is gone. Damaged and shortened programs follow, with fixed random
 * seeds so that a failure can be repeated. The last part sends the same programs through
 * PatternStream and expects what memory gives, along with limits on how much of the stream is
 * consumed.
 */
#include "FontFile.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Stream.h"
#include "support/ErrorCapture.h"
#include "support/TempFile.h"

namespace {

// Code -> name of every named code.
std::map<int, std::string> namesOf(FontEncoding *enc) {
  // A null encoding gives an empty map, just as an encoding without names does; callers that care
  // about the difference keep hasEncoding beside the map.
  std::map<int, std::string> m;
  for (int c = 0; enc && c < enc->getSize(); ++c) {
    if (enc->getCharName(c)) {
      m[c] = enc->getCharName(c);
    }
  }
  return m;
}

std::map<int, std::string> namesOf(const FontEncoding &enc) {
  // The cast drops const only to reach the overload above, which reads the encoding and changes
  // nothing.
  return namesOf(const_cast<FontEncoding *>(&enc));
}

//------------------------------------------------------------------------
// Type1FontFile

struct Type1Result {
  std::string name;  // "(none)" when absent
  // Tells a program without an encoding from one whose encoding names no code, as names is empty
  // in both cases.
  bool hasEncoding;
  std::map<int, std::string> names;
};

// Asking with gFalse leaves the encoding in the reader's hands, so the names are copied out before
// ff is destroyed at the end of the function.
Type1Result readType1(const std::string &data) {
  Type1FontFile ff(data.data(), (int)data.size());
  Type1Result r;
  r.name = ff.getName() ? ff.getName() : "(none)";
  FontEncoding *enc = ff.getEncoding(gFalse);
  r.hasEncoding = enc != nullptr;
  r.names = namesOf(enc);
  return r;
}

const char type1Header[] =
    "%!PS-AdobeFont-1.0: Test 001.000\n"
    "11 dict begin\n"
    "/FontInfo 2 dict dup begin\n"
    "/FullName (Test) readonly def\n"
    "end readonly def\n"
    "/FontName /Helvetica def\n"
    "/Encoding StandardEncoding def\n"
    "/PaintType 0 def\n"
    "currentdict end\n"
    "currentfile eexec\n";

TEST(Type1FontFile, NameAndStandardEncoding) {
  Type1Result r = readType1(type1Header);
  EXPECT_EQ(r.name, "Helvetica");
  ASSERT_TRUE(r.hasEncoding);
  EXPECT_EQ(r.names, namesOf(type1StdEncoding));
}

TEST(Type1FontFile, EncodingArray) {
  // Of the dup lines only 65 and 66 are complete and within 0 to 255. 300 and -1 are out of range,
  // E lacks its slash, 68 has no name and x is no number; each of these is passed over without
  // ending the array. The def line does end it, so 69 is not entered.
  Type1Result r = readType1(
      "/FontName /Test def\r\n"
      "/Encoding 256 array\r\n"
      "0 1 255 {1 index exch /.notdef put} for\r\n"
      "dup 65 /A put\r\n"
      "dup\t66\t/B put\r\n"
      "dup 300 /C put\r\n"
      "dup -1 /D put\r\n"
      "dup 67 E put\r\n"
      "dup 68\r\n"
      "dup x /F put\r\n"
      "readonly def\r\n"
      "dup 69 /G put\r\n");
  EXPECT_EQ(r.name, "Test");
  ASSERT_TRUE(r.hasEncoding);
  std::map<int, std::string> want = {{65, "A"}, {66, "B"}};
  EXPECT_EQ(r.names, want);
}

TEST(Type1FontFile, LaterCodeReplacesEarlierName) {
  Type1Result r = readType1("/Encoding 256 array\ndup 65 /A put\ndup 65 /B put\ndef def\n");
  std::map<int, std::string> want = {{65, "B"}};
  EXPECT_EQ(r.names, want);
}

TEST(Type1FontFile, EncodingArrayReadsAtMost300Lines) {
  std::string s = "/Encoding 256 array\n";
  for (int i = 0; i < 298; ++i) {
    s += "% filler\n";
  }
  s += "dup 65 /A put\n";  // line 300 counted from the array line
  s += "dup 66 /B put\n";  // line 301: not read
  Type1Result r = readType1(s);
  std::map<int, std::string> want = {{65, "A"}};
  EXPECT_EQ(r.names, want);
}

TEST(Type1FontFile, HeaderLinesLimit) {
  std::string within, beyond;
  // 99 comment lines leave room for exactly one more line inside the limit; beyond has one comment
  // more, which pushes its encoding line just outside.
  for (int i = 0; i < 99; ++i) {
    within += "% line\n";
  }
  beyond = within + "% line\n";
  within += "/Encoding StandardEncoding def\n";  // line 100
  beyond += "/Encoding StandardEncoding def\n";  // line 101
  EXPECT_TRUE(readType1(within).hasEncoding);
  EXPECT_FALSE(readType1(beyond).hasEncoding);
}

TEST(Type1FontFile, BlankLinesDoNotCount) {
  // CR and LF bytes after a line end are skipped, so runs of them make no
  // lines of their own.
  std::string s;
  for (int i = 0; i < 99; ++i) {
    s += "% line\r\n\r\n\n\n";
  }
  s += "/FontName /X def\n";
  EXPECT_EQ(readType1(s).name, "X");
}

struct FontNameCase {
  const char *name;
  std::string data;
  std::string want;
};

// The keyword counts at the start of a line only, and the name is what follows the slash up to
// white space or the end of the data. A space between keyword and name is optional, but the slash
// is not. In the PfbSegmentHeader case the six binary bytes spoil just the first line, and the
// name stands on the second.
const FontNameCase fontNameCases[] = {
    {"Tabs", "/FontName\t/Tabbed\tdef\n", "Tabbed"},
    {"NoSlash", "/FontName Foo def\n", "(none)"},
    {"NoSpaceAfterKeyword", "/FontName/Tight def\n", "Tight"},
    {"AtEndOfData", "/FontName /Last", "Last"},
    {"SlashThenNothing", "/FontName /\n", "(none)"},
    {"LastOneWins", "/FontName /One def\n/FontName /Two def\n", "Two"},
    {"NotAtLineStart", " /FontName /Indented def\n", "(none)"},
    {"PfbSegmentHeader",
     std::string("\x80\x01\x10\x00\x00\x00", 6) + "%!FontType1\n/FontName /Pfb def\n",
     "Pfb"},
};

class Type1FontNames : public testing::TestWithParam<FontNameCase> {};

TEST_P(Type1FontNames, Name) { EXPECT_EQ(readType1(GetParam().data).name, GetParam().want); }

INSTANTIATE_TEST_SUITE_P(Table, Type1FontNames, testing::ValuesIn(fontNameCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(Type1FontFile, LongNameIsCutAtTheLineLimit) {
  std::string longName(300, 'n');
  Type1Result r = readType1("/FontName /" + longName + " def\n");
  // A line is kept to its first 255 bytes, and "/FontName /" takes up 11 of them, which leaves 244
  // letters of the name.
  EXPECT_EQ(r.name, std::string(255 - 11, 'n'));
}

TEST(Type1FontFile, EmptyAndNullData) {
  Type1FontFile empty("", 0);
  EXPECT_EQ(empty.getName(), nullptr);
  EXPECT_EQ(empty.getEncoding(gTrue), nullptr);
  // A null pointer must be treated as no data even though the length claims 5 bytes.
  Type1FontFile none(nullptr, 5);
  EXPECT_EQ(none.getName(), nullptr);
}

TEST(Type1FontFile, TakenEncodingOutlivesTheReader) {
  FontEncoding *enc;
  {
    Type1FontFile ff(type1Header, (int)strlen(type1Header));
    // With gTrue the encoding passes to the caller, who must delete it; the reader's destructor at
    // the end of this block must leave it alone.
    enc = ff.getEncoding(gTrue);
  }
  ASSERT_NE(enc, nullptr);
  EXPECT_STREQ(enc->getCharName(0x41), "A");
  delete enc;
}

//------------------------------------------------------------------------
// Type1CFontFile

std::string be(unsigned v, int n) {
  // Writes the lowest n bytes of v, highest first: be(391, 2) gives the bytes 01 87.
  std::string s;
  for (int i = n - 1; i >= 0; --i) {
    s += (char)((v >> (8 * i)) & 0xff);
  }
  return s;
}

// Builds a CFF INDEX: count, offset size, count + 1 offsets and then the data. The single entry
// "N" becomes 00 01 01 01 02 4E.
std::string cffIndex(const std::vector<std::string> &entries) {
  if (entries.empty()) {
    // An empty INDEX is the two-byte count alone, with neither offset size nor offsets.
    return be(0, 2);
  }
  // Offsets in an INDEX start at 1, so the last offset, the largest number to be stored, is the
  // size of the data plus 1.
  size_t total = 1;
  for (const std::string &e : entries) {
    total += e.size();
  }
  // Takes the fewest bytes that hold the last offset: a total of 255 fits in one byte, 256 needs
  // two. Three bytes are the most used here, enough for totals below 0x1000000.
  int offSize = total < 0x100 ? 1 : total < 0x10000 ? 2 : 3;
  std::string s = be((unsigned)entries.size(), 2) + (char)offSize;
  unsigned off = 1;
  s += be(off, offSize);
  for (const std::string &e : entries) {
    off += (unsigned)e.size();
    // Each entry adds the offset of its end, which is also the start of the next one, so the list
    // comes out one longer than the entries.
    s += be(off, offSize);
  }
  for (const std::string &e : entries) {
    s += e;
  }
  return s;
}

// A 5-byte integer operand.
std::string num5(int v) { return "\x1d" + be((unsigned)v, 4); }

// Builds a CFF program with one font. Offsets of the custom charset and
// encoding are computed; predefined ones are given as 0, 1, 2.
struct CffBuilder {
  std::string name = "Test";
  // Go into the String INDEX; the first of them has SID 391, following the standard strings.
  std::vector<std::string> strings;
  // Includes glyph 0, which charsets and encodings leave out: with 3 glyphs, codes can be given to
  // glyphs 1 and 2.
  int nGlyphs = 3;
  int charsetOffset = 0;  // used when charset is empty
  std::string charset;
  int encodingOffset = 0;  // used when encoding is empty
  std::string encoding;
  // Placed first in the Top DICT, so it can carry an Encoding operator of its own when
  // writeEncodingOp is false.
  std::string topPrefix;  // raw Top DICT bytes before the three operators
  bool writeEncodingOp = true;
  bool encodingFirst = false;  // lay the encoding out before the charset

  // Offsets are written inside the Top DICT but depend on its size, so the size is measured first
  // on a dummy with zeros. This works because num5 takes 5 bytes whatever the value; a shorter
  // form for small numbers would shift everything behind it.
  std::string build() const {
    std::string header("\x01\x00\x04\x01", 4);
    std::string names = cffIndex({name});
    // Each glyph gets a one-byte charstring; what matters here is how many there are, as the
    // number of entries tells the number of glyphs.
    std::vector<std::string> glyphs(nGlyphs, std::string("\x0e", 1));
    std::string charStrings = cffIndex(glyphs);
    std::string stringIdx = cffIndex(strings);
    std::string gsubrs = cffIndex({});
    // The Top DICT's size does not depend on the offsets: fixed-size operands.
    std::string dummyTop = topPrefix + num5(0) + "\x0f" + num5(0) + "\x11" +
                           (writeEncodingOp ? num5(0) + "\x10" : "");
    size_t topSize = cffIndex({dummyTop}).size();
    size_t charStringsOff =
        header.size() + names.size() + topSize + stringIdx.size() + gsubrs.size();
    // Charset and encoding follow the charstrings in the order that encodingFirst selects. These
    // sums must mirror the concatenation at the end, or the offsets point into the wrong table.
    size_t charsetOff = charStringsOff + charStrings.size();
    size_t encodingOff = charsetOff + charset.size();
    if (encodingFirst) {
      encodingOff = charStringsOff + charStrings.size();
      charsetOff = encodingOff + encoding.size();
    }
    // With an empty charset or encoding string the number in the field is written as it stands,
    // which selects a predefined table or, in one test, an offset far beyond the data.
    std::string top = topPrefix + num5(charset.empty() ? charsetOffset : (int)charsetOff) + "\x0f" +
                      num5((int)charStringsOff) + "\x11" +
                      (writeEncodingOp
                           ? num5(encoding.empty() ? encodingOffset : (int)encodingOff) + "\x10"
                           : "");
    return header + names + cffIndex({top}) + stringIdx + gsubrs + charStrings +
           (encodingFirst ? encoding + charset : charset + encoding);
  }
};

struct CffResult {
  std::string name;
  bool hasEncoding;
  std::map<int, std::string> names;
};

// Works like readType1: what the reader owns is copied before the reader goes away.
CffResult readCff(const std::string &data) {
  Type1CFontFile ff(data.data(), (int)data.size());
  CffResult r;
  r.name = ff.getName() ? ff.getName() : "(none)";
  FontEncoding *enc = ff.getEncoding(gFalse);
  r.hasEncoding = enc != nullptr;
  r.names = namesOf(enc);
  return r;
}

TEST(Type1CFontFile, StandardEncodingWithISOAdobeCharset) {
  // The builder's defaults are offset 0 for both charset and encoding, which select the predefined
  // ISOAdobe charset and Standard encoding.
  CffResult r = readCff(CffBuilder().build());
  EXPECT_EQ(r.name, "Test");
  ASSERT_TRUE(r.hasEncoding);
  EXPECT_EQ(r.names, namesOf(type1StdEncoding));
}

TEST(Type1CFontFile, ExpertEncoding) {
  CffBuilder b;
  b.encodingOffset = 1;
  CffResult r = readCff(b.build());
  EXPECT_EQ(r.names, namesOf(type1ExpertEncoding));
}

TEST(Type1CFontFile, MissingEncodingOperatorMeansStandard) {
  CffBuilder b;
  // Without the operator the offset takes its default of 0, so the result is the same as for an
  // explicit 0.
  b.writeEncodingOp = false;
  EXPECT_EQ(readCff(b.build()).names, namesOf(type1StdEncoding));
}

struct CustomCase {
  const char *name;
  int nGlyphs;
  std::string charset;  // empty: predefined charsetOffset
  int charsetOffset;
  std::string encoding;
  std::vector<std::string> strings;
  // Every named code is listed, so a name too many fails the case just as a missing one does.
  std::map<int, std::string> want;
};

// The two-byte big-endian form in which SIDs and the counts of charset format 2 are stored.
const std::string two(unsigned v) { return be(v, 2); }

// Codes go to glyphs from 1 up, and the charset turns each glyph into a SID and so a name. In
// Format1Ranges the range 41 01 covers 65 and 66 and the range 61 00 covers 97, for glyphs 1 to 3.
// CharsetFormat1 gives SIDs 34 and 35 to two glyphs; the second range offers six more, but one
// glyph remains and takes 66, which is "a". Bit 0x80 of the format announces supplements, each a
// code and a SID: a0 00 01 names 0xA0 space. In the SidBeyondStringIndexHasNoName case SID 392
// would need a second string.
const CustomCase customCases[] = {
    {"Format0CodesForCharset0", 3, std::string(1, '\0') + two(34) + two(35), 0,
     std::string("\x00\x02\x41\x42", 4),
     {}, {{65, "A"}, {66, "B"}}},
    {"Format0MoreCodesThanGlyphs", 2, "", 0, std::string("\x00\x03\x41\x42\x43", 5), {},
     {{65, "space"}}},
    {"Format1Ranges", 4, "", 0, std::string("\x01\x02\x41\x01\x61\x00", 6), {},
     {{65, "space"}, {66, "exclam"}, {97, "quotedbl"}}},
    {"Format1RangeBeyond255Dropped", 3, "", 0, std::string("\x01\x01\xff\x01", 4), {},
     {{255, "space"}}},
    {"SupplementGivesSpace", 1, "", 0, std::string("\x80\x00\x01\xa0\x00\x01", 6), {},
     {{0xA0, "space"}}},
    {"Format0WithSupplement", 2, "", 0, std::string("\x80\x01\x41\x01\x42\x00\x22", 7), {},
     {{65, "space"}, {66, "A"}}},
    {"CharsetFormat1", 4, "\x01" + two(34) + "\x01" + two(66) + "\x05", 0,
     std::string("\x00\x03\x41\x42\x43", 5), {}, {{65, "A"}, {66, "B"}, {67, "a"}}},
    {"CharsetFormat2", 3, "\x02" + two(34) + two(1), 0, std::string("\x00\x02\x41\x42", 4), {},
     {{65, "A"}, {66, "B"}}},
    {"CustomString", 2, std::string(1, '\0') + two(391), 0, std::string("\x00\x01\x41", 3),
     {"myglyph"},
     {{65, "myglyph"}}},
    {"SidBeyondStringIndexHasNoName", 3, std::string(1, '\0') + two(392) + two(34), 0,
     std::string("\x00\x02\x41\x42", 4), {"only"}, {{66, "A"}}},
    {"ExpertCharset", 3, "", 1, std::string("\x00\x02\x41\x42", 4), {},
     {{65, "space"}, {66, "exclamsmall"}}},
    {"ExpertSubsetCharset", 3, "", 2, std::string("\x00\x02\x41\x42", 4), {},
     {{65, "space"}, {66, "dollaroldstyle"}}},
    {"UnknownFormatGivesNoCodes", 3, "", 0, std::string("\x82\x02\x41\x42\x01\xa0\x00\x01", 8), {},
     {}},
};

class Type1CCustomEncodings : public testing::TestWithParam<CustomCase> {};

TEST_P(Type1CCustomEncodings, Names) {
  const CustomCase &c = GetParam();
  CffBuilder b;
  b.nGlyphs = c.nGlyphs;
  b.charset = c.charset;
  b.charsetOffset = c.charsetOffset;
  b.encoding = c.encoding;
  b.strings = c.strings;
  CffResult r = readCff(b.build());
  // Holds for the unknown format as well: the reader still supplies an encoding, just one with no
  // names in it.
  ASSERT_TRUE(r.hasEncoding);
  EXPECT_EQ(r.names, c.want);
}

INSTANTIATE_TEST_SUITE_P(Table, Type1CCustomEncodings, testing::ValuesIn(customCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(Type1CFontFile, CharsetCutByTheEndOfData) {
  // Glyphs 2 and 3 would take their SIDs from beyond the end of the data.
  CffBuilder b;
  b.nGlyphs = 4;
  // Puts the charset at the very end of the program, so that the data run out in the middle of it.
  b.encodingFirst = true;
  b.encoding = std::string("\x00\x03\x41\x42\x43", 5);
  // After the format byte come SID 34 for glyph 1 and a single byte, half of the SID for glyph 2.
  // Three full SIDs would be needed for four glyphs, so codes 0x42 and 0x43 are left without
  // names.
  b.charset = std::string(1, '\0') + two(34) + std::string(1, '\0');
  CffResult r = readCff(b.build());
  std::map<int, std::string> want = {{65, "A"}};
  EXPECT_EQ(r.names, want);
}

TEST(Type1CFontFile, GlyphsBeyondPredefinedCharsetHaveNoName) {
  // ExpertSubset has 87 entries; glyph g gets code g.
  CffBuilder b;
  b.nGlyphs = 100;
  b.charsetOffset = 2;
  // Encoding format 0 with 99 codes, one for each glyph except glyph 0.
  b.encoding = std::string("\x00", 1) + (char)99;
  for (int g = 1; g <= 99; ++g) {
    b.encoding += (char)g;
  }
  CffResult r = readCff(b.build());
  // The 87 charset entries include glyph 0, which has no code, so names exist for glyphs 1 to 86.
  EXPECT_EQ(r.names.size(), 86u);
  EXPECT_EQ(r.names[86], type1CStdStrings[type1CExpertSubsetCharset[86]]);
  // Uses count because operator[] would insert the missing key.
  EXPECT_EQ(r.names.count(87), 0u);
}

TEST(Type1CFontFile, LongNameIsCut) {
  CffBuilder b;
  b.name = std::string(300, 'x');
  // Names are cut to 255 bytes, so the last 45 of the 300 are dropped.
  EXPECT_EQ(readCff(b.build()).name, std::string(255, 'x'));
}

// Traced by hand: a single byte b stands for b - 139, so 8c is 1 and 8b is 0. Reals are strings of
// half-bytes closed by f: 1e 1a 5f reads as 1, a point and 5, and 1.5 is cut to 1. In
// EscapedOperatorClearsOperands the pair 0c 1e is one operator that uses up the 1, so the 0 pushed
// afterwards is the offset and Standard is expected.
struct OperandCase {
  const char *name;
  std::string prefix;  // Top DICT bytes, ending in the Encoding operator
  bool expert;         // the Encoding offset read is 1 (else 0)
};

// The first operand before operator 16 is the Encoding offset; any further
// operand must be skipped by its exact length for the operator to be found.
const OperandCase operandCases[] = {
    {"SmallInt", "\x8c\x10", true},
    {"SmallIntZero", "\x8b\x10", false},
    {"ShortInt", std::string("\x1c\x00\x01\x10", 4), true},
    {"LongInt", std::string("\x1d\x00\x00\x00\x01\x10", 6), true},
    {"Real", "\x1e\x1f\x10", true},
    {"RealWithFraction", "\x1e\x1a\x5f\x10", true},
    {"RealExponent", "\x1e\x1b\x0f\x10", true},       // 1e0
    {"RealNegativeExponent", "\x1e\x1c\x1f\x10", false},  // 1e-1, truncated to 0
    {"SecondOperandShortInt", std::string("\x8c\x1c\xff\xff\x10", 5), true},
    {"SecondOperandLongInt", std::string("\x8c\x1d\xff\xff\xff\xff\x10", 7), true},
    {"SecondOperandPositiveTwoByte", "\x8c\xf7\x10\x10", true},
    {"SecondOperandNegativeTwoByte", "\x8c\xfb\x10\x10", true},
    {"SecondOperandLongReal", "\x8c\x1e\x12\x34\x56\x78\x9a\xbc\xde\x12\x34\xff\x10", true},
    {"EscapedOperatorClearsOperands", "\x8c\x0c\x1e\x8b\x10", false},
    {"OtherOperatorClearsOperands", "\x8c\x00\x8b\x10", false},
};

class Type1CTopDictOperands : public testing::TestWithParam<OperandCase> {};

TEST_P(Type1CTopDictOperands, EncodingOffset) {
  CffBuilder b;
  b.topPrefix = GetParam().prefix;
  // Leaves the prefix as the sole source of the Encoding operator; the builder's own would come
  // later in the dictionary and blur the result.
  b.writeEncodingOp = false;
  CffResult r = readCff(b.build());
  EXPECT_EQ(r.names, GetParam().expert ? namesOf(type1ExpertEncoding) : namesOf(type1StdEncoding));
}

INSTANTIATE_TEST_SUITE_P(Table, Type1CTopDictOperands, testing::ValuesIn(operandCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(Type1CFontFile, BadHeaderOrIndexesGiveNothing) {
  // Covers no data at all and a header cut after two of its four bytes.
  EXPECT_EQ(readCff("").name, "(none)");
  EXPECT_EQ(readCff(std::string("\x01\x00", 2)).name, "(none)");
  // Header size pointing past the data.
  CffResult r = readCff(std::string("\x01\x00\xff\x01", 4));
  // The header claims a size of 255 bytes, so the Name INDEX would start beyond the four bytes
  // there are.
  EXPECT_EQ(r.name, "(none)");
  EXPECT_FALSE(r.hasEncoding);
  // A Name INDEX with offset size 5.
  r = readCff(std::string("\x01\x00\x04\x01\x00\x01\x05\x01\x02", 9));
  // Offsets take 1 to 4 bytes, so a size of 5 makes the INDEX unusable, and nothing after it can
  // be located.
  EXPECT_EQ(r.name, "(none)");
  EXPECT_FALSE(r.hasEncoding);
  // A good name but no Top DICT INDEX.
  std::string nameOnly = std::string("\x01\x00\x04\x01", 4) + cffIndex({"N"});
  r = readCff(nameOnly);
  // The Name INDEX comes before the Top DICT INDEX, so a name already read is kept when the rest
  // is missing.
  EXPECT_EQ(r.name, "N");
  EXPECT_FALSE(r.hasEncoding);
}

std::string fixture(const std::string &name) {
  bool ok = false;
  std::string s = readFile(std::string(TEST_DATA_DIR) + "/fonts/" + name, &ok);
  // Reports a fixture that cannot be read by name but lets the test run on, so later failures of
  // the same test may just follow from this one.
  EXPECT_TRUE(ok) << name;
  return s;
}

TEST(Type1CFontFile, GhostscriptSubsetMatchesFontTools) {
  std::string data = fixture("nimbusroman-subset.cff");
  // The expected results are text: the font name on the first line, then one line per code with
  // the decimal code and the glyph name.
  std::istringstream expected(fixture("nimbusroman-subset.txt"));
  std::string wantName, line;
  std::getline(expected, wantName);
  std::map<int, std::string> want;
  while (std::getline(expected, line)) {
    std::istringstream ls(line);
    int code;
    std::string glyph;
    ls >> code >> glyph;
    want[code] = glyph;
  }
  CffResult r = readCff(data);
  EXPECT_EQ(r.name, wantName);
  EXPECT_EQ(r.names, want);
  // Comes after the comparison of the whole maps because operator[] adds an empty entry when the
  // key is missing.
  EXPECT_EQ(r.names[0xE9], "Oslash");
}

// Every prefix and many damaged copies of real and built programs parse
// without reading outside the data (checked by AddressSanitizer).
TEST(Type1CFontFile, DamagedProgramsStayInBounds) {
  CffBuilder b;
  b.nGlyphs = 4;
  // Charset format 1 from SID 391 with two more to follow, so glyphs 1 to 3 are named g1, g2 and
  // g3.
  b.charset = "\x01" + two(391) + "\x02";
  // Format 1 with supplements: the range from 0x41 with two more gives 65, 66 and 67 to the three
  // glyphs, and the supplement gives 0xA0 to SID 0x0187 = 391, which is g1.
  b.encoding = std::string("\x81\x01\x41\x02\x01\xa0\x01\x87", 8);
  b.strings = {"g1", "g2", "g3"};
  std::vector<std::string> programs = {fixture("nimbusroman-subset.cff"), b.build()};
  // Makes sure that the undamaged program is fully understood, with three codes from the range and
  // one from the supplement; otherwise the damaged copies would exercise little of the parser.
  ASSERT_EQ(readCff(programs[1]).names.size(), 4u);
  std::mt19937 rng(12345);
  for (const std::string &prog : programs) {
    for (size_t n = 0; n <= prog.size(); ++n) {
      std::string cut = prog.substr(0, n);
      // The vector holds exactly the bytes of the prefix. A std::string keeps a zero byte after
      // its data, and a read one past the end would go unnoticed there.
      std::vector<char> heap(cut.begin(), cut.end());
      Type1CFontFile ff(heap.data(), (int)heap.size());
    }
    for (int round = 0; round < 2000; ++round) {
      std::vector<char> heap(prog.begin(), prog.end());
      // One to four bytes are overwritten at random places, few enough for many copies to get past
      // the header and reach the inner tables.
      int flips = 1 + (int)(rng() % 4);
      for (int k = 0; k < flips; ++k) {
        heap[rng() % heap.size()] = (char)(rng() & 0xff);
      }
      Type1CFontFile ff(heap.data(), (int)heap.size());
      FontEncoding *enc = ff.getEncoding(gFalse);
      if (enc) {
        // Whatever the damage, an encoding that is handed out has its full 256 codes.
        EXPECT_EQ(enc->getSize(), 256);
      }
    }
  }
}

TEST(Type1FontFile, DamagedProgramsStayInBounds) {
  std::string prog =
      std::string(type1Header) + "/Encoding 256 array\ndup 65 /A put\nreadonly def\n";
  // The program has both a StandardEncoding line and an encoding array, so the cuts fall within
  // either form, in the middle of keywords, numbers and names.
  for (size_t n = 0; n <= prog.size(); ++n) {
    std::vector<char> heap(prog.begin(), prog.begin() + n);
    Type1FontFile ff(heap.data(), (int)heap.size());
  }
}

//------------------------------------------------------------------------
// Programs read from a stream

// A stream of prefix, then n bytes of a repeated pattern, made as they are
// read (a program that inflates to gigabytes without holding them in the
// test); counts the bytes handed out.
class PatternStream : public Stream {
public:
  // The pattern must not be empty when n is above 0, because the position is taken modulo its
  // size.
  PatternStream(std::string prefixA, std::string patternA, long long nA)
      : prefix(std::move(prefixA)), pattern(std::move(patternA)), n(nA) {}
  FilterKind getKind() override { return filterNone; }
  void reset() override { pos = 0; }
  // The position is 64 bits wide but the interface returns an int, so it is capped at the largest
  // int instead of wrapping to a negative number.
  int getPos() override { return (int)(pos > 0x7fffffff ? 0x7fffffff : pos); }
  GBool isBinary(GBool last = gTrue) override { return last; }
  Stream *getBaseStream() override { return this; }
  FILE *getFile() override { return nullptr; }
  Dict *getDict() override { return nullptr; }
  // Equals the position, since that moves by one for each byte taken; a reset sets it back to 0.
  long long consumed() const { return pos; }

protected:
  // Gives the byte at the current position and steps past it only if advance is set, so a peek is
  // not counted as consumed. The end of the data does not move the position either, and asking
  // again returns EOF again.
  int refill(GBool advance) override {
    long long p = pos;
    int c;
    if (p < (long long)prefix.size()) {
      // The mask keeps bytes from 0x80 up positive; where char is signed, 0xff would otherwise
      // look like EOF.
      c = prefix[p] & 0xff;
    } else {
      p -= (long long)prefix.size();
      // Beyond the prefix the byte is worked out from the position alone, so even a gigabyte of
      // data takes no memory.
      c = p < n ? pattern[p % pattern.size()] & 0xff : EOF;
    }
    if (advance && c != EOF) {
      ++pos;
    }
    return c;
  }

private:
  std::string prefix, pattern;
  long long n;
  long long pos = 0;
};

Type1Result readType1Stream(const std::string &data) {
  // With n at 0 the pattern is not used and the stream ends right after data, which makes the
  // result comparable with readType1 on the same bytes.
  PatternStream str(data, "x", 0);
  Type1FontFile ff(&str);
  Type1Result r;
  r.name = ff.getName() ? ff.getName() : "(none)";
  FontEncoding *enc = ff.getEncoding(gFalse);
  r.hasEncoding = enc != nullptr;
  r.names = namesOf(enc);
  return r;
}

CffResult readCffStream(const std::string &data) {
  // As above, the stream holds just data. It is declared before the reader and so outlives it.
  PatternStream str(data, "x", 0);
  Type1CFontFile ff(&str);
  CffResult r;
  r.name = ff.getName() ? ff.getName() : "(none)";
  FontEncoding *enc = ff.getEncoding(gFalse);
  r.hasEncoding = enc != nullptr;
  r.names = namesOf(enc);
  return r;
}

bool operator==(const Type1Result &a, const Type1Result &b) {
  return a.name == b.name && a.hasEncoding == b.hasEncoding && a.names == b.names;
}
bool operator==(const CffResult &a, const CffResult &b) {
  return a.name == b.name && a.hasEncoding == b.hasEncoding && a.names == b.names;
}

// The stream reader keeps only the lines the parser can examine, each in
// its first 255 bytes: random programs of short, long and empty lines,
// CR and LF runs, encoding arrays early and late, must give what the whole
// program in memory gives.
TEST(Type1FontFile, StreamGivesWhatMemoryGives) {
  std::mt19937 rng(4711);
  const char *const pieces[] = {"/FontName /Rand def", "/Encoding 256 array",
                                "/Encoding StandardEncoding def", "dup 65 /A put",
                                "dup 300 /B put", "dup 66 /B put", "readonly def",
                                "  def", "%comment", "dup\t67\t/C\tput", "/FontName"};
  // The empty ending joins a piece to the next one, which makes longer lines with keywords in
  // their middle.
  const char *const ends[] = {"\n", "\r", "\r\n", "\n\n\r", ""};
  int checked = 0;
  for (int round = 0; round < 400; ++round) {
    std::string prog = rng() % 4 == 0 ? "\r\n" : "";
    // Up to 599 pieces, so many programs run past both the 100 header lines and the 300 lines of
    // an encoding array.
    int lines = (int)(rng() % 600);
    for (int l = 0; l < lines; ++l) {
      // 0 to 10 pick one of the eleven pieces; 11 to 13 make a long line, and 12 adds a name that
      // does not stand at the start of its line.
      int k = (int)(rng() % 14);
      if (k < 11) {
        prog += pieces[k];
      } else {
        // A long line whose keyword, if any, lies past the 255 bytes.
        prog += std::string(200 + rng() % 200, 'z');
        if (k == 12) {
          prog += "/FontName /Late def";
        }
      }
      prog += ends[rng() % 5];
    }
    Type1Result mem = readType1(prog), str = readType1Stream(prog);
    EXPECT_TRUE(mem == str) << "round " << round << ": " << mem.name << " / " << str.name;
    checked += mem.hasEncoding;
  }
  // Guards against an empty success: if hardly any of the 400 programs had an encoding, equal
  // results would prove little.
  EXPECT_GT(checked, 50);
}

// A CFF program is kept only as far as its tables lie: every prefix and
// damaged copy must give what it gives in memory.
TEST(Type1CFontFile, StreamGivesWhatMemoryGives) {
  CffBuilder b;
  b.nGlyphs = 4;
  b.charset = "\x01" + two(391) + "\x02";
  b.encoding = std::string("\x81\x01\x41\x02\x01\xa0\x01\x87", 8);
  b.strings = {"g1", "g2", "g3"};
  std::vector<std::string> programs = {fixture("nimbusroman-subset.cff"), b.build()};
  std::mt19937 rng(999);
  for (const std::string &prog : programs) {
    EXPECT_TRUE(readCff(prog) == readCffStream(prog));
    // Steps of 7 keep the run short while the cuts still fall at varying places within tables and
    // offsets.
    for (size_t n = 0; n <= prog.size(); n += 7) {
      std::string cut = prog.substr(0, n);
      EXPECT_TRUE(readCff(cut) == readCffStream(cut)) << "prefix " << n;
    }
    for (int round = 0; round < 300; ++round) {
      std::string bad = prog;
      for (int k = 0; k < 3; ++k) {
        // Damage may hit offsets and counts, which decide how far the stream reader goes on
        // reading; it must then hold every byte that the parser looks at in memory.
        bad[rng() % bad.size()] = (char)(rng() & 0xff);
      }
      EXPECT_TRUE(readCff(bad) == readCffStream(bad)) << "round " << round;
    }
  }
}

// A program that inflates to a gigabyte is read only as far as needed.
TEST(FontFile, StreamReadersStopWhereTheTablesEnd) {
  const long long gigabyte = 1LL << 30;
  PatternStream t1("/FontName /Bomb def\n/Encoding StandardEncoding def\n", "a\n", gigabyte);
  Type1FontFile type1(&t1);
  ASSERT_NE(type1.getName(), nullptr);
  EXPECT_STREQ(type1.getName(), "Bomb");
  EXPECT_NE(type1.getEncoding(gFalse), nullptr);
  // Even all 100 header lines come to 51 bytes of prefix plus 98 lines of 2 bytes, 247 in total,
  // so the limit leaves ample room without allowing a read of the whole stream.
  EXPECT_LT(t1.consumed(), 4096);

  std::string cff = fixture("nimbusroman-subset.cff");
  PatternStream t1c(cff, std::string(1, '\0'), gigabyte);
  Type1CFontFile type1c(&t1c);
  EXPECT_TRUE(readCff(cff) == readCffStream(cff));
  ASSERT_NE(type1c.getName(), nullptr);
  EXPECT_EQ(namesOf(type1c.getEncoding(gFalse)), readCff(cff).names);
  // The zeros after the font belong to no table, so not one of them may be taken from the stream.
  EXPECT_LE(t1c.consumed(), (long long)cff.size());
}

// Past the bound, a reader reports once and keeps what it has (a bound of
// 1 MiB here, to keep the test fast; the readers' own is maxProgramBytes).
TEST(FontFile, StreamReadersReportTheBoundOnce) {
  ErrorCapture errs;
  const int bound = 1 << 20;
  const long long past = bound + 4096LL;
  // The second line is an unbroken run of x longer than the bound, so the reader meets the bound
  // while still looking for the end of that line.
  PatternStream t1("/FontName /Long def\n", "x", past);
  Type1FontFile type1(&t1, bound);
  ASSERT_NE(type1.getName(), nullptr);
  EXPECT_STREQ(type1.getName(), "Long");
  // No encoding line exists in the part that was read, so there is no encoding; the name from the
  // first line stays.
  EXPECT_EQ(type1.getEncoding(gFalse), nullptr);

  // A charset beyond the bound: the encoding keeps its codes without names.
  CffBuilder b;
  b.nGlyphs = 2;
  // The charset string is empty, so this offset is written as given. It lies 16 bytes past the
  // bound, and the reader reaches the bound on its way there.
  b.charsetOffset = bound + 16;
  // Format 0 with one code, 0x41 for glyph 1; it lies near the start and is read in full, but the
  // glyph's SID is out of reach.
  b.encoding = std::string("\x00\x01\x41", 3);
  PatternStream t1c(b.build(), std::string(1, '\0'), past);
  Type1CFontFile type1c(&t1c, bound);
  ASSERT_NE(type1c.getEncoding(gFalse), nullptr);
  EXPECT_TRUE(namesOf(type1c.getEncoding(gFalse)).empty());
  // Reading may go slightly past the bound, by 32 bytes at most, but not on through the 4096 extra
  // bytes on offer.
  EXPECT_LE(t1c.consumed(), bound + 32LL);
  std::string msg =
      "Font program too large: only its first " + std::to_string(bound) + " bytes are read";
  // One message from each of the two readers; a reader that reported at every further read would
  // make the list longer.
  EXPECT_EQ(errs.messages(), (std::vector<std::string>{msg, msg}));
}

}  // namespace
