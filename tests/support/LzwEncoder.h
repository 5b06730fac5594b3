// LzwEncoder: writes PDF LZW data (LZWDecode) for decoder tests: codes of 9
// to 12 bits, most significant bit first, clear code 256, end code 257,
// first free code 258, with EarlyChange 1 (codes widen one code early) or 0.
// The code width follows the decoder's table, which lags the encoder's by
// one entry.
#ifndef TESTS_SUPPORT_LZWENCODER_H
#define TESTS_SUPPORT_LZWENCODER_H

#include <cstddef>
#include <string>
#include <vector>

struct LzwOptions {
  int earlyChange = 1;
  // Clear codes written before the first code.
  int leadingClears = 1;
  // Offsets into the data before which a clear code is written (the table
  // starts afresh there).
  std::vector<size_t> clearBefore;
  // When the table is full (codes 258 to 4095 in use): true writes a clear
  // code; false writes none and starts the table afresh where the decoder's
  // table-full rule takes one for granted (after the code that makes the
  // decoder's next code exceed 4097 - earlyChange).
  bool clearWhenFull = true;
  // Whether the end code is written.
  bool endCode = true;
};

std::string lzwEncode(const std::string &data, const LzwOptions &options = LzwOptions());

// Packs raw codes of the given widths, most significant bit first; the last
// byte is padded with zero bits. For hand-made code sequences.
std::string packCodes(const std::vector<std::pair<int, int>> &codesAndWidths);

#endif
