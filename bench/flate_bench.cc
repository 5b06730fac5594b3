// Inflating speed: FlateStream (over a FileStream, and over the decoders
// that come under it in files: ASCII85 as reportlab writes it, ASCIIHex,
// RC4 decryption; read byte by byte through the Stream interface as every
// reader does) beside zlib's own inflate of the same data from memory.
// Throughput counts decompressed bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ASCII85Stream.h"
#include "ASCIIHexStream.h"
#include "DecryptStream.h"
#include "FlateStream.h"
#include "PredictorStream.h"
#include "Object.h"

namespace {

// About 4 MB like a page content stream: operators, numbers and strings.
std::string contentData() {
  static const char *words[] = {"BT ", "ET ", "/F1 12 Tf ", "1 0 0 1 72 720 Tm ", "Td ", "TJ ",
                                "(Hello) Tj ", "(world) Tj ", "re f ", "q ", "Q ", "0.5 g ",
                                "\n", "[(A)120(B)-30(C)] TJ ", "0 -14 TD ", "cm "};
  std::mt19937 rng(1);
  std::string s;
  while (s.size() < (4u << 20)) {
    s += words[rng() % 16];
    if (rng() % 3 == 0) {
      s += std::to_string(rng() % 1000) + " ";
    }
  }
  return s;
}

// Pixels per row of the image samples.
const int imageWidth = 1024;

// About 4 MB like a scanned RGB image: smooth gradients with noise.
std::string imageData() {
  std::mt19937 rng(2);
  std::string s;
  const int w = imageWidth;
  const int h = (4 << 20) / (3 * w);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        int v = (x * (c + 1) / 4 + y / 3) & 0xff;
        s += (char)(v + (int)(rng() % 5));
      }
    }
  }
  return s;
}

std::string compress(const std::string &data) {
  uLongf len = compressBound(data.size());
  std::string out(len, '\0');
  compress2((Bytef *)&out[0], &len, (const Bytef *)data.data(), data.size(), 6);
  out.resize(len);
  return out;
}

// Base-85 text of data in lines of 80 characters, ended by "~>".
std::string ascii85(const std::string &data) {
  std::string s;
  int col = 0;
  for (size_t i = 0; i < data.size(); i += 4) {
    unsigned long v = 0;
    size_t n = data.size() - i < 4 ? data.size() - i : 4;
    for (size_t k = 0; k < 4; ++k) {
      v = v * 256 + (k < n ? (unsigned char)data[i + k] : 0);
    }
    char g[5];
    for (int k = 4; k >= 0; --k) {
      g[k] = (char)('!' + v % 85);
      v /= 85;
    }
    s.append(g, n + 1);
    if ((col += (int)n + 1) >= 80) {
      s += '\n';
      col = 0;
    }
  }
  return s + "~>";
}

// imageData() with the PNG predictors applied the way image writers do:
// one method tag per row (cycling through sub, up, average and Paeth) and
// 3 bytes per pixel; and with the TIFF predictor (8-bit differences).
std::string pngPredicted(const std::string &plain) {
  const int len = imageWidth * 3, bp = 3;
  std::string s;
  for (size_t y = 0; (y + 1) * len <= plain.size(); ++y) {
    const unsigned char *row = (const unsigned char *)plain.data() + y * len;
    const unsigned char *up = y > 0 ? row - len : nullptr;
    int method = 1 + (int)(y % 4);
    s += (char)method;
    for (int i = 0; i < len; ++i) {
      int a = i >= bp ? row[i - bp] : 0, b = up ? up[i] : 0, c = (up && i >= bp) ? up[i - bp] : 0;
      int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
      int pred[5] = {0, a, b, (a + b) / 2, (pa <= pb && pa <= pc) ? a : (pb <= pc) ? b : c};
      s += (char)(row[i] - pred[method]);
    }
  }
  return s;
}

std::string tiffPredicted(const std::string &plain) {
  const int len = imageWidth * 3;
  std::string s = plain;
  for (size_t y = 0; (y + 1) * len <= plain.size(); ++y) {
    for (int i = len - 1; i >= 3; --i) {
      s[y * len + i] = (char)(plain[y * len + i] - plain[y * len + i - 3]);
    }
  }
  return s;
}

// Hexadecimal text of data in lines of 64 digits, ended by ">".
std::string asciiHex(const std::string &data) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < data.size(); ++i) {
    s += digits[(unsigned char)data[i] >> 4];
    s += digits[data[i] & 15];
    if (i % 32 == 31) {
      s += '\n';
    }
  }
  return s + ">";
}

// The RC4 key of the encrypted samples (a 128-bit object key).
const unsigned char rc4Key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

std::string rc4(const std::string &data) {
  std::string s = data;
  RC4 cipher(rc4Key, 16);
  cipher.process((const unsigned char *)s.data(), (unsigned char *)&s[0], s.size());
  return s;
}

struct Sample {
  std::string plain;
  std::string packed;
  std::string a85;  // packed as base-85 text
  std::string hex;  // packed as hexadecimal text
  std::string enc;  // packed, RC4-encrypted
  FILE *f;      // packed
  FILE *plainF; // plain, for the cost of reading byte by byte alone
  FILE *a85F;   // a85
  FILE *hexF;   // hex
  FILE *encF;   // enc
};

FILE *fileOf(const std::string &data) {
  FILE *f = tmpfile();
  fwrite(data.data(), 1, data.size(), f);
  fflush(f);
  return f;
}

// packed is plain compressed, or encoded (plain after a predictor) when given.
Sample *makeSample(const std::string &plain, const std::string &encoded = "") {
  std::string packed = compress(encoded.empty() ? plain : encoded);
  std::string a85 = ascii85(packed), hex = asciiHex(packed), enc = rc4(packed);
  return new Sample{plain,          packed,        a85,          hex,          enc,
                    fileOf(packed), fileOf(plain), fileOf(a85), fileOf(hex), fileOf(enc)};
}

Sample *contentSample() {
  static Sample *s = makeSample(contentData());
  return s;
}

Sample *imageSample() {
  static Sample *s = makeSample(imageData());
  return s;
}

Sample *pngSample() {
  static Sample *s = makeSample(imageData(), pngPredicted(imageData()));
  return s;
}

Sample *tiffSample() {
  static Sample *s = makeSample(imageData(), tiffPredicted(imageData()));
  return s;
}

// Built out of line, so that getChar() below stays a virtual call, as it is
// for the lexer and the image writer.
__attribute__((noinline)) Stream *openFlate(Sample *s) {
  Object none;
  none.initNull();
  return new FlateStream(new FileStream(s->f, 0, (int)s->packed.size(), &none));
}

// Filter [/ASCII85Decode /FlateDecode], reportlab's default.
__attribute__((noinline)) Stream *openA85Flate(Sample *s) {
  Object none;
  none.initNull();
  return new FlateStream(
      new ASCII85Stream(new FileStream(s->a85F, 0, (int)s->a85.size(), &none)));
}

// Filter [/ASCIIHexDecode /FlateDecode].
__attribute__((noinline)) Stream *openHexFlate(Sample *s) {
  Object none;
  none.initNull();
  return new FlateStream(
      new ASCIIHexStream(new FileStream(s->hexF, 0, (int)s->hex.size(), &none)));
}

// FlateDecode data of an RC4-encrypted document.
__attribute__((noinline)) Stream *openRC4Flate(Sample *s) {
  Object none;
  none.initNull();
  Stream *file = new FileStream(s->encF, 0, (int)s->enc.size(), &none);
  return new FlateStream(new DecryptStream(file, cryptRC4, rc4Key, 16));
}

__attribute__((noinline)) Stream *openFlatePng(Sample *s) {
  Object none;
  none.initNull();
  Stream *fl = new FlateStream(new FileStream(s->f, 0, (int)s->packed.size(), &none));
  return new PredictorStream(fl, 15, imageWidth, 3, 8);
}

__attribute__((noinline)) Stream *openFlateTiff(Sample *s) {
  Object none;
  none.initNull();
  Stream *fl = new FlateStream(new FileStream(s->f, 0, (int)s->packed.size(), &none));
  return new PredictorStream(fl, 2, imageWidth, 3, 8);
}

__attribute__((noinline)) Stream *openPlain(Sample *s) {
  Object none;
  none.initNull();
  return new FileStream(s->plainF, 0, (int)s->plain.size(), &none);
}

void readBytes(benchmark::State &state, Sample *s, Stream *(*open)(Sample *)) {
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
    if (n != s->plain.size()) {
      state.SkipWithError("wrong size");
      return;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)s->plain.size());
}

void inflateZlib(benchmark::State &state, Sample *s) {
  std::vector<unsigned char> out(s->plain.size());
  for (auto _ : state) {
    uLongf len = out.size();
    if (uncompress(out.data(), &len, (const Bytef *)s->packed.data(), s->packed.size()) != Z_OK ||
        len != s->plain.size()) {
      state.SkipWithError("zlib failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)s->plain.size());
}

void BM_FlateContent(benchmark::State &state) { readBytes(state, contentSample(), openFlate); }
void BM_ZlibContent(benchmark::State &state) { inflateZlib(state, contentSample()); }
void BM_PlainContent(benchmark::State &state) { readBytes(state, contentSample(), openPlain); }
void BM_A85FlateContent(benchmark::State &state) { readBytes(state, contentSample(), openA85Flate); }
void BM_HexFlateContent(benchmark::State &state) {
  readBytes(state, contentSample(), openHexFlate);
}
void BM_RC4FlateContent(benchmark::State &state) {
  readBytes(state, contentSample(), openRC4Flate);
}
void BM_FlateImage(benchmark::State &state) { readBytes(state, imageSample(), openFlate); }
void BM_A85FlateImage(benchmark::State &state) { readBytes(state, imageSample(), openA85Flate); }
void BM_HexFlateImage(benchmark::State &state) {
  readBytes(state, imageSample(), openHexFlate);
}
void BM_RC4FlateImage(benchmark::State &state) {
  readBytes(state, imageSample(), openRC4Flate);
}
void BM_ZlibImage(benchmark::State &state) { inflateZlib(state, imageSample()); }
void BM_PlainImage(benchmark::State &state) { readBytes(state, imageSample(), openPlain); }
void BM_FlatePngImage(benchmark::State &state) { readBytes(state, pngSample(), openFlatePng); }
void BM_FlateTiffImage(benchmark::State &state) { readBytes(state, tiffSample(), openFlateTiff); }

// Flate: FlateStream read with getChar(); Zlib: zlib's inflate into memory;
// Plain: the same bytes stored uncompressed, read with getChar() from a
// FileStream (what handing out bytes one at a time costs by itself);
// A85Flate, HexFlate, RC4Flate: FlateStream over an ASCII85Stream over the
// base-85 text, an ASCIIHexStream over the hexadecimal text, a
// DecryptStream over the encrypted data.
BENCHMARK(BM_FlateContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A85FlateContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexFlateContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RC4FlateContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlateImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A85FlateImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexFlateImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RC4FlateImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatePngImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlateTiffImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
