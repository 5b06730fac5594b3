/*
 * Checks the command-line parser and the usage printer. The table-driven cases run parseArgs over
 * one shared option table whose entries point into the global vars, then compare the return value,
 * the positional arguments left in argv and each option variable. The variables must be reset
 * before a case, since an option that is not given leaves its variable untouched. The remaining
 * tests use local tables for the edges of argv and for the exact column layout of printUsage.
 */
#include "parseargs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ErrorCapture.h"

namespace {

// The option variables of a test tool, reset before every case.
struct Vars {
  // The defaults differ from what parsing an empty value gives: 77 and -1.0 show that a variable
  // was left alone, where 0 would look like a successful read. The string has room for three
  // characters and the terminator.
  int f = 77;
  int q = 0;
  double x = -1.0;
  char s[4] = {'?', '?', '?', '\0'};
};

// The table below stores addresses inside this object, so a case resets it by assignment and does
// not replace it.
Vars vars;

// The row with a null name ends the table. The size matters for the string option, where it limits
// how much is copied; the other rows pass 0.
ArgSpec table[] = {
    {"-f", optInt, &vars.f, 0, "an int"},
    {"-q", optFlag, &vars.q, 0, "a flag"},
    {"-x", optFP, &vars.x, 0, "a number"},
    {"-s", optString, vars.s, sizeof(vars.s), "a string"},
    {"-L", optIntListed, nullptr, 0, "listed only"},
    {"-Q", optFlagListed, nullptr, 0, "listed only"},
    {nullptr, optFlag, nullptr, 0, nullptr}};

struct ParseCase {
  // The last four fields are the expected values of the option variables after parsing, including
  // the defaults of those the case does not touch.
  const char *name;
  std::vector<std::string> args;  // after the program name
  bool ok;
  std::vector<std::string> rest;  // positional arguments left
  int f;
  int q;
  double x;
  const char *s;
};

// Test names in listings show just the row name.
void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.name; }

// A bad value costs the option but not the argument: "-f x in.pdf" fails, leaves f at 77 and keeps
// x as a positional. Parsing goes on afterwards, so in "-f -q" the rejected -q is then read as a
// flag and sets q to 1. 4294967298 is 2^32 + 2 and would wrap to 2 if reduced to an int. The
// smallest int is written as -2147483647 - 1 because 2147483648 alone does not fit an int. The
// first "--" is removed and later ones stay. "abcdef" in four bytes leaves "abc".
const ParseCase parseCases[] = {
    {"IntThenPositional", {"-f", "3", "in.pdf"}, true, {"in.pdf"}, 3, 0, -1, "???"},
    {"IntBadValueStaysPositional", {"-f", "x", "in.pdf"}, false, {"x", "in.pdf"}, 77, 0, -1, "???"},
    {"IntMissingAtEnd", {"in.pdf", "-f"}, false, {"in.pdf"}, 77, 0, -1, "???"},
    {"IntNegative", {"-f", "-2"}, true, {}, -2, 0, -1, "???"},
    {"IntPlusSign", {"-f", "+12"}, true, {}, 12, 0, -1, "???"},
    {"IntEmptyReadsZero", {"-f", ""}, true, {}, 0, 0, -1, "???"},
    {"IntLoneSignReadsZero", {"-f", "-"}, true, {}, 0, 0, -1, "???"},
    {"IntTrailingLetter", {"-f", "12a"}, false, {"12a"}, 77, 0, -1, "???"},
    {"IntRejectsFraction", {"-f", "1.5"}, false, {"1.5"}, 77, 0, -1, "???"},
    {"IntRejectsInnerSpace", {"-f", "1 2"}, false, {"1 2"}, 77, 0, -1, "???"},
    {"IntLargest", {"-f", "2147483647"}, true, {}, 2147483647, 0, -1, "???"},
    {"IntSmallest", {"-f", "-2147483648"}, true, {}, -2147483647 - 1, 0, -1, "???"},
    {"IntLeadingZerosFit", {"-f", "000000000000000000042"}, true, {}, 42, 0, -1, "???"},
    // Beyond the int range: a bad value, not a wrapped-around page number.
    {"IntAboveRangeFails", {"-f", "2147483648"}, false, {"2147483648"}, 77, 0, -1, "???"},
    {"IntBelowRangeFails", {"-f", "-2147483649"}, false, {"-2147483649"}, 77, 0, -1, "???"},
    {"IntWrappingToSmallFails", {"-f", "4294967298"}, false, {"4294967298"}, 77, 0, -1, "???"},
    {"IntValueThatIsAFlagFails", {"-f", "-q"}, false, {}, 77, 1, -1, "???"},
    {"LastOneWins", {"-f", "1", "a", "-f", "2"}, true, {"a"}, 2, 0, -1, "???"},
    {"UnknownOptionStays", {"-zzz", "in.pdf"}, true, {"-zzz", "in.pdf"}, 77, 0, -1, "???"},
    {"NamesMatchWholeAndCaseSensitive", {"-F", "-ff", "-f3", "-"}, true, {"-F", "-ff", "-f3", "-"},
     77, 0, -1, "???"},
    {"DoubleDashEndsOptions", {"--", "-f", "in.pdf"}, true, {"-f", "in.pdf"}, 77, 0, -1, "???"},
    {"DoubleDashAfterOptions", {"-q", "a", "--", "-q", "--"}, true, {"a", "-q", "--"}, 77, 1, -1,
     "???"},
    {"FlagAfterPositional", {"in.pdf", "-q"}, true, {"in.pdf"}, 77, 1, -1, "???"},
    {"ListedKindsNeverMatch", {"-L", "5", "-Q"}, true, {"-L", "5", "-Q"}, 77, 0, -1, "???"},
    {"FPWithExponent", {"-x", "1.5e3"}, true, {}, 77, 0, 1500, "???"},
    {"FPSignedFractionAndExponent", {"-x", "-.25E+2"}, true, {}, 77, 0, -25, "???"},
    {"FPTrailingPoint", {"-x", "+7."}, true, {}, 77, 0, 7, "???"},
    {"FPLonePointReadsZero", {"-x", "."}, true, {}, 77, 0, 0, "???"},
    {"FPEmptyReadsZero", {"-x", ""}, true, {}, 77, 0, 0, "???"},
    {"FPExponentNeedsDigit", {"-x", "1e"}, false, {"1e"}, 77, 0, -1, "???"},
    {"FPExponentSignNeedsDigit", {"-x", "1e+"}, false, {"1e+"}, 77, 0, -1, "???"},
    {"FPExponentNeedsMantissaDigit", {"-x", ".e5"}, false, {".e5"}, 77, 0, -1, "???"},
    {"FPTwoPoints", {"-x", "1.2.3"}, false, {"1.2.3"}, 77, 0, -1, "???"},
    {"FPJunkAfterExponent", {"-x", "5e-1x"}, false, {"5e-1x"}, 77, 0, -1, "???"},
    {"FPMissing", {"-x"}, false, {}, 77, 0, -1, "???"},
    {"StringTruncatedToSizeMinusOne", {"-s", "abcdef", "p"}, true, {"p"}, 77, 0, -1, "abc"},
    {"StringShort", {"-s", "z"}, true, {}, 77, 0, -1, "z"},
    {"StringTakesDashedValue", {"-s", "-q"}, true, {}, 77, 0, -1, "-q"},
    {"StringMissing", {"-s"}, false, {}, 77, 0, -1, "???"},
    {"MixedOrder", {"a", "-q", "-f", "9", "b", "-x", "2"}, true, {"a", "b"}, 9, 1, 2, "???"},
};

class ParseArgsTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseArgsTest, ConsumesOptions) {
  const ParseCase &c = GetParam();
  vars = Vars();
  // No terminating null entry: the parser must stay within argc.
  std::vector<std::string> storage = {"prog"};
  // storage must be complete before pointers are taken into it, as growing the vector could move
  // the strings.
  storage.insert(storage.end(), c.args.begin(), c.args.end());
  std::vector<char *> argv;
  for (auto &a : storage) argv.push_back(&a[0]);
  int argc = (int)argv.size();
  // The parser reports failure through its return value alone, so nothing may reach stderr, not
  // even for the bad cases.
  StderrCapture cap;
  GBool ok = parseArgs(table, &argc, argv.data());
  EXPECT_EQ(cap.finish(), "");
  EXPECT_EQ(ok != 0, c.ok);
  // An assertion that stops the test, because the range built below would be invalid with an argc
  // below 1.
  ASSERT_GE(argc, 1);
  EXPECT_STREQ(argv[0], "prog");
  // parseArgs removes what it consumed in place and lowers argc, so the positionals are the
  // entries from 1 up to the new argc.
  std::vector<std::string> rest(argv.begin() + 1, argv.begin() + argc);
  EXPECT_EQ(rest, c.rest);
  EXPECT_EQ(vars.f, c.f);
  EXPECT_EQ(vars.q, c.q);
  EXPECT_DOUBLE_EQ(vars.x, c.x);
  EXPECT_STREQ(vars.s, c.s);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseArgsTest, testing::ValuesIn(parseCases),
                         [](const auto &i) { return std::string(i.param.name); });

// The program is itself called "-q", so a scan starting at index 0 would set the flag and drop the
// name.
TEST(ParseArgs, ProgramNameIsNeverAnOption) {
  int q = 0;
  ArgSpec t[] = {{"-q", optFlag, &q, 0, nullptr}, {nullptr, optFlag, nullptr, 0, nullptr}};
  char a0[] = "-q";
  char *argv[] = {a0, nullptr};
  int argc = 1;
  EXPECT_TRUE(parseArgs(t, &argc, argv));
  EXPECT_EQ(argc, 1);
  EXPECT_EQ(q, 0);
}

// Consuming "-f" and "5" moves x from index 3 to index 1 and lowers argc from 4 to 2.
TEST(ParseArgs, KeepsANullTerminatorInPlace) {
  int f = 0;
  ArgSpec t[] = {{"-f", optInt, &f, 0, nullptr}, {nullptr, optFlag, nullptr, 0, nullptr}};
  char a0[] = "p", a1[] = "-f", a2[] = "5", a3[] = "x";
  char *argv[] = {a0, a1, a2, a3, nullptr};
  int argc = 4;
  EXPECT_TRUE(parseArgs(t, &argc, argv));
  EXPECT_EQ(argc, 2);
  EXPECT_STREQ(argv[1], "x");
  EXPECT_EQ(f, 5);
}

// The colon's column, counted from 0, is 2 leading blanks + the longest name + 1 blank + 8 for
// "<string>", the widest placeholder: 2 + 8 + 1 + 8 = 19. Listed kinds print like their parsing
// counterparts. A null usage text drops the colon, but the padding up to its column remains.
TEST(PrintUsage, EveryKindWithColonsInOneColumn) {
  int i = 0;
  double d = 0;
  char s[8];
  ArgSpec t[] = {{"-flag", optFlag, &i, 0, "a flag"},
                 {"-i", optInt, &i, 0, "an int"},
                 {"-fp", optFP, &d, 0, "a number"},
                 {"-str", optString, s, sizeof(s), "a string"},
                 {"-FL", optFlagListed, nullptr, 0, "listed flag"},
                 {"-IL", optIntListed, nullptr, 0, "listed int"},
                 {"-FPL", optFPListed, nullptr, 0, "listed number"},
                 {"-longest", optStringListed, nullptr, 0, "listed string"},
                 {"-nousage", optInt, &i, 0, nullptr},
                 {nullptr, optFlag, nullptr, 0, nullptr}};
  StderrCapture cap;
  printUsage("tool", "<in> [<out>]", t);
  // W = 8 ("-longest", "-nousage"): colons in column 19.
  EXPECT_EQ(cap.finish(),
            "Usage: tool [options] <in> [<out>]\n"
            "  -flag            : a flag\n"
            "  -i <int>         : an int\n"
            "  -fp <fp>         : a number\n"
            "  -str <string>    : a string\n"
            "  -FL              : listed flag\n"
            "  -IL <int>        : listed int\n"
            "  -FPL <fp>        : listed number\n"
            "  -longest <string>: listed string\n"
            "  -nousage <int>   \n");
}

// A null argument text must leave no blank after "[options]". With a name of two characters the
// colon falls in column 2 + 2 + 1 + 8 = 13.
TEST(PrintUsage, NoOtherArgs) {
  int q = 0;
  ArgSpec t[] = {{"-q", optFlag, &q, 0, "quiet"}, {nullptr, optFlag, nullptr, 0, nullptr}};
  StderrCapture cap;
  printUsage("p", nullptr, t);
  EXPECT_EQ(cap.finish(), "Usage: p [options]\n  -q         : quiet\n");
}

// Here the longest name is "-ascii7", so 2 + 7 + 1 + 8 = 18, although no option in this table
// takes a string: the placeholder's width is reserved regardless.
TEST(PrintUsage, LongestNameSevenPutsColonInColumn18) {
  int v = 0;
  ArgSpec t[] = {{"-f", optInt, &v, 0, "first page to convert"},
                 {"-ascii7", optFlag, &v, 0, "seven bits"},
                 {"-raw", optFlag, &v, 0, "raw"},
                 {nullptr, optFlag, nullptr, 0, nullptr}};
  StderrCapture cap;
  printUsage("x", "y", t);
  std::vector<std::string> lines = splitLines(cap.finish());
  ASSERT_EQ(lines.size(), 4u);
  // Starts at 1 to pass over the "Usage:" line, whose own colon stands elsewhere.
  for (size_t k = 1; k < lines.size(); ++k) EXPECT_EQ(lines[k].find(':'), 18u) << lines[k];
  EXPECT_EQ(lines[1], "  -f <int>        : first page to convert");
}

}  // namespace
