// Inherited page attributes (boxes, the crop-box quarter rule, rotation,
// resources) and the display of a page on a recording device.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Error.h"
#include "GString.h"
#include "Lexer.h"
#include "Object.h"
#include "PDFDoc.h"
#include "Page.h"
#include "Parser.h"
#include "XRef.h"
#include "support/ErrorCapture.h"
#include "support/MemStream.h"
#include "support/PdfBuilder.h"
#include "support/RecordingOutputDev.h"
#include "support/TempFile.h"

namespace {

using Lines = std::vector<std::string>;

void parseObject(const std::string &text, Object *obj) {
  Parser parser(new Lexer(new MemStream(text)));
  parser.getObj(obj);
}

// Attributes of a child dictionary under a parent dictionary (either may
// be empty text: no dictionary at that level).
struct AttrsCase {
  const char *name;
  const char *parent;
  const char *child;
  double box[4];   // getX1 ... getY2
  double crop[4];  // getCropX1 ... getCropY2
  bool cropped;
  int rotate;
};

void PrintTo(const AttrsCase &c, std::ostream *os) { *os << c.name; }

const AttrsCase attrsCases[] = {
    {"Defaults", "", "<< >>", {0, 0, 612, 792}, {0, 0, 0, 0}, false, 0},
    {"InheritedMediaBox", "<< /MediaBox [0 0 595 842] >>", "<< >>", {0, 0, 595, 842}, {0, 0, 0, 0},
     false, 0},
    {"OwnMediaBoxWins", "<< /MediaBox [0 0 595 842] >>", "<< /MediaBox [1 2 3 4] >>",
     {1, 2, 3, 4}, {0, 0, 0, 0}, false, 0},
    {"NonNumberKeepsInheritedCoordinate", "", "<< /MediaBox [0 0 /A 842] >>", {0, 0, 612, 842},
     {0, 0, 0, 0}, false, 0},
    {"ThreeElementsIgnored", "", "<< /MediaBox [0 0 612] >>", {0, 0, 612, 792}, {0, 0, 0, 0},
     false, 0},
    {"FiveElementsIgnored", "", "<< /MediaBox [0 0 1 1 1] >>", {0, 0, 612, 792}, {0, 0, 0, 0},
     false, 0},
    {"NotReordered", "", "<< /MediaBox [612 792 0 0.5] >>", {612, 792, 0, 0.5}, {0, 0, 0, 0},
     false, 0},
    {"CropTrimmingAMarginKeepsMediaBox", "", "<< /CropBox [36 36 576 756] >>", {0, 0, 612, 792},
     {36, 36, 576, 756}, true, 0},
    {"CropWellInsideBecomesPageBox", "", "<< /CropBox [0 0 300 400] >>", {0, 0, 300, 400},
     {0, 0, 300, 400}, true, 0},
    {"CropRuleUsesOwnMediaBox", "<< /CropBox [0 0 300 400] >>", "<< /MediaBox [0 0 320 420] >>",
     {0, 0, 320, 420}, {0, 0, 300, 400}, true, 0},
    {"CropInheritedFlagRecomputed", "<< /MediaBox [0 0 320 420] /CropBox [0 0 300 400] >>",
     "<< /MediaBox [0 0 612 792] >>", {0, 0, 300, 400}, {0, 0, 300, 400}, true, 0},
    {"CropEmptyIsNoCrop", "", "<< /CropBox [100 0 100 400] >>", {0, 0, 612, 792},
     {100, 0, 100, 400}, false, 0},
    {"RotateNegative", "", "<< /Rotate -90 >>", {0, 0, 612, 792}, {0, 0, 0, 0}, false, 270},
    {"RotateOver360", "", "<< /Rotate 450 >>", {0, 0, 612, 792}, {0, 0, 0, 0}, false, 90},
    {"RotateFar", "", "<< /Rotate -1170 >>", {0, 0, 612, 792}, {0, 0, 0, 0}, false, 270},
    {"RotateOddKept", "", "<< /Rotate 45 >>", {0, 0, 612, 792}, {0, 0, 0, 0}, false, 45},
    {"RotateRealIgnored", "<< /Rotate 180 >>", "<< /Rotate 90.0 >>", {0, 0, 612, 792},
     {0, 0, 0, 0}, false, 180},
};

class PageAttrsTest : public testing::TestWithParam<AttrsCase> {};

TEST_P(PageAttrsTest, Computed) {
  const AttrsCase &c = GetParam();
  Object parentDict, childDict;
  PageAttrs *parent = nullptr;
  if (*c.parent) {
    parseObject(c.parent, &parentDict);
    parent = new PageAttrs(nullptr, parentDict.getDict());
  }
  parseObject(c.child, &childDict);
  PageAttrs attrs(parent, childDict.getDict());
  EXPECT_EQ(attrs.getX1(), c.box[0]);
  EXPECT_EQ(attrs.getY1(), c.box[1]);
  EXPECT_EQ(attrs.getX2(), c.box[2]);
  EXPECT_EQ(attrs.getY2(), c.box[3]);
  EXPECT_EQ(attrs.getCropX1(), c.crop[0]);
  EXPECT_EQ(attrs.getCropY1(), c.crop[1]);
  EXPECT_EQ(attrs.getCropX2(), c.crop[2]);
  EXPECT_EQ(attrs.getCropY2(), c.crop[3]);
  EXPECT_EQ(!!attrs.isCropped(), c.cropped);
  EXPECT_EQ(attrs.getRotate(), c.rotate);
  delete parent;
  parentDict.free();
  childDict.free();
}

INSTANTIATE_TEST_SUITE_P(Table, PageAttrsTest, testing::ValuesIn(attrsCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(PageAttrs, ResourcesSharedAndReplaced) {
  Object parentDict, childDict, otherDict;
  parseObject("<< /Resources << /A 1 >> >>", &parentDict);
  parseObject("<< /Resources 5 >>", &childDict);
  parseObject("<< /Resources << /B 1 >> >>", &otherDict);
  PageAttrs *parent = new PageAttrs(nullptr, parentDict.getDict());
  PageAttrs child(parent, childDict.getDict());
  PageAttrs other(parent, otherDict.getDict());
  // A resources entry that is not a dictionary leaves the inherited one.
  EXPECT_EQ(child.getResourceDict(), parent->getResourceDict());
  EXPECT_NE(other.getResourceDict(), parent->getResourceDict());
  delete parent;
  Object obj;
  EXPECT_TRUE(child.getResourceDict()->lookup("A", &obj)->isInt());
  obj.free();
  PageAttrs root(nullptr, nullptr);
  EXPECT_EQ(root.getResourceDict(), nullptr);
  parentDict.free();
  childDict.free();
  otherDict.free();
}

TEST(Page, GeometryFromAttributes) {
  Object dict;
  parseObject("<< /MediaBox [10 20 110 220] /Annots [] >>", &dict);
  Page page(4, dict.getDict(), new PageAttrs(nullptr, dict.getDict()));
  EXPECT_TRUE(page.isOk());
  EXPECT_EQ(page.getNum(), 4);
  EXPECT_EQ(page.getWidth(), 100);
  EXPECT_EQ(page.getHeight(), 200);
  Object annots;
  EXPECT_TRUE(page.getAnnots(&annots)->isArray());
  annots.free();
  Object contents;
  EXPECT_TRUE(page.getContents(&contents)->isNull());
  contents.free();
  dict.free();
}

// Displays page 1 of a one-page document whose page dictionary has the
// given extra entries, at the given extra rotation.
Lines displayPage(const std::string &pageEntries, int rotate = 0,
                  const std::string &content = "0 0 m 1 1 l S\n") {
  PdfBuilder b;
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.addObject(3, "<< /Type /Page " + pageEntries + " >>");
  b.addStream(4, "", content);
  b.addStream(5, "", "2 2 m 3 3 l S");
  TempFile file(b.build());
  xref = nullptr;
  PDFDoc doc(new GString(file.c_str()));
  EXPECT_TRUE(doc.isOk());
  RecordingOutputDev dev;
  doc.displayPages(&dev, 1, 1, 72, rotate);
  return dev.calls;
}

TEST(Page, DisplayWithoutContentsStartsAndEnds) {
  ErrorCapture errs;
  EXPECT_EQ(displayPage(""),
            (Lines{"startPage 1", "setDefaultCTM [1 0 0 -1 0 792]", "updateAll", "endPage"}));
  EXPECT_TRUE(errs.lines().empty());
}

TEST(Page, DisplayRunsContents) {
  ErrorCapture errs;
  EXPECT_EQ(displayPage("/Contents 4 0 R"),
            (Lines{"startPage 1", "setDefaultCTM [1 0 0 -1 0 792]", "updateAll",
                   "stroke 0,0 1,1", "dump", "endPage"}));
  EXPECT_EQ(displayPage("/Contents [4 0 R 5 0 R]"),
            (Lines{"startPage 1", "setDefaultCTM [1 0 0 -1 0 792]", "updateAll",
                   "stroke 0,0 1,1", "stroke 2,2 3,3", "dump", "endPage"}));
}

TEST(Page, DisplayCropsAndRotates) {
  ErrorCapture errs;
  Lines calls = displayPage("/MediaBox [0 0 200 100] /CropBox [10 10 190 90] /Rotate 90");
  ASSERT_GE(calls.size(), 4u);
  // Rotated by 90 degrees: device x follows user y, device y user x.
  EXPECT_EQ(calls[1], "setDefaultCTM [0 1 1 0 0 0]");
  EXPECT_EQ(calls[3], "clip 10,10 190,10 190,90 10,90 10,10");
  // The requested rotation adds to the page's, corrected once by 360.
  Lines calls2 = displayPage("/MediaBox [0 0 200 100] /Rotate 270", 180);
  EXPECT_EQ(calls2[1], "setDefaultCTM [0 1 1 0 0 0]");
}

TEST(Page, RepeatedMessagesAreLimitedPerPage) {
  // Two pages, each showing a string 150 times without a font: each page
  // writes 100 of the messages and one note.
  std::string content;
  for (int i = 0; i < 150; ++i) content += "(x) Tj\n";
  PdfBuilder b;
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
  b.addObject(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
  b.addStream(4, "", content);
  b.addObject(5, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
  TempFile file(b.build());
  xref = nullptr;
  ErrorCapture errs;
  PDFDoc doc(new GString(file.c_str()));
  ASSERT_TRUE(doc.isOk());
  RecordingOutputDev dev;
  doc.displayPages(&dev, 1, 2, 72, 0);
  std::vector<std::string> messages = errs.messages();
  ASSERT_EQ(messages.size(), 202u);
  const std::string note =
      "Message 'No font in show' repeated 100 times on this page; further ones are not reported";
  EXPECT_EQ(messages[0], "No font in show");
  EXPECT_EQ(messages[99], "No font in show");
  EXPECT_EQ(messages[100], note);
  EXPECT_EQ(messages[101], "No font in show");
  EXPECT_EQ(messages[201], note);
}

}  // namespace
