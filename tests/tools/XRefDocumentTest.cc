// The text tool on documents of PDF 1.5 and later (tests/data/xref, made by
// make_xref_fixtures.py): cross-reference streams, object streams, hybrid
// files, incremental updates, linearized and truncated documents, and
// damaged variants. Each row gives the text expected (byte for byte) and
// every message except the header's version warning, which these files
// draw by their version alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ErrorCapture.h"
#include "support/RunProgram.h"
#include "support/TempFile.h"

namespace {

// The two-page document of make_xref_fixtures.py, and the same after its
// update of page 1.
const char *const twoPages = "Hello from page one\n\n\f\n\nSecond page text\n\n\f\n\n";
const char *const updatedPages = "Updated first page\n\n\f\n\nSecond page text\n\n\f\n\n";
const char *const noText = "\n\f\n\n\n\f\n\n";

const char *const damaged = "Error (0): PDF file is damaged - attempting to reconstruct xref table...";

struct DocCase {
  const char *name;
  const char *fixture;  // in tests/data
  // The expected text: a golden file in tests/data, or the text itself
  // when golden is null; both null: no text file is written.
  const char *golden;
  const char *text;
  std::vector<std::string> errors;
};

void PrintTo(const DocCase &c, std::ostream *os) { *os << c.name; }

const DocCase docCases[] = {
    // Each document of tests/data/regression, rewritten by qpdf with object
    // streams, gives the text of the original.
    {"ReportlabReportObjStm", "xref/rl-report-objstm.pdf", "regression/rl-report.txt", nullptr, {}},
    {"ReportlabColumnsObjStm", "xref/rl-columns-objstm.pdf", "regression/rl-columns.txt", nullptr, {}},
    {"ReportlabASCII85FlateObjStm", "xref/rl-a85-flate-objstm.pdf", "regression/rl-a85-flate.txt",
     nullptr, {}},
    {"GhostscriptLetterObjStm", "xref/gs-letter-objstm.pdf", "regression/gs-letter.txt", nullptr, {}},
    {"GhostscriptManualObjStm", "xref/gs-manual-objstm.pdf", "regression/gs-manual.txt", nullptr, {}},
    {"ReportlabReportLinearized", "xref/rl-report-linearized.pdf", "regression/rl-report.txt",
     nullptr, {}},
    {"ReportlabReportObjStmLinearized", "xref/rl-report-objstm-linearized.pdf",
     "regression/rl-report.txt", nullptr, {}},
    {"GhostscriptManualLinearized", "xref/gs-manual-linearized.pdf", "regression/gs-manual.txt",
     nullptr, {}},
    {"GhostscriptManualObjStmLinearized", "xref/gs-manual-objstm-linearized.pdf",
     "regression/gs-manual.txt", nullptr, {}},
    {"ReportlabReportUncompressedObjStm", "xref/rl-report-qdf.pdf", "regression/rl-report.txt",
     nullptr, {}},
    // Sections of both kinds.
    {"CrossReferenceStream", "xref/xref-stream.pdf", nullptr, twoPages, {}},
    {"HybridXRefStm", "xref/hybrid.pdf", nullptr, twoPages, {}},
    {"UpdateOverStreamSection", "xref/update-stream.pdf", nullptr, updatedPages, {}},
    {"UpdateOverClassicSection", "xref/update-mixed.pdf", nullptr, updatedPages, {}},
    {"ExtendsLoopIsNotFollowed", "xref/extends-loop.pdf", nullptr, twoPages, {}},
    // Damaged sections lead to the rebuild, which finds the object streams.
    {"CutInsideTheStream", "xref/cut-in-xref-stream.pdf", nullptr, twoPages,
     {damaged, "Error: Missing 'endstream'"}},
    {"FieldWiderThanEightBytes", "xref/wide-w.pdf", nullptr, twoPages,
     {"Error (705): Cross-reference stream has a bad W", damaged}},
    {"WidthsBeyondTheData", "xref/short-w.pdf", nullptr, twoPages, {damaged}},
    {"HugeSize", "xref/huge-size.pdf", nullptr, twoPages,
     {"Error (705): Cross-reference stream has a bad Size", damaged}},
    {"HugeIndex", "xref/huge-index.pdf", nullptr, twoPages,
     {"Error (705): Cross-reference stream has a bad Index", damaged}},
    // Damaged object streams: their objects read as null.
    {"ObjectOffsetPastTheData", "xref/offset-past-data.pdf", nullptr, noText,
     {"Error: Bad object offset in object stream 10", "Error: font resource is not a dictionary",
      "Error (66): unknown font tag 'F1'", "Error: No font in show",
      "Error: font resource is not a dictionary", "Error (166): unknown font tag 'F1'",
      "Error: No font in show"}},
    // The catalog or page tree does not read through the table; the second
    // reading after the rebuild fails again or finds them.
    {"HugeN", "xref/huge-n.pdf", nullptr, nullptr,
     {"Error: Bad object stream 10", "Error: Catalog object is wrong type (null)", damaged,
      "Error: Bad object stream 10", "Error: Catalog object is wrong type (null)",
      "Error: Couldn't read page catalog"}},
    {"ObjectStreamInsideAnother", "xref/objstm-in-objstm.pdf", nullptr, twoPages,
     {"Error: Kid object (page 2) is wrong type (null)", damaged}},
    {"ObjectStreamInsideItself", "xref/objstm-self.pdf", nullptr, twoPages,
     {"Error: Catalog object is wrong type (null)", damaged}},
    {"EncryptInTheStreamDictionary", "xref/encrypted-stream.pdf", nullptr, nullptr,
     {"Error: PDF file is encrypted and cannot be displayed",
      "Error: * its encryption dictionary is damaged: no /R", "Error: Couldn't read xref table"}},
    // Cut off before the table: the pages are recovered, the catalog found
    // by its type (inside an object stream in the second).
    {"TruncatedClassic", "xref/truncated.pdf", "regression/rl-report.txt", nullptr, {damaged}},
    {"TruncatedObjStm", "xref/truncated-objstm.pdf", "regression/rl-report.txt", nullptr, {damaged}},
};

class XRefDocumentTest : public testing::TestWithParam<DocCase> {};

TEST_P(XRefDocumentTest, Text) {
  const DocCase &c = GetParam();
  TempDir work;
  RunOptions opts;
  opts.workDir = work.path();
  opts.env = {{"HOME", work.path().c_str()}};
  opts.timeoutSeconds = 10;
  RunResult r = runProgram(SCRIVLET_PATH, {std::string(TEST_DATA_DIR) + "/" + c.fixture, "out.txt"},
                           opts);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  // A document without text file could not be read.
  EXPECT_EQ(r.exitStatus, c.golden || c.text ? 0 : 2);
  std::vector<std::string> errors;
  for (const std::string &line : splitLines(r.err)) {
    if (line.find("PDF version") == std::string::npos) {
      errors.push_back(line);
    }
  }
  EXPECT_EQ(errors, c.errors);
  bool ok;
  std::string text = readFile(work.file("out.txt"), &ok);
  if (!c.golden && !c.text) {
    EXPECT_FALSE(ok) << "a text file was written";
    return;
  }
  ASSERT_TRUE(ok) << "no text file";
  std::string expected = c.text ? c.text : readFile(std::string(TEST_DATA_DIR) + "/" + c.golden);
  EXPECT_EQ(text, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, XRefDocumentTest, testing::ValuesIn(docCases),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace
