// What a script sees when a run fails: the exit status (2: the PDF file
// cannot be opened or read, 3: output cannot be created or written, 1: the
// usage listing) and the one message with its reason. Each row runs in a
// fresh working directory, once as given and once with -q, which must leave
// the status as it is and the error stream empty.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/ErrorCapture.h"
#include "support/PdfBuilder.h"
#include "support/RunProgram.h"
#include "support/TempFile.h"

namespace {

using Lines = std::vector<std::string>;

enum Tool { scrivlet, pictorn };

// What the working directory holds before the run.
enum Setup {
  nothing,
  pagesPdf,     // in.pdf: tests/data/text/pages.pdf (three pages of text)
  imagesPdf,    // in.pdf: tests/data/images/images.pdf
  directory,    // dir/: an empty directory
  notAPdf,      // in.pdf: a line of text
  encrypted,    // in.pdf: a document with an Encrypt entry
};

struct FailureCase {
  const char *name;
  Tool tool;
  Setup setup;
  Lines args;
  int exitStatus;
  // The error stream's lines; {"*"}: any, but not none (messages that
  // other parts of the system word).
  Lines errors;
  // Also run with -q (not for the usage listing, which -q does not hide).
  bool quietToo = true;
  // Standard input: the setup's in.pdf is fed to it.
  bool pdfOnStdin = false;
  long long fileSizeLimit = -1;
  std::string stdoutPath = "";
  // Files in the working directory afterwards, besides the setup's.
  Lines created = {};
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

const char *const noSuchFile = "No such file or directory";

const FailureCase failureCases[] = {
    // The PDF file cannot be opened or read: status 2, no output.
    {"ScrivletMissingFile", scrivlet, nothing, {"missing.pdf"}, 2,
     {std::string("Error: Couldn't open file 'missing.pdf': ") + noSuchFile}},
    {"PictornMissingFile", pictorn, nothing, {"missing.pdf", "img"}, 2,
     {std::string("Error: Couldn't open file 'missing.pdf': ") + noSuchFile}},
    {"ScrivletDirectory", scrivlet, directory, {"dir"}, 2,
     {"Error: Couldn't open file 'dir': Is a directory"}},
    {"PictornDirectory", pictorn, directory, {"dir", "img"}, 2,
     {"Error: Couldn't open file 'dir': Is a directory"}},
    {"ScrivletNotAPdf", scrivlet, notAPdf, {"in.pdf"}, 2,
     {"Error: May not be a PDF file (continuing anyway)",
      "Error (0): PDF file is damaged - attempting to reconstruct xref table...",
      "Error: Couldn't find trailer dictionary", "Error: Couldn't read xref table"}},
    {"PictornNotAPdf", pictorn, notAPdf, {"in.pdf", "img"}, 2,
     {"Error: May not be a PDF file (continuing anyway)",
      "Error (0): PDF file is damaged - attempting to reconstruct xref table...",
      "Error: Couldn't find trailer dictionary", "Error: Couldn't read xref table"}},
    {"ScrivletEncrypted", scrivlet, encrypted, {"in.pdf"}, 2, {"*"}},
    {"PictornEncrypted", pictorn, encrypted, {"in.pdf", "img"}, 2, {"*"}},
    {"ScrivletNotAPdfOnStdin", scrivlet, notAPdf, {"-"}, 2,
     {"Error: May not be a PDF file (continuing anyway)",
      "Error (0): PDF file is damaged - attempting to reconstruct xref table...",
      "Error: Couldn't find trailer dictionary", "Error: Couldn't read xref table"},
     true, true},
    // Output cannot be created or written: status 3.
    {"ScrivletTextFileNotCreated", scrivlet, pagesPdf, {"in.pdf", "nodir/out.txt"}, 3,
     {std::string("Error: Couldn't open text file 'nodir/out.txt': ") + noSuchFile}},
    {"ScrivletTextFileIsDirectory", scrivlet, pagesPdf, {"in.pdf", "dir"}, 3,
     {"Error: Couldn't open text file 'dir': Is a directory"}},
    {"ScrivletTextFileOnFullDevice", scrivlet, pagesPdf, {"in.pdf", "/dev/full"}, 3,
     {"Error: Couldn't write text file '/dev/full': No space left on device"}},
    {"ScrivletStandardOutputOnFullDevice", scrivlet, pagesPdf, {"in.pdf", "-"}, 3,
     {"Error: Couldn't write text file '-': No space left on device"}, true, false, -1,
     "/dev/full"},
    {"ScrivletTextFileOverSizeLimit", scrivlet, pagesPdf, {"in.pdf", "out.txt"}, 3,
     {"Error: Couldn't write text file 'out.txt': File too large"}, true, false, 10, "",
     {"out.txt"}},
    {"PictornFolderMissing", pictorn, imagesPdf, {"-l", "1", "in.pdf", "nodir/img"}, 3,
     {std::string("Error: Couldn't open image file 'nodir/img-000.ppm': ") + noSuchFile,
      std::string("Error: Couldn't open image file 'nodir/img-001.ppm': ") + noSuchFile,
      std::string("Error: Couldn't open image file 'nodir/img-002.pbm': ") + noSuchFile,
      // The inline mask that is not written is not read either.
      "Error: Internal: got 'EI' operator"}},
    // The 71-byte file passes the limit; the images before and after it are
    // written whole.
    {"PictornImageOverSizeLimit", pictorn, imagesPdf, {"-l", "1", "in.pdf", "img"}, 3,
     {"Error: Couldn't write image file 'img-001.ppm': File too large"}, true, false, 60, "",
     {"img-000.ppm", "img-001.ppm", "img-002.pbm"}},
    // Bad command lines: the usage listing, status 1.
    {"ScrivletPageNumberBeyondInt", scrivlet, pagesPdf, {"-f", "4294967298", "in.pdf"}, 1,
     {"*"}, false},
    {"PictornPageNumberBeyondInt", pictorn, imagesPdf, {"-l", "-2147483649", "in.pdf", "img"}, 1,
     {"*"}, false},
};

std::string toolPath(Tool t) { return t == scrivlet ? SCRIVLET_PATH : PICTORN_PATH; }

std::string dataFile(const std::string &name) {
  return readFile(std::string(TEST_DATA_DIR) + "/" + name);
}

// Fills dir as setup says; returns what in.pdf holds ("" if none).
std::string prepare(const TempDir &dir, Setup setup) {
  std::string pdf;
  switch (setup) {
  case nothing:
    break;
  case pagesPdf:
    pdf = dataFile("text/pages.pdf");
    break;
  case imagesPdf:
    pdf = dataFile("images/images.pdf");
    break;
  case directory:
    mkdir(dir.file("dir").c_str(), 0755);
    break;
  case notAPdf:
    pdf = "just a line of text\n";
    break;
  case encrypted: {
    PdfBuilder b = PdfBuilder::simpleDocument({"BT /F1 12 Tf (x) Tj ET"});
    b.addObject(6, "<< /Filter /Standard /V 1 /R 2 /O (x) /U (y) /P -4 >>")
        .setTrailerExtra("/Encrypt 6 0 R");
    pdf = b.build();
    break;
  }
  }
  if (!pdf.empty()) {
    EXPECT_TRUE(writeFile(dir.file("in.pdf"), pdf));
  }
  return pdf;
}

class ExitStatusTest : public testing::TestWithParam<FailureCase> {};

TEST_P(ExitStatusTest, StatusAndMessages) {
  const FailureCase &c = GetParam();
  for (bool quiet : {false, true}) {
    if (quiet && !c.quietToo) {
      continue;
    }
    SCOPED_TRACE(quiet ? "with -q" : "without -q");
    TempDir work;
    std::string pdf = prepare(work, c.setup);
    // A text-file argument "dir" needs the directory too.
    for (const std::string &a : c.args) {
      if (a == "dir") {
        mkdir(work.file("dir").c_str(), 0755);
      }
    }
    Lines before = work.list();
    Lines args = c.args;
    if (quiet) {
      args.insert(args.begin(), "-q");
    }
    RunOptions opts;
    opts.workDir = work.path();
    opts.env = {{"HOME", work.path().c_str()}};
    opts.timeoutSeconds = 20;
    opts.fileSizeLimit = c.fileSizeLimit;
    opts.stdoutPath = c.stdoutPath;
    if (c.pdfOnStdin) {
      opts.stdinData = pdf;
    }
    RunResult r = runProgram(toolPath(c.tool), args, opts);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, c.exitStatus);
    if (quiet) {
      EXPECT_EQ(r.err, "");
    } else if (c.errors == Lines{"*"}) {
      EXPECT_NE(r.err, "");
    } else {
      EXPECT_EQ(splitLines(r.err), c.errors);
    }
    Lines expected = before;
    expected.insert(expected.end(), c.created.begin(), c.created.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(work.list(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ExitStatusTest, testing::ValuesIn(failureCases),
                         [](const auto &i) { return std::string(i.param.name); });

// "-" as the PDF file reads the document from the standard input stream.
TEST(ExitStatus, DocumentReadFromStandardInput) {
  TempDir work;
  RunOptions opts;
  opts.workDir = work.path();
  opts.env = {{"HOME", work.path().c_str()}};
  opts.stdinData = dataFile("text/pages.pdf");
  // The text goes to the standard output stream: "-" has no ".txt" name.
  RunResult r = runProgram(SCRIVLET_PATH, {"-"}, opts);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, dataFile("text/pages.txt"));
  EXPECT_TRUE(work.list().empty());

  r = runProgram(SCRIVLET_PATH, {"-", "out.txt"}, opts);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(readFile(work.file("out.txt")), dataFile("text/pages.txt"));

  opts.stdinData = dataFile("images/images.pdf");
  r = runProgram(PICTORN_PATH, {"-l", "1", "-", "img"}, opts);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(work.file("img-001.ppm")), dataFile("images/rgb-predictor.ppm"));
}

struct LongOptionCase {
  const char *name;
  Tool tool;
  Lines args;
  int exitStatus;
  std::string out;
  const char *errGolden;  // in tests/data; null: empty
};

void PrintTo(const LongOptionCase &c, std::ostream *os) { *os << c.name; }

const LongOptionCase longOptionCases[] = {
    {"ScrivletVersion", scrivlet, {"--version"}, 0, "scrivlet version 0.90\n", nullptr},
    {"PictornVersion", pictorn, {"--version", "x.pdf", "img"}, 0, "pictorn version 0.90\n", nullptr},
    {"ScrivletHelp", scrivlet, {"--help"}, 1, "", "tools/scrivlet-usage.err"},
    {"PictornHelp", pictorn, {"--help", "x.pdf", "img"}, 1, "", "tools/pictorn-usage.err"},
    // After "--" they are file names like any other.
    {"ScrivletVersionAfterDoubleDash", scrivlet, {"-q", "--", "--version"}, 2, "", nullptr},
};

class LongOptionTest : public testing::TestWithParam<LongOptionCase> {};

TEST_P(LongOptionTest, AsMostProgramsKnowThem) {
  const LongOptionCase &c = GetParam();
  TempDir work;
  RunOptions opts;
  opts.workDir = work.path();
  opts.env = {{"HOME", work.path().c_str()}};
  RunResult r = runProgram(toolPath(c.tool), c.args, opts);
  EXPECT_EQ(r.exitStatus, c.exitStatus);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.errGolden ? dataFile(c.errGolden) : "");
}

INSTANTIATE_TEST_SUITE_P(Table, LongOptionTest, testing::ValuesIn(longOptionCases),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace
