#include "PredictorStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "FlateStream.h"
#include "GString.h"
#include "LZWStream.h"
#include "support/ErrorCapture.h"
#include "support/LzwEncoder.h"
#include "support/MemStream.h"
#include "support/PdfObjects.h"
#include "support/PredictorModel.h"

using namespace std::string_literals;

namespace {

// ---- Rows against the model ----

// Tags of PNG rows: one method for every row, or a different one per row.
enum Tags { tagNone, tagSub, tagUp, tagAverage, tagPaeth, tagsMixed, tagsAnyByte };

struct ShapeCase {
  const char *name;
  int predictor, columns, colors, bits;
  Tags tags;
  int rows;
  int lastRowBytes;  // bytes of a further, short row (tag included); 0: none
};

const ShapeCase shapeCases[] = {
    {"Png10None", 10, 7, 1, 8, tagNone, 6, 0},
    {"Png11Sub", 11, 9, 3, 8, tagSub, 6, 0},
    {"Png12Up", 12, 5, 1, 8, tagUp, 6, 0},
    {"Png13Average", 13, 6, 2, 8, tagAverage, 6, 0},
    {"Png14Paeth", 14, 8, 4, 8, tagPaeth, 6, 0},
    {"Png15MethodPerRow", 15, 13, 3, 8, tagsMixed, 12, 0},
    {"PngTagsAboveFourAreNone", 12, 4, 1, 8, tagsAnyByte, 12, 0},
    {"PngRowsOfAnyTagUnderEveryPredictor", 10, 6, 3, 8, tagsMixed, 12, 0},
    {"PngOneBit", 11, 17, 1, 1, tagsMixed, 10, 0},
    {"PngTwoBit", 12, 11, 1, 2, tagsMixed, 10, 0},
    {"PngFourBitRgb", 14, 9, 3, 4, tagsMixed, 10, 0},
    {"PngSixteenBitRgb", 15, 5, 3, 16, tagsMixed, 10, 0},
    {"TiffOneBit", 2, 29, 1, 1, tagNone, 6, 0},
    {"TiffTwoBit", 2, 19, 1, 2, tagNone, 6, 0},
    {"TiffFourBitRgb", 2, 11, 3, 4, tagNone, 6, 0},
    {"TiffEightBitCmyk", 2, 7, 4, 8, tagNone, 6, 0},
    {"TiffSixteenBitTwoColors", 2, 5, 2, 16, tagNone, 6, 0},
    {"OneColumn", 12, 1, 1, 8, tagsMixed, 20, 0},
    {"RowsLongerThanAnyBuffer", 15, 3000, 3, 8, tagsMixed, 4, 0},
    {"PngShortLastRow", 12, 7, 3, 8, tagsMixed, 5, 9},
    {"PngLastRowOnlyItsTag", 12, 7, 1, 8, tagsMixed, 5, 1},
    {"TiffShortLastRow", 2, 7, 3, 8, tagNone, 5, 5},
    {"OtherPredictorPassesRows", 3, 6, 1, 8, tagNone, 4, 4},
    {"PredictorZeroPassesRows", 0, 4, 1, 8, tagNone, 4, 3},
    {"NoData", 12, 3, 1, 8, tagNone, 0, 0},
};

std::string rowsOf(const ShapeCase &c, unsigned seed) {
  std::mt19937 rng(seed);
  const int rowBytes = (c.columns * c.colors * c.bits + 7) / 8 + (c.predictor >= 10 ? 1 : 0);
  std::string s;
  for (int i = 0; i < rowBytes * c.rows + c.lastRowBytes; ++i) {
    int b = rng() & 0xff;
    if (c.predictor >= 10 && i % rowBytes == 0) {
      b = c.tags == tagsMixed ? (int)(rng() % 5) : c.tags == tagsAnyByte ? b : (int)c.tags;
    }
    s += (char)b;
  }
  return s;
}

void PrintTo(const ShapeCase &c, std::ostream *os) { *os << c.name; }

class PredictorStreamShapes : public testing::TestWithParam<ShapeCase> {};

// Bytes and source positions as the model gives them, whatever mix of
// getChar(), lookChar() and read() takes them; reset starts afresh.
TEST_P(PredictorStreamShapes, ReadsAsTheModel) {
  const ShapeCase &c = GetParam();
  const std::string raw = rowsOf(c, c.columns);
  const auto model = predictBytewise(raw, c.predictor, c.columns, c.colors, c.bits);
  ErrorCapture errors;
  MemStream *src = new MemStream(raw);
  PredictorStream str(src, c.predictor, c.columns, c.colors, c.bits);
  std::mt19937 rng(7);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    str.reset();
    size_t next = 0;  // model index of the next byte
    int eofs = 0;
    while (eofs < 3) {
      unsigned op = rng() % 4;
      int at = -1;  // the model byte taken or looked at last; -1: the end
      if (op == 0) {
        int ch = str.lookChar();
        EXPECT_EQ(ch, next < model.size() ? model[next].first : EOF);
        at = next < model.size() ? (int)next : -1;
      } else if (op == 1) {
        int ch = str.getChar();
        EXPECT_EQ(ch, next < model.size() ? model[next].first : EOF);
        at = next < model.size() ? (int)next++ : -1;
      } else {
        Guchar buf[10000];
        int want = 1 + (int)(rng() % (op == 2 ? 7 : 9000));
        int got = str.read(buf, want);
        ASSERT_EQ(got, (int)std::min(model.size() - next, (size_t)want));
        for (int i = 0; i < got; ++i) {
          EXPECT_EQ(buf[i], model[next + i].first) << next + i;
        }
        next += got;
        at = got == want ? (int)next - 1 : -1;
      }
      if (at < 0) {
        ++eofs;
      }
      EXPECT_EQ(str.getPos(), at >= 0 ? model[at].second : (int)raw.size()) << next;
    }
    EXPECT_EQ(next, model.size());
  }
  EXPECT_EQ(src->getResetCount(), 2);
  EXPECT_TRUE(errors.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, PredictorStreamShapes, testing::ValuesIn(shapeCases),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- In the filter chain ----

std::string zcompress(const std::string &data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress2((Bytef *)&out[0], &size, (const Bytef *)data.data(), data.size(), 6), Z_OK);
  out.resize(size);
  return out;
}

enum Coder { flate, lzw };

struct ChainCase {
  const char *name;
  Coder coder;
  const char *dict;
  std::string rows, out;
  bool stage;  // the predictor is a stage over the decoder
};

const ChainCase chainCases[] = {
    {"FlatePngUpRowsOfThree", flate,
     "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 3 >> >>",
     "\x02\x01\x02\x03\x02\x01\x01\x01"s, "\x01\x02\x03\x02\x03\x04"s, true},
    {"FlatePngSub", flate, "<< /Filter /Fl /DecodeParms << /Predictor 11 /Columns 3 >> >>",
     "\x01\x0a\x05\x05"s, "\x0a\x0f\x14"s, true},
    {"FlateTiffEightBit", flate, "<< /Filter [/Fl] /DecodeParms [<< /Predictor 2 /Columns 3 >>] >>",
     "\x0a\x01\x01"s, "\x0a\x0b\x0c"s, true},
    {"FlateTiffFourBitWrapsModulo16", flate,
     "<< /Filter /Fl /DP << /Predictor 2 /Columns 4 /BitsPerComponent 4 >> >>", "\xf1\x23"s,
     "\xf0\x25"s, true},
    {"FlatePngTwoColors", flate,
     "<< /Filter /Fl /DecodeParms << /Predictor 10 /Columns 2 /Colors 2 >> >>",
     "\x01\x01\x02\x03\x04"s, "\x01\x02\x04\x06"s, true},
    {"FlatePredictorOneIsNoStage", flate,
     "<< /Filter /Fl /DecodeParms << /Predictor 1 /Columns 3 >> >>", "\x02\x01\x02"s,
     "\x02\x01\x02"s, false},
    {"FlateRealPredictorIsNoStage", flate, "<< /Filter /Fl /DecodeParms << /Predictor 12.0 >> >>",
     "\x02\x01\x02"s, "\x02\x01\x02"s, false},
    {"FlatePredictorZeroPassesRows", flate,
     "<< /Filter /Fl /DecodeParms << /Predictor 0 /Columns 2 >> >>", "\x01\x02\x03"s,
     "\x01\x02\x03\x02"s, true},
    {"LzwPngUpRowsOfThree", lzw,
     "<< /Filter /LZWDecode /DecodeParms << /Predictor 12 /Columns 3 >> >>",
     "\x02\x01\x02\x03\x02\x01\x01\x01"s, "\x01\x02\x03\x02\x03\x04"s, true},
    {"LzwTiffSixteenBit", lzw,
     "<< /Filter /LZW /DecodeParms << /Predictor 2 /Columns 2 /BitsPerComponent 16 >> >>",
     "\x01\xff\x00\x02"s, "\x01\xff\x02\x01"s, true},
    {"LzwWithoutPredictorIsNoStage", lzw, "<< /Filter /LZW >>", "abc"s, "abc"s, false},
};

void PrintTo(const ChainCase &c, std::ostream *os) { *os << c.name; }

class PredictorStreamChain : public testing::TestWithParam<ChainCase> {};

// The stage answers as the decoder under it did when the decoder carried the
// predictor: its kind, binary, no PostScript text, its base stream.
TEST_P(PredictorStreamChain, AnswersAsItsDecoder) {
  const ChainCase &c = GetParam();
  ErrorCapture errors;
  Stream *str =
      makeFilteredStream(c.dict, c.coder == flate ? zcompress(c.rows) : lzwEncode(c.rows));
  EXPECT_EQ(dynamic_cast<PredictorStream *>(str) != nullptr, c.stage);
  EXPECT_EQ(str->getKind(), c.coder == flate ? filterFlate : filterLZW);
  EXPECT_TRUE(str->isBinary(gFalse));
  GString *ps = str->getPSFilter("");
  if (c.stage || c.coder == flate) {
    EXPECT_EQ(ps, nullptr);
  } else {
    ASSERT_NE(ps, nullptr);
    EXPECT_STREQ(ps->getCString(), "/LZWDecode filter\n");
  }
  delete ps;
  Stream *base = str->getBaseStream();
  EXPECT_NE(base, str);
  EXPECT_EQ(str->getDict(), base->getDict());
  EXPECT_EQ(decodeAll(str), c.out);
  str->reset();  // the predictor starts afresh too
  EXPECT_EQ(str->lookChar(), (unsigned char)c.out[0]);
  EXPECT_EQ(decodeAll(str, false), c.out);
  // Under the stage, the bytes before prediction.
  str->reset();
  EXPECT_EQ(str->getRawChar(), (unsigned char)c.rows[0]);
  delete str;
  EXPECT_TRUE(errors.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, PredictorStreamChain, testing::ValuesIn(chainCases),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- A decoder made with its predictor's numbers ----

struct FrontCase {
  const char *name;
  Coder coder;
  int predictor, columns, colors, bits;
  std::string rows, out;
};

const FrontCase frontCases[] = {
    {"FlatePngUp", flate, 12, 3, 1, 8, "\x02\x01\x02\x03\x02\x01\x01\x01"s,
     "\x01\x02\x03\x02\x03\x04"s},
    {"FlateTiffFourBit", flate, 2, 4, 1, 4, "\xf1\x23"s, "\xf0\x25"s},
    {"FlatePredictorOne", flate, 1, 3, 1, 8, "\x02\x01\x02"s, "\x02\x01\x02"s},
    {"LzwPngUp", lzw, 12, 3, 1, 8, "\x02\x01\x02\x03\x02\x01\x01\x01"s,
     "\x01\x02\x03\x02\x03\x04"s},
    {"LzwTiffSixteenBit", lzw, 2, 2, 1, 16, "\x01\xff\x00\x02"s, "\x01\xff\x02\x01"s},
    {"LzwPredictorOne", lzw, 1, 3, 1, 8, "abc"s, "abc"s},
};

void PrintTo(const FrontCase &c, std::ostream *os) { *os << c.name; }

class PredictorStreamFront : public testing::TestWithParam<FrontCase> {};

// FlateStream and LZWStream built with the predictor's numbers hand out the
// predicted bytes, with the positions of the stage the filter chain builds,
// and getRawChar() the bytes before prediction.
TEST_P(PredictorStreamFront, GivesThePredictedBytes) {
  const FrontCase &c = GetParam();
  ErrorCapture errors;
  const std::string data = c.coder == flate ? zcompress(c.rows) : lzwEncode(c.rows);
  Stream *str = c.coder == flate
                    ? (Stream *)new FlateStream(new MemStream(data, 30), c.predictor, c.columns,
                                                c.colors, c.bits)
                    : (Stream *)new LZWStream(new MemStream(data, 30), c.predictor, c.columns,
                                              c.colors, c.bits, 1);
  Stream *plain = c.coder == flate ? (Stream *)new FlateStream(new MemStream(data, 30))
                                   : (Stream *)new LZWStream(new MemStream(data, 30), 1);
  // What the filter chain builds: the stage over the decoder, or, for
  // Predictor 1, the decoder alone.
  Stream *chain =
      c.predictor == 1 ? plain : new PredictorStream(plain, c.predictor, c.columns, c.colors, c.bits);
  EXPECT_EQ(str->getKind(), c.coder == flate ? filterFlate : filterLZW);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    str->reset();
    chain->reset();
    std::string got;
    for (int ch; (ch = str->getChar()) != EOF;) {
      got += (char)ch;
      EXPECT_EQ(chain->getChar(), ch);
      EXPECT_EQ(str->getPos(), chain->getPos()) << got.size();
      EXPECT_EQ(str->lookChar(), chain->lookChar());
    }
    EXPECT_EQ(got, c.out);
  }
  str->reset();
  EXPECT_EQ(str->getRawChar(), (unsigned char)c.rows[0]);
  EXPECT_EQ(str->getRawChar(), (unsigned char)c.rows[1]);
  delete str;
  delete chain;
  EXPECT_TRUE(errors.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, PredictorStreamFront, testing::ValuesIn(frontCases),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- Absurd parameters ----

struct BadCase {
  const char *name;
  int columns, colors, bits;
};

const BadCase badCases[] = {
    {"ZeroColumns", 0, 1, 8},         {"NegativeColumns", -3, 1, 8},
    {"NegativeColors", 10, -1, 8},    {"ZeroBits", 10, 1, 0},
    {"SeventeenBits", 10, 1, 17},     {"HugeColumns", 0x7fffffff, 4, 16},
    {"HugeColors", 8, 0x7fffffff, 8}, {"RowOver16MiB", 1 << 22, 4, 8},
};

void PrintTo(const BadCase &c, std::ostream *os) { *os << c.name; }

class PredictorStreamBad : public testing::TestWithParam<BadCase> {};

// Reported once, at construction, with the source's position; the stream
// reads as empty, but resets its source as every decoder does.
TEST_P(PredictorStreamBad, IsReportedOnceAndReadsEmpty) {
  const BadCase &c = GetParam();
  ErrorCapture errors;
  MemStream *src = new MemStream("\x00\x01\x02\x03"s, 40);
  PredictorStream str(src, 12, c.columns, c.colors, c.bits);
  EXPECT_EQ(errors.lines(), std::vector<std::string>{"Error (40): Bad predictor parameters"});
  EXPECT_EQ(decodeAll(&str), "");
  EXPECT_EQ(str.lookChar(), EOF);
  Guchar buf[4];
  EXPECT_EQ(str.read(buf, 4), 0);
  EXPECT_EQ(decodeAll(&str), "");
  EXPECT_EQ(src->getResetCount(), 2);
  EXPECT_EQ(errors.lines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, PredictorStreamBad, testing::ValuesIn(badCases),
                         [](const auto &i) { return std::string(i.param.name); });

// The decoder under a refused predictor still checks its data at reset:
// its message comes after the predictor's.
TEST(PredictorStream, RefusedParametersOverADamagedHeaderGiveBothMessagesInOrder) {
  ErrorCapture errors;
  Stream *str = makeFilteredStream("<< /Filter /Fl /DecodeParms << /Predictor 12 /Columns 0 >> >>",
                                   "\x78\x9d\x01\x02"s);
  EXPECT_EQ(decodeAll(str), "");
  EXPECT_EQ(errors.lines(), (std::vector<std::string>{"Error (500): Bad predictor parameters",
                                                      "Error (502): Bad FCHECK in flate stream"}));
  delete str;
}

}  // namespace
