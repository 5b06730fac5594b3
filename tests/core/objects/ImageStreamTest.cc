/*
 * Checks how ImageStream turns packed bytes into one value per component, row by row. A helper
 * resets a stream over in-memory data and collects the components of a run of pixels; the table of
 * small cases and the wide-row test both compare its result with expected values. The last two
 * tests drive the stream directly, to watch the source position, the reset count and the
 * end-of-data state. In each test reset comes before the first read.
 */
#include "ImageStream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/MemStream.h"

using namespace std::string_literals;

namespace {

// Every component of the first nPixels pixels, in order.
std::vector<int> pixels(const std::string &data, int width, int comps, int bits, int nPixels) {
  MemStream src(data, 0);
  ImageStream img(&src, width, comps, bits);
  img.reset();
  std::vector<int> out;
  // Room for 32 components, so comps must not exceed that. getPixel must return true even past the
  // end of the data.
  Guchar pix[32];
  for (int i = 0; i < nPixels; ++i) {
    EXPECT_TRUE(img.getPixel(pix));
    out.insert(out.end(), pix, pix + comps);
  }
  return out;
}

struct ImgCase {
  const char *name;
  std::string data;
  int width, comps, bits, nPixels;
  std::vector<int> out;
};

// Rows are padded to whole bytes: three 4-bit samples take 12 bits, so 0x12 0x34 gives 1, 2, 3,
// the 4 is dropped and the next row starts at 0x56. The s suffix keeps a zero byte as data.
const ImgCase imgCases[] = {
    {"OneBit", "\xa0"s, 3, 1, 1, 3, {1, 0, 1}},
    {"OneBitRowsStartOnBytes", "\xa0\x40"s, 3, 1, 1, 6, {1, 0, 1, 0, 1, 0}},
    {"TwoBits", "\x1b\xc0"s, 5, 1, 2, 5, {0, 1, 2, 3, 3}},
    {"FourBitsThreeComponents", "\x12\x34\x56"s, 2, 3, 4, 2, {1, 2, 3, 4, 5, 6}},
    {"FourBitsOddRowPadsToByte", "\x12\x34\x56\x78"s, 3, 1, 4, 6, {1, 2, 3, 5, 6, 7}},
    {"EightBits", "\x01\xff\x80"s, 1, 3, 8, 1, {1, 255, 128}},
    {"SixteenBitsKeepHighByte", "\x12\x34\xab\xcd"s, 2, 1, 16, 2, {0x12, 0xab}},
    {"TwelveBitsKeepTopEightBits", "\x12\x34\x56"s, 2, 1, 12, 2, {0x12, 0x45}},
    {"PastTheEndReadsOnes", "\x00"s, 4, 1, 4, 8, {0, 0, 15, 15, 15, 15, 15, 15}},
    {"PastTheEndOneBit", ""s, 2, 1, 1, 2, {1, 1}},
    {"NoComponentsReadsNothing", "\x12"s, 2, 0, 8, 2, {}},
    {"BadBitsGiveOnes", "\x12"s, 2, 1, 0, 2, {255, 255}},
};

class ImageStreamTest : public testing::TestWithParam<ImgCase> {};

TEST_P(ImageStreamTest, Unpacks) {
  const ImgCase &c = GetParam();
  EXPECT_EQ(pixels(c.data, c.width, c.comps, c.bits, c.nPixels), c.out);
}

INSTANTIATE_TEST_SUITE_P(Table, ImageStreamTest, testing::ValuesIn(imgCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Rows wider than what is unpacked at once give the same samples.
TEST(ImageStream, VeryWideRowsUnpackLikeNarrowOnes) {
  const int width = 20003, rows = 3;
  std::mt19937 rng(7);
  for (int bits : {1, 2, 4, 8}) {
    SCOPED_TRACE(bits);
    // Rounds up to whole bytes: at 1 bit, 60009 bits take 7502 bytes, leaving 7 bits of padding.
    int rowBytes = (width * 3 * bits + 7) / 8;
    std::string data;
    for (int i = 0; i < rowBytes * rows; ++i) {
      data += (char)(rng() & 0xff);
    }
    std::vector<int> expected;
    for (int y = 0; y < rows; ++y) {
      for (long long k = 0; k < (long long)width * 3; ++k) {
        // Starts from the row's first byte, so padding is skipped: at 1 bit, row 1 begins at bit
        // 60016, not 60009.
        long long bit = (long long)y * rowBytes * 8 + k * bits;
        int v = 0;
        for (int j = 0; j < bits; ++j, ++bit) {
          v = (v << 1) | ((data[bit >> 3] >> (7 - (bit & 7))) & 1);
        }
        expected.push_back(v);
      }
    }
    EXPECT_EQ(pixels(data, width, 3, bits, width * rows), expected);
  }
}

TEST(ImageStream, SkipLineReadsOneRowOfBytesAndResetResetsTheSource) {
  MemStream src("\xff\x00\xf0\x12\x34"s, 0);
  ImageStream img(&src, 10, 1, 1);
  img.reset();
  EXPECT_EQ(src.getResetCount(), 1);
  img.skipLine();
  // Ten 1-bit pixels fill two bytes, so skipping a row moves from 0 to 2.
  EXPECT_EQ(src.getPos(), 2);
  Guchar pix[1];
  img.getPixel(pix);
  EXPECT_EQ(pix[0], 1);
  // One pixel fetches its whole row, 0xf0 0x12.
  EXPECT_EQ(src.getPos(), 4);
}

// atEnd is true only at the start of a row after the data, and from then
// on every pixel is the one that missing bytes give.
TEST(ImageStream, AtEndOnlyAtARowStartAfterTheData) {
  struct Row {
    const char *name;
    std::string data;
    int width, bits;
    int pixelsRead;
    bool atEnd;
  };
  for (const Row &r : {Row{"BeforeAnyData", "ab", 2, 8, 0, false}, Row{"MidRow", "abc", 2, 8, 1, false},
                       Row{"RowDoneMoreData", "abc", 2, 8, 2, false}, Row{"RowDoneNoData", "ab", 2, 8, 2, true},
                       Row{"EmptyData", "", 2, 8, 0, true}, Row{"PartRowThenEnd", "a", 2, 8, 2, true},
                       Row{"NoRowCanBeUnpacked", "abcd", 2, 0, 0, true},
                       Row{"OneBitRowsDone", "\x80", 8, 1, 8, true}}) {
    SCOPED_TRACE(r.name);
    MemStream src(r.data, 0);
    ImageStream img(&src, r.width, 1, r.bits);
    img.reset();
    Guchar pix[1];
    for (int i = 0; i < r.pixelsRead; ++i) {
      img.getPixel(pix);
    }
    EXPECT_EQ((bool)img.atEnd(), r.atEnd);
    if (r.atEnd) {
      img.getPixel(pix);
      Guchar first = pix[0];
      // Reads on through three full rows and into a fourth, so the value must also hold across row
      // starts.
      for (int i = 0; i < 3 * r.width; ++i) {
        img.getPixel(pix);
        EXPECT_EQ(pix[0], first);
      }
    }
  }
}

}  // namespace
