// TextOutputDev: the output file, the page separator, hexadecimal glyph-name
// detection, the Latin-1 and 7-bit conversion of glyph names and the EUC-JP
// conversion of Adobe-Japan1 CIDs.
#include "TextOutputDev.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/ErrorCapture.h"
#include "support/TempFile.h"
#include "text/TextTestFont.h"

namespace {

// The bytes one character becomes: code 1 of a font that names it name.
static std::string convert8(const char *name, GBool useASCII7, GBool hexNames) {
  // The font and the state belong to the caller here, and the state keeps pointing at the font, so
  // both live until the text has been copied out.
  GfxFont *font = makeTestFont({{1, name}});
  GfxState *state = makeTestState();
  state->setFont(font, 10);
  // The flag for hexadecimal names is fixed for the whole string when it is built, while the 7-bit
  // flag goes with each character.
  TextString s(state, hexNames);
  s.addChar(state, 0, 0, 10, 0, 1, useASCII7);
  // Building from pointer and length keeps a NUL byte in the result, so a glyph wrongly turned
  // into code 0 fails the comparison instead of cutting the text short.
  std::string out(s.getText()->getCString(), s.getText()->getLength());
  delete state;
  delete font;
  return out;
}

// One glyph name, the two flags it is converted under, and the exact bytes expected; a single
// glyph may give several bytes, such as "(R)".
struct Char8Case {
  const char *name;
  const char *glyph;
  GBool ascii7;
  GBool hexNames;
  std::string out;
};
// Names with a known meaning come first, then names read as numbers. For g233 in 7-bit mode the
// decimal value 233 is E9, e acute, which is reduced to "e". C6a is hexadecimal 6A, "j", with the
// flag set, and a space without it. Values below 32 become spaces in both readings, so a12 cannot
// put a form feed into the text.
static const Char8Case char8Cases[] = {
    {"EacuteLatin1", "eacute", gFalse, gFalse, "\xE9"},
    {"EacuteAscii7", "eacute", gTrue, gFalse, "e"},
    {"FiLatin1", "fi", gFalse, gFalse, "fi"},
    {"FiAscii7", "fi", gTrue, gFalse, "fi"},
    {"QuoteRight", "quoteright", gFalse, gFalse, "'"},
    {"MinusIsHyphenMinus", "minus", gFalse, gFalse, "-"},
    {"HyphenLatin1", "hyphen", gFalse, gFalse, "-"},
    {"EndashLatin1IsSoftHyphenByte", "endash", gFalse, gFalse, "\xAD"},
    {"EndashAscii7", "endash", gTrue, gFalse, "-"},
    {"DegreeLatin1", "degree", gFalse, gFalse, "\xB0"},
    {"DegreeAscii7IsSpace", "degree", gTrue, gFalse, " "},
    {"AEAscii7StaysTwoLetters", "AE", gTrue, gFalse, "AE"},
    {"AELatin1", "AE", gFalse, gFalse, "\xC6"},
    {"RegisteredAscii7", "registered", gTrue, gFalse, "(R)"},
    {"RegisteredLatin1", "registered", gFalse, gFalse, "\xAE"},
    {"EllipsisLatin1", "ellipsis", gFalse, gFalse, "..."},
    {"TrademarkAscii7", "trademark", gTrue, gFalse, "TM"},
    {"QuotedblleftLatin1", "quotedblleft", gFalse, gFalse, "\""},
    {"OELatin1", "OE", gFalse, gFalse, "OE"},
    {"UnknownNameIsSpace", "uni2603", gFalse, gFalse, " "},
    {"DecimalG65", "g65", gFalse, gFalse, "A"},
    {"DecimalTwoDigits", "65", gFalse, gFalse, "A"},
    {"DecimalTwoDigitsThenLetter", "66x", gFalse, gFalse, "B"},
    {"DecimalFiveCharacters", "c0097", gFalse, gFalse, "a"},
    {"DecimalSixCharactersIsSpace", "cid0065", gFalse, gFalse, " "},
    {"DecimalAbove255IsSpace", "g300", gFalse, gFalse, " "},
    {"DecimalControlCodeIsSpace", "g07", gFalse, gFalse, " "},
    {"DingbatA12IsSpaceNotFormFeed", "a12", gFalse, gFalse, " "},
    {"DecimalTwoDigitControlCodeIsSpace", "10", gFalse, gFalse, " "},
    {"DecimalZeroIsSpace", "g00", gFalse, gFalse, " "},
    {"DecimalLastControlCodeIsSpace", "a31", gFalse, gFalse, " "},
    {"DecimalA33", "a33", gFalse, gFalse, "!"},
    {"HexControlCodeIsSpace", "C0C", gFalse, gTrue, " "},
    {"HexZeroIsSpace", "G00", gFalse, gTrue, " "},
    {"Hex20IsSpaceByte", "B20", gFalse, gTrue, " "},
    {"DecimalControlByteAscii7IsSpace", "g07", gTrue, gFalse, " "},
    {"DecimalLetterAndOneDigitIsSpace", "g7", gFalse, gFalse, " "},
    {"Decimal233Ascii7", "g233", gTrue, gFalse, "e"},
    {"Decimal45Ascii7", "g45", gTrue, gFalse, "-"},
    {"Decimal150Ascii7IsSpace", "g150", gTrue, gFalse, " "},
    {"Decimal176Ascii7IsSpace", "g176", gTrue, gFalse, " "},
    {"Decimal255Latin1", "g255", gFalse, gFalse, "\xFF"},
    {"HexIgnoredWithoutHexNames", "C6a", gFalse, gFalse, " "},
    {"HexIgnoredWithoutHexNamesDecimalReading", "C65", gFalse, gFalse, "A"},
    {"HexG41", "G41", gFalse, gTrue, "A"},
    {"HexC6a", "C6a", gFalse, gTrue, "j"},
    {"HexB7E", "B7E", gFalse, gTrue, "~"},
    {"HexFFLatin1", "GFF", gFalse, gTrue, "\xFF"},
    {"HexE9Ascii7", "CE9", gTrue, gTrue, "e"},
    {"HexOtherLetterIsSpace", "D41", gFalse, gTrue, " "},
    {"HexNotHexDigitIsSpace", "G4x", gFalse, gTrue, " "},
    {"HexFontIgnoresDecimalRule", "g65", gFalse, gTrue, " "},
    {"NamedGlyphWinsInHexFont", "A", gFalse, gTrue, "A"},
};
class TextStringChar8Test : public testing::TestWithParam<Char8Case> {};
TEST_P(TextStringChar8Test, Converts) {
  const Char8Case &c = GetParam();
  EXPECT_EQ(convert8(c.glyph, c.ascii7, c.hexNames), c.out);
}
// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TextStringChar8Test, testing::ValuesIn(char8Cases),
                         [](const auto &i) { return std::string(i.param.name); });

// A code without a glyph name still takes its place in the text as a space; dropping it would give
// "A" instead of " A".
TEST(TextStringChar8, CodeWithoutNameIsSpace) {
  GfxFont *font = makeTestFont();
  GfxState *state = makeTestState();
  state->setFont(font, 10);
  TextString s(state, gFalse);
  s.addChar(state, 0, 0, 10, 0, 0x05, gFalse);
  s.addChar(state, 10, 0, 10, 0, 'A', gFalse);
  EXPECT_EQ(std::string(s.getText()->getCString()), " A");
  delete state;
  delete font;
}

// The bound is checked on the finished text, because one code can add more than one byte and the
// length need not be 256.
TEST(TextStringChar8, Ascii7OutputHasNoHighBytes) {
  // Every code of WinAnsi-named glyphs, in 7-bit mode.
  GfxFont *font = makeTestFont();
  GfxState *state = makeTestState();
  state->setFont(font, 10);
  TextString s(state, gFalse);
  // The counter is an int and is cast only in the call; a Guchar counter would wrap from 255 to 0
  // and the loop would not end.
  for (int i = 0; i < 256; ++i) {
    s.addChar(state, i, 0, 1, 0, (Guchar)i, gTrue);
  }
  for (int i = 0; i < s.getText()->getLength(); ++i) {
    // Without the cast a high byte is negative where char is signed, and would pass as less than
    // 0x80.
    EXPECT_LT((unsigned char)s.getText()->getChar(i), 0x80) << i;
  }
  delete state;
  delete font;
}

// Writes two digits per byte, high half first: A5 gives digits[10] and digits[5], "A5". It keeps
// failure messages readable for bytes that are not ASCII.
static std::string hexBytes(const std::string &s) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The loop variable is unsigned so that the shift yields an index from 0 to 15 for bytes above
  // 7F too.
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The expected text is in hexadecimal, four digits for a two-byte EUC character, "20" for a plain
// space, and eight or more where one CID is spelled with several characters.
struct Char16Case {
  const char *name;
  int cid;
  const char *eucHex;
};
// The cases sit at both ends of the ranges and in the gaps between them. Kanji rows have 94 cells,
// from A1 to FE: CID 4089 is 2964 after 1125, which is 31 rows and 50 cells, so B0 + 31 = CF and
// A1 + 50 = D3. The count starts afresh at 4090 with D0A1; 7477 is 3387 later, 36 rows and 3
// cells, giving F4A4.
static const Char16Case char16Cases[] = {
    {"ProportionalSpace", 1, "A1A0"},
    {"ExclamFromMap", 2, "A1AA"},
    {"Map96", 96, "A1B1"},
    {"GapAfterMapIsSpace", 97, "20"},
    {"RomanShiftedMap", 231, "A1A0"},
    {"Roman324", 324, "A1D1"},
    {"HalfWidthKana325", 325, "A1B1"},
    {"HalfWidthKana421", 421, "A5DD"},
    {"GapAfterKanaIsSpace", 422, "20"},
    {"Kana501", 501, "A1AD"},
    {"Kana598", 598, "A4DD"},
    {"Gap599IsSpace", 599, "20"},
    {"FullWidthSpace", 633, "A1A1"},
    {"Row1End", 726, "A1FE"},
    {"Row2Start", 727, "A2A1"},
    {"Row2Block3", 741, "A2BA"},
    {"Row2Block4", 749, "A2CA"},
    {"Row2Block5", 756, "A2DC"},
    {"Row2Block6", 771, "A2F2"},
    {"Cid779", 779, "A2FE"},
    {"FullWidthDigitZero", 780, "A3B0"},
    {"FullWidthCapitalA", 790, "A3C1"},
    {"FullWidthSmallZ", 841, "A3FA"},
    {"Hiragana", 842, "A4A1"},
    {"Katakana", 925, "A5A1"},
    {"Greek", 1011, "A6A1"},
    {"GreekSmall", 1035, "A6C1"},
    {"Cyrillic", 1059, "A7A1"},
    {"CyrillicSmall", 1092, "A7D1"},
    {"Kanji1125", 1125, "B0A1"},
    {"KanjiRowWrap", 1125 + 94, "B1A1"},
    {"Kanji4089", 4089, "CFD3"},
    {"Kanji4090", 4090, "D0A1"},
    {"Kanji7477", 7477, "F4A4"},
    {"Gap7478IsSpace", 7478, "20"},
    {"CircledDigitOne", 7555, "A3B1"},
    {"Number10", 7564, "A3B1A3B0"},
    {"Number16", 7570, "A3B1A3B6"},
    {"Number20", 7574, "A3B2A3B0"},
    {"RomanI", 7575, "A3C9"},
    {"RomanVIII", 7582, "A3D6A3C9A3C9A3C9"},
    {"RomanX", 7584, "A3D8"},
    {"Gap7585IsSpace", 7585, "20"},
    {"AbbrevMm", 7601, "A3EDA3ED"},
    {"AbbrevCm", 7602, "A3E3A3ED"},
    {"AbbrevCc", 7606, "A3E3A3E3"},
    {"Beyond7606IsSpace", 7607, "20"},
    {"NegativeIsSpace", -1, "20"},
};
class TextStringChar16Test : public testing::TestWithParam<Char16Case> {};
// The character set is passed with the CID, so the test needs no font of its own.
TEST_P(TextStringChar16Test, ConvertsToEucJp) {
  GfxState *state = makeTestState();
  TextString s(state, gFalse);
  // The character starts at x 100 and is 12 wide, which gives the right edge of 112 checked below,
  // also for Number10 with its four bytes.
  s.addChar16(state, 100, 0, 12, 0, GetParam().cid, charSetAdobeJapan12);
  std::string text(s.getText()->getCString(), s.getText()->getLength());
  EXPECT_EQ(hexBytes(text), GetParam().eucHex);
  // Every byte of the character shares its right edge.
  for (int i = 0; i < (int)text.size(); ++i) {
    EXPECT_DOUBLE_EQ(s.getCharRight(i), 112);
  }
  delete state;
}
INSTANTIATE_TEST_SUITE_P(Table, TextStringChar16Test, testing::ValuesIn(char16Cases),
                         [](const auto &i) { return std::string(i.param.name); });

// The device writing into a temporary file.
class TextOutputDevTest : public testing::Test {
protected:
  // gtest makes a new fixture for each test, so no font or text position carries over from one
  // test to the next.
  void SetUp() override { state = makeTestState(); }
  void TearDown() override { delete state; }

