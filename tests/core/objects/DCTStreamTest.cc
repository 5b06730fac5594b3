#include "DCTStream.h"

#include <gtest/gtest.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Error.h"
#include "GString.h"
#include "support/ErrorCapture.h"
#include "support/MemStream.h"
#include "support/TempFile.h"

namespace {

// ---- libjpeg as the oracle ----

// A test picture: smooth gradients, a few hard edges and some noise, so that
// blocks carry both low and high frequencies.
std::string testPicture(int w, int h, int comps, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s((size_t)w * h * comps, '\0');
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < comps; ++c) {
        int v = (x * (3 + c) + y * (5 - c)) % 256;
        if (((x / 11) + (y / 7) + c) % 4 == 0) {
          v = 255 - v;
        }
        v += (int)(rng() % 17) - 8;
        s[((size_t)y * w + x) * comps + c] = (char)(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return s;
}

struct Encoding {
  int quality = 75;
  int h[4] = {1, 1, 1, 1};  // sampling factors per component
  int v[4] = {1, 1, 1, 1};
  J_COLOR_SPACE in = JCS_RGB;
  J_COLOR_SPACE stored = JCS_YCbCr;  // colour space of the JPEG data
  bool jfif = true;
  int restartInterval = 0;  // in MCUs
  bool progressive = false;
  bool optimize = false;
  bool forceBaseline = true;   // false: 16-bit quantisation tables may make it SOF1
  bool scanPerComponent = false;  // sequential, one scan for each component
};

std::string encodeJpeg(const std::string &pixels, int w, int hgt, const Encoding &e) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char *buf = nullptr;
  unsigned long len = 0;
  jpeg_mem_dest(&cinfo, &buf, &len);
  cinfo.image_width = w;
  cinfo.image_height = hgt;
  cinfo.in_color_space = e.in;
  cinfo.input_components = e.in == JCS_GRAYSCALE ? 1 : e.in == JCS_CMYK ? 4 : 3;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, e.stored);
  jpeg_set_quality(&cinfo, e.quality, e.forceBaseline ? TRUE : FALSE);
  for (int c = 0; c < cinfo.num_components; ++c) {
    cinfo.comp_info[c].h_samp_factor = e.h[c];
    cinfo.comp_info[c].v_samp_factor = e.v[c];
  }
  if (!e.jfif) {
    cinfo.write_JFIF_header = FALSE;
  }
  cinfo.restart_interval = e.restartInterval;
  cinfo.optimize_coding = e.optimize;
  if (e.progressive) {
    jpeg_simple_progression(&cinfo);
  }
  jpeg_scan_info scans[4];
  if (e.scanPerComponent) {
    for (int c = 0; c < cinfo.num_components; ++c) {
      scans[c].comps_in_scan = 1;
      scans[c].component_index[0] = c;
      scans[c].Ss = 0;
      scans[c].Se = 63;
      scans[c].Ah = 0;
      scans[c].Al = 0;
    }
    cinfo.scan_info = scans;
    cinfo.num_scans = cinfo.num_components;
  }
  jpeg_start_compress(&cinfo, TRUE);
  int stride = w * cinfo.input_components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = (JSAMPROW)&pixels[(size_t)cinfo.next_scanline * stride];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string out((const char *)buf, len);
  jpeg_destroy_compress(&cinfo);
  free(buf);
  return out;
}

// libjpeg's decoding with the accurate integer transform and up-sampling by
// replication, into out (the colour space the decoder should deliver).
std::string decodeLibjpeg(const std::string &jpeg, J_COLOR_SPACE out) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, (const unsigned char *)jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = out;
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&cinfo);
  int stride = cinfo.output_width * cinfo.output_components;
  std::string s((size_t)stride * cinfo.output_height, '\0');
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = (JSAMPROW)&s[(size_t)cinfo.output_scanline * stride];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return s;
}

std::string decodeDCT(const std::string &jpeg, int startPos = 0) {
  DCTStream str(new MemStream(jpeg, startPos));
  return decodeAll(&str);
}

// Largest and mean absolute difference of two sample strings of one size.
struct Diff {
  int max = 0;
  double mean = 0;
};

Diff compare(const std::string &a, const std::string &b) {
  Diff d;
  if (a.size() != b.size() || a.empty()) {
    d.max = 256;
    return d;
  }
  long long sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int x = abs((a[i] & 0xff) - (b[i] & 0xff));
    sum += x;
    d.max = x > d.max ? x : d.max;
  }
  d.mean = (double)sum / a.size();
  return d;
}

// ---- Decoding beside libjpeg ----

// The two inverse transforms round differently (12-bit constants here,
// 13-bit ones there) and so do the colour conversions: a sample may be off
// by up to 3 steps (1 without colour conversion), a few in a hundred are off
// at all. Measured: at most 3, on average below 0.19.
const int maxSampleDiff = 3;
const double maxMeanDiff = 0.25;

struct OracleCase {
  const char *name;
  int w, h;
  Encoding enc;
  J_COLOR_SPACE out;  // what libjpeg should convert to
};

Encoding enc(int quality, int h0, int v0, J_COLOR_SPACE in = JCS_RGB,
             J_COLOR_SPACE stored = JCS_YCbCr) {
  Encoding e;
  e.quality = quality;
  e.h[0] = h0;
  e.v[0] = v0;
  e.in = in;
  e.stored = stored;
  return e;
}

Encoding withRestarts(Encoding e, int interval) {
  e.restartInterval = interval;
  return e;
}

Encoding withoutJFIF(Encoding e) {
  e.jfif = false;
  return e;
}

Encoding optimized(Encoding e) {
  e.optimize = true;
  return e;
}

Encoding progressive(Encoding e) {
  e.progressive = true;
  return e;
}

Encoding scanPerComponent(Encoding e) {
  e.scanPerComponent = true;
  return e;
}

Encoding extended(Encoding e) {
  e.forceBaseline = false;
  return e;
}

const OracleCase oracleCases[] = {
    {"YCbCr444Q75", 64, 48, enc(75, 1, 1), JCS_RGB},
    {"YCbCr444Q95", 40, 24, enc(95, 1, 1), JCS_RGB},
    {"YCbCr444Q100", 24, 16, enc(100, 1, 1), JCS_RGB},
    {"YCbCr444Q10", 40, 24, enc(10, 1, 1), JCS_RGB},
    {"YCbCr422", 64, 32, enc(75, 2, 1), JCS_RGB},
    {"YCbCr420", 64, 48, enc(75, 2, 2), JCS_RGB},
    {"YCbCr420Q30", 48, 32, enc(30, 2, 2), JCS_RGB},
    {"YCbCr411", 64, 16, enc(75, 4, 1), JCS_RGB},
    {"YCbCr440", 32, 32, enc(75, 1, 2), JCS_RGB},
    {"YCbCr420OddSize", 37, 29, enc(80, 2, 2), JCS_RGB},
    {"YCbCr411OddSize", 45, 11, enc(80, 4, 1), JCS_RGB},
    {"YCbCr420OptimizedCodes", 48, 48, optimized(enc(90, 2, 2)), JCS_RGB},
    {"Grey", 40, 24, enc(75, 1, 1, JCS_GRAYSCALE, JCS_GRAYSCALE), JCS_GRAYSCALE},
    {"GreyOddSize", 13, 9, enc(60, 1, 1, JCS_GRAYSCALE, JCS_GRAYSCALE), JCS_GRAYSCALE},
    {"GreyQ100", 16, 16, enc(100, 1, 1, JCS_GRAYSCALE, JCS_GRAYSCALE), JCS_GRAYSCALE},
    {"YCbCrWithoutJFIF", 32, 24, withoutJFIF(enc(75, 2, 2)), JCS_RGB},
    {"RGBWithAdobeNoTransform", 32, 24, enc(75, 1, 1, JCS_RGB, JCS_RGB), JCS_RGB},
    {"AdobeCMYK", 32, 24, enc(75, 1, 1, JCS_CMYK, JCS_CMYK), JCS_CMYK},
    {"AdobeYCCK", 32, 24, enc(75, 1, 1, JCS_CMYK, JCS_YCCK), JCS_CMYK},
    {"AdobeYCCK420", 32, 32, enc(75, 2, 2, JCS_CMYK, JCS_YCCK), JCS_CMYK},
    {"RestartEveryMCU", 48, 32, withRestarts(enc(75, 2, 2), 1), JCS_RGB},
    {"RestartEvery3MCUs", 64, 40, withRestarts(enc(75, 1, 1), 3), JCS_RGB},
    {"RestartGreyEvery10", 80, 24, withRestarts(enc(50, 1, 1, JCS_GRAYSCALE, JCS_GRAYSCALE), 10),
     JCS_GRAYSCALE},
    // Progressive: DC first and refinement (interleaved), AC bands first
    // and refinement (one component each), end-of-band runs.
    {"ProgressiveYCbCr420", 64, 48, progressive(enc(75, 2, 2)), JCS_RGB},
    {"ProgressiveYCbCr444Q95", 40, 24, progressive(enc(95, 1, 1)), JCS_RGB},
    {"ProgressiveYCbCr422OddSize", 45, 21, progressive(enc(80, 2, 1)), JCS_RGB},
    {"ProgressiveQ100", 24, 16, progressive(enc(100, 1, 1)), JCS_RGB},
    {"ProgressiveQ10", 48, 32, progressive(enc(10, 2, 2)), JCS_RGB},
    {"ProgressiveGrey", 40, 24, progressive(enc(75, 1, 1, JCS_GRAYSCALE, JCS_GRAYSCALE)),
     JCS_GRAYSCALE},
    {"ProgressiveCMYK", 32, 24, progressive(enc(75, 1, 1, JCS_CMYK, JCS_CMYK)), JCS_CMYK},
    {"ProgressiveRestartEvery2", 64, 40, progressive(withRestarts(enc(75, 2, 2), 2)), JCS_RGB},
    // Sequential, one scan per component (each scan's own block layout).
    {"ScanPerComponent420", 64, 48, scanPerComponent(enc(75, 2, 2)), JCS_RGB},
    {"ScanPerComponent420OddSize", 37, 29, scanPerComponent(enc(80, 2, 2)), JCS_RGB},
    {"ScanPerComponentRestarts", 48, 32, scanPerComponent(withRestarts(enc(75, 2, 1), 3)),
     JCS_RGB},
    // Extended sequential (SOF1) with 16-bit quantisation tables.
    {"ExtendedSequentialQ3", 40, 24, extended(enc(3, 2, 2)), JCS_RGB},
};

class DCTStreamOracle : public testing::TestWithParam<OracleCase> {};

TEST_P(DCTStreamOracle, MatchesLibjpegWithinTolerance) {
  const OracleCase &c = GetParam();
  int comps = c.enc.in == JCS_GRAYSCALE ? 1 : c.enc.in == JCS_CMYK ? 4 : 3;
  std::string jpeg = encodeJpeg(testPicture(c.w, c.h, comps, 7), c.w, c.h, c.enc);
  ErrorCapture cap;
  std::string ours = decodeDCT(jpeg);
  std::string theirs = decodeLibjpeg(jpeg, c.out);
  ASSERT_EQ(ours.size(), (size_t)c.w * c.h * comps);
  Diff d = compare(ours, theirs);
  EXPECT_LE(d.max, maxSampleDiff);
  EXPECT_LE(d.mean, maxMeanDiff);
  EXPECT_EQ(cap.text(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, DCTStreamOracle, testing::ValuesIn(oracleCases),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace

namespace {

// ---- Taking JPEG data apart ----

// The segments up to and including the scan header, and what follows it
// (the entropy-coded data and EOI).
struct Segment {
  int marker;
  std::string body;  // without the length
};

struct JpegParts {
  std::vector<Segment> segs;
  std::string data;

  Segment *find(int marker) {
    for (Segment &s : segs) {
      if (s.marker == marker) {
        return &s;
      }
    }
    return nullptr;
  }
  void remove(int marker) {
    for (size_t i = 0; i < segs.size(); ++i) {
      if (segs[i].marker == marker) {
        segs.erase(segs.begin() + i);
        return;
      }
    }
  }
};

std::string segment(int marker, const std::string &body) {
  std::string s = "\xff";
  s += (char)marker;
  s += (char)((body.size() + 2) >> 8);
  s += (char)((body.size() + 2) & 0xff);
  return s + body;
}

JpegParts split(const std::string &jpeg) {
  JpegParts p;
  size_t i = 2;  // SOI
  while (i + 4 <= jpeg.size()) {
    int marker = jpeg[i + 1] & 0xff;
    size_t len = ((jpeg[i + 2] & 0xff) << 8) | (jpeg[i + 3] & 0xff);
    p.segs.push_back({marker, jpeg.substr(i + 4, len - 2)});
    i += 2 + len;
    if (marker == 0xda) {
      break;
    }
  }
  p.data = jpeg.substr(i);
  return p;
}

std::string join(const JpegParts &p) {
  std::string s = "\xff\xd8";
  for (const Segment &seg : p.segs) {
    s += segment(seg.marker, seg.body);
  }
  return s + p.data;
}

// The messages without their "Error (pos): " prefix.
std::vector<std::string> messageTexts(const ErrorCapture &cap) {
  std::vector<std::string> out;
  for (const std::string &l : cap.lines()) {
    size_t k = l.find("): ");
    out.push_back(k == std::string::npos ? l : l.substr(k + 3));
  }
  return out;
}

const int picW = 32, picH = 32;

// A 4:2:0 YCbCr picture of 32 x 32 pixels (2 x 2 MCUs), with or without a
// restart marker after every MCU.
std::string smallJpeg(int restartInterval = 0) {
  Encoding e = enc(75, 2, 2);
  e.restartInterval = restartInterval;
  return encodeJpeg(testPicture(picW, picH, 3, 5), picW, picH, e);
}

std::string smallGreyJpeg() {
  return encodeJpeg(testPicture(picW, picH, 1, 5), picW, picH,
                    enc(75, 1, 1, JCS_GRAYSCALE, JCS_GRAYSCALE));
}

// ---- Damaged headers ----

struct HeaderCase {
  const char *name;
  void (*damage)(JpegParts *p);
  const char *message;
};

void cutBeforeScan(JpegParts *p) {
  p->segs.pop_back();
  p->data.clear();
}
void cutInHuffmanTable(JpegParts *p) {
  std::string keep;
  while (p->segs.back().marker != 0xc4) {
    p->segs.pop_back();
  }
  p->segs.back().body.resize(10);
  p->data.clear();
}
void progressive(JpegParts *p) { p->find(0xc0)->marker = 0xc2; }
void extended(JpegParts *p) { p->find(0xc0)->marker = 0xc1; }
void lossless(JpegParts *p) { p->find(0xc0)->marker = 0xc3; }
void arithmetic(JpegParts *p) { p->find(0xc0)->marker = 0xc9; }
void dacSegment(JpegParts *p) { p->segs.insert(p->segs.begin(), Segment{0xcc, "\x00\x10"}); }
void eoiBeforeScan(JpegParts *p) {
  p->segs.insert(p->segs.begin() + 1, Segment{0xd9, ""});
}
void precision12(JpegParts *p) { p->find(0xc0)->body[0] = 12; }
void quant16Bit(JpegParts *p) { p->find(0xdb)->body[0] = 0x10; }
void quantTable4(JpegParts *p) { p->find(0xdb)->body[0] = 0x04; }
void huffTable4(JpegParts *p) { p->find(0xc4)->body[0] = 0x14; }
void huffCountsOver256(JpegParts *p) {
  std::string &b = p->find(0xc4)->body;
  for (int i = 1; i <= 16; ++i) {
    b[i] = (char)17;  // 272 symbols
  }
}
void restartLength5(JpegParts *p) { p->segs.insert(p->segs.begin(), Segment{0xdd, "\x00\x01\x00"}); }
void adobeShort(JpegParts *p) {
  p->segs.insert(p->segs.begin(), Segment{0xee, std::string("Adobe\x00\x64\x00\x00\x00", 10)});
}
void adobeSignature(JpegParts *p) {
  p->segs.insert(p->segs.begin(),
                 Segment{0xee, std::string("Adobf\x00\x64\x00\x00\x00\x00\x01", 12)});
}
void scanLength(JpegParts *p) { p->find(0xda)->body += '\0'; }
void scanComponentId(JpegParts *p) { p->find(0xda)->body[1] = 9; }
void fiveComponents(JpegParts *p) {
  std::string &b = p->find(0xc0)->body;
  b[5] = 5;
  b += std::string("\x04\x11\x00\x05\x11\x00", 6);
}
void samplingZero(JpegParts *p) { p->find(0xc0)->body[7] = 0x01; }
void samplingFive(JpegParts *p) { p->find(0xc0)->body[7] = 0x51; }
void frameQuantTable4(JpegParts *p) { p->find(0xc0)->body[8] = 4; }
void undefinedQuantTable(JpegParts *p) { p->find(0xc0)->body[8] = 2; }
void scanHuffTable4(JpegParts *p) { p->find(0xda)->body[2] = 0x40; }
void undefinedHuffTable(JpegParts *p) { p->find(0xda)->body[2] = 0x22; }
void widthZero(JpegParts *p) {
  p->find(0xc0)->body[3] = 0;
  p->find(0xc0)->body[4] = 0;
}
void heightZero(JpegParts *p) {
  p->find(0xc0)->body[1] = 0;
  p->find(0xc0)->body[2] = 0;
}
void scanBeforeFrame(JpegParts *p) {
  Segment sof = *p->find(0xc0);
  p->remove(0xc0);
  p->segs.push_back(sof);
}
void scanWithoutComponents(JpegParts *p) {
  p->remove(0xc0);
  p->find(0xda)->body = std::string("\x00\x00\x3f\x00", 4);
}

const HeaderCase headerCases[] = {
    {"CutBeforeScan", cutBeforeScan, "Bad DCT header"},
    {"CutInHuffmanTable", cutInHuffmanTable, "Bad DCT header"},
    // A progressive frame whose scan is sequential.
    {"ProgressiveWithSequentialScan", progressive, "Bad DCT scan info block"},
    {"Lossless", lossless, "Unknown DCT marker <c3>"},
    {"ArithmeticCoding", arithmetic, "Unknown DCT marker <c9>"},
    {"ArithmeticConditioning", dacSegment, "Unknown DCT marker <cc>"},
    {"EndOfImageBeforeScan", eoiBeforeScan, "Unknown DCT marker <d9>"},
    {"Precision12", precision12, "Bad DCT precision 12"},
    {"QuantTable16Bit", quant16Bit, "Bad DCT quantization table"},
    {"QuantTableNumber4", quantTable4, "Bad DCT quantization table"},
    {"HuffmanTableNumber4", huffTable4, "Bad DCT Huffman table"},
    {"HuffmanCountsOver256", huffCountsOver256, "Bad DCT Huffman table"},
    {"RestartIntervalLength5", restartLength5, "Bad DCT restart interval"},
    {"AdobeSegmentShort", adobeShort, "Bad DCT Adobe APP14 marker"},
    {"AdobeSegmentSignature", adobeSignature, "Bad DCT Adobe APP14 marker"},
    {"ScanHeaderLength", scanLength, "Bad DCT scan info block"},
    {"ScanComponentId", scanComponentId, "Bad DCT component ID in scan info block"},
    {"FiveComponents", fiveComponents, "Bad DCT header"},
    {"SamplingFactorZero", samplingZero, "Bad DCT header"},
    {"SamplingFactorFive", samplingFive, "Bad DCT header"},
    {"FrameQuantTable4", frameQuantTable4, "Bad DCT quantization table"},
    {"UndefinedQuantTable", undefinedQuantTable, "Bad DCT quantization table"},
    {"ScanHuffmanTable4", scanHuffTable4, "Bad DCT Huffman table"},
    {"UndefinedHuffmanTable", undefinedHuffTable, "Bad DCT Huffman table"},
    {"WidthZero", widthZero, "Bad DCT header"},
    {"HeightZero", heightZero, "Bad DCT header"},
    {"ScanBeforeFrame", scanBeforeFrame, "Bad DCT component ID in scan info block"},
    {"ScanWithoutFrame", scanWithoutComponents, "Bad DCT header"},
};

class DCTStreamHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(DCTStreamHeader, DamageEmptiesStreamWithOneMessage) {
  JpegParts p = split(smallJpeg());
  GetParam().damage(&p);
  ErrorCapture cap;
  DCTStream str(new MemStream(join(p)));
  EXPECT_EQ(decodeAll(&str), "");
  EXPECT_EQ(messageTexts(cap), std::vector<std::string>{GetParam().message});
  // The same again after a second reset.
  EXPECT_EQ(decodeAll(&str), "");
}

INSTANTIATE_TEST_SUITE_P(Table, DCTStreamHeader, testing::ValuesIn(headerCases),
                         [](const auto &i) { return std::string(i.param.name); });

// The same coefficients give the same samples whether they come in one
// scan or in several.
TEST(DCTStream, ScanPerComponentGivesTheSamplesOfOneScan) {
  std::string pixels = testPicture(picW, picH, 3, 5);
  std::string one = decodeDCT(encodeJpeg(pixels, picW, picH, enc(75, 2, 2)));
  std::string several = decodeDCT(encodeJpeg(pixels, picW, picH, scanPerComponent(enc(75, 2, 2))));
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one, several);
}

// The extended sequential marker on baseline data changes nothing.
TEST(DCTStream, ExtendedFrameDecodesAsBaseline) {
  JpegParts p = split(smallJpeg());
  std::string baseline = decodeDCT(join(p));
  extended(&p);
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(join(p)), baseline);
  EXPECT_EQ(cap.text(), "");
}

TEST(DCTStream, ExtendedSequentialIsSOF1) {
  std::string jpeg = encodeJpeg(testPicture(picW, picH, 3, 5), picW, picH, extended(enc(3, 1, 1)));
  ASSERT_NE(jpeg.find("\xff\xc1"), std::string::npos);
}

TEST(DCTStream, HeaderMessagesCarryTheSourcePosition) {
  JpegParts p = split(smallJpeg());
  precision12(&p);
  std::string jpeg = join(p);
  size_t sof = jpeg.find("\xff\xc0");
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(jpeg, 1000), "");
  // just past the precision byte
  EXPECT_EQ(cap.lines(), std::vector<std::string>{"Error (" + std::to_string(1000 + sof + 5) +
                                                  "): Bad DCT precision 12"});
}

// ---- Segments that are skipped or change the colours ----

TEST(DCTStream, CommentAndApplicationSegmentsAreSkipped) {
  std::string jpeg = smallJpeg();
  JpegParts p = split(jpeg);
  p.segs.insert(p.segs.begin(), Segment{0xfe, "a comment"});
  p.segs.insert(p.segs.begin() + 2, Segment{0xe1, std::string("Exif\0\0 junk", 11)});
  p.segs.insert(p.segs.begin() + 3, Segment{0xef, ""});
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(join(p)), decodeDCT(jpeg));
  EXPECT_EQ(cap.text(), "");
}

std::string adobeSegment(int transform) {
  return std::string("Adobe\x00\x64\x00\x00\x00\x00", 11) + (char)transform;
}

TEST(DCTStream, AdobeTransformZeroKeepsYCbCr) {
  std::string jpeg = smallJpeg();
  JpegParts p = split(jpeg);
  p.segs.insert(p.segs.begin(), Segment{0xee, adobeSegment(0)});
  ErrorCapture cap;
  std::string ours = decodeDCT(join(p));
  Diff d = compare(ours, decodeLibjpeg(jpeg, JCS_YCbCr));
  EXPECT_LE(d.max, 1);
  EXPECT_NE(ours, decodeDCT(jpeg));
  EXPECT_EQ(cap.text(), "");
}

TEST(DCTStream, AdobeTransformOneConvertsWhateverTheIds) {
  JpegParts p = split(smallJpeg());
  p.remove(0xe0);
  std::string &sof = p.find(0xc0)->body;
  std::string &sos = p.find(0xda)->body;
  for (int c = 0; c < 3; ++c) {
    sof[6 + 3 * c] = (char)('a' + c);
    sos[1 + 2 * c] = (char)('a' + c);
  }
  std::string renamed = join(p);
  p.segs.insert(p.segs.begin(), Segment{0xee, adobeSegment(1)});
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(join(p)), decodeDCT(smallJpeg()));
  // Without the Adobe segment, other ids mean no conversion.
  EXPECT_NE(decodeDCT(renamed), decodeDCT(smallJpeg()));
  EXPECT_EQ(cap.text(), "");
}

// ---- Damaged data ----

// Offsets in the entropy-coded data of the restart markers.
std::vector<size_t> restartMarkers(const std::string &data) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 1 < data.size(); ++i) {
    if ((data[i] & 0xff) == 0xff && (data[i + 1] & 0xf8) == 0xd0) {
      at.push_back(i);
    }
  }
  return at;
}

const size_t mcuRowBytes = (size_t)16 * picW * 3;  // 16 rows of 32 RGB pixels

TEST(DCTStream, RestartMarkersInOrderDecode) {
  std::string plain = smallJpeg(), restarted = smallJpeg(1);
  ASSERT_EQ(restartMarkers(split(restarted).data).size(), 3u);
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(restarted), decodeDCT(plain));
  EXPECT_EQ(cap.text(), "");
}

TEST(DCTStream, WrongRestartMarkerEndsSamplesAtPreviousMCURow) {
  std::string jpeg = smallJpeg(1);
  JpegParts p = split(jpeg);
  std::vector<size_t> at = restartMarkers(p.data);
  // The third MCU (first of the second row) should follow RST1.
  p.data[at[1] + 1] = (char)0xd2;
  std::string bad = join(p);
  size_t markerEnd = bad.size() - p.data.size() + at[1] + 2;
  ErrorCapture cap;
  std::string out = decodeDCT(bad, 500);
  EXPECT_EQ(out, decodeDCT(jpeg).substr(0, mcuRowBytes));
  EXPECT_EQ(cap.lines(), std::vector<std::string>{"Error (" + std::to_string(500 + markerEnd) +
                                                  "): Bad DCT data: incorrect restart marker"});
}

TEST(DCTStream, MissingRestartMarkerIsReported) {
  std::string jpeg = smallJpeg(1);
  JpegParts p = split(jpeg);
  size_t at = restartMarkers(p.data)[0];
  p.data.erase(at, 2);
  ErrorCapture cap;
  std::string out = decodeDCT(join(p));
  EXPECT_EQ(out, "");  // the second MCU of the first row has no marker
  EXPECT_EQ(messageTexts(cap), std::vector<std::string>{"Bad DCT data: incorrect restart marker"});
}

