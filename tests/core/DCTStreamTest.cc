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
  // Samples are interleaved by pixel, with rows from top to bottom and no padding, which is the
  // layout both decoders deliver.
  std::string s((size_t)w * h * comps, '\0');
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < comps; ++c) {
        int v = (x * (3 + c) + y * (5 - c)) % 256;
        // Inverts some of the tiles of 11 x 7 pixels. These sizes do not divide evenly into 8 x 8
        // blocks, so the edges fall at varying places inside the blocks.
        if (((x / 11) + (y / 7) + c) % 4 == 0) {
          v = 255 - v;
        }
        // The noise runs from -8 to +8 and can leave the range of a byte, so the sum is clamped:
        // 250 + 8 = 258 is stored as 255, where a plain cast would wrap it to 2.
        v += (int)(rng() % 17) - 8;
        s[((size_t)y * w + x) * comps + c] = (char)(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return s;
}

// Settings for encodeJpeg. The defaults give an RGB picture stored as baseline YCbCr without
// subsampling.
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
};

std::string encodeJpeg(const std::string &pixels, int w, int hgt, const Encoding &e) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char *buf = nullptr;
  unsigned long len = 0;
  // With a null buffer libjpeg allocates one itself and enlarges it as needed. It belongs to the
  // caller, who frees it below.
  jpeg_mem_dest(&cinfo, &buf, &len);
  cinfo.image_width = w;
  cinfo.image_height = hgt;
  cinfo.in_color_space = e.in;
  cinfo.input_components = e.in == JCS_GRAYSCALE ? 1 : e.in == JCS_CMYK ? 4 : 3;
  // The defaults depend on in_color_space, so that must be set before this call.
  jpeg_set_defaults(&cinfo);
  // This call resets the sampling factors and the choice of a JFIF header. The component loop and
  // the write_JFIF_header line must therefore come after it, or their settings would be lost.
  jpeg_set_colorspace(&cinfo, e.stored);
  // TRUE limits the quantisation values to 255, so low qualities still give the 8-bit tables of
  // baseline JPEG.
  jpeg_set_quality(&cinfo, e.quality, TRUE);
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
  jpeg_start_compress(&cinfo, TRUE);
  int stride = w * cinfo.input_components;
  while (cinfo.next_scanline < cinfo.image_height) {
    // The cast drops const because libjpeg's row type has none; the compressor just reads the row.
    JSAMPROW row = (JSAMPROW)&pixels[(size_t)cinfo.next_scanline * stride];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string out((const char *)buf, len);
  jpeg_destroy_compress(&cinfo);
  // Destroying the compressor does not release the output buffer, and the copy in out has to be
  // made before this.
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
  // jpeg_read_header fills in default decoding parameters, so these three choices come after it,
  // and before jpeg_start_decompress, which acts on them.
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
  // startPos is the position the source claims for its first byte. Positions in messages count
  // from it, so tests pass a value other than 0 to see that it is added. Nothing here deletes the
  // MemStream; it is handed over to the decoder.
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
    // 256 is more than two bytes can differ, so a wrong length fails any limit on max. Two empty
    // strings count as different too, which keeps a decoder that delivers nothing from passing as
    // a match. The mean stays 0 in this case, so callers must look at max.
    d.max = 256;
    return d;
  }
  long long sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // The masks matter where char is signed: 0x80 would otherwise be read as -128 and its distance
    // from 0x7f would come out as 255 instead of 1.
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
// Catches what the largest difference lets through: a picture that is one step too bright
// everywhere has max 1 but mean 1.0.
const double maxMeanDiff = 0.25;

struct OracleCase {
  const char *name;
  int w, h;
  Encoding enc;
  J_COLOR_SPACE out;  // what libjpeg should convert to
};

// Only component 0 gets the given factors; the others stay at 1 x 1. So 2, 2 halves the remaining
// components in both directions, 4, 1 quarters them across, and for YCCK this applies to K as
// well.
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

// The parameter is a copy, so this and the two helpers below can be wrapped around enc or each
// other inside the table.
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

// The odd sizes check cropping: 37 x 29 with MCUs of 16 x 16 takes 3 x 2 of them, 48 x 32 pixels.
// RestartEvery3MCUs has 8 MCUs in a row, so markers fall inside rows, and its 40 MCUs need 13
// markers, so their numbers wrap after 7. RestartGreyEvery10 has 10 blocks in a row and puts its
// markers between rows.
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
};

class DCTStreamOracle : public testing::TestWithParam<OracleCase> {};

TEST_P(DCTStreamOracle, MatchesLibjpegWithinTolerance) {
  const OracleCase &c = GetParam();
  int comps = c.enc.in == JCS_GRAYSCALE ? 1 : c.enc.in == JCS_CMYK ? 4 : 3;
  std::string jpeg = encodeJpeg(testPicture(c.w, c.h, comps, 7), c.w, c.h, c.enc);
  ErrorCapture cap;
  std::string ours = decodeDCT(jpeg);
  std::string theirs = decodeLibjpeg(jpeg, c.out);
  // A wrong size stops the test here, with the two sizes in the report, before compare turns it
  // into a mere 256.
  ASSERT_EQ(ours.size(), (size_t)c.w * c.h * comps);
  Diff d = compare(ours, theirs);
  EXPECT_LE(d.max, maxSampleDiff);
  EXPECT_LE(d.mean, maxMeanDiff);
  EXPECT_EQ(cap.text(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, DCTStreamOracle, testing::ValuesIn(oracleCases),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace
