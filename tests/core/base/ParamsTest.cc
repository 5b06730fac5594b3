/*
 * Checks how initParams() turns the lines of a settings file into global tables and values, and
 * how freeParams() puts the defaults back. The fixture points HOME at a temporary directory,
 * load() writes the file there and reads it, and the tests then look at the globals. Font paths
 * and font maps add up line by line, while for the single settings the last valid line counts.
 * Those single settings are tested from tables of cases, one parameterized class for each keyword.
 * Because the results are global, each initParams() is paired with a freeParams() before the next
 * test.
 */
#include "Params.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TempFile.h"

namespace {

// Points HOME at a fresh directory holding the given ".vellixrc" for the
// test's lifetime, and runs initParams on it.
class ParamsTest : public testing::Test {
protected:
  void load(const std::string &contents) {
    writeFile(home.file(".vellixrc"), contents);
    initParams(".vellixrc");
  }
  void SetUp() override {
    const char *old = getenv("HOME");
    // An unset HOME and an empty one are different states, so the flag is kept beside the string
    // and decides between setenv and unsetenv in TearDown.
    hadHome = old != nullptr;
    if (old) {
      // The text is copied because the pointer from getenv may no longer be valid after the setenv
      // below.
      oldHome = old;
    }
    setenv("HOME", home.path().c_str(), 1);
  }
  void TearDown() override {
    // Runs after each test, so a test that calls freeParams() itself loads the file again before
    // it ends.
    freeParams();
    if (hadHome) {
      setenv("HOME", oldHome.c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
  static std::vector<std::string> paths() {
    std::vector<std::string> v;
    for (int i = 0; i < fontPathLen; ++i) {
      v.push_back(fontPath[i]);
    }
    // The table ends with a null entry that fontPathLen does not count. One slot must therefore
    // stay free, which is why the table grows before it is completely full.
    EXPECT_EQ(fontPath[fontPathLen], nullptr);
    return v;
  }

  TempDir home;
  bool hadHome = false;
  std::string oldHome;
};

TEST_F(ParamsTest, MissingFileLeavesEmptyTables) {
  initParams(".vellixrc");
  EXPECT_EQ(fontPathLen, 0);
  EXPECT_EQ(fontPathSize, 8);
  EXPECT_EQ(fontPath[0], nullptr);
  EXPECT_EQ(devFontMapLen, 0);
  EXPECT_EQ(devFontMapSize, 8);
  EXPECT_EQ(devFontMap[0].pdfName, nullptr);
}

TEST_F(ParamsTest, FontPathLinesInOrder) {
  load("fontpath /usr/share/fonts\nfontpath\t/opt/fonts  \n");
  EXPECT_EQ(paths(), (std::vector<std::string>{"/usr/share/fonts", "/opt/fonts"}));
}

TEST_F(ParamsTest, NineFontPathsGrowTheTableOnce) {
  std::string text;
  for (int i = 0; i < 9; ++i) {
    text += "fontpath /d" + std::to_string(i) + "\n";
    // At i = 6 the text holds seven lines. Seven entries and the closing null fill the eight slots
    // exactly.
    if (i == 6) {
      // After seven entries the table is still at its first size.
      writeFile(home.file(".vellixrc"), text);
      initParams(".vellixrc");
      EXPECT_EQ(fontPathLen, 7);
      EXPECT_EQ(fontPathSize, 8);
      // Empties the tables again, so that the load() after the loop starts from nothing and counts
      // nine entries rather than sixteen.
      freeParams();
    }
  }
  load(text);
  EXPECT_EQ(fontPathSize, 16);
  std::vector<std::string> p = paths();
  ASSERT_EQ(p.size(), 9u);
  EXPECT_EQ(p[0], "/d0");
  EXPECT_EQ(p[8], "/d8");
}

// The eighth entry leaves no slot for the closing null, so the size doubles from 8 to 16 here and
// not at the ninth entry.
TEST_F(ParamsTest, EightFontPathsAlreadyGrow) {
  std::string text;
  for (int i = 0; i < 8; ++i) {
    text += "fontpath /d" + std::to_string(i) + "\n";
  }
  load(text);
  EXPECT_EQ(fontPathLen, 8);
  EXPECT_EQ(fontPathSize, 16);
}

TEST_F(ParamsTest, FontMapKeepsInnerSpacesOnly) {
  // The first word is the PDF name and the rest of the line is the mapped name. Spaces inside it
  // stay, trailing ones go, and a tab ends it, so "ignored" is dropped. The last three lines have
  // no mapped name and add no entry, which leaves two.
  load("fontmap Helv  Nimbus Sans Regular  \n"
       "fontmap Tms\tTimes Roman\tignored\r\n"
       "fontmap Lonely\n"
       "fontmap Blank    \n"
       "fontmap\n");
  ASSERT_EQ(devFontMapLen, 2);
  EXPECT_STREQ(devFontMap[0].pdfName, "Helv");
  EXPECT_STREQ(devFontMap[0].mappedName, "Nimbus Sans Regular");
  EXPECT_STREQ(devFontMap[1].pdfName, "Tms");
  EXPECT_STREQ(devFontMap[1].mappedName, "Times Roman");
  EXPECT_EQ(devFontMap[2].pdfName, nullptr);
}

TEST_F(ParamsTest, OtherLinesAreIgnored) {
  // Comments, blank lines, keywords in other spelling and a keyword without a value add nothing. A
  // path ends at the first space, so "/second" is dropped, and leading spaces before the keyword
  // do no harm.
  load("# fontpath /commented\n"
       "\n"
       "   \t\n"
       "FontPath /upper\n"
       "fontpaths /longer\n"
       "fontpath\n"
       "fontpath /first /second\n"
       "  fontpath /indented\n");
  EXPECT_EQ(paths(), (std::vector<std::string>{"/first", "/indented"}));
  EXPECT_EQ(devFontMapLen, 0);
}

TEST_F(ParamsTest, LongLineIsReadInPieces) {
  // 254 characters per read: the tail of an over-long line becomes a line
  // of its own, here a "fontpath" line.
  std::string pad(254 - 1, 'x');
  // The "#" and 253 letters make exactly 254 characters, so the first read stops just before
  // "fontpath". One letter more or less would split the line elsewhere and the tail would not be a
  // clean keyword.
  load("#" + pad + "fontpath /tail\n");
  EXPECT_EQ(paths(), (std::vector<std::string>{"/tail"}));
}

TEST_F(ParamsTest, LastLineWithoutNewline) {
  load("fontpath /a\nfontpath /b");
  EXPECT_EQ(paths(), (std::vector<std::string>{"/a", "/b"}));
}

TEST_F(ParamsTest, WithoutHomeOrAccountReadsCurrentDirectory) {
  // No HOME and a user name without an account entry: the home directory
  // is ".", so the file is found in the current directory.
  const char *oldUser = getenv("USER");
  std::string savedUser = oldUser ? oldUser : "";
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  // HOME is put back by TearDown, but USER is not, so this test restores USER itself.
  unsetenv("HOME");
  setenv("USER", "no-such-account-for-vellix-tests", 1);
  TempDir here;
  writeFile(here.file(".vellixrc"), "fontpath /from/cwd\n");
  ASSERT_EQ(chdir(here.path().c_str()), 0);
  initParams(".vellixrc");
  // The working directory belongs to the whole process, so it is restored as soon as the file has
  // been read and before the result is checked.
  ASSERT_EQ(chdir(cwd), 0);
  if (oldUser) {
    setenv("USER", savedUser.c_str(), 1);
  } else {
    unsetenv("USER");
  }
  EXPECT_EQ(paths(), (std::vector<std::string>{"/from/cwd"}));
}



// One settings file and the value it must give. The name becomes part of the test's name, so it
// must be unique within the table and made of letters and digits.
struct EncodingLineCase {
  const char *name;
  std::string file;
  TextEncoding expected;
};
// Cases that test for an ignored line set UTF-8 first where they can. If the bad line reset the
// value to the default instead of leaving it alone, the result would be Latin1 and the case would
// fail.
static const EncodingLineCase encodingLineCases[] = {
    {"NoLineIsLatin1", "fontpath /a\n", textEncodingLatin1},
    {"Utf8", "textEncoding UTF-8\n", textEncodingUTF8},
    {"Ascii7", "textEncoding ASCII7\n", textEncodingASCII7},
    {"Latin1AfterUtf8", "textEncoding UTF-8\ntextEncoding Latin1\n", textEncodingLatin1},
    {"UnknownNameIsIgnored", "textEncoding UTF-8\ntextEncoding KOI8-R\n", textEncodingUTF8},
    {"NameIsCaseSensitive", "textEncoding utf-8\n", textEncodingLatin1},
    {"KeywordIsCaseSensitive", "textencoding UTF-8\n", textEncodingLatin1},
    {"MissingNameIsIgnored", "textEncoding\n", textEncodingLatin1},
    {"TabsAndCarriageReturn", "\ttextEncoding\tUTF-8\r\n", textEncodingUTF8},
};
// Deriving from ParamsTest brings in load() and the handling of HOME, so each case starts with its
// own directory and ends with freeParams().
class ParamsEncodingTest : public ParamsTest,
                           public testing::WithParamInterface<EncodingLineCase> {};
TEST_P(ParamsEncodingTest, ReadsTextEncoding) {
  load(GetParam().file);
  EXPECT_EQ(textEncoding, GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, ParamsEncodingTest, testing::ValuesIn(encodingLineCases),
                         [](const auto &i) { return std::string(i.param.name); });

struct LayoutLineCase {
  const char *name;
  std::string file;
  TextLayout expected;
};
static const LayoutLineCase layoutLineCases[] = {
    {"NoLineIsPhysical", "textEncoding UTF-8\n", textLayoutPhysical},
    {"Reading", "textLayout reading\n", textLayoutReading},
    {"PhysicalAfterReading", "textLayout reading\ntextLayout physical\n", textLayoutPhysical},
    {"UnknownNameIsIgnored", "textLayout reading\ntextLayout columns\n", textLayoutReading},
    {"NameIsCaseSensitive", "textLayout Reading\n", textLayoutPhysical},
    {"KeywordIsCaseSensitive", "textlayout reading\n", textLayoutPhysical},
    {"MissingNameIsIgnored", "textLayout\n", textLayoutPhysical},
    {"TabsAndCarriageReturn", "\ttextLayout\treading\r\n", textLayoutReading},
};
class ParamsLayoutTest : public ParamsTest,
                         public testing::WithParamInterface<LayoutLineCase> {};
TEST_P(ParamsLayoutTest, ReadsTextLayout) {
  load(GetParam().file);
  EXPECT_EQ(textLayout, GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, ParamsLayoutTest, testing::ValuesIn(layoutLineCases),
                         [](const auto &i) { return std::string(i.param.name); });

// The layout line must reach neither the font paths nor the encoding, and freeParams() must set
// the layout back to physical.
TEST_F(ParamsTest, TextLayoutLineLeavesOtherTablesAlone) {
  load("textLayout reading\nfontpath /fonts\n");
  EXPECT_EQ(paths(), std::vector<std::string>{"/fonts"});
  EXPECT_EQ(textEncoding, textEncodingLatin1);
  freeParams();
  EXPECT_EQ(textLayout, textLayoutPhysical);
  // Loads the file once more so that the freeParams() in TearDown again has something to release.
  initParams(".vellixrc");
}

TEST_F(ParamsTest, TextEncodingLineLeavesOtherTablesAlone) {
  load("textEncoding UTF-8\nfontpath /fonts\nunknownKeyword x\n");
  EXPECT_EQ(paths(), std::vector<std::string>{"/fonts"});
  freeParams();
  EXPECT_EQ(textEncoding, textEncodingLatin1);
  initParams(".vellixrc");
}

struct AnnotationLineCase {
  const char *name;
  std::string file;
  GBool expected;
};
// "yes" comes first in the cases where a later line matters, because "no" is also the default and
// would not show whether that line had any effect.
static const AnnotationLineCase annotationLineCases[] = {
    {"NoLineIsOff", "fontpath /a\n", gFalse},
    {"Yes", "drawAnnotations yes\n", gTrue},
    {"No", "drawAnnotations no\n", gFalse},
    {"LastLineCounts", "drawAnnotations yes\ndrawAnnotations no\n", gFalse},
    {"UnknownWordIsIgnored", "drawAnnotations yes\ndrawAnnotations maybe\n", gTrue},
    {"WordIsCaseSensitive", "drawAnnotations Yes\n", gFalse},
    {"KeywordIsCaseSensitive", "drawannotations yes\n", gFalse},
    {"MissingWordIsIgnored", "drawAnnotations\n", gFalse},
    {"TabsAndCarriageReturn", "\tdrawAnnotations\tyes\r\n", gTrue},
};
class ParamsAnnotationTest : public ParamsTest,
                             public testing::WithParamInterface<AnnotationLineCase> {};
TEST_P(ParamsAnnotationTest, ReadsDrawAnnotations) {
  load(GetParam().file);
  EXPECT_EQ(drawAnnotations, GetParam().expected);
  freeParams();
  EXPECT_EQ(drawAnnotations, gFalse);
  initParams(".vellixrc");
}
INSTANTIATE_TEST_SUITE_P(Table, ParamsAnnotationTest, testing::ValuesIn(annotationLineCases),
                         [](const auto &i) { return std::string(i.param.name); });

struct JobsLineCase {
  const char *name;
  std::string file;
  int expected;
};
// Zero is stored as it stands and not turned into a processor count. "008" is read as decimal 8, a
// number too large for an int becomes INT_MAX, and a negative or malformed count leaves the
// earlier value, or the default of 1.
static const JobsLineCase jobsLineCases[] = {
    {"NoLineIsOne", "fontpath /a\n", 1},
    {"Four", "jobs 4\n", 4},
    {"ZeroMeansEveryProcessor", "jobs 0\n", 0},
    {"LastLineCounts", "jobs 4\njobs 2\n", 2},
    {"LeadingZeros", "jobs 008\n", 8},
    {"NegativeIsIgnored", "jobs 3\njobs -2\n", 3},
    {"NotANumberIsIgnored", "jobs 3\njobs four\n", 3},
    {"TrailingLettersAreIgnored", "jobs 4x\n", 1},
    {"MissingCountIsIgnored", "jobs\n", 1},
    {"KeywordIsCaseSensitive", "Jobs 4\n", 1},
    {"HugeCountIsTheLargest", "jobs 99999999999999999999\n", INT_MAX},
    {"BesideOtherKeywords", "textEncoding UTF-8\n\tjobs\t6\r\nfontpath /f\n", 6},
};
class ParamsJobsTest : public ParamsTest, public testing::WithParamInterface<JobsLineCase> {};
TEST_P(ParamsJobsTest, ReadsJobs) {
  load(GetParam().file);
  EXPECT_EQ(jobs, GetParam().expected);
  freeParams();
  EXPECT_EQ(jobs, 1);
  initParams(".vellixrc");
}
INSTANTIATE_TEST_SUITE_P(Table, ParamsJobsTest, testing::ValuesIn(jobsLineCases),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace
