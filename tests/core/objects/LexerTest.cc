/*
 * Runs the lexer over in-memory input and compares its tokens, turned into short text forms, and
 * its error messages with expected lists. One table of cases is used twice, with a plain source
 * and with a buffered one, so both ways of fetching bytes must agree. Separate tests cover what
 * the table cannot express: state at the end of input, very long strings, input made of several
 * streams, and who owns the stream objects. Tokens are freed by the caller after each use, before
 * the same object is filled again.
 */
#include "Lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ErrorCapture.h"
#include "support/MemStream.h"

// One token as text: "i:12", "r:0.5", "s:<bytes>" (bytes outside the
// printable range as \xNN), "n:Name", "c:cmd", "true", "false", "null",
// "error".
static std::string describe(Object *obj) {
  char buf[64];
  switch (obj->getType()) {
  case typeBoolean:
    return obj->getBool() ? "true" : "false";
  case typeInteger:
    return "i:" + std::to_string(obj->getInt());
  case typeReal:
    snprintf(buf, sizeof(buf), "r:%g", obj->getReal());
    return buf;
  case typeString: {
    std::string out = "s:";
    GString *s = obj->getString();
    for (int i = 0; i < s->getLength(); ++i) {
      // Unsigned, so that a high byte prints as \xff and is not sign-extended. A backslash is
      // printable and stays as it is, without doubling.
      unsigned char c = (unsigned char)s->getChar(i);
      if (c >= 0x20 && c < 0x7f) {
        out += (char)c;
      } else {
        snprintf(buf, sizeof(buf), "\\x%02x", c);
        out += buf;
      }
    }
    return out;
  }
  case typeName:
    return std::string("n:") + obj->getName();
  case typeNull:
    return "null";
  case typeCmd:
    return std::string("c:") + obj->getCmd();
  case typeError:
    return "error";
  case typeEOF:
    return "eof";
  default:
    return obj->getTypeName();
  }
}

// Every token of lexer up to (not including) the end of input.
static std::vector<std::string> lexAll(Lexer *lexer) {
  std::vector<std::string> out;
  Object obj;
  // The bound turns a lexer that never reaches the end into a failed comparison instead of an
  // endless loop. Error tokens do not stop the loop; they are listed like others.
  for (int i = 0; i < 10000 && !lexer->getObj(&obj)->isEOF(); ++i) {
    out.push_back(describe(&obj));
    obj.free();
  }
  obj.free();
  return out;
}

struct LexCase {
  const char *name;
  std::string in;
  std::vector<std::string> tokens;
  // The number in a message counts the bytes read so far, including the offending one: in "(ab",
  // line feed, the line feed is byte 4. Once the input has ended there is no position, and the
  // message has no number.
  std::vector<std::string> errors;
};

// Must stay above lexCases, whose initializers use it: objects in one source file are initialized
// in order of definition. Names and commands hold 127 characters; the 128th is reported and
// dropped, and the rest becomes a new command, so 200 letters split into 127 + 1 + 72.
static const std::string letters200(200, 'a');

// Integers keep their low 32 bits: 4294967297 is 2^32 + 1 and reads as 1, and 2147483648 turns
// negative. Octal escapes take at most three digits and keep the low 8 bits: \777 is 511, which
// leaves 255 or ff, and \0053 is the byte 5 followed by the digit 3. A missing last hex digit
// counts as zero, so <414> gives 41 and 40, the text A@.
static const LexCase lexCases[] = {
    {"Numbers", "12 -3 4.5 -.25 . - 5.",
     {"i:12", "i:-3", "r:4.5", "r:-0.25", "r:0", "i:0", "r:5"}, {}},
    {"IntegerWrapsModulo2To32", "2147483648 4294967297 -2147483648",
     {"i:-2147483648", "i:1", "i:-2147483648"}, {}},
    {"NoExponentNoPlus", "1e5 +1", {"i:1", "c:e5", "c:+1"}, {}},
    {"NumberEndsAtSecondSign", "3-4 1.2.3", {"i:3", "i:-4", "r:1.2", "r:0.3"}, {}},
    {"NestedParentheses", "(a(b)c)", {"s:a(b)c"}, {}},
    {"EscapedParenthesis", "(a\\)b)", {"s:a)b"}, {}},
    {"OctalEscapes", "(\\101\\12x)", {"s:A\\x0ax"}, {}},
    {"OctalStopsAfterThreeDigits", "(\\0053)", {"s:\\x053"}, {}},
    {"OctalModulo256", "(\\777\\4)", {"s:\\xff\\x04"}, {}},
    {"LetterEscapes", "(\\n\\r\\t\\b\\f\\\\\\(\\q)", {"s:\\x0a\\x0d\\x09\\x08\\x0c\\(q"}, {}},
    {"EscapedLineEndsContinue", "(a\\\r\nb\\\rc\\\nd)", {"s:abcd"}, {}},
    {"RawLineFeedEndsString", "(ab\ncd) x", {"s:ab", "c:cd", "error", "c:x"},
     {"Error (4): Unterminated string", "Error (7): Illegal character ')'"}},
    {"RawCarriageReturnEndsString", "(ab\rc", {"s:ab", "c:c"}, {"Error (4): Unterminated string"}},
    {"StringAtEndOfInput", "(abc", {"s:abc"}, {"Error: Unterminated string"}},
    {"BackslashAtEndOfInput", "(abc\\", {"s:abc"}, {"Error: Unterminated string"}},
    {"PlainRunsBetweenEscapesAndParentheses",
     "(" + letters200 + "\\101" + letters200 + "(x)" + letters200 + ")",
     {"s:" + letters200 + "A" + letters200 + "(x)" + letters200}, {}},
    {"LineFeedAfterLongPlainRun", "(" + letters200 + "\n) y",
     {"s:" + letters200, "error", "c:y"},
     {"Error (202): Unterminated string", "Error (203): Illegal character ')'"}},
    {"HexString", "<48 65 6C6C 6f>", {"s:Hello"}, {}},
    {"HexOddDigitPadsZero", "<414>", {"s:A@"}, {}},
    {"HexIllegalDigitCountsZero", "<4G>", {"s:@"}, {"Error (3): Illegal character <47> in hex string"}},
    {"HexAtEndOfInput", "<41", {"s:A"}, {"Error: Unterminated hex string"}},
    {"EmptyHexString", "<>", {"s:"}, {}},
    {"NameHexEscape", "/A#42", {"n:AB"}, {}},
    {"NameBadSecondHexDigit", "/A#4 /B", {"n:A@", "n:B"},
     {"Error (5): Illegal digit in hex char in name"}},
    {"NameHashWithoutHexDigit", "/#G", {"n:#G"}, {}},
    {"EmptyName", "/ /A", {"n:", "n:A"}, {}},
    {"NameEndsAtDelimiter", "/A/B(c)", {"n:A", "n:B", "s:c"}, {}},
    {"NameKeepsFormFeedAndHighBytes", "/A\x0c\xff", {"n:A\x0c\xff"}, {}},
    {"NameTooLong", "/" + letters200,
     {"n:" + std::string(127, 'a'), "c:" + std::string(72, 'a')},
     {"Error (129): Name token too long"}},
    {"CommandTooLong", letters200,
     {"c:" + std::string(127, 'a'), "c:" + std::string(72, 'a')},
     {"Error (128): Command token too long"}},
    {"ContentOperators", "BT/F1 12 Tf", {"c:BT", "n:F1", "i:12", "c:Tf"}, {}},
    {"ZeroByteIsEmptyCommand", std::string("a \0 b", 5), {"c:a", "c:", "c:b"}, {}},
    {"KeywordsWholeTextOnly", "true false null trueX nullnull", {"true", "false", "null", "c:trueX", "c:nullnull"}, {}},
    {"Delimiters", "[]<<>><</A 1>>", {"c:[", "c:]", "c:<<", "c:>>", "c:<<", "n:A", "i:1", "c:>>"}, {}},
    {"IllegalCharacters", "> ) { }", {"error", "error", "error", "error"},
     {"Error (1): Illegal character '>'", "Error (3): Illegal character ')'",
      "Error (5): Illegal character '{'", "Error (7): Illegal character '}'"}},
    {"Comments", "1 % comment ( [\r2 %x\n3%", {"i:1", "i:2", "i:3"}, {}},
    {"AllWhiteSpaceKinds", "\t1\n2\x0b" "3\x0c" "4\r5 6", {"i:1", "i:2", "i:3", "i:4", "i:5", "i:6"}, {}},
};

class LexerTable : public testing::TestWithParam<LexCase> {};

TEST_P(LexerTable, Tokens) {
  const LexCase &c = GetParam();
  // Exists before the lexer does, so messages from its construction would be seen too. An empty
  // list in the table means that no message may appear at all.
  ErrorCapture errors;
  Lexer lexer(new MemStream(c.in));
  EXPECT_EQ(lexAll(&lexer), c.tokens);
  EXPECT_EQ(errors.lines(), c.errors);
}

// The same tokens and messages when the bytes come through a stream's
// buffer, whatever its size: strings take plain bytes from it in runs.
TEST_P(LexerTable, TokensThroughBuffer) {
  const LexCase &c = GetParam();
  // With 1 every byte needs a refill, with 3 tokens are split between buffers, and 4096 holds the
  // longest input of the table in one piece.
  for (int chunk : {1, 3, 4096}) {
    SCOPED_TRACE(chunk);
    ErrorCapture errors;
    Lexer lexer(new BufferedMemStream(c.in, chunk));
    EXPECT_EQ(lexAll(&lexer), c.tokens);
    EXPECT_EQ(errors.lines(), c.errors);
  }
}

INSTANTIATE_TEST_SUITE_P(Lexer, LexerTable, testing::ValuesIn(lexCases),
                         [](const auto &i) { return std::string(i.param.name); });

// A zero byte continues a command: "T", zero, "j" is not the operator "T*"
// or "Tj" and is read without touching memory beyond any name.
TEST(Lexer, CommandHoldingAZeroByteIsNoKnownCommand) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes, where a plain C string would end at the first. The j after
  // the zero belongs to the first command, so the next token must be Tj; the comparison with "T"
  // succeeds because it ends at the zero.
  Lexer lexer(new MemStream("T\0j Tj q\0"s));
  Object obj;
  EXPECT_TRUE(lexer.getObj(&obj)->isCmd("T"));
  obj.free();
  EXPECT_TRUE(lexer.getObj(&obj)->isCmd("Tj"));
  obj.free();
  EXPECT_TRUE(lexer.getObj(&obj)->isCmd("q"));
  obj.free();
  EXPECT_TRUE(lexer.getObj(&obj)->isEOF());
}

TEST(Lexer, EndOfInputRepeatsAndPositionIsMinusOne) {
  Lexer lexer(new MemStream("x", 40));
  Object obj;
  EXPECT_EQ(lexer.getPos(), 40);
  EXPECT_TRUE(lexer.getObj(&obj)->isCmd("x"));
  obj.free();
  EXPECT_TRUE(lexer.getObj(&obj)->isEOF());
  EXPECT_TRUE(lexer.getObj(&obj)->isEOF());
  // Reaching the end also gives up the current stream, so there is no position or stream left to
  // report.
  EXPECT_EQ(lexer.getPos(), -1);
  EXPECT_EQ(lexer.getStream(), nullptr);
  EXPECT_EQ(lexer.getChar(), EOF);
}

TEST(Lexer, LongStringsHaveNoLimit) {
  std::string body(1000, 'x');
  // The two parentheses balance, so they are kept as part of the string and do not end it.
  body[127] = '(';
  body[500] = ')';
  Lexer lexer(new MemStream("(" + body + ")<" + std::string(600, '4') + ">"));
  Object obj;
  lexer.getObj(&obj);
  ASSERT_TRUE(obj.isString());
  EXPECT_EQ(std::string(obj.getString()->getCString(), obj.getString()->getLength()), body);
  obj.free();
  lexer.getObj(&obj);
  ASSERT_TRUE(obj.isString());
  // 600 digits make 300 bytes of hex 44, the letter D.
  EXPECT_EQ(std::string(obj.getString()->getCString(), obj.getString()->getLength()),
            std::string(300, 'D'));
  obj.free();
}

TEST(Lexer, MegabyteStringsTakeLinearTime) {
  // 4 MiB of string bytes used to be copied in 256-byte steps (seconds per
  // megabyte); they now take a fraction of a second.
  const int n = 4 << 20;
  std::string in = "(" + std::string(n, 'a') + ")<" + std::string(n, 'b') + ">";
  Lexer lexer(new MemStream(in));
  Object obj;
  lexer.getObj(&obj);
  ASSERT_TRUE(obj.isString());
  EXPECT_EQ(obj.getString()->getLength(), n);
  obj.free();
  lexer.getObj(&obj);
  ASSERT_TRUE(obj.isString());
  // Two hex digits make one byte, so the second string is half as long as its digits.
  EXPECT_EQ(obj.getString()->getLength(), n / 2);
  EXPECT_EQ((unsigned char)obj.getString()->getChar(n / 2 - 1), 0xbb);
  obj.free();
}

TEST(Lexer, StringBeyondSixtyFourMebibytesIsCutOnce) {
  const int bound = 64 << 20;
  // The limit is reached by the letters alone. The five bytes after it, (zz) and the escape \b,
  // are dropped with a single message.
  std::string in = "(" + std::string(bound, 'a') + "(zz)\\b) x";
  ErrorCapture errors;
  Lexer lexer(new MemStream(in));
  Object obj;
  lexer.getObj(&obj);
  ASSERT_TRUE(obj.isString());
  ASSERT_EQ(obj.getString()->getLength(), bound);
  EXPECT_EQ(obj.getString()->getChar(bound - 1), 'a');
  obj.free();
  // The parentheses of the dropped part still count: the string ends at the
  // last one and the next token follows.
  EXPECT_EQ(describe(lexer.getObj(&obj)), "c:x");
  obj.free();
  // The opening parenthesis, the bytes that fit and the first byte too many add up to bound + 2.
  EXPECT_EQ(errors.lines(), std::vector<std::string>{"Error (" + std::to_string(bound + 2) +
                                                     "): String token too long"});
}

TEST(Lexer, BufferedStringBeyondSixtyFourMebibytesIsCutOnce) {
  const int bound = 64 << 20;
  // The b takes the last free place and the c is the first byte dropped, so the limit falls inside
  // a run of plain bytes and only part of that run may be taken.
  std::string in = "(" + std::string(bound - 1, 'a') + "bc(zz)\\b) x";
  ErrorCapture errors;
  Lexer lexer(new BufferedMemStream(in, 1000));
  Object obj;
  lexer.getObj(&obj);
  ASSERT_TRUE(obj.isString());
  ASSERT_EQ(obj.getString()->getLength(), bound);
  EXPECT_EQ(obj.getString()->getChar(bound - 1), 'b');
  obj.free();
  EXPECT_EQ(describe(lexer.getObj(&obj)), "c:x");
  obj.free();
  EXPECT_EQ(errors.lines(), std::vector<std::string>{"Error (" + std::to_string(bound + 2) +
                                                     "): String token too long"});
}

TEST(Lexer, HexStringBeyondSixtyFourMebibytesIsCutOnce) {
  const int bound = 64 << 20;
  // The digits 4 fill the string exactly. The pair 61 is the first byte too many, and the single 6
  // after it must not cause a second message.
  std::string in = "<" + std::string(2 * bound, '4') + "616>";
  ErrorCapture errors;
  Lexer lexer(new MemStream(in));
  Object obj;
  lexer.getObj(&obj);
  ASSERT_TRUE(obj.isString());
  ASSERT_EQ(obj.getString()->getLength(), bound);
  EXPECT_EQ(obj.getString()->getChar(bound - 1), 'D');
  obj.free();
  ASSERT_EQ(errors.lines().size(), 1u);
  // The surplus byte is complete only at its second digit: one bracket, 2 * bound digits and two
  // more.
  EXPECT_EQ(errors.lines()[0], "Error (" + std::to_string(2 * bound + 3) +
                                   "): String token too long");
}

TEST(Lexer, StreamsOfAnArrayReadAsOneSequence) {
  // No separator is added between streams, so the 1 that ends the first and the 0 that begins the
  // second join into the integer 10.
  MemStream *first = new MemStream("0 0 m 1");
  MemStream *second = new MemStream("0 0 l");
  Object list, obj;
  list.initArray();
  list.arrayAdd(obj.initStream(first));
  list.arrayAdd(obj.initStream(second));
  {
    Lexer lexer(&list);
    EXPECT_EQ(first->getResetCount(), 1);
    // The second stream is not touched until the first has been used up.
    EXPECT_EQ(second->getResetCount(), 0);
    std::vector<std::string> want = {"i:0", "i:0", "c:m", "i:10", "i:0", "c:l"};
    EXPECT_EQ(lexAll(&lexer), want);
    EXPECT_EQ(second->getResetCount(), 1);
  }
  // The lexer borrowed the array: it and its streams are still alive.
  EXPECT_EQ(list.arrayGetLength(), 2);
  list.free();
}

TEST(Lexer, EmptyArrayAndNonStreamElements) {
  Object list, obj;
  list.initArray();
  {
    Lexer lexer(&list);
    // With no stream to open, the lexer is at the end from the start.
    EXPECT_TRUE(lexer.getObj(&obj)->isEOF());
    EXPECT_EQ(lexer.getPos(), -1);
  }
  // The integer element is passed over without becoming a token, and reading goes on with the
  // stream after it.
  list.arrayAdd(obj.initInt(5));
  list.arrayAdd(obj.initStream(new MemStream("q")));
  {
    Lexer lexer(&list);
    EXPECT_EQ(lexAll(&lexer), std::vector<std::string>{"c:q"});
  }
  list.free();
}

TEST(Lexer, StreamObjectIsCopied) {
  Object str;
  str.initStream(new MemStream("1 2"));
  {
    Lexer lexer(&str);
    Object obj;
    // Only one token is read, so the lexer is destroyed in the middle of the stream.
    EXPECT_EQ(lexer.getObj(&obj)->getInt(), 1);
  }
  // The caller's reference survives the lexer.
  str.streamReset();
  EXPECT_EQ(str.streamGetChar(), '1');
  str.free();
}

struct LineCase {
  const char *name;
  std::string in;
  // An int, because EOF lies outside the range of characters.
  int next;
};

// A carriage return and line feed in this order count as one line end. In the reverse order the
// line feed alone ends the line, and the carriage return is left as the next character.
static const LineCase lineCases[] = {
    {"LineFeed", "ab\nX", 'X'},
    {"CarriageReturn", "ab\rX", 'X'},
    {"CarriageReturnLineFeed", "ab\r\nX", 'X'},
    {"LineFeedThenCarriageReturn", "ab\n\rX", '\r'},
    {"EndOfInput", "ab", EOF},
};

class LexerSkipToNextLine : public testing::TestWithParam<LineCase> {};

TEST_P(LexerSkipToNextLine, StopsAfterLineEnd) {
  Lexer lexer(new MemStream(GetParam().in));
  lexer.skipToNextLine();
  EXPECT_EQ(lexer.getChar(), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(Lexer, LexerSkipToNextLine, testing::ValuesIn(lineCases),
                         [](const auto &i) { return std::string(i.param.name); });
