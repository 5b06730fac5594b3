// Small conversions shared by the readers of file syntax, decoders and
// devices: the value of a hexadecimal digit, and a double made an int
// without undefined behaviour.
#ifndef GCONVERT_H
#define GCONVERT_H

#include <climits>

// The value of the hexadecimal digit c (either case), or -1 when c is none.
static inline int hexDigitValue(int c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// v rounded toward zero; NaN gives 0, and values beyond the int range the
// nearest end of it.
static inline int truncToInt(double v) {
  if (!(v == v)) {
    return 0;
  }
  if (v >= (double)INT_MAX) {
    return INT_MAX;
  }
  if (v <= (double)INT_MIN) {
    return INT_MIN;
  }
  return (int)v;
}

#endif
