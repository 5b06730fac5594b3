// Documents through the text device in each output encoding: Type 0 fonts
// with Identity-H or Identity-V encoding over a CIDFontType2 of collection
// Adobe-Identity with /W widths and a ToUnicode map (no font program is
// needed for text), Adobe-Japan1 fonts, and simple fonts; the layout of a
// page is the same in UTF-8 as in Latin-1.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GString.h"
#include "PDFDoc.h"
#include "Params.h"
#include "TextOutputDev.h"
#include "XRef.h"
#include "support/ErrorCapture.h"
#include "support/ExtractText.h"
#include "support/PdfBuilder.h"
#include "support/TempFile.h"

namespace {

static std::string extract(const std::string &pdf, TextEncoding enc) {
  return extractText(pdf, enc);
}

static const std::string sep = "\n\f\n\n";

// The ToUnicode map of the test font: CIDs 1-4 "caf" and e acute, 5 the
// fi ligature, 6 a right single quote, 0x4E00 a kanji, 0x0100-0x0102 Greek
// alpha to gamma, 0x0003 a space.
static const char *const toUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "8 beginbfchar <0001> <0063> <0002> <0061> <0007> <0066> <0004> <00E9>\n"
    "<0005> <FB01> <0006> <2019> <4E00> <65E5> <0003> <0020> endbfchar\n"
    "1 beginbfrange <0100> <0102> <03B1> endbfrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// A one-page document whose font F1 is a Type 0 font of collection
// Adobe-ordering with encoding and, unless withMap is false, the map above,
// and F2 is Helvetica with WinAnsiEncoding; content is the page's content
// stream.
static std::string type0Document(const std::string &content, const char *ordering = "Identity",
                                 const char *encoding = "Identity-H", bool withMap = true,
                                 const std::string &widths = "/DW 500 /W [ 1 [ 500 556 ] 3 7 600 ]") {
  PdfBuilder b;
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  b.addObject(3, std::string("<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Sans /Encoding /") +
                     encoding + " /DescendantFonts [6 0 R]" + (withMap ? " /ToUnicode 7 0 R" : "") +
                     " >>");
  b.addObject(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]"
                 " /Resources << /Font << /F1 3 0 R /F2 8 0 R >> >> /Contents 5 0 R >>");
  b.addStream(5, "", content);
  b.addObject(6, std::string("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Sans"
                             " /CIDSystemInfo << /Registry (Adobe) /Ordering (") +
                     ordering + ") /Supplement 0 >> " + widths + " /CIDToGIDMap /Identity >>");
  b.addStream(7, "", toUnicode);
  b.addObject(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  return b.build();
}

// "caf\xE9 fi\x{2019}" and a kanji on one line, Greek on the next.
static const std::string mixedContent =
    "BT /F1 10 Tf 72 700 Td <00010002000700040003000500064E00> Tj"
    " 0 -20 Td <010001010102> Tj ET";

struct EncodingCase {
  const char *name;
  TextEncoding enc;
  std::string text;
};
static const EncodingCase identityCases[] = {
    {"Latin1", textEncodingLatin1, "caf\xE9 fi' \n\n   \n" + sep},
    {"Ascii7", textEncodingASCII7, "cafe fi' \n\n   \n" + sep},
    {"Utf8", textEncodingUTF8,
     "caf\xC3\xA9 fi\xE2\x80\x99\xE6\x97\xA5\n\n\xCE\xB1\xCE\xB2\xCE\xB3\n" + sep},
};
class UnicodeDocumentIdentityTest : public testing::TestWithParam<EncodingCase> {};
TEST_P(UnicodeDocumentIdentityTest, WritesMapValues) {
  ErrorCapture errors;
  EXPECT_EQ(extract(type0Document(mixedContent), GetParam().enc), GetParam().text);
  // Reported once, for the one font of the page.
  EXPECT_EQ(errors.messages(),
            std::vector<std::string>{"Uknown Type 0 character set: Adobe-Identity"});
}
INSTANTIATE_TEST_SUITE_P(Table, UnicodeDocumentIdentityTest, testing::ValuesIn(identityCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(UnicodeDocument, IdentityWidthsComeFromW) {
  ErrorCapture errors;
  // CID 1 is 500 and CID 2 556 units wide, CID 8 has the default 500. After
  // "ca" shown at 72, text shown at 72 + 10.56 continues the word; text at
  // 102 stands apart, in a column of its own four after the first run's end.
  std::string close = "BT /F1 10 Tf 72 700 Td <00010002> Tj ET BT /F1 10 Tf 82.56 700 Td <0007> Tj ET";
  std::string apart = "BT /F1 10 Tf 72 700 Td <00010002> Tj ET BT /F1 10 Tf 102 700 Td <0007> Tj ET";
  EXPECT_EQ(extract(type0Document(close), textEncodingUTF8), "caf\n" + sep);
  EXPECT_EQ(extract(type0Document(apart), textEncodingUTF8), "ca    f\n" + sep);
}

TEST(UnicodeDocument, IdentityVerticalFont) {
  ErrorCapture errors;
  // Each character of the vertical font goes down by the default advance;
  // the run is not split by steps downwards, so its letters stay together.
  std::string content = "BT /F1 10 Tf 300 700 Td <000100020007> Tj ET";
  EXPECT_EQ(extract(type0Document(content, "Identity", "Identity-V"), textEncodingUTF8),
            "caf\n" + sep);
}

TEST(UnicodeDocument, WithoutMapFallsBackToEightBitFont) {
  ErrorCapture errors;
  // Every byte is a code without a name or width: one space each.
  std::string text = extract(type0Document("BT /F1 10 Tf 72 700 Td <00010002> Tj ET", "Identity",
                                           "Identity-H", false),
                             textEncodingUTF8);
  EXPECT_EQ(text, "    \n" + sep);
  EXPECT_EQ(errors.messages(),
            std::vector<std::string>{"Uknown Type 0 character set: Adobe-Identity"});
}

TEST(UnicodeDocument, Japan1FontInUtf8) {
  ErrorCapture errors;
  // CID 843 is hiragana a, 1125 the first level-1 kanji and 3 a double
  // quote.
  std::string content = "BT /F1 10 Tf 72 700 Td <034B04650003> Tj ET";
  std::string pdf = type0Document(content, "Japan1", "Identity-H", false, "/DW 1000");
  EXPECT_EQ(extract(pdf, textEncodingUTF8), "\xE3\x81\x82\xE4\xBA\x9C\"\n" + sep);
  EXPECT_EQ(extract(pdf, textEncodingLatin1), "\xA4\xA2\xB0\xA1\xA1\xC9\n" + sep);
  EXPECT_EQ(errors.messages(), std::vector<std::string>{});
}

TEST(UnicodeDocument, Japan1ToUnicodeComesFirstInUtf8) {
  ErrorCapture errors;
  // The map sends CID 4 (0x0004) to e acute; CID 843 has no entry.
  std::string pdf = type0Document("BT /F1 10 Tf 72 700 Td <0004034B> Tj ET", "Japan1");
  EXPECT_EQ(extract(pdf, textEncodingUTF8), "\xC3\xA9\xE3\x81\x82\n" + sep);
  // EUC-JP from the CIDs otherwise: CID 4 is a number sign.
  EXPECT_EQ(extract(pdf, textEncodingLatin1), "\xA1\xF4\xA4\xA2\n" + sep);
}

TEST(UnicodeDocument, Utf8LayoutMatchesLatin1) {
  ErrorCapture errors;
  // Two columns of accented words in Helvetica, where Latin-1 has one byte
  // and UTF-8 two per letter: the columns and gaps must come out alike.
  std::string content =
      "BT /F2 10 Tf 72 700 Td (\xE9t\xE9 d\xE9j\xE0 vu) Tj 200 0 Td (na\xEFve) Tj"
      " -200 -14 Td (\xE7" "a et l\xE0) Tj 150 0 Td (fa\xE7" "ade \xFC ber) Tj"
      " -150 -40 Td (\xC9" "cole) Tj ET";
  std::string pdf = type0Document(content);
  std::string latin1 = extract(pdf, textEncodingLatin1);
  std::string utf8 = extract(pdf, textEncodingUTF8);
  std::string converted;
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      converted += (char)c;
    } else {
      converted += (char)(0xC0 | (c >> 6));
      converted += (char)(0x80 | (c & 0x3F));
    }
  }
  EXPECT_EQ(utf8, converted);
  EXPECT_NE(latin1.find("na\xEFve"), std::string::npos) << latin1;
}

}  // namespace

