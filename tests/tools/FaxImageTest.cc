// Fax-coded images through both tools: pictorn writes the decoded rows of a
// CCITTFaxDecode XObject and of an inline image mask; scrivlet steps over
// the inline image's data and finds the text after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Pbm.h"
#include "support/PdfBuilder.h"
#include "support/RunProgram.h"
#include "support/TempFile.h"

namespace {

std::string fixture(const char *name) { return std::string(TEST_DATA_DIR) + "/ccitt/" + name; }

// The document: the G4 fixture odd-g4.bin (203 x 40) as a gray image
// XObject and, with /BlackIs1 true, as an inline image mask, then a line
// of text.
std::string faxDocument(const std::string &g4) {
  PdfBuilder b;
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  b.addObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  b.addObject(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                 "/F1 3 0 R >> /XObject << /I0 6 0 R >> >> /Contents 5 0 R >>");
  b.addStream(5, "",
              "q 203 0 0 40 0 0 cm /I0 Do Q\n"
              "q 203 0 0 40 0 100 cm BI /W 203 /H 40 /IM true /BPC 1 /F /CCF /DP << /K -1 /Columns 203 "
              "/BlackIs1 true >> ID " + g4 + " EI Q\n"
              "BT /F1 12 Tf 72 300 Td (after the fax) Tj ET\n");
  b.addStream(6, "/Type /XObject /Subtype /Image /Width 203 /Height 40 /ColorSpace /DeviceGray "
                 "/BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 203 >>",
              g4);
  return b.build();
}

TEST(FaxImage, PictornWritesDecodedRows) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("in.pdf"), faxDocument(readFile(fixture("odd-g4.bin")))));
  Pbm src = loadPbm(fixture("odd.pbm"));
  ASSERT_EQ(src.width, 203);
  RunOptions options;
  options.workDir = dir.path();
  options.env.push_back({"HOME", dir.path().c_str()});
  RunResult r = runProgram(PICTORN_PATH, {"in.pdf", "img"}, options);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(dir.list(), (std::vector<std::string>{"img-000.ppm", "img-001.pbm", "in.pdf"}));

  // Gray: a black pixel is 0, a white one 255.
  std::string ppm = "P6\n203 40\n255\n";
  int rowBytes = (src.width + 7) / 8;
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < src.width; ++x) {
      bool isBlack = (src.rows[y * rowBytes + (x >> 3)] >> (7 - (x & 7))) & 1;
      ppm += std::string(3, isBlack ? '\0' : '\xff');
    }
  }
  EXPECT_TRUE(readFile(dir.file("img-000.ppm")) == ppm);

  // The mask as its samples come: with /BlackIs1 true a 1 bit is black,
  // and the bits after each row's end are 1.
  std::string rows = src.rows;
  for (int y = 0; y < src.height; ++y) {
    rows[y * rowBytes + rowBytes - 1] |= (1 << (rowBytes * 8 - src.width)) - 1;
  }
  EXPECT_TRUE(readFile(dir.file("img-001.pbm")) == "P4\n203 40\n" + rows);
}

TEST(FaxImage, ScrivletStepsOverInlineFaxData) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("in.pdf"), faxDocument(readFile(fixture("odd-g4.bin")))));
  RunOptions options;
  options.workDir = dir.path();
  options.env.push_back({"HOME", dir.path().c_str()});
  RunResult r = runProgram(SCRIVLET_PATH, {"in.pdf", "-"}, options);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.substr(0, 14), "after the fax\n");
}

}  // namespace
