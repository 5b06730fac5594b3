// TextUnicode: glyph names by the rules of the Adobe Glyph List, UTF-8
// writing with ligatures as letters, Adobe-Japan1 CIDs and the names the
// output encodings know code points by.
#include "TextUnicode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using U = std::vector<Guint>;

// The vector holds just the n code points reported, so a comparison checks count and values
// together. The buffer has 8 entries, so size must not exceed 8.
static U names(const char *name, int size = 8) {
  Guint u[8];
  int n = glyphNameToUnicode(name, u, size);
  return U(u, u + n);
}

// An empty expected list means that the call must return 0.
struct NameCase {
  const char *name;
  const char *glyph;
  U expected;
};
// An unknown component is skipped without losing its neighbours, so f_xyzzy_i still gives f and i.
// After "uni" the digits are read in groups of four: 00660069 splits into 0066 and 0069, again f
// and i.
static const NameCase nameCases[] = {
    {"ListedName", "eacute", {0xE9}},
    {"SingleLetter", "A", {0x41}},
    {"Ligature", "fi", {0xFB01}},
    {"QuoteRight", "quoteright", {0x2019}},
    {"LegacyName", "afii10017", {0x410}},
    {"SeveralCodePoints", "lamedholamdagesh", {0x5DC, 0x5B9, 0x5BC}},
    {"SuffixDropped", "a.sc", {0x61}},
    {"OnlySuffix", ".notdef", {}},
    {"Components", "f_f_i", {'f', 'f', 'i'}},
    {"ComponentsWithSuffix", "T_h.liga", {'T', 'h'}},
    {"UnknownComponentGivesNothing", "f_xyzzy_i", {'f', 'i'}},
    {"Uni", "uni00E9", {0xE9}},
    {"UniSeveral", "uni00660069", {'f', 'i'}},
    {"UniLowerCaseHex", "uni00e9", {}},
    {"UniNotMultipleOfFour", "uni00E", {}},
    {"UniSurrogate", "uniD83D", {}},
    {"UFourDigits", "u00E9", {0xE9}},
    {"USixDigits", "u1F600", {0x1F600}},
    {"UBeyondUnicode", "u110000", {}},
    {"USurrogate", "uDC00", {}},
    {"UThreeDigits", "u0E9", {}},
    {"UnknownName", "g65", {}},
    {"Empty", "", {}},
};
class TextUnicodeNameTest : public testing::TestWithParam<NameCase> {};
TEST_P(TextUnicodeNameTest, MapsGlyphName) {
  EXPECT_EQ(names(GetParam().glyph), GetParam().expected);
}
// The name field becomes part of the test's name, so it has to be unique within the table and keep
// to letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, TextUnicodeNameTest, testing::ValuesIn(nameCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(TextUnicode, GlyphNameStopsAtRoom) {
  // With room for two, the result is the count written, not the three that the whole name would
  // need.
  EXPECT_EQ(names("f_f_i", 2), (U{'f', 'f'}));
  EXPECT_EQ(names(nullptr), U{});
  std::string longName(300, 'a');
  EXPECT_EQ(names(longName.c_str()), U{});
}

// Strictly ascending strcmp order also rules out duplicate names; the second table is held to the
// same rule by code point.
TEST(TextUnicode, AglTableIsSorted) {
  for (int i = 1; i < aglTableSize; ++i) {
    ASSERT_LT(strcmp(aglTable[i - 1].name, aglTable[i].name), 0) << aglTable[i].name;
  }
  for (int i = 1; i < unicodeOutputNamesSize; ++i) {
    ASSERT_LT(unicodeOutputNames[i - 1].u, unicodeOutputNames[i].u);
  }
}

// Writing starts at offset 0, so the returned end offset is also the length.
static std::string utf8(Guint u, int size = 16) {
  char buf[16];
  int n = appendUTF8(u, buf, 0, size);
  return std::string(buf, n);
}

struct Utf8Case {
  const char *name;
  Guint u;
  std::string out;
};
static const Utf8Case utf8Cases[] = {
    {"Ascii", 0x41, "A"},
    {"TwoBytes", 0xE9, "\xC3\xA9"},
    {"ThreeBytes", 0x4E00, "\xE4\xB8\x80"},
    {"FourBytes", 0x1F600, "\xF0\x9F\x98\x80"},
    {"LigatureFi", 0xFB01, "fi"},
    {"LigatureFfi", 0xFB03, "ffi"},
    {"LigatureSt", 0xFB06, "st"},
    {"ControlIsSpace", 0x09, " "},
    {"C1ControlIsSpace", 0x85, " "},
    {"BeyondUnicodeIsNothing", 0x110000, ""},
};
class TextUnicodeUtf8Test : public testing::TestWithParam<Utf8Case> {};
TEST_P(TextUnicodeUtf8Test, Writes) { EXPECT_EQ(utf8(GetParam().u), GetParam().out); }
INSTANTIATE_TEST_SUITE_P(Table, TextUnicodeUtf8Test, testing::ValuesIn(utf8Cases),
                         [](const auto &i) { return std::string(i.param.name); });

// A character is written whole or not at all. From offset 2 of 4 only two bytes are left, so the
// three-byte kanji and the three letters of ffi both leave the offset at 2.
TEST(TextUnicode, Utf8LeavesOutWhatDoesNotFit) {
  char buf[4] = {0, 0, 0, 0};
  EXPECT_EQ(appendUTF8(0x4E00, buf, 2, 4), 2);
  EXPECT_EQ(appendUTF8(0xFB03, buf, 2, 4), 2);
  // The last byte may be used: no room is kept for a terminating null.
  EXPECT_EQ(appendUTF8('A', buf, 3, 4), 4);
}

// The characters take 1, 2, 3, 4 and 1 bytes, so 11 bytes count as 5.
TEST(TextUnicode, CountsCharacters) {
  std::string s = "a\xC3\xA9\xE4\xB8\x80\xF0\x9F\x98\x80z";
  EXPECT_EQ(countUTF8Chars(s.data(), (int)s.size()), 5);
}

// CIDs outside 0 to japan1UnicodeSize - 1 give 0, the same result as CID 0.
TEST(TextUnicode, Japan1Cids) {
  EXPECT_EQ(japan1CIDToUnicode(0), 0u);
  EXPECT_EQ(japan1CIDToUnicode(1), 0x20u);
  EXPECT_EQ(japan1CIDToUnicode(34), 0x41u);
  EXPECT_EQ(japan1CIDToUnicode(843), 0x3042u);   // hiragana a
  EXPECT_EQ(japan1CIDToUnicode(1125), 0x4E9Cu);  // the first level-1 kanji
  EXPECT_EQ(japan1CIDToUnicode(-1), 0u);
  EXPECT_EQ(japan1CIDToUnicode(japan1UnicodeSize), 0u);
}

TEST(TextUnicode, OutputNames) {
  EXPECT_STREQ(unicodeOutputName(0x2019), "quoteright");
  EXPECT_STREQ(unicodeOutputName(0xE9), "eacute");
  EXPECT_STREQ(unicodeOutputName(0xFB01), "fi");
  EXPECT_STREQ(unicodeOutputName(0x2026), "ellipsis");
  // A code point without a name gives a null pointer, not an empty string, so callers must check
  // before using it.
  EXPECT_EQ(unicodeOutputName(0x4E00), nullptr);
}

}  // namespace
