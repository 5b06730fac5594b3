// The text tool's rule for naming its text file.
#include <gtest/gtest.h>

#include <string>

#include "GString.h"
#include "TextOutputDev.h"

namespace {

struct NameCase {
  // Also the suffix of the generated test name, so it must be unique in the table and hold only
  // letters, digits or underscores.
  const char *name;
  const char *pdfName;
  const char *textName;
};

// Test names in listings show just the row name.
void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }

// Only an exact ".pdf" or ".PDF" ending is replaced; other names gain ".txt". "x.pd" has four
// characters and so reaches the suffix comparison, while "pdf" is too short for it.
const NameCase nameCases[] = {
    {"LowerPdf", "report.pdf", "report.txt"},
    {"UpperPdf", "REPORT.PDF", "REPORT.txt"},
    {"NoExtension", "report", "report.txt"},
    {"ShortExtension", "x.pd", "x.pd.txt"},
    {"MixedCaseKept", "a.Pdf", "a.Pdf.txt"},
    {"OtherMixedCaseKept", "a.pDF", "a.pDF.txt"},
    {"OnlyTheExtension", ".pdf", ".txt"},
    {"ThreeCharacters", "pdf", "pdf.txt"},
    {"Empty", "", ".txt"},
    {"DirectoryKept", "dir.pdf/in.pdf", "dir.pdf/in.txt"},
    {"PdfInsideName", "a.pdf.bak", "a.pdf.bak.txt"},
};

class TextFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(TextFileNameTest, Derived) {
  GString pdf(GetParam().pdfName);
  GString *text = makeTextFileName(&pdf);
  EXPECT_STREQ(text->getCString(), GetParam().textName);
  // The argument is passed by non-const pointer, so this checks that the name was not changed in
  // place.
  EXPECT_STREQ(pdf.getCString(), GetParam().pdfName);
  // The result is a new string that the caller owns.
  delete text;
}

INSTANTIATE_TEST_SUITE_P(Table, TextFileNameTest, testing::ValuesIn(nameCases),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace
