// Hex text to bytes and back, for test vectors written as published.
#ifndef TESTS_SUPPORT_HEX_H
#define TESTS_SUPPORT_HEX_H

#include <cstddef>
#include <string>

// "00ff" -> "\x00\xff"; blanks between digits are skipped.
inline std::string fromHex(const std::string &hex) {
  std::string out;
  // hi is the high digit waiting for its partner, -1 when there is none. "4 1" sets hi to 4, then
  // stores 4 * 16 + 1 = 65, "A". An unpaired last digit is dropped.
  int hi = -1;
  for (char ch : hex) {
    int v = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
          : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
    if (v < 0) {
      continue;
    }
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back((char)(hi * 16 + v));
      hi = -1;
    }
  }
  return out;
}

inline std::string toHex(const unsigned char *p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    // High half first: 0xaf gives digits[10] and digits[15], "af".
    out.push_back(digits[p[i] >> 4]);
    out.push_back(digits[p[i] & 15]);
  }
  return out;
}

inline std::string toHex(const std::string &s) {
  return toHex(reinterpret_cast<const unsigned char *>(s.data()), s.size());
}

// The pointer leads into s itself, so it holds only while s lives unchanged.
inline const unsigned char *bytesOf(const std::string &s) {
  return reinterpret_cast<const unsigned char *>(s.data());
}

#endif
