#include "Parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/ErrorCapture.h"
#include "support/MemStream.h"
#include "support/PdfObjects.h"
#include "support/TempFile.h"

// Every object of parser, printed, up to the end of input.
static std::vector<std::string> parseAll(Parser *parser) {
  std::vector<std::string> out;
  Object obj;
  for (int i = 0; i < 1000 && !parser->getObj(&obj)->isEOF(); ++i) {
    out.push_back(printed(&obj));
    obj.free();
  }
  obj.free();
  return out;
}

struct ParseCase {
  const char *name;
  std::string in;
  std::vector<std::string> objects;
  std::vector<std::string> errors;
};

static const ParseCase parseCases[] = {
    {"ArrayWithReference", "[1 2 R 3]", {"[1 2 R 3]"}, {}},
    {"Integers", "1 2 3", {"1", "2", "3"}, {}},
    {"Reference", "1 2 R", {"1 2 R"}, {}},
    {"IntegerThenR", "1 R", {"1", "R"}, {}},
    {"RealIsNoObjectNumber", "1.0 2 R 4 5.0 R", {"1", "2", "R", "4", "5", "R"}, {}},
    {"DictionaryWithArray", "<< /A 1 /B [2 3] >>", {"<< /A 1 /B [2 3] >>"}, {}},
    {"NestedContainers", "[<< /K [1 [2] << >>] >> []]", {"[<< /K [1 [2] << >>] >> []]"}, {}},
    {"RepeatedKeyAddsEntry", "<</A 1/A 2>>", {"<< /A 1 /A 2 >>"}, {}},
    {"DictionaryCutShortTakesCloser", "<< /A >>", {"<< /A >> >>"},
     {"Error: End of file inside dictionary"}},
    {"KeyNotAName", "<< 1 /A 2 >>", {"<< /A 2 >>"},
     {"Error (7): Dictionary key must be a name object"}},
    {"ErrorTokenAfterKeyEndsDictionary", "<< /A ) /B 1 >> 9", {"<< >>", "/B", "1", ">>", "9"},
     {"Error (7): Illegal character ')'"}},
    {"ArrayCutShort", "[1 2", {"[1 2]"}, {"Error: End of file inside array"}},
    {"ErrorTokenInArray", "[1 ) 2]", {"[1 <error> 2]"}, {"Error (4): Illegal character ')'"}},
    {"ClosersComeBackAsCommands", "] >> 7", {"]", ">>", "7"}, {}},
    {"OtherTokensPassThrough", "(s) /N 2.5 true null Tj", {"(s)", "/N", "2.5", "true", "null", "Tj"},
     {}},
};

class ParserTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParserTable, Objects) {
  const ParseCase &c = GetParam();
  ErrorCapture errors;
  Parser parser(new Lexer(new MemStream(c.in)));
  EXPECT_EQ(parseAll(&parser), c.objects);
  EXPECT_EQ(errors.lines(), c.errors);
}

