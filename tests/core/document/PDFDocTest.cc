// Opening a document: the three tries at the file name, the three messages
// of the opening, the second reading after a rebuild, the page display range
// and the release of the global cross-reference table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "Error.h"
#include "GString.h"
#include "PDFDoc.h"
#include "XRef.h"
#include "support/ErrorCapture.h"
#include "support/PdfBuilder.h"
#include "support/RecordingOutputDev.h"
#include "support/TempFile.h"

namespace {

using Lines = std::vector<std::string>;

// The two pages draw lines to different end points, 1,1 and 2,2, so a recorded stroke tells which
// page it came from.
std::string twoPages() {
  return PdfBuilder::simpleDocument({"0 0 m 1 1 l S", "0 0 m 2 2 l S"}).build();
}

// Changes the working directory for its lifetime, so that names without a
// directory part (whose case can be changed freely) can be opened.
class ChangeDir {
public:
  explicit ChangeDir(const std::string &dir) {
    char buf[4096];
    // If the current directory cannot be read, the root directory stands in, so the destructor has
    // somewhere to return to.
    saved = getcwd(buf, sizeof(buf)) ? buf : "/";
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~ChangeDir() { EXPECT_EQ(chdir(saved.c_str()), 0); }

private:
  std::string saved;
};

// The name of the file on disk, the name handed to PDFDoc, and whether the document opens.
struct CaseCase {
  const char *name;
  const char *onDisk;
  const char *given;
  bool found;
};

// Besides the name as given, its upper-case and lower-case forms are tried. Report.pdf is neither
// REPORT.PDF nor report.pdf, so the last row finds nothing. The rows need a file system that tells
// upper from lower case.
const CaseCase caseCases[] = {
    {"AsGiven", "Report.Pdf", "Report.Pdf", true},
    {"UpperCaseFileFoundByUpperTry", "REPORT.PDF", "report.pdf", true},
    {"LowerCaseFileFoundByLowerTry", "report.pdf", "REPORT.PDF", true},
    {"MixedCaseFileNotFound", "Report.pdf", "report.pdf", false},
};

class PDFDocCaseTest : public testing::TestWithParam<CaseCase> {};

TEST_P(PDFDocCaseTest, Opens) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file(GetParam().onDisk), twoPages()));
  // Declared after dir and so destroyed before it: the process has left the directory by the time
  // dir is destroyed.
  ChangeDir cd(dir.path());
  ErrorCapture errs;
  xref = nullptr;
  PDFDoc doc(new GString(GetParam().given));
  EXPECT_EQ(!!doc.isOk(), GetParam().found);
  // The document keeps the name it was given, even when the file was found under another spelling.
  EXPECT_STREQ(doc.getFileName()->getCString(), GetParam().given);
  if (GetParam().found) {
    EXPECT_TRUE(errs.lines().empty());
    EXPECT_EQ(doc.getNumPages(), 2);
  } else {
    // The message quotes the given name and not one of the forms tried after it.
    EXPECT_EQ(errs.lines(), Lines{std::string("Error: Couldn't open file '") + GetParam().given +
                                  "': No such file or directory"});
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PDFDocCaseTest, testing::ValuesIn(caseCases),
                         [](const auto &i) { return std::string(i.param.name); });

// However many forms of the name are tried, the failure is reported once and with the name as
// given.
TEST(PDFDoc, MissingFileOneMessage) {
  ErrorCapture errs;
  PDFDoc doc(new GString("/nonexistent-dir/Missing.pdf"));
  EXPECT_FALSE(doc.isOk());
  EXPECT_EQ(errs.lines(), Lines{"Error: Couldn't open file '/nonexistent-dir/Missing.pdf': "
                                "No such file or directory"});
}

// On Linux a directory can be opened for reading and fails only when it is read, so it has to be
// recognised at opening to get this message instead of one about a damaged file.
TEST(PDFDoc, DirectoryRefusedAtOpening) {
  TempDir dir;
  ErrorCapture errs;
  xref = nullptr;
  PDFDoc doc(new GString(dir.path().c_str()));
  EXPECT_FALSE(doc.isOk());
  EXPECT_EQ(errs.lines(), Lines{"Error: Couldn't open file '" + dir.path() + "': Is a directory"});
}

