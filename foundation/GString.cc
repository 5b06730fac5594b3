#include "GString.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

GString::GString() : length(0), capacity(size(0)), s(buffer(size(0))) { s[0] = '\0'; }

GString::GString(const char *str) : length((int)strlen(str)), capacity(0), s(nullptr) {
  capacity = size(length);
  s = buffer(capacity);
  memcpy(s, str, length + 1);
}

GString::GString(const char *str, int n) : length(n), capacity(size(n)), s(buffer(size(n))) {
  memcpy(s, str, n);
  s[n] = '\0';
}

GString::GString(const GString *str)
    : length(str->length), capacity(size(str->length)), s(buffer(size(str->length))) {
  memcpy(s, str->s, length + 1);
}

GString::~GString() {
  if (s != small) {
    delete[] s;
  }
}

// The new buffer at least doubles (never beyond the int range of the
// length), so a string built by many small appends is copied O(log n)
// times. A length that would pass the int range cannot be held at all: that
// ends the program as running out of memory does.
void GString::grow(int n) {
  long long need = (long long)length + n + 1;
  if (need <= capacity) {
    return;
  }
  if (need > INT_MAX) {
    fputs("Out of memory\n", stderr);
    exit(1);
  }
  long long cap = 2 * (long long)capacity;
  if (cap < need) {
    cap = need;
  }
  if (cap > INT_MAX) {
    cap = INT_MAX;
  }
  char *s1 = new char[cap];
  memcpy(s1, s, length + 1);
  if (s != small) {
    delete[] s;
  }
  s = s1;
  capacity = (int)cap;
}

GString *GString::clear() {
  s[0] = '\0';
  length = 0;
  return this;
}

GString *GString::append(const char *str) { return append(str, (int)strlen(str)); }

GString *GString::appendGrowing(const char *str, int n) {
  if (n <= 0) {
    return this;
  }
  // Appending part of this very string: the buffer may move, so keep an offset.
  if (str >= s && str < s + length) {
    int off = (int)(str - s);
    grow(n);
    memmove(s + length, s + off, n);
  } else {
    grow(n);
    memcpy(s + length, str, n);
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
