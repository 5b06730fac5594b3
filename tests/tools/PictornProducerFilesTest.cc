// The image tool on documents as today's producers write them (Pillow,
// img2pdf) and on a hand-written one with the colour spaces and functions
// they use: every file it writes against the expected one made from the
// source pixels (tests/data/images/make_modern_fixtures.py). Images decoded
// from JPEG data may differ from libjpeg's by 3 levels; all others are
// exact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempFile.h"

namespace {

struct Expected {
  std::string file;  // in tests/data/images, named <doc>-NNN.<ext>
  int tolerance;     // largest difference of a sample
};

struct ProducerCase {
  const char *name;
  const char *doc;
  bool dumpJPEG;
  std::vector<Expected> files;
  const char *err;
  bool sameCountAsMutool;  // as many images as "mutool extract" finds
};

const ProducerCase producerCases[] = {
    {"PillowCCITTIndexedJPEG", "pil-mixed", false,
     {{"pil-mixed-000.ppm", 0}, {"pil-mixed-001.ppm", 0}, {"pil-mixed-002.ppm", 3}},
     "Error: Indexed color space lookup table is short\n",
     true},
    {"Img2pdfSixteenBitICCProgressive", "img2pdf-modern", false,
     {{"img2pdf-modern-000.ppm", 0},
      {"img2pdf-modern-001.ppm", 0},
      {"img2pdf-modern-002.ppm", 3},
      {"img2pdf-modern-003.ppm", 3}},
     nullptr, true},
    {"HandWrittenColourSpaces", "colour-spaces", false,
     {{"colour-spaces-000.ppm", 0},
      {"colour-spaces-001.ppm", 0},
      {"colour-spaces-002.ppm", 0},
      {"colour-spaces-003.ppm", 0},
      {"colour-spaces-004.pbm", 0},
      {"colour-spaces-005.ppm", 3}},
     "Error: Image 'img-006.jp2' is JPEG 2000 data, which is written only with -j\n", false},
    // With -j: the inline JPEG ends at its EOI, not at the " EI " of its
    // comment, and the JPX data is copied.
    {"HandWrittenColourSpacesDumpJPEG", "colour-spaces", true,
     {{"colour-spaces-000.ppm", 0},
      {"colour-spaces-001.ppm", 0},
      {"colour-spaces-002.ppm", 0},
      {"colour-spaces-003.ppm", 0},
      {"colour-spaces-004.pbm", 0},
      {"colour-spaces-005.jpg", 0},
      {"colour-spaces-006.jp2", 0}},
     "", false},
};

class PictornProducerFiles : public testing::TestWithParam<ProducerCase> {};

TEST_P(PictornProducerFiles, WritesTheSourceImages) {
  const ProducerCase &c = GetParam();
  std::string data = std::string(TEST_DATA_DIR) + "/images/";
  TempDir dir;
  RunOptions options;
  options.workDir = dir.path();
  options.env.push_back({"HOME", dir.path().c_str()});
  std::vector<std::string> args;
  if (c.dumpJPEG) {
    args.push_back("-j");
  }
  args.push_back(data + c.doc + ".pdf");
  args.push_back("img");
  RunResult r = runProgram(PICTORN_PATH, args, options);
  EXPECT_EQ(r.exitStatus, 0);
  if (c.err) {
    EXPECT_EQ(r.err, c.err);
  }
  std::vector<std::string> names;
  for (const Expected &e : c.files) {
    std::string out = "img" + e.file.substr(e.file.size() - 8);  // "-NNN.ext"
    names.push_back(out);
    bool ok1 = false, ok2 = false;
    std::string ours = readFile(dir.file(out), &ok1);
    std::string theirs = readFile(data + e.file, &ok2);
    ASSERT_TRUE(ok1 && ok2) << out;
    ASSERT_EQ(ours.size(), theirs.size()) << out;
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      int d = std::abs((ours[i] & 0xff) - (theirs[i] & 0xff));
      worst = d > worst ? d : worst;
    }
    EXPECT_LE(worst, e.tolerance) << out;
  }
  EXPECT_EQ(dir.list(), names);
  if (c.sameCountAsMutool) {
    EXPECT_EQ(std::to_string(c.files.size()) + "\n", readFile(data + c.doc + ".count"));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PictornProducerFiles, testing::ValuesIn(producerCases),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace
