#include "GString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

static std::string bytes(const GString &s) { return std::string(s.getCString(), s.getLength()); }

TEST(GString, BufferMovesOnlyWhenSizeStepChanges) {
  GString s;
  for (int i = 0; i < 255; ++i) s.append('x');
  const char *p255 = s.getCString();
  s.append('y');  // 256 bytes: size(255)=256, size(256)=512
  const char *p256 = s.getCString();
  EXPECT_NE(p255, p256);
  for (int i = 0; i < 255; ++i) s.append('z');
  EXPECT_EQ(s.getLength(), 511);
  EXPECT_EQ(s.getCString(), p256);
}

// Growing one byte at a time moves the buffer exactly when the length
// reaches a multiple of 8 (8 to 248), then 256 and every multiple of 256.
TEST(GString, OneByteAppendsMoveAtEveryStep) {
  GString s;
  std::set<int> moves;
  const char *p = s.getCString();
  for (int n = 1; n <= 1100; ++n) {
    s.append((char)('a' + n % 26));
    if (s.getCString() != p) {
      moves.insert(n);
      p = s.getCString();
    }
  }
  std::set<int> expected;
  for (int n = 8; n <= 248; n += 8) expected.insert(n);
  for (int n = 256; n <= 1100; n += 256) expected.insert(n);
  EXPECT_EQ(moves, expected);
  for (int n = 0; n < 1100; ++n) ASSERT_EQ(s.getChar(n), (char)('a' + (n + 1) % 26)) << n;
  EXPECT_EQ(s.getCString()[1100], '\0');
}

TEST(GString, MultiByteAppendComparesOldAndNewStep) {
  GString s("abc");  // size 8
  const char *p = s.getCString();
  s.append("defg");  // length 7: still 8
  EXPECT_EQ(s.getCString(), p);
  s.append("h", 1);  // length 8: 16
  EXPECT_NE(s.getCString(), p);
  EXPECT_STREQ(s.getCString(), "abcdefgh");
}

TEST(GString, ClearKeepsBufferAndNextGrowthComparesShortLength) {
  GString a;
  for (int i = 0; i < 300; ++i) a.append('q');
  const char *big = a.getCString();
  EXPECT_EQ(a.clear(), &a);
  EXPECT_EQ(a.getLength(), 0);
  EXPECT_STREQ(a.getCString(), "");
  EXPECT_EQ(a.getCString(), big);
  a.append("xyz");  // size(0) == size(3): written into the kept buffer
  EXPECT_EQ(a.getCString(), big);
  EXPECT_STREQ(a.getCString(), "xyz");

  GString b;
  for (int i = 0; i < 300; ++i) b.append('q');
  const char *big2 = b.getCString();
  b.clear();
  b.append("0123456789");  // size(0)=8, size(10)=16: a fresh buffer
  EXPECT_NE(b.getCString(), big2);
  EXPECT_STREQ(b.getCString(), "0123456789");
}

TEST(GString, DelKeepsBufferAndMovesTerminator) {
  GString s("abcdefghij");  // size 16
  const char *p = s.getCString();
  EXPECT_EQ(s.del(2, 3), &s);
  EXPECT_STREQ(s.getCString(), "abfghij");
  EXPECT_EQ(s.getLength(), 7);
  EXPECT_EQ(s.getCString(), p);
  s.del(4, 3);  // up to the end
  EXPECT_STREQ(s.getCString(), "abfg");
  EXPECT_EQ(s.getLength(), 4);
  s.del(1, 0)->del(1, -1);
  EXPECT_STREQ(s.getCString(), "abfg");
  EXPECT_EQ(s.getLength(), 4);
  s.del(0, 4);
  EXPECT_EQ(s.getLength(), 0);
  EXPECT_STREQ(s.getCString(), "");
  // Growth after shortening compares against the short length (size(0) ==
  // size(5)), so the 16-byte buffer is reused.
  s.append("12345");
  EXPECT_EQ(s.getCString(), p);
}

TEST(GString, DelDefaultRemovesOneByte) {
  GString s("abc");
  s.del(1);
  EXPECT_STREQ(s.getCString(), "ac");
}

TEST(GString, ZeroBytesAreKept) {
  GString s("a\0b", 3);
  EXPECT_EQ(s.getLength(), 3);
  EXPECT_STREQ(s.getCString(), "a");
  EXPECT_EQ(s.getChar(2), 'b');
  EXPECT_EQ(s.getCString()[3], '\0');

  GString copy1(&s);
  EXPECT_EQ(bytes(copy1), std::string("a\0b", 3));
  GString *copy2 = s.copy();
  EXPECT_EQ(bytes(*copy2), std::string("a\0b", 3));
  delete copy2;

  GString t;
  t.append(&s)->append("\0z", 2)->append('\0');
  EXPECT_EQ(bytes(t), std::string("a\0b\0z\0", 6));
  t.append("c-string\0ignored");
  EXPECT_EQ(bytes(t), std::string("a\0b\0z\0c-string", 14));
}

TEST(GString, ConstructorsAndSetChar) {
  GString e;
  EXPECT_EQ(e.getLength(), 0);
  EXPECT_STREQ(e.getCString(), "");
  GString s("hello");
  EXPECT_EQ(s.getLength(), 5);
  s.setChar(0, 'j');
  EXPECT_STREQ(s.getCString(), "jello");
  GString n("hello", 2);
  EXPECT_STREQ(n.getCString(), "he");
  GString z("", 0);
  EXPECT_EQ(z.getLength(), 0);
  EXPECT_STREQ(z.getCString(), "");
}

TEST(GString, AppendOfItselfAcrossAMove) {
  GString s("abcdefg");  // 7 bytes: doubling to 14 moves the buffer
  s.append(&s);
  EXPECT_STREQ(s.getCString(), "abcdefgabcdefg");
  s.append(s.getCString() + 1, 3);
  EXPECT_STREQ(s.getCString(), "abcdefgabcdefgbcd");
}

TEST(GString, CaseChangesTouchOnlyAsciiLetters) {
  GString u("\xe9x-aZ\xff{`", 8);
  u.upperCase();
  EXPECT_EQ(bytes(u), std::string("\xe9X-AZ\xff{`", 8));
  GString l("\xc9X-Az@[\x80", 8);
  l.lowerCase();
  EXPECT_EQ(bytes(l), std::string("\xc9x-az@[\x80", 8));
  GString z("A\0B", 3);
  z.lowerCase();  // the whole length, past the zero byte
  EXPECT_EQ(bytes(z), std::string("a\0b", 3));
}

TEST(GString, ComparesLikeStrcmp) {
  GString abc("abc"), abd("abd"), ab("ab");
  EXPECT_EQ(abc.cmp("abc"), 0);
  EXPECT_LT(abc.cmp(&abd), 0);
  EXPECT_GT(abd.cmp(&abc), 0);
  EXPECT_GT(abc.cmp(&ab), 0);
  EXPECT_LT(ab.cmp("abc"), 0);
  EXPECT_EQ(abc.cmpN(&abd, 2), 0);
  EXPECT_LT(abc.cmpN("abd", 3), 0);
  EXPECT_EQ(abc.cmpN("abcdef", 3), 0);
  // Bytes compare unsigned, as strcmp does.
  GString high("\xe9");
  EXPECT_GT(high.cmp("a"), 0);
  // Contents are compared as zero-terminated strings.
  GString z1("a\0b", 3), z2("a\0c", 3);
  EXPECT_EQ(z1.cmp(&z2), 0);
}
