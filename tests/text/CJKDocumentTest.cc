// Documents through the text device with Type 0 fonts of Adobe-GB1,
// Adobe-CNS1 and Adobe-Korea1 under their predefined CMaps and without a
// ToUnicode map, and with embedded CMap streams as /Encoding: the characters
// come from the collections' CID-to-Unicode tables or, asked by character
// code, from the ToUnicode map.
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

// A one-page document that shows hex string codes in font F1: a Type 0 font
// whose descendant is of collection Adobe-ordering, with encoding (a name
// "/..." or a reference "9 0 R" to cmap, the embedded CMap's entries and
// program) and, unless toUnicode is empty, that ToUnicode map.
struct Doc {
  const char *ordering;
  std::string encoding;
  std::string codes;
  std::string toUnicode;
  std::string cmapEntries;
  std::string cmap;
};

static Doc doc(const char *ordering, const std::string &encoding, const std::string &codes,
              const std::string &toUnicode = "", const std::string &cmapEntries = "",
              const std::string &cmap = "") {
  return Doc{ordering, encoding, codes, toUnicode, cmapEntries, cmap};
}

static std::string build(const Doc &d) {
  PdfBuilder b;
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  b.addObject(3, "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Song /Encoding " + d.encoding +
                     " /DescendantFonts [6 0 R]" + (d.toUnicode.empty() ? "" : " /ToUnicode 7 0 R") +
                     " >>");
  b.addObject(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]"
                 " /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>");
  b.addStream(5, "", "BT /F1 10 Tf 72 700 Td <" + d.codes + "> Tj ET");
  b.addObject(6, std::string("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /ABCDEF+Song"
                             " /CIDSystemInfo << /Registry (Adobe) /Ordering (") +
                     d.ordering + ") /Supplement 2 >> /DW 1000 /W [ 1 95 500 ] >>");
  if (!d.toUnicode.empty()) {
    b.addStream(7, "", d.toUnicode);
  }
  if (!d.cmap.empty()) {
    b.addStream(9, d.cmapEntries, d.cmap);
  }
  return b.build();
}

