// The content interpreter, checked through a device that records every call:
// operator dispatch and its messages, dump counting, the page's device
// protocol, state, path, colour and clip operators, text positions and
// advances, 16-bit codes, forms, XObjects and inline images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Error.h"
#include "GString.h"
#include "Gfx.h"
#include "GfxFont.h"
#include "GfxState.h"
#include "Lexer.h"
#include "Object.h"
#include "PDFDoc.h"
#include "Parser.h"
#include "XRef.h"
#include "support/ErrorCapture.h"
#include "support/PdfObjects.h"
#include "support/MemStream.h"
#include "support/PdfBuilder.h"
#include "support/RecordingOutputDev.h"
#include "support/TempFile.h"

namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;


// Runs content on a fresh Gfx for a 612 x 792 page without a crop box; the
// resources (a dictionary as text, may be empty) are direct objects.
void runContent(RecordingOutputDev *dev, const std::string &content,
                const std::string &resources = "") {
  // An untouched res is no dictionary, so empty resources make Gfx start with a null resource
  // dictionary. Otherwise the text is parsed into res, and Gfx gets a bare pointer to the
  // dictionary inside it. That pointer is why res is freed last, after gfx has been deleted.
  Object res;
  if (!resources.empty()) {
    parseObj(resources, &res);
  }
  // The box 0 0 612 792 at 72 dpi gives a scale of 1, so user units and device units have the same
  // size and the expected numbers below can be read straight from the content. gFalse turns the
  // crop off, and the four zeros after it are the crop box that then goes unused.
  Gfx *gfx = new Gfx(dev, 1, res.isDict() ? res.getDict() : nullptr, 72, 0, 0, 612, 792, gFalse, 0,
                     0, 0, 0, 0);
  Object obj;
  obj.initStream(new MemStream(content));
  gfx->display(&obj);
  obj.free();
  // Saves that the content left open are unwound and the page is ended by the time gfx is gone, so
  // a caller should look at the device's calls only after this point.
  delete gfx;
  res.free();
}

// The content calls of a run.
Lines contentCalls(const std::string &content, const std::string &resources = "") {
  // content() leaves out the page's own set-up and endPage calls, which the full list in dev.calls
  // still has. The dumps stay in, and so do the restores that unwind open saves at the end.
  RecordingOutputDev dev;
  runContent(&dev, content, resources);
  return dev.content();
}

// A document: catalog 1, pages 2, page 3 with content 4, the 8-bit test
// font 5 ("A" 0.5 wide, the space 0.25) under the name TF, a 16-bit font 6
// (descendant 7) under the name J with the CMap cmap. Further objects and
// resources (entries inside the page's resource dictionary) can be added.
struct DocSetup {
  std::string content;
  std::string resources;  // extra entries of the page's /Resources
  std::string fontExtra;  // extra entries of the /Font dictionary
  std::string cmap = "Identity-H";
  std::string descendantExtra;
  // Runs last in buildDoc, after objects 1 to 7 have been added, so the objects it adds need other
  // numbers; the tests here start at 10.
  std::function<void(PdfBuilder &)> more;
};

// Turns the set-up into the bytes of a complete file. The strings of doc are pasted into the
// dictionaries unchecked, so each must be a run of well-formed entries. A second /Font entry in
// resources would collide with the one written here; more fonts belong in fontExtra.
std::string buildDoc(const DocSetup &doc) {
  PdfBuilder b;
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                 "/TF 5 0 R /J 6 0 R " +
                     doc.fontExtra + " >> " + doc.resources + " >> /Contents 4 0 R >>");
  b.addStream(4, "", doc.content);
  // One width for each code from 32 to 65, 34 in all, as FirstChar and LastChar promise. The space
  // gets 250, "A" gets 500 and the codes between them 0. At size 10 that makes "A" advance by 5
  // and the space by 2.5 before any spacing is added.
  std::string widths;
  for (int c = 32; c <= 65; ++c) {
    widths += c == 32 ? "250" : c == 65 ? " 500" : " 0";
  }
  b.addObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /TestFont /FirstChar 32 /LastChar 65 "
                 "/Widths [" +
                     widths + "] >>");
  b.addObject(6, "<< /Type /Font /Subtype /Type0 /BaseFont /TestJ /Encoding /" + doc.cmap +
                     " /DescendantFonts [7 0 R] >>");
  // The default width of 1000 makes a 16-bit code advance by 10 at size 10, unless descendantExtra
  // brings a /W array that says otherwise.
  b.addObject(7, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /TestJ /CIDSystemInfo "
                 "<< /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /DW 1000 " +
                     doc.descendantExtra + " >>");
  if (doc.more) {
    doc.more(b);
  }
  return b.build();
}

// Builds the document, displays its page on dev and returns the content
// calls; the messages go to whatever ErrorCapture is alive.
Lines runDoc(const DocSetup &setup, RecordingOutputDev *dev = nullptr) {
  // Stands in when the caller wants only the returned list. A caller that also needs counts or the
  // full call list passes its own device, and can set its answers before the run.
  RecordingOutputDev localDev;
  if (!dev) {
    dev = &localDev;
  }
  // Declared before doc and so destroyed after it: the file is still there for as long as the
  // document may read from it.
  TempFile file(buildDoc(setup));
  // The global cross-reference pointer is cleared first, so that opening this document does not
  // start from one left behind by an earlier test.
  xref = nullptr;
  PDFDoc doc(new GString(file.c_str()));
  EXPECT_TRUE(doc.isOk());
  // A document that did not open has already failed the expectation above. Skipping the display
  // then leaves the list empty, and the caller's comparison fails as well instead of the test
  // crashing.
  if (doc.isOk()) {
    doc.displayPages(dev, 1, 1, 72, 0);
  }
  return dev->content();
}

// Shorthand for a page that needs nothing beyond the two fonts TF and J of the standard document.
Lines runDocContent(const std::string &content, RecordingOutputDev *dev = nullptr) {
  DocSetup doc;
  doc.content = content;
  return runDoc(doc, dev);
}

// ---------------------------------------------------------------------------
// Operator table and dispatch

// Operators read from content streams share the lexer's command names, so
// every name of the table must be among them.
TEST(Gfx, EveryOperatorIsASharedLexerCommand) {
  int n;
  const char *const *names = Lexer::getCommandNames(&n);
  // Built from the pointer range, so the lookups below compare the text of the names and not their
  // addresses.
  std::set<std::string> shared(names, names + n);
  for (int i = 0; i < Gfx::numOps; ++i) {
    EXPECT_TRUE(shared.count(Gfx::opTab[i].name)) << Gfx::opTab[i].name;
  }
  // A shared command and an owned one read, copied and freed alike.
  Lexer lexer(new MemStream("Tj foo"));
  Object a, b, ca, cb;
  lexer.getObj(&a);
  lexer.getObj(&b);
  EXPECT_TRUE(a.isCmd("Tj"));
  EXPECT_TRUE(b.isCmd("foo"));
  a.copy(&ca);
  b.copy(&cb);
  EXPECT_TRUE(ca.isCmd("Tj"));
  EXPECT_TRUE(cb.isCmd("foo"));
  // Each of the four is an object of its own and is freed on its own, the copies as well as the
  // originals, whether the name behind it is shared or owned.
  for (Object *o : {&a, &b, &ca, &cb}) {
    o->free();
  }
}

// Sorted means byte order as strcmp sees it, with capitals before small letters. The strict
// less-than also rules out two entries with one name, so the second loop can demand the very entry
// it started from and not merely one that matches.
TEST(Gfx, OperatorTableIsSortedAndEveryNameIsFound) {
  for (int i = 1; i < Gfx::numOps; ++i) {
    EXPECT_LT(strcmp(Gfx::opTab[i - 1].name, Gfx::opTab[i].name), 0) << Gfx::opTab[i].name;
  }
  for (int i = 0; i < Gfx::numOps; ++i) {
    EXPECT_EQ(Gfx::findOp(Gfx::opTab[i].name), &Gfx::opTab[i]) << Gfx::opTab[i].name;
  }
  // Near misses must give null: "BDCX" and "scnx" extend real names, the empty name is a prefix of
  // every name, "A" sorts just before "B", and "z" sorts after "y".
  EXPECT_EQ(Gfx::findOp("BDCX"), nullptr);
  EXPECT_EQ(Gfx::findOp("scnx"), nullptr);
  EXPECT_EQ(Gfx::findOp(""), nullptr);
  EXPECT_EQ(Gfx::findOp("A"), nullptr);
  EXPECT_EQ(Gfx::findOp("z"), nullptr);
  // A negative count is an upper limit, not an exact number. With -4, sc takes from none to four
  // operands and a fifth is refused; with -5, SCN has room for four components and a pattern name.
  EXPECT_EQ(Gfx::findOp("sc")->numArgs, -4);
  EXPECT_EQ(Gfx::findOp("SCN")->numArgs, -5);
  // Pairs that differ in name but share one handler, so a change to the handler of one changes the
  // other too.
  EXPECT_EQ(Gfx::findOp("F")->func, Gfx::findOp("f")->func);
  EXPECT_EQ(Gfx::findOp("BMC")->func, Gfx::findOp("BDC")->func);
  EXPECT_EQ(Gfx::findOp("MP")->func, Gfx::findOp("DP")->func);
}

// One row: the content is run without resources, and expected holds the messages in the order they
// appear. An empty list demands silence. The name becomes part of the test's name, so it must be
// unique in the table and made of letters, digits and underscores.
struct MessageCase {
  const char *name;
  const char *content;
  Lines expected;
};
// Googletest finds this function by the argument's type and prints a failing row by its name
// instead of as raw bytes. The other tables have one for the same reason.
void PrintTo(const MessageCase &c, std::ostream *os) { *os << c.name; }


// Operands are held up to eight: the ninth before m is dropped with a message, and m, which wants
// two, then complains about eight. Counts are checked before kinds, and a failed check means one
// message for that operator. BX and EX keep a depth: BX BX EX leaves it at 1, so foo stays quiet,
// while EX EX leaves it at 0 and not below, so foo is reported. In LinetoAfterEndPath, n has ended
// the path, so l finds none to extend even though coordinates were given before.
const MessageCase messageCases[] = {
    {"NinthOperandDroppedThenCountWrong",
     "1 2 3 4 5 6 7 8 9 m",
     {"Too many args in content stream", "Wrong number (8) of args to 'm' operator"}},
    {"VariableCountFewerAccepted", "/DeviceRGB cs 0.5 0.5 sc", {}},
    {"VariableCountNoneAccepted", "sc", {}},
    {"VariableCountTooMany", "1 2 3 4 5 sc", {"Too many (5) args to 'sc' operator"}},
    {"ScnSixTooMany", "1 2 3 4 5 6 scn", {"Too many (6) args to 'scn' operator"}},
    {"FixedCountTooFew", "1 m", {"Wrong number (1) of args to 'm' operator"}},
    {"FixedCountZeroWithOperand", "1 q", {"Wrong number (1) of args to 'q' operator"}},
    {"WrongKindFirst", "(F1) 12 Tf", {"Arg #0 to 'Tf' operator is wrong type (string)"}},
    {"WrongKindSecond", "/F1 /x Tf", {"Arg #1 to 'Tf' operator is wrong type (name)"}},
    {"IntegerKindRejectsReal", "1.5 J", {"Arg #0 to 'J' operator is wrong type (real)"}},
    {"BooleanOperand", "true w", {"Arg #0 to 'w' operator is wrong type (boolean)"}},
    {"ArrayKindRejectsNumber", "0 0 d", {"Arg #0 to 'd' operator is wrong type (integer)"}},
    {"NameKindRejectsString", "(Im) Do", {"Arg #0 to 'Do' operator is wrong type (string)"}},
    {"DictOrNameTakesBoth", "/T /P BDC EMC /T << >> BDC EMC", {}},
    {"DictOrNameRejectsArray", "/T [] BDC", {"Arg #1 to 'BDC' operator is wrong type (array)"}},
    {"NumberOrNameRejectsString", "(x) scn", {"Arg #0 to 'scn' operator is wrong type (string)"}},
    {"NullFailsEveryKind", "null w", {"Arg #0 to 'w' operator is wrong type (null)"}},
    {"ParseErrorFailsKindCheck",
     ") w",
     {"Illegal character ')'", "Arg #0 to 'w' operator is wrong type (error)"}},
    {"UnknownOperator", "foo", {"Unknown operator 'foo'"}},
    {"FourLettersUnknown", "BDCX", {"Unknown operator 'BDCX'"}},
    {"UnknownInsideBX", "BX foo EX", {}},
    {"NestedBX", "BX BX EX foo EX", {}},
    {"ExtraEXKeepsDepthZero", "EX EX foo", {"Unknown operator 'foo'"}},
    {"UnknownAfterEX", "BX EX foo", {"Unknown operator 'foo'"}},
    {"Leftover", "0 0 m 1 2", {"Leftover args in content stream"}},
    {"D0", "1 0 d0", {"Encountered 'd0' operator in content stream"}},
    {"D1", "1 0 0 0 1 1 d1", {"Encountered 'd1' operator in content stream"}},
    {"StrayEI", "EI", {"Internal: got 'EI' operator"}},
    {"MarkedContentIgnored", "/Tag BMC /Tag << /A 1 >> BDC /P MP /P /Props DP EMC", {}},
    {"NoCurrentPointLineto", "1 1 l", {"No current point in lineto"}},
    {"NoCurrentPointCurveto", "1 1 2 2 3 3 c", {"No current point in curveto"}},
    {"NoCurrentPointCurveto1", "1 1 2 2 v", {"No current point in curveto1"}},
    {"NoCurrentPointCurveto2", "1 1 2 2 y", {"No current point in curveto2"}},
    {"LinetoAfterEndPath", "0 0 m 1 1 l n 2 2 l", {"No current point in lineto"}},
    {"ClosepathAfterLoneMoveto", "0 0 m h", {"No current point in closepath"}},
    {"BadColorSpace", "/Foo cs", {"Bad colorspace"}},
    {"PatternNameIsNoColorSpace", "/Pattern CS", {"Bad colorspace"}},
    {"NoFontInShow", "(A) Tj", {"No font in show"}},
    {"NoFontInMoveShow", "(A) '", {"No font in move/show"}},
    {"NoFontInMoveSetShow", "1 2 (A) \"", {"No font in move/set/show"}},
    {"NoFontInShowSpace", "[(A)] TJ", {"No font in show/space"}},
    {"UnknownFontTag", "/F9 12 Tf (A) Tj", {"unknown font tag 'F9'", "No font in show"}},
    {"UnknownXObject", "/X1 Do", {"XObject 'X1' is unknown"}},
    {"IgnoredStateOperators", "/GS0 gs /Perceptual ri /Sh0 sh", {}},
};

// The fixture adds nothing; it exists so that the rows can be fed in as parameters.
class GfxMessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(GfxMessageTest, Reports) {
  // Must be alive before the content runs, since it collects only the messages that are issued
  // during its lifetime.
  ErrorCapture errs;
  RecordingOutputDev dev;
  runContent(&dev, GetParam().content);
  // messages() gives the bare text without the "Error" prefix and the position, so the table stays
  // independent of byte offsets. MessagesCarryTheContentPosition looks at the full lines instead.
  EXPECT_EQ(errs.messages(), GetParam().expected);
}

// Names each instance after its row, so that a single case can be picked with a test filter by
// what it is about and not by its index.
INSTANTIATE_TEST_SUITE_P(Table, GfxMessageTest, testing::ValuesIn(messageCases),
                         [](const auto &i) { return std::string(i.param.name); });

// A refused operator must not act, and must not leave its operands behind for the next one. After
// the failed m, the second m sees just 0 0 and the stroke starts there. In the second run both w
// and sc are refused, so the device hears nothing but the dump, which counts operators whether
// they worked or not.
TEST(Gfx, OperatorWithBadOperandsDoesNothing) {
  ErrorCapture errs;
  EXPECT_EQ(contentCalls("1 2 3 4 5 6 7 8 9 m 0 0 m 1 1 l S"),
            (Lines{"stroke 0,0 1,1", "dump"}));
  EXPECT_EQ(contentCalls("(x) w 1 2 3 4 5 sc"), (Lines{"dump"}));
}

TEST(Gfx, MessagesCarryTheContentPosition) {
  ErrorCapture errs;
  RecordingOutputDev dev;
  runContent(&dev, "foo 0 0 m");
  Lines lines = errs.lines();
  // Asserted, not just expected, because the next line reads element 0 and would run past the end
  // of an empty list.
  ASSERT_EQ(lines.size(), 1u);
  // The opening parenthesis is what matters: it introduces a position, and messages issued outside
  // any content lack it, as in WeirdContentsDrawNothing. The number itself is left open.
  EXPECT_EQ(lines[0].compare(0, 7, "Error ("), 0) << lines[0];
}

// An array is accepted as a whole or not at all: the integer in second place also stops the valid
// stream before it. A bare number is refused in the same way. Both happen before any content is
// read, so the messages carry no position and not even a dump reaches the device.
TEST(Gfx, WeirdContentsDrawNothing) {
  ErrorCapture errs;
  RecordingOutputDev dev;
  Gfx *gfx = new Gfx(&dev, 1, nullptr, 72, 0, 0, 612, 792, gFalse, 0, 0, 0, 0, 0);
  Object arr, elem;
  // elem only carries values into the array: each init call returns elem itself, and it is filled
  // anew for the next element. Freeing arr at the end releases what was added.
  arr.initArray();
  arr.arrayAdd(elem.initStream(new MemStream("0 0 m 1 1 l S")));
  arr.arrayAdd(elem.initInt(5));
  gfx->display(&arr);
  Object num;
  num.initInt(3);
  gfx->display(&num);
  delete gfx;
  arr.free();
  EXPECT_EQ(errs.lines(), (Lines{"Error: Weird page contents", "Error: Weird page contents"}));
  EXPECT_EQ(dev.content(), Lines{});
}

TEST(Gfx, ContentArrayReadsAsOneStream) {
  RecordingOutputDev dev;
  Gfx *gfx = new Gfx(&dev, 1, nullptr, 72, 0, 0, 612, 792, gFalse, 0, 0, 0, 0, 0);
  Object arr, elem;
  arr.initArray();
  // Joined without a gap, the two parts read "0 0 m 10 0 l S". Had a separator been put between
  // them, l would get the three operands 1 0 0 and be refused for a wrong count, and no line to
  // 10,0 could come out.
  arr.arrayAdd(elem.initStream(new MemStream("0 0 m 1")));
  arr.arrayAdd(elem.initStream(new MemStream("0 0 l S")));
  gfx->display(&arr);
  delete gfx;
  arr.free();
  // The last byte of the first stream and the first of the second join.
  EXPECT_EQ(dev.content(), (Lines{"stroke 0,0 10,0", "dump"}));
}

// ---------------------------------------------------------------------------
// The page's device protocol and dump counting

TEST(Gfx, PageStartAndEndInOrder) {
  RecordingOutputDev dev;
  // Page number 7 shows up in startPage, and gTrue with the box 36,36 to 576,756 turns the crop
  // on, which the device sees as a clip before any content.
  Gfx *gfx = new Gfx(&dev, 7, nullptr, 72, 0, 0, 612, 792, gTrue, 36, 36, 576, 756, 0);
  Object obj;
  obj.initStream(new MemStream("q q"));
  gfx->display(&obj);
  obj.free();
  delete gfx;
  // The whole protocol in order. The default matrix maps y to 792 - y, since the device counts y
  // downwards. The crop clip follows updateAll. The two saves without a restore are undone after
  // the content's dump and before endPage, so a device always gets as many restores as saves here.
  EXPECT_EQ(dev.calls, (Lines{"startPage 7", "setDefaultCTM [1 0 0 -1 0 792]", "updateAll",
                              "clip 36,36 576,36 576,756 36,756 36,36", "saveState", "saveState",
                              "dump", "restoreState ctm=[1 0 0 -1 0 792]",
                              "restoreState ctm=[1 0 0 -1 0 792]", "endPage"}));
}

TEST(Gfx, DeviceNotUpsideDownGetsIdentity) {
  RecordingOutputDev dev;
  // Has to be set before runContent, because the default matrix is handed over when the page
  // starts.
  dev.upsideDownAnswer = gFalse;
  runContent(&dev, "2 0 0 2 10 20 cm");
  EXPECT_EQ(dev.calls[1], "setDefaultCTM [1 0 0 1 0 0]");
  // Without the flip, cm leaves exactly its own matrix. On a flipped page the same operator gives
  // [2 0 0 -2 10 772], because 792 - 20 is 772; the ConcatCallsUpdateCTM row shows that side.
  EXPECT_EQ(dev.content(), (Lines{"updateCTM [2 0 0 2 10 20] ctm=[2 0 0 2 10 20]", "dump"}));
}

// The final dump depends on operators having been read since the last one. Neither an empty stream
// nor one with nothing but a comment has any.
TEST(Gfx, EmptyContentGetsNoDump) {
  EXPECT_EQ(contentCalls(""), Lines{});
  EXPECT_EQ(contentCalls("% only a comment\n"), Lines{});
}

// Gives n operators that make no device call of their own, since a stray EMC is accepted silently.
// They move the dump counter and leave the recorded list clear.
std::string ops(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += "EMC ";
  }
  return s;
}

// The counter starts again after every 200th operator, and the end of the content dumps only if
// something has been counted since. So 200 operators give one dump and not two, while the 201st
// brings a second.
TEST(Gfx, DumpEvery200Operators) {
  EXPECT_EQ(contentCalls(ops(5)), Lines{"dump"});
  EXPECT_EQ(contentCalls(ops(200)), Lines{"dump"});
  EXPECT_EQ(contentCalls(ops(201)), (Lines{"dump", "dump"}));
  // 450 operators: after the 200th, the 400th and once at the end.
  Lines calls = contentCalls(ops(197) + "0 0 m 1 1 l S " + ops(199) + "q " + ops(50));
  // 197 fillers plus m, l and S make 200, so the first dump follows the stroke. 199 more plus q
  // make 400, so the second follows the save. The last 50 cause the dump at the end, and the open
  // save is unwound only after that.
  EXPECT_EQ(calls, (Lines{"stroke 0,0 1,1", "dump", "saveState", "dump", "dump",
                          "restoreState ctm=[1 0 0 -1 0 792]"}));
}

// An operator is counted before it is known to be valid. With 199 before it, the unknown foo is
// the 200th and sets off the dump, so a single EMC after it is enough for another one at the end.
TEST(Gfx, FailedOperatorsCountForDump) {
  ErrorCapture errs;
  EXPECT_EQ(contentCalls(ops(199) + "foo"), Lines{"dump"});
  EXPECT_EQ(contentCalls(ops(199) + "foo EMC"), (Lines{"dump", "dump"}));
}

// ---------------------------------------------------------------------------
// State, path, colour and clip operators

struct CallCase {
  const char *name;
  const char *content;
  // The resource dictionary as text, or empty for a run without resources.
  const char *resources;
  Lines expected;  // content calls, the final dump included
};
void PrintTo(const CallCase &c, std::ostream *os) { *os << c.name; }


// A new matrix is multiplied in front of the old one: for 2 0 0 2 10 20 cm, y becomes -20 + 792 =
// 772. CMYK turns into RGB as one minus the ink plus black: 1 0 0 0 gives 0 1 1, and four times
// 0.5 gives 0 0 0. Choosing a colour space sets its start colour, hence the extra colour call
// after cs, and missing components count as zero, so 0.5 0.25 sc ends as 0.5 0.25 0. For curves, v
// repeats the current point as first control point and y repeats the end point as second.
const CallCase callCases[] = {
    {"SaveRestoreAndExtraRestore",
     "q Q Q",
     "",
     {"saveState", "restoreState ctm=[1 0 0 -1 0 792]", "restoreState ctm=[1 0 0 -1 0 792]",
      "dump"}},
    {"ConcatCallsUpdateCTM",
     "2 0 0 2 10 20 cm",
     "",
     {"updateCTM [2 0 0 2 10 20] ctm=[2 0 0 -2 10 772]", "dump"}},
    {"RestoreBringsBackTheCTM",
     "q 2 0 0 2 0 0 cm Q",
     "",
     {"saveState", "updateCTM [2 0 0 2 0 0] ctm=[2 0 0 -2 0 792]",
      "restoreState ctm=[1 0 0 -1 0 792]", "dump"}},
    {"LineParameters",
     "3 w 1 J 2 j 4.5 M",
     "",
     {"updateLineWidth 3", "updateLineCap 1", "updateLineJoin 2", "updateMiterLimit 4.5", "dump"}},
    {"LineParametersNotRangeChecked", "-7 J 99 j", "", {"updateLineCap -7", "updateLineJoin 99", "dump"}},
    {"EmptyDash", "[] 0 d", "", {"updateLineDash [] 0 null", "dump"}},
    {"Dash", "[3 2] 1 d", "", {"updateLineDash [3 2] 1", "dump"}},
    {"DashElementNotANumberIsZero", "[3 /x 1.5] 0 d", "", {"updateLineDash [3 0 1.5] 0", "dump"}},
    {"FlatnessCutTowardZero", "2.7 i -2.7 i", "", {"updateFlatness 2", "updateFlatness -2", "dump"}},
    {"Gray", "0.5 g 2 G", "", {"updateFillColor 0.5 0.5 0.5", "updateStrokeColor 2 2 2", "dump"}},
    {"RGB", "1 0 0 rg 0 0 1 RG", "", {"updateFillColor 1 0 0", "updateStrokeColor 0 0 1", "dump"}},
    {"CMYK",
     "1 0 0 0 k 0.5 0.5 0.5 0.5 K",
     "",
     {"updateFillColor 0 1 1", "updateStrokeColor 0 0 0", "dump"}},
    {"DeviceSpaceByName",
     "/DeviceRGB cs 0.5 0.25 sc",
     "",
     {"updateFillColor 0 0 0", "updateFillColor 0.5 0.25 0", "dump"}},
    {"AbbreviatedSpaceName", "/G CS 0.5 SC", "", {"updateStrokeColor 0 0 0", "updateStrokeColor 0.5 0.5 0.5", "dump"}},
    {"IndexedResource",
     "/CS0 cs",
     "<< /ColorSpace << /CS0 [/Indexed /DeviceRGB 0 <FF0000>] >> >>",
     {"updateFillColor 1 0 0", "dump"}},
    {"BadSpaceKeepsOldSpaceResetsColour",
     "0.2 0.3 0.4 rg /Foo cs 0.1 0.2 0.3 sc",
     "",
     {"updateFillColor 0.2 0.3 0.4", "updateFillColor 0 0 0", "updateFillColor 0.1 0.2 0.3",
      "dump"}},
    {"PatternResourceUnderRGB",
     "/P0 cs 0.1 0.2 0.3 /Pat scn",
     "<< /ColorSpace << /P0 [/Pattern /DeviceRGB] >> >>",
     {"updateFillColor 0 0 0", "updateFillColor 0.1 0.2 0.3", "dump"}},
    {"ScnNameOnly", "/DeviceRGB cs 1 1 1 sc /Pat scn", "", {"updateFillColor 0 0 0", "updateFillColor 1 1 1", "updateFillColor 0 0 0", "dump"}},
    {"ScnFiveNumbersUsesFour",
     "/DeviceCMYK CS 0 0 0 0 9 SCN",
     "",
     {"updateStrokeColor 1 1 1", "updateStrokeColor 1 1 1", "dump"}},
    {"StrokeOpenPath", "0 0 m 10 0 l 10 10 l S", "", {"stroke 0,0 10,0 10,10", "dump"}},
    {"CloseStroke", "0 0 m 10 0 l 10 10 l s", "", {"stroke 0,0 10,0 10,10 0,0", "dump"}},
    {"FillAndEOFill", "0 0 m 1 0 l f 0 0 m 2 0 l F 0 0 m 3 0 l f*", "",
     {"fill 0,0 1,0", "fill 0,0 2,0", "eoFill 0,0 3,0", "dump"}},
    {"FillStrokePairs",
     "0 0 m 1 0 l B 0 0 m 1 0 l B* 0 0 m 1 0 l b 0 0 m 1 0 l b*",
     "",
     {"fill 0,0 1,0", "stroke 0,0 1,0", "eoFill 0,0 1,0", "stroke 0,0 1,0", "fill 0,0 1,0 0,0",
      "stroke 0,0 1,0 0,0", "eoFill 0,0 1,0 0,0", "stroke 0,0 1,0 0,0", "dump"}},
    {"CurvesWithShortForms",
     "0 0 m 1 1 2 2 v 3 3 4 4 y S",
     "",
     {"stroke 0,0 0,0 1,1 2,2 3,3 4,4 4,4", "dump"}},
    {"RectangleThenSecondSubpath",
     "0 0 10 20 re 5 5 m 6 6 l S",
     "",
     {"stroke 0,0 10,0 10,20 0,20 0,0 | 5,5 6,6", "dump"}},
    {"ZeroRectangleHasFourEqualPoints", "5 5 0 0 re S", "", {"stroke 5,5 5,5 5,5 5,5", "dump"}},
    {"ClipAppliesAfterPainting",
     "0 0 10 10 re W f 0 0 5 5 re W* n",
     "",
     {"fill 0,0 10,0 10,10 0,10 0,0", "clip 0,0 10,0 10,10 0,10 0,0", "eoClip 0,0 5,0 5,5 0,5 0,0",
      "dump"}},
    {"LaterClipOperatorWins", "0 0 1 1 re W W* n", "", {"eoClip 0,0 1,0 1,1 0,1 0,0", "dump"}},
    {"LoneMovetoDropsPendingClip", "W 0 0 m S 0 0 1 1 re n", "", {"dump"}},
    {"PaintWithoutPointKeepsClipPending",
     "W S 0 0 1 1 re n",
     "",
     {"clip 0,0 1,0 1,1 0,1 0,0", "dump"}},
    {"EndPathClearsPathNotPoint", "0 0 m 1 1 l n S 2 2 m 3 3 l S", "", {"stroke 2,2 3,3", "dump"}},
};

// W and W* only leave a mark, which the next painting operator or n turns into a clip after it has
// painted. With no current point the mark stays for a later path; with a lone moveto it is
// dropped. Rectangles are recorded with their closing point, five in all, but a rectangle of zero
// size already ends where it began and shows four.
class GfxCallTest : public testing::TestWithParam<CallCase> {};

TEST_P(GfxCallTest, DeviceCalls) {
  // Several rows report on purpose, such as the unknown colour space. The capture keeps those
  // messages out of the test output; their wording is checked by the message table.
  ErrorCapture errs;
  EXPECT_EQ(contentCalls(GetParam().content, GetParam().resources), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, GfxCallTest, testing::ValuesIn(callCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Looks at the state behind the calls, for things the device is not told: the colour space modes,
// the leading, and what n leaves behind.
TEST(Gfx, StateAfterOperators) {
  RecordingOutputDev dev;
  Gfx *gfx = new Gfx(&dev, 1, nullptr, 72, 0, 0, 612, 792, gFalse, 0, 0, 0, 0, 0);
  Object obj;
  obj.initStream(new MemStream("2 g /DeviceRGB CS 0 0 m 5 5 l n 12 TL"));
  gfx->display(&obj);
  obj.free();
  // The state belongs to gfx, so everything is read from it before gfx is deleted.
  GfxState *state = gfx->getState();
  EXPECT_EQ(state->getFillColor()->getR(), 2);  // not clamped
  EXPECT_EQ(state->getFillColorSpace()->getMode(), colorModeGray);
  EXPECT_EQ(state->getStrokeColorSpace()->getMode(), colorModeRGB);
  EXPECT_FALSE(state->isPath());
  EXPECT_EQ(state->getCurX(), 5);  // the current point survives "n"
  EXPECT_EQ(state->getLeading(), 12);
  delete gfx;
}

// ---------------------------------------------------------------------------
// Text

// Starts text with the test font at size 10 and the worked numbers: char
// spacing 1, word spacing 2, text matrix [1 0 0 1 100 200].
const char *textSetup = "BT /TF 10 Tf 1 Tc 2 Tw 1 0 0 1 100 200 Tm ";

// Runs the set-up followed by content and returns what the device heard after the set-up. The Tm
// of the set-up ends with the call "updateTextPos 100 200", which serves as the marker.
Lines textCalls(const std::string &content, RecordingOutputDev *dev = nullptr) {
  Lines calls = runDocContent(textSetup + content, dev);
  // Drop the set-up's own calls.
  Lines out;
  // Flips once, at the first marker. The marker itself is left out, but the same call later on is
  // kept as part of the result. If the marker never comes, the list stays empty and the comparison
  // fails.
  bool started = false;
  for (const std::string &line : calls) {
    if (started) {
      out.push_back(line);
    } else if (line == "updateTextPos 100 200") {
      started = true;
    }
  }
  return out;
}

TEST(GfxText, SetupCalls) {
  ErrorCapture errs;
  // BT reports the identity matrix and the origin, and Tm its own matrix and position. Tf makes no
  // call: a new font is only noted, and the device hears of it when the first string is shown.
  // That is why the expected lists below begin with updateFont close to the string and not at the
  // Tf.
  EXPECT_EQ(runDocContent(std::string(textSetup) + "ET"),
            (Lines{"updateTextMat [1 0 0 1 0 0]", "updateTextPos 0 0", "updateCharSpace 1",
                   "updateWordSpace 2", "updateTextMat [1 0 0 1 100 200]", "updateTextPos 100 200",
                   "dump"}));
  EXPECT_EQ(errs.messages(), Lines{});
}

struct TextCase {
  const char *name;
  const char *content;  // after the set-up
  Lines expected;
};
void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }


// An advance is width times size times horizontal scale, plus character spacing, plus word spacing
// for the space. "A" gives 5 + 1 = 6 and the space 2.5 + 1 + 2 = 5.5, so "A " ends at 111.5. At 50
// Tz only the width is halved: 2.5 + 1 = 3.5. A number in TJ moves by minus a thousandth of it
// times the size, unscaled: -500 moves 5 to the right, -1000 moves 10, even at 50 Tz. The text
// matrix scales the whole advance, so with a factor of 2 it is 12.
const TextCase textCases[] = {
    {"WorkedExample",
     "(A ) Tj",
     {"updateFont TF 10", "beginString A ", "drawChar 100 200 6 0 65", "drawChar 106 200 5.5 0 32",
      "endString pos=111.5,200", "dump"}},
    {"RiseMovesCharsNotPosition",
     "3 Ts (A) Tj",
     {"updateRise 3", "updateFont TF 10", "beginString A", "drawChar 100 203 6 0 65",
      "endString pos=106,200", "dump"}},
    {"TextMatrixScalesAdvance",
     "2 0 0 2 0 0 Tm (A) Tj",
     {"updateTextMat [2 0 0 2 0 0]", "updateTextPos 0 0", "updateFont TF 10", "beginString A",
      "drawChar 0 0 12 0 65", "endString pos=12,0", "dump"}},
    {"HorizontalScaling",
     "50 Tz (A) Tj",
     {"updateHorizScaling 0.5", "updateFont TF 10", "beginString A", "drawChar 100 200 3.5 0 65",
      "endString pos=103.5,200", "dump"}},
    {"TJShiftsNotScaled",
     "50 Tz [(A) -1000 (A)] TJ",
     {"updateHorizScaling 0.5", "updateFont TF 10", "beginString A", "drawChar 100 200 3.5 0 65",
      "endString pos=103.5,200", "updateTextShift -1000 pos=113.5,200", "beginString A",
      "drawChar 113.5 200 3.5 0 65", "endString pos=117,200", "dump"}},
    {"TJWorkedExample",
     "[(A) -500 (A)] TJ",
     {"updateFont TF 10", "beginString A", "drawChar 100 200 6 0 65", "endString pos=106,200",
      "updateTextShift -500 pos=111,200", "beginString A", "drawChar 111 200 6 0 65",
      "endString pos=117,200", "dump"}},
    {"TDSetsLeadingForTStar",
     "0 -12 TD T* (A) Tj",
     {"updateTextPos 100 188", "updateTextPos 100 176", "updateFont TF 10", "beginString A",
      "drawChar 100 176 6 0 65", "endString pos=106,176", "dump"}},
    {"TdMovesFromLineStart",
     "(A) Tj 10 -5 Td 10 -5 Td",
     {"updateFont TF 10", "beginString A", "drawChar 100 200 6 0 65", "endString pos=106,200",
      "updateTextPos 110 195", "updateTextPos 120 190", "dump"}},
    {"Apostrophe",
     "14 TL (A) '",
     {"updateTextPos 100 186", "updateFont TF 10", "beginString A", "drawChar 100 186 6 0 65",
      "endString pos=106,186", "dump"}},
    {"DoubleQuote",
     "14 TL 5 3 ( ) \"",
     {"updateWordSpace 5", "updateCharSpace 3", "updateTextPos 100 186", "updateFont TF 10",
      "beginString  ", "drawChar 100 186 10.5 0 32", "endString pos=110.5,186", "dump"}},
    {"FontUpdatedOnceForTwoStrings",
     "(A) Tj (A) Tj",
     {"updateFont TF 10", "beginString A", "drawChar 100 200 6 0 65", "endString pos=106,200",
      "beginString A", "drawChar 106 200 6 0 65", "endString pos=112,200", "dump"}},
    {"ConcatMarksFontChanged",
     "(A) Tj 1 0 0 1 0 0 cm (A) Tj",
     {"updateFont TF 10", "beginString A", "drawChar 100 200 6 0 65", "endString pos=106,200",
      "updateCTM [1 0 0 1 0 0] ctm=[1 0 0 -1 0 792]", "updateFont TF 10", "beginString A",
      "drawChar 106 200 6 0 65", "endString pos=112,200", "dump"}},
    {"BTResetsMatrixAndFontOnce",
     "ET BT (A) Tj",
     {"updateTextMat [1 0 0 1 0 0]", "updateTextPos 0 0", "updateFont TF 10", "beginString A",
      "drawChar 0 0 6 0 65", "endString pos=6,0", "dump"}},
    {"InvisibleTextReported",
     "3 Tr (A) Tj",
     {"updateRender 3", "updateFont TF 10", "beginString A", "drawChar 100 200 6 0 65",
      "endString pos=106,200", "dump"}},
    {"FailedTfKeepsFont",
     "/F9 20 Tf (A) Tj",
     {"updateFont TF 10", "beginString A", "drawChar 100 200 6 0 65", "endString pos=106,200",
      "dump"}},
    {"BadTJElementSkipped",
     "[(A) /N (A)] TJ",
     {"updateFont TF 10", "beginString A", "drawChar 100 200 6 0 65", "endString pos=106,200",
      "beginString A", "drawChar 106 200 6 0 65", "endString pos=112,200", "dump"}},
    {"SixteenBitHorizontal",
     "/J 10 Tf <00010002> Tj",
     {"updateFont J 10", "beginString \x00\x01\x00\x02"s, "drawChar16 100 200 11 0 1",
      "drawChar16 111 200 11 0 2", "endString pos=122,200", "dump"}},
    {"SixteenBitCutCodeTakesZeroByte",
     "/J 10 Tf <000100> Tj",
     {"updateFont J 10", "beginString \x00\x01\x00"s, "drawChar16 100 200 11 0 1",
      "drawChar16 111 200 11 0 0", "endString pos=122,200", "dump"}},
    {"SixteenBitOneByteCode",
     "/J 10 Tf <41> Tj",
     {"updateFont J 10", "beginString A", "drawChar16 100 200 11 0 0", "endString pos=111,200",
      "dump"}},
};

// Rise shifts the drawn characters, 203 instead of 200, but never the position that later text
// goes on from. Td counts from the start of the line and not from the end of the last string:
// after "A" the text stands at 106, yet 10 -5 Td goes to 110 195. A 16-bit code advances by 10 + 1
// = 11 with the default width.
class GfxTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(GfxTextTest, Calls) {
  ErrorCapture errs;
  const Lines &expected = GetParam().expected;
  EXPECT_EQ(textCalls(GetParam().content), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, GfxTextTest, testing::ValuesIn(textCases),
                         [](const auto &i) { return std::string(i.param.name); });

// How often the device hears of the font when a string is shown, the
// operator between two strings deciding whether it hears again.
struct FontChangeCase {
  const char *name;
  const char *between;
  // How often updateFont comes in all, the first string included: 2 means the operator between the
  // strings made the device hear of the font again, 1 means it did not.
  int updates;
};
void PrintTo(const FontChangeCase &c, std::ostream *os) { *os << c.name; }

// BT, Tm, cm and a Tf that succeeds make the device hear of the font again even when they set what
// was already there. A Tf that fails, spacing and scaling, moves, q with Q, and ET do not.
// FormExit stays at 1 although a form brings its own matrix.
const FontChangeCase fontChangeCases[] = {
    {"BT", "BT", 2},
    {"Tm", "1 0 0 1 0 0 Tm", 2},
    {"Tf", "/TF 10 Tf", 2},
    {"cm", "1 0 0 1 0 0 cm", 2},
    {"FailedTf", "/F9 10 Tf", 1},
    {"TextStateAndMoves", "5 Tc 1 Tw 50 Tz 2 Ts 1 Tr 12 TL 0 0 Td 0 0 TD T*", 1},
    {"SaveRestore", "q Q", 1},
    {"ET", "ET", 1},
    {"TJNumbers", "[5 -5] TJ", 1},
    {"FormExit", "/Fm Do", 1},
};

class GfxFontChangeTest : public testing::TestWithParam<FontChangeCase> {};

TEST_P(GfxFontChangeTest, UpdatesFont) {
  ErrorCapture errs;
  RecordingOutputDev dev;
  DocSetup doc;
  doc.content = std::string(textSetup) + "(A) Tj " + GetParam().between + " (A) Tj";
  doc.resources = "/XObject << /Fm 10 0 R >>";
  // Object 10 is in the document for every row but drawn only by FormExit. The form shows no text,
  // so it adds nothing to the counts below.
  doc.more = [](PdfBuilder &b) {
    b.addStream(10, "/Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 1 1]", "0 0 m 1 1 l S");
  };
  runDoc(doc, &dev);
  EXPECT_EQ(dev.count("updateFont"), GetParam().updates);
  // Makes sure both strings were really drawn. Without it, a row that expects 1 would also pass if
  // the second string had been lost.
  EXPECT_EQ(dev.count("drawChar"), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, GfxFontChangeTest, testing::ValuesIn(fontChangeCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxText, TextMessages) {
  ErrorCapture errs;
  // The failed Tf keeps the font of the set-up, so the array is still worked through: "A" is
  // shown, and only then is the name reported. The calls are not needed here.
  textCalls("/F9 20 Tf [(A) /N] TJ");
  EXPECT_EQ(errs.messages(), (Lines{"unknown font tag 'F9'",
                                   "Element of show/space array must be number or string"}));
}

// A long string reaches the device in batches; every character is still
// drawn where the one before it ended, and the position moves on across
// the batches.
TEST(GfxText, LongStringCharactersFollowEachOther) {
  ErrorCapture errs;
  // Each "A" advances by 6, so character i stands at 100 + 6i: the first at 100, the last at 3694,
  // and the text ends at 3700. Whole numbers keep the text built here equal to what the device
  // writes. One beginString and one endString enclose all 600.
  const int n = 600;
  Lines expected = {"updateFont TF 10", "beginString " + std::string(n, 'A')};
  for (int i = 0; i < n; ++i) {
    expected.push_back("drawChar " + std::to_string(100 + 6 * i) + " 200 6 0 65");
  }
  expected.push_back("endString pos=" + std::to_string(100 + 6 * n) + ",200");
  expected.push_back("dump");
  EXPECT_EQ(textCalls("(" + std::string(n, 'A') + ") Tj"), expected);
}

TEST(GfxText, WholeStrings) {
  ErrorCapture errs;
  RecordingOutputDev dev;
  // The device now says that it takes whole strings. It gets drawString with the starting position
  // and no beginString, drawChar or endString.
  dev.useDrawCharAnswer = gFalse;
  // The interpreter has to move on by itself when the device draws no single characters. The
  // second string starts at 111.5, just as in WorkedExample: 100 + 6 + 5.5.
  EXPECT_EQ(textCalls("(A ) Tj (A) Tj", &dev),
            (Lines{"updateFont TF 10", "drawString A  pos=100,200", "drawString A pos=111.5,200",
                   "dump"}));
}

TEST(GfxText, WholeStrings16) {
  ErrorCapture errs;
  RecordingOutputDev dev;
  dev.useDrawCharAnswer = gFalse;
  // 16-bit text goes out one code at a time even to a device that takes whole strings. Each code
  // has its own position, and the second starts at 100 + 11.
  EXPECT_EQ(textCalls("/J 10 Tf <00010102> Tj", &dev),
            (Lines{"updateFont J 10", "drawString16 0001 pos=100,200",
                   "drawString16 0102 pos=111,200", "dump"}));
}

// In vertical writing the advance goes down the page by the size, from 200 to 190 to 180. The
// character spacing of 1 is not added, nor the word spacing of 2 for the second code, although
// 0020 is 32, the code of a space.
TEST(GfxText, VerticalIgnoresSpacing) {
  ErrorCapture errs;
  DocSetup doc;
  doc.cmap = "Identity-V";
  doc.content = std::string(textSetup) + "/J 10 Tf <00010020> Tj";
  Lines calls = runDoc(doc);
  // Only the last four calls matter here; those before them come from the set-up and the font
  // change.
  Lines tail(calls.end() - 4, calls.end());
  EXPECT_EQ(tail, (Lines{"drawChar16 100 200 0 -10 1", "drawChar16 100 190 0 -10 32",
                         "endString pos=100,180", "dump"}));
}

TEST(GfxText, TwoByteCodesThroughRanges) {
  ErrorCapture errs;
  DocSetup doc;
  // Here the code in the string and the character drawn differ: the CMap H takes 2121 and 2122 to
  // 633 and 634. The /W array gives just these two the widths 500 and 600, so they advance by 5
  // and 6 at size 10. Falling back to the default width of 1000 would show as 10. The 0 Tc takes
  // the spacing of the set-up out of the sums.
  doc.cmap = "H";
  doc.descendantExtra = "/W [633 [500 600]]";
  doc.content = std::string(textSetup) + "0 Tc /J 10 Tf <21212122> Tj";
  Lines calls = runDoc(doc);
  Lines tail(calls.end() - 4, calls.end());
  EXPECT_EQ(tail, (Lines{"drawChar16 100 200 5 0 633", "drawChar16 105 200 6 0 634",
                         "endString pos=111,200", "dump"}));
  // Silence matters as well: the named CMap must be found without a message.
  EXPECT_EQ(errs.messages(), Lines{});
}

// ---------------------------------------------------------------------------
// XObjects and forms

// A document whose page draws content with the given XObjects (entries of
// the /XObject dictionary) and objects 10 on.
Lines runXObjects(const std::string &content, const std::string &xobjects,
                  const std::function<void(PdfBuilder &)> &more, const std::string &resources = "") {
  DocSetup doc;
  doc.content = content;
  // resources comes after the complete /XObject dictionary, so it can bring other kinds of entry,
  // such as /ColorSpace, but not a second /XObject.
  doc.resources = "/XObject << " + xobjects + " >> " + resources;
  doc.more = more;
  return runDoc(doc);
}

// Two by two samples of one byte each need four bytes of data, which is what the "abcd" used with
// it supplies.
const char *grayImage = "/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray";

struct XObjectCase {
  const char *name;
  const char *entries;  // of stream object 10, named Im
  Lines calls;
  Lines errors;
};
void PrintTo(const XObjectCase &c, std::ostream *os) { *os << c.name; }


// Type may be absent, but if present it must be the name XObject. Sizes must be true integers, so
// 2.0 is refused. A mask inverts only when its Decode begins with the integer 1: 1.0 or an empty
// array leaves it as it is, while a Decode that is no array fails. An indexed image counts one
// component, whatever its base space has. In each refused row the dump still comes, because Do was
// read and counted.
const XObjectCase xobjectCases[] = {
    {"ImageWithType",
     "/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
     {"drawImage 2 2 comps=1 bits=8 inline=0 ctm=[1 0 0 -1 0 792]", "dump"},
     {}},
    {"ImageWithoutTypeAccepted",
     "/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB",
     {"drawImage 2 2 comps=3 bits=8 inline=0 ctm=[1 0 0 -1 0 792]", "dump"},
     {}},
    {"OtherTypeRefused",
     "/Type /Font /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
     {"dump"},
     {"XObject 'Im' is wrong type"}},
    {"TypeNotANameRefused",
     "/Type (XObject) /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
     {"dump"},
     {"XObject 'Im' is wrong type"}},
    {"UnknownSubtype", "/Type /XObject /Subtype /PS", {"dump"}, {"Unknown XObject subtype 'PS'"}},
    {"MissingSubtype", "/Type /XObject", {"dump"}, {"XObject subtype is missing or wrong type"}},
    {"SubtypeNotAName", "/Subtype 5", {"dump"}, {"XObject subtype is missing or wrong type"}},
    {"AbbreviatedKeysInXObject",
     "/Subtype /Image /W 3 /H 1 /BPC 1 /CS /G",
     {"drawImage 3 1 comps=1 bits=1 inline=0 ctm=[1 0 0 -1 0 792]", "dump"},
     {}},
    {"IndexedColorSpaceResource",
     "/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /CS0",
     {"drawImage 2 2 comps=1 bits=8 inline=0 ctm=[1 0 0 -1 0 792]", "dump"},
     {}},
    {"NoColorSpace",
     "/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8",
     {"dump"},
     {"Bad image parameters"}},
    {"WidthNotInteger",
     "/Subtype /Image /Width 2.0 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
     {"dump"},
     {"Bad image parameters"}},
    {"BadBits",
     "/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 0 /ColorSpace /DeviceGray",
     {"dump"},
     {"Bad image parameters"}},
    {"MaskDecodeInverts",
     "/Subtype /Image /Width 8 /Height 1 /ImageMask true /BitsPerComponent 1 /Decode [1 0]",
     {"drawImageMask 8 1 invert=1 inline=0 ctm=[1 0 0 -1 0 792]", "dump"},
     {}},
    {"MaskRealDecodeDoesNotInvert",
     "/Subtype /Image /Width 8 /Height 1 /ImageMask true /BitsPerComponent 1 /Decode [1.0 0]",
     {"drawImageMask 8 1 invert=0 inline=0 ctm=[1 0 0 -1 0 792]", "dump"},
     {}},
    {"MaskEmptyDecode",
     "/Subtype /Image /Width 8 /Height 1 /ImageMask true /BitsPerComponent 1 /Decode []",
     {"drawImageMask 8 1 invert=0 inline=0 ctm=[1 0 0 -1 0 792]", "dump"},
     {}},
    // A mask's samples are 1 bit whether it says so or not.
    {"MaskWithoutBits",
     "/Subtype /Image /Width 8 /Height 1 /ImageMask true",
     {"drawImageMask 8 1 invert=0 inline=0 ctm=[1 0 0 -1 0 792]", "dump"},
     {}},
    {"MaskBitsNotInteger",
     "/Subtype /Image /Width 8 /Height 1 /ImageMask true /BitsPerComponent 1.0",
     {"dump"},
     {"Bad image parameters"}},
    {"MaskBitsTwo",
     "/Subtype /Image /Width 8 /Height 1 /ImageMask true /BitsPerComponent 2",
     {"dump"},
     {"Bad image parameters"}},
    {"MaskFlagNotBoolean",
     "/Subtype /Image /Width 8 /Height 1 /ImageMask 1 /BitsPerComponent 1",
     {"dump"},
     {"Bad image parameters"}},
    {"MaskDecodeNotArray",
     "/Subtype /Image /Width 8 /Height 1 /ImageMask true /BitsPerComponent 1 /Decode 1",
     {"dump"},
     {"Bad image parameters"}},
};

class GfxXObjectTest : public testing::TestWithParam<XObjectCase> {};

TEST_P(GfxXObjectTest, Draws) {
  ErrorCapture errs;
  // Taken by reference in the lambda below. That holds because runXObjects builds the document,
  // and so calls the lambda, before it returns.
  std::string entries = GetParam().entries;
  // Every row gets the same data and the same colour space CS0, an index of two RGB colours,
  // though only IndexedColorSpaceResource refers to it.
  Lines calls = runXObjects("/Im Do", "/Im 10 0 R",
                            [&](PdfBuilder &b) { b.addStream(10, entries, "abcd"); },
                            "/ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <FF000000FF00>] >>");
  EXPECT_EQ(calls, GetParam().calls);
  EXPECT_EQ(errs.messages(), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(Table, GfxXObjectTest, testing::ValuesIn(xobjectCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxXObject, NotAStreamIsWrongType) {
  ErrorCapture errs;
  // The dictionary names a valid subtype, but a plain dictionary has no data. The check for a
  // stream comes first, so the subtype is never judged.
  Lines calls = runXObjects("/Im Do", "/Im 10 0 R",
                            [](PdfBuilder &b) { b.addObject(10, "<< /Subtype /Image >>"); });
  EXPECT_EQ(calls, Lines{"dump"});
  EXPECT_EQ(errs.messages(), Lines{"XObject 'Im' is wrong type"});
}

// A form's content and dictionary entries (FormType 1 and BBox given
// unless the entries say otherwise).
void addForm(PdfBuilder &b, int num, const std::string &entries, const std::string &content) {
  b.addStream(num, "/Type /XObject /Subtype /Form " + entries, content);
}

TEST(GfxForm, MatrixBoxAndStateAroundTheForm) {
  ErrorCapture errs;
  Lines calls = runXObjects(
      "/Fm Do 0 0 m 1 1 l S", "/Fm 10 0 R", [](PdfBuilder &b) {
        // The numbers are chosen so that each step shows: the matrix doubles, giving [2 0 0 -2 0
        // 792], and the box has its corner away from the origin. The clip is listed in the form's
        // own coordinates, so it must come after the matrix. One pixel of one bit takes the single
        // byte after ID.
        addForm(b, 10, "/FormType 1 /Matrix [2 0 0 2 0 0] /BBox [10 20 110 220]",
                "BI /W 1 /H 1 /IM true /BPC 1 ID \x80 EI");
      });
  // The order is save, matrix, clip, content, restore. The form's content is displayed with a dump
  // of its own, which falls before the restore. The page then goes on under its old matrix and
  // ends with its own dump.
  EXPECT_EQ(calls, (Lines{"saveState", "updateCTM [2 0 0 2 0 0] ctm=[2 0 0 -2 0 792]",
                          "clip 10,20 110,20 110,220 10,220 10,20",
                          "drawImageMask 1 1 invert=0 inline=1 ctm=[2 0 0 -2 0 792]", "dump",
                          "restoreState ctm=[1 0 0 -1 0 792]", "stroke 0,0 1,1", "dump"}));
  EXPECT_EQ(errs.messages(), Lines{});
}

struct FormCase {
  const char *name;
  const char *entries;
  Lines calls;
  Lines errors;
};
void PrintTo(const FormCase &c, std::ostream *os) { *os << c.name; }


// Matrix and box are checked before anything is saved, so a bad one leaves just the page's dump. A
// matrix that is too long is cut to six numbers and a box to four; an element that is no number
// counts as zero. With 5 6 as the shift, y becomes 792 - 6 = 786. An absent or different FormType
// only brings a message, and the form is drawn all the same.
const FormCase formCases[] = {
    {"MissingMatrixIsIdentity",
     "/FormType 1 /BBox [0 0 1 1]",
     {"saveState", "updateCTM [1 0 0 1 0 0] ctm=[1 0 0 -1 0 792]", "clip 0,0 1,0 1,1 0,1 0,0",
      "stroke 0,0 1,1", "dump", "restoreState ctm=[1 0 0 -1 0 792]", "dump"},
     {}},
    {"ShortMatrix", "/FormType 1 /Matrix [1 0 0 1] /BBox [0 0 1 1]", {"dump"}, {"Bad form matrix"}},
    {"MatrixNotArray", "/FormType 1 /Matrix 1 /BBox [0 0 1 1]", {"dump"}, {"Bad form matrix"}},
    {"LongMatrixUsesFirstSix",
     "/FormType 1 /Matrix [1 0 0 1 5 6 7] /BBox [0 0 1 1 9]",
     {"saveState", "updateCTM [1 0 0 1 5 6] ctm=[1 0 0 -1 5 786]", "clip 0,0 1,0 1,1 0,1 0,0",
      "stroke 0,0 1,1", "dump", "restoreState ctm=[1 0 0 -1 0 792]", "dump"},
     {}},
    {"MatrixElementNotANumberIsZero",
     "/FormType 1 /Matrix [1 0 0 1 /x 6] /BBox [0 0 1 1]",
     {"saveState", "updateCTM [1 0 0 1 0 6] ctm=[1 0 0 -1 0 786]", "clip 0,0 1,0 1,1 0,1 0,0",
      "stroke 0,0 1,1", "dump", "restoreState ctm=[1 0 0 -1 0 792]", "dump"},
     {}},
    {"MissingBBox", "/FormType 1", {"dump"}, {"Bad form bounding box"}},
    {"ShortBBox", "/FormType 1 /BBox [0 0 1]", {"dump"}, {"Bad form bounding box"}},
    {"MissingFormTypeStillRuns",
     "/BBox [0 0 1 1]",
     {"saveState", "updateCTM [1 0 0 1 0 0] ctm=[1 0 0 -1 0 792]", "clip 0,0 1,0 1,1 0,1 0,0",
      "stroke 0,0 1,1", "dump", "restoreState ctm=[1 0 0 -1 0 792]", "dump"},
     {"Unknown form type"}},
    {"OtherFormTypeStillRuns",
     "/FormType 2 /BBox [0 0 1 1]",
     {"saveState", "updateCTM [1 0 0 1 0 0] ctm=[1 0 0 -1 0 792]", "clip 0,0 1,0 1,1 0,1 0,0",
      "stroke 0,0 1,1", "dump", "restoreState ctm=[1 0 0 -1 0 792]", "dump"},
     {"Unknown form type"}},
};

class GfxFormTest : public testing::TestWithParam<FormCase> {};

TEST_P(GfxFormTest, Runs) {
  // The content is the same for all rows, a single line, so a form that ran can be told by "stroke
  // 0,0 1,1" and one that was refused by its absence.
  ErrorCapture errs;
  std::string entries = GetParam().entries;
  Lines calls = runXObjects("/Fm Do", "/Fm 10 0 R", [&](PdfBuilder &b) {
    addForm(b, 10, entries, "0 0 m 1 1 l S");
  });
  EXPECT_EQ(calls, GetParam().calls);
  EXPECT_EQ(errs.messages(), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(Table, GfxFormTest, testing::ValuesIn(formCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxForm, ResourcesScopedToTheForm) {
  ErrorCapture errs;
  Lines calls = runXObjects("/Fm Do /Im Do", "/Fm 10 0 R /Im 11 0 R", [](PdfBuilder &b) {
    // Both dictionaries have an Im, and the sizes tell them apart: 3 by 3 in the form, 2 by 2 on
    // the page. The form has no fonts at all, so TF can only come from the page. No spacing is set
    // here, so "A" advances by a plain 5.
    addForm(b, 10, "/FormType 1 /BBox [0 0 1 1] /Resources << /XObject << /Im 12 0 R >> >>",
            "/Im Do /TF 10 Tf BT (A) Tj ET");
    b.addStream(11, grayImage, "abcd");
    b.addStream(12, "/Subtype /Image /Width 3 /Height 3 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                "abcdefghi");
  });
  // The form's own Im, the page's font through the fallback; the page's Im
  // afterwards.
  EXPECT_EQ(calls, (Lines{"saveState", "updateCTM [1 0 0 1 0 0] ctm=[1 0 0 -1 0 792]",
                          "clip 0,0 1,0 1,1 0,1 0,0",
                          "drawImage 3 3 comps=1 bits=8 inline=0 ctm=[1 0 0 -1 0 792]",
                          "updateTextMat [1 0 0 1 0 0]", "updateTextPos 0 0", "updateFont TF 10",
                          "beginString A", "drawChar 0 0 5 0 65", "endString pos=5,0", "dump",
                          "restoreState ctm=[1 0 0 -1 0 792]",
                          "drawImage 2 2 comps=1 bits=8 inline=0 ctm=[1 0 0 -1 0 792]", "dump"}));
  EXPECT_EQ(errs.messages(), Lines{});
}

// A form drawn again uses the fonts built the first time on the page: a
// font that reports messages (and so is never kept for the document)
// reports them once per page, as the page's own fonts do.
TEST(GfxForm, FontsOfAFormAreBuiltOncePerPage) {
  ErrorCapture errs;
  Lines calls = runXObjects("/Fm Do /Fm Do /Fm Do", "/Fm 10 0 R", [](PdfBuilder &b) {
    // Each font brings one message when it is built: W because of the string in its Differences, N
    // because it is a number and no dictionary. N is never selected, so its message shows that all
    // the fonts of a form are built together.
    addForm(b, 10, "/FormType 1 /BBox [0 0 1 1] /Resources << /Font << /W 11 0 R /N 12 0 R >> >>",
            "BT /W 10 Tf (A) Tj ET");
    b.addObject(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Wide /FirstChar 65 /LastChar 65 "
                    "/Widths [1000] /Encoding << /Differences [66 (x)] >> >>");
    b.addObject(12, "42");
  });
  Lines chars;
  for (const std::string &line : calls) {
    if (line.compare(0, 8, "drawChar") == 0) {
      chars.push_back(line);
    }
  }
  // Three draws, three characters, each 10 wide: the font works although it reported something.
  EXPECT_EQ(chars, Lines(3, "drawChar 0 0 10 0 65"));
  // One message of each kind for three draws. Building the fonts anew on each draw would give
  // three of each.
  EXPECT_EQ(errs.messages(), (Lines{"Wrong type in font encoding resource differences (string)",
                                    "font resource is not a dictionary"}));
}

// A form of 2,000 fonts drawn 200 times: the fonts are built once, not
// copied for every draw, and lookups do not scan the 2,000 tags.
TEST(GfxForm, ManyFontsDrawnManyTimesAreBuiltOnce) {
  ErrorCapture errs;
  std::string fonts, content;
  // All 2,000 tags point at one font object, so the file stays small while the dictionary is
  // large.
  for (int i = 0; i < 2000; ++i) {
    fonts += " /F" + std::to_string(i) + " 11 0 R";
  }
  for (int i = 0; i < 200; ++i) {
    content += "/Fm Do ";
  }
  RecordingOutputDev dev;
  DocSetup doc;
  doc.content = content;
  doc.resources = "/XObject << /Fm 10 0 R >>";
  doc.more = [&](PdfBuilder &b) {
    // The content picks the last tag and the first, so a lookup that walked the dictionary in
    // order would meet both its long and its short case on each draw.
    addForm(b, 10, "/FormType 1 /BBox [0 0 1 1] /Resources << /Font <<" + fonts + " >> >>",
            "BT /F1999 10 Tf (A) Tj /F0 10 Tf (A) Tj ET");
    b.addObject(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  };
  Lines calls = runDoc(doc, &dev);
  int chars = 0;
  for (const std::string &line : calls) {
    chars += line.compare(0, 8, "drawChar") == 0;
  }
  // 200 draws with two strings of one character each. A tag that was not found would leave its
  // character undrawn and lower the count.
  EXPECT_EQ(chars, 400);
  EXPECT_EQ(errs.messages(), Lines{});
}

TEST(GfxForm, FormFontHidesPageFont) {
  ErrorCapture errs;
  Lines calls = runXObjects("/Fm Do BT /TF 10 Tf (A) Tj ET", "/Fm 10 0 R", [](PdfBuilder &b) {
    // The same tag with another width: 1000 in the form against 500 on the page. The first
    // character must be 10 wide and the second 5, which also shows that leaving the form brings
    // the page's fonts back.
    addForm(b, 10, "/FormType 1 /BBox [0 0 1 1] /Resources << /Font << /TF 11 0 R >> >>",
            "BT /TF 10 Tf (A) Tj ET");
    b.addObject(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Wide /FirstChar 65 /LastChar 65 "
                    "/Widths [1000] >>");
  });
  Lines chars;
  for (const std::string &line : calls) {
    if (line.compare(0, 8, "drawChar") == 0) {
      chars.push_back(line);
    }
  }
  EXPECT_EQ(chars, (Lines{"drawChar 0 0 10 0 65", "drawChar 0 0 5 0 65"}));
}

// Records each character as its advance and glyph name, so that both the
// widths and the encoding of the font in use show.
class GlyphRecorder : public RecordingOutputDev {
public:
  // Replaces the recording of the base class, so characters land in glyphs only and not in the
  // call list. A glyph without a name, or a state without a font, is written as "-".
  void drawChar(GfxState *state, double, double, double dx, double, Guchar c) override {
    const char *name = state->getFont() ? state->getFont()->getCharName(c) : nullptr;
    char buf[64];
    snprintf(buf, sizeof(buf), "%g %s", dx, name ? name : "-");
    glyphs.push_back(buf);
  }
  Lines glyphs;
};

// A font written directly under the tag F: "A" is named name and is width
// thousandths wide.
std::string directFont(const std::string &name, int width, const std::string &extra = "") {
  // extra goes into the Differences array right behind the name. A string there, such as " (x)",
  // is the wrong type and makes the font report one message when it is built, which lets a test
  // count the builds.
  return "/F << /Subtype /Type1 /BaseFont /X" + name + " /FirstChar 65 /LastChar 65 /Widths [" +
         std::to_string(width) + "] /Encoding << /Differences [65 /" + name + extra + "] >> >>";
}

// Fonts written directly into a dictionary have no object number to be told apart by. Both pages
// use the tag F and even the same content stream, so only the resources differ. A font remembered
// by its tag alone would give "5 alpha" twice.
TEST(GfxFont, DirectFontsOfTwoPagesUnderOneTagKeepTheirOwn) {
  ErrorCapture errs;
  PdfBuilder b;
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
  b.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " +
                     directFont("alpha", 500) + " >> >> /Contents 4 0 R >>");
  b.addStream(4, "", "BT /F 10 Tf (A) Tj ET");
  b.addObject(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " +
                     directFont("beta", 900) + " >> >> /Contents 4 0 R >>");
  TempFile file(b.build());
  xref = nullptr;
  PDFDoc doc(new GString(file.c_str()));
  ASSERT_TRUE(doc.isOk());
  GlyphRecorder dev;
  // Both pages go through one call on one open document, so anything kept from page 1 is still
  // around when page 2 starts.
  doc.displayPages(&dev, 1, 2, 72, 0);
  EXPECT_EQ(dev.glyphs, (Lines{"5 alpha", "9 beta"}));
  EXPECT_EQ(errs.messages(), Lines{});
}

// Forms whose resources write their fonts directly, under one tag: each
// form draws with its own font, a form drawn again with the fonts built the
// first time (the message of its font comes once), and two forms that share
// their resources by reference share the fonts.
TEST(GfxForm, DirectFontsOfFormsUnderOneTag) {
  ErrorCapture errs;
  GlyphRecorder dev;
  DocSetup doc;
  doc.content = "/A Do /B Do /A Do /C Do /D Do BT /TF 10 Tf (A) Tj ET";
  doc.resources = "/XObject << /A 10 0 R /B 11 0 R /C 12 0 R /D 13 0 R >>";
  doc.more = [](PdfBuilder &b) {
    // The alpha font carries a wrong element so that its builds can be counted; beta has none and
    // stays silent.
    addForm(b, 10, "/FormType 1 /BBox [0 0 1 1] /Resources << /Font << " +
                       directFont("alpha", 500, " (x)") + " >> >>",
            "BT /F 10 Tf (A) Tj ET");
    addForm(b, 11, "/FormType 1 /BBox [0 0 1 1] /Resources << /Font << " +
                       directFont("beta", 900) + " >> >>",
            "BT /F 10 Tf (A) Tj ET");
    // C and D name the same object 14 as their resources, unlike A and B, whose resources are
    // written inside each form.
    addForm(b, 12, "/FormType 1 /BBox [0 0 1 1] /Resources 14 0 R", "BT /F 10 Tf (A) Tj ET");
    addForm(b, 13, "/FormType 1 /BBox [0 0 1 1] /Resources 14 0 R", "BT /F 10 Tf (A) Tj ET");
    b.addObject(14, "<< /Font << " + directFont("gamma", 300, " (y)") + " >> >>");
  };
  runDoc(doc, &dev);
  // In drawing order A, B, A, C, D and then the page. The second "5 alpha" shows that B did not
  // displace A's font, and the closing "5 A" that the page's own TF is in force again.
  EXPECT_EQ(dev.glyphs,
            (Lines{"5 alpha", "9 beta", "5 alpha", "3 gamma", "3 gamma", "5 A"}));
  // One message from alpha for two draws of A, and one from gamma for C and D together. Without
  // sharing there would be four.
  EXPECT_EQ(errs.messages(), (Lines{"Wrong type in font encoding resource differences (string)",
                                    "Wrong type in font encoding resource differences (string)"}));
}

TEST(GfxForm, UnbalancedSaveInsideFormStaysOpen) {
  RecordingOutputDev dev;
  ErrorCapture errs;
  DocSetup doc;
  doc.content = "/Fm Do";
  doc.resources = "/XObject << /Fm 10 0 R >>";
  doc.more = [](PdfBuilder &b) { addForm(b, 10, "/FormType 1 /BBox [0 0 1 1]", "q q"); };
  runDoc(doc, &dev);
  // Two saves from the form stay open after its one restore; the page's end
  // unwinds them.
  EXPECT_EQ(dev.count("saveState"), 3);
  // Three saves: the one made for the form and the two from its content. The form's own restore
  // takes back only the latest of them, and the page's end adds the other two.
  EXPECT_EQ(dev.count("restoreState"), 3);
  EXPECT_EQ(dev.calls.back(), "endPage");
}

TEST(GfxForm, FormThatDrawsItselfStops) {
  ErrorCapture errs;
  RecordingOutputDev dev;
  DocSetup doc;
  doc.content = "/Fm Do 0 0 m 1 1 l S";
  doc.resources = "/XObject << /Fm 10 0 R >>";
  doc.more = [](PdfBuilder &b) {
    // The form finds itself through its own resources, so each level draws the next until the
    // depth bound refuses one.
    addForm(b, 10, "/FormType 1 /BBox [0 0 1 1] /Resources << /XObject << /Fm 10 0 R >> >>",
            "/Fm Do");
  };
  Lines calls = runDoc(doc, &dev);
  // One message in all: the refused draw ends quietly for the levels above it, which each return
  // and restore.
  EXPECT_EQ(errs.messages(), Lines{"Form XObjects nested too deeply"});
  // Each level that runs saves once, the page's own draw being the first, so the number of saves
  // is the bound itself. Equal restores show that every level was left properly.
  EXPECT_EQ(dev.count("saveState"), Gfx::maxFormDepth);
  EXPECT_EQ(dev.count("restoreState"), Gfx::maxFormDepth);
  // The page goes on after the form.
  EXPECT_EQ(calls[calls.size() - 2], "stroke 0,0 1,1");
}

TEST(GfxForm, FormsDrawingEachOtherStop) {
  ErrorCapture errs;
  RecordingOutputDev dev;
  DocSetup doc;
  doc.content = "/A Do";
  doc.resources = "/XObject << /A 10 0 R /B 11 0 R >>";
  // Neither form draws itself directly, and neither has resources, so both names are found through
  // the page. The depth must therefore be counted across different forms; looking only for a form
  // that draws itself would miss this loop.
  doc.more = [](PdfBuilder &b) {
    addForm(b, 10, "/FormType 1 /BBox [0 0 1 1]", "/B Do");
    addForm(b, 11, "/FormType 1 /BBox [0 0 1 1]", "/A Do");
  };
  runDoc(doc, &dev);
  EXPECT_EQ(errs.messages(), Lines{"Form XObjects nested too deeply"});
  EXPECT_EQ(dev.count("saveState"), Gfx::maxFormDepth);
}

// The depth bound alone limits how deep the forms go, not how many run. A second bound counts the
// nested draws of the whole page.
TEST(GfxForm, FormsDrawingThemselvesManyTimesStopAtThePageBudget) {
  // Three draws per level would run 3^16 forms before the depth bound.
  ErrorCapture errs;
  RecordingOutputDev dev;
  DocSetup doc;
  doc.content = "/Fm Do 0 0 m 1 1 l S";
  doc.resources = "/XObject << /Fm 10 0 R >>";
  doc.more = [](PdfBuilder &b) {
    addForm(b, 10, "/FormType 1 /BBox [0 0 1 1] /Resources << /XObject << /Fm 10 0 R >> >>",
            "/Fm Do /Fm Do /Fm Do");
  };
  Lines calls = runDoc(doc, &dev);
  // The page's own draw plus at most the budget of nested ones.
  EXPECT_LE(dev.count("saveState"), Gfx::maxNestedFormsPerPage + 1);
  // A lower limit as well, so that the test fails if the forms stop much too early and the budget
  // is never put to use.
  EXPECT_GT(dev.count("saveState"), Gfx::maxNestedFormsPerPage / 4);
  EXPECT_EQ(dev.count("restoreState"), dev.count("saveState"));
  Lines msgs = errs.messages();
  // The budget is reported once and later draws are refused silently. The message about the depth
  // may repeat, once for each branch that gets that deep, so the total is only held below the
  // number of nested draws plus one.
  EXPECT_EQ(std::count(msgs.begin(), msgs.end(), "Too many form XObjects on the page"), 1);
  EXPECT_LE(msgs.size(), (size_t)Gfx::maxNestedFormsPerPage + 1);
  EXPECT_EQ(calls[calls.size() - 2], "stroke 0,0 1,1");
}

TEST(GfxState, SavesBeyondTheBoundAreIgnoredWithTheirRestores) {
  ErrorCapture errs;
  RecordingOutputDev dev;
  DocSetup doc;
  // Ten more than the bound, so that the first ten Q belong to saves that were never made.
  const int n = Gfx::maxSaveDepth + 10;
  std::string content;
  for (int i = 0; i < n; ++i) content += "q\n";
  // Changes the matrix at the deepest point, in the state of the last save that was really made.
  // If the ignored saves were not counted, the first ten Q would already undo real ones.
  content += "2 0 0 2 0 0 cm\n";
  for (int i = 0; i < n; ++i) content += "Q\n";
  content += "0 0 m 1 1 l S";
  doc.content = content;
  Lines calls = runDoc(doc, &dev);
  EXPECT_TRUE(errs.messages().empty());
  EXPECT_EQ(dev.count("saveState"), Gfx::maxSaveDepth);
  // An extra Q still reaches the device as a restore, as SaveRestoreAndExtraRestore shows. Exactly
  // maxSaveDepth restores therefore means that ten of the Q were matched with the ignored saves
  // and made no call.
  EXPECT_EQ(dev.count("restoreState"), Gfx::maxSaveDepth);
  // Every save was undone: the stroke is back at the page's own matrix.
  EXPECT_EQ(calls[calls.size() - 2], "stroke 0,0 1,1");
}

TEST(GfxForm, PageContentDrawsManyFormsWithoutLimit) {
  // A map that places one symbol form thousands of times is valid.
  ErrorCapture errs;
  RecordingOutputDev dev;
  DocSetup doc;
  std::string content;
  // All 5,000 draws come from the page itself and none is nested, so neither the depth bound nor
  // the budget for nested forms may step in.
  for (int i = 0; i < 5000; ++i) content += "/Fm Do\n";
  doc.content = content;
  doc.resources = "/XObject << /Fm 10 0 R >>";
  doc.more = [](PdfBuilder &b) { addForm(b, 10, "/FormType 1 /BBox [0 0 1 1]", "0 0 m 1 1 l S"); };
  runDoc(doc, &dev);
  EXPECT_TRUE(errs.messages().empty());
  EXPECT_EQ(dev.count("saveState"), 5000);
}

// W leaves its mark before the form is drawn and has to find it again afterwards. The form clips
// to its own box in between, which must not use the mark up. If it did, n would end the rectangle
// without a clip. The box is 5 by 5 and the rectangle 1 by 1, so the two clips cannot be mixed up.
TEST(GfxForm, PendingClipNotSavedAroundForm) {
  ErrorCapture errs;
  Lines calls = runXObjects("W /Fm Do 0 0 1 1 re n", "/Fm 10 0 R", [](PdfBuilder &b) {
    addForm(b, 10, "/FormType 1 /BBox [0 0 5 5]", "");
  });
  EXPECT_EQ(calls.back(), "dump");
  EXPECT_EQ(calls[calls.size() - 2], "clip 0,0 1,0 1,1 0,1 0,0");
}

// ---------------------------------------------------------------------------
// Inline images

struct InlineCase {
  const char *name;
  // A std::string and not a plain pointer, since most rows are put together with after.
  std::string content;
  int deviceReads;  // -1: the base behaviour skips the data
  Lines calls;
  Lines errors;
};
void PrintTo(const InlineCase &c, std::ostream *os) { *os << c.name; }


// Put behind the image in most rows. The stroke appears only if reading goes on at the right byte
// after EI. It must stand before the table, because both are set up at run time in the order they
// are written.
const std::string after = " 0 0 m 1 1 l S";

// The data is skipped by its computed size, not by looking for EI: 4 by 1 bytes pass over "xEIx"
// whole. Nine pixels of one bit take two bytes. If the device reads nothing itself, the first EI
// ends the image and the rest is read as the operators x and EI. Bad parameters draw nothing but
// still skip to EI. A size far beyond the data uses up the content, so no stroke follows. A key
// that is no name goes together with its value, even if that value is a name, which would
// otherwise be taken for the next key.
const InlineCase inlineCases[] = {
    {"FullNames",
     "BI /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray ID abcd EI" + after,
     -1,
     {"drawImage 2 2 comps=1 bits=8 inline=1 ctm=[1 0 0 -1 0 792]", "stroke 0,0 1,1", "dump"},
     {}},
    {"Abbreviations",
     "BI /W 2 /H 2 /BPC 8 /CS /G ID abcd EI" + after,
     -1,
     {"drawImage 2 2 comps=1 bits=8 inline=1 ctm=[1 0 0 -1 0 792]", "stroke 0,0 1,1", "dump"},
     {}},
    {"DataContainingEISkipped",
     "BI /W 4 /H 1 /BPC 8 /CS /G ID xEIx EI" + after,
     -1,
     {"drawImage 4 1 comps=1 bits=8 inline=1 ctm=[1 0 0 -1 0 792]", "stroke 0,0 1,1", "dump"},
     {}},
    {"DeviceReadsData",
     "BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI" + after,
     2,
     {"drawImage 2 1 comps=1 bits=8 inline=1 ctm=[1 0 0 -1 0 792] data=0102", "stroke 0,0 1,1",
      "dump"},
     {}},
    {"DeviceThatReadsNothingEndsAtFirstEI",
     "BI /W 4 /H 1 /BPC 8 /CS /G ID xEIx EI" + after,
     0,
     {"drawImage 4 1 comps=1 bits=8 inline=1 ctm=[1 0 0 -1 0 792] data=", "stroke 0,0 1,1", "dump"},
     {"Unknown operator 'x'", "Internal: got 'EI' operator"}},
    {"MaskDecode",
     "BI /W 8 /H 2 /IM true /BPC 1 /D [1 0] ID ab EI" + after,
     -1,
     {"drawImageMask 8 2 invert=1 inline=1 ctm=[1 0 0 -1 0 792]", "stroke 0,0 1,1", "dump"},
     {}},
    {"MaskWithBits",
     "BI /W 9 /H 1 /IM true /BPC 1 ID ab EI" + after,
     -1,
     {"drawImageMask 9 1 invert=0 inline=1 ctm=[1 0 0 -1 0 792]", "stroke 0,0 1,1", "dump"},
     {}},
    {"BadParametersStillSkipToEI",
     "BI /W 8 /H 1 /IM true /BPC 2 ID ab EI" + after,
     -1,
     {"stroke 0,0 1,1", "dump"},
     {"Bad image parameters"}},
    {"ZeroWidthRefused",
     "BI /W 0 /H 1 /BPC 8 /CS /G ID ab EI" + after,
     -1,
     {"stroke 0,0 1,1", "dump"},
     {"Bad image parameters"}},
    {"NegativeHeightRefused",
     "BI /W 8 /H -3 /IM true /BPC 1 ID ab EI" + after,
     -1,
     {"stroke 0,0 1,1", "dump"},
     {"Bad image parameters"}},
    {"HugeImageSkipsToTheEndOfTheData",
     "BI /W 2147483647 /H 2147483647 /BPC 16 /CS /RGB ID ab EI" + after,
     -1,
     {"drawImage 2147483647 2147483647 comps=3 bits=16 inline=1 ctm=[1 0 0 -1 0 792]", "dump"},
     {}},
    {"IndexedResource",
     "BI /W 2 /H 1 /BPC 8 /CS /CS0 ID ab EI" + after,
     -1,
     {"drawImage 2 1 comps=1 bits=8 inline=1 ctm=[1 0 0 -1 0 792]", "stroke 0,0 1,1", "dump"},
     {}},
    {"InlineIndexedArray",
     "BI /W 2 /H 1 /BPC 8 /CS [/I /RGB 1 <FF000000FF00>] ID ab EI" + after,
     -1,
     {"drawImage 2 1 comps=1 bits=8 inline=1 ctm=[1 0 0 -1 0 792]", "stroke 0,0 1,1", "dump"},
     {}},
    {"NonNameKeyDroppedWithValue",
     "BI 5 6 /W 8 /H 1 /IM true /BPC 1 ID a EI" + after,
     -1,
     {"drawImageMask 8 1 invert=0 inline=1 ctm=[1 0 0 -1 0 792]", "stroke 0,0 1,1", "dump"},
     {"Inline image dictionary key must be a name object"}},
    {"NonNameKeyDroppedWithNameValue",
     "BI 5 /DeviceGray /W 8 /H 1 /IM true /BPC 1 ID a EI" + after,
     -1,
     {"drawImageMask 8 1 invert=0 inline=1 ctm=[1 0 0 -1 0 792]", "stroke 0,0 1,1", "dump"},
     {"Inline image dictionary key must be a name object"}},
    {"EndOfFileInDictionary", "BI /W 2 /H", -1, {"dump"}, {"End of file in inline image"}},
    {"EndOfFileAfterKey", "BI /W", -1, {"dump"}, {"End of file in inline image"}},
};

class GfxInlineImageTest : public testing::TestWithParam<InlineCase> {};

TEST_P(GfxInlineImageTest, Draws) {
  ErrorCapture errs;
  RecordingOutputDev dev;
  // Set before the run, since the device acts on it while it handles the image.
  dev.inlineImageRead = GetParam().deviceReads;
  runContent(&dev, GetParam().content,
             "<< /ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <FF000000FF00>] >> >>");
  // The calls show where reading went on after the image, and the messages show what was read
  // wrongly or refused, so each row needs both.
  EXPECT_EQ(dev.content(), GetParam().calls);
  EXPECT_EQ(errs.messages(), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(Table, GfxInlineImageTest, testing::ValuesIn(inlineCases),
                         [](const auto &i) { return std::string(i.param.name); });

// The content ends right at ID, once without and once with the blank that separates it from the
// data. Getting through both runs is the main check. Whether the empty image is still drawn is
// left open, so the count over both runs has only an upper limit of two.
TEST(GfxInlineImage, ContentEndingAtIDDoesNotCrash) {
  ErrorCapture errs;
  RecordingOutputDev dev;
  runContent(&dev, "BI /W 1 /H 1 /IM true ID");
  runContent(&dev, "BI /W 1 /H 1 /IM true ID ");
  EXPECT_LE(dev.count("drawImageMask"), 2);
}

// The image claims 100 by 100 bytes and the content holds three. It is handed to the device once
// all the same, and skipping the data has to stop where the content ends.
TEST(GfxInlineImage, DataRunningPastTheContentEnd) {
  ErrorCapture errs;
  RecordingOutputDev dev;
  runContent(&dev, "BI /W 100 /H 100 /BPC 8 /CS /G ID abc");
  EXPECT_EQ(dev.count("drawImage"), 1);
}

}  // namespace
