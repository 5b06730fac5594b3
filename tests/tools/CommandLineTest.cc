// End-to-end runs of the built programs. Each row runs one program with its
// arguments in a fresh working directory (also its HOME, so no personal
// configuration file interferes) and compares, byte for byte: the exit
// status, the standard error and output streams against golden files, and
// every file the run created against its golden file. A run that creates
// any file not listed fails.
//
// Adding a case: a row in `toolCases`; goldens go under tests/data/ (paths in
// a row are relative to it). Running the tests with VELLIX_UPDATE_GOLDEN=1
// writes the actual results over the goldens instead of comparing (review
// the diff before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempFile.h"

namespace {

enum Tool { scrivlet, pictorn };

struct ToolCase {
  const char *name;
  Tool tool;
  // "@DATA@" in an argument stands for the tests/data directory.
  std::vector<std::string> args;
  int exitStatus;
  // Goldens relative to tests/data; null: the stream must stay empty.
  const char *stderrGolden;
  const char *stdoutGolden;
  // Files copied into the working directory first: {from (in tests/data), to}.
  std::vector<std::pair<std::string, std::string>> inputs;
  // Files the run must create: {name in the working directory, golden}.
  std::vector<std::pair<std::string, std::string>> outputs;
  // LZW data is decompressed by gzip: without it the row is skipped.
  bool needsGzip = false;
};

// Test names in listings show just the row name.
void PrintTo(const ToolCase &c, std::ostream *os) { *os << c.name; }

const char *const scrivletUsage = "tools/scrivlet-usage.err";
const char *const pictornUsage = "tools/pictorn-usage.err";

const ToolCase toolCases[] = {
    // Bad command lines: version line, usage listing, status 1, no file.
    {"ScrivletNoArguments", scrivlet, {}, 1, scrivletUsage, nullptr, {}, {}},
    {"ScrivletDashH", scrivlet, {"-h"}, 1, scrivletUsage, nullptr, {}, {}},
    {"ScrivletDashHelp", scrivlet, {"-help"}, 1, scrivletUsage, nullptr, {}, {}},
    {"ScrivletHelpWithValidArguments",
     scrivlet,
     {"-h", "in.pdf", "out.txt"},
     1,
     scrivletUsage,
     nullptr,
     {},
     {}},
    {"ScrivletThreePositionals", scrivlet, {"a", "b", "c"}, 1, scrivletUsage, nullptr, {}, {}},
    {"ScrivletFirstPageNotANumber", scrivlet, {"-f", "abc", "x.pdf"}, 1, scrivletUsage, nullptr, {}, {}},
    {"ScrivletLastPageMissing", scrivlet, {"x.pdf", "-l"}, 1, scrivletUsage, nullptr, {}, {}},
    {"ScrivletLastPageTrailingJunk", scrivlet, {"-l", "3x", "x.pdf"}, 1, scrivletUsage, nullptr, {}, {}},
    {"ScrivletUnknownOptionCountsAsPositional",
     scrivlet,
     {"-zzz", "x.pdf", "x.txt"},
     1,
     scrivletUsage,
     nullptr,
     {},
     {}},
    {"ScrivletOptionsOnly", scrivlet, {"-q", "-raw", "-ascii7"}, 1, scrivletUsage, nullptr, {}, {}},
    {"ScrivletQuietDoesNotHideUsage", scrivlet, {"-q", "-h", "x.pdf"}, 1, scrivletUsage, nullptr, {}, {}},
    {"PictornOnePositional", pictorn, {"x.pdf"}, 1, pictornUsage, nullptr, {}, {}},
    {"PictornNoArguments", pictorn, {}, 1, pictornUsage, nullptr, {}, {}},
    {"PictornDashH", pictorn, {"-h", "x.pdf", "root"}, 1, pictornUsage, nullptr, {}, {}},
    {"PictornDashHelp", pictorn, {"-help"}, 1, pictornUsage, nullptr, {}, {}},
    {"PictornThreePositionals", pictorn, {"a", "b", "c"}, 1, pictornUsage, nullptr, {}, {}},
    {"PictornFirstPageNotANumber", pictorn, {"-f", "abc", "x.pdf", "root"}, 1, pictornUsage, nullptr, {}, {}},
    {"PictornTextToolOptionIsPositional", pictorn, {"-raw", "x.pdf", "root"}, 1, pictornUsage, nullptr, {}, {}},
    // "-q": a document that cannot be opened leaves no trace but status 2.
    {"ScrivletQuietMissingDocument", scrivlet, {"-q", "missing.pdf"}, 2, nullptr, nullptr, {}, {}},
    {"PictornQuietMissingDocument", pictorn, {"-q", "missing.pdf", "img"}, 2, nullptr, nullptr, {}, {}},
    // Text extraction on hand-made fixtures (tests/data/text, made by
    // make_text_fixtures.py): the text file against its expected text.
    {"ScrivletLayout", scrivlet, {"@DATA@/text/layout.pdf", "out.txt"}, 0, nullptr, nullptr, {},
     {{"out.txt", "text/layout.txt"}}},
    {"ScrivletOrder", scrivlet, {"@DATA@/text/order.pdf", "out.txt"}, 0, nullptr, nullptr, {},
     {{"out.txt", "text/order.txt"}}},
    {"ScrivletRawOrder", scrivlet, {"-raw", "@DATA@/text/order.pdf", "out.txt"}, 0, nullptr,
     nullptr, {}, {{"out.txt", "text/order-raw.txt"}}},
    {"ScrivletLatin1", scrivlet, {"@DATA@/text/charset.pdf", "out.txt"}, 0, nullptr, nullptr, {},
     {{"out.txt", "text/charset-latin1.txt"}}},
    {"ScrivletAscii7", scrivlet, {"-ascii7", "@DATA@/text/charset.pdf", "out.txt"}, 0, nullptr,
     nullptr, {}, {{"out.txt", "text/charset-ascii7.txt"}}},
    {"ScrivletEucjpActsAsAscii7", scrivlet, {"-eucjp", "@DATA@/text/charset.pdf", "out.txt"}, 0,
     nullptr, nullptr, {}, {{"out.txt", "text/charset-ascii7.txt"}}},
    {"ScrivletGlyphNames", scrivlet, {"@DATA@/text/glyphnames.pdf", "out.txt"}, 0, nullptr, nullptr,
     {}, {{"out.txt", "text/glyphnames.txt"}}},
    {"ScrivletJapanese", scrivlet, {"@DATA@/text/japanese.pdf", "out.txt"}, 0, nullptr, nullptr, {},
     {{"out.txt", "text/japanese.txt"}}},
    {"ScrivletJapaneseAscii7", scrivlet, {"-ascii7", "@DATA@/text/japanese.pdf", "out.txt"}, 0,
     nullptr, nullptr, {}, {{"out.txt", "text/japanese.txt"}}},
    // The configuration file's textEncoding line (tests/data/text/*.vellixrc
    // copied in as .vellixrc); -ascii7 and -eucjp win over it.
    {"ScrivletUtf8Charset", scrivlet, {"@DATA@/text/charset.pdf", "out.txt"}, 0, nullptr, nullptr,
     {{"text/utf8.vellixrc", ".vellixrc"}}, {{"out.txt", "text/charset-utf8.txt"}}},
    {"ScrivletAscii7ByConfiguration", scrivlet, {"@DATA@/text/charset.pdf", "out.txt"}, 0, nullptr,
     nullptr, {{"text/ascii7.vellixrc", ".vellixrc"}}, {{"out.txt", "text/charset-ascii7.txt"}}},
    {"ScrivletAscii7WinsOverUtf8", scrivlet, {"-ascii7", "@DATA@/text/charset.pdf", "out.txt"}, 0,
     nullptr, nullptr, {{"text/utf8.vellixrc", ".vellixrc"}},
     {{"out.txt", "text/charset-ascii7.txt"}}},
    {"ScrivletEucjpWinsOverUtf8", scrivlet, {"-eucjp", "@DATA@/text/japanese.pdf", "out.txt"}, 0,
     nullptr, nullptr, {{"text/utf8.vellixrc", ".vellixrc"}}, {{"out.txt", "text/japanese.txt"}}},
    {"ScrivletUtf8Japanese", scrivlet, {"@DATA@/text/japanese.pdf", "out.txt"}, 0, nullptr,
     nullptr, {{"text/utf8.vellixrc", ".vellixrc"}}, {{"out.txt", "text/japanese-utf8.txt"}}},
    // Fonts with ToUnicode maps (make_unicode_fixtures.py): reportlab's
    // TrueType subsets and Type 0 fonts of collection Adobe-Identity are read
    // through their maps in every output encoding.
    {"ScrivletTrueTypeSubsetsLatin1", scrivlet, {"-q", "@DATA@/text/rl-ttf.pdf", "out.txt"}, 0,
     nullptr, nullptr, {}, {{"out.txt", "text/rl-ttf.txt"}}},
    {"ScrivletTrueTypeSubsetsAscii7", scrivlet,
     {"-q", "-ascii7", "@DATA@/text/rl-ttf.pdf", "out.txt"}, 0, nullptr, nullptr, {},
     {{"out.txt", "text/rl-ttf-ascii7.txt"}}},
    {"ScrivletTrueTypeSubsetsUtf8", scrivlet, {"-q", "@DATA@/text/rl-ttf.pdf", "out.txt"}, 0,
     nullptr, nullptr, {{"text/utf8.vellixrc", ".vellixrc"}},
     {{"out.txt", "text/rl-ttf-utf8.txt"}}},
    // Fonts that need no program (make_cjk_fixtures.py): a TrueType font
    // whose only way to characters is its ToUnicode map, Chinese and Korean
    // collections without maps, embedded CMaps.
    {"ScrivletOfficeTrueTypeLatin1", scrivlet, {"-q", "@DATA@/text/office-ttf.pdf", "out.txt"}, 0,
     nullptr, nullptr, {}, {{"out.txt", "text/office-ttf.txt"}}},
    {"ScrivletOfficeTrueTypeAscii7", scrivlet,
     {"-q", "-ascii7", "@DATA@/text/office-ttf.pdf", "out.txt"}, 0, nullptr, nullptr, {},
     {{"out.txt", "text/office-ttf-ascii7.txt"}}},
    {"ScrivletOfficeTrueTypeUtf8", scrivlet, {"-q", "@DATA@/text/office-ttf.pdf", "out.txt"}, 0,
     nullptr, nullptr, {{"text/utf8.vellixrc", ".vellixrc"}},
     {{"out.txt", "text/office-ttf-utf8.txt"}}},
    {"ScrivletCJKCollectionsLatin1", scrivlet,
     {"-q", "@DATA@/text/cjk-collections.pdf", "out.txt"}, 0, nullptr, nullptr, {},
     {{"out.txt", "text/cjk-collections.txt"}}},
    {"ScrivletCJKCollectionsUtf8", scrivlet,
     {"-q", "@DATA@/text/cjk-collections.pdf", "out.txt"}, 0, nullptr, nullptr,
     {{"text/utf8.vellixrc", ".vellixrc"}}, {{"out.txt", "text/cjk-collections-utf8.txt"}}},
    {"ScrivletEmbeddedCMapLatin1", scrivlet, {"-q", "@DATA@/text/embedded-cmap.pdf", "out.txt"}, 0,
     nullptr, nullptr, {}, {{"out.txt", "text/embedded-cmap.txt"}}},
    {"ScrivletEmbeddedCMapUtf8", scrivlet, {"-q", "@DATA@/text/embedded-cmap.pdf", "out.txt"}, 0,
     nullptr, nullptr, {{"text/utf8.vellixrc", ".vellixrc"}},
     {{"out.txt", "text/embedded-cmap-utf8.txt"}}},
    {"ScrivletIdentityLatin1", scrivlet, {"@DATA@/text/identity-latin.pdf", "out.txt"}, 0,
     "text/identity-latin.err", nullptr, {}, {{"out.txt", "text/identity-latin.txt"}}},
    {"ScrivletIdentityAscii7", scrivlet,
     {"-q", "-ascii7", "@DATA@/text/identity-latin.pdf", "out.txt"}, 0, nullptr, nullptr, {},
     {{"out.txt", "text/identity-latin-ascii7.txt"}}},
    {"ScrivletIdentityUtf8", scrivlet, {"-q", "@DATA@/text/identity-latin.pdf", "out.txt"}, 0,
     nullptr, nullptr, {{"text/utf8.vellixrc", ".vellixrc"}},
     {{"out.txt", "text/identity-latin-utf8.txt"}}},
    {"ScrivletIdentityMixedLatin1", scrivlet, {"-q", "@DATA@/text/identity-mixed.pdf", "out.txt"},
     0, nullptr, nullptr, {}, {{"out.txt", "text/identity-mixed.txt"}}},
    {"ScrivletIdentityMixedUtf8", scrivlet, {"-q", "@DATA@/text/identity-mixed.pdf", "out.txt"},
     0, nullptr, nullptr, {{"text/utf8.vellixrc", ".vellixrc"}},
     {{"out.txt", "text/identity-mixed-utf8.txt"}}},
    // The configuration file's "textLayout reading" (reading.vellixrc):
    // pages of reportlab (make_reading_fixtures.py) with a title and a
    // caption across the page over one, two and three columns, and a table;
    // raw order is not laid out.
    {"ScrivletReadingOneColumn", scrivlet, {"@DATA@/text/reading-one-column.pdf", "out.txt"}, 0,
     nullptr, nullptr, {{"text/reading.vellixrc", ".vellixrc"}},
     {{"out.txt", "text/reading-one-column.txt"}}},
    {"ScrivletReadingTwoColumns", scrivlet, {"@DATA@/text/reading-two-columns.pdf", "out.txt"},
     0, nullptr, nullptr, {{"text/reading.vellixrc", ".vellixrc"}},
     {{"out.txt", "text/reading-two-columns.txt"}}},
    {"ScrivletReadingThreeColumns", scrivlet,
     {"@DATA@/text/reading-three-columns.pdf", "out.txt"}, 0, nullptr, nullptr,
     {{"text/reading.vellixrc", ".vellixrc"}}, {{"out.txt", "text/reading-three-columns.txt"}}},
    {"ScrivletReadingTableKeepsRows", scrivlet, {"@DATA@/text/reading-table.pdf", "out.txt"}, 0,
     nullptr, nullptr, {{"text/reading.vellixrc", ".vellixrc"}},
     {{"out.txt", "text/reading-table.txt"}}},
    {"ScrivletReadingRegressionColumns", scrivlet,
     {"@DATA@/regression/rl-columns.pdf", "out.txt"}, 0, nullptr, nullptr,
     {{"text/reading.vellixrc", ".vellixrc"}}, {{"out.txt", "regression/rl-columns-reading.txt"}}},
    {"ScrivletRawOrderIgnoresReadingLayout", scrivlet, {"-raw", "@DATA@/text/order.pdf", "out.txt"},
     0, nullptr, nullptr, {{"text/reading.vellixrc", ".vellixrc"}},
     {{"out.txt", "text/order-raw.txt"}}},
    {"ScrivletEmptyPages", scrivlet, {"@DATA@/text/empty-pages.pdf", "out.txt"}, 0, nullptr,
     nullptr, {}, {{"out.txt", "text/empty-pages.txt"}}},
    {"ScrivletStandardOutput", scrivlet, {"@DATA@/text/pages.pdf", "-"}, 0, nullptr,
     "text/pages.txt", {}, {}},
    // The text file's name from the PDF file's name.
    {"ScrivletNameLowerPdf", scrivlet, {"report.pdf"}, 0, nullptr, nullptr,
     {{"text/pages.pdf", "report.pdf"}}, {{"report.txt", "text/pages.txt"}}},
    {"ScrivletNameUpperPdf", scrivlet, {"REPORT.PDF"}, 0, nullptr, nullptr,
     {{"text/pages.pdf", "REPORT.PDF"}}, {{"REPORT.txt", "text/pages.txt"}}},
    {"ScrivletNameWithoutExtension", scrivlet, {"report"}, 0, nullptr, nullptr,
     {{"text/pages.pdf", "report"}}, {{"report.txt", "text/pages.txt"}}},
    {"ScrivletNameMixedCaseKept", scrivlet, {"a.Pdf"}, 0, nullptr, nullptr,
     {{"text/pages.pdf", "a.Pdf"}}, {{"a.Pdf.txt", "text/pages.txt"}}},
    // Page ranges are clamped to the document's three pages.
    {"ScrivletRangeZeroMeansAll", scrivlet, {"-f", "0", "-l", "0", "@DATA@/text/pages.pdf", "-"},
     0, nullptr, "text/pages.txt", {}, {}},
    {"ScrivletRangeLastBeyondCount", scrivlet, {"-f", "2", "-l", "999", "@DATA@/text/pages.pdf", "-"},
     0, nullptr, "text/pages-2-3.txt", {}, {}},
    {"ScrivletRangeOnePage", scrivlet, {"-f", "2", "-l", "2", "@DATA@/text/pages.pdf", "out.txt"},
     0, nullptr, nullptr, {}, {{"out.txt", "text/pages-2.txt"}}},
    {"ScrivletRangeFirstBeyondCount", scrivlet, {"-f", "5", "@DATA@/text/pages.pdf", "out.txt"}, 0,
     nullptr, nullptr, {}, {{"out.txt", "text/empty.txt"}}},
    {"ScrivletRangeFirstAfterLast", scrivlet,
     {"-f", "3", "-l", "2", "@DATA@/text/pages.pdf", "out.txt"}, 0, nullptr, nullptr, {},
     {{"out.txt", "text/empty.txt"}}},
    // Real-producer documents (tests/data/regression, made by
    // make_regression.py with reportlab and ghostscript).
    {"ScrivletRegressionReportlabReport", scrivlet, {"@DATA@/regression/rl-report.pdf", "out.txt"},
     0, nullptr, nullptr, {}, {{"out.txt", "regression/rl-report.txt"}}},
    {"ScrivletRegressionReportlabReportAscii7", scrivlet,
     {"-ascii7", "@DATA@/regression/rl-report.pdf", "out.txt"}, 0, nullptr, nullptr, {},
     {{"out.txt", "regression/rl-report-ascii7.txt"}}},
    {"ScrivletRegressionReportlabColumns", scrivlet,
     {"@DATA@/regression/rl-columns.pdf", "out.txt"}, 0, nullptr, nullptr, {},
     {{"out.txt", "regression/rl-columns.txt"}}},
    // reportlab's default compression: ASCII85 over Flate (make_regression_a85.py).
    {"ScrivletRegressionReportlabASCII85Flate", scrivlet,
     {"@DATA@/regression/rl-a85-flate.pdf", "out.txt"}, 0, nullptr, nullptr, {},
     {{"out.txt", "regression/rl-a85-flate.txt"}}},
    // LZW content streams, EarlyChange 1 and 0 (make_regression_lzw.py).
    {"ScrivletRegressionReportlabLZW", scrivlet, {"@DATA@/regression/rl-lzw.pdf", "out.txt"}, 0,
     nullptr, nullptr, {}, {{"out.txt", "regression/rl-lzw.txt"}}, true},
    {"ScrivletRegressionGhostscriptLetter", scrivlet,
     {"@DATA@/regression/gs-letter.pdf", "out.txt"}, 0, nullptr, nullptr, {},
     {{"out.txt", "regression/gs-letter.txt"}}},
    {"ScrivletRegressionGhostscriptLetterRaw", scrivlet,
     {"-raw", "@DATA@/regression/gs-letter.pdf", "out.txt"}, 0, nullptr, nullptr, {},
     {{"out.txt", "regression/gs-letter-raw.txt"}}},
    {"ScrivletRegressionGhostscriptManual", scrivlet,
     {"@DATA@/regression/gs-manual.pdf", "out.txt"}, 0, nullptr, nullptr, {},
     {{"out.txt", "regression/gs-manual.txt"}}},
    // Image extraction on hand-made fixtures (tests/data/images, made by
    // make_image_fixtures.py): every file written against its golden.
    {"PictornImages", pictorn, {"-l", "1", "@DATA@/images/images.pdf", "img"}, 0, nullptr, nullptr,
     {}, {{"img-000.ppm", "images/gray.ppm"}, {"img-001.ppm", "images/rgb-predictor.ppm"},
          {"img-002.pbm", "images/inline-mask.pbm"}}},
    // -j with only Flate and unfiltered images: PPM and PBM files only.
    {"PictornJpegOptionWithoutJpegImages", pictorn,
     {"-j", "-l", "1", "@DATA@/images/images.pdf", "img"}, 0, nullptr, nullptr, {},
     {{"img-000.ppm", "images/gray.ppm"}, {"img-001.ppm", "images/rgb-predictor.ppm"},
      {"img-002.pbm", "images/inline-mask.pbm"}}},
    {"PictornJpegOption", pictorn, {"-j", "@DATA@/images/images.pdf", "img"}, 0, nullptr, nullptr,
     {}, {{"img-000.ppm", "images/gray.ppm"}, {"img-001.ppm", "images/rgb-predictor.ppm"},
          {"img-002.pbm", "images/inline-mask.pbm"}, {"img-003.jpg", "images/photo.jpg"},
          {"img-004.ppm", "images/indexed-in-form.ppm"}}},
    // Numbers start at 000 with the first page of the range.
    {"PictornPageRange", pictorn, {"-j", "-f", "2", "-l", "2", "@DATA@/images/images.pdf", "pic"},
     0, nullptr, nullptr, {},
     {{"pic-000.jpg", "images/photo.jpg"}, {"pic-001.ppm", "images/indexed-in-form.ppm"}}},
    {"PictornNoImages", pictorn, {"@DATA@/text/pages.pdf", "img"}, 0, nullptr, nullptr, {}, {}},
    {"PictornCannotCreateImageFiles", pictorn, {"-l", "1", "@DATA@/images/images.pdf", "nodir/img"},
     3, "images/cannot-create.err", nullptr, {}, {}},
    {"PictornQuietCannotCreateImageFiles", pictorn,
     {"-q", "-l", "1", "@DATA@/images/images.pdf", "nodir/img"}, 3, nullptr, nullptr, {}, {}},
    // A Separation image has one component per pixel: the inline image's
    // data is read exactly and the text after it is kept.
    {"PictornInlineSeparationImage", pictorn, {"@DATA@/images/separation.pdf", "img"}, 0, nullptr,
     nullptr, {}, {{"img-000.ppm", "images/separation.ppm"}}},
    {"ScrivletInlineSeparationImage", scrivlet, {"@DATA@/images/separation.pdf", "out.txt"}, 0,
     nullptr, nullptr, {}, {{"out.txt", "images/separation.txt"}}},
    // Annotations (tests/data/annots, made by make_annot_fixtures.py): drawn
    // only with "drawAnnotations yes" in the configuration file; their text
    // joins the page's in reading position, or follows it in raw order.
    {"ScrivletFormWithoutAnnotations", scrivlet, {"@DATA@/annots/form.pdf", "out.txt"}, 0, nullptr,
     nullptr, {}, {{"out.txt", "annots/form.txt"}}},
    {"ScrivletFormFieldValues", scrivlet, {"@DATA@/annots/form.pdf", "out.txt"}, 0, nullptr,
     nullptr, {{"annots/annots.vellixrc", ".vellixrc"}}, {{"out.txt", "annots/form-annots.txt"}}},
    {"ScrivletWithoutAnnotations", scrivlet, {"@DATA@/annots/annots.pdf", "out.txt"}, 0, nullptr,
     nullptr, {}, {{"out.txt", "annots/annots.txt"}}},
    {"ScrivletAnnotations", scrivlet, {"@DATA@/annots/annots.pdf", "out.txt"}, 0,
     "annots/annots-on.err", nullptr, {{"annots/annots.vellixrc", ".vellixrc"}},
     {{"out.txt", "annots/annots-on.txt"}}},
    {"ScrivletAnnotationsRaw", scrivlet, {"-raw", "@DATA@/annots/annots.pdf", "out.txt"}, 0,
     "annots/annots-on.err", nullptr, {{"annots/annots.vellixrc", ".vellixrc"}},
     {{"out.txt", "annots/annots-on-raw.txt"}}},
    {"PictornWithoutAnnotations", pictorn, {"@DATA@/annots/annots.pdf", "img"}, 0, nullptr, nullptr,
     {}, {}},
    {"PictornAnnotations", pictorn, {"@DATA@/annots/annots.pdf", "img"}, 0, "annots/annots-on.err",
     nullptr, {{"annots/annots.vellixrc", ".vellixrc"}}, {{"img-000.ppm", "annots/stamp.ppm"}}},
    // Documents of PDF 1.5 and later (tests/data/xref, made by
    // make_xref_fixtures.py): object streams with a cross-reference stream
    // as pdfTeX writes them, linearized with object streams, and a document
    // cut off before its table; each gives the text of its original.
    {"ScrivletObjectStreams", scrivlet, {"@DATA@/xref/gs-manual-objstm.pdf", "out.txt"}, 0,
     "xref/gs-manual-objstm.err", nullptr, {}, {{"out.txt", "regression/gs-manual.txt"}}},
    {"ScrivletLinearized", scrivlet, {"@DATA@/xref/rl-report-objstm-linearized.pdf", "out.txt"}, 0,
     "xref/rl-report-objstm-linearized.err", nullptr, {}, {{"out.txt", "regression/rl-report.txt"}}},
    {"ScrivletTruncated", scrivlet, {"@DATA@/xref/truncated.pdf", "out.txt"}, 0,
     "xref/truncated.err", nullptr, {}, {{"out.txt", "regression/rl-report.txt"}}},
    // Failures: a message, status 2 (document) or 3 (text file), no text
    // file.
    {"ScrivletCannotCreateTextFile", scrivlet,
     {"@DATA@/text/pages.pdf", "/nonexistent-dir/out.txt"}, 3, "text/cannot-create.err", nullptr,
     {}, {}},
    {"ScrivletMissingDocument", scrivlet, {"missing.pdf"}, 2, "text/missing-document.err", nullptr,
     {}, {}},
    {"ScrivletDamagedDocument", scrivlet, {"damaged.pdf"}, 2, "text/damaged.err", nullptr,
     {{"text/damaged.pdf", "damaged.pdf"}}, {}},
    {"ScrivletQuietDamagedDocument", scrivlet, {"-q", "damaged.pdf"}, 2, nullptr, nullptr,
     {{"text/damaged.pdf", "damaged.pdf"}}, {}},
    // Errors inside a page are reported; the rest of it and the next page
    // are still extracted.
    {"ScrivletErrorsInsidePage", scrivlet, {"@DATA@/text/errors.pdf", "out.txt"}, 0,
     "text/errors.err", nullptr, {}, {{"out.txt", "text/errors.txt"}}},
    {"ScrivletQuietErrorsInsidePage", scrivlet, {"-q", "@DATA@/text/errors.pdf", "out.txt"}, 0,
     nullptr, nullptr, {}, {{"out.txt", "text/errors.txt"}}},
};

std::string dataDir() { return TEST_DATA_DIR; }

std::string expand(const std::string &arg) {
  std::string out = arg;
  const std::string key = "@DATA@";
  for (size_t p; (p = out.find(key)) != std::string::npos;) {
    out.replace(p, key.size(), dataDir());
  }
  return out;
}

bool updating() {
  const char *u = getenv("VELLIX_UPDATE_GOLDEN");
  return u && *u && std::string(u) != "0";
}

// Compares actual with the golden file (or rewrites it when updating).
void checkGolden(const std::string &what, const std::string &actual, const char *golden) {
  if (!golden) {
    EXPECT_EQ(actual, "") << what << " should be empty";
    return;
  }
  std::string path = dataDir() + "/" + golden;
  if (updating()) {
    ASSERT_TRUE(writeFile(path, actual)) << path;
    return;
  }
  bool ok;
  std::string expected = readFile(path, &ok);
  ASSERT_TRUE(ok) << "missing golden " << path;
  EXPECT_EQ(actual, expected) << what << " differs from " << golden;
}

class CommandLineTest : public testing::TestWithParam<ToolCase> {};

TEST_P(CommandLineTest, MatchesGoldens) {
  const ToolCase &c = GetParam();
  if (c.needsGzip && findProgram("gzip").empty()) {
    GTEST_SKIP() << "gzip is not on PATH: the LZW document cannot be read, test not run";
  }
  TempDir work;
  std::set<std::string> expectedFiles;
  for (const auto &in : c.inputs) {
    bool ok;
    std::string data = readFile(dataDir() + "/" + in.first, &ok);
    ASSERT_TRUE(ok) << "missing input " << in.first;
    ASSERT_TRUE(writeFile(work.file(in.second), data));
    expectedFiles.insert(in.second);
  }
  std::vector<std::string> args;
  for (const auto &a : c.args) args.push_back(expand(a));

  RunOptions opts;
  opts.workDir = work.path();
  // Temporary files (the LZW decoder's) go there too, so that any left
  // behind shows as an unlisted file.
  opts.env = {{"HOME", work.path().c_str()}, {"TMPDIR", work.path().c_str()}};
  RunResult r = runProgram(c.tool == scrivlet ? SCRIVLET_PATH : PICTORN_PATH, args, opts);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitStatus, c.exitStatus);
  checkGolden("standard error", r.err, c.stderrGolden);
  checkGolden("standard output", r.out, c.stdoutGolden);

  for (const auto &out : c.outputs) {
    bool ok;
    std::string data = readFile(work.file(out.first), &ok);
    EXPECT_TRUE(ok) << out.first << " was not created";
    if (ok) {
      checkGolden(out.first, data, out.second.c_str());
    }
    expectedFiles.insert(out.first);
  }
  std::vector<std::string> present = work.list();
  EXPECT_EQ(std::set<std::string>(present.begin(), present.end()), expectedFiles)
      << "files in the working directory";
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineTest, testing::ValuesIn(toolCases),
                         [](const auto &i) { return std::string(i.param.name); });

// The goldens themselves: every option line has its colon in the column the
// longest option name sets (scrivlet: -ascii7, pictorn: -help).
TEST(CommandLineGoldens, UsageColonsAlign) {
  for (auto g : {std::make_pair(scrivletUsage, 18u), std::make_pair(pictornUsage, 16u)}) {
    std::string text = readFile(dataDir() + "/" + g.first);
    size_t start = 0;
    int line = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1, ++line) {
      if (line >= 2) {
        EXPECT_EQ(text.substr(start, nl - start).find(':'), g.second) << g.first << " line " << line;
      }
    }
    EXPECT_GT(line, 2);
  }
}

}  // namespace
