// Pages displayed by worker processes give the text and the messages of the
// same pages displayed in this process, byte for byte: every document under
// tests/data in each output encoding and in content-stream order, with two
// and four workers taking chunks of one and of three pages (so that even
// short documents are shared out), and built documents that cross the
// message limits and the object-stream rules.
#include "PageJobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Error.h"
#include "GString.h"
#include "PDFDoc.h"
#include "TextOutputDev.h"
#include "XRef.h"
#include "support/EncodingGuard.h"
#include "support/ErrorCapture.h"
#include "support/PdfBuilder.h"
#include "support/TempFile.h"

namespace {

struct Extracted {
  std::string text;
  std::string messages;
  bool ok;
};

struct JobsRun {
  TextEncoding enc = textEncodingLatin1;
  bool raw = false;
  TextLayout layout = textLayoutPhysical;
  bool annotations = false;
  int jobs = 1;  // 1: in this process
  int chunk = 1;
  int first = 1;
  int last = 0;  // 0: the last page
  bool quiet = false;
  size_t maxHeld = PageJobs::maxHeldPageBytes;
};

// What scrivlet would write for path: the text file and every message of
// the run (opening included), counted as in a new run.
Extracted extract(const std::string &path, const JobsRun &run) {
  EncodingGuard encoding(run.enc);
  struct AnnotationsGuard {
    GBool saved = drawAnnotations;
    ~AnnotationsGuard() { drawAnnotations = saved; }
  } annotations;
  drawAnnotations = run.annotations;
  ErrorCapture capture(run.quiet);
  TempDir dir;
  Extracted result{"", "", true};
  {
    xref = nullptr;
    PDFDoc doc(new GString(path.c_str()));
    if (doc.isOk()) {
      TextOutputDev out(dir.file("out.txt").c_str(), run.enc, run.raw, run.layout);
      int first = std::max(run.first, 1);
      int last = run.last < 1 || run.last > doc.getNumPages() ? doc.getNumPages() : run.last;
      PageJobs pageJobs(&doc, &out, run.enc, run.raw, run.layout);
      result.ok = pageJobs.display(first, last, run.jobs, run.chunk, run.maxHeld);
      out.close();
      result.text = readFile(dir.file("out.txt"));
    }
  }
  errorFinish();
  result.messages = capture.text();
  return result;
}

void expectSame(const std::string &path, JobsRun run, const std::string &what) {
  Extracted one = extract(path, run);
  for (int jobs : {2, 4}) {
    for (int chunk : {1, 3}) {
      run.jobs = jobs;
      run.chunk = chunk;
      Extracted many = extract(path, run);
      EXPECT_TRUE(many.ok) << what << " jobs " << jobs << " chunk " << chunk;
      EXPECT_EQ(many.text, one.text) << what << " jobs " << jobs << " chunk " << chunk;
      EXPECT_EQ(many.messages, one.messages) << what << " jobs " << jobs << " chunk " << chunk;
    }
  }
}

struct ModeCase {
  const char *name;
  TextEncoding enc;
  bool raw;
  TextLayout layout;
  bool annotations;
};

const ModeCase modeCases[] = {
    {"Latin1", textEncodingLatin1, false, textLayoutPhysical, false},
    {"Raw", textEncodingLatin1, true, textLayoutPhysical, false},
    {"Ascii7", textEncodingASCII7, false, textLayoutPhysical, false},
    {"Utf8", textEncodingUTF8, false, textLayoutPhysical, false},
    {"ReadingLayout", textEncodingLatin1, false, textLayoutReading, false},
    {"Annotations", textEncodingUTF8, false, textLayoutPhysical, true},
};

class PageJobsDocumentsTest : public testing::TestWithParam<ModeCase> {};

TEST_P(PageJobsDocumentsTest, EveryTestDocumentAsInOneProcess) {
  std::vector<std::string> docs;
  for (const auto &e : std::filesystem::recursive_directory_iterator(TEST_DATA_DIR)) {
    if (e.is_regular_file() && e.path().extension() == ".pdf") {
      docs.push_back(e.path().string());
    }
  }
  std::sort(docs.begin(), docs.end());
  ASSERT_GT(docs.size(), 20u);
  JobsRun run;
  run.enc = GetParam().enc;
  run.raw = GetParam().raw;
  run.layout = GetParam().layout;
  run.annotations = GetParam().annotations;
  for (const std::string &doc : docs) {
    expectSame(doc, run, doc);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PageJobsDocumentsTest, testing::ValuesIn(modeCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Pages of one text, each with faults: the same one more often than the
// page's limit lets through (so that the document's limit is reached on
// page 10 and passed in the middle of a page), one of the page's own, and on
// every fifth page more different ones than the page counts.
std::vector<std::string> faultyPages(int n) {
  std::vector<std::string> pages;
  for (int i = 0; i < n; ++i) {
    // No font is set before the text object.
    std::string content;
    for (int k = 0; k < 105 + i % 7; ++k) {
      content += "(x) Tj\n";
    }
    content += "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET\n";
    content += "op" + std::to_string(i) + "\n";
    if (i % 5 == 2) {
      for (int k = 0; k < 1030; ++k) {
        content += "o" + std::to_string(k) + "\n";
      }
      // Beyond the texts counted per page: every one is written.
      for (int k = 0; k < 150; ++k) {
        content += "o1029\n";
      }
    }
    pages.push_back(content);
  }
  return pages;
}

// Pages of 3000 different faults each, for the run's limit.
std::vector<std::string> manyFaultPages(int n) {
  std::vector<std::string> pages;
  for (int i = 0; i < n; ++i) {
    std::string content = "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET\n";
    for (int k = 0; k < 3000; ++k) {
      content += "p" + std::to_string(i) + "o" + std::to_string(k) + "\n";
    }
    pages.push_back(content);
  }
  return pages;
}

TEST(PageJobs, MessageLimitsAsInOneProcess) {
  TempFile pdf(PdfBuilder::simpleDocument(faultyPages(24)).build());
  JobsRun run;
  Extracted one = extract(pdf.path(), run);
  ASSERT_NE(one.messages.find("repeated 1000 times in this document"), std::string::npos);
  ASSERT_NE(one.messages.find("repeated 100 times on this page"), std::string::npos);
  expectSame(pdf.path(), run, "all pages");
  run.first = 4;
  run.last = 19;
  expectSame(pdf.path(), run, "pages 4 to 19");
  run.first = 1;
  run.last = 0;
  run.quiet = true;
  Extracted quiet = extract(pdf.path(), run);
  EXPECT_EQ(quiet.messages, "");
  expectSame(pdf.path(), run, "quiet");
  // Pages too large to be held are displayed by the parent, from the first
  // one on (the fifth page has more messages than the others).
  run.quiet = false;
  run.maxHeld = 12000;
  expectSame(pdf.path(), run, "from the first page too large to hold");
  run.maxHeld = PageJobs::maxHeldPageBytes;

  TempFile many(PdfBuilder::simpleDocument(manyFaultPages(36)).build());
  run.quiet = false;
  Extracted manyOne = extract(many.path(), run);
  ASSERT_NE(manyOne.messages.find("more messages were not reported"), std::string::npos);
  expectSame(many.path(), run, "the run's limit");
}

// Object stream num holding the objects (number, text), through
// ASCIIHexDecode with one illegal character at the end when reporting:
// then every decoding of the stream reports it once.
void addObjStm(PdfBuilder &b, int num, const std::vector<std::pair<int, std::string>> &objs,
               bool reporting) {
  std::string header, body;
  for (const auto &o : objs) {
    header += std::to_string(o.first) + " " + std::to_string(body.size()) + " ";
    body += o.second + "\n";
  }
  std::string data = header + body;
  std::string entries =
      "/Type /ObjStm /N " + std::to_string(objs.size()) + " /First " + std::to_string(header.size());
  if (reporting) {
    static const char hex[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : data) {
      h += hex[c >> 4];
      h += hex[c & 15];
    }
    data = h + "z0>";
    entries += " /Filter /ASCIIHexDecode";
  }
  b.addStream(num, entries, data);
}

// Pages using fonts kept in six object streams (more than are kept
// decoded), the table rebuilt by scanning (which registers the objects of
// object streams). With reporting streams a font is built afresh on every
// page, and whether its stream is decoded again, with its message, depends
// on the pages displayed before.
std::string objStmDocument(int numPages, bool reporting) {
  PdfBuilder b;
  std::string kids;
  for (int i = 0; i < numPages; ++i) {
    kids += std::to_string(100 + 2 * i) + " 0 R ";
  }
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(numPages) + " >>");
  for (int k = 0; k < 6; ++k) {
    addObjStm(b, 20 + k,
              {{30 + k, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
               {40 + k, "(filler " + std::to_string(k) + ")"}},
              reporting);
  }
  for (int i = 0; i < numPages; ++i) {
    int page = 100 + 2 * i;
    int f1 = 30 + i % 6, f2 = 30 + (i * 5 + 1) % 6;
    b.addObject(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                          std::to_string(page + 1) + " 0 R /Resources << /Font << /F1 " +
                          std::to_string(f1) + " 0 R /F2 " + std::to_string(f2) + " 0 R >> >> >>");
    b.addStream(page + 1, "",
                "BT /F1 12 Tf 72 700 Td (On page " + std::to_string(i + 1) +
                    ") Tj /F2 10 Tf 0 -20 Td (second font) Tj ET");
  }
  b.setStartxref(0);
  return b.build();
}

TEST(PageJobs, ObjectStreamsAsInOneProcess) {
  for (bool reporting : {false, true}) {
    TempFile pdf(objStmDocument(30, reporting));
    JobsRun run;
    Extracted one = extract(pdf.path(), run);
    ASSERT_NE(one.text.find("On page 30"), std::string::npos);
    ASSERT_EQ(one.messages.find("Illegal character") != std::string::npos, reporting);
    expectSame(pdf.path(), run, reporting ? "reporting" : "clean");
    run.first = 7;
    expectSame(pdf.path(), run, reporting ? "reporting from 7" : "clean from 7");
  }
}

// A file replaced after opening cannot be opened again for the workers:
// the pages are displayed in this process, with the same text.
TEST(PageJobs, ReplacedFileLeavesThePagesToThisProcess) {
  std::vector<std::string> pages;
  for (int i = 0; i < 6; ++i) {
    pages.push_back("BT /F1 12 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET");
  }
  TempDir dir;
  std::string path = dir.file("doc.pdf");
  ASSERT_TRUE(writeFile(path, PdfBuilder::simpleDocument(pages).build()));
  JobsRun run;
  Extracted one = extract(path, run);
  ASSERT_NE(one.text.find("Page 6"), std::string::npos);

  ErrorCapture capture;
  xref = nullptr;
  PDFDoc doc(new GString(path.c_str()));
  ASSERT_TRUE(doc.isOk());
  std::string other = dir.file("other.pdf");
  ASSERT_TRUE(writeFile(other, "not the document"));
  ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
  {
    TextOutputDev out(dir.file("out.txt").c_str(), textEncodingLatin1, gFalse);
    PageJobs pageJobs(&doc, &out, textEncodingLatin1, gFalse);
    EXPECT_TRUE(pageJobs.display(1, doc.getNumPages(), 2, 1));
  }
  EXPECT_EQ(readFile(dir.file("out.txt")), one.text);
  EXPECT_EQ(capture.text(), one.messages);
}

}  // namespace
