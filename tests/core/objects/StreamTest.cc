#include "Stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lexer.h"
#include "Parser.h"
#include "support/ErrorCapture.h"
#include "support/MemStream.h"
#include "support/PdfObjects.h"
#include "support/TempFile.h"

// A temporary file opened for reading, closed at the end of the test.
class OpenFile {
public:
  explicit OpenFile(const std::string &contents) : file(contents), f(fopen(file.c_str(), "rb")) {}
  ~OpenFile() { fclose(f); }
  FILE *get() const { return f; }
  // A new FileStream over the file, with a null dictionary.
  FileStream *stream(int start = 0, int length = -1) const {
    Object none;
    none.initNull();
    return new FileStream(f, start, length, &none);
  }

private:
  TempFile file;
  FILE *f;
};

static std::string digits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += (char)('0' + i % 10);
  }
  return s;
}

TEST(Stream, GetLineEndsAtCrLfCrOrLf) {
  MemStream str("abc\r\ndef\rg\n\nh");
  char buf[16];
  std::vector<std::string> lines;
  while (str.getLine(buf, sizeof(buf))) {
    lines.push_back(buf);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"abc", "def", "g", "", "h"}));
}

TEST(Stream, GetLineSplitsLongLines) {
  MemStream str("abcdefg\n");
  char buf[4];
  std::vector<std::string> lines;
  while (str.getLine(buf, sizeof(buf))) {
    lines.push_back(buf);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"abc", "def", "g"}));
}

TEST(Stream, DefaultOperationsReportInternalMessages) {
  ErrorCapture errors;
  MemStream str("x");
  EXPECT_EQ(str.getRawChar(), EOF);
  str.setPos(5);
  EXPECT_EQ(str.getChar(), 'x');
  EXPECT_EQ(errors.lines(), (std::vector<std::string>{
                                "Error: Internal: called getRawChar() on non-predictor stream",
                                "Error: Internal: called setPos() on non-FileStream"}));
}

TEST(FileStream, RangeDeliversExactlyLengthBytes) {
  OpenFile file(digits(2000));
  FileStream *str = file.stream(1000, 10);
  str->reset();
  EXPECT_EQ(decodeAll(str, false), "0123456789");
  EXPECT_EQ(str->getChar(), EOF);
  EXPECT_EQ(str->getPos(), 1010);
  delete str;
}

TEST(FileStream, RangeAcrossSeveralBuffers) {
  std::string data = digits(1500);
  OpenFile file(data);
  FileStream *str = file.stream(3, 700);
  EXPECT_EQ(decodeAll(str), data.substr(3, 700));
  delete str;
  str = file.stream(1400);
  EXPECT_EQ(decodeAll(str), data.substr(1400));
  delete str;
}

TEST(FileStream, SetPosFromEndIsClampedToStart) {
  OpenFile file(digits(600));
  FileStream *str = file.stream();
  str->setPos(-1024);
  EXPECT_EQ(str->getPos(), 0);
  EXPECT_EQ(str->getChar(), '0');
  str->setPos(-3);
  EXPECT_EQ(str->getPos(), 597);
  EXPECT_EQ(str->getChar(), '7');
  str->setPos(10);
  EXPECT_EQ(str->getChar(), '0');
  EXPECT_EQ(str->getPos(), 11);
  delete str;
}

TEST(FileStream, NestedStreamRestoresSharedFilePosition) {
  std::string data = digits(5000);
  OpenFile file(data);
  FileStream *outer = file.stream(0, 4000);
  outer->reset();
  std::string got;
  for (int i = 0; i < 300; ++i) {
    got += (char)outer->getChar();
  }
  // An inner stream is reset, read and deleted in the middle.
  FileStream *inner = file.stream(4500, 20);
  EXPECT_EQ(decodeAll(inner), data.substr(4500, 20));
  delete inner;
  got += decodeAll(outer, false);
  EXPECT_EQ(got, data.substr(0, 4000));
  delete outer;
}

struct HeaderCase {
  const char *name;
  std::string contents;
  bool ok;
  int start;
  std::vector<std::string> errors;
};

static const std::string pad(1100, ' ');

static const HeaderCase headerCases[] = {
    {"Version13", "%PDF-1.3\n" + pad, true, 0, {}},
    {"Version13001", "%PDF-1.3001\n" + pad, true, 0, {}},
    {"Version12", "%PDF-1.2\r" + pad, true, 0, {}},
    {"JunkBeforeHeader", std::string(100, 'j') + "%PDF-1.2\n" + pad, true, 100, {}},
    {"HeaderAtLastOffset", std::string(1018, 'j') + "%PDF-1.2\n", true, 1018, {}},
    {"HeaderPastLastOffset", std::string(1019, 'j') + "%PDF-1.2\n", false, 0,
     {"Error: May not be a PDF file (continuing anyway)"}},
    {"Version14", "%PDF-1.4\n" + pad, true, 0, {}},
    {"Version17", "%PDF-1.7\n" + pad, true, 0, {}},
    {"Version17001", "%PDF-1.7001\n" + pad, true, 0, {}},
    {"Version17002", "%PDF-1.7002\n" + pad, false, 0,
     {"Error (1024): PDF version 1.7002 -- vellix supports version 1.7 (continuing anyway)"}},
    {"Version20", "%PDF-2.0\n" + pad, false, 0,
     {"Error (1024): PDF version 2.0 -- vellix supports version 1.7 (continuing anyway)"}},
    {"VersionWithoutLeadingDigit", "%PDF-.9\n" + pad, false, 0,
     {"Error (1024): PDF version .9 -- vellix supports version 1.7 (continuing anyway)"}},
    {"VersionMissing", "%PDF-\n" + pad, false, 0,
     {"Error (1024): PDF version  -- vellix supports version 1.7 (continuing anyway)"}},
    {"ShortFileVersion", "%PDF-1.8", false, 0,
     {"Error (8): PDF version 1.8 -- vellix supports version 1.7 (continuing anyway)"}},
    {"HeaderAtEndOfShortFile", "%PDF-", false, 0,
     {"Error (5): PDF version  -- vellix supports version 1.7 (continuing anyway)"}},
    {"NoHeader", "%PDF1.3\n" + pad, false, 0, {"Error: May not be a PDF file (continuing anyway)"}},
    {"EmptyFile", "", false, 0, {"Error: May not be a PDF file (continuing anyway)"}},
};

class FileStreamHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(FileStreamHeader, Checks) {
  const HeaderCase &c = GetParam();
  ErrorCapture errors;
  OpenFile file(c.contents);
  FileStream *str = file.stream();
  EXPECT_EQ((bool)str->checkHeader(), c.ok);
  EXPECT_EQ(str->getStart(), c.start);
  EXPECT_EQ(errors.lines(), c.errors);
  delete str;
}

INSTANTIATE_TEST_SUITE_P(FileStream, FileStreamHeader, testing::ValuesIn(headerCases),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- Filter chains ----

struct FilterCase {
  const char *name;
  std::string dict;
  std::string data;  // what the chain reads
  std::vector<std::string> errors;
};

static const FilterCase filterCases[] = {
    {"NoFilter", "<< /Length 3 >>", "abc", {}},
    {"NullFilter", "<< /Filter null >>", "abc", {}},
    {"UnknownInArray", "<< /Filter [/AHx /Bogus /Fl] >>", "", {"Error (500): Unknown filter 'Bogus'"}},
    {"BadFilterName", "<< /Filter [/AHx 5] >>", "", {"Error (500): Bad filter name"}},
    {"FilterNotNameOrArray", "<< /Filter 7 >>", "abc", {"Error (500): Bad 'Filter' attribute in stream"}},
    {"TrailingBlankInName", "<< /Filter /FlateDecode#20 >>", "", {"Error (500): Unknown filter 'FlateDecode '"}},
    {"LowerCaseName", "<< /Filter /flatedecode >>", "", {"Error (500): Unknown filter 'flatedecode'"}},
    {"AbbreviatedKeyF", "<< /F /Bogus >>", "", {"Error (500): Unknown filter 'Bogus'"}},
    {"FilterWinsOverF", "<< /Filter 7 /F /Bogus >>", "abc", {"Error (500): Bad 'Filter' attribute in stream"}},
    {"EmptyArray", "<< /Filter [] >>", "abc", {}},
};

class StreamFilters : public testing::TestWithParam<FilterCase> {};

TEST_P(StreamFilters, Chain) {
  const FilterCase &c = GetParam();
  ErrorCapture errors;
  Stream *str = makeFilteredStream(c.dict, "abc");
  EXPECT_EQ(decodeAll(str), c.data);
  EXPECT_EQ(errors.lines(), c.errors);
  delete str;  // the whole chain, down to the MemStream
}

INSTANTIATE_TEST_SUITE_P(Stream, StreamFilters, testing::ValuesIn(filterCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(Stream, FilterNamesAndAbbreviationsAreKnown) {
  ErrorCapture errors;
  for (const char *name :
       {"ASCIIHexDecode", "AHx", "ASCII85Decode", "A85", "LZWDecode", "LZW", "RunLengthDecode",
        "RL", "CCITTFaxDecode", "CCF", "DCTDecode", "DCT", "FlateDecode", "Fl"}) {
    Object params;
    params.initNull();
    MemStream *base = new MemStream("x");
    Stream *str = base->makeFilter(name, base, &params);
    EXPECT_NE(str, base) << name;
    EXPECT_EQ(str->getBaseStream(), base) << name;
    delete str;
  }
  EXPECT_TRUE(errors.lines().empty());
}

TEST(Stream, FlateFilterIsFlateKindWithParametersOfAnyType) {
  ErrorCapture errors;
  Stream *str = makeFilteredStream("<< /Filter [/Fl] /DecodeParms [<< /Predictor 1.0 /Columns (x) >>] >>", "");
  EXPECT_EQ(str->getKind(), filterFlate);
  delete str;
  str = makeFilteredStream("<< /Filter /FlateDecode /DP << /Colors 1 >> >>", "");
  EXPECT_EQ(str->getKind(), filterFlate);
  delete str;
  EXPECT_TRUE(errors.lines().empty());
}

TEST(Stream, EOFStreamAndSubStreamForwardToSource) {
  Object dict;
  dict.initDict();
  MemStream *base = new MemStream("abc", 70);
  EOFStream *eof = new EOFStream(base);
  EXPECT_EQ(eof->getKind(), filterOther);
  EXPECT_EQ(eof->getChar(), EOF);
  EXPECT_EQ(eof->getPos(), 70);
  EXPECT_EQ(eof->getBaseStream(), base);
  EXPECT_EQ(eof->getPSFilter(""), nullptr);

  MemStream content("xyz", 10);
  content.reset();
  content.getChar();
  SubStream sub(&content, &dict);
  EXPECT_EQ(sub.getKind(), filterNone);
  EXPECT_EQ(sub.getDict(), dict.getDict());
  EXPECT_EQ(sub.getBaseStream(), &sub);
  sub.reset();  // does not move its source
  EXPECT_EQ(sub.getPos(), 11);
  EXPECT_EQ(sub.getChar(), 'y');
  delete eof;
}