namespace {

// Two pages showing "caf" in the Type 0 font with the ToUnicode map text.
static std::string twoPages(const std::string &map) {
  PdfBuilder b;
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [4 0 R 9 0 R] /Count 2 >>");
  b.addObject(3, "<< /Type /Font /Subtype /Type0 /BaseFont /Sans /Encoding /Identity-H"
                 " /DescendantFonts [6 0 R] /ToUnicode 7 0 R >>");
  for (int page : {4, 9}) {
    b.addObject(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]"
                      " /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>");
  }
  b.addStream(5, "", "BT /F1 10 Tf 72 700 Td <000100020007> Tj ET");
  b.addObject(6, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Sans /CIDSystemInfo"
                 " << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>");
  b.addStream(7, "", map);
  return b.build();
}

TEST(UnicodeDocument, MapOfLaterPagesAsOfTheFirst) {
  ErrorCapture errors;
  EXPECT_EQ(extract(twoPages(toUnicode), textEncodingUTF8), "caf\n" + sep + "caf\n" + sep);
  EXPECT_EQ(errors.messages(), std::vector<std::string>(
                                   2, "Uknown Type 0 character set: Adobe-Identity"));
}

TEST(UnicodeDocument, BrokenMapReportedOnEveryPage) {
  ErrorCapture errors;
  std::string map = "3 beginbfchar <0001> <0063> <0002> /a <0007> <0066> endbfchar";
  EXPECT_EQ(extract(twoPages(map), textEncodingUTF8), "c f\n" + sep + "c f\n" + sep);
  std::vector<std::string> page = {"Uknown Type 0 character set: Adobe-Identity",
                                   "Bad bfchar entry in ToUnicode CMap"};
  std::vector<std::string> both = page;
  both.insert(both.end(), page.begin(), page.end());
  EXPECT_EQ(errors.messages(), both);
}

}  // namespace
