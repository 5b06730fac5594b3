/*
 * Checks the GString buffer and its contents through the public calls: which capacity a string
 * gets, when appending moves the buffer, and what deleting, clearing and case changes leave
 * behind. Several tests keep the pointer from getCString and compare it again later: an equal
 * pointer means the bytes were written in place, a different one that the buffer moved. Strings
 * with zero bytes are compared through bytes(), because EXPECT_STREQ would stop at the first zero.
 */
#include "GString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

// Builds the copy from the stored length, so zero bytes inside the string survive.
static std::string bytes(const GString &s) { return std::string(s.getCString(), s.getLength()); }

TEST(GString, NewStringsGetTheirLengthRoundedUpToEight) {
  // The terminator is counted before rounding: 0 + 1 gives 8, 7 + 1 gives 8, 8 + 1 gives 16, 255 +
  // 1 stays 256 and 1000 + 1 gives 1008.
  EXPECT_EQ(GString().getCapacity(), 8);
  EXPECT_EQ(GString("abcdefg").getCapacity(), 8);
  EXPECT_EQ(GString("abcdefgh").getCapacity(), 16);
  EXPECT_EQ(GString(std::string(255, 'x').c_str()).getCapacity(), 256);
  EXPECT_EQ(GString(std::string(1000, 'x').c_str(), 1000).getCapacity(), 1008);
}

// Growing one byte at a time moves the buffer only when it is full, and each
// move at least doubles it: 4 MiB of appends move it about 20 times.
TEST(GString, OneByteAppendsMoveOnlyWhenFullAndDouble) {
  GString s;
  const char *p = s.getCString();
  int cap = s.getCapacity();
  int moves = 0;
  const int n = 4 << 20;
  for (int i = 1; i <= n; ++i) {
    s.append((char)('a' + i % 26));
    if (s.getCString() != p) {
      ++moves;
      // With i bytes stored the terminator needs byte i + 1, so a buffer of 8 moves at i = 8. If
      // it doubles each time, the capacity reaches 4 MiB after 19 moves, and the very last append
      // makes move 20.
      ASSERT_EQ(i, cap) << "moved before the buffer was full";
      ASSERT_GE(s.getCapacity(), 2 * cap);
      p = s.getCString();
      cap = s.getCapacity();
    }
  }
  EXPECT_LE(moves, 20);
  EXPECT_EQ(s.getLength(), n);
  // The byte at index i came from append number i + 1. The stride 4099 is no multiple of 26, so
  // the samples fall on different letters.
  for (int i = 0; i < n; i += 4099) ASSERT_EQ(s.getChar(i), (char)('a' + (i + 1) % 26)) << i;
  EXPECT_EQ(s.getCString()[n], '\0');
}

TEST(GString, MultiByteAppendMovesOnlyWhenItDoesNotFit) {
  GString s("abc");  // capacity 8
  const char *p = s.getCString();
  s.append("defg");  // length 7: still fits with the terminator
  EXPECT_EQ(s.getCString(), p);
  s.append("h", 1);  // length 8: moves
  EXPECT_NE(s.getCString(), p);
  EXPECT_STREQ(s.getCString(), "abcdefgh");
  // An append larger than twice the buffer gets exactly what it needs.
  GString t("ab");
  t.append(std::string(100, 'z').c_str());
  EXPECT_EQ(t.getLength(), 102);
  // 2 + 100 bytes and the terminator make 103, above twice 8, and this size is not rounded to
  // eight.
  EXPECT_EQ(t.getCapacity(), 103);
}

TEST(GString, ClearKeepsBufferForReuse) {
  GString a;
  for (int i = 0; i < 300; ++i) a.append('q');
  const char *big = a.getCString();
  int cap = a.getCapacity();
  EXPECT_EQ(a.clear(), &a);
  EXPECT_EQ(a.getLength(), 0);
  EXPECT_STREQ(a.getCString(), "");
  EXPECT_EQ(a.getCString(), big);
  // Anything up to the kept capacity is written in place.
  for (int i = 0; i < cap - 1; ++i) a.append('r');
  EXPECT_EQ(a.getCString(), big);
  EXPECT_EQ(a.getLength(), cap - 1);
  EXPECT_EQ(std::string(a.getCString()), std::string(cap - 1, 'r'));
}

TEST(GString, DelKeepsBufferAndMovesTerminator) {
  GString s("abcdefghij");  // capacity 16
  const char *p = s.getCString();
  EXPECT_EQ(s.del(2, 3), &s);
  EXPECT_STREQ(s.getCString(), "abfghij");
  EXPECT_EQ(s.getLength(), 7);
  EXPECT_EQ(s.getCString(), p);
  s.del(4, 3);  // up to the end
  EXPECT_STREQ(s.getCString(), "abfg");
  EXPECT_EQ(s.getLength(), 4);
  // A count of zero or less changes nothing, and still returns the string so that calls can be
  // chained.
  s.del(1, 0)->del(1, -1);
  EXPECT_STREQ(s.getCString(), "abfg");
  EXPECT_EQ(s.getLength(), 4);
  s.del(0, 4);
  EXPECT_EQ(s.getLength(), 0);
  EXPECT_STREQ(s.getCString(), "");
  // Growth after shortening reuses the buffer.
  s.append("123456789012345");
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
  // The source lies in the very buffer that is being replaced: 14 bytes and a terminator do not
  // fit in 8, so the old bytes must stay readable until they are copied.
  s.append(&s);
  EXPECT_STREQ(s.getCString(), "abcdefgabcdefg");
  s.append(s.getCString() + 1, 3);
  EXPECT_STREQ(s.getCString(), "abcdefgabcdefgbcd");
}

TEST(GString, CaseChangesTouchOnlyAsciiLetters) {
  // The characters just below 'a' and just above 'z' are included, so a range off by one would
  // show.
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
