#include "Object.h"

#include <gtest/gtest.h>

#include <string>

#include "Lexer.h"
#include "Parser.h"
#include "XRef.h"
#include "support/MemStream.h"
#include "support/PdfObjects.h"

// The first object parsed from text.
static Object *parse(const std::string &text, Object *obj) {
  Parser parser(new Lexer(new MemStream(text)));
  return parser.getObj(obj);
}

TEST(Object, TypeNamesInTagOrder) {
  const char *want[] = {"boolean", "integer", "real", "string", "name", "null", "array",
                        "dictionary", "stream", "ref", "cmd", "error", "eof", "none"};
  ASSERT_EQ(numObjTypes, 14);
  for (int i = 0; i < numObjTypes; ++i) {
    EXPECT_STREQ(objTypeNames[i], want[i]) << i;
  }
  Object obj;
  EXPECT_TRUE(obj.isNone());
  EXPECT_STREQ(obj.initRef(3, 0)->getTypeName(), "ref");
  EXPECT_STREQ(obj.initError()->getTypeName(), "error");
}

struct PrintCase {
  const char *name;
  std::string text;  // parsed
  std::string out;   // printed
};

static const PrintCase printCases[] = {
    {"DictWithReferences", "<< /Kids [3 0 R 4 0 R] /Count 2 >>", "<< /Kids [3 0 R 4 0 R] /Count 2 >>"},
    {"EmptyDict", "<<>>", "<< >>"},
    {"EmptyArray", "[ ]", "[]"},
    {"RealHalf", "0.5", "0.5"},
    {"RealSixDigits", "3.14159265", "3.14159"},
    {"NegativeInteger", "-17", "-17"},
    {"Booleans", "[true false null]", "[true false null]"},
    {"StringUnescapedToFirstZero", "(a\\(b\\000c)", "(a(b)"},
    {"NameAndCommand", "[/Name Tj]", "[/Name Tj]"},
    {"ErrorToken", ")", "<error>"},
    {"EndOfInput", "", "<EOF>"},
};

class ObjectPrint : public testing::TestWithParam<PrintCase> {};

TEST_P(ObjectPrint, Writes) {
  Object obj;
  parse(GetParam().text, &obj);
  EXPECT_EQ(printed(&obj), GetParam().out);
  obj.free();
}

INSTANTIATE_TEST_SUITE_P(Object, ObjectPrint, testing::ValuesIn(printCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(Object, PrintMarkersAndStream) {
  Object obj;
  EXPECT_EQ(printed(&obj), "<none>");
  obj.initStream(new MemStream("x"));
  EXPECT_EQ(printed(&obj), "<stream>");
  obj.free();
  EXPECT_EQ(printed(obj.initRef(12, 3)), "12 3 R");
}

// A scoped object frees what it holds when it leaves its scope, also after
// being freed by hand; a shared array lives on in the other holder.
TEST(ScopedObject, FreesOnceAtTheEndOfItsScope) {
  Object outer;
  {
    ScopedObject a;
    a.initArray();
    a.arrayAdd(Object().initInt(1));
    a.copy(&outer);
    ScopedObject s;
    s.initString(new GString("abc"));
    s.free();
    EXPECT_TRUE(s.isNone());
    ScopedObject empty;
  }
  ASSERT_TRUE(outer.isArray());
  EXPECT_EQ(outer.arrayGetLength(), 1);
  outer.free();
}

TEST(Object, CopyOfStringIsIndependent) {
  Object a, b;
  a.initString(new GString("abc"));
  a.copy(&b);
  b.getString()->setChar(0, 'X');
  EXPECT_STREQ(a.getString()->getCString(), "abc");
  EXPECT_STREQ(b.getString()->getCString(), "Xbc");
  a.free();
  b.free();
}

TEST(Object, CopyOfNameAndCommandIsIndependent) {
  char text[] = "Name";
  Object a, b, c;
  a.initName(text);
  text[0] = 'G';  // initName copied the text
  EXPECT_TRUE(a.isName("Name"));
  a.copy(&b);
  EXPECT_NE(a.getName(), b.getName());
  a.free();
  EXPECT_TRUE(b.isName("Name"));
  c.initCmd("Tj");
  EXPECT_TRUE(c.isCmd("Tj"));
  EXPECT_FALSE(c.isCmd("T"));
  b.free();
  c.free();
}

TEST(Object, CopiedArraySurvivesFreeOfTheFirst) {
  Object a, b, elem;
  a.initArray();
  a.arrayAdd(elem.initString(new GString("kept")));
  a.copy(&b);
  EXPECT_EQ(a.getArray(), b.getArray());
  EXPECT_EQ(b.getArray()->incRef(), 3);
  EXPECT_EQ(b.getArray()->decRef(), 2);
  a.free();
  EXPECT_TRUE(a.isNone());
  EXPECT_STREQ(b.arrayGet(0, &elem)->getString()->getCString(), "kept");
  elem.free();
  b.free();
}

TEST(Object, CopiedStreamIsShared) {
  Object a, b;
  a.initStream(new MemStream("s"));
  a.copy(&b);
  EXPECT_EQ(a.getStream(), b.getStream());
  a.free();
  b.streamReset();
  EXPECT_EQ(b.streamGetChar(), 's');
  b.free();
}

TEST(Object, FreeTwiceIsHarmless) {
  Object obj;
  obj.initDict();
  obj.free();
  obj.free();
  EXPECT_TRUE(obj.isNone());
  obj.initInt(3)->free();
  obj.free();
  EXPECT_TRUE(obj.isNone());
}

TEST(Object, FetchWithoutXrefCopiesTheReference) {
  ASSERT_EQ(xref, nullptr);
  Object ref, obj;
  ref.initRef(12, 0);
  ref.fetch(&obj);
  ASSERT_TRUE(obj.isRef());
  EXPECT_EQ(obj.getRefNum(), 12);
  EXPECT_EQ(obj.getRefGen(), 0);
  Object i;
  EXPECT_TRUE(i.initInt(4)->fetch(&obj)->isInt());
}

TEST(Object, NumbersAndTypeTests) {
  Object obj;
  obj.initInt(7);
  EXPECT_TRUE(obj.isNum());
  EXPECT_EQ(obj.getNum(), 7.0);
  obj.initReal(-2.5);
  EXPECT_TRUE(obj.isNum());
  EXPECT_FALSE(obj.isInt());
  EXPECT_EQ(obj.getNum(), -2.5);
  obj.initBool(gTrue);
  EXPECT_FALSE(obj.isNum());
  EXPECT_TRUE(obj.getBool());
}

TEST(Object, DictAndStreamTypeTests) {
  Object dict, str, other;
  parse("<< /Type /Page >>", &dict);
  EXPECT_TRUE(dict.isDict("Page"));
  EXPECT_FALSE(dict.isDict("Pages"));
  EXPECT_FALSE(other.initInt(1)->isDict("Page"));
  dict.copy(&other);
  str.initStream(new MemStream("", 0, &other));
  EXPECT_TRUE(str.isStream("Page"));
  EXPECT_TRUE(str.streamIs("Page"));
  EXPECT_FALSE(str.isStream("XObject"));
  str.free();
  dict.free();
}

TEST(Object, MemCheckWritesNothing) {
  char *text = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&text, &len);
  Object::memCheck(f);
  fclose(f);
  EXPECT_EQ(len, 0u);
  free(text);
}