  // One page on which code 1 and code 2 of font are shown as one string.
  void showPage(TextOutputDev &dev, GfxFont *font) {
    // The order matters: the font must be in the state before updateFont shows it to the device,
    // and updateFont must come before beginString, because a run takes the hexadecimal flag that
    // is current when it starts.
    state->setFont(font, 10);
    state->setTextMat(1, 0, 0, 1, 100, 700);
    state->textMoveTo(0, 0);
    dev.startPage(1, state);
    dev.updateFont(state);
    dev.beginString(state, nullptr);
    dev.drawChar(state, 100, 700, 5, 0, 1);
    // The first character starts at 100 and is 5 wide, so this one touches it and no space is
    // expected between them.
    dev.drawChar(state, 105, 700, 5, 0, 2);
    dev.endString(state);
    dev.endPage();
  }

  GfxState *state;
};

TEST_F(TextOutputDevTest, AnswersItsFlags) {
  TempFile out("", ".txt");
  TextOutputDev dev(out.c_str(), gFalse, gFalse);
  EXPECT_TRUE(dev.isOk());
  EXPECT_TRUE(dev.upsideDown());
  EXPECT_TRUE(dev.useDrawChar());
}

TEST_F(TextOutputDevTest, EveryPageEndsWithSeparator) {
  // The file starts with other contents, so the comparison below also shows that the device
  // replaces a file and does not append to it.
  TempFile out("old contents", ".txt");
  {
    // The device lives in an inner scope, so it is destroyed, and its file closed, before the file
    // is read back.
    TextOutputDev dev(out.c_str(), gFalse, gFalse);
    ASSERT_TRUE(dev.isOk());
    for (int i = 1; i <= 3; ++i) {
      dev.startPage(i, state);
      dev.endPage();
    }
  }
  // Three pages without text give the same four bytes three times: a line end, a form feed and two
  // line ends.
  EXPECT_EQ(readFile(out.path()), "\n\f\n\n\n\f\n\n\n\f\n\n");
}

TEST_F(TextOutputDevTest, CannotCreateFile) {
  // The capture must exist before the device, since the constructor itself reports the failure.
  ErrorCapture errors;
  // A directory that does not exist makes the open fail for every user, root included, which a
  // write-protected file would not.
  TextOutputDev dev("/nonexistent-dir/out.txt", gFalse, gFalse);
  EXPECT_FALSE(dev.isOk());
  EXPECT_EQ(errors.lines(),
            std::vector<std::string>{"Error: Couldn't open text file '/nonexistent-dir/out.txt': "
                                     "No such file or directory"});
  // A device without a file ignores the page calls.
  dev.startPage(1, state);
  dev.endPage();
  // With no file open, close reports failure through its result.
  EXPECT_FALSE(dev.close());
}

TEST_F(TextOutputDevTest, DashWritesToStandardOutput) {
  // Descriptor 1 is standard output. The capture outlives the device, so what is written up to the
  // end of the device's life is counted.
  FdCapture capture(1);
  {
    TextOutputDev dev("-", gFalse, gFalse);
    ASSERT_TRUE(dev.isOk());
    GfxFont *font = makeTestFont({{1, "H"}, {2, "i"}});
    showPage(dev, font);
    // The font goes while the device still exists, so the device must not need it once the page
    // has ended.
    delete font;
  }
  EXPECT_EQ(capture.finish(), "Hi\n\n\f\n\n");
}

TEST_F(TextOutputDevTest, DingbatsGlyphNamesWriteNoControlBytes) {
  // The Dingbats font names its glyphs a1 ... a191; read as numbers, a few
  // of them (a10 to a31: a12 would be a form feed) give codes below 32.
  // Those are unknown characters, so the only control bytes are the line
  // ends and the page separator.
  Object dict, obj;
  // The dictionary has no /Encoding, so the glyph names have to come from what is known of the
  // base font ZapfDingbats.
  dict.initDict();
  dict.dictAdd(copyString("Type"), obj.initName("Font"));
  dict.dictAdd(copyString("Subtype"), obj.initName("Type1"));
  dict.dictAdd(copyString("BaseFont"), obj.initName("ZapfDingbats"));
  Ref id = {11, 0};
  GfxFont *font = new GfxFont("F2", id, dict.getDict());
  // The font is used long after this, so it must not depend on the dictionary it was built from.
  dict.free();
  TempFile out("", ".txt");
  // These two guard the test against passing for nothing: they count the codes that have a name
  // and note the code of a12.
  int named = 0;
  int a12 = -1;
  {
    TextOutputDev dev(out.c_str(), gFalse, gFalse);
    state->setFont(font, 10);
    state->setTextMat(1, 0, 0, 1, 100, 700);
    state->textMoveTo(0, 0);
    dev.startPage(1, state);
    dev.updateFont(state);
    dev.beginString(state, nullptr);
    for (int c = 0; c < 256; ++c) {
      const char *name = font->getCharName(c);
      named += name != nullptr;
      if (name && !strcmp(name, "a12")) {
        a12 = c;
      }
      // Every code is drawn, named or not, each one unit wide and one unit after the last, so they
      // touch and form one run.
      dev.drawChar(state, 100 + c, 700, 1, 0, (Guchar)c);
    }
    dev.endString(state);
    dev.endPage();
  }
  // A font that did not get its Dingbats names would write only spaces, and the check for control
  // bytes would prove nothing.
  ASSERT_GT(named, 150);
  EXPECT_GE(a12, 0) << "the name this test is about";
  std::string text = readFile(out.path());
  // The size is unsigned, so subtracting 5 from a shorter text would wrap to a huge position; the
  // test stops here first.
  ASSERT_GE(text.size(), 5u);
  EXPECT_EQ(text.substr(text.size() - 5), "\n\n\f\n\n");
  // The bound leaves out the last five bytes, the line end and separator compared above, which are
  // control bytes by design.
  for (size_t i = 0; i + 5 < text.size(); ++i) {
    EXPECT_GE((unsigned char)text[i], 32u) << i;
  }
  delete font;
}

struct HexFontCase {
  const char *name;
  const char *code1, *code2;
  const char *out;
};
// One name of B or C with two hexadecimal digits, at least one of them a letter, turns the whole
// font hexadecimal: B4a gives 4A, "J", and makes G41 read as 41, "A". D4a and C4af do not count,
// so C41 beside them stays decimal 41, which is ")".
static const HexFontCase hexFontCases[] = {
    {"HexLetterMakesHexFont", "C41", "C6a", "Aj"},
    {"DecimalNamesOnly", "C65", "C66", "AB"},
    {"HexLetterInThirdPlace", "B4a", "G41", "JA"},
    {"OtherFirstLetterDoesNotCount", "D4a", "C41", " )"},
    {"FourCharactersDoNotCount", "C4af", "C41", " )"},
};
// The parameter comes through WithParamInterface because the fixture already derives from
// testing::Test, and TestWithParam would bring in that base a second time.
class TextOutputDevHexTest : public TextOutputDevTest,
                             public testing::WithParamInterface<HexFontCase> {};
TEST_P(TextOutputDevHexTest, DetectsHexadecimalNames) {
  TempFile out("", ".txt");
  {
    TextOutputDev dev(out.c_str(), gFalse, gFalse);
    GfxFont *font = makeTestFont({{1, GetParam().code1}, {2, GetParam().code2}});
    showPage(dev, font);
    delete font;
  }
  EXPECT_EQ(readFile(out.path()), std::string(GetParam().out) + "\n\n\f\n\n");
}
INSTANTIATE_TEST_SUITE_P(Table, TextOutputDevHexTest, testing::ValuesIn(hexFontCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(TextOutputDevTest, RunKeepsFlagOfFontCurrentAtItsStart) {
  TempFile out("", ".txt");
  {
    TextOutputDev dev(out.c_str(), gFalse, gFalse);
    GfxFont *hexFont = makeTestFont({{1, "C41"}, {2, "C6a"}});
    GfxFont *plainFont = makeTestFont({{1, "g66"}});
    // The hexadecimal font is current when the run begins; C6a is never drawn and is there only to
    // make the font count as hexadecimal.
    state->setFont(hexFont, 10);
    state->setTextMat(1, 0, 0, 1, 100, 700);
    state->textMoveTo(0, 0);
    dev.startPage(1, state);
    dev.updateFont(state);
    dev.beginString(state, nullptr);
    dev.drawChar(state, 100, 700, 5, 0, 1);
    // A font change in the middle of the string does not change the run's
    // flag (the interpreter only reports fonts between strings).
    state->setFont(plainFont, 10);
    dev.updateFont(state);
    dev.drawChar(state, 105, 700, 5, 0, 1);
    dev.endString(state);
    // The second run starts at 110, where the first one ended, so the two join without a gap and
    // the only space in "A B" is the unknown g66.
    dev.beginString(state, nullptr);
    dev.drawChar(state, 110, 700, 5, 0, 1);
    dev.endString(state);
    dev.endPage();
    delete hexFont;
    delete plainFont;
  }
  // g66 in the hexadecimal run is unknown; in the next run it is decimal 66.
  EXPECT_EQ(readFile(out.path()), "A B\n\n\f\n\n");
}

}  // namespace
