// DCT decoding speed: DCTStream (over a FileStream, read byte by byte
// through the Stream interface as the image writer does) beside libjpeg's
// own decoding of the same data from memory, and what handing out the same
// number of bytes one at a time costs by itself (Plain: the samples stored
// uncompressed, read with getChar() from a FileStream). The JPEGs are made
// here with libjpeg: photograph-like pictures of 2048 x 1536 pixels (3.1
// megapixels) at quality 85. The "MP/s" counter gives megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <random>
#include <string>
#include <vector>

#include "DCTStream.h"
#include "Object.h"

namespace {

// Both sides are multiples of 16, so even with 2:2 sampling, where an MCU covers 16 x 16 pixels,
// the picture divides into whole MCUs (128 x 96) with no padding at the edges.
const int picWidth = 2048;
const int picHeight = 1536;

// Smooth shading, edges and texture, like a scanned photograph.
std::string picture(int comps) {
  // The fixed seed gives the same picture on every run, so timings of different runs compare the
  // same data.
  std::mt19937 rng(3);
  std::string s((size_t)picWidth * picHeight * comps, '\0');
  for (int y = 0; y < picHeight; ++y) {
    for (int x = 0; x < picWidth; ++x) {
      for (int c = 0; c < comps; ++c) {
        int v = (x / 9 + y / 7 + 40 * c) & 0xff;
        // Every other tile of a 64 x 32 checkerboard gets changed contrast, which makes the edges.
        // At x = 64, y = 0, c = 0, v is 7 and becomes 7 * 3 / 4 + 30 = 35.
        if (((x >> 6) ^ (y >> 5)) & 1) {
          v = (v * 3 / 4 + 30) & 0xff;
        }
        // Noise from -6 to 6. The remainder is cast to int before the subtraction because rng() is
        // unsigned. The sum can leave 0..255 by up to 6, hence the clamping below.
        v += (int)(rng() % 13) - 6;
        s[((size_t)y * picWidth + x) * comps + c] = (char)(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return s;
}

// Compresses interleaved 8-bit samples into a JPEG in memory. hSamp and vSamp apply to the first
// component only; the others keep libjpeg's default of 1, so 2 and 2 on RGB input (stored as
// YCbCr) halve the chroma both ways. The standard error handler ends the process on a fatal error,
// so there is no failure result.
std::string encode(const std::string &pixels, J_COLOR_SPACE in, int comps, int hSamp, int vSamp) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char *buf = nullptr;
  unsigned long len = 0;
  // With a null buffer and length 0, libjpeg allocates the output itself and enlarges it as
  // needed; it is left to this function to free.
  jpeg_mem_dest(&cinfo, &buf, &len);
  cinfo.image_width = picWidth;
  cinfo.image_height = picHeight;
  cinfo.in_color_space = in;
  cinfo.input_components = comps;
  // The defaults depend on the input colour space set above, and they overwrite quality and
  // sampling factors, so those must be set afterwards.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  cinfo.comp_info[0].h_samp_factor = hSamp;
  cinfo.comp_info[0].v_samp_factor = vSamp;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = (JSAMPROW)&pixels[(size_t)cinfo.next_scanline * picWidth * comps];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // buf and len are final only after jpeg_finish_compress(), so the copy cannot be made earlier.
  std::string out((const char *)buf, len);
  jpeg_destroy_compress(&cinfo);
  free(buf);
  return out;
}

// One picture in the forms the benchmarks need: jpeg for libjpeg in memory, f with the same bytes
// for DCTStream, and plainF for the uncompressed reading.
struct Sample {
  std::string jpeg;
  int comps;
  FILE *f;
  FILE *plainF;  // as many bytes as the decoded samples
};

Sample *makeSample(J_COLOR_SPACE in, int comps, int hSamp, int vSamp) {
  std::string pixels = picture(comps);
  Sample *s = new Sample{encode(pixels, in, comps, hSamp, vSamp), comps, tmpfile(), tmpfile()};
  fwrite(pixels.data(), 1, pixels.size(), s->plainF);
  // C requires a flush or a seek between writing to a FILE and reading from it.
  fflush(s->plainF);
  fprintf(stderr, "JPEG of %d components, sampling %d:%d: %zu bytes, %.2f bits per pixel\n", comps,
          hSamp, vSamp, s->jpeg.size(), 8.0 * s->jpeg.size() / ((double)picWidth * picHeight));
  fwrite(s->jpeg.data(), 1, s->jpeg.size(), s->f);
  fflush(s->f);
  return s;
}

// The static is built on the first call and kept for the whole run, so repeated calls of a
// benchmark function don't encode again.
Sample *sample444() {
  static Sample *s = makeSample(JCS_RGB, 3, 1, 1);
  return s;
}
Sample *sample420() {
  static Sample *s = makeSample(JCS_RGB, 3, 2, 2);
  return s;
}
Sample *sampleGrey() {
  static Sample *s = makeSample(JCS_GRAYSCALE, 1, 1, 1);
  return s;
}
Sample *sampleCMYK() {
  static Sample *s = makeSample(JCS_CMYK, 4, 1, 1);
  return s;
}

// Built out of line, so that getChar() below stays a virtual call.
__attribute__((noinline)) Stream *openDCT(Sample *s) {
  Object none;
  none.initNull();
  return new DCTStream(new FileStream(s->f, 0, (int)s->jpeg.size(), &none));
}

__attribute__((noinline)) Stream *openPlain(Sample *s) {
  Object none;
  none.initNull();
  // The largest length, for four components, is 12582912 and fits an int.
  return new FileStream(s->plainF, 0, picWidth * picHeight * s->comps, &none);
}

void setRate(benchmark::State &state) {
  // The library multiplies this value by the iterations and divides by the time: 10 iterations in
  // 0.5 s give 3.145728 * 10 / 0.5, about 62.9. Pixels are counted, not samples, whatever the
  // number of components.
  state.counters["MP/s"] = benchmark::Counter((double)picWidth * picHeight / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

// Opening, resetting and deleting the stream are timed along with the reading, as decodeLibjpeg()
// also times its setup.
void readBytes(benchmark::State &state, Sample *s, Stream *(*open)(Sample *)) {
  size_t expected = (size_t)picWidth * picHeight * s->comps;
  for (auto _ : state) {
    Stream *str = open(s);
    str->reset();
    size_t n = 0;
    unsigned sum = 0;
    int c;
    while ((c = str->getChar()) != EOF) {
      sum += c;
      ++n;
    }
    delete str;
    // A stream that ends early would otherwise show up as a fast one.
    if (n != expected) {
      state.SkipWithError("wrong size");
      return;
    }
    benchmark::DoNotOptimize(sum);
  }
  setRate(state);
}

void decodeLibjpeg(benchmark::State &state, Sample *s) {
  // Allocated once outside the loop, so that only decoding is timed.
  std::vector<unsigned char> out((size_t)picWidth * picHeight * s->comps);
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, (const unsigned char *)s->jpeg.data(), s->jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // The output sizes are set by jpeg_start_decompress(), so the stride can't be computed before
    // it. By default the output has as many components as the sample, so the rows exactly fill
    // out.
    int stride = cinfo.output_width * cinfo.output_components;
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = &out[(size_t)cinfo.output_scanline * stride];
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(out.data());
  }
  setRate(state);
}

// The sample is an argument, so it is built before the timed loop starts.
void BM_DCT444(benchmark::State &state) { readBytes(state, sample444(), openDCT); }
void BM_Libjpeg444(benchmark::State &state) { decodeLibjpeg(state, sample444()); }
void BM_Plain444(benchmark::State &state) { readBytes(state, sample444(), openPlain); }
void BM_DCT420(benchmark::State &state) { readBytes(state, sample420(), openDCT); }
void BM_Libjpeg420(benchmark::State &state) { decodeLibjpeg(state, sample420()); }
void BM_DCTGrey(benchmark::State &state) { readBytes(state, sampleGrey(), openDCT); }
void BM_LibjpegGrey(benchmark::State &state) { decodeLibjpeg(state, sampleGrey()); }
void BM_PlainGrey(benchmark::State &state) { readBytes(state, sampleGrey(), openPlain); }
void BM_DCTCMYK(benchmark::State &state) { readBytes(state, sampleCMYK(), openDCT); }
void BM_LibjpegCMYK(benchmark::State &state) { decodeLibjpeg(state, sampleCMYK()); }
void BM_PlainCMYK(benchmark::State &state) { readBytes(state, sampleCMYK(), openPlain); }

BENCHMARK(BM_DCT444)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libjpeg444)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain444)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DCT420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libjpeg420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DCTGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DCTCMYK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegCMYK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCMYK)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
