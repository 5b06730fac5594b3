// The catalog and its page tree, read from small documents: page order,
// inherited attributes, the catalog's messages, loops and hostile counts,
// page numbers the tree does not supply.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Catalog.h"
#include "Error.h"
#include "GString.h"
#include "PDFDoc.h"
#include "Page.h"
#include "XRef.h"
#include "support/ErrorCapture.h"
#include "support/PdfBuilder.h"
#include "support/RecordingOutputDev.h"
#include "support/TempFile.h"

namespace {

using Lines = std::vector<std::string>;

// An open document over a temporary file that lives as long as it does.
struct OpenDoc {
  // Declared before doc because members are destroyed in reverse order: the document goes first,
  // while the file it reads from still exists.
  TempFile file;
  std::unique_ptr<PDFDoc> doc;
  explicit OpenDoc(const std::string &pdf) : file(pdf) {
    // The cross-reference table is a global shared by the tests of the program, so a pointer left
    // by an earlier document is cleared before a new one is opened.
    xref = nullptr;
    // Built in the body and not in the initializer list, since the constructor of PDFDoc already
    // reads the file and xref has to be cleared before that. The name is handed over with new and
    // not deleted here.
    doc.reset(new PDFDoc(new GString(file.c_str())));
  }
};

// A document with catalog 1 and the given objects from 2 on.
std::string docWith(const std::function<void(PdfBuilder &)> &objects,
                    const std::string &catalog = "<< /Type /Catalog /Pages 2 0 R >>") {
  // With the default catalog, object 2 has to be the root of the page tree; a caller that wants
  // another root passes its own catalog text.
  PdfBuilder b;
  b.addObject(1, catalog);
  objects(b);
  return b.build();
}

// The extra entries are pasted in as PDF text. Without a /MediaBox among them the page takes the
// inherited box, or 612 x 792 if no ancestor has one.
std::string page(const std::string &extra = "") {
  return "<< /Type /Page " + extra + " >>";
}

// The tree is walked depth first: node 3 gives objects 5 and 6, node 4 gives object 7 and a
// dictionary written in place. The expected arrays below follow that order, and their values show
// from which level an attribute came.
TEST(Catalog, PagesInTreeOrderWithInheritedMediaBox) {
  ErrorCapture errs;
  OpenDoc d(docWith([](PdfBuilder &b) {
    b.addObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 /Rotate 90 >>");
    b.addObject(3, "<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 2 >>");
    // The second kid is a page without an object number, so its expected reference is {-1, -1}.
    b.addObject(4, "<< /Type /Pages /Kids [7 0 R << /Type /Page /MediaBox [0 0 10 10] >>] "
                   "/Count 2 /MediaBox [0 0 595 842] >>");
    b.addObject(5, page("/MediaBox [0 0 100 100]"));
    b.addObject(6, page());
    b.addObject(7, page("/Rotate 0"));
  }));
  ASSERT_TRUE(d.doc->isOk());
  Catalog *cat = d.doc->getCatalog();
  ASSERT_EQ(cat->getNumPages(), 4);
  // Pages 1 and 4 have their own box and page 3 takes 595 x 842 from node 4. Page 2 finds none on
  // its way up to the root and gets the default of 612 x 792.
  double x2[4] = {100, 612, 595, 10};
  double y2[4] = {100, 792, 842, 10};
  // The root's 90 passes through both nodes. Page 3 has its own /Rotate 0, which has to count as a
  // value and not as a missing entry.
  int rotate[4] = {90, 90, 0, 90};
  Ref refs[4] = {{5, 0}, {6, 0}, {7, 0}, {-1, -1}};
  // Page numbers start at 1 and the arrays at 0, hence the i - 1.
  for (int i = 1; i <= 4; ++i) {
    Page *p = cat->getPage(i);
    EXPECT_EQ(p->getNum(), i);
    EXPECT_EQ(p->getX2(), x2[i - 1]) << i;
    EXPECT_EQ(p->getY2(), y2[i - 1]) << i;
    EXPECT_EQ(p->getRotate(), rotate[i - 1]) << i;
    EXPECT_EQ(cat->getPageRef(i)->num, refs[i - 1].num) << i;
    EXPECT_EQ(cat->getPageRef(i)->gen, refs[i - 1].gen) << i;
  }
  EXPECT_EQ(errs.messages(), Lines{});
}

// Resources are replaced as a whole and not merged: page 2 has its own dictionary with /B, so the
// root's /A must not be visible there.
TEST(Catalog, ResourcesInheritedAndReplaced) {
  OpenDoc d(docWith([](PdfBuilder &b) {
    b.addObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /A 1 >> >>");
    b.addObject(3, page());
    b.addObject(4, page("/Resources << /B 2 >>"));
  }));
  ASSERT_TRUE(d.doc->isOk());
  Dict *r1 = d.doc->getCatalog()->getPage(1)->getResourceDict();
  Dict *r2 = d.doc->getCatalog()->getPage(2)->getResourceDict();
  ASSERT_NE(r1, nullptr);
  ASSERT_NE(r2, nullptr);
  // One object serves the three lookups, so it is freed after each before the next one fills it
  // again.
  Object obj;
  EXPECT_TRUE(r1->lookup("A", &obj)->isInt());
  obj.free();
  EXPECT_TRUE(r2->lookup("A", &obj)->isNull());
  obj.free();
  EXPECT_TRUE(r2->lookup("B", &obj)->isInt());
  obj.free();
}

TEST(Catalog, DestinationsAndBaseAddress) {
  OpenDoc d(docWith(
      [](PdfBuilder &b) {
        b.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.addObject(3, page());
      },
      "<< /Type /Catalog /Pages 2 0 R /URI << /Base (http://example.org/) >> >>"));
  ASSERT_TRUE(d.doc->isOk());
  // The pointer is checked with ASSERT because the next line calls a method through it.
  ASSERT_NE(d.doc->getCatalog()->getBaseURI(), nullptr);
  EXPECT_STREQ(d.doc->getCatalog()->getBaseURI()->getCString(), "http://example.org/");
}

// One document that cannot be opened. The strings become objects 1, 2 and 3 as they stand.
struct FailCase {
  const char *name;
  const char *catalog;
  const char *pages;   // object 2
  const char *kid;     // object 3
  // The complete list in order of appearance; a message too many fails the case just as a missing
  // one does.
  Lines errors;
};

// GoogleTest finds this function by the type's namespace and uses it to name the row in its output
// instead of dumping the bytes of the struct.
void PrintTo(const FailCase &c, std::ostream *os) { *os << c.name; }

// A table that reads but gives no usable catalog or page tree is rebuilt by
// scanning and read once more: the messages of the first attempt, the
// rebuild's, those of the second attempt, and the document's.
Lines retried(const Lines &attempt) {
  Lines all = attempt;
  all.push_back("PDF file is damaged - attempting to reconstruct xref table...");
  // The rebuild finds the same objects as the table did, so the second attempt ends in the same
  // way. One message in attempt therefore makes four lines.
  all.insert(all.end(), attempt.begin(), attempt.end());
  all.push_back("Couldn't read page catalog");
  return all;
}

// The rows go from the catalog down to the entries of a page. A page number in a message is that
// of the page being read: KidInteger names page 2 because object 3 already became page 1. A kid
// without /Type /Page is taken for a node, so PageWithoutTypeIsANode is told about missing Kids.
// CountReal shows that 3.0 is refused although its value is whole.
const FailCase failCases[] = {
    {"CatalogWithoutType",
     "<< /Pages 2 0 R >>",
     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
     "<< /Type /Page >>",
     retried({"Catalog object is wrong type (dictionary)"})},
    {"CatalogNotADictionary",
     "[/Catalog]",
     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
     "<< /Type /Page >>",
     retried({"Catalog object is wrong type (array)"})},
    {"PagesMissingObject",
     "<< /Type /Catalog /Pages 9 0 R >>",
     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
     "<< /Type /Page >>",
     retried({"Top-level pages object is wrong type (null)"})},
    {"PagesWithoutType",
     "<< /Type /Catalog /Pages 2 0 R >>",
     "<< /Kids [3 0 R] /Count 1 >>",
     "<< /Type /Page >>",
     retried({"Top-level pages object is wrong type (dictionary)"})},
    {"CountReal",
     "<< /Type /Catalog /Pages 2 0 R >>",
     "<< /Type /Pages /Kids [3 0 R] /Count 3.0 >>",
     "<< /Type /Page >>",
     retried({"Page count in top-level pages object is wrong type (real)"})},
    {"KidsMissing",
     "<< /Type /Catalog /Pages 2 0 R >>",
     "<< /Type /Pages /Count 1 >>",
     "<< /Type /Page >>",
     retried({"Kids object (page 1) is wrong type (null)"})},
    {"PageWithoutTypeIsANode",
     "<< /Type /Catalog /Pages 2 0 R >>",
     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
     "<< /MediaBox [0 0 1 1] >>",
     retried({"Kids object (page 1) is wrong type (null)"})},
    {"KidInteger",
     "<< /Type /Catalog /Pages 2 0 R >>",
     "<< /Type /Pages /Kids [3 0 R 5] /Count 2 >>",
     "<< /Type /Page >>",
     retried({"Kid object (page 2) is wrong type (integer)"})},
    {"ContentsName",
     "<< /Type /Catalog /Pages 2 0 R >>",
     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
     "<< /Type /Page /Contents /C >>",
     retried({"Page contents object (page 1) is wrong type (name)"})},
    {"AnnotsDictionary",
     "<< /Type /Catalog /Pages 2 0 R >>",
     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
     "<< /Type /Page /Annots << >> >>",
     retried({"Page annotations object (page 1) is wrong type (dictionary)"})},
};

class CatalogFailTest : public testing::TestWithParam<FailCase> {};

TEST_P(CatalogFailTest, Reports) {
  // Has to exist before the document, as the messages are written while the PDFDoc constructor
  // runs.
  ErrorCapture errs;
  const FailCase &c = GetParam();
  OpenDoc d(docWith(
      [&](PdfBuilder &b) {
        b.addObject(2, c.pages);
        b.addObject(3, c.kid);
      },
      c.catalog));
  EXPECT_FALSE(d.doc->isOk());
  EXPECT_EQ(errs.messages(), c.errors);
  // Every message of the catalog comes without a position (the rebuild's
  // at position 0).
  for (const std::string &line : errs.lines()) {
    // Among the expected messages just the rebuild's contains this word; it begins with "Error
    // (0): " and is passed over. The prefix compared for the others is seven characters long, the
    // blank included.
    if (line.find("damaged") == std::string::npos) {
      EXPECT_EQ(line.compare(0, 7, "Error: "), 0) << line;
    }
  }
}

// The row's name becomes the last part of the test's name. GoogleTest requires these names to be
// unique and to consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, CatalogFailTest, testing::ValuesIn(failCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Displays every page on a recording device; returns the page numbers that
// were started.
Lines startedPages(PDFDoc *doc) {
  RecordingOutputDev dev;
  // At 72 dpi one device unit is one user unit. A document with no pages gives the range 1 to 0,
  // for which nothing is started and the result is empty.
  doc->displayPages(&dev, 1, doc->getNumPages(), 72, 0);
  return dev.named("startPage");
}

TEST(Catalog, KidsLeadingBackToAncestorAreSkipped) {
  ErrorCapture errs;
  OpenDoc d(docWith([](PdfBuilder &b) {
    // The count promises three pages while the tree holds two, objects 3 and 5; this is what
    // leaves page 3 open.
    b.addObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>");
    b.addObject(3, page());
    // After page 5 this node lists the root and then itself. Both are still being read at that
    // moment, so following either would not end.
    b.addObject(4, "<< /Type /Pages /Kids [5 0 R 2 0 R 4 0 R] /Count 2 >>");
    b.addObject(5, page());
  }));
  ASSERT_TRUE(d.doc->isOk());
  // A skipped kid takes no page number, so both messages name page 3. The document still opens.
  EXPECT_EQ(errs.messages(), (Lines{"Kids object (page 3) leads back into the page tree",
                                   "Kids object (page 3) leads back into the page tree"}));
  // Page 3 was never supplied: it is shown empty.
  EXPECT_EQ(startedPages(d.doc.get()), (Lines{"startPage 1", "startPage 2", "startPage 3"}));
}

TEST(Catalog, PageListedAgainIsEmptyFromItsSecondListing) {
  ErrorCapture errs;
  OpenDoc d(docWith([](PdfBuilder &b) {
    // Object 3 is listed four times: first, third, through node 5, and last.
    b.addObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 3 0 R 5 0 R 3 0 R] /Count 5 >>");
    b.addObject(3, page("/Contents 6 0 R"));
    b.addObject(4, page());
    b.addObject(5, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.addStream(6, "", "0 0 m 1 1 l S");
  }));
  ASSERT_TRUE(d.doc->isOk());
  ASSERT_EQ(d.doc->getNumPages(), 5);
  // Three repeated listings follow the first one, yet the message comes once, for the earliest of
  // them.
  EXPECT_EQ(errs.messages(),
            Lines{"Page object (page 3) is listed more than once in the page tree"});
  RecordingOutputDev dev;
  d.doc->displayPages(&dev, 1, 5, 72, 0);
  // Only the first listing draws the page's content.
  EXPECT_EQ(dev.named("stroke").size(), 1u);
  EXPECT_EQ(dev.named("startPage").size(), 5u);
}

// Object 3 has neither /Type nor /Count and is still read as a node. The loop costs one message
// but is no failure, and the document opens.
TEST(Catalog, NodeThatIsItsOwnKid) {
  ErrorCapture errs;
  OpenDoc d(docWith([](PdfBuilder &b) {
    b.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.addObject(3, "<< /Kids [3 0 R] >>");
  }));
  ASSERT_TRUE(d.doc->isOk());
  EXPECT_EQ(errs.messages(), Lines{"Kids object (page 1) leads back into the page tree"});
}

TEST(Catalog, DeepChainStops) {
  ErrorCapture errs;
  // Taken from the limit, so that the chain stays ten levels too long when the limit is changed.
  int depth = Catalog::maxPageTreeDepth + 10;
  OpenDoc d(docWith([&](PdfBuilder &b) {
    b.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // Each node points to the next number: the first is object 3 with kid 4, the last is object 2
    // + depth with kid 3 + depth, which is the page added below.
    for (int i = 0; i < depth; ++i) {
      b.addObject(3 + i, "<< /Kids [" + std::to_string(4 + i) + " 0 R] >>");
    }
    b.addObject(3 + depth, page());
  }));
  ASSERT_TRUE(d.doc->isOk());
  EXPECT_EQ(errs.messages(), Lines{"Page tree is nested too deeply (page 1)"});
  // The page at the end of the chain is out of reach, but the number of pages comes from the
  // root's /Count and stays 1.
  EXPECT_EQ(d.doc->getNumPages(), 1);
}

TEST(Catalog, MissingPagesAreEmptyPages) {
  ErrorCapture errs;
  OpenDoc d(docWith([](PdfBuilder &b) {
    b.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 3 >>");
    b.addObject(3, page("/MediaBox [0 0 100 200]"));
  }));
  ASSERT_TRUE(d.doc->isOk());
  ASSERT_EQ(d.doc->getNumPages(), 3);
  RecordingOutputDev dev;
  d.doc->displayPages(&dev, 2, 3, 72, 0);
  // The missing pages get the default size and not page 1's 100 x 200: the matrix turns y around
  // and moves it by 792, the default height.
  EXPECT_EQ(dev.calls, (Lines{"startPage 2", "setDefaultCTM [1 0 0 -1 0 792]", "updateAll",
                              "endPage", "startPage 3", "setDefaultCTM [1 0 0 -1 0 792]",
                              "updateAll", "endPage"}));
  EXPECT_EQ(d.doc->getCatalog()->getPage(3)->getNum(), 3);
  // A page that the tree did not supply has no object behind it, which its reference shows as -1.
  EXPECT_EQ(d.doc->getCatalog()->getPageRef(3)->num, -1);
  EXPECT_EQ(errs.messages(), Lines{});
}

TEST(Catalog, PagesBeyondCountNotStored) {
  ErrorCapture errs;
  OpenDoc d(docWith([](PdfBuilder &b) {
    b.addObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 3 0 R] /Count 1 >>");
    b.addObject(3, page());
    b.addObject(4, page("/MediaBox [0 0 1 1]"));
  }));
  ASSERT_TRUE(d.doc->isOk());
  EXPECT_EQ(d.doc->getNumPages(), 1);
  // 612 is the default width of object 3. Had the second kid been stored over it, the width would
  // be 1.
  EXPECT_EQ(d.doc->getCatalog()->getPage(1)->getX2(), 612);
}

TEST(Catalog, CountBeyondTheObjectsIsBounded) {
  ErrorCapture errs;
  OpenDoc d(docWith([](PdfBuilder &b) {
    b.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>");
    b.addObject(3, page());
  }));
  ASSERT_TRUE(d.doc->isOk());
  // The two billion pages asked for are cut down to the limit, so memory does not follow a number
  // written in the file.
  ASSERT_EQ(d.doc->getNumPages(), Catalog::maxDirectPages);
  Catalog *cat = d.doc->getCatalog();
  EXPECT_EQ(cat->getPage(Catalog::maxDirectPages)->getNum(), Catalog::maxDirectPages);
  RecordingOutputDev dev;
  d.doc->displayPages(&dev, Catalog::maxDirectPages - 1, Catalog::maxDirectPages, 72, 0);
  // These names fix the limit at 65536; they have to be changed together with the constant.
  EXPECT_EQ(dev.named("startPage"), (Lines{"startPage 65535", "startPage 65536"}));
}

TEST(Catalog, DirectPagesBeyondTheObjectsAreKept) {
  // Six pages written straight into the Kids array of a three-object file.
  ErrorCapture errs;
  OpenDoc d(docWith([](PdfBuilder &b) {
    std::string kids;
    for (int i = 1; i <= 6; ++i) {
      // The widths run from 100 to 600, so that a page can be told by its box.
      kids += " << /Type /Page /MediaBox [0 0 " + std::to_string(100 * i) + " 100] >>";
    }
    b.addObject(2, "<< /Type /Pages /Kids [" + kids + " ] /Count 6 >>");
  }));
  ASSERT_TRUE(d.doc->isOk());
  // Makes sure of the premise: with fewer table entries than pages, a count bounded by the number
  // of objects alone would lose some of them.
  ASSERT_LT(xref->getSize(), 6);
  ASSERT_EQ(d.doc->getNumPages(), 6);
  EXPECT_EQ(d.doc->getCatalog()->getPage(6)->getX2(), 600);
  EXPECT_EQ(errs.messages(), Lines{});
}

// A negative count is taken as zero pages. The document opens, and displaying it starts none.
TEST(Catalog, NegativeCountHasNoPages) {
  ErrorCapture errs;
  OpenDoc d(docWith([](PdfBuilder &b) {
    b.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count -5 >>");
    b.addObject(3, page());
  }));
  ASSERT_TRUE(d.doc->isOk());
  EXPECT_EQ(d.doc->getNumPages(), 0);
  EXPECT_EQ(startedPages(d.doc.get()), Lines{});
}

TEST(Catalog, FailureKeepsThePagesReadSoFar) {
  ErrorCapture errs;
  OpenDoc d(docWith([](PdfBuilder &b) {
    // The string at the end would be a wrong kid as well, but reading stops before it, so no
    // message about it is expected.
    b.addObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R (x)] /Count 3 >>");
    b.addObject(3, page());
    b.addObject(4, "<< /Type /Pages /Kids [5 0 R] >>");
    b.addObject(5, page("/Contents 7"));
  }));
  EXPECT_FALSE(d.doc->isOk());
  // Object 3 is page 1 and object 5, reached through node 4, is page 2; hence the number in the
  // message.
  EXPECT_EQ(errs.messages(), retried({"Page contents object (page 2) is wrong type (integer)"}));
}

}  // namespace
