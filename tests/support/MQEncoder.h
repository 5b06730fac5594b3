// MQEncoder: the arithmetic coder of JBIG2 (the encoder of T.88 Annex E),
// for decoder tests. Contexts are bytes holding (state index << 1) | MPS,
// as the decoder keeps them. encodeGenericRegion writes a bitmap as JBIG2
// generic region data, the contexts computed pixel by pixel from the
// templates' pixel lists (independently of the decoder's sliding windows).
#ifndef TESTS_SUPPORT_MQENCODER_H
#define TESTS_SUPPORT_MQENCODER_H

#include <string>
#include <vector>

class MQEncoder {
public:
  MQEncoder();
  void encode(unsigned char &cx, int bit);
  // Ends the data, 0xFF 0xAC marker included, and returns it.
  std::string finish();

private:
  void renorm();
  void byteOut();
  unsigned a, c;
  int ct;
  std::vector<unsigned char> out;  // out[0] is the byte before the data
};

// A bilevel test image: rows of '0'/'1' pixels, 1 = black.
typedef std::vector<std::string> TestBitmap;

// Generic region data for bitmap with template tmpl (0-3), typical
// prediction when tpgdon, and the adaptive pixels at (x, y) pairs at (4
// pairs for template 0, 1 otherwise).
std::string encodeGenericRegion(const TestBitmap &bitmap, int tmpl, bool tpgdon,
                                const std::vector<int> &at);

#endif