struct CJKCase {
  const char *name;
  Doc doc;
  std::string utf8, latin1;
};
static const CJKCase cjkCases[] = {
    // GB 2312 0xB0A1 and GBK 0x8140, then a one-byte (half-width) A.
    {"Gb1GbkEuc", doc("GB1", "/GBK-EUC-H", "B0A1814041"), "\xE5\x95\x8A\xE4\xB8\x82" "A", "  A"},
    {"Gb1GbEucVertical", doc("GB1", "/GB-EUC-V", "B0A1"), "\xE5\x95\x8A", " "},
    {"Gb1UniUcs2", doc("GB1", "/UniGB-UCS2-H", "554A00E9"), "\xE5\x95\x8A\xC3\xA9", " \xE9"},
    {"Gb1Identity", doc("GB1", "/Identity-H", "0022"), "A", "A"},
    // Big Five 0xA440 and 0xA441, and a code of four bytes.
    {"Cns1ETen", doc("CNS1", "/ETen-B5-H", "A440A441"), "\xE4\xB8\x80\xE4\xB9\x99", "  "},
    {"Cns1B5pc", doc("CNS1", "/B5pc-H", "A44141"), "\xE4\xB9\x99" "A", " A"},
    {"Cns1Utf16Surrogates", doc("CNS1", "/UniCNS-UTF16-H", "D840DC214E00"),
     "\xF0\xA0\x80\xA1\xE4\xB8\x80", "  "},
    // KS X 1001 0xB0A1 (the syllable ga) and 0xCAA1, and the Unicode CMap.
    {"Korea1KscEuc", doc("Korea1", "/KSC-EUC-H", "B0A1CAA1"), "\xEA\xB0\x80\xE4\xBC\xBD", "  "},
    {"Korea1UhcV", doc("Korea1", "/KSCms-UHC-V", "B0A1"), "\xEA\xB0\x80", " "},
    {"Korea1UniKs", doc("Korea1", "/UniKS-UCS2-H", "AC00"), "\xEA\xB0\x80", " "},
};
class CJKDocumentTest : public testing::TestWithParam<CJKCase> {};
TEST_P(CJKDocumentTest, WritesCollectionCharacters) {
  ErrorCapture errors;
  std::string pdf = build(GetParam().doc);
  EXPECT_EQ(extract(pdf, textEncodingUTF8), GetParam().utf8 + "\n" + sep);
  EXPECT_EQ(extract(pdf, textEncodingLatin1), GetParam().latin1 + "\n" + sep);
  EXPECT_EQ(errors.messages(), std::vector<std::string>{});
}
INSTANTIATE_TEST_SUITE_P(Table, CJKDocumentTest, testing::ValuesIn(cjkCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(CJKDocument, ToUnicodeIsAskedByCode) {
  ErrorCapture errors;
  // The map knows code 0xB0A1 (not its CID) as an e acute; 0xB0A2 is not in
  // it and takes its CID's character.
  Doc d = doc("GB1", "/GB-EUC-H", "B0A1B0A2", "1 beginbfchar <B0A1> <00E9> endbfchar");
  std::string pdf = build(d);
  EXPECT_EQ(extract(pdf, textEncodingUTF8), "\xC3\xA9\xE9\x98\xBF\n" + sep);
  EXPECT_EQ(extract(pdf, textEncodingLatin1), "\xE9 \n" + sep);
  EXPECT_EQ(errors.messages(), std::vector<std::string>{});
}

TEST(CJKDocument, UnknownEncodingOfCollection) {
  ErrorCapture errors;
  extract(build(doc("Korea1", "/GBK-EUC-H", "B0A1")), textEncodingUTF8);
  EXPECT_EQ(errors.messages(),
            std::vector<std::string>{"Unknown encoding 'GBK-EUC-H' for Adobe-Korea1 font"});
}

// An embedded CMap as office programs write it for a subset: one-byte codes
// sent to the font's CIDs, and a ToUnicode map by the same codes.
static const char *const oneByteCMap =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
    "/CMapName /OneByteIdentityH def /CMapType 1 def\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "1 begincidrange <01> <05> 300 endcidrange\n"
    "1 begincidchar <06> 17 endcidchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";
static const char *const oneByteToUnicode =
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "1 beginbfrange <01> <05> <0048> endbfrange\n"
    "1 beginbfchar <06> <00E9> endbfchar\n";

TEST(CJKDocument, EmbeddedCMapWithToUnicode) {
  ErrorCapture errors;
  std::string pdf = build(doc("Identity", "9 0 R", "010203040506", oneByteToUnicode,
                              "/Type /CMap /CMapName /OneByteIdentityH", oneByteCMap));
  EXPECT_EQ(extract(pdf, textEncodingUTF8), "HIJKL\xC3\xA9\n" + sep);
  EXPECT_EQ(extract(pdf, textEncodingLatin1), "HIJKL\xE9\n" + sep);
  EXPECT_EQ(extract(pdf, textEncodingASCII7), "HIJKLe\n" + sep);
  EXPECT_EQ(errors.messages(),
            std::vector<std::string>(3, "Uknown Type 0 character set: Adobe-Identity"));
}

TEST(CJKDocument, EmbeddedCMapUsingPredefinedOne) {
  ErrorCapture errors;
  // The CMap takes over GB-EUC-H and sends 0xB0A1 to the CID of 0xB0A2.
  std::string pdf = build(doc("GB1", "9 0 R", "B0A1B0A241", "", "/Type /CMap",
                              "/GB-EUC-H usecmap\n1 begincidchar <B0A1> 941 endcidchar\n"));
  EXPECT_EQ(extract(pdf, textEncodingUTF8), "\xE9\x98\xBF\xE9\x98\xBF" "A\n" + sep);
  EXPECT_EQ(errors.messages(), std::vector<std::string>{});
}

TEST(CJKDocument, EmbeddedCMapWithoutMapOrCollection) {
  ErrorCapture errors;
  // Neither a known collection nor a ToUnicode map: an 8-bit font, as
  // before, one space per byte.
  std::string pdf = build(doc("Identity", "9 0 R", "0102", "", "", oneByteCMap));
  EXPECT_EQ(extract(pdf, textEncodingUTF8), "  \n" + sep);
  EXPECT_EQ(errors.messages(),
            std::vector<std::string>{"Uknown Type 0 character set: Adobe-Identity"});
}

}  // namespace
