/*
 * Checks the decoder that undoes PNG and TIFF row prediction, by feeding it bytes from memory and
 * comparing what comes out. A table gives raw and decoded bytes worked out by hand, a round trip
 * filters random rows with its own encoder, and a sweep over row shapes and cut-off points
 * compares bytes and source positions with a byte-at-a-time model. The source stream is made and
 * reset before the predictor is put on it, and outlives it. Refused parameters must give an empty
 * stream and a single message.
 */
#include "StreamPredictor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/ErrorCapture.h"
#include "support/MemStream.h"
#include "support/PredictorModel.h"

using namespace std::string_literals;

namespace {

// A decoder stand-in: its raw bytes are its data.
class RawStream : public MemStream {
public:
  explicit RawStream(std::string data) : MemStream(std::move(data), 0) {}
  // A plain MemStream answers getRawChar() with an internal error and EOF, so this override is
  // what lets raw bytes through.
  int getRawChar() override { return getChar(); }
};

// Output stops at 1 MiB, so a decoder that fails to reach EOF makes the comparison fail instead of
// hanging the test.
std::string predict(const std::string &raw, int predictor, int width, int comps, int bits) {
  RawStream src(raw);
  src.reset();
  StreamPredictor pred(&src, predictor, width, comps, bits);
  std::string out;
  int c;
  while (out.size() < (1u << 20) && (c = pred.getChar()) != EOF) {
    out += (char)c;
  }
  return out;
}

struct PredCase {
  const char *name;
  int predictor, width, comps, bits;
  std::string raw, out;
};

// The s suffix keeps the zero bytes inside the literals; without it a string would end at its
// first \x00. PngAverage, row 2: (0 + 10) / 2 + 1 = 6, then (6 + 20) / 2 + 1 = 14. TiffTwoBit:
// 0x55 holds the differences 1 1 1 1, which add up to 1 2 3 0 modulo 4, or 0x6c. TiffSixteenBit:
// 0x01ff + 0x0002 = 0x0201, so the carry must cross the byte boundary.
const PredCase predCases[] = {
    {"PngNone", 10, 3, 1, 8, "\x00\x01\x02\x03"s, "\x01\x02\x03"s},
    {"PngSub", 15, 3, 1, 8, "\x01\x0a\x05\x05"s, "\x0a\x0f\x14"s},
    {"PngUpAfterRow", 12, 3, 1, 8, "\x00\x01\x02\x03\x02\x01\x01\x01"s,
     "\x01\x02\x03\x02\x03\x04"s},
    {"PngUpOnFirstRowAddsZero", 12, 2, 1, 8, "\x02\x07\x08"s, "\x07\x08"s},
    {"PngAverage", 13, 2, 1, 8, "\x00\x0a\x14\x03\x01\x01"s, "\x0a\x14\x06\x0e"s},
    {"PngAverageSumsWithoutOverflow", 13, 2, 1, 8, "\x00\xff\xff\x03\x80\x00"s,
     "\xff\xff\xff\xff"s},
    // Paeth: row 1 = 10 20, row 2 raw 1 1: first byte left 0 up 10 upleft 0
    // -> up; second byte left 11 up 20 upleft 10 -> p 21, pa 10 pb 1 pc 11 -> up.
    {"PngPaeth", 14, 2, 1, 8, "\x00\x0a\x14\x04\x01\x01"s, "\x0a\x14\x0b\x15"s},
    {"PngSubWrapsModulo256", 10, 2, 1, 8, "\x01\xf0\x20"s, "\xf0\x10"s},
    {"PngUnknownTagIsNone", 10, 2, 1, 8, "\x07\x05\x06"s, "\x05\x06"s},
    {"PngSubUsesWholePixelLeft", 11, 2, 3, 8, "\x01\x01\x02\x03\x01\x01\x01"s,
     "\x01\x02\x03\x02\x03\x04"s},
    {"PngSubOnPackedBitsUsesOneByte", 10, 16, 1, 1, "\x01\x01\x01"s, "\x01\x02"s},
    {"PngTagOnlyRowIsDeliveredFromPreviousRow", 12, 2, 1, 8, "\x00\x05\x06\x02"s,
     "\x05\x06\x05\x06"s},
    {"CutRowKeepsPreviousRowBytes", 12, 3, 1, 8, "\x00\x01\x02\x03\x00\x09"s,
     "\x01\x02\x03\x09\x02\x03"s},
    {"TiffEightBit", 2, 3, 1, 8, "\x0a\x01\x01"s, "\x0a\x0b\x0c"s},
    {"TiffEightBitPerComponent", 2, 2, 3, 8, "\x01\x02\x03\x01\x01\x01"s,
     "\x01\x02\x03\x02\x03\x04"s},
    {"TiffFourBitWrapsModulo16", 2, 4, 1, 4, "\xf1\x23"s, "\xf0\x25"s},
    {"TiffTwoBit", 2, 4, 1, 2, "\x55"s, "\x6c"s},
    {"TiffOneBit", 2, 8, 1, 1, "\xc1"s, "\x81"s},
    {"TiffSixteenBit", 2, 2, 1, 16, "\x01\xff\x00\x02"s, "\x01\xff\x02\x01"s},
    {"TiffRowsAreIndependent", 2, 2, 1, 8, "\x01\x01\x05\x01"s, "\x01\x02\x05\x06"s},
    {"TiffCutRow", 2, 3, 1, 8, "\x01\x01"s, "\x01\x02\x02"s},
    {"OtherPredictorPassesBytes", 3, 2, 1, 8, "\x01\x02\x03"s, "\x01\x02\x03\x02"s},
    {"EmptyData", 12, 3, 1, 8, "", ""},
};

class StreamPredictorTest : public testing::TestWithParam<PredCase> {};

TEST_P(StreamPredictorTest, Decodes) {
  const PredCase &c = GetParam();
  EXPECT_EQ(predict(c.raw, c.predictor, c.width, c.comps, c.bits), c.out);
}

// The case name becomes part of the test name, so it must be unique in the table and free of
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, StreamPredictorTest, testing::ValuesIn(predCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Rows made by filtering random data (methods chosen per row) decode back.
TEST(StreamPredictor, PngRowsOfEveryMethodRoundTrip) {
  const int width = 37, comps = 3, rows = 40, bp = 3, len = width * comps;
  std::mt19937 rng(3);
  std::vector<std::vector<int>> img(rows, std::vector<int>(len));
  std::string raw, plain;
  for (int y = 0; y < rows; ++y) {
    int method = y % 5;
    raw += (char)method;
    for (int i = 0; i < len; ++i) {
      // At most 39 + 199 = 238, so a sample fits in a byte and img holds the same value as plain.
      img[y][i] = (int)(rng() % 40) + (y * 3 + i) % 200;
      plain += (char)img[y][i];
    }
    for (int i = 0; i < len; ++i) {
      int a = i >= bp ? img[y][i - bp] : 0;
      int b = y > 0 ? img[y - 1][i] : 0;
      int c = (i >= bp && y > 0) ? img[y - 1][i - bp] : 0;
      // Ties go to left, then up, then upper left; a decoder with another order would rebuild
      // different bytes.
      int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
      int paeth = (pa <= pb && pa <= pc) ? a : (pb <= pc) ? b : c;
      int pred[5] = {0, a, b, (a + b) / 2, paeth};
      // The mask wraps negative differences: 10 predicted as 20 is stored as 246, and 246 + 20
      // gives 10 again modulo 256.
      raw += (char)((img[y][i] - pred[method]) & 0xff);
    }
  }
  EXPECT_EQ(predict(raw, 15, width, comps, 8), plain);
}

// Rows of every PNG tag and of the TIFF predictor at every sample size,
// the data ending at every kind of place (after a tag, inside a row, on a
// row's end): the same bytes as the oracle, and the source read exactly as
// far at every byte.
TEST(StreamPredictor, RowAtATimeReadsAndDecodesAsByteAtATime) {
  struct Shape {
    int predictor, width, comps, bits;
  };
  const Shape shapes[] = {{15, 13, 3, 8}, {10, 29, 1, 8},  {11, 17, 1, 1}, {12, 9, 2, 16},
                          {13, 21, 1, 4}, {14, 7, 4, 8},   {2, 13, 3, 8},  {2, 29, 1, 1},
                          {2, 19, 1, 2},  {2, 11, 3, 4},   {2, 7, 2, 16},  {2, 5, 1, 8},
                          {3, 6, 1, 8}};
  std::mt19937 rng(11);
  for (const Shape &sh : shapes) {
    // Bits are rounded up to whole bytes, plus one for the PNG tag: 17 one-bit samples take 3
    // bytes, so 4 with the tag.
    int rowBytes = (sh.width * sh.comps * sh.bits + 7) / 8 + (sh.predictor >= 10 ? 1 : 0);
    // At -1 the six rows stay whole. Otherwise five rows are followed by cut bytes of the sixth: 0
    // ends on a row's end, and 1 ends just after the tag in a PNG shape.
    for (int cut = -1; cut <= rowBytes; ++cut) {
      std::string raw;
      for (int i = 0; i < rowBytes * 6; ++i) {
        // Tags run from 0 to 6, so the unknown tags 5 and 6 are covered along with the five PNG
        // methods.
        raw += (char)(i % rowBytes == 0 && sh.predictor >= 10 ? rng() % 7 : rng() & 0xff);
      }
      if (cut >= 0) {
        raw.resize(rowBytes * 5 + cut);
      }
      SCOPED_TRACE(testing::Message() << sh.predictor << " " << sh.width << "x" << sh.comps
                                      << "x" << sh.bits << " cut " << cut);
      RawStream src(raw);
      src.reset();
      StreamPredictor pred(&src, sh.predictor, sh.width, sh.comps, sh.bits);
      std::vector<std::pair<int, int>> got;
      int c;
      while ((c = pred.getChar()) != EOF) {
        got.push_back({c, src.getPos()});
      }
      // EOF must hold when asked for again, not turn into leftover row bytes.
      EXPECT_EQ(pred.getChar(), EOF);
      EXPECT_EQ(got, predictBytewise(raw, sh.predictor, sh.width, sh.comps, sh.bits));
    }
  }
}

TEST(StreamPredictor, LookCharDoesNotAdvanceAndResetStartsAfresh) {
  // Two rows with the Up tag: 1 2 on top of zeros gives 1 2, then 1 1 on top of that gives 2 3.
  RawStream src("\x02\x01\x02\x02\x01\x01"s);
  src.reset();
  StreamPredictor pred(&src, 12, 2, 1, 8);
  EXPECT_EQ(pred.lookChar(), 1);
  EXPECT_EQ(pred.getChar(), 1);
  EXPECT_EQ(pred.getChar(), 2);
  EXPECT_EQ(pred.lookChar(), 2);  // row 2: up from 1 2
  src.reset();
  pred.reset();  // the previous row is zero again
  EXPECT_EQ(pred.getChar(), 1);
}

struct BadParams {
  const char *name;
  int width, comps, bits;
};

// The two huge cases overflow a 32-bit product of width, components and bits. RowOver16MiB does
// not: 4194304 pixels of 4 bytes are 16777216 bytes, so it takes a size limit to refuse it.
const BadParams badParams[] = {
    {"ZeroColumns", 0, 1, 8},      {"NegativeColors", 10, -1, 8},
    {"ZeroBits", 10, 1, 0},        {"HugeColumns", 0x7fffffff, 4, 16},
    {"HugeColors", 8, 0x7fffffff, 8}, {"RowOver16MiB", 1 << 22, 4, 8},
};

class StreamPredictorBadTest : public testing::TestWithParam<BadParams> {};

TEST_P(StreamPredictorBadTest, IsRefusedAndReadsEmpty) {
  const BadParams &c = GetParam();
  ErrorCapture cap;
  // The source has bytes to give, so the EOF below comes from the refusal and not from empty
  // input.
  RawStream src("\x00\x01\x02\x03"s);
  src.reset();
  StreamPredictor pred(&src, 12, c.width, c.comps, c.bits);
  EXPECT_EQ(pred.getChar(), EOF);
  EXPECT_EQ(pred.lookChar(), EOF);
  pred.reset();
  EXPECT_EQ(pred.getChar(), EOF);
  // The capture covers the predictor's whole life, so one line also means that reading and
  // resetting do not repeat the message.
  EXPECT_EQ(cap.lines(), std::vector<std::string>{"Error (0): Bad predictor parameters"});
}

INSTANTIATE_TEST_SUITE_P(Table, StreamPredictorBadTest, testing::ValuesIn(badParams),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace
