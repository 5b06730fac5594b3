// The text device and Unicode: UTF-8 text from ToUnicode maps, glyph names
// and Adobe-Japan1 CIDs; fonts whose characters come from their ToUnicode
// map written in Latin-1 and 7-bit ASCII; layout by characters in UTF-8.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Dict.h"
#include "GfxFont.h"
#include "Params.h"
#include "TextOutputDev.h"
#include "support/EncodingGuard.h"
#include "support/ErrorCapture.h"
#include "support/PdfObjects.h"
#include "text/TextTestFont.h"

namespace {

// A font from dictText with toUnicode (unless null) as its /ToUnicode.
static GfxFont *makeFont(const std::string &dictText, const char *toUnicode) {
  // Builds the font from PDF source text, as a document would supply it, with the map added as a
  // stream of its own. The caller deletes the font.
  Object dict;
  parseObj(dictText, &dict);
  if (toUnicode) {
    Object str;
    makeStream("<< >>", toUnicode, &str);
    // The stream passes into the dictionary, which is why only the dictionary is freed below.
    dict.getDict()->add(copyString("ToUnicode"), &str);
  }
  Ref r = {3, 0};
  GfxFont *font = new GfxFont("F0", r, dict.getDict());
  dict.free();
  return font;
}

// A composite font with one descendant. The ordering names the character collection, Japan1 or
// Identity, and encoding is a PDF name with its slash; with /Identity-H the two-byte codes are the
// CIDs themselves.
static std::string type0(const char *ordering, const char *encoding) {
  return std::string("<< /Type /Font /Subtype /Type0 /BaseFont /Sans /Encoding ") + encoding +
         " /DescendantFonts [ << /Type /Font /Subtype /CIDFontType2 /BaseFont /Sans "
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (" +
         ordering + ") /Supplement 0 >> /DW 500 >> ] >>";
}

// Codes of a font with glyphs named by /Differences, and their UTF-8 text.
static std::string showCodes(TextEncoding enc, GfxFont *font, const std::vector<int> &codes,
                             bool sixteen = false) {
  // The text goes straight to a TextPage, without a device or file, so the encoding is the one
  // passed in. The font stays with the caller.
  GfxState *state = makeTestState();
  state->setFont(font, 10);
  state->setTextMat(1, 0, 0, 1, 100, 700);
  state->textMoveTo(0, 0);
  TextPage page(enc, gFalse);
  page.beginString(state, nullptr, gFalse);
  double x = 100;
  for (int c : codes) {
    // The 16-bit path takes a CID and the character set the font reports; the other path keeps one
    // byte, so its codes must be below 256.
    if (sixteen) {
      page.addChar16(state, x, 700, 5, 0, c, font->getCharSet16());
    } else {
      page.addChar(state, x, 700, 5, 0, (Guchar)c);
    }
    // The step equals the width given to each character, so the codes touch and stay one string.
    x += 5;
  }
  page.endString();
  // Only the first string of the page is returned, and an empty text if the page has none. It is
  // copied here because clear takes the strings away.
  std::string out(page.getFirstYX() ? page.getFirstYX()->getText()->getCString() : "",
                  page.getFirstYX() ? page.getFirstYX()->getText()->getLength() : 0);
  page.clear();
  delete state;
  return out;
}

// The number before each section is its count of entries and must be kept in step with them. Code
// 5 is the fi ligature and code 7 a kanji. The range gives its values as an array: 10 is "e", and
// 11 is the surrogate pair D83D DE00, one character, U+1F600.
static const char *const identityUCS =
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "7 beginbfchar <0001> <0063> <0002> <0061> <0003> <0066> <0004> <00E9>\n"
    "<0005> <FB01> <0006> <2019> <0007> <65E5> endbfchar\n"
    "1 beginbfrange <0010> <0011> [<0065> <D83DDE00>] endbfrange\n";

struct NameCase {
  const char *name;
  const char *glyph;
  std::string out;
};
// Unlike Latin-1 output, UTF-8 keeps the curved quote and the real minus sign, but ligatures are
// still spelled as letters. A name made of parts is split at its underscores, and g233 is code E9,
// which becomes the two bytes C3 A9.
static const NameCase utf8NameCases[] = {
    {"Eacute", "eacute", "\xC3\xA9"},
    {"QuoteRightIsTypographic", "quoteright", "\xE2\x80\x99"},
    {"LigatureAsLetters", "fi", "fi"},
    {"ComponentLigature", "f_f_l", "ffl"},
    {"UniName", "uni4E00", "\xE4\xB8\x80"},
    {"Euro", "Euro", "\xE2\x82\xAC"},
    {"Minus", "minus", "\xE2\x88\x92"},
    {"NumericNameAsLatin1Code", "g233", "\xC3\xA9"},
    {"UnknownIsSpace", "xyzzy", " "},
};
class TextOutputDevUtf8NameTest : public testing::TestWithParam<NameCase> {};
TEST_P(TextOutputDevUtf8NameTest, WritesGlyphNameAsUtf8) {
  GfxFont *font = makeTestFont({{1, GetParam().glyph}});
  EXPECT_EQ(showCodes(textEncodingUTF8, font, {1}), GetParam().out);
  delete font;
}
INSTANTIATE_TEST_SUITE_P(Table, TextOutputDevUtf8NameTest, testing::ValuesIn(utf8NameCases),
                         [](const auto &i) { return std::string(i.param.name); });

// The names a and b contradict the map on purpose, so "ab" in the output would show the names
// winning. The expected strings are split before "flc" because a hexadecimal escape would
// otherwise take the "f" as another digit.
TEST(TextOutputDevUnicode, ToUnicodeWinsOverGlyphNames) {
  EncodingGuard guard(textEncodingUTF8);
  GfxFont *font = makeFont(
      "<< /Type /Font /Subtype /Type3 /Encoding << /Differences [ 1 /a /b /c ] >> >>",
      "2 beginbfchar <01> <00E9> <02> <FB02> endbfchar");
  // Codes 1 and 2 from the map, code 3 by its name.
  EXPECT_EQ(showCodes(textEncodingUTF8, font, {1, 2, 3}), "\xC3\xA9" "flc");
  // The map wins over the names in the other encodings too.
  EXPECT_EQ(showCodes(textEncodingLatin1, font, {1, 2, 3}), "\xE9" "flc");
  // In 7-bit output the e acute from the map loses its accent and the ligature FB02 is still two
  // letters.
  EXPECT_EQ(showCodes(textEncodingASCII7, font, {1, 2, 3}), "eflc");
  delete font;
}

// A TrueType subset as office programs write it: no /Encoding (so MacRoman
// names, none below 32), codes 1, 2, ... given in order of first use, and
// the characters only in the ToUnicode map.
static const char *const officeFont =
    "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Calibri /FirstChar 1 /LastChar 12 "
    "/Widths [ 500 500 500 500 250 500 250 500 500 500 500 500 ] >>";
// The map covers both ways of giving values, single entries and a range with an array, in which 8,
// 9 and 0A are the en dash, the right quote and the ellipsis. Code 6 has no entry, and 7 and 0F
// have values that are not text.
static const char *const officeMap =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "4 beginbfchar <01> <0043> <02> <0061> <03> <0066> <04> <00E9> endbfchar\n"
    "2 beginbfrange <05> <05> <0020> <08> <0A> [<2013> <2019> <2026>] endbfrange\n"
    "6 beginbfchar <07> <0009> <0B> <FB01> <0C> <0142> <0D> <20AC> <0E> <00B0> <0F> <0000>\n"
    "endbfchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// The codes are drawn as one string in the given output encoding, and out holds the exact bytes
// expected.
struct OfficeCase {
  const char *name;
  TextEncoding enc;
  std::vector<int> codes;
  std::string out;
};
// The same codes run through the three encodings to show where they differ: code 12, U+0142, is C5
// 82 in UTF-8 but plain "l" in the other two, and code 8, the en dash, is byte AD in Latin-1 and
// "-" in 7-bit output.
static const OfficeCase officeCases[] = {
    {"Latin1Word", textEncodingLatin1, {1, 2, 3, 4, 5}, "Caf\xE9 "},
    {"Ascii7Word", textEncodingASCII7, {1, 2, 3, 4, 5}, "Cafe "},
    {"Utf8Word", textEncodingUTF8, {1, 2, 3, 4, 5}, "Caf\xC3\xA9 "},
    // Dash, quote and ellipsis through the names the output encodings know.
    {"Latin1Punctuation", textEncodingLatin1, {8, 9, 10}, "\xAD'..."},
    {"Ascii7Punctuation", textEncodingASCII7, {8, 9, 10}, "-'..."},
    {"Utf8Punctuation", textEncodingUTF8, {8, 9, 10}, "\xE2\x80\x93\xE2\x80\x99\xE2\x80\xA6"},
    {"Latin1LigatureAndLslash", textEncodingLatin1, {11, 12}, "fil"},
    {"Ascii7LigatureAndLslash", textEncodingASCII7, {11, 12}, "fil"},
    {"Utf8LigatureAndLslash", textEncodingUTF8, {11, 12}, "fi\xC5\x82"},
    // No Latin-1 name for the euro sign; no 7-bit one for the degree sign.
    {"Latin1EuroDegree", textEncodingLatin1, {13, 14}, " \xB0"},
    {"Ascii7EuroDegree", textEncodingASCII7, {13, 14}, "  "},
    // A tab and U+0000 are no text, and codes 0 and 6 have no value: the
    // glyph names (MacRoman, none here) give spaces, as before.
    {"Latin1ControlValuesAndGaps", textEncodingLatin1, {7, 15, 6, 0}, "    "},
};
class TextOutputDevOfficeFontTest : public testing::TestWithParam<OfficeCase> {};
TEST_P(TextOutputDevOfficeFontTest, TakesCharactersFromMap) {
  // The capture stands before makeFont so that complaints made while the map is read are caught as
  // well.
  ErrorCapture errors;
  EncodingGuard guard(GetParam().enc);
  GfxFont *font = makeFont(officeFont, officeMap);
  EXPECT_EQ(showCodes(GetParam().enc, font, GetParam().codes), GetParam().out);
  // The PostScript lines around the map, such as findresource and defineresource, must be passed
  // over without an error message.
  EXPECT_EQ(errors.messages(), std::vector<std::string>{});
  delete font;
}
INSTANTIATE_TEST_SUITE_P(Table, TextOutputDevOfficeFontTest, testing::ValuesIn(officeCases),
                         [](const auto &i) { return std::string(i.param.name); });

struct UnusableCase {
  const char *name;
  const char *map;
};
// None of these maps gives a usable character: the first has no entries, the second is no map, and
// the third maps codes 41 to 43, the very codes 65 to 67 the test draws, to U+0000, U+FFFD and a
// control code.
static const UnusableCase unusableCases[] = {
    {"NoEntries", "1 begincodespacerange <00> <FF> endcodespacerange\n"},
    {"Garbage", "%!PS not a CMap at all ) ] >>"},
    {"NotDefinedValues", "3 beginbfchar <41> <0000> <42> <FFFD> <43> <001F> endbfchar"},
};
class TextOutputDevUnusableMapTest : public testing::TestWithParam<UnusableCase> {};
TEST_P(TextOutputDevUnusableMapTest, GlyphNamesWorkAsBefore) {
  // The messages are captured but not compared, since the test is about the text alone.
  ErrorCapture errors;
  GfxFont *font = makeFont(
      "<< /Type /Font /Subtype /Type3 /Encoding << /Differences [ 65 /Aacute /quoteright "
      "/fi ] >> >>",
      GetParam().map);
  // Aacute, quoteright and fi come from /Differences: byte C1 in Latin-1, plain "A" in 7-bit
  // output, with the quote and ligature alike in both.
  EXPECT_EQ(showCodes(textEncodingLatin1, font, {65, 66, 67}), "\xC1'fi");
  EXPECT_EQ(showCodes(textEncodingASCII7, font, {65, 66, 67}), "A'fi");
  delete font;
}
INSTANTIATE_TEST_SUITE_P(Table, TextOutputDevUnusableMapTest, testing::ValuesIn(unusableCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(TextOutputDevUnicode, MapAgreeingWithNamesChangesNothing) {
  // Names and map give the same characters: the output is the names' own.
  const std::vector<std::pair<int, const char *>> names = {
      {1, "quoteright"}, {2, "endash"}, {3, "minus"}, {4, "fi"}, {5, "Lslash"}, {6, "eacute"}};
  GfxFont *plain = makeTestFont(names);
  // The same six names as in the plain font, now with a map giving the Unicode value of each, such
  // as 2212 for minus.
  GfxFont *mapped = makeFont(
      "<< /Type /Font /Subtype /Type3 /Encoding << /Differences [ 1 /quoteright /endash "
      "/minus /fi /Lslash /eacute ] >> >>",
      "6 beginbfchar <01> <2019> <02> <2013> <03> <2212> <04> <FB01> <05> <0141> <06> <00E9> "
      "endbfchar");
  // The two fonts are compared with each other, not with fixed bytes, so any difference between
  // the path through the map and the path through the names shows up, for instance if the minus
  // sign stopped being "-".
  for (TextEncoding enc : {textEncodingLatin1, textEncodingASCII7}) {
    EXPECT_EQ(showCodes(enc, mapped, {1, 2, 3, 4, 5, 6}), showCodes(enc, plain, {1, 2, 3, 4, 5, 6}));
  }
  delete plain;
  delete mapped;
}

struct MappedCase {
  const char *name;
  TextEncoding enc;
  std::vector<int> cids;
  std::string out;
};
// Codes 1 to 7, 10 and 11 are those of identityUCS. A character the output encoding lacks becomes
// one space, as the kanji does in Latin-1, and so does 4E00, which has no entry in the map and
// must not be taken for a Unicode value itself.
static const MappedCase mappedCases[] = {
    {"Latin1Letters", textEncodingLatin1, {1, 2, 3, 4}, "caf\xE9"},
    {"Ascii7Letters", textEncodingASCII7, {1, 2, 3, 4}, "cafe"},
    {"Utf8Letters", textEncodingUTF8, {1, 2, 3, 4}, "caf\xC3\xA9"},
    {"Latin1LigatureByName", textEncodingLatin1, {5}, "fi"},
    {"Ascii7LigatureByName", textEncodingASCII7, {5}, "fi"},
    {"Utf8Ligature", textEncodingUTF8, {5}, "fi"},
    {"Latin1QuoteByName", textEncodingLatin1, {6}, "'"},
    {"Utf8Quote", textEncodingUTF8, {6}, "\xE2\x80\x99"},
    {"Latin1LacksKanji", textEncodingLatin1, {7}, " "},
    {"Ascii7LacksKanji", textEncodingASCII7, {7}, " "},
    {"Utf8Kanji", textEncodingUTF8, {7}, "\xE6\x97\xA5"},
    {"Utf8ArrayAndSurrogates", textEncodingUTF8, {0x10, 0x11}, "e\xF0\x9F\x98\x80"},
    {"Latin1NotInMapIsSpace", textEncodingLatin1, {0x4E00}, " "},
};
class TextOutputDevMappedTest : public testing::TestWithParam<MappedCase> {};
TEST_P(TextOutputDevMappedTest, WritesMapValueInOutputEncoding) {
  ErrorCapture errors;
  GfxFont *font = makeFont(type0("Identity", "/Identity-H"), identityUCS);
  // Checked first because the character set selects the conversion in addChar16; with another one
  // the cases below would test something else.
  ASSERT_EQ(font->getCharSet16(), charSetUnicodeMap);
  EXPECT_EQ(showCodes(GetParam().enc, font, GetParam().cids, true), GetParam().out);
  delete font;
}
INSTANTIATE_TEST_SUITE_P(Table, TextOutputDevMappedTest, testing::ValuesIn(mappedCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(TextOutputDevUnicode, Japan1InUtf8) {
  EncodingGuard guard(textEncodingUTF8);
  // No map is given, so the characters can come only from the Japan1 collection.
  GfxFont *font = makeFont(type0("Japan1", "/Identity-H"), nullptr);
  // Hiragana a, the first level-1 kanji, CID 0 (nothing).
  EXPECT_EQ(showCodes(textEncodingUTF8, font, {843, 1125, 0}, true),
            "\xE3\x81\x82\xE4\xBA\x9C ");
  // EUC-JP otherwise.
  EXPECT_EQ(showCodes(textEncodingLatin1, font, {843}, true), "\xA4\xA2");
  delete font;
}

// 034B is 843, so the map turns that CID into "X", while 844 has no entry and falls back to the
// collection, giving U+3043. The choice is made for each character and not once for the font.
TEST(TextOutputDevUnicode, Japan1Utf8TakesToUnicodeFirst) {
  EncodingGuard guard(textEncodingUTF8);
  GfxFont *font = makeFont(type0("Japan1", "/Identity-H"),
                           "1 beginbfchar <034B> <0058> endbfchar");
  EXPECT_EQ(showCodes(textEncodingUTF8, font, {843, 844}, true), "X\xE3\x81\x83");
  delete font;
}

// Runs written by dump: a page with "caf\xE9" shown at x 100 and "x" at 200
// on one line.
static std::string dumpPage(TextEncoding enc, GfxFont *font, const std::vector<int> &word1,
                            const std::vector<int> &word2, bool sixteen) {
  GfxState *state = makeTestState();
  state->setFont(font, 10);
  TextPage page(enc, gFalse);
  double xs[2] = {100, 200};
  const std::vector<int> *words[2] = {&word1, &word2};
  for (int w = 0; w < 2; ++w) {
    // Each word gets a text position and a string of its own, so the gap between 100 and 200 has
    // to be filled in by the layout.
    state->setTextMat(1, 0, 0, 1, xs[w], 700);
    state->textMoveTo(0, 0);
    page.beginString(state, nullptr, gFalse);
    double x = xs[w];
    for (int c : *words[w]) {
      if (sixteen) {
        page.addChar16(state, x, 700, 5, 0, c, font->getCharSet16());
      } else {
        page.addChar(state, x, 700, 5, 0, (Guchar)c);
      }
      x += 5;
    }
    page.endString();
  }
  // The strings must be joined into lines before dump writes them.
  page.coalesce();
  FILE *f = tmpfile();
  page.dump(f);
  // The position after writing is the number of bytes written. rewind is needed as well, since a
  // stream may not go from writing to reading without a flush or a move.
  long n = ftell(f);
  rewind(f);
  std::string out(n, '\0');
  size_t got = fread(&out[0], 1, n, f);
  // Cut to the bytes actually read, so that a short read shows as missing text and not as trailing
  // NULs.
  out.resize(got);
  fclose(f);
  delete state;
  return out;
}

TEST(TextOutputDevUnicode, Utf8ColumnsCountCharacters) {
  ErrorCapture errors;
  GfxFont *font = makeFont(type0("Identity", "/Identity-H"), identityUCS);
  // The second word is code 1 again, which is why each line ends in "c".
  std::string latin1 = dumpPage(textEncodingLatin1, font, {1, 2, 3, 4}, {1}, true);
  std::string utf8 = dumpPage(textEncodingUTF8, font, {1, 2, 3, 4}, {1}, true);
  EXPECT_EQ(latin1, "caf\xE9    c\n");
  // The word is four characters in both encodings but five bytes in UTF-8. The same four spaces in
  // both lines show that columns are counted in characters; counting bytes would move the second
  // word.
  EXPECT_EQ(utf8, "caf\xC3\xA9    c\n");
  delete font;
}

// The same rule for glyph names on the 8-bit path: three characters take six bytes in UTF-8, yet
// the gap stays four spaces wide.
TEST(TextOutputDevUnicode, Utf8ColumnsOfEightBitText) {
  GfxFont *font = makeTestFont({{1, "eacute"}, {2, "x"}});
  EXPECT_EQ(dumpPage(textEncodingLatin1, font, {1, 1, 1}, {2}, false), "\xE9\xE9\xE9    x\n");
  EXPECT_EQ(dumpPage(textEncodingUTF8, font, {1, 1, 1}, {2}, false),
            "\xC3\xA9\xC3\xA9\xC3\xA9    x\n");
  delete font;
}

TEST(TextOutputDevUnicode, Utf8SpreadsWidthOverCharacters) {
  GfxFont *font = makeTestFont({{1, "eacute"}, {2, "f_f_i"}});
  GfxState *state = makeTestState();
  state->setFont(font, 10);
  TextPage page(textEncodingUTF8, gFalse);
  page.beginString(state, nullptr, gFalse);
  page.addChar(state, 100, 700, 6, 0, 1);
  // Starts at 106 and is 9 wide, and its name stands for three letters, so each gets 3 and the
  // edges are 109, 112 and 115.
  page.addChar(state, 106, 700, 9, 0, 2);
  page.endString();
  // The string belongs to the page, so it may be used only until clear below.
  TextString *s = page.getFirstYX();
  ASSERT_NE(s, nullptr);
  // Two bytes for the e acute and one each for f, f and i. The test stops here if this is wrong,
  // because the indexes below go up to 4.
  ASSERT_EQ(s->getText()->getLength(), 5);
  // Both bytes of the e acute end where it ends; f, f, i take a third each.
  EXPECT_DOUBLE_EQ(s->getCharRight(0), 106);
  EXPECT_DOUBLE_EQ(s->getCharRight(1), 106);
  EXPECT_DOUBLE_EQ(s->getCharRight(2), 109);
  EXPECT_DOUBLE_EQ(s->getCharRight(3), 112);
  EXPECT_DOUBLE_EQ(s->getCharRight(4), 115);
  page.clear();
  delete state;
  delete font;
}

}  // namespace
