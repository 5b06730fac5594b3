// GString: a growable byte string with a signed 32-bit length. The buffer it
// owns always ends in a zero byte after the contents, which may themselves
// hold zero bytes. Buffers grow in steps (8 bytes below 256, then 256) and
// move only when the step of the length changes.
#ifndef GSTRING_H
#define GSTRING_H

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

  GString *append(char c);
  GString *append(const GString *str);
  GString *append(const char *str);
  GString *append(const char *str, int n);

  // Removes n bytes at i (n <= 0: nothing). Needs 0 <= i and i + n <= length.
  GString *del(int i, int n = 1);

  GString *upperCase();
  GString *lowerCase();

  int cmp(const GString *str) const;
  int cmp(const char *str) const;
  int cmpN(const GString *str, int n) const;
  int cmpN(const char *str, int n) const;

  // The allocation size for a string of length n.
  static int size(int n) {
    return n < 256 ? ((n + 1) + 7) & ~7 : ((n + 1) + 255) & ~255;
  }

private:
  void resize(int newLength);

  int length;
  char *s;
};

#endif