INSTANTIATE_TEST_SUITE_P(Parser, ParserTable, testing::ValuesIn(parseCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Objects freed with freeObj give their strings and arrays back for those
// read next: every later string and array has its own contents, whatever
// was in the storage before, and an array that something else still holds
// keeps its strings and is not reused.
TEST(Parser, FreedStringsAndArraysAreRefilledAndHeldArraysKeepTheirs) {
  const std::string longer(300, 'x');
  std::string in = "(" + longer + ") [(first string of the array) (b) 1] (c) [(held) (" +
                   longer + ")] <41424344> (tail\\101) [[1 (n)] << /A (x) >>] [(e)] (" + std::string(2000, 'y') +
                   ") (z)";
  Parser parser(new Lexer(new BufferedMemStream(in, 64)));
  std::vector<std::string> got;
  Object held;
  Object obj;
  while (!parser.getObj(&obj)->isEOF()) {
    got.push_back(printed(&obj));
    if (held.isNone() && obj.isArray() && obj.arrayGetLength() == 2) {
      obj.copy(&held);  // a second holder of the array
    }
    parser.freeObj(&obj);
  }
  obj.free();
  std::vector<std::string> want = {"(" + longer + ")", "[(first string of the array) (b) 1]",
                                   "(c)", "[(held) (" + longer + ")]", "(ABCD)", "(tailA)",
                                   "[[1 (n)] << /A (x) >>]", "[(e)]", "(" + std::string(2000, 'y') + ")", "(z)"};
  EXPECT_EQ(got, want);
  EXPECT_EQ(printed(&held), "[(held) (" + longer + ")]");
  held.free();
}

TEST(Parser, DeepNestingIsBoundedAndReportedOnce) {
  const int depth = 100000;
  std::string in = std::string(depth, '[') + std::string(depth, ']') + " 5";
  ErrorCapture errors;
  Parser parser(new Lexer(new MemStream(in)));
  Object obj;
  parser.getObj(&obj);
  ASSERT_TRUE(obj.isArray());
  obj.free();
  // The skipped part ends at its balancing close: parsing goes on after it.
  EXPECT_EQ(parser.getObj(&obj)->getInt(), 5);
  EXPECT_TRUE(parser.getObj(&obj)->isEOF());
  std::vector<std::string> lines = errors.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("nested too deeply"), std::string::npos);
}

TEST(Parser, InlineImageDataIsReadRaw) {
  // The data holds bytes that would not lex: an unbalanced ( and a >.
  std::string in = std::string("BI /W 8 /H 8 /BPC 1 ID ") + std::string("(\xff>\n\0ab)", 8) + "\nEI Q";
  ErrorCapture errors;
  Parser parser(new Lexer(new MemStream(in)));
  std::vector<std::string> head;
  Object obj;
  for (int i = 0; i < 8; ++i) {
    head.push_back(printed(parser.getObj(&obj)));
    obj.free();
  }
  EXPECT_EQ(head, (std::vector<std::string>{"BI", "/W", "8", "/H", "8", "/BPC", "1", "ID"}));
  std::string data;
  for (int i = 0; i < 8; ++i) {
    data += (char)parser.getStream()->getChar();
  }
  EXPECT_EQ(data, std::string("(\xff>\n\0ab)", 8));
  EXPECT_TRUE(parser.getObj(&obj)->isCmd("EI"));
  obj.free();
  EXPECT_TRUE(parser.getObj(&obj)->isCmd("Q"));
  obj.free();
  EXPECT_TRUE(parser.getObj(&obj)->isEOF());
  EXPECT_TRUE(errors.lines().empty());
}

TEST(Parser, InlineImageInsideStructureDoesNotStall) {
  ErrorCapture errors;
  Parser parser(new Lexer(new MemStream("[ID x] << /A ID 1 >> 9")));
  std::vector<std::string> objs = parseAll(&parser);
  ASSERT_FALSE(objs.empty());
  EXPECT_EQ(objs.back(), "9");
}

// ---- Stream objects: read over a file ----

class ParserFile : public testing::Test {
protected:
  // A parser over the whole of contents, written to a temporary file.
  Parser *open(const std::string &contents) {
    file = std::make_unique<TempFile>(contents);
    f = fopen(file->c_str(), "rb");
    Object none;
    none.initNull();
    return new Parser(new Lexer(new FileStream(f, 0, -1, &none)));
  }
  void TearDown() override {
    if (f) {
      fclose(f);
    }
  }
  std::unique_ptr<TempFile> file;
  FILE *f = nullptr;
};

TEST_F(ParserFile, StreamObjectReadsLengthBytesAndGoesOn) {
  ErrorCapture errors;
  Parser *parser = open("<< /Length 10 /X 1 >>\r\nstream\r\n0123456789\r\nendstream 77");
  Object obj;
  parser->getObj(&obj);
  ASSERT_TRUE(obj.isStream());
  EXPECT_EQ(obj.streamGetDict()->getLength(), 2);
  Object next;
  EXPECT_EQ(parser->getObj(&next)->getInt(), 77);
  EXPECT_EQ(decodeAll(obj.getStream()), "0123456789");
  EXPECT_EQ(obj.streamGetPos(), 41);
  obj.free();
  delete parser;
  EXPECT_TRUE(errors.lines().empty());
}

TEST_F(ParserFile, WrongLengthReportsMissingEndstreamButKeepsLength) {
  ErrorCapture errors;
  Parser *parser = open("<< /Length 10 >>\nstream\n0123456789AB\nendstream\n5");
  Object obj;
  parser->getObj(&obj);
  ASSERT_TRUE(obj.isStream());
  EXPECT_EQ(decodeAll(obj.getStream()), "0123456789");
  obj.free();
  // The data runs from 24 to 34; the tokens after it are AB and endstream,
  // which the look-ahead has read by then (to 46).
  EXPECT_EQ(errors.lines(), std::vector<std::string>{"Error (46): Missing 'endstream'"});
  delete parser;
}

struct BadStreamCase {
  const char *name;
  std::string in;
  std::vector<std::string> errors;
};

static const BadStreamCase badStreamCases[] = {
    {"MissingLength", "<< /L 3 >>\nstream\nabc\nendstream",
     {"Error (18): Bad 'Length' attribute in stream"}},
    {"RealLength", "<< /Length 3.0 >>\nstream\nabc\nendstream",
     {"Error (25): Bad 'Length' attribute in stream"}},
    {"NegativeLength", "<< /Length -1 >>\nstream\nabc\nendstream",
     {"Error (24): Bad 'Length' attribute in stream"}},
    {"UnresolvedReference", "<< /Length 9 0 R >>\nstream\nabc\nendstream",
     {"Error (27): Bad 'Length' attribute in stream"}},
    {"EndOfFileAfterKeyword", "<< /Length 3 >> stream", {}},
};

class ParserBadStream : public testing::TestWithParam<BadStreamCase> {};

TEST_P(ParserBadStream, IsErrorObject) {
  ErrorCapture errors;
  TempFile file(GetParam().in);
  FILE *f = fopen(file.c_str(), "rb");
  Object none, obj;
  none.initNull();
  {
    Parser parser(new Lexer(new FileStream(f, 0, -1, &none)));
    EXPECT_TRUE(parser.getObj(&obj)->isError());
  }
  fclose(f);
  EXPECT_EQ(errors.lines(), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(Parser, ParserBadStream, testing::ValuesIn(badStreamCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(Parser, NoStreamObjectOverNonFileStream) {
  ErrorCapture errors;
  Parser parser(new Lexer(new MemStream("<< /Length 3 >>\nstream\nabc\nendstream")));
  Object obj;
  EXPECT_TRUE(parser.getObj(&obj)->isError());
}
