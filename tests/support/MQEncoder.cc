/*
 * Codes bits with an adaptive arithmetic coder and drives it over a bitmap to make generic region
 * data. encode narrows the interval a above the base c, and renorm doubles both until a is back at
 * 0x8000 or more, calling byteOut whenever ct runs out. One encoder and one context table serve
 * the whole region, so pixels must be coded in the decoder's order. finish comes last, once.
 */
#include "support/MQEncoder.h"

namespace {

// One probability state: the less probable symbol's share of the interval, the next state after a
// more or less probable symbol, and whether the latter swaps the two.
struct Qe {
  unsigned qe;
  int nmps, nlps, sw;
};
// T.88 Table E.1.
const Qe qeTab[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
    {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
    {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
    {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
    {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
    {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
    {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
    {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
    {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
    {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0}};

}  // namespace

// The extra first byte gives byteOut a previous byte to inspect from the start; finish leaves it
// out.
MQEncoder::MQEncoder() : a(0x8000), c(0), ct(12), out(1, 0) {}

void MQEncoder::encode(unsigned char &cx, int bit) {
  int i = cx >> 1, mps = cx & 1;
  const Qe &e = qeTab[i];
  a -= e.qe;
  if (bit == mps) {
    if (!(a & 0x8000)) {
      // The more probable symbol takes the larger part. From a = 0x8000 in state 0, a becomes
      // 0x29ff, less than 0x5601, so a is set to 0x5601 and c stays.
      if (a < e.qe) {
        a = e.qe;
      } else {
        c += e.qe;
      }
      i = e.nmps;
      renorm();
    } else {
      c += e.qe;
    }
  } else {
    if (a < e.qe) {
      c += e.qe;
    } else {
      a = e.qe;
    }
    if (e.sw) {
      mps = 1 - mps;
    }
    i = e.nlps;
    renorm();
  }
  cx = (unsigned char)(i << 1 | mps);
}

void MQEncoder::renorm() {
  do {
    a <<= 1;
    c <<= 1;
    if (--ct == 0) {
      byteOut();
    }
  } while (!(a & 0x8000));
}

void MQEncoder::byteOut() {
  // b refers into out and is invalid after a push_back, so it is used only before one.
  unsigned char &b = out.back();
  // After 0xff the next byte takes seven new bits, its top bit left for a carry.
  if (b == 0xff) {
    out.push_back((unsigned char)(c >> 20));
    c &= 0xfffff;
    ct = 7;
  } else if (c < 0x8000000) {
    out.push_back((unsigned char)(c >> 19));
    c &= 0x7ffff;
    ct = 8;
  } else {
    // Bit 27 of c is a carry into the previous byte. That byte is not 0xff here, so the increment
    // cannot wrap.
    ++b;
    if (b == 0xff) {
      c &= 0x7ffffff;
      out.push_back((unsigned char)(c >> 20));
      c &= 0xfffff;
      ct = 7;
    } else {
      out.push_back((unsigned char)(c >> 19));
      c &= 0x7ffff;
      ct = 8;
    }
  }
}

std::string MQEncoder::finish() {
  // Picks a value inside the interval that ends in as many one bits as possible, stepping back
  // 0x8000 if it reaches the top.
  unsigned tempc = c + a;
  c |= 0xffff;
  if (c >= tempc) {
    c -= 0x8000;
  }
  c <<= ct;
  byteOut();
  c <<= ct;
  byteOut();
  // A final 0xff already serves as the marker's first byte.
  if (out.back() != 0xff) {
    out.push_back(0xff);
  }
  out.push_back(0xac);
  return std::string(out.begin() + 1, out.end());
}

namespace {

int pixel(const TestBitmap &bm, int x, int y) {
  if (y < 0 || y >= (int)bm.size() || x < 0 || x >= (int)bm[y].size()) {
    return 0;
  }
  return bm[y][x] == '1';
}

struct Pt {
  int x, y;
};

}  // namespace

std::string encodeGenericRegion(const TestBitmap &bm, int tmpl, bool tpgdon,
                                const std::vector<int> &at) {
  // Each template as a list of (x, y) offsets, most significant bit first;
  // an entry with y == 1 is adaptive pixel number x.
  static const std::vector<std::vector<Pt>> layouts = {
      {{3, 1}, {-1, -2}, {0, -2}, {1, -2}, {2, 1}, {1, 1}, {-2, -1}, {-1, -1}, {0, -1},
       {1, -1}, {2, -1}, {0, 1}, {-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}},
      {{-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1},
       {0, 1}, {-3, 0}, {-2, 0}, {-1, 0}},
      {{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {0, 1}, {-2, 0},
       {-1, 0}},
      {{-3, -1}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {0, 1}, {-4, 0}, {-3, 0}, {-2, 0},
       {-1, 0}}};
  static const unsigned ltpContexts[4] = {0x9b25, 0x0795, 0x00e5, 0x0195};
  std::vector<unsigned char> cx(1 << 16, 0);
  MQEncoder enc;
  int h = (int)bm.size();
  int w = h ? (int)bm[0].size() : 0;
  int ltp = 0;
  for (int y = 0; y < h; ++y) {
    if (tpgdon) {
      bool same = y > 0 ? bm[y] == bm[y - 1] : bm[y].find('1') == std::string::npos;
      // sltp codes a change of ltp, not ltp itself: rows that are same, same, different give 1, 0,
      // 1. The first row is compared with a blank one.
      int sltp = same != (ltp == 1);
      enc.encode(cx[ltpContexts[tmpl]], sltp);
      ltp ^= sltp;
      if (ltp) {
        continue;
      }
    }
    for (int x = 0; x < w; ++x) {
      unsigned ctx = 0;
      for (const Pt &p : layouts[tmpl]) {
        // Entry {3, 1} reads its offset from at[6] and at[7].
        int v = p.y == 1 ? pixel(bm, x + at[2 * p.x], y + at[2 * p.x + 1])
                         : pixel(bm, x + p.x, y + p.y);
        ctx = ctx << 1 | (unsigned)v;
      }
      enc.encode(cx[ctx], pixel(bm, x, y));
    }
  }
  return enc.finish();
}
