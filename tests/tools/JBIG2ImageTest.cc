// JBIG2 images through pictorn: the three pages of the conformance sequence
// (tests/data/jbig2/annex-h.pdf, globals shared) come out as gray images
// whose black pixels are the reference decoder's, and the same page data
// drawn as an image mask gives its samples (0 = black) as they come.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Pbm.h"
#include "support/PdfBuilder.h"
#include "support/RunProgram.h"
#include "support/TempFile.h"

namespace {

std::string fixture(const std::string &name) {
  return std::string(TEST_DATA_DIR) + "/jbig2/" + name;
}

bool black(const Pbm &p, int x, int y) {
  return (p.rows[y * ((p.width + 7) / 8) + (x >> 3)] >> (7 - (x & 7))) & 1;
}

TEST(JBIG2Image, PictornWritesTheDecodedPages) {
  TempDir dir;
  RunOptions options;
  options.workDir = dir.path();
  options.env.push_back({"HOME", dir.path().c_str()});
  RunResult r = runProgram(PICTORN_PATH, {fixture("annex-h.pdf"), "img"}, options);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(dir.list(), (std::vector<std::string>{"img-000.ppm", "img-001.ppm", "img-002.ppm"}));
  for (int page = 1; page <= 3; ++page) {
    Pbm src = loadPbm(fixture("annex-h-" + std::to_string(page) + ".pbm"));
    std::string ppm = "P6\n" + std::to_string(src.width) + " " + std::to_string(src.height) +
                      "\n255\n";
    for (int y = 0; y < src.height; ++y) {
      for (int x = 0; x < src.width; ++x) {
        ppm += std::string(3, black(src, x, y) ? '\0' : '\xff');
      }
    }
    EXPECT_TRUE(readFile(dir.file("img-00" + std::to_string(page - 1) + ".ppm")) == ppm)
        << "page " << page;
  }
}

// The third page (37 x 8) alone, its globals and page segments taken out of
// annex-h.pdf's streams, as an image mask: 0 bits for black pixels, the
// bits after each row's end 0.
TEST(JBIG2Image, MaskSamplesComeAsDecoded) {
  std::string pdf = readFile(fixture("annex-h.pdf"));
  auto streamData = [&](int num) {
    size_t at = pdf.find("\n" + std::to_string(num) + " 0 obj\n");
    size_t start = pdf.find("stream\n", at) + 7;
    size_t end = pdf.find("\nendstream", start);
    return pdf.substr(start, end - start);
  };
  // Objects: 3 globals, then image, content and page per page.
  std::string globals = streamData(3), page3 = streamData(10);
  PdfBuilder b;
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 37 8] /Resources << /XObject << "
                 "/M 5 0 R >> >> /Contents 4 0 R >>");
  b.addStream(4, "", "q 37 0 0 8 0 0 cm /M Do Q");
  b.addStream(5, "/Type /XObject /Subtype /Image /Width 37 /Height 8 /ImageMask true /BitsPerComponent 1 "
                 "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 6 0 R >>",
              page3);
  b.addStream(6, "", globals);
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("in.pdf"), b.build()));
  RunOptions options;
  options.workDir = dir.path();
  options.env.push_back({"HOME", dir.path().c_str()});
  RunResult r = runProgram(PICTORN_PATH, {"in.pdf", "m"}, options);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  Pbm src = loadPbm(fixture("annex-h-3.pbm"));
  std::string rows;
  for (int y = 0; y < 8; ++y) {
    for (int bx = 0; bx < 5; ++bx) {
      int byte = 0;
      for (int i = 0; i < 8; ++i) {
        int x = bx * 8 + i;
        byte = byte << 1 | (x < 37 && !black(src, x, y));
      }
      rows += (char)byte;
    }
  }
  EXPECT_TRUE(readFile(dir.file("m-000.pbm")) == "P4\n37 8\n" + rows);
}

}  // namespace
