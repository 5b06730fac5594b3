/*
 * Decodes predicted data one row per turn, keeping the last decoded row in prev for the next. From
 * predictor 10 on, a tag byte ahead of each row picks its method; with predictor 2 the row is read
 * unchanged and its samples are then summed from left to right.
 */
#include "support/PredictorModel.h"

#include <cstdlib>

#include "support/MemStream.h"

std::vector<std::pair<int, int>> predictBytewise(const std::string &raw, int predictor, int width,
                                                 int comps, int bits) {
  MemStream src(raw);
  src.reset();
  const int pix = (comps * bits + 7) / 8;
  const int len = (width * comps * bits + 7) / 8;
  // The pix bytes ahead of each row stay zero, so the first pixel finds zero neighbours on its
  // left without a special case.
  std::vector<int> prev(pix + len + 2, 0), cur(pix + len + 2, 0);
  std::vector<std::pair<int, int>> out;
  for (;;) {
    int method = 0;
    int first = -2;
    if (predictor >= 10) {
      int tag = src.getChar();
      if (tag == EOF) {
        break;
      }
      method = tag <= 4 ? tag : 0;
    } else if ((first = src.getChar()) == EOF) {
      break;
    }
    std::swap(prev, cur);
    for (int i = pix; i < pix + len; ++i) {
      int c = first >= 0 ? first : src.getChar();
      first = -2;
      if (c == EOF) {
        // When the input ends inside a row, the rest repeats the row above, and the row is still
        // output.
        for (; i < pix + len; ++i) {
          cur[i] = prev[i];
        }
        break;
      }
      int a = cur[i - pix], b = prev[i], d = prev[i - pix];
      int p = a + b - d, pa = abs(p - a), pb = abs(p - b), pc = abs(p - d);
      int predicted[5] = {0, a, b, (a + b) >> 1, (pa <= pb && pa <= pc) ? a : (pb <= pc) ? b : d};
      cur[i] = (c + predicted[method]) & 0xff;
    }
    if (predictor == 2) {
      // Samples one by one, each plus its decoded left neighbour.
      const int mask = (1 << bits) - 1;
      auto sample = [&](long long k) {
        int v = 0;
        for (int j = 0; j < bits; ++j) {
          long long bit = k * bits + j;
          v = (v << 1) | ((cur[pix + bit / 8] >> (7 - bit % 8)) & 1);
        }
        return v;
      };
      // The sums build up in place: with 4 bits and one component, bytes 0x12 0x34 (samples 1 2 3
      // 4) become 0x13 0x6A (1 3 6 10).
      for (long long k = comps; k < (long long)width * comps; ++k) {
        int v = (sample(k) + sample(k - comps)) & mask;
        for (int j = 0; j < bits; ++j) {
          long long bit = k * bits + j;
          int &byte = cur[pix + bit / 8];
          int m = 1 << (7 - bit % 8);
          byte = ((v >> (bits - 1 - j)) & 1) ? (byte | m) : (byte & ~m);
        }
      }
    }
    for (int i = pix; i < pix + len; ++i) {
      out.push_back({cur[i], src.getPos()});
    }
  }
  return out;
}
