// Inherited page attributes (boxes, the crop-box quarter rule, rotation,
// resources) and the display of a page on a recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Error.h"
#include "GString.h"
#include "Gfx.h"
#include "Lexer.h"
#include "Object.h"
#include "PDFDoc.h"
#include "Page.h"
#include "Params.h"
#include "Parser.h"
#include "XRef.h"
#include "support/ErrorCapture.h"
#include "support/MemStream.h"
#include "support/PdfBuilder.h"
#include "support/RecordingOutputDev.h"
#include "support/TempFile.h"

namespace {

using Lines = std::vector<std::string>;

// Reads the first object in the text. Lexer and stream are handed to the parser, while the object
// filled in belongs to the caller, who has to free it.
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
  // Also false when a crop box is present but has no area, as in CropEmptyIsNoCrop.
  bool cropped;
  int rotate;
};

void PrintTo(const AttrsCase &c, std::ostream *os) { *os << c.name; }

// Boxes without exactly four elements are ignored, and a single element that is no number keeps
// the inherited coordinate. A crop box near the media box leaves it as the page box: margins of
// 36, or of 20 (320 - 300), do so. One far inside replaces it, as with 612 - 300 = 312 on the
// right. The comparison is made anew at each level: in CropInheritedFlagRecomputed the parent's
// crop box fits its 320 x 420 box but is far inside the child's 612 x 792.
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
  // Empty text starts with its terminating zero. Then no parent is made and the child starts from
  // the defaults.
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
  // The crop coordinates are those read or inherited, even where the box has no area and is not in
  // force; without any crop box they are 0.
  EXPECT_EQ(attrs.getCropX1(), c.crop[0]);
  EXPECT_EQ(attrs.getCropY1(), c.crop[1]);
  EXPECT_EQ(attrs.getCropX2(), c.crop[2]);
  EXPECT_EQ(attrs.getCropY2(), c.crop[3]);
  EXPECT_EQ(!!attrs.isCropped(), c.cropped);
  // Whole turns are added or taken off until the angle lies from 0 to below 360: -90 + 360 = 270,
  // 450 - 360 = 90, -1170 + 4 * 360 = 270. It is not rounded to a quarter turn, so 45 stays.
  EXPECT_EQ(attrs.getRotate(), c.rotate);
  // Attributes given as a parent are not taken over by the child, so the test deletes them itself.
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
  // On the heap, so that it can be deleted below while the two children built from it are still in
  // use.
  PageAttrs *parent = new PageAttrs(nullptr, parentDict.getDict());
  PageAttrs child(parent, childDict.getDict());
  PageAttrs other(parent, otherDict.getDict());
  // A resources entry that is not a dictionary leaves the inherited one.
  EXPECT_EQ(child.getResourceDict(), parent->getResourceDict());
  EXPECT_NE(other.getResourceDict(), parent->getResourceDict());
  // The parent goes before its children; the lookup that follows must still find /A through the
  // child.
  delete parent;
  Object obj;
  EXPECT_TRUE(child.getResourceDict()->lookup("A", &obj)->isInt());
  obj.free();
  // With neither parent nor dictionary there is nothing to take resources from, which gives a null
  // pointer and not an empty dictionary.
  PageAttrs root(nullptr, nullptr);
  EXPECT_EQ(root.getResourceDict(), nullptr);
  parentDict.free();
  childDict.free();
  otherDict.free();
}

TEST(Page, GeometryFromAttributes) {
  Object dict;
  // The box does not start at the origin, so width and height have to be differences: 110 - 10 =
  // 100 and 220 - 20 = 200.
  parseObject("<< /MediaBox [10 20 110 220] /Annots [] >>", &dict);
  // The attributes are made with new and handed to the page, whereas the dictionary stays with the
  // test and is freed at the end.
  Page page(4, dict.getDict(), new PageAttrs(nullptr, dict.getDict()));
  EXPECT_TRUE(page.isOk());
  EXPECT_EQ(page.getNum(), 4);
  EXPECT_EQ(page.getWidth(), 100);
  EXPECT_EQ(page.getHeight(), 200);
  Object annots;
  EXPECT_TRUE(page.getAnnots(&annots)->isArray());
  annots.free();
  Object contents;
  // The dictionary has no /Contents. That is no error: the page is valid and its contents are the
  // null object.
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
  // Streams 4 and 5 are in the file whether or not the page refers to them; a test picks them with
  // its /Contents entry.
  b.addStream(4, "", content);
  b.addStream(5, "", "2 2 m 3 3 l S");
  TempFile file(b.build());
  xref = nullptr;
  PDFDoc doc(new GString(file.c_str()));
  // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and cannot be
  // used in a function that returns one.
  EXPECT_TRUE(doc.isOk());
  RecordingOutputDev dev;
  doc.displayPages(&dev, 1, 1, 72, rotate);
  return dev.calls;
}