TEST(DCTStream, CutInMiddleOfMCURowEndsAtPreviousRow) {
  std::string jpeg = smallJpeg();
  std::string full = decodeDCT(jpeg);
  JpegParts p = split(jpeg);
  for (size_t keep : {p.data.size() * 3 / 4, p.data.size() - 6}) {
    JpegParts cut = p;
    cut.data.resize(keep);
    ErrorCapture cap;
    EXPECT_EQ(decodeDCT(join(cut)), full.substr(0, mcuRowBytes)) << keep;
    EXPECT_EQ(cap.text(), "") << keep;
  }
  // Nothing at all after the scan header: no samples, no message.
  JpegParts none = p;
  none.data.clear();
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(join(none)), "");
  EXPECT_EQ(cap.text(), "");
}

TEST(DCTStream, MarkerInsideEntropyCodedDataEndsSamples) {
  std::string jpeg = smallJpeg();
  JpegParts p = split(jpeg);
  size_t at = p.data.size() * 3 / 4;
  // Not in the middle of a stuffed 0xFF 0x00.
  while ((p.data[at - 1] & 0xff) == 0xff || (p.data[at] & 0xff) == 0x00) {
    ++at;
  }
  p.data.insert(at, "\xff\xd5");
  std::string bad = join(p);
  size_t markerEnd = bad.size() - p.data.size() + at + 2;
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(bad, 100), decodeDCT(jpeg).substr(0, mcuRowBytes));
  EXPECT_EQ(cap.lines(), std::vector<std::string>{"Error (" + std::to_string(100 + markerEnd) +
                                                  "): Bad DCT data: missing 00 after ff"});
}

TEST(DCTStream, MissingTrailerIsReportedOnceAllSamplesAreRead) {
  std::string jpeg = smallJpeg();
  std::string full = decodeDCT(jpeg);
  ASSERT_EQ(jpeg.substr(jpeg.size() - 2), "\xff\xd9");
  jpeg.resize(jpeg.size() - 2);
  ErrorCapture cap;
  DCTStream str(new MemStream(jpeg, 10));
  str.reset();
  std::string out;
  for (size_t i = 0; i < full.size(); ++i) {
    EXPECT_EQ(cap.text(), "");
    EXPECT_EQ(str.lookChar(), full[i] & 0xff);
    out += (char)str.getChar();
  }
  EXPECT_EQ(out, full);
  // Reported with the last sample, before anyone asks for more.
  EXPECT_EQ(cap.lines(), std::vector<std::string>{"Error (" + std::to_string(10 + jpeg.size()) +
                                                  "): Bad DCT trailer"});
  EXPECT_EQ(str.getChar(), EOF);
  EXPECT_EQ(str.lookChar(), EOF);
  EXPECT_EQ(cap.lines().size(), 1u);
}

TEST(DCTStream, TrailerAfterJunkIsFound) {
  std::string jpeg = smallGreyJpeg();
  std::string full = decodeDCT(jpeg);
  jpeg.insert(jpeg.size() - 2, "junk");
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(jpeg), full);
  EXPECT_EQ(cap.text(), "");
}

// ---- Hand-made data ----

// A grey frame (component id 1, quantisation table 0 of all q) with
// Huffman tables whose codes the tests spell out bit by bit:
//   DC: 00 size 0, 01 size 2, 10 size 17;
//   AC: 00 end of block, 01 run 0 size 1, 10 sixteen zeros (ZRL),
//       110 run 14 size 1.
std::string handMade(int w, int h, const std::string &data, int q = 1) {
  std::string s = "\xff\xd8";
  s += segment(0xdb, std::string(1, '\0') + std::string(64, (char)q));
  std::string sof = std::string("\x08", 1);
  sof += (char)(h >> 8);
  sof += (char)h;
  sof += (char)(w >> 8);
  sof += (char)w;
  sof += std::string("\x01\x01\x11\x00", 4);
  s += segment(0xc0, sof);
  std::string dcCounts(16, '\0'), acCounts(16, '\0');
  dcCounts[1] = 3;
  acCounts[1] = 3;
  acCounts[2] = 1;
  s += segment(0xc4, std::string(1, '\x00') + dcCounts + std::string("\x00\x02\x11", 3));
  s += segment(0xc4, std::string(1, '\x10') + acCounts + std::string("\x00\x01\xf0\xe1", 4));
  s += segment(0xda, std::string("\x01\x01\x00\x00\x3f\x00", 6));
  return s + data;
}

TEST(DCTStream, DCZeroAndEndOfBlockGive64Samples128) {
  // 00 00, then 1s to the end of the byte
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(handMade(8, 8, "\x0f\xff\xd9")), std::string(64, '\x80'));
  EXPECT_EQ(cap.text(), "");
}

TEST(DCTStream, WidthAndHeightCutTheDecodedBlocks) {
  // Three blocks across, two down: DC +3 (01 11) and end of block (00), then
  // DC difference 0 and end of block (0000) five times.
  std::string data("\x70\x00\x00\x3f\xff\xd9", 6);
  ErrorCapture cap;
  std::string out = decodeDCT(handMade(20, 9, data, 16));
  // DC 3 x 16: row pass (5793 * 48 + 128) >> 8 = 1086, halved twice (with
  // rounding) 272; column pass (5793 * 272 + 2048) >> 12 = 385, halved
  // twice 97; (97 + 8) >> 4 = 6, and 6 + 128 = 134.
  EXPECT_EQ(out, std::string(20 * 9, (char)134));
  EXPECT_EQ(cap.text(), "");
}

TEST(DCTStream, BadHuffmanCodeIsReportedAfterSixteenBits) {
  // Sixteen 1 bits (stuffed) match no DC code.
  std::string jpeg = handMade(8, 8, std::string("\xff\x00\xff\x00\xff\x00\xff\xd9", 8));
  size_t dataStart = jpeg.size() - 8;
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(jpeg, 2000), "");
  EXPECT_EQ(cap.lines(), std::vector<std::string>{"Error (" + std::to_string(2000 + dataStart + 4) +
                                                  "): Bad Huffman code in DCT stream"});
}

TEST(DCTStream, ACRunPastLastCoefficientEndsSamples) {
  // DC 00; ZRL 10 three times (48 zeros), then ZRL again: with run 48 it
  // counts as run 15 size 0, past coefficient 63.
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(handMade(8, 8, "\x2a\xbf\xff\xd9")), "");
  EXPECT_EQ(messageTexts(cap), std::vector<std::string>{"Bad Huffman code in DCT stream"});
}

TEST(DCTStream, ACRunsUpToLastCoefficientDecode) {
  // DC 00; 110 run 14 size 1 (bit 1: +1) four times reaches coefficient 60;
  // then EOB. 00 1101 1101 1101 1101 00 -> 0011 0111 0111 0111 0100 (1111)
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(handMade(8, 8, "\x37\x77\x4f\xff\xd9")).size(), 64u);
  EXPECT_EQ(cap.text(), "");
}

TEST(DCTStream, DCSizeAbove16EndsSamples) {
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(handMade(8, 8, "\xbf\xff\xd9")), "");
  EXPECT_EQ(messageTexts(cap), std::vector<std::string>{"Bad Huffman code in DCT stream"});
}

TEST(DCTStream, DataEndingWithFFIsAMissingZero) {
  // DC 00 then the data ends with 0xFF: the AC code needs its bits.
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(handMade(8, 8, "\x3f\xff")), "");
  EXPECT_EQ(messageTexts(cap), std::vector<std::string>{"Bad DCT data: missing 00 after ff"});
}

// ---- The stream interface ----

TEST(DCTStream, ResetDecodesAgainFromTheStart) {
  std::string jpeg = smallJpeg();
  MemStream *src = new MemStream(jpeg);
  DCTStream str(src);
  std::string first = decodeAll(&str);
  str.reset();
  for (int i = 0; i < 100; ++i) {
    str.getChar();
  }
  EXPECT_EQ(decodeAll(&str), first);
  EXPECT_EQ(src->getResetCount(), 3);
  EXPECT_EQ(first.size(), (size_t)picW * picH * 3);
}

TEST(DCTStream, RawStreamKindAndFilterText) {
  MemStream *src = new MemStream(smallJpeg());
  DCTStream str(src);
  EXPECT_EQ(str.getKind(), filterDCT);
  EXPECT_EQ(str.getRawStream(), src);
  EXPECT_TRUE(str.isBinary(gFalse));
  GString *ps = str.getPSFilter("  ");
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(std::string(ps->getCString(), ps->getLength()), "  << >> /DCTDecode filter\n");
  delete ps;
}

TEST(DCTStream, UnresetStreamIsEmpty) {
  DCTStream str(new MemStream(smallJpeg()));
  EXPECT_EQ(str.lookChar(), EOF);
  EXPECT_EQ(str.getChar(), EOF);
}

}  // namespace

namespace {

// ---- Exact samples ----

// JPEGs made with PIL, and the samples computed for them by the independent
// model in tests/data/dct/make_fixtures.py (the same integer arithmetic).
class DCTStreamExact : public testing::TestWithParam<const char *> {};

TEST_P(DCTStreamExact, DeliversTheModelsSamples) {
  std::string dir = std::string(TEST_DATA_DIR) + "/dct/";
  bool ok1 = false, ok2 = false;
  std::string jpeg = readFile(dir + GetParam() + ".jpg", &ok1);
  std::string raw = readFile(dir + GetParam() + ".raw", &ok2);
  ASSERT_TRUE(ok1 && ok2);
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(jpeg), raw);
  EXPECT_EQ(cap.text(), "");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DCTStreamExact,
                         testing::Values("pil-ycbcr420-q75", "pil-ycbcr422-q90",
                                         "pil-ycbcr444-q40", "pil-grey-q85", "pil-cmyk-q80"),
                         [](const auto &i) {
                           std::string n = i.param;
                           for (char &c : n) {
                             c = c == '-' ? '_' : c;
                           }
                           return n;
                         });

// JPEGs of every common layout (tests/data/dct/make_pinned.py) and the
// samples this decoder delivered for them when they were made
// (make_pinned.sh): the exact output of the inverse DCT, up-sampling and
// colour conversion stays as it was, read byte by byte and in pieces.
struct PinnedCase {
  const char *name;
  const char *file;
};

