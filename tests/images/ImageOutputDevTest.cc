// The image device on hand-made documents: every file it writes against
// its expected bytes (file kinds, names and numbering, colour spaces,
// sample sizes, decode arrays, masks, inline images, forms, filters and
// predictors, -j), and its messages.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Error.h"
#include "GString.h"
#include "GfxState.h"
#include "ImageOutputDev.h"
#include "PDFDoc.h"
#include "XRef.h"
#include "support/ErrorCapture.h"
#include "support/MemStream.h"
#include "support/PdfBuilder.h"
#include "support/PdfObjects.h"
#include "support/TempFile.h"

namespace {

using Files = std::map<std::string, std::string>;

// An image XObject, or any other object the pages refer to.
struct Obj {
  std::string dict;  // dictionary entries (without << >>), or a whole object
  std::string data;  // stream data; a plain object when isStream is false
  bool isStream = true;
};

// Catalog 1, pages 2, page i at 3 + 2i with its content at 4 + 2i, and the
// objects from 20 on. Every page's resources name object 20 + k /I<k> as
// an XObject, and hold the colour spaces colorSpaces.
std::string imageDoc(const std::vector<std::string> &contents, const std::vector<Obj> &objs,
                     const std::string &colorSpaces = "") {
  // Object numbers come from formulas, so at most eight pages fit below the shared objects: the
  // eighth page takes 17 and 18, while a ninth would put its content at 4 + 2 x 8 = 20, the number
  // of /I0.
  PdfBuilder b;
  std::string kids, xobjects;
  // With two objects this gives " /I0 20 0 R /I1 21 0 R". The same string goes into the resources
  // of every page, so one object can be drawn from several pages.
  for (size_t k = 0; k < objs.size(); ++k) {
    xobjects += " /I" + std::to_string(k) + " " + std::to_string(20 + k) + " 0 R";
  }
  for (size_t i = 0; i < contents.size(); ++i) {
    kids += std::to_string(3 + 2 * i) + " 0 R ";
  }
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                     std::to_string(contents.size()) + " >>");
  for (size_t i = 0; i < contents.size(); ++i) {
    b.addObject(3 + 2 * i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
                           "/XObject <<" + xobjects + " >> /ColorSpace << " + colorSpaces +
                               " >> >> /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    b.addStream(4 + 2 * i, "", contents[i]);
  }
  for (size_t k = 0; k < objs.size(); ++k) {
    // For a plain object dict must hold the complete object text, brackets included, and data is
    // ignored.
    if (objs[k].isStream) {
      b.addStream(20 + k, objs[k].dict, objs[k].data);
    } else {
      b.addObject(20 + k, objs[k].dict);
    }
  }
  return b.build();
}

// An image XObject's dictionary entries.
std::string image(const std::string &entries) { return "/Type /XObject /Subtype /Image " + entries; }

// Runs the device over pages first ... last of pdf with the root
// dir/img and returns the files it wrote, by name.
Files extract(const std::string &pdf, bool dumpJPEG = false, int first = 1, int last = 0,
              int *count = nullptr) {
  // The file and the directory are declared before the document and the device, so they are
  // destroyed after them and stay available while pages are drawn.
  TempFile file(pdf);
  TempDir dir;
  // xref is a global that outlives the documents of earlier tests, so it is reset before the next
  // one is opened.
  xref = nullptr;
  std::unique_ptr<PDFDoc> doc(new PDFDoc(new GString(file.c_str())));
  // An ASSERT macro cannot be used in a function that returns a value, so the failure is recorded
  // here and an empty map returned. Callers then fail on the files they expect instead of running
  // on a broken document.
  EXPECT_TRUE(doc->isOk());
  if (!doc->isOk()) {
    return {};
  }
  // The default last = 0 means up to the last page, and a number past the end is cut back to it.
  if (last < 1 || last > doc->getNumPages()) {
    last = doc->getNumPages();
  }
  ImageOutputDev dev((dir.path() + "/img").c_str(), dumpJPEG);
  doc->displayPages(&dev, first, last, 72, 0);
  if (count) {
    *count = dev.getImageCount();
  }
  Files files;
  // The device still exists while the files are read, so this also relies on each file being
  // complete on disk once displayPages has returned, not just after the device is destroyed.
  for (const std::string &name : dir.list()) {
    files[name] = readFile(dir.file(name));
  }
  return files;
}

// Builds a binary PPM with maximum value 255 and three bytes per pixel. The length of rgb is not
// checked against w and h; with an empty rgb the result is just the header, which the decoder test
// uses.
std::string ppm(int w, int h, const std::string &rgb) {
  return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" + rgb;
}

// Builds a binary PBM, which has no maximum value line. The caller passes rows already packed,
// high bit first, with each row padded to a whole byte: a row 10 pixels wide takes 2 bytes.
std::string pbm(int w, int h, const std::string &bytes) {
  return "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n" + bytes;
}

// Taking ints lets the tables write values above 127 without narrowing errors, and appending one
// char at a time keeps zero bytes that a C string literal would cut off.
std::string bytes(std::initializer_list<int> v) {
  std::string s;
  for (int c : v) s += (char)c;
  return s;
}

// Returns data in zlib format, as FlateDecode reads it. len goes in as the buffer size and comes
// back as the compressed size, so the string has to be shrunk afterwards or it would end in unused
// zero bytes.
std::string deflate(const std::string &data) {
  uLongf len = compressBound(data.size());
  std::string out(len, '\0');
  compress((Bytef *)&out[0], &len, (const Bytef *)data.data(), data.size());
  out.resize(len);
  return out;
}

// ---- One image, one file ----

struct ImageCase {
  const char *name;
  std::string entries;  // image dictionary entries
  // Rows start on a byte boundary, high bits first. In Gray1RowsPadded 0xA0 is 101 and five
  // padding bits, giving 255, 0, 255; 0x5F is 010 and padding set to ones, which must not show up
  // in the second row.
  std::string data;
  // Samples are scaled to 0 ... 255: the 2-bit values 0, 1, 2, 3 of 0x1B become 0, 85, 170, 255.
  // CMYK turns into RGB as 255 minus the ink and minus black, so 0, 51, 255, 0 gives 255, 204, 0.
  std::string file;     // the expected file (img-000.ppm or .pbm)
  std::string contents = "";  // of the page; empty: draws /I0
  // Lookup streams, tint functions and forms go here. The first entry becomes object 21 and is
  // also reachable as /I1, which the "21 0 R" and "/I1 Do" texts in the table depend on.
  std::vector<Obj> more = {};  // objects from 21 on
};

// CMYK tint ramp: tint t gives C = M = Y = K = t.
const Obj cmykRamp = {
    "/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Size [2] /BitsPerSample 8",
    bytes({0, 0, 0, 0, 255, 255, 255, 255})};

// With a usable tint function, sample 64 gives C = K = 64, so red is 255 - 128 = 127. Without one,
// samples feed the first components of the base space: 51 over DeviceRGB is 51, 0, 0.
// DeviceNTwoColorants expects the same although it names a function. Five colourants over RGB drop
// the last two. An index past the palette takes its last entry, as 7 does in IndexedString.
// cmykRamp must be defined above this table, which copies it during static initialization.
const ImageCase imageCases[] = {
    {"Gray8", image("/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8"),
     bytes({0, 128}), ppm(2, 1, bytes({0, 0, 0, 128, 128, 128}))},
    {"Gray1RowsPadded", image("/Width 3 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1"),
     bytes({0xA0, 0x5F}), ppm(3, 2, bytes({255, 255, 255, 0, 0, 0, 255, 255, 255,
                                           0, 0, 0, 255, 255, 255, 0, 0, 0}))},
    {"Gray2", image("/Width 4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 2"),
     bytes({0x1B}), ppm(4, 1, bytes({0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}))},
    {"Gray4", image("/Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 4"),
     bytes({0x0F, 0x80}), ppm(3, 1, bytes({0, 0, 0, 255, 255, 255, 136, 136, 136}))},
    {"RGB8", image("/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8"),
     bytes({255, 0, 51, 1, 2, 3}), ppm(2, 1, bytes({255, 0, 51, 1, 2, 3}))},
    {"RGB4", image("/Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 4"),
     bytes({0xF0, 0x50}), ppm(1, 1, bytes({255, 0, 85}))},
    {"CMYK8", image("/Width 2 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8"),
     bytes({0, 51, 255, 0, 0, 0, 0, 255}), ppm(2, 1, bytes({255, 204, 0, 0, 0, 0}))},
    {"CalRGB", image("/Width 1 /Height 1 /ColorSpace [/CalRGB << >>] /BitsPerComponent 8"),
     bytes({9, 8, 7}), ppm(1, 1, bytes({9, 8, 7}))},
    {"IndexedString",
     image("/Width 3 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1 <ff0000 0000ff>] "
           "/BitsPerComponent 8"),
     bytes({0, 1, 7}), ppm(3, 1, bytes({255, 0, 0, 0, 0, 255, 0, 0, 255}))},
    {"IndexedStreamLookupOverCMYK",
     image("/Width 4 /Height 1 /ColorSpace [/Indexed /DeviceCMYK 1 21 0 R] /BitsPerComponent 1"),
     bytes({0x50}), ppm(4, 1, bytes({255, 255, 255, 0, 255, 255, 255, 255, 255, 0, 255, 255})),
     "",
     {{"", bytes({0, 0, 0, 0, 255, 0, 0, 0})}}},
    {"IndexedNamedResource",
     image("/Width 2 /Height 1 /ColorSpace /Pal /BitsPerComponent 4"), bytes({0x10}),
     ppm(2, 1, bytes({1, 2, 3, 0, 255, 0}))},
    {"DecodeInverted", image("/Width 2 /Height 1 /ColorSpace /G /BitsPerComponent 8 /Decode [1 0]"),
     bytes({0, 255}), ppm(2, 1, bytes({255, 255, 255, 0, 0, 0}))},
    {"DecodeRGB",
     image("/Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
           "/Decode [0 1 1 0 0 0.5]"),
     bytes({255, 255, 255}), ppm(1, 1, bytes({255, 0, 128}))},
    // Decoded values outside 0 ... 1 are clamped to 0 and 255.
    {"DecodeBeyondRangeClamped",
     image("/Width 3 /Height 1 /ColorSpace /G /BitsPerComponent 8 /Decode [-1 2]"),
     bytes({0, 85, 255}), ppm(3, 1, bytes({0, 0, 0, 0, 0, 0, 255, 255, 255}))},
    {"IndexedDecodeOfIndices",
     image("/Width 2 /Height 1 /ColorSpace [/Indexed /G 1 <00ff>] /BitsPerComponent 8 "
           "/Decode [0 255]"),
     bytes({0, 1}), ppm(2, 1, bytes({0, 0, 0, 255, 255, 255}))},
    // Masks: the samples as they come, the decode array not applied.
    {"Mask", image("/Width 10 /Height 3 /ImageMask true /BitsPerComponent 1"),
     bytes({0xFF, 0xC0, 0x80, 0x40, 0x01, 0x00}),
     pbm(10, 3, bytes({0xFF, 0xC0, 0x80, 0x40, 0x01, 0x00}))},
    {"MaskDecodeNotApplied",
     image("/Width 8 /Height 1 /ImageMask true /BitsPerComponent 1 /Decode [1 0]"),
     bytes({0x0F}), pbm(8, 1, bytes({0x0F}))},
    // A PBM holds exactly height x ((width + 7) / 8) bytes.
    {"MaskExtraDataNotWritten", image("/Width 8 /Height 1 /ImageMask true /BitsPerComponent 1"),
     "abc", pbm(8, 1, "a")},
    {"MaskShortDataPaddedWithZeros",
     image("/Width 16 /Height 2 /ImageMask true /BitsPerComponent 1"), "ab",
     pbm(16, 2, std::string("ab\0\0", 4))},
    // Damaged data: the PPM is still complete, missing samples read as 1s.
    {"ShortDataFilledWithOnes", image("/Width 2 /Height 2 /ColorSpace /G /BitsPerComponent 8"),
     bytes({10}), ppm(2, 2, bytes({10, 10, 10, 255, 255, 255, 255, 255, 255, 255, 255, 255}))},
    // Separation and DeviceN: one sample per colourant.
    {"SeparationTintFunction",
     image("/Width 3 /Height 1 /ColorSpace [/Separation /Spot /DeviceCMYK 21 0 R] "
           "/BitsPerComponent 8"),
     bytes({0, 64, 255}), ppm(3, 1, bytes({255, 255, 255, 127, 127, 127, 0, 0, 0})), "",
     {cmykRamp}},
    {"SeparationTintFunctionDecode",
     image("/Width 2 /Height 1 /ColorSpace [/Separation /Spot /DeviceCMYK 21 0 R] "
           "/BitsPerComponent 1 /Decode [1 0]"),
     bytes({0x40}), ppm(2, 1, bytes({0, 0, 0, 255, 255, 255})), "", {cmykRamp}},
    {"SeparationWithoutFunction",
     image("/Width 2 /Height 1 /ColorSpace [/Separation /Spot /DeviceRGB /None] "
           "/BitsPerComponent 8"),
     bytes({255, 51}), ppm(2, 1, bytes({255, 0, 0, 51, 0, 0}))},
    {"DeviceNOneColorantTintFunction",
     image("/Width 1 /Height 1 /ColorSpace [/DeviceN [/Spot] /DeviceCMYK 21 0 R] "
           "/BitsPerComponent 8"),
     bytes({255}), ppm(1, 1, bytes({0, 0, 0})), "", {cmykRamp}},
    {"DeviceNTwoColorants",
     image("/Width 2 /Height 1 /ColorSpace [/DeviceN [/A /B] /DeviceCMYK 21 0 R] "
           "/BitsPerComponent 8"),
     bytes({255, 0, 0, 51}), ppm(2, 1, bytes({0, 255, 255, 255, 204, 255})), "", {cmykRamp}},
    {"DeviceNFiveColorantsOverRGB",
     image("/Width 1 /Height 1 /ColorSpace [/DeviceN [/A /B /C /D /E] /DeviceRGB /None] "
           "/BitsPerComponent 4 /Decode [1 0 0 1 0 1 0 1 0 1]"),
     bytes({0x0F, 0x5F, 0xF0}), ppm(1, 1, bytes({255, 255, 85}))},
    // Filters and predictors.
    {"ASCIIHex", image("/Width 2 /Height 1 /ColorSpace /G /BitsPerComponent 8 /Filter /AHx"),
     "10 2>", ppm(2, 1, bytes({0x10, 0x10, 0x10, 0x20, 0x20, 0x20}))},
    {"ASCII85", image("/Width 4 /Height 1 /ColorSpace /G /BitsPerComponent 8 "
                      "/Filter /ASCII85Decode"),
     "5sdq,~>", ppm(4, 1, bytes({'A', 'A', 'A', 'B', 'B', 'B', 'C', 'C', 'C', 'D', 'D', 'D'}))},
    {"RunLength", image("/Width 4 /Height 1 /ColorSpace /G /BitsPerComponent 8 /Filter /RL"),
     bytes({253, 7, 128}), ppm(4, 1, bytes({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}))},
    {"Flate", image("/Width 2 /Height 1 /ColorSpace /RGB /BitsPerComponent 8 /Filter /Fl"),
     deflate(bytes({1, 2, 3, 4, 5, 6})), ppm(2, 1, bytes({1, 2, 3, 4, 5, 6}))},
    {"FlatePNGPredictor",
     image("/Width 3 /Height 2 /ColorSpace /G /BitsPerComponent 8 /Filter /FlateDecode "
           "/DecodeParms << /Predictor 15 /Columns 3 >>"),
     deflate(bytes({1, 10, 5, 5, 2, 1, 1, 1})),
     ppm(3, 2, bytes({10, 10, 10, 15, 15, 15, 20, 20, 20, 11, 11, 11, 16, 16, 16, 21, 21, 21}))},
    {"FlateTIFFPredictorRGB",
     image("/Width 2 /Height 1 /ColorSpace /RGB /BitsPerComponent 8 /Filter [/FlateDecode] "
           "/DecodeParms [<< /Predictor 2 /Columns 2 /Colors 3 >>]"),
     deflate(bytes({10, 20, 30, 1, 2, 3})), ppm(2, 1, bytes({10, 20, 30, 11, 22, 33}))},
    {"ASCIIHexOverFlate",
     image("/Width 1 /Height 1 /ColorSpace /G /BitsPerComponent 8 /Filter [/AHx /Fl]"),
     "789c6300000001000100>", ppm(1, 1, bytes({0, 0, 0}))},
    // A stream that cannot be decoded reads as empty: all samples 1s.
    {"UnknownFilter", image("/Width 1 /Height 1 /ColorSpace /G /BitsPerComponent 8 /Filter /JBIG2"),
     "xx", ppm(1, 1, bytes({255, 255, 255}))},
    // Images inside forms, with the form's own resources or the page's.
    {"ImageInForm", image("/Width 1 /Height 1 /ColorSpace /G /BitsPerComponent 8"), bytes({77}),
     ppm(1, 1, bytes({77, 77, 77})), "/I1 Do",
     {{"/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /X 20 0 R >> >>",
       "/X Do"}}},
    {"ImageInFormWithoutResources", image("/Width 1 /Height 1 /ColorSpace /G /BitsPerComponent 8"),
     bytes({78}), ppm(1, 1, bytes({78, 78, 78})), "/I1 Do",
     {{"/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "/I0 Do"}}},
};

class ImageOutputDevFileTest : public testing::TestWithParam<ImageCase> {};

// Compares the complete file, so a wrong header, a missing row or extra bytes at the end fail as
// well as a wrong colour.
TEST_P(ImageOutputDevFileTest, WritesExpectedFile) {
  const ImageCase &c = GetParam();
  // The image under test goes first, which makes it object 20 and /I0. The extra objects follow in
  // order, so their numbers match the references written in the table.
  std::vector<Obj> objs = {{c.entries, c.data}};
  objs.insert(objs.end(), c.more.begin(), c.more.end());
  // Messages are collected here and shown if the file count is wrong. They are not compared, since
  // some of the cases feed damaged data or an unknown filter.
  ErrorCapture errors;
  // A case without contents draws /I0 once. /Pal is in the page resources for
  // IndexedNamedResource, where the nibbles 1 and 0 of 0x10 pick 010203 and then 00ff00.
  Files files = extract(
      imageDoc({c.contents.empty() ? "q 10 0 0 10 0 0 cm /I0 Do Q" : c.contents}, objs,
               "/Pal [/Indexed /DeviceRGB 1 <00ff00 010203>]"));
  // The expected extension follows from the magic number of the expected bytes, so the table need
  // not state it.
  std::string ext = c.file.compare(0, 2, "P4") == 0 ? "pbm" : "ppm";
  // This has to be an ASSERT: with no file written, begin() below would be dereferenced on an
  // empty map.
  ASSERT_EQ(files.size(), 1u) << errors.text();
  EXPECT_EQ(files.begin()->first, "img-000." + ext);
  EXPECT_EQ(files.begin()->second, c.file);
}

INSTANTIATE_TEST_SUITE_P(Table, ImageOutputDevFileTest, testing::ValuesIn(imageCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Decoders built elsewhere (DCT, CCITT fax, LZW) may or may not decode
// yet; either way the PPM holds exactly width x height pixels.
struct DecoderCase {
  const char *name;
  std::string entries;
  std::string data;
};

// The DCT data is a start marker followed directly by an end marker, so it holds no pixels at all,
// and the file must still come out complete.
const DecoderCase decoderCases[] = {
    {"DCT", image("/Width 3 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCT"),
     bytes({0xFF, 0xD8, 0xFF, 0xD9})},
    {"CCITTFax", image("/Width 9 /Height 2 /ColorSpace /G /BitsPerComponent 1 /Filter /CCF"),
     bytes({0x00, 0x10, 0x01})},
    {"LZW", image("/Width 2 /Height 2 /ColorSpace /G /BitsPerComponent 8 /Filter /LZW"),
     bytes({0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01})},
};

class ImageOutputDevDecoderTest : public testing::TestWithParam<DecoderCase> {};

// Checks the header and the length and leaves the colours open, so the result does not depend on
// what a decoder makes of the data.
TEST_P(ImageOutputDevDecoderTest, PPMHasEveryPixel) {
  const DecoderCase &c = GetParam();
  ErrorCapture errors;
  Files files = extract(imageDoc({"/I0 Do"}, {{c.entries, c.data}}));
  ASSERT_EQ(files.size(), 1u);
  // If the file has another name, operator[] adds an empty string under this one, and the checks
  // below fail on it.
  const std::string &f = files["img-000.ppm"];
  Object dict;
  // The size is read back from the case's own dictionary text, so it need not be repeated in the
  // table.
  parseObj("<<" + c.entries + ">>", &dict);
  Object w, h;
  dict.dictLookup("Width", &w);
  dict.dictLookup("Height", &h);
  std::string header = ppm(w.getInt(), h.getInt(), "");
  EXPECT_EQ(f.substr(0, header.size()), header);
  // Three bytes per pixel whatever the depth or colour space of the source: 18 bytes for the 3 x 2
  // DCT image and 54 for the 9 x 2 fax image.
  EXPECT_EQ(f.size(), header.size() + 3u * w.getInt() * h.getInt());
  dict.free();
}

INSTANTIATE_TEST_SUITE_P(Table, ImageOutputDevDecoderTest, testing::ValuesIn(decoderCases),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- Inline images ----

TEST(ImageOutputDev, InlineImagesLeaveTheRestOfThePage) {
  // A raw inline image has to be skipped by its computed length, not by looking for "EI". The gray
  // image takes 3 x 1 bytes. The mask is 9 pixels wide, so a row takes 2 bytes, and its second row
  // is the letters "EI" themselves.
  ErrorCapture errors;
  // The gray image's data holds "EI"; the mask reads exactly its 2 x 2
  // bytes; the image after them and the XObject are still found.
  std::string content = "BI /W 3 /H 1 /CS /G /BPC 8 ID EI\x01\nEI\n"
                        "BI /W 9 /H 2 /IM true /BPC 1 ID \xFF\x80\x45\x49 EI\n"
                        "BI /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                        "/Filter /AHx ID 0a0b0c> EI /I0 Do";
  Files files = extract(imageDoc({content}, {{image("/Width 1 /Height 1 /ColorSpace /G "
                                                    "/BitsPerComponent 8"),
                                              bytes({5})}}));
  // No message may appear: a skip that is off by a few bytes would leave image data to be read as
  // page operators.
  EXPECT_EQ(errors.lines(), std::vector<std::string>{});
  // Numbers follow the order of drawing, with inline images and XObjects sharing one counter.
  EXPECT_EQ(files, (Files{{"img-000.ppm", ppm(3, 1, bytes({'E', 'E', 'E', 'I', 'I', 'I', 1, 1, 1}))},
                          {"img-001.pbm", pbm(9, 2, bytes({0xFF, 0x80, 0x45, 0x49}))},
                          {"img-002.ppm", ppm(1, 1, bytes({10, 11, 12}))},
                          {"img-003.ppm", ppm(1, 1, bytes({5, 5, 5}))}}));
}

// An inline Separation image over CMYK has one byte per pixel: the
// interpreter's skip and the PPM take exactly those.
TEST(ImageOutputDev, InlineSeparationImageTakesOneComponent) {
  ErrorCapture errors;
  // Counting four CMYK components per pixel would take 8 bytes instead of 2 and swallow " EI /I"
  // as well, so the XObject after it would be lost.
  std::string content = "BI /W 2 /H 1 /CS [/Separation /S /DeviceCMYK /None] /BPC 8 ID " +
                        bytes({0xFF, 0x00}) + " EI /I0 Do";
  Files files = extract(imageDoc({content}, {{image("/Width 1 /Height 1 /ColorSpace /G "
                                                    "/BitsPerComponent 8"),
                                              bytes({5})}}));
  // The single sample lands in cyan, since there is no tint function: 0xFF gives 0, 255, 255 and
  // 0x00 gives white.
  EXPECT_EQ(files, (Files{{"img-000.ppm", ppm(2, 1, bytes({0, 255, 255, 255, 255, 255}))},
                          {"img-001.ppm", ppm(1, 1, bytes({5, 5, 5}))}}));
}

// ---- JPEG data with -j ----

struct JpegCase {
  const char *name;
  // A complete /Filter entry, appended to the image's dictionary. Its last filter decides the
  // result: with -j, DCT or JPXDecode in last place means that the data going into it is copied
  // out.
  std::string filter;
  std::string data;
  const char *file;      // the expected name
  std::string contents;  // of the .jpg, or empty to only check the name
};

// Just the start and end markers are real JPEG; the bytes between them are text that includes "EI"
// followed by white space. It must be defined before jpegCases, which copies it during static
// initialization.
const std::string fakeJpeg = bytes({0xFF, 0xD8, 'E', 'I', ' ', 'E', 'X', 0xFF, 0xD9});

// In EOIInsideSegmentsAndScans the comment's length 4 covers 00 04 FF D9, so that FF D9 is
// skipped. The extra FF before FF DA is a fill byte. The scan header's length 3 covers 00 03 D9.
// In the scan, FF 00 is a stuffed byte and FF D3 a restart, and the copy stops after the next FF
// D9, leaving out "after". In DCTNotLast the data passes through another filter after DCT, so it
// is written as pixels.
const JpegCase jpegCases[] = {
    {"DCTOnly", "/Filter /DCTDecode", fakeJpeg, "img-000.jpg", fakeJpeg},
    {"DCTAbbreviation", "/Filter /DCT", fakeJpeg, "img-000.jpg", fakeJpeg},
    {"DCTInArray", "/Filter [/DCTDecode]", fakeJpeg, "img-000.jpg", fakeJpeg},
    {"DCTAfterASCIIHex", "/Filter [/AHx /DCT]", "FFD8 0102 FFD9>", "img-000.jpg",
     bytes({0xFF, 0xD8, 1, 2, 0xFF, 0xD9})},
    {"DCTNotLast", "/Filter [/DCT /AHx]", fakeJpeg, "img-000.ppm", ""},
    // The copy ends at the end-of-image marker; a marker code inside a
    // segment, a stuffed 0xFF or a restart marker in a scan does not end it.
    {"EndsAtEOI", "/Filter /DCT", fakeJpeg + "trailing bytes", "img-000.jpg", fakeJpeg},
    {"EOIInsideSegmentsAndScans", "/Filter /DCT",
     bytes({0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x04, 0xFF, 0xD9, 0xFF, 0xFF, 0xDA, 0x00, 0x03, 0xD9, 1,
            0xFF, 0x00, 0xFF, 0xD3, 2, 0xFF, 0xD9}) + "after",
     "img-000.jpg",
     bytes({0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x04, 0xFF, 0xD9, 0xFF, 0xFF, 0xDA, 0x00, 0x03, 0xD9, 1,
            0xFF, 0x00, 0xFF, 0xD3, 2, 0xFF, 0xD9})},
    {"EOIBehindFlate", "/Filter [/Fl /DCT]", deflate(fakeJpeg + std::string(100000, '\0')),
     "img-000.jpg", fakeJpeg},
    {"JPXWithDumpJPEG", "/Filter /JPXDecode", "jp2 data", "img-000.jp2", "jp2 data"},
    {"JPXBehindFlate", "/Filter [/Fl /JPXDecode]", deflate("jp2 data"), "img-000.jp2",
     "jp2 data"},
    {"FlateOnly", "/Filter /Fl", deflate("abc"), "img-000.ppm", ""},
};

class ImageOutputDevJpegTest : public testing::TestWithParam<JpegCase> {};

// Runs with -j switched on. Filters in front of DCT are undone before the copy: "FFD8 0102 FFD9>"
// behind ASCIIHex is written as six bytes.
TEST_P(ImageOutputDevJpegTest, CopiesDataFeedingDCT) {
  const JpegCase &c = GetParam();
  ErrorCapture errors;
  Files files = extract(
      imageDoc({"/I0 Do"}, {{image("/Width 1 /Height 1 /ColorSpace /DeviceRGB "
                                   "/BitsPerComponent 8 " + c.filter),
                             c.data}}),
      true);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.begin()->first, c.file);
  // The two cases that end up as PPM leave contents empty, so just their names are compared.
  if (!c.contents.empty()) {
    EXPECT_EQ(files.begin()->second, c.contents);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ImageOutputDevJpegTest, testing::ValuesIn(jpegCases),
                         [](const auto &i) { return std::string(i.param.name); });

// With -j the filter decides before the mask flag does: a DCT mask becomes a .jpg, not a .pbm.
TEST(ImageOutputDev, JpegMaskWithDumpJPEG) {
  ErrorCapture errors;
  Files files = extract(imageDoc({"/I0 Do"}, {{image("/Width 8 /Height 1 /ImageMask true "
                                                     "/BitsPerComponent 1 /Filter /DCT"),
                                               fakeJpeg}}),
                        true);
  EXPECT_EQ(files, (Files{{"img-000.jpg", fakeJpeg}}));
}

TEST(ImageOutputDev, WithoutDumpJPEGDCTBecomesPPM) {
  ErrorCapture errors;
  Files files = extract(imageDoc({"/I0 Do"}, {{image("/Width 1 /Height 1 /ColorSpace /DeviceRGB "
                                                     "/BitsPerComponent 8 /Filter /DCT"),
                                               fakeJpeg}}));
  ASSERT_EQ(files.size(), 1u);
  // Pixel values are not compared, because fakeJpeg holds no real image.
  EXPECT_EQ(files.begin()->first, "img-000.ppm");
}

// Inline DCT data runs up to "EI" after white space; "EI" elsewhere and
// white space before other bytes belong to the data, and the content after
// the image is still read.
TEST(ImageOutputDev, InlineJpegEndsAtEIAfterWhiteSpace) {
  ErrorCapture errors;
  // Holds the near misses: "EI" straight after a letter, a space followed by "EX", and a newline
  // followed by a lone "I". None of them may end the data.
  std::string jpeg = bytes({0xFF, 0xD8, 'A', 'E', 'I', 'B', ' ', 'E', 'X', '\n', 'I', 0xFF, 0xD9});
  // Three inline images in a row, then the XObject. The second is raw and found by its length. The
  // third is hex text in front of DCT, where 4142 decodes to "AB"; that is copied although it has
  // no JPEG markers.
  std::string content = "BI /W 1 /H 1 /CS /RGB /BPC 8 /F /DCT ID " + jpeg +
                        "\nEI BI /W 1 /H 1 /CS /G /BPC 8 ID \x07 EI"
                        " BI /W 1 /H 1 /CS /G /BPC 8 /F [/AHx /DCT] ID 4142> EI /I0 Do";
  Files files = extract(imageDoc({content}, {{image("/Width 1 /Height 1 /ColorSpace /G "
                                                    "/BitsPerComponent 8"),
                                              bytes({5})}}),
                        true);
  EXPECT_EQ(errors.lines(), std::vector<std::string>{});
  // The newline in front of the closing "EI" is a separator and must not be in the .jpg.
  EXPECT_EQ(files, (Files{{"img-000.jpg", jpeg},
                          {"img-001.ppm", ppm(1, 1, bytes({7, 7, 7}))},
                          {"img-002.jpg", "AB"},
                          {"img-003.ppm", ppm(1, 1, bytes({5, 5, 5}))}}));
}

// A JPEG comment or scan holding "EI" after white space does not end the
// data: the JPEG's own end does, and the content goes on after it.
TEST(ImageOutputDev, InlineJpegEndsAtItsEOI) {
  ErrorCapture errors;
  // The comment segment has length 6, which covers 00 06 and " EI ". The scan header has length 2
  // and so no parameters, and its data starts with another " EI ". Taking either for the end of
  // the image would cut the file short and leave the rest to be read as page content.
  std::string jpeg = bytes({0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x06, ' ', 'E', 'I', ' ', 0xFF, 0xDA,
                            0x00, 0x02, ' ', 'E', 'I', ' ', 0xFF, 0x00, 0xFF, 0xD9});
  std::string content = "BI /W 1 /H 1 /CS /RGB /BPC 8 /F /DCT ID " + jpeg +
                        " EI BI /W 1 /H 1 /CS /G /BPC 8 ID \x07 EI";
  // The page has no XObjects, so the second file can come only from the inline image behind the
  // JPEG.
  Files files = extract(imageDoc({content}, {}), true);
  EXPECT_EQ(errors.lines(), std::vector<std::string>{});
  EXPECT_EQ(files, (Files{{"img-000.jpg", jpeg}, {"img-001.ppm", ppm(1, 1, bytes({7, 7, 7}))}}));
}

// JPEG data without an end, behind Flate: cut at 4 x the samples + 16 MiB.
TEST(ImageOutputDev, JpegCopyBoundedByImageSize) {
  ErrorCapture errors;
  // A start marker and an empty scan header, then 17 MiB without any marker: more than the limit,
  // so the copy has to be stopped by the bound. Compressed with Flate, the document itself stays
  // small.
  std::string data = bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}) + std::string(17 << 20, 'x');
  Files files = extract(imageDoc({"/I0 Do"}, {{image("/Width 1 /Height 1 /ColorSpace /G "
                                                     "/BitsPerComponent 8 /Filter [/Fl /DCT]"),
                                               deflate(data)}}),
                        true);
  ASSERT_EQ(files.size(), 1u);
  // One 8-bit gray pixel is 1 byte of samples, so the limit is 4 x 1 + 16777216 = 16777220 bytes.
  // What was copied up to there is kept, and the cut is reported once.
  EXPECT_EQ(files["img-000.jpg"].size(), (size_t)(4 + (16 << 20)));
  ASSERT_EQ(errors.lines().size(), 1u);
  EXPECT_NE(errors.lines()[0].find("img-000.jpg' is longer than its image allows: cut"),
            std::string::npos);
}

// Without -j a JPEG 2000 image is reported and keeps its number; no file
// is written. The dictionary may leave out what the data carries.
TEST(ImageOutputDev, JPXWithoutDumpJPEGOnlyCounted) {
  ErrorCapture errors;
  // Neither /ColorSpace nor /BitsPerComponent is given, which must not make the image invalid.
  Obj jpx = {image("/Width 1 /Height 1 /Filter /JPXDecode"), "jp2 data"};
  Obj gray = {image("/Width 1 /Height 1 /ColorSpace /G /BitsPerComponent 8"), bytes({1})};
  std::string pdf = imageDoc({"/I0 Do /I1 Do"}, {jpx, gray});
  Files files = extract(pdf);
  // The gray image is 001 and not 000, since the JPEG 2000 image before it used up a number.
  EXPECT_EQ(files, (Files{{"img-001.ppm", ppm(1, 1, bytes({1, 1, 1}))}}));
  ASSERT_EQ(errors.lines().size(), 1u);
  EXPECT_NE(errors.lines()[0].find("img-000.jp2' is JPEG 2000 data, which is written only with -j"),
            std::string::npos);
  files = extract(pdf, true);
  EXPECT_EQ(files,
            (Files{{"img-000.jp2", "jp2 data"}, {"img-001.ppm", ppm(1, 1, bytes({1, 1, 1}))}}));
  // errors spans both runs, so a count still at 1 shows that the run with -j reported nothing.
  EXPECT_EQ(errors.lines().size(), 1u);
}

TEST(ImageOutputDev, InlineJpegAtTheEndOfTheContent) {
  ErrorCapture errors;
  // No "EI" and no end marker follow, and the last byte is a lone 0xFF, the first half of a
  // marker. The search for the end has to cope with running out of data at that point and keep
  // every byte.
  std::string content = "BI /W 1 /H 1 /CS /RGB /BPC 8 /F /DCT ID \xFF\xD8 \xFF";
  Files files = extract(imageDoc({content}, {}), true);
  EXPECT_EQ(files, (Files{{"img-000.jpg", "\xFF\xD8 \xFF"}}));
}

// ---- Numbering ----

TEST(ImageOutputDev, NumbersRunAcrossPages) {
  ErrorCapture errors;
  Obj gray = {image("/Width 1 /Height 1 /ColorSpace /G /BitsPerComponent 8"), bytes({1})};
  Obj mask = {image("/Width 1 /Height 1 /ImageMask true /BitsPerComponent 1"), bytes({0x80})};
  Obj jpeg = {image("/Width 1 /Height 1 /ColorSpace /G /BitsPerComponent 8 /Filter /DCT"),
              fakeJpeg};
  // Page 2 draws the mask that page 1 has already drawn. It gets a new number and a second file:
  // numbers count drawings, not distinct objects.
  std::string pdf = imageDoc({"/I0 Do /I1 Do /I2 Do", "/I1 Do"}, {gray, mask, jpeg});
  int count = 0;
  Files files = extract(pdf, true, 1, 0, &count);
  EXPECT_EQ(count, 4);
  std::vector<std::string> names;
  for (auto &f : files) names.push_back(f.first);
  // The map sorts by name, which is also numeric order as long as the numbers have three digits.
  EXPECT_EQ(names, (std::vector<std::string>{"img-000.ppm", "img-001.pbm", "img-002.jpg",
                                             "img-003.pbm"}));
  // Only page 2: its image is number 000.
  files = extract(pdf, true, 2, 2);
  // Numbering belongs to the device, and extract creates a new one per call, so it starts at 000
  // again whatever the page number is.
  EXPECT_EQ(files, (Files{{"img-000.pbm", pbm(1, 1, bytes({0x80}))}}));
}

// A file that cannot be created is reported; its number is used up and
// the run goes on.
TEST(ImageOutputDev, UnwritableRoot) {
  // The document is opened here instead of through extract, because the test needs an impossible
  // root and has to question the device afterwards.
  TempFile file(imageDoc({"/I0 Do /I1 Do"},
                         {{image("/Width 1 /Height 1 /ColorSpace /G /BitsPerComponent 8"), "x"},
                          {image("/Width 1 /Height 1 /ImageMask true /BitsPerComponent 1"), "x"}}));
  ErrorCapture errors;
  xref = nullptr;
  std::unique_ptr<PDFDoc> doc(new PDFDoc(new GString(file.c_str())));
  ASSERT_TRUE(doc->isOk());
  ImageOutputDev dev("/nonexistent-dir/img", gFalse);
  // Creating the device does not touch the root, so a bad directory shows up only when the first
  // image is written.
  EXPECT_TRUE(dev.isOk());
  doc->displayPages(&dev, 1, 1, 72, 0);
  EXPECT_EQ(errors.lines(),
            (std::vector<std::string>{
                "Error: Couldn't open image file '/nonexistent-dir/img-000.ppm': "
                "No such file or directory",
                "Error: Couldn't open image file '/nonexistent-dir/img-001.pbm': "
                "No such file or directory"}));
  // Both images count although neither has a file; writeFailed is what tells a caller that output
  // is missing.
  EXPECT_EQ(dev.getImageCount(), 2);
  EXPECT_TRUE(dev.writeFailed());
}

// Images whose file would pass 4 GiB are reported and not written; the
// number is used up and the next image is written.
TEST(ImageOutputDev, ImageOver4GiBNotWritten) {
  ErrorCapture errors;
  // The PPM would need 40000 x 40000 x 3 = 4.8 billion bytes and the PBM 250000 x 20000 = 5
  // billion, both above 4294967296. The stream data is a single byte, so the size has to be judged
  // from the dictionary before anything is written.
  TempFile file(imageDoc(
      {"/I0 Do /I1 Do /I2 Do"},
      {{image("/Width 40000 /Height 40000 /ColorSpace /G /BitsPerComponent 8"), "x"},
       {image("/Width 2000000 /Height 20000 /ImageMask true /BitsPerComponent 1"), "x"},
       {image("/Width 1 /Height 1 /ColorSpace /G /BitsPerComponent 8"), bytes({3})}}));
  TempDir dir;
  xref = nullptr;
  std::unique_ptr<PDFDoc> doc(new PDFDoc(new GString(file.c_str())));
  ASSERT_TRUE(doc->isOk());
  ImageOutputDev dev((dir.path() + "/img").c_str(), gFalse);
  doc->displayPages(&dev, 1, 1, 72, 0);
  EXPECT_EQ(errors.messages(),
            (std::vector<std::string>{
                "Image file '" + dir.path() + "/img-000.ppm' would be larger than 4 GiB: not written",
                "Image file '" + dir.path() + "/img-001.pbm' would be larger than 4 GiB: not written"}));
  // Listing the directory also shows that no empty or partial file was left behind for the two
  // large images.
  EXPECT_EQ(dir.list(), std::vector<std::string>{"img-002.ppm"});
}

// ---- The byte tables against the colour map, pixel by pixel ----

struct MapCase {
  const char *name;
  const char *space;
  // Empty means no decode array. Values may leave 0 ... 1, as in [1 0 0 2 -1 1], to exercise the
  // clamping.
  const char *decode;
  int bits;
};

// The Separation and DeviceN entries cover both fewer and more colourants than the base space has
// components, at several sample sizes.
const MapCase mapCases[] = {
    {"Gray8", "/DeviceGray", "", 8},
    {"Gray2Decode", "/DeviceGray", "[0.2 0.9]", 2},
    {"RGB8", "/DeviceRGB", "", 8},
    {"RGB4Decode", "/DeviceRGB", "[1 0 0 2 -1 1]", 4},
    {"CMYK8", "/DeviceCMYK", "", 8},
    {"CMYK1", "/DeviceCMYK", "", 1},
    {"Indexed", "[/Indexed /DeviceCMYK 2 <00000000 ff000000 10203040>]", "", 8},
    {"SeparationRGB", "[/Separation /S /DeviceRGB /None]", "", 8},
    {"DeviceN2RGB", "[/DeviceN [/A /B] /DeviceRGB /None]", "", 8},
    {"DeviceN2Gray", "[/DeviceN [/A /B] /DeviceGray /None]", "", 4},
    {"DeviceN3CMYK", "[/DeviceN [/A /B /C] /DeviceCMYK /None]", "", 8},
    {"DeviceN6CMYK", "[/DeviceN [/A /B /C /D /E /F] /DeviceCMYK /None]", "", 2},
};

class ImageOutputDevMapTest : public testing::TestWithParam<MapCase> {};

// Packs pseudo-random samples into image data, asks the colour map for each pixel's colour one at
// a time, and requires the device's output to be the same bytes. The colour map is the reference
// here, so this test finds differences between the two, not errors they share.
TEST_P(ImageOutputDevMapTest, PPMBytesAreTheColourMapsColours) {
  const MapCase &c = GetParam();
  ErrorCapture errors;
  Object csObj, decodeObj;
  parseObj(c.space, &csObj);
  if (*c.decode) {
    parseObj(c.decode, &decodeObj);
  } else {
    // A null object stands for a dictionary without /Decode.
    decodeObj.initNull();
  }
  GfxImageColorMap map(c.bits, &decodeObj, new GfxColorSpace(&csObj));
  // Both objects are released before the map is used, so the map may not refer back to them.
  csObj.free();
  decodeObj.free();
  ASSERT_TRUE(map.isOk());
  // An odd width makes rows end inside a byte at small depths: CMYK with 1 bit takes 37 x 4 = 148
  // bits, so 19 bytes with 4 bits of padding. Several rows are needed to catch a reader that does
  // not realign.
  const int w = 37, h = 5, n = map.getNumPixelComps();
  // The fixed seed keeps the samples the same from run to run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<std::vector<Guchar>> pixels;
  std::string data;
  for (int y = 0; y < h; ++y) {
    // acc holds the bits not yet written and nBits their number. Both start again at zero for each
    // row, because a row may not share a byte with the one before it.
    int acc = 0, nBits = 0;
    for (int x = 0; x < w; ++x) {
      std::vector<Guchar> p;
      // At x = 4, 9, 14 and so on the pixel repeats its left neighbour. pixels.back() is that
      // neighbour, since the current pixel is added only after its components are complete.
      for (int j = 0; j < n; ++j) {
        // Runs of equal pixels as well as changing ones.
        int v = (x % 5 == 4 && x > 0) ? pixels.back()[j] : (int)(rng() % (1u << c.bits));
        p.push_back((Guchar)v);
        acc = (acc << c.bits) | v;
        nBits += c.bits;
        // At most 7 bits remain from before and at most 8 are added, so acc stays small. The 2-bit
        // samples 0, 1, 2, 3 collect into 0x1B, which is written when the fourth arrives.
        while (nBits >= 8) {
          data += (char)(acc >> (nBits - 8));
          nBits -= 8;
          // Drops the bits just written; otherwise they would build up in acc and overflow it in a
          // long row.
          acc &= (1 << nBits) - 1;
        }
      }
      pixels.push_back(p);
    }
    // The rest of the row goes into the high bits, with zeros below. With 2-bit gray, 37 samples
    // are 74 bits: 9 full bytes and 2 bits, which are shifted left by 6.
    if (nBits > 0) data += (char)(acc << (8 - nBits));
  }
  std::string expected;
  for (auto &p : pixels) {
    GfxColor color;
    map.getColor(p.data(), &color);
    for (double v : {color.getR(), color.getG(), color.getB()}) {
      // Clamps first and then rounds to nearest, so 0.5 becomes (int)(127.5 + 0.5) = 128. The
      // device has to round in the same way to match.
      expected += (char)(v <= 0 ? 0 : v >= 1 ? 255 : (int)(v * 255 + 0.5));
    }
  }
  TempDir dir;
  ImageOutputDev dev((dir.path() + "/m").c_str(), gFalse);
  MemStream str(data);
  // The device is called directly, with no document or page around it, and must manage without a
  // graphics state.
  dev.drawImage(nullptr, &str, w, h, &map, gFalse);
  EXPECT_EQ(readFile(dir.file("m-000.ppm")), ppm(w, h, expected));
}

INSTANTIATE_TEST_SUITE_P(Table, ImageOutputDevMapTest, testing::ValuesIn(mapCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(ImageOutputDev, NamesHaveAtLeastThreeDigits) {
  TempDir dir;
  ImageOutputDev dev((dir.path() + "/r").c_str(), gFalse);
  ErrorCapture errors;
  // One more than a thousand, to reach number 1000, the first that needs a fourth digit.
  for (int i = 0; i < 1001; ++i) {
    // A fresh stream per image, as the previous one has already been read.
    MemStream str(std::string(1, '\x80'));
    dev.drawImageMask(nullptr, &str, 1, 1, gFalse, gFalse);
  }
  std::vector<std::string> names = dir.list();
  // As many names as images shows that none was overwritten, in particular that 1000 was not cut
  // down to an existing three-digit name.
  ASSERT_EQ(names.size(), 1001u);
  for (const char *name : {"r-000.pbm", "r-007.pbm", "r-999.pbm", "r-1000.pbm"}) {
    EXPECT_TRUE(fileExists(dir.file(name))) << name;
  }
  EXPECT_TRUE(dev.upsideDown());
  EXPECT_FALSE(dev.useDrawChar());
}

}  // namespace
