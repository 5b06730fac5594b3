// The image tool opens its document and clamps the page range. A document
// that cannot be opened gives its messages and exit status 2; a document
// without images writes no file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/PdfBuilder.h"
#include "support/RunProgram.h"
#include "support/TempFile.h"

namespace {

// Relative names in args resolve inside dir, so dir.list() shows what the run wrote. HOME points
// there too, which keeps a configuration file in the user's own home directory from changing the
// result.
RunResult runPictorn(const TempDir &dir, const std::vector<std::string> &args) {
  RunOptions options;
  options.workDir = dir.path();
  options.env.push_back({"HOME", dir.path().c_str()});
  return runProgram(PICTORN_PATH, args, options);
}

TEST(PictornDocument, MissingDocument) {
  TempDir dir;
  RunResult r = runPictorn(dir, {"missing.pdf", "img"});
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.err, "Error: Couldn't open file 'missing.pdf': No such file or directory\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(dir.list().empty());
}

TEST(PictornDocument, UnreadableCatalog) {
  TempDir dir;
  PdfBuilder b;
  // The catalog has no /Pages entry, so looking it up gives null. Rebuilding the xref table cannot
  // supply the entry, which is why the same message comes once before and once after the attempt.
  b.addObject(1, "<< /Type /Catalog >>");
  ASSERT_TRUE(b.writeTo(dir.file("in.pdf")));
  RunResult r = runPictorn(dir, {"in.pdf", "img"});
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.err,
            "Error: Top-level pages object is wrong type (null)\n"
            "Error (0): PDF file is damaged - attempting to reconstruct xref table...\n"
            "Error: Top-level pages object is wrong type (null)\n"
            "Error: Couldn't read page catalog\n");
}

TEST(PictornDocument, PageRangeBeyondTheDocument) {
  TempDir dir;
  // Two pages, one with a stroked line and one empty: neither draws an image, so after a run over
  // both, in.pdf is still the only file.
  ASSERT_TRUE(PdfBuilder::simpleDocument({"0 0 m 1 1 l S", ""}).writeTo(dir.file("in.pdf")));
  // Both ends lie outside the document's pages 1 to 2, yet this is neither an error nor worth a
  // message.
  RunResult r = runPictorn(dir, {"-f", "0", "-l", "99", "in.pdf", "img"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"in.pdf"});
}

}  // namespace