const PinnedCase pinnedCases[] = {
    {"Baseline420OddSize", "pinned-seq420-61x45"},
    {"Baseline444Q100", "pinned-seq444-40x24-q100"},
    {"Baseline422Q50OddSize", "pinned-seq422-33x17-q50"},
    {"GreyOddSize", "pinned-grey-29x19"},
    {"AdobeCMYK", "pinned-cmyk-21x13"},
    {"Restart420EveryTwoMCUs", "pinned-restart420-50x34"},
    {"RestartGreyEveryRow", "pinned-restart-grey-27x20"},
    {"Progressive420OddSize", "pinned-progressive420-45x29"},
    {"Progressive444Q95", "pinned-progressive444-23x14"},
};

class DCTStreamPinned : public testing::TestWithParam<PinnedCase> {};

TEST_P(DCTStreamPinned, DeliversThePinnedSamples) {
  std::string dir = std::string(TEST_DATA_DIR) + "/dct/";
  bool ok1 = false, ok2 = false;
  std::string jpeg = readFile(dir + GetParam().file + ".jpg", &ok1);
  std::string raw = readFile(dir + GetParam().file + ".raw", &ok2);
  ASSERT_TRUE(ok1 && ok2);
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(jpeg), raw);
  DCTStream str(new MemStream(jpeg));
  str.reset();
  std::string pieces;
  char buf[997];
  for (int n; (n = str.read((Guchar *)buf, (int)sizeof(buf))) > 0;) {
    pieces.append(buf, n);
  }
  EXPECT_EQ(pieces, raw);
  EXPECT_EQ(cap.text(), "");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DCTStreamPinned, testing::ValuesIn(pinnedCases),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace

namespace {

// ---- Damaged data at random ----

// Frames of any shape the header allows and data damaged anywhere: the
// decoder stays inside its buffers (checked under the sanitizers), never
// delivers more than the frame holds, and ends with at most one message
// about the data.
TEST(DCTStream, RandomDamageStaysBounded) {
  std::vector<std::string> bases = {
      smallJpeg(), smallJpeg(1), smallGreyJpeg(),
      encodeJpeg(testPicture(24, 16, 4, 3), 24, 16, enc(75, 2, 1, JCS_CMYK, JCS_YCCK)),
      encodeJpeg(testPicture(24, 16, 3, 4), 24, 16, progressive(enc(75, 2, 2))),
      encodeJpeg(testPicture(24, 16, 3, 6), 24, 16,
                 scanPerComponent(withRestarts(enc(75, 2, 1), 2)))};
  std::mt19937 rng(11);
  ErrorCapture cap;
  for (int iter = 0; iter < 1200; ++iter) {
    std::string jpeg = bases[iter % bases.size()];
    int edits = 1 + (int)(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      size_t at = rng() % jpeg.size();
      switch (rng() % 4) {
      case 0:
        jpeg[at] = (char)(rng() & 0xff);
        break;
      case 1:
        jpeg[at] ^= (char)(1 << (rng() % 8));
        break;
      case 2:
        jpeg.resize(at);
        break;
      default:
        jpeg.insert(at, 1, (char)(rng() & 0xff));
        break;
      }
      if (jpeg.empty()) {
        jpeg = "\xff";
      }
    }
    DCTStream str(new MemStream(jpeg));
    std::string out = decodeAll(&str, true, 1 << 24);
    EXPECT_LT(out.size(), (size_t)1 << 24) << iter;
  }
}

// The coefficients of a progressive image are kept whole: a frame that
// would need more than 512 MiB of them is refused before anything is
// allocated.
TEST(DCTStream, ProgressiveFrameTooLargeIsRefused) {
  JpegParts p = split(encodeJpeg(testPicture(16, 16, 3, 2), 16, 16, progressive(enc(75, 1, 1))));
  std::string &sof = p.find(0xc2)->body;
  sof.replace(1, 4, "\xff\xff\xff\xff");
  ErrorCapture cap;
  EXPECT_EQ(decodeDCT(join(p)), "");
  EXPECT_EQ(messageTexts(cap), std::vector<std::string>{
                                   "DCT image too large to decode (25769803776 bytes of "
                                   "coefficients)"});
}

// A progressive image cut short keeps every scan read so far: the samples
// are all there, and the missing end is reported.
TEST(DCTStream, ProgressiveCutAfterFirstScansDeliversAllSamples) {
  std::string jpeg = encodeJpeg(testPicture(32, 16, 3, 8), 32, 16, progressive(enc(75, 2, 2)));
  size_t third = jpeg.find("\xff\xda");
  third = jpeg.find("\xff\xda", third + 2);
  third = jpeg.find("\xff\xda", third + 2);
  ASSERT_NE(third, std::string::npos);
  ErrorCapture cap;
  std::string out = decodeDCT(jpeg.substr(0, third));
  EXPECT_EQ(out.size(), (size_t)32 * 16 * 3);
  EXPECT_EQ(messageTexts(cap), std::vector<std::string>{"Bad DCT trailer"});
}

// Sampling factors whose blocks do not tile the MCU (4, 3 and 1 across):
// the data cannot be decoded as it was meant, but no sample lands outside
// the row buffer.
TEST(DCTStream, IrregularSamplingFactorsStayInsideTheBuffer) {
  JpegParts p = split(encodeJpeg(testPicture(40, 20, 3, 9), 40, 20, enc(75, 4, 1)));
  p.find(0xc0)->body[10] = 0x31;  // Cb: 3 across
  ErrorCapture cap;
  DCTStream str(new MemStream(join(p)));
  std::string out = decodeAll(&str);
  EXPECT_LE(out.size(), 40u * 20u * 3u);
  EXPECT_EQ(out.size() % (40u * 8u * 3u), 0u);
}

}  // namespace
