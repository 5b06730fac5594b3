#ifndef FLATESTREAM_H
#define FLATESTREAM_H

#include "Stream.h"

// One Huffman code of a deflate block. The canonical code ranges per length
// decode bit by bit, exactly as far as the bits read so far allow; a lookup
// table of flateLookupBits bits serves the common case in one step.
static const int flateLookupBits = 10;

struct FlateHuffmanTab {
  // Builds the canonical code of n code lengths (each 0-15; 0 means
  // unused). Complete, incomplete and over-subscribed sets are all
  // accepted; a code value that does not fit in its length never matches.
  // Lengths equal to those of the last build leave the table as it is.
  void build(const Guchar *lengths, int n);
  // Decodes the code at the start of bits (the next bit is the least
  // significant one), of which avail are valid and the rest zero: returns
  // the symbol of the shortest matching code and sets *len to its length,
  // or returns -1 when none of up to min(avail, 15) bits matches.
  int decode(Guint bits, int avail, int *len) const;
  // The entry for codes longer than flateLookupBits: (symbol << 4) | length
  // of the shortest code of up to 15 bits matching bits (all 15 valid), or 0.
  int decodeLong(Guint bits) const;

  int count[16];     // symbols per code length
  int firstCode[16]; // canonical code of each length's first symbol
  int start[17];     // index in values of each length's first symbol
  Gushort values[288]; // symbols sorted by code length, then by symbol
  // Indexed by the next flateLookupBits bits: (symbol << 4) | length of the
  // shortest code of at most flateLookupBits bits that matches them, or 0.
  Gushort lookup[1 << flateLookupBits];
  // The lengths of the last build (builtN of them; -1: none yet).
  int builtN = -1;
  Guchar builtLengths[288];
};

struct FlateFastState;
class ErrorHold;

// The FlateDecode filter: zlib-wrapped deflate data (RFC 1950, RFC 1951).
// Owns its source (a Predictor in the DecodeParms is a stage of its own
// over it, PredictorStream). Over a FileStream, or over decoders
// that read a FileStream, it decodes ahead into its window, while getPos()
// and every message (its own and its source's) answer exactly as a decoder
// that decodes one symbol at a time, when the previous output is used up,
// would; over anything else (an inline image's SubStream) it is such a
// decoder.
class FlateStream : public FilterStream {
public:
  // Takes ownership of str.
  explicit FlateStream(Stream *str);
  // Takes ownership of str. A predictor other than 1 makes this stream the
  // front of a PredictorStream (with the other three numbers) over a
  // FlateStream of its own: it hands out the predicted bytes, and
  // getRawChar() those before prediction. The filter chain builds the
  // stage itself and uses the one-argument form.
  FlateStream(Stream *str, int predictor, int columns, int colors, int bits);
  ~FlateStream() override;
  FilterKind getKind() override { return filterFlate; }
  void reset() override;
  int getRawChar() override { return front ? str->getRawChar() : getChar(); }
  int getPos() override;
  GString *getPSFilter(const char *) override { return nullptr; }
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gTrue); }

protected:
  int refill(GBool advance) override;

private:
  GBool decodeMore();
  void readSome();
  GBool startBlock();
  void loadFixedCodes();
  GBool readDynamicCodes();
  void readStored();
  void decodeSymbol();
  template <bool countOnly> void decodeFast(FlateFastState *st, int limit);
  int getHuffmanCodeWord(const FlateHuffmanTab *tab);
  int getCodeWord(int bits);
  int getSrcByte();
  int readSrc(Guchar *dst, int n);
  void fillInput();
  long long bytewiseInputUsed();
  GBool hasHeld() const;
  void releaseDue();
  void setOutEnd();

  // The window: flateHistory bytes of history (zero before the data starts)
  // followed by the area that decoding fills. The stream's buffer is the
  // window's decoded bytes: bufPtr is the next byte to hand out, window +
  // wr the next to write. bufEnd is window + wr without held messages;
  // otherwise it is window, so that getChar() and lookChar() always go
  // through refill(), letting out the messages that are due. lookPtr
  // tells getPos() whether the next byte has been looked at.
  Guchar *window;
  int wr;

  // The front of a predictor stage (str is the PredictorStream, which does
  // the work): every call is passed on, and the buffer stays empty.
  GBool front;

  // The bit buffer: bitCount bits, the next one least significant.
  unsigned long long bitBuf;
  int bitCount;

  // Source input. Straight from a FileStream, bytes are read ahead into
  // inBuf and the position is worked out from what has been used. From a
  // decoder over a FileStream they are read ahead too: inPos logs the
  // source's position after each byte, and hold keeps the source's messages
  // until the bytes that raised them are used. From any other source every
  // byte is taken only when decoding needs it, and the output is decoded
  // one symbol at a time.
  FileStream *fileStr;   // str when it is a FileStream, else null
  GBool decoderSource;   // str is a decoder over a FileStream
  GBool ahead;           // fileStr || decoderSource
  int *inPos;            // decoderSource: str->getPos() after inBuf[i]
  int posBase;           // decoderSource: str->getPos() after the byte before inBuf[0]
  ErrorHold *hold;       // decoderSource: the source's messages not yet let out
  int posEOF;            // decoderSource: str->getPos() after the read that found the end
  GBool eofUsed;         // decoderSource: decoding has asked for a byte past the end
  Guchar *inBuf;
  int inIdx;
  int inLen;
  long long inBase;      // source bytes used before inBuf[0]
  int pos0;              // str->getPos() just after reset
  GBool srcEOF;

  // The current block.
  FlateHuffmanTab litCodeTab;
  FlateHuffmanTab distCodeTab;
  FlateHuffmanTab codeLenCodeTab;
  GBool fixedLoaded;     // litCodeTab and distCodeTab hold the fixed codes
  GBool compressedBlock;
  int storedLeft;
  GBool endOfBlock;
  GBool noMoreBlocks;

  // The last run of symbols decoded ahead: where it started (window index,
  // bit state) and a replay cursor that finds, for getPos(), how much input
  // one-symbol-at-a-time decoding would have used.
  GBool batchActive;
  int batchOut;
  unsigned long long batchBits;
  int batchBitCount;
  int batchInIdx;
  int replayFrom;        // output span [replayFrom, replayTo) of the cursor's
  int replayTo;          //   last symbol; replayTo <= replayFrom: no cursor
  unsigned long long replayBits;
  int replayBitCount;
  int replayInIdx;
};

#endif
