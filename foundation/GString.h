// GString: a growable byte string with a signed 32-bit length. The buffer it
// owns always ends in a zero byte after the contents, which may themselves
// hold zero bytes. A buffer at least doubles when it grows, so appending n
// bytes one at a time costs time linear in n; shortening keeps the buffer,
// so a string cleared and filled again reuses it.
#ifndef GSTRING_H
#define GSTRING_H

#include <cstring>

class GString {
public:
  GString();
  explicit GString(const char *s);
  GString(const char *s, int n);
  explicit GString(const GString *str);
  ~GString();
  GString(const GString &) = delete;
  GString &operator=(const GString &) = delete;

  // A new string equal to this one; the caller deletes it.
  GString *copy() const { return new GString(this); }

  int getLength() const { return length; }
  // Valid until the string is next changed or destroyed.
  char *getCString() const { return s; }
  char getChar(int i) const { return s[i]; }
  void setChar(int i, char c) { s[i] = c; }

  // Length 0; the buffer is kept.
  GString *clear();

  GString *append(char c) {
    if (length + 1 >= capacity) {
      grow(1);
    }
    s[length++] = c;
    s[length] = '\0';
    return this;
  }
  GString *append(const GString *str) { return append(str->s, str->length); }
  GString *append(const char *str);
  // str may point into this string.
  GString *append(const char *str, int n) {
    if (n > 0 && n < capacity - length) {
      // Fits: the buffer stays, so even bytes of this string copy safely.
      memmove(s + length, str, n);
      length += n;
      s[length] = '\0';
      return this;
    }
    return appendGrowing(str, n);
  }

  // Removes n bytes at i (n <= 0: nothing). Needs 0 <= i and i + n <= length.
  GString *del(int i, int n = 1);

  GString *upperCase();
  GString *lowerCase();

  int cmp(const GString *str) const;
  int cmp(const char *str) const;
  int cmpN(const GString *str, int n) const;
  int cmpN(const char *str, int n) const;

  // The allocation size for a new string of length n (the contents and the
  // terminator, rounded up to a multiple of 8).
  static int size(int n) { return ((n + 1) + 7) & ~7; }

  // Bytes the buffer holds, the terminator's included.
  int getCapacity() const { return capacity; }

private:
  // Makes room for length + n bytes and the terminator (n > 0).
  void grow(int n);
  GString *appendGrowing(const char *str, int n);

  // A buffer of cap bytes: the string's own small one when it fits, so
  // that a short string is one allocation.
  char *buffer(int cap) { return cap <= (int)sizeof(small) ? small : new char[cap]; }

  int length;
  int capacity;
  char *s;
  char small[16];
};

#endif
