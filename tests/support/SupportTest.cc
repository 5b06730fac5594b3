// Checks of the shared test helpers themselves: a wrong offset here would
// make every fixture built with them wrong.
#include <gtest/gtest.h>

#include "Error.h"
#include "support/ErrorCapture.h"
#include "support/MemStream.h"
#include "support/PdfBuilder.h"
#include "support/RunProgram.h"
#include "support/TempFile.h"

// Steps over the "xref" line and the subsection line with the two nested finds, then indexes the
// entries directly by object number. That works just for a table whose first subsection starts at
// object 0. For index 4 the entry begins 80 bytes after the first one.
static long entryOffset(const std::string &pdf, long xrefPos, int index) {
  // "xref\n0 N\n" then 20-byte entries.
  size_t p = pdf.find('\n', pdf.find('\n', (size_t)xrefPos) + 1) + 1;
  // The first ten characters of an entry are the zero-padded offset, and stol reads them as
  // decimal in spite of the leading zeros.
  return std::stol(pdf.substr(p + 20 * (size_t)index, 10));
}

TEST(PdfBuilder, OffsetsPointAtObjects) {
  PdfBuilder b;
  // Number 3 is left out on purpose, so that the table needs a free entry and /Size is 5, the
  // highest number plus one.
  b.setJunkBeforeHeader("junk\n")
      .addObject(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .addObject(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .addStream(4, "/Filter /ASCIIHexDecode", "4142>");
  std::string pdf = b.build();
  EXPECT_EQ(pdf.compare(0, 14, "junk\n%PDF-1.3\n"), 0);
  for (int num : {1, 2, 4}) {
    long off = b.offsetOf(num);
    ASSERT_GE(off, 0);
    // Offsets count from the start of the whole string, so the five junk bytes are included in
    // them.
    EXPECT_EQ(pdf.compare((size_t)off, 8, std::to_string(num) + " 0 obj\n"), 0) << num;
    EXPECT_EQ(entryOffset(pdf, b.xrefOffset(), num), off) << num;
  }
  EXPECT_EQ(b.offsetOf(3), -1);
  EXPECT_NE(pdf.find("0000000000 00000 f \n"), std::string::npos);  // the gap at 3
  // /Length 5 counts "4142>" alone, not the newline before endstream.
  EXPECT_NE(pdf.find("<< /Length 5 /Filter /ASCIIHexDecode >>\nstream\n4142>\nendstream"),
            std::string::npos);
  EXPECT_NE(pdf.find("trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" +
                     std::to_string(b.xrefOffset()) + "\n%%EOF\n"),
            std::string::npos);
  EXPECT_EQ(pdf.compare((size_t)b.xrefOffset(), 9, "xref\n0 5\n"), 0);
}

TEST(PdfBuilder, BrokenVariants) {
  PdfBuilder b;
  // The two setters change just the numbers written. xrefOffset() still gives the real place of
  // the table, which entryOffset needs to find it.
  b.addObject(1, "<< >>").setOffset(1, 999).setStartxref(12345).setTrailerExtra("/Info 1 0 R");
  std::string pdf = b.build();
  EXPECT_EQ(entryOffset(pdf, b.xrefOffset(), 1), 999);
  EXPECT_NE(pdf.find("/Root 1 0 R /Info 1 0 R >>\nstartxref\n12345\n"), std::string::npos);

  PdfBuilder c;
  c.addObject(1, "<< >>").omitXref().setHeader("%PDF-1.7");
  pdf = c.build();
  // With no table, the first "xref\n" is the tail of "startxref\n", five characters in. A table
  // left in the file would be found earlier and break the equality.
  EXPECT_EQ(pdf.find("xref\n"), pdf.find("startxref\n") + 5);
  EXPECT_EQ(pdf.compare((size_t)c.xrefOffset(), 8, "trailer\n"), 0);
  EXPECT_EQ(pdf.compare(0, 9, "%PDF-1.7\n"), 0);
}

TEST(PdfBuilder, IncrementalUpdateHasPrevAndOwnSubsections) {
  PdfBuilder b;
  b.addObject(1, "<< /Type /Catalog >>").addObject(2, "(old)");
  // Object 2 is replaced and 5 is new. Since 3 and 4 are not in the update, its table needs two
  // subsections, "2 1" and "5 1".
  b.beginUpdate().addObject(2, "(new)").addObject(5, "(five)").appendRaw("tail");
  std::string pdf = b.build();
  long x0 = b.xrefOffset(0), x1 = b.xrefOffset(1);
  ASSERT_LT(x0, x1);
  EXPECT_EQ(pdf.compare((size_t)x1, 9, "xref\n2 1\n"), 0);
  EXPECT_NE(pdf.find("5 1\n"), std::string::npos);
  EXPECT_NE(pdf.find("<< /Size 6 /Root 1 0 R /Prev " + std::to_string(x0) + " >>"),
            std::string::npos);
  // After an update, offsetOf gives the newest definition of a number.
  EXPECT_EQ(pdf.compare((size_t)b.offsetOf(2), 13, "2 0 obj\n(new)"), 0);
  EXPECT_EQ(pdf.substr(pdf.size() - 10), "%%EOF\ntail");
}

TEST(PdfBuilder, SimpleDocument) {
  PdfBuilder b = PdfBuilder::simpleDocument({"BT /F1 12 Tf (a) Tj ET", "BT /F1 12 Tf (b) Tj ET"});
  std::string pdf = b.build();
  EXPECT_NE(pdf.find("<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>"), std::string::npos);
  EXPECT_EQ(pdf.compare((size_t)b.offsetOf(7), 8, "7 0 obj\n"), 0);
  EXPECT_EQ(entryOffset(pdf, b.xrefOffset(), 7), b.offsetOf(7));
  EXPECT_NE(pdf.find("/Size 8 /Root 1 0 R"), std::string::npos);
}

TEST(ErrorCapture, CapturesExactLinesAndRestores) {
  FILE *before = errFile;
  GBool quietBefore = errQuiet;
  {
    // The inner block ends the capture before the two globals are compared with their saved
    // values.
    ErrorCapture cap;
    error(12, "bad %s", "thing");
    error(-1, "no position");
    EXPECT_EQ(cap.lines(), (std::vector<std::string>{"Error (12): bad thing", "Error: no position"}));
    EXPECT_EQ(cap.text(), "Error (12): bad thing\nError: no position\n");
  }
  EXPECT_EQ(errFile, before);
  EXPECT_EQ(errQuiet, quietBefore);
}

TEST(MemStream, ReadsWithLookAheadAndPosition) {
  // The explicit length keeps the NUL inside the data; a plain literal would end after "a".
  MemStream s(std::string("a\0b", 3), 100);
  s.reset();
  EXPECT_EQ(s.getPos(), 100);
  EXPECT_EQ(s.lookChar(), 'a');
  EXPECT_EQ(s.getChar(), 'a');
  EXPECT_EQ(s.getPos(), 101);
  // Passing false reads on from the current position, so the "a" already taken is missing here.
  // The later call without it starts over, which makes the second reset counted below.
  EXPECT_EQ(decodeAll(&s, false), std::string("\0b", 2));
  EXPECT_EQ(s.getChar(), EOF);
  EXPECT_EQ(decodeAll(&s), std::string("a\0b", 3));
  EXPECT_EQ(s.getResetCount(), 2);
  // Bytes of 0xFF must come back as 255: returned as a negative char they would look like EOF and
  // end the reading at once.
  std::string big(300, '\xff');
  MemStream t(big);
  EXPECT_EQ(decodeAll(&t, true, 10), std::string(10, '\xff'));
}

TEST(RunProgram, CapturesStatusOutputAndInput) {
  TempDir dir;
  RunOptions opts;
  opts.workDir = dir.path();
  opts.stdinData = "piped";
  // cat copies its input for "-" and then fails on a name that cannot exist in the new empty
  // directory, so one run gives output, an error text and status 1.
  RunResult r = runProgram("/bin/cat", {"-", "missing-file"}, opts);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.out, "piped");
  EXPECT_NE(r.err.find("missing-file"), std::string::npos);

  RunOptions envOpts;
  // A null value takes the variable out of the child's environment.
  envOpts.env = {{"VELLIX_TEST_VAR", "v1"}, {"HOME", nullptr}};
  r = runProgram("/usr/bin/env", {}, envOpts);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_NE(r.out.find("VELLIX_TEST_VAR=v1\n"), std::string::npos);
  // The added newline lets the search also match HOME on the first line, without matching names
  // that merely end in HOME.
  EXPECT_EQ(("\n" + r.out).find("\nHOME="), std::string::npos);

  r = runProgram("/nonexistent/program", {});
  EXPECT_EQ(r.exitStatus, 127);
}
