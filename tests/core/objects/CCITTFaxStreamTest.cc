/*
 * Tests the CCITTFax decoder on three kinds of data: fixture files compared with their source
 * bitmaps, short bit strings coded by hand, and damaged input. The helpers make both sides
 * comparable: bits packs codes into a source, readPbm and expected turn a PBM file into the
 * decoder's polarity and padding, and decode runs a stream with given Params to its end. The table
 * tests also compare the captured messages, so an unexpected message fails them just as a wrong
 * byte does. The last test feeds in randomly damaged fixtures and checks output sizes alone.
 */
#include "CCITTFaxStream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "GString.h"
#include "Lexer.h"
#include "Parser.h"
#include "support/ErrorCapture.h"
#include "support/MemStream.h"
#include "support/PdfObjects.h"
#include "support/TempFile.h"

namespace {

// ---- Helpers ----

// Bytes from a string of 0 and 1 (other characters are ignored), the last
// byte filled with 0 bits.
std::string bits(const std::string &text) {
  std::string out;
  int n = 0, acc = 0;
  for (char c : text) {
    if (c != '0' && c != '1') {
      continue;
    }
    // Bits enter from the right, so the first one written ends up as the top bit of its byte.
    acc = (acc << 1) | (c - '0');
    if (++n == 8) {
      out += (char)acc;
      n = acc = 0;
    }
  }
  // Moves a partial byte up to the high end: 10011 gives acc 19 with n 5, and 19 << 3 is 0x98.
  // Unshifted, the code would be preceded by three stray 0 bits.
  if (n) {
    out += (char)(acc << (8 - n));
  }
  return out;
}

// Eleven 0 bits and a 1. Twelve bits are no whole number of bytes, so in a repeated run every
// second EOL starts in mid-byte.
const char *const eol = "000000000001";

std::string repeat(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += s;
  }
  return out;
}

std::string hexBytes(const std::string &s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type keeps bytes from 0x80 up positive; a negative value would index before the
  // start of digits.
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

struct Bitmap {
  int width = 0;
  int height = 0;
  std::string rows;  // PBM rows: 1 is black, last byte of a row padded with 0
};

// A failed read is recorded with the file name, but the caller goes on with whatever readFile
// returned, since EXPECT does not leave the test.
std::string fixture(const std::string &name) {
  bool ok = false;
  std::string data = readFile(std::string(TEST_DATA_DIR) + "/ccitt/" + name, &ok);
  EXPECT_TRUE(ok) << name;
  return data;
}

Bitmap readPbm(const std::string &name) {
  std::string data = fixture(name);
  Bitmap bm;
  int used = 0;
  // %n stores the number of characters consumed and is not counted in the result, hence the
  // comparison with 2. The binary rows begin after the single white-space character that follows
  // the height, so used + 1 skips exactly that one.
  if (sscanf(data.c_str(), "P4 %d %d%n", &bm.width, &bm.height, &used) == 2) {
    bm.rows = data.substr(used + 1);
  }
  EXPECT_EQ(bm.rows.size(), (size_t)((bm.width + 7) / 8) * bm.height) << name;
  return bm;
}

// What the decoder gives for the first nRows rows of a bitmap: white is 1
// unless blackIs1; the bits after a row's end are 0 before the inversion.
std::string expected(const Bitmap &bm, bool blackIs1, int nRows = -1) {
  int rowBytes = (bm.width + 7) / 8;
  int pad = rowBytes * 8 - bm.width;
  // A negative nRows takes the whole bitmap.
  std::string out = bm.rows.substr(0, (size_t)rowBytes * (nRows < 0 ? bm.height : nRows));
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = (unsigned char)out[i];
    if (!blackIs1) {
      c = (unsigned char)~c;
    }
    // Padding is set after the inversion, which would otherwise flip it. With 203 columns a row
    // has 26 bytes and 5 padding bits, so padMask is 0x1f; the last byte of a white row becomes
    // 0xe0, or 0x1f with blackIs1.
    if ((i + 1) % rowBytes == 0 && pad) {
      unsigned char padMask = (unsigned char)((1 << pad) - 1);
      c = blackIs1 ? (c | padMask) : (c & ~padMask);
    }
    out[i] = (char)c;
  }
  return out;
}

struct Params {
  // 0 means one-dimensional rows, a positive value rows whose tag bit picks the coding, a negative
  // value Group 4.
  int k = 0;
  bool byteAlign = false;
  int columns = 8;
  // 0 sets no row limit; the data then decides where the image ends.
  int rows = 0;
  bool endOfBlock = true;
  bool blackIs1 = false;
};

// The EndOfLine argument stays gFalse even for data that contains EOLs, which the decoder is
// expected to skip regardless.
std::string decode(const std::string &data, const Params &p) {
  CCITTFaxStream str(new MemStream(data), p.k, gFalse, p.byteAlign, p.columns, p.rows,
                     p.endOfBlock, p.blackIs1);
  std::string out = decodeAll(&str);
  EXPECT_EQ(str.getChar(), EOF);  // the end stays the end
  return out;
}

// ---- Data from libtiff's encoders ----

struct FixtureCase {
  const char *name;
  const char *bin;
  const char *pbm;
  int k;
  bool byteAlign = false;
};

const FixtureCase fixtureCases[] = {
    {"PageG3OneDim", "page-g3.bin", "page.pbm", 0},
    {"PageG3TwoDim", "page-g3-2d.bin", "page.pbm", 4},
    {"PageG4", "page-g4.bin", "page.pbm", -1},
    {"PageFax2tiffG3TwoDim", "page-fax2tiff-g3-2d.bin", "page.pbm", 1},
    {"WideG3OneDim", "wide-g3.bin", "wide.pbm", 0},
    {"WideG3TwoDim", "wide-g3-2d.bin", "wide.pbm", 2},
    {"WideG4", "wide-g4.bin", "wide.pbm", -1},
    {"OddWidthG3OneDim", "odd-g3.bin", "odd.pbm", 0},
    {"OddWidthG3TwoDim", "odd-g3-2d.bin", "odd.pbm", 1},
    {"OddWidthG4", "odd-g4.bin", "odd.pbm", -1},
    // EncodedByteAlign with fill bits before each EOL, so that EOLs end on
    // byte boundaries.
    {"PageG3OneDimFill", "page-g3-fill.bin", "page.pbm", 0, true},
    {"PageG3TwoDimFill", "page-g3-2d-fill.bin", "page.pbm", 4, true},
    {"OddWidthG3OneDimFill", "odd-g3-fill.bin", "odd.pbm", 0, true},
    {"OddWidthG3TwoDimFill", "odd-g3-2d-fill.bin", "odd.pbm", 1, true},
};

class CCITTFaxFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(CCITTFaxFixture, DecodesToSourceBitmapEitherPolarity) {
  const FixtureCase &c = GetParam();
  Bitmap bm = readPbm(c.pbm);
  std::string data = fixture(c.bin);
  ErrorCapture errors;
  for (bool blackIs1 : {false, true}) {
    Params p;
    p.k = c.k;
    p.byteAlign = c.byteAlign;
    // The width has to come from the bitmap, as the coded data holds run lengths but no column
    // count.
    p.columns = bm.width;
    p.blackIs1 = blackIs1;
    EXPECT_EQ(decode(data, p), expected(bm, blackIs1)) << "BlackIs1 " << blackIs1;
  }
  EXPECT_EQ(errors.lines(), std::vector<std::string>());
}

// Without EndOfBlock the row count decides; EOLs, RTC and EOFB after the
// last row are never looked at.
TEST_P(CCITTFaxFixture, EndOfBlockFalseStopsAfterRows) {
  const FixtureCase &c = GetParam();
  Bitmap bm = readPbm(c.pbm);
  std::string data = fixture(c.bin);
  ErrorCapture errors;
  // The full height leaves the closing markers unread; 5 stops while more image data still
  // follows.
  for (int rows : {bm.height, 5}) {
    Params p;
    p.k = c.k;
    p.byteAlign = c.byteAlign;
    p.columns = bm.width;
    p.rows = rows;
    p.endOfBlock = false;
    EXPECT_EQ(decode(data, p), expected(bm, false, rows)) << "Rows " << rows;
  }
  EXPECT_EQ(errors.lines(), std::vector<std::string>());
}

// Both tests of the fixture class run for every table row. GoogleTest puts the returned name into
// the test name, so names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, CCITTFaxFixture, testing::ValuesIn(fixtureCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(CCITTFaxStream, FilterChainReadsParametersAndDefaults) {
  Bitmap page = readPbm("page.pbm");
  Bitmap odd = readPbm("odd.pbm");
  ErrorCapture errors;
  // The defaults (K 0, Columns 1728) fit the one-dimensional page.
  Stream *str = makeFilteredStream("<< /Filter /CCITTFaxDecode >>", fixture("page-g3.bin"));
  EXPECT_EQ(str->getKind(), filterCCITTFax);
  EXPECT_EQ(decodeAll(str), expected(page, false));
  delete str;
  // Covers the abbreviated filter name and the array form of the parameters.
  str = makeFilteredStream("<< /Filter [/CCF] /DecodeParms [<< /K -1 /Columns 203 /BlackIs1 true >>] >>",
                 fixture("odd-g4.bin"));
  EXPECT_EQ(decodeAll(str), expected(odd, true));
  delete str;
  str = makeFilteredStream("<< /Filter /CCF /DP << /K 1 /Columns 203 /Rows 3 /EndOfBlock false >> >>",
                 fixture("odd-g3-2d.bin"));
  EXPECT_EQ(decodeAll(str), expected(odd, false, 3));
  delete str;
  // Parameters of the wrong type keep their defaults.
  str = makeFilteredStream("<< /Filter /CCF /DecodeParms << /Columns 2000.0 /K (x) /BlackIs1 1 >> >>",
                 fixture("page-g3.bin"));
  // The output equals the first decode above because Columns, K and BlackIs1 fall back to 1728, 0
  // and false.
  EXPECT_EQ(decodeAll(str), expected(page, false));
  delete str;
  EXPECT_EQ(errors.lines(), std::vector<std::string>());
}

// ---- Small cases, coded by hand ----

struct BitsCase {
  const char *name;
  std::string data;
  Params params;
  std::string out;
  std::vector<std::string> errors;
};

Params params(int k, int columns) {
  Params p;
  p.k = k;
  p.columns = columns;
  return p;
}

// Changes its own by-value copy, so a table row can start from params and adjust single fields.
// The plain function pointer accepts the lambdas in the table because they capture nothing.
Params with(Params p, void (*set)(Params &)) {
  set(p);
  return p;
}

// Codes used below. White: 0 00110101, 2 0111, 3 1000, 5 1100, 8 10011,
// 10 00111. Black: 0 0000110111, 2 11, 3 10. Modes: V0 1, VR1 011, VL1 010,
// VR3 0000011, H 001, P 0001.
const BitsCase bitsCases[] = {
    {"SingleWhiteRun", bits("10011"), params(0, 8), "\xff", {}},
    {"SingleWhiteRunBlackIs1", bits("10011"), with(params(0, 8), [](Params &p) { p.blackIs1 = true; }),
     std::string(1, '\0'), {}},
    {"TenColumnsPadWithZeroBits", bits("00111 00111"), params(0, 10), "\xff\xc0\xff\xc0", {}},
    {"TenColumnsPadBlackIs1", bits("00111"), with(params(0, 10), [](Params &p) { p.blackIs1 = true; }),
     std::string("\x00\x3f", 2), {}},
    {"RowBeginsBlack", bits("00110101 10 1100"), params(0, 8), "\x1f", {}},
    {"LeadingEOLSkipped", bits(std::string(eol) + "10011"), params(0, 8), "\xff", {}},
    {"GroupFourVerticalZeroRepeatsAllWhite", bits("1111"), params(-1, 8), "\xff\xff\xff\xff", {}},
    {"GroupFourRowsFollowReference", bits("001 0111 10 1" "111" "011 1 010 1"), params(-1, 8),
     "\xc7\xc7\xe6", {}},
    {"GroupFourPassMode", bits("001 0111 10 1" "0001 001 000111 11"), params(-1, 8),
     "\xc7\xfc", {}},
    {"MixedTagBitsChooseCoding",
     bits(std::string(eol) + "1" "0111 10 1000" + eol + "0" "1 1 1" + repeat(std::string(eol) + "1", 6)),
     params(1, 8), "\xc7\xc7", {}},
    {"RTCEndsData", bits("10011" + repeat(eol, 6) + "10011"), params(0, 8), "\xff", {}},
    {"EOFBEndsGroupFour", bits("1" + repeat(eol, 2) + "1"), params(-1, 8), "\xff", {}},
    {"EndOfBlockFalseRowsTwo", bits("10011 10011 10011"),
     with(params(0, 8), [](Params &p) { p.endOfBlock = false; p.rows = 2; }), "\xff\xff", {}},
    {"EndOfBlockFalseRowsZeroRunsToEnd", bits("10011 10011 10011"),
     with(params(0, 8), [](Params &p) { p.endOfBlock = false; }), "\xff\xff\xff", {}},
    {"EndOfBlockFalseSkipsEOLs", bits(std::string(eol) + "0111 10 1000" + eol + "10011"),
     with(params(0, 8), [](Params &p) { p.endOfBlock = false; }), "\xc7\xff", {}},
    {"EncodedByteAlignSkipsRestOfByte", bits("10011000 0111 10 1000 000000 10011"),
     with(params(0, 8), [](Params &p) { p.byteAlign = true; }), "\xff\xc7\xff", {}},
    {"EncodedByteAlignGroupFour", bits("10000000 001 0111 10 1 000000 111"),
     with(params(-1, 8), [](Params &p) { p.byteAlign = true; }), "\xff\xc7\xc7", {}},
};

// GroupFourRowsFollowReference shows how rows build on each other. Row one is H with white 2 and
// black 3, then V0 to the end: 11000111, 0xc7. Three V0 codes repeat it. In row three VR1 moves
// the change at 2 to 3, V0 keeps the one at 5, VL1 pulls the row end at 8 back to 7, and V0
// finishes with one black pixel: 11100110, 0xe6.
class CCITTFaxBits : public testing::TestWithParam<BitsCase> {};

TEST_P(CCITTFaxBits, Decodes) {
  const BitsCase &c = GetParam();
  ErrorCapture errors;
  // Compared as hex so that a failure shows readable digits even where the output holds NUL or
  // high bytes.
  EXPECT_EQ(hexBytes(decode(c.data, c.params)), hexBytes(c.out));
  EXPECT_EQ(errors.lines(), c.errors);
}

INSTANTIATE_TEST_SUITE_P(Table, CCITTFaxBits, testing::ValuesIn(bitsCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(CCITTFaxStream, LookCharDoesNotAdvance) {
  CCITTFaxStream str(new MemStream(bits("0111 10 1000 10011")), 0, gFalse, gFalse, 8, 0, gTrue,
                     gFalse);
  str.reset();
  // White 2, black 3, white 3 make 11000111.
  EXPECT_EQ(str.lookChar(), 0xc7);
  EXPECT_EQ(str.lookChar(), 0xc7);
  EXPECT_EQ(str.getChar(), 0xc7);
  EXPECT_EQ(str.lookChar(), 0xff);
  EXPECT_EQ(str.getChar(), 0xff);
  // The 15 code bits leave one padding 0 bit, which must not turn into a third row.
  EXPECT_EQ(str.lookChar(), EOF);
}

TEST(CCITTFaxStream, ResetStartsAfresh) {
  MemStream *base = new MemStream(bits("001 0111 10 1" "111"));
  CCITTFaxStream str(base, -1, gFalse, gFalse, 8, 0, gTrue, gFalse);
  str.reset();
  // Reads only the first of two rows, so the next reset arrives in the middle of the image.
  EXPECT_EQ(str.getChar(), 0xc7);
  EXPECT_EQ(decodeAll(&str), "\xc7\xc7");  // the reference row starts white again
  // One reset is the explicit call, the other comes from decodeAll.
  EXPECT_EQ(base->getResetCount(), 2);
}

TEST(CCITTFaxStream, PostScriptFilterText) {
  // Apart from Columns, each argument differs from its default, so the full set of keys must
  // appear in the text.
  CCITTFaxStream all(new MemStream(""), -1, gTrue, gTrue, 1728, 50, gFalse, gTrue);
  GString *s = all.getPSFilter("  ");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->getCString(), "  << /K -1 /EndOfLine true /EncodedByteAlign true /Columns 1728 "
                                "/Rows 50 /EndOfBlock false /BlackIs1 true >> /CCITTFaxDecode filter\n");
  delete s;
  // With default values the other keys are left out, but Columns is written even at its default of
  // 1728.
  CCITTFaxStream none(new MemStream(""), 0, gFalse, gFalse, 1728, 0, gTrue, gFalse);
  s = none.getPSFilter("");
  EXPECT_STREQ(s->getCString(), "<< /Columns 1728 >> /CCITTFaxDecode filter\n");
  delete s;
}

TEST(CCITTFaxStream, AbsurdColumnsReadEmpty) {
  // The limit is tried from both sides: one above it is refused here, while ccittMaxColumns itself
  // must decode below.
  for (int columns : {0, -8, ccittMaxColumns + 1, 0x7fffffff}) {
    ErrorCapture errors;
    CCITTFaxStream str(new MemStream(bits("10011"), 40), 0, gFalse, gFalse, columns, 0, gTrue,
                       gFalse);
    EXPECT_EQ(decodeAll(&str), "");
    // 40 is the start position given to MemStream, so the refusal is expected before any data is
    // consumed.
    EXPECT_EQ(errors.lines(), std::vector<std::string>{"Error (40): Bad number of columns (" +
                                                       std::to_string(columns) +
                                                       ") in CCITTFax stream"});
  }
  ErrorCapture errors;
  CCITTFaxStream widest(new MemStream(bits("1")), -1, gFalse, gFalse, ccittMaxColumns, 0, gTrue,
                        gFalse);
  // A single V0 bit codes a whole white row. The expected length relies on ccittMaxColumns being a
  // multiple of 8; otherwise the row would need one more, partly padded byte.
  EXPECT_EQ(decodeAll(&widest), std::string(ccittMaxColumns / 8, '\xff'));
  EXPECT_TRUE(errors.lines().empty());
}

// ---- Damaged data ----

const BitsCase damagedCases[] = {
    {"BadTwoDimCodeDropsRowAndEnds", bits("1" "0000000 00000000 1"), params(-1, 8), "\xff",
     {"Error (2): Bad two dim code (0000) in CCITTFax stream"}},
    {"BadWhiteCodeEndsRow", bits("10011" "00000000 1000 1111"), params(0, 8), "\xff\xff",
     {"Error (3): Bad white code (0008) in CCITTFax stream",
      "Error (3): Bad black code (0011) in CCITTFax stream",
      "Error (3): CCITTFax row is wrong length (-1)"}},
    {"BadBlackCodeEndsRow", bits("0111" "00000000 1000 1111"), params(0, 8), "\xff",
     {"Error (3): Bad black code (0011) in CCITTFax stream",
      "Error (3): Bad white code (0008) in CCITTFax stream",
      "Error (3): CCITTFax row is wrong length (1)"}},
    {"BadWhiteCodeInHorizontalMode", bits("001 00000000 1000 1111"), params(-1, 8), "",
     {"Error (2): Bad white code (0008) in CCITTFax stream",
      "Error (2): Bad black code (0011) in CCITTFax stream",
      "Error (2): Bad two dim code (0000) in CCITTFax stream"}},
    {"RowTooLongIsCut", bits("00111" "10011"), params(0, 8), "\xff\xff",
     {"Error (2): CCITTFax row is wrong length (10)"}},
    {"TwoDimRowTooLongIsCut", bits("001 0111 10 0000011"), params(-1, 8), "\xc7",
     {"Error (2): CCITTFax row is wrong length (11)"}},
    {"DataEndsInsideRow", bits("000111 11"), params(0, 8), "\x9f",
     {"Error (1): CCITTFax row is wrong length (3)"}},
    {"TooManyRunsCutsRow", bits(repeat("00110101 0000110111", 12)), params(0, 8), "\xff",
     {"Error (13): CCITTFax row has too many runs"}},
    {"ShortRTC", bits("10011" + repeat(eol, 3)), params(0, 8), "\xff",
     {"Error (6): Bad RTC code in CCITTFax stream", "Error (6): Bad RTC code in CCITTFax stream",
      "Error (6): Bad RTC code in CCITTFax stream"}},
};

// In these cases a row of the wrong length is reported with the length reached and still delivered
// at full width. DataEndsInsideRow has white 1 and black 2, length 3, and the rest stays white:
// 10011111, 0x9f. TwoDimRowTooLongIsCut reaches 5 by H, then VR3 puts the next change at 8 + 3 =
// 11, and the cut row is 0xc7.
class CCITTFaxDamaged : public testing::TestWithParam<BitsCase> {};

TEST_P(CCITTFaxDamaged, ReportsAndStops) {
  const BitsCase &c = GetParam();
  ErrorCapture errors;
  EXPECT_EQ(hexBytes(decode(c.data, c.params)), hexBytes(c.out));
  // Whole vectors are compared, so the order and number of messages count as well as their text.
  EXPECT_EQ(errors.lines(), c.errors);
}

INSTANTIATE_TEST_SUITE_P(Table, CCITTFaxDamaged, testing::ValuesIn(damagedCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Bytes changed at random or the data cut short: whatever comes out, it is
// bounded (every row takes at least one bit of data) and every read stays
// inside the lists (the sanitizer build checks that).
TEST(CCITTFaxStream, DamagedFixturesStayBounded) {
  // The fixed seed gives the same damage on each run. Adding, removing or reordering fixtures or
  // rng calls changes the damage that follows.
  std::mt19937 rng(11);
  for (const FixtureCase &c : fixtureCases) {
    Bitmap bm = readPbm(c.pbm);
    std::string data = fixture(c.bin);
    size_t rowBytes = (bm.width + 7) / 8;
    // Trial 0 halves the data; trials 1 to 5 overwrite 3, 6, 9, 12 and 15 positions, which may
    // coincide.
    for (int trial = 0; trial < 6; ++trial) {
      std::string bad = data;
      if (trial == 0) {
        bad.resize(bad.size() / 2);
      } else {
        for (int i = 0; i < trial * 3; ++i) {
          bad[rng() % bad.size()] = (char)rng();
        }
      }
      // Messages are collected but not compared, as they depend on where the damage falls.
      ErrorCapture errors;
      for (bool eob : {true, false}) {
        Params p;
        p.k = c.k;
        p.columns = bm.width;
        // Rows stays 0, so with endOfBlock false no row count stops the decoder. The byteAlign
        // flag of the fixture is not passed on either.
        p.endOfBlock = eob;
        std::string out = decode(bad, p);
        // Damaged rows must still come out at full width, so the size is a whole number of rows.
        EXPECT_EQ(out.size() % rowBytes, 0u) << c.name << " trial " << trial;
        // For 100 bytes at 203 columns the bound is (800 + 1) * 26 = 20826 bytes; the 1 leaves
        // room for one row beyond the bit count.
        EXPECT_LE(out.size(), (bad.size() * 8 + 1) * rowBytes) << c.name << " trial " << trial;
      }
    }
  }
}

}  // namespace