TEST(PDFDoc, EncryptedRefused) {
  PdfBuilder b = PdfBuilder::simpleDocument({""});
  // The dictionary names a filter but has no /R, which is what the second message below reports.
  b.addObject(6, "<< /Filter /Standard >>").setTrailerExtra("/Encrypt 6 0 R");
  TempFile file(b.build());
  ErrorCapture errs;
  xref = nullptr;
  PDFDoc doc(new GString(file.c_str()));
  EXPECT_FALSE(doc.isOk());
  // Encryption is not treated as damage: no attempt at a rebuild appears between the messages.
  EXPECT_EQ(errs.lines(), (Lines{"Error: PDF file is encrypted and cannot be displayed",
                                 "Error: * its encryption dictionary is damaged: no /R",
                                 "Error: Couldn't read xref table"}));
  // After a refusal the global must not be left pointing to the table of this document.
  EXPECT_EQ(xref, nullptr);
}

TEST(PDFDoc, NoPageTree) {
  PdfBuilder b;
  // The right /Type gets the catalog past its own check, so the missing /Pages entry is what
  // fails, as a null object.
  b.addObject(1, "<< /Type /Catalog >>");
  TempFile file(b.build());
  ErrorCapture errs;
  xref = nullptr;
  PDFDoc doc(new GString(file.c_str()));
  EXPECT_FALSE(doc.isOk());
  // Read once through the table and once more after the rebuild.
  EXPECT_EQ(errs.lines(),
            (Lines{"Error: Top-level pages object is wrong type (null)",
                   "Error (0): PDF file is damaged - attempting to reconstruct xref table...",
                   "Error: Top-level pages object is wrong type (null)",
                   "Error: Couldn't read page catalog"}));
}

// Tables that parse but point to the wrong objects: the catalog or the page
// tree does not read through them, the rebuild by scanning finds it.
struct WrongTableCase {
  const char *name;
  int num;  // the object whose entry points to object 3 (the font) instead
  // The message of the reading through the wrong table; the reading after the rebuild gives none.
  const char *firstAttempt;
};

// The misdirected objects are reported as null and not as the font's dictionary, since the object
// found at that offset has number 3 and not the one asked for. In the last row page 1 reads well,
// so the message names page 2.
const WrongTableCase wrongTableCases[] = {
    {"Catalog", 1, "Catalog object is wrong type (null)"},
    {"PageTreeRoot", 2, "Top-level pages object is wrong type (null)"},
    {"Page", 6, "Kid object (page 2) is wrong type (null)"},
};

class PDFDocWrongTableTest : public testing::TestWithParam<WrongTableCase> {};

TEST_P(PDFDocWrongTableTest, ReadAfterRebuild) {
  PdfBuilder b = PdfBuilder::simpleDocument({"0 0 m 1 1 l S", "0 0 m 2 2 l S"});
  // Built once for the layout, as the offset of object 3 is taken from it; the second build writes
  // the file with the changed entry.
  b.build();
  b.setOffset(GetParam().num, b.offsetOf(3));
  TempFile file(b.build());
  ErrorCapture errs;
  xref = nullptr;
  PDFDoc doc(new GString(file.c_str()));
  ASSERT_TRUE(doc.isOk());
  EXPECT_EQ(errs.lines(),
            (Lines{std::string("Error: ") + GetParam().firstAttempt,
                   "Error (0): PDF file is damaged - attempting to reconstruct xref table..."}));
  RecordingOutputDev dev;
  doc.displayPages(&dev, 1, doc.getNumPages(), 72, 0);
  // Both pages draw their own line in the right order, so the rebuilt table leads to the right
  // objects and nothing is kept of the failed attempt.
  EXPECT_EQ(dev.named("stroke"), (Lines{"stroke 0,0 1,1", "stroke 0,0 2,2"}));
}

INSTANTIATE_TEST_SUITE_P(Table, PDFDocWrongTableTest, testing::ValuesIn(wrongTableCases),
                         [](const auto &i) { return std::string(i.param.name); });

// A trailer whose Root names another object: the rebuild takes the catalog
// found by its type.
TEST(PDFDoc, RootNamingAnotherObjectReadAfterRebuild) {
  PdfBuilder b = PdfBuilder::simpleDocument({"0 0 m 1 1 l S"});
  // Object 3 is the font. It is a dictionary, but not of type Catalog, which is why the message
  // says dictionary and not null.
  b.setRoot(3);
  TempFile file(b.build());
  ErrorCapture errs;
  xref = nullptr;
  PDFDoc doc(new GString(file.c_str()));
  ASSERT_TRUE(doc.isOk());
  EXPECT_EQ(errs.lines(),
            (Lines{"Error: Catalog object is wrong type (dictionary)",
                   "Error (0): PDF file is damaged - attempting to reconstruct xref table..."}));
  EXPECT_EQ(doc.getNumPages(), 1);
}

// A document that was rebuilt already is not scanned a second time.
TEST(PDFDoc, RebuiltTableIsNotRebuiltAgain) {
  PdfBuilder b;
  // With startxref at 0 the table is not found, so the rebuild takes place while the file is being
  // opened, before the catalog is read.
  b.addObject(1, "<< /Type /Catalog >>").setStartxref(0);
  TempFile file(b.build());
  ErrorCapture errs;
  xref = nullptr;
  PDFDoc doc(new GString(file.c_str()));
  EXPECT_FALSE(doc.isOk());
  // The message about the pages comes once here and twice in NoPageTree, where the rebuild had not
  // been used up yet.
  EXPECT_EQ(errs.lines(),
            (Lines{"Error (0): PDF file is damaged - attempting to reconstruct xref table...",
                   "Error: Top-level pages object is wrong type (null)",
                   "Error: Couldn't read page catalog"}));
}

TEST(PDFDoc, NotAPdfFile) {
  TempFile file("just some text\n");
  ErrorCapture errs;
  xref = nullptr;
  PDFDoc doc(new GString(file.c_str()));
  EXPECT_FALSE(doc.isOk());
  Lines lines = errs.lines();
  // Guards the call of back() below, which needs at least one line. Only the final message is
  // fixed by this test.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Error: Couldn't read xref table");
}

TEST(PDFDoc, DisplaysTheRangeInOrder) {
  TempFile file(twoPages());
  ErrorCapture errs;
  xref = nullptr;
  PDFDoc doc(new GString(file.c_str()));
  ASSERT_TRUE(doc.isOk());
  RecordingOutputDev dev;
  doc.displayPages(&dev, 1, 2, 72, 0);
  EXPECT_EQ(dev.named("startPage"), (Lines{"startPage 1", "startPage 2"}));
  EXPECT_EQ(dev.named("stroke"), (Lines{"stroke 0,0 1,1", "stroke 0,0 2,2"}));
  // A device collects its calls over its whole life, so each range gets a fresh one.
  RecordingOutputDev dev2;
  doc.displayPages(&dev2, 2, 2, 72, 0);
  EXPECT_EQ(dev2.named("startPage"), Lines{"startPage 2"});
  RecordingOutputDev none;
  // A range whose first page lies after its last is empty: the device is not called at all.
  doc.displayPages(&none, 2, 1, 72, 0);
  EXPECT_TRUE(none.calls.empty());
  EXPECT_TRUE(errs.lines().empty());
}

TEST(PDFDoc, DeletingClearsTheGlobalTable) {
  TempFile file(twoPages());
  xref = nullptr;
  // Created with new so that the test decides when it is destroyed and can look at the global
  // afterwards.
  PDFDoc *doc = new PDFDoc(new GString(file.c_str()));
  ASSERT_TRUE(doc->isOk());
  EXPECT_NE(xref, nullptr);
  delete doc;
  EXPECT_EQ(xref, nullptr);
}

}  // namespace