// Without contents the page is still set up and ended, but the "dump" seen after contents have
// been run is missing.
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
  // The streams of an array are run as one content: both lines are drawn, followed by a single
  // dump.
  EXPECT_EQ(displayPage("/Contents [4 0 R 5 0 R]"),
            (Lines{"startPage 1", "setDefaultCTM [1 0 0 -1 0 792]", "updateAll",
                   "stroke 0,0 1,1", "stroke 2,2 3,3", "dump", "endPage"}));
}

TEST(Page, DisplayCropsAndRotates) {
  ErrorCapture errs;
  // The crop box leaves a margin of 10 on each side, too little to replace the media box. The
  // matrix therefore has no offset, and the crop box shows up as a clip.
  Lines calls = displayPage("/MediaBox [0 0 200 100] /CropBox [10 10 190 90] /Rotate 90");
  // Stops the test before calls[1] and calls[3] are read from a list that is too short.
  ASSERT_GE(calls.size(), 4u);
  // Rotated by 90 degrees: device x follows user y, device y user x.
  EXPECT_EQ(calls[1], "setDefaultCTM [0 1 1 0 0 0]");
  // The clip is recorded in user coordinates, as a closed path that returns to its first corner,
  // so the rotation does not show in it.
  EXPECT_EQ(calls[3], "clip 10,10 190,10 190,90 10,90 10,10");
  // The requested rotation adds to the page's, corrected once by 360.
  Lines calls2 = displayPage("/MediaBox [0 0 200 100] /Rotate 270", 180);
  // 270 + 180 = 450, and 450 - 360 = 90, so the matrix is the one of the page turned by 90 above.
  EXPECT_EQ(calls2[1], "setDefaultCTM [0 1 1 0 0 0]");
}

TEST(Page, RepeatedMessagesAreLimitedPerPage) {
  // Two pages, each showing a string 150 times without a font: each page
  // writes 100 of the messages and one note.
  std::string content;
  // 150 is above the limit of 100, so that the cut shows on each page.
  for (int i = 0; i < 150; ++i) content += "(x) Tj\n";
  PdfBuilder b;
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
  b.addObject(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
  b.addStream(4, "", content);
  // Both pages use the same content stream, so a difference between their messages could come only
  // from the counting.
  b.addObject(5, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
  TempFile file(b.build());
  xref = nullptr;
  ErrorCapture errs;
  PDFDoc doc(new GString(file.c_str()));
  ASSERT_TRUE(doc.isOk());
  RecordingOutputDev dev;
  doc.displayPages(&dev, 1, 2, 72, 0);
  std::vector<std::string> messages = errs.messages();
  // Two pages with 100 messages and one note each: 2 * 101 = 202. Page 1 fills the places 0 to 100
  // and page 2 those from 101 to 201, which shows that the count starts again with the page.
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

//------------------------------------------------------------------------
// Annotations

namespace {

// Turns the drawing of annotations on (or off) while alive.
class AnnotationsGuard {
public:
  // The setting is a global. Its old value is kept and put back by the destructor, which also runs
  // when an ASSERT leaves the test early, so later tests are not affected.
  explicit AnnotationsGuard(GBool on = gTrue) : saved(drawAnnotations) { drawAnnotations = on; }
  ~AnnotationsGuard() { drawAnnotations = saved; }

private:
  GBool saved;
};

// A one-page document (612 x 792) with content, the page's /Annots entry
// annots and these appearance streams: 20 of box [0 0 100 20] drawing a
// line, 21 the same with a quarter turn as its matrix, 22 another box
// [0 0 10 10], 23 without /FormType, 24 with /FormType 2, 25 without /BBox,
// 26 of a box without area; 30 an array
// holding the annotation dictionary 31 (placed like the first row below).
Lines displayAnnots(const std::string &annots, RecordingOutputDev *dev,
                    const std::string &content = "",
                    const std::function<void(PdfBuilder &)> &more = nullptr) {
  PdfBuilder b;
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  // The annots text is pasted in as it stands, so it can be an array, a reference such as 30 0 R,
  // or something wrong on purpose.
  b.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots " +
                     annots + " >>");
  b.addStream(4, "", content);
  const std::string form = "/Type /XObject /Subtype /Form /FormType 1 ";
  b.addStream(20, form + "/BBox [0 0 100 20]", "0 0 m 100 20 l S");
  b.addStream(21, form + "/BBox [0 0 100 20] /Matrix [0 1 -1 0 0 0]", "0 0 m 100 20 l S");
  b.addStream(22, form + "/BBox [0 0 10 10]", "0 0 m 10 10 l S");
  // Written out without the common entries in form, since those include /FormType 1, which this
  // stream must lack.
  b.addStream(23, "/Subtype /Form /BBox [0 0 100 20]", "0 0 m 100 20 l S");
  b.addStream(24, "/Subtype /Form /FormType 2 /BBox [0 0 100 20]", "0 0 m 100 20 l S");
  b.addStream(25, form, "0 0 m 100 20 l S");
  b.addStream(26, form + "/BBox [0 0 0 20]", "0 0 m 100 20 l S");
  b.addObject(30, "[31 0 R]");
  b.addObject(31, "<< /Type /Annot /Subtype /Widget /Rect [100 700 300 720] /AP << /N 20 0 R >> >>");
  // An empty std::function tests as false, so with the default argument no further objects are
  // added.
  if (more) {
    // Called after the objects above have been added, so it has to use free numbers, such as 40.
    more(b);
  }
  TempFile file(b.build());
  xref = nullptr;
  PDFDoc doc(new GString(file.c_str()));
  EXPECT_TRUE(doc.isOk());
  doc.displayPages(dev, 1, 1, 72, 0);
  // Only the placements are returned. The complete record stays in the caller's device for tests
  // that look at the other calls.
  return dev->named("updateCTM");
}

// One /Annots entry with what it must draw and report; both lists are compared in full.
struct AnnotCase {
  const char *name;
  const char *annots;   // the page's /Annots entry
  Lines ctms;           // the updateCTM calls: one per appearance drawn
  Lines messages;
};
void PrintTo(const AnnotCase &c, std::ostream *os) { *os << c.name; }

// Box [0 0 100 20] onto [100 700 300 720]: scaled by 2 across.
const char *const placed = "updateCTM [2 0 0 1 100 700] ctm=[2 0 0 -1 100 92]";

// In each expected call the first matrix places the appearance and ctm adds the page's flip. For
// the box of 100 x 20 on a rectangle of 200 x 20 the scales are 200 / 100 = 2 and 20 / 20 = 1, and
// the origin lands at 792 - 700 = 92. The box of 10 x 10 on 20 x 20 is scaled by 2 both ways.
// Where /N holds several states, /AS picks one; without a match nothing is drawn and nothing
// reported.
const AnnotCase annotCases[] = {
    {"BoxMappedOntoRect", "[<< /Subtype /Widget /Rect [100 700 300 720] /AP << /N 20 0 R >> >>]",
     {placed}, {}},
    {"RectCornersInEitherOrder",
     "[<< /Subtype /FreeText /Rect [300 720 100 700] /AP << /N 20 0 R >> >>]", {placed}, {}},
    // The turned box spans x -20 ... 0 and y 0 ... 100; it is moved onto
    // the 20 x 100 rectangle unscaled.
    {"MatrixTurnsTheBox", "[<< /Subtype /Stamp /Rect [100 700 120 800] /AP << /N 21 0 R >> >>]",
     {"updateCTM [0 1 -1 0 120 700] ctm=[0 -1 -1 0 120 92]"}, {}},
    {"AnnotsByReference", "30 0 R", {placed}, {}},
    {"InArrayOrder",
     "[31 0 R << /Subtype /Square /Rect [0 0 20 20] /AP << /N 22 0 R >> >>]",
     {placed, "updateCTM [2 0 0 2 0 0] ctm=[2 0 0 -2 0 792]"}, {}},
    {"StateChosenByAS",
     "[<< /Subtype /Widget /Rect [0 0 20 20] /AS /On /AP << /N << /Off 20 0 R /On 22 0 R >> >> >>]",
     {"updateCTM [2 0 0 2 0 0] ctm=[2 0 0 -2 0 792]"}, {}},
    {"StateWithoutAppearanceDrawsNothing",
     "[<< /Subtype /Widget /Rect [0 0 20 20] /AS /Off /AP << /N << /On 22 0 R >> >> >>]", {}, {}},
    {"StatesWithoutASDrawNothing",
     "[<< /Subtype /Widget /Rect [0 0 20 20] /AP << /N << /On 22 0 R >> >> >>]", {}, {}},
    {"HiddenSkipped", "[<< /Subtype /Widget /F 2 /Rect [0 0 20 20] /AP << /N 22 0 R >> >>]", {}, {}},
    {"NoViewSkipped", "[<< /Subtype /Widget /F 32 /Rect [0 0 20 20] /AP << /N 22 0 R >> >>]", {},
     {}},
    {"PrintFlagDrawn", "[<< /Subtype /Widget /F 4 /Rect [0 0 20 20] /AP << /N 22 0 R >> >>]",
     {"updateCTM [2 0 0 2 0 0] ctm=[2 0 0 -2 0 792]"}, {}},
    {"LinkAndPopupWithoutAppearance",
     "[<< /Subtype /Link /Rect [0 0 20 20] >> << /Subtype /Popup /Rect [0 0 20 20] >>]", {}, {}},
    {"EmptyRectDrawsNothing", "[<< /Subtype /Widget /Rect [0 0 0 20] /AP << /N 22 0 R >> >>]", {},
     {}},
    {"BoxWithoutAreaDrawsNothing", "[<< /Subtype /Widget /Rect [0 0 20 20] /AP << /N 26 0 R >> >>]",
     {}, {}},
    {"MissingFormTypeIsQuiet", "[<< /Subtype /Widget /Rect [100 700 300 720] /AP << /N 23 0 R >> >>]",
     {placed}, {}},
    {"OtherFormTypeReported",
     "[<< /Subtype /Widget /Rect [100 700 300 720] /AP << /N 24 0 R >> >>]", {placed},
     {"Unknown form type"}},
    {"BoxMissing", "[<< /Subtype /Widget /Rect [0 0 20 20] /AP << /N 25 0 R >> >>]", {},
     {"Bad form bounding box"}},
    // Bad input: one message each, the annotation skipped, the next drawn.
    {"EntryNotADictionary", "[5 31 0 R]", {placed}, {"Annotation is wrong type (integer)"}},
    {"EntryMissingObject", "[99 0 R 31 0 R]", {placed}, {"Annotation is wrong type (null)"}},
    {"AnnotsReferToNoArray", "31 0 R", {},
     {"Page annotations object (page 1) is wrong type (dictionary)"}},
    {"RectMissing", "[<< /Subtype /Widget /AP << /N 22 0 R >> >> 31 0 R]", {placed},
     {"Bad annotation rectangle"}},
    {"RectTooShort", "[<< /Subtype /Widget /Rect [0 0 20] /AP << /N 22 0 R >> >>]", {},
     {"Bad annotation rectangle"}},
    {"RectNotNumbers", "[<< /Subtype /Widget /Rect [0 0 /A 20] /AP << /N 22 0 R >> >>]", {},
     {"Bad annotation rectangle"}},
    {"AppearanceNotAStream", "[<< /Subtype /Widget /Rect [0 0 20 20] /AP << /N (x) >> >>]", {},
     {"Annotation appearance is not a stream"}},
    {"StateAppearanceNotAStream",
     "[<< /Subtype /Widget /Rect [0 0 20 20] /AS /On /AP << /N << /On 5 >> >> >>]", {},
     {"Annotation appearance is not a stream"}},
    {"AppearancesNotADictionary", "[<< /Subtype /Widget /Rect [0 0 20 20] /AP 22 >>]", {},
     {"Annotation appearance is not a stream"}},
};

class PageAnnotTest : public testing::TestWithParam<AnnotCase> {};

TEST_P(PageAnnotTest, Draws) {
  // Needed before the page is displayed, as the annotations are skipped while the setting is off.
  AnnotationsGuard on;
  ErrorCapture errs;
  RecordingOutputDev dev;
  EXPECT_EQ(displayAnnots(GetParam().annots, &dev), GetParam().ctms);
  EXPECT_EQ(errs.messages(), GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(Table, PageAnnotTest, testing::ValuesIn(annotCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(PageAnnot, OffByDefault) {
  AnnotationsGuard off(gFalse);
  ErrorCapture errs;
  RecordingOutputDev dev;
  // If annotations were on, object 31 would be drawn and the 5 reported as a wrong type. Both
  // lists are empty, so the entries are not even checked.
  EXPECT_EQ(displayAnnots("[31 0 R 5]", &dev), Lines{});
  EXPECT_EQ(errs.messages(), Lines{});
}

// The page's content leaves two states saved and its outer level scaled;
// the appearance is drawn from the page's initial state, inside the page,
// before its end.
TEST(PageAnnot, DrawnFromThePageInitialState) {
  AnnotationsGuard on;
  ErrorCapture errs;
  RecordingOutputDev dev;
  // The scale of 3 is set outside the two q operators, and no Q follows them. Restoring both
  // states alone would thus still leave the scale in place.
  displayAnnots("[31 0 R]", &dev, "3 0 0 3 0 0 cm q q 2 w 0 0 m 1 1 l S");
  const Lines &c = dev.calls;
  // What comes before the content's own line is of no interest here; the comparison starts right
  // after it.
  auto at = std::find(c.begin(), c.end(), "stroke 0,0 1,1");
  ASSERT_NE(at, c.end());
  // The two open states are restored first and still show the scale of 3. Then the appearance is
  // placed with a ctm starting with 2; with the content's scale still in force it would be 3 * 2 =
  // 6. The last restore gives back the plain page matrix.
  EXPECT_EQ(Lines(at + 1, c.end()),
            (Lines{"dump", "restoreState ctm=[3 0 0 -3 0 792]", "restoreState ctm=[3 0 0 -3 0 792]",
                   "updateAll", "saveState", placed, "clip 0,0 100,0 100,20 0,20 0,0",
                   "stroke 0,0 100,20", "dump", "restoreState ctm=[1 0 0 -1 0 792]", "endPage"}));
  EXPECT_EQ(errs.messages(), Lines{});
}

// An appearance that draws itself three times at every level stops at the
// bounds of nested forms; the next annotation is drawn.
TEST(PageAnnot, AppearanceDrawingItselfIsBounded) {
  AnnotationsGuard on;
  ErrorCapture errs;
  RecordingOutputDev dev;
  displayAnnots("[<< /Subtype /Widget /Rect [0 0 20 20] /AP << /N 40 0 R >> >> 31 0 R]", &dev, "",
                [](PdfBuilder &b) {
                  // The stream's own resources name it as /X, so each of its three Do operators
                  // leads back to it. The number of drawings triples with each level, 3^10 = 59049
                  // at the tenth, so a limit on depth alone would not keep the work small.
                  b.addStream(40,
                              "/Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /X 40 0 "
                              "R >> >>",
                              "/X Do /X Do /X Do");
                });
  // Each form drawn saves the state once. The 2 allows for the appearances of the two annotations,
  // which come on top of the nested forms.
  EXPECT_LE(dev.count("saveState"), Gfx::maxNestedFormsPerPage + 2);
  // Saves and restores have to balance even where the nesting is cut off, or the next annotation
  // would start from a wrong state.
  EXPECT_EQ(dev.count("saveState"), dev.count("restoreState"));
  Lines msgs = errs.messages();
  // The message is given once, however many further drawings are refused after the limit is
  // reached.
  EXPECT_EQ(std::count(msgs.begin(), msgs.end(), "Too many form XObjects on the page"), 1);
  // The last placement is that of object 31, so reaching the limit in the first annotation does
  // not stop the second.
  EXPECT_EQ(dev.named("updateCTM").back(), placed);
}

}  // namespace
