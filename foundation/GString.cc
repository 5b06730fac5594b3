#include "GString.h"

#include <cstring>

GString::GString() : length(0), s(nullptr) {
  resize(0);
  s[0] = '\0';
}

GString::GString(const char *str) : length(0), s(nullptr) {
  int n = (int)strlen(str);
  resize(n);
  memcpy(s, str, n + 1);
  length = n;
}

GString::GString(const char *str, int n) : length(0), s(nullptr) {
  resize(n);
  memcpy(s, str, n);
  s[n] = '\0';
  length = n;
}

GString::GString(const GString *str) : length(0), s(nullptr) {
  resize(str->length);
  memcpy(s, str->s, str->length + 1);
  length = str->length;
}

GString::~GString() { delete[] s; }

// Makes room for newLength bytes plus the terminator. The buffer moves only
// when the size step changes; the old contents and terminator move with it.
void GString::resize(int newLength) {
  if (!s) {
    s = new char[size(newLength)];
    return;
  }
  if (size(newLength) != size(length)) {
    char *s1 = new char[size(newLength)];
    int keep = newLength < length ? newLength : length;
    memcpy(s1, s, keep);
    s1[keep] = '\0';
    delete[] s;
    s = s1;
  }
}

GString *GString::clear() {
  s[0] = '\0';
  length = 0;
  return this;
}

GString *GString::append(char c) {
  resize(length + 1);
  s[length++] = c;
  s[length] = '\0';
  return this;
}

GString *GString::append(const GString *str) { return append(str->s, str->length); }

GString *GString::append(const char *str) { return append(str, (int)strlen(str)); }

GString *GString::append(const char *str, int n) {
  if (n <= 0) {
    return this;
  }
  // Appending part of this very string: the buffer may move, so keep an offset.
  if (str >= s && str < s + length) {
    int off = (int)(str - s);
    resize(length + n);
    memmove(s + length, s + off, n);
  } else {
    resize(length + n);
    memmove(s + length, str, n);
  }
  length += n;
  s[length] = '\0';
  return this;
}

GString *GString::del(int i, int n) {
  if (n > 0) {
    memmove(s + i, s + i + n, length - i - n + 1);
    length -= n;
  }
  return this;
}

GString *GString::upperCase() {
  for (int i = 0; i < length; ++i) {
    if (s[i] >= 'a' && s[i] <= 'z') {
      s[i] = (char)(s[i] - 'a' + 'A');
    }
  }
  return this;
}

GString *GString::lowerCase() {
  for (int i = 0; i < length; ++i) {
    if (s[i] >= 'A' && s[i] <= 'Z') {
      s[i] = (char)(s[i] - 'A' + 'a');
    }
  }
  return this;
}

int GString::cmp(const GString *str) const { return strcmp(s, str->s); }
int GString::cmp(const char *str) const { return strcmp(s, str); }
int GString::cmpN(const GString *str, int n) const { return strncmp(s, str->s, n); }
int GString::cmpN(const char *str, int n) const { return strncmp(s, str, n); }
