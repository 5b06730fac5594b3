#ifndef DCTSTREAM_H
#define DCTSTREAM_H

#include "Stream.h"

// Codes of up to this many bits are found with one table look-up; longer
// codes go on bit by bit from there.
static const int dctLookupBits = 10;

// One Huffman table: the canonical code ranges of each code length (index
// 1-16) and the symbols in code order.
struct DCTHuffTable {
  Guchar firstSym[17];   // index into sym of the first symbol of each length
  Gushort firstCode[17]; // first canonical code of each length
  Gushort numCodes[17];  // number of codes of each length
  Guchar sym[256];
  // Indexed by the next dctLookupBits bits: (length << 8) | symbol of the
  // code of at most dctLookupBits bits that bit-by-bit decoding finds in
  // them, or 0 when it needs more bits.
  Gushort lookup[1 << dctLookupBits];
};

// One component of the frame.
struct DCTComponentInfo {
  int id;
  int inScan;             // named in the scan header
  int hSample, vSample;   // sampling factors (divided by the frame's smallest)
  int quantTable;         // 0-3
  int dcHuffTable, acHuffTable; // 0-3
  int prevDC;             // DC predictor
};

// The DCTDecode filter: baseline, extended sequential and progressive JPEG
// data (Huffman-coded, 8-bit samples), delivered as rows of pixels with
// numComps interleaved bytes each. Sequential data in one interleaved scan
// is decoded one row of MCUs at a time; data in several scans (progressive,
// or one scan per component) is first decoded into the coefficients of the
// whole image. Owns its source stream.
class DCTStream : public FilterStream {
public:
  // Takes ownership of str.
  explicit DCTStream(Stream *str);
  ~DCTStream() override;
  FilterKind getKind() override { return filterDCT; }
  // Resets the source and reads the header up to the start of the scan; a
  // bad header leaves the stream empty.
  void reset() override;
  // The source's filter text and this filter's; null when the source has none.
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gTrue); }
  // The stream that feeds the decoder: the undecoded JPEG data.
  Stream *getRawStream() { return str; }

protected:
  // The rows are the stream's buffer, up to the image's last byte, which
  // refill() hands out (after the trailer check).
  int refill(GBool advance) override { return advance ? getCharSlow() : lookCharSlow(); }

private:
  int getCharSlow();
  int lookCharSlow();
  GBool fillLine();
  template <int nComps, int hRep>
  void convertLine(Guchar *p);
  void freeBuffers();

  // Header
  GBool readHeader();
  GBool readFrameInfo();
  GBool readHuffmanTables();
  GBool readQuantTables();
  GBool readRestartInterval();
  GBool readAdobeMarker();
  GBool readScanInfo();
  GBool finishHeader();
  int readMarker();
  int read16();

  // Entropy-coded data
  void restart();
  GBool readMCURow();
  void placeBlock(int cc, int *coefs, int rowMask, GBool big, int x1, int x2, int y2,
                  Guchar *block);

  // Images in several scans
  GBool setUpFrame();
  GBool allocCoefs();
  void decodeScans();
  GBool checkScan();
  GBool decodeScan();
  GBool decodeBlock(DCTComponentInfo *ci, short *blk);
  GBool decodeDCFirst(DCTComponentInfo *ci, short *blk);
  GBool decodeDCRefine(short *blk);
  GBool decodeACFirst(DCTComponentInfo *ci, short *blk);
  GBool decodeACRefine(DCTComponentInfo *ci, short *blk);
  GBool readBits(int n, int *bits);
  GBool outputMCURow();
  void colorConvertMCU(int x1);
  GBool readDataUnit(DCTComponentInfo *ci, int *coefs, int *rowMask, GBool *big);
  int readHuffSym(const DCTHuffTable *table);
  GBool readAmp(int n, int *amp);
  void fillBits();
  GBool bitsFailed();
  int dataMarker();
  int dataPos();

  int width, height;
  int mcuWidth, mcuHeight;
  DCTComponentInfo comps[4];
  int numComps;
  int colorXform;
  GBool gotAdobeMarker;
  int restartInterval;
  Gushort quantTables[4][64]; // natural (row-major) order
  int numQuantTables;
  DCTHuffTable dcHuffTables[4];
  DCTHuffTable acHuffTables[4];
  // For each AC table, indexed like its lookup: what the next
  // dctLookupBits bits hold when they hold a whole coefficient (code and
  // amplitude bits, amplitude -128 ... 127): amplitude * 256 + (run << 4) +
  // the length of both; an end-of-block code: its length; else 0.
  short acFast[4][1 << dctLookupBits];
  int numDCHuffTables, numACHuffTables;
  // Tables that a segment has defined since the last reset: bit n for
  // table n.
  int quantDefined, dcDefined, acDefined;
  int bufWidth;               // width raised to a whole number of MCUs
  Guchar *rowBuf[4][32];      // one MCU row: mcuHeight rows of bufWidth bytes
  Guchar *compBuf[4];         // the storage behind each component's rows
  // Every component's blocks tile its MCU exactly; otherwise samples that
  // fall outside the row buffer are dropped and colours are converted in
  // the buffer MCU by MCU.
  GBool regularMCU;
  // In a regular colour-converted frame whose components 0 (and 3) are
  // not subsampled and whose components 1 and 2 are subsampled alike, by 1
  // or 2 each way, components 1 and 2 are kept at their own resolution
  // (chromaH x chromaV pixels per sample) and replicated as each row is
  // delivered.
  GBool packedChroma;
  int chromaH, chromaV;
  // Each component's replication of its samples across and down (the MCU
  // size over its blocks' extent, divided by 8).
  int hRep[4], vRep[4];
  int y, dy;                  // next image row to deliver; its row in the MCU row
  int restartCtr;
  int restartMarker;

  // Frames whose samples come in several scans. The current scan: its
  // components in order, spectral selection ss ... se and successive
  // approximation ah, al.
  GBool progressive;          // SOF2
  GBool multiScan;            // coefficients of the whole image are kept
  GBool scansDone;
  GBool eoiSeen;              // the scans ended with EOI
  int scanComps[4];
  int numScanComps;
  int ss, se, ah, al;
  int eobrun;                 // blocks left in an end-of-band run
  int numScans;
  // Per component: blocks of one MCU across and down, and the coefficients
  // of every block of the image (quantised, natural order, 64 per block),
  // blocksAcross x blocksDown blocks row by row.
  int mcuBlocksX[4], mcuBlocksY[4];
  int blocksAcross[4], blocksDown[4];
  short *coefBuf[4];
  int mcusAcross, mcusDown;
  int mcuRow;                 // next MCU row to deliver

  // Bits read ahead from the source: bitCnt valid bits, the next one in
  // bit 63. Reading ahead stops at a marker, at a 0xFF byte not followed by
  // 0x00, or at the end of the data (stop, below); the source is then just
  // past what stopped it, as a decoder that takes one bit at a time would
  // leave it when it needs the bits behind.
  unsigned long long bitBuf;
  int bitCnt;
  int stop;                   // 0: more data; dataStop* otherwise
  int stopMarker;             // the marker code that stopped the reading
  // Source bytes taken by the bit reader, and after each of the last 16
  // data bytes read ahead, the count at that byte's end (for the position
  // of a message).
  int rawCount;
  int rawAfter[16];
  int fetched;

  // One delivered row of interleaved (and colour-converted) samples.
  Guchar *lineBuf;
  Guchar *lineEnd;            // the end of the row; bufEnd stops before the
                              //   image's last byte (trailer check)
};

#endif
