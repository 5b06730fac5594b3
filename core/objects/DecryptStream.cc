#include "DecryptStream.h"

#include <cstring>

#include "Error.h"

DecryptStream::DecryptStream(Stream *strA, CryptMethod methodA, const unsigned char *keyA,
                             int keyLenA)
    : FilterStream(strA), method(methodA), keyLen(keyLenA), nextLen(0),
      atEnd(gTrue), reported(gFalse) {
  // The caller gives a key of the method's length; the bounds keep the
  // copy within key[] whatever it gives.
  memset(key, 0, sizeof(key));
  keyLen = keyLen < 1 ? 1 : keyLen > 32 ? 32 : keyLen;
  memcpy(key, keyA, keyLen);
  if (method == cryptAES128 || method == cryptAES256) {
    aes.reset(new AES(key, keyLen));
  }
}

DecryptStream::~DecryptStream() {
  // The key does not outlive the stream in memory.
  memset(key, 0, sizeof(key));
}

void DecryptStream::reset() {
  str->reset();
  bufPtr = bufEnd = buf;
  atEnd = gFalse;
  if (method == cryptRC4) {
    rc4.reset(new RC4(key, keyLen));
    return;
  }
  int n = str->read(iv, 16);
  // An empty stream stays empty: there is nothing to decrypt.
  if (n < 16) {
    if (n > 0) {
      report("shorter than its initialization vector");
    }
    atEnd = gTrue;
    return;
  }
  nextLen = str->read(next, 16);
  if (nextLen == 0) {
    report("no data after its initialization vector");
    atEnd = gTrue;
  }
}

GBool DecryptStream::decryptMore() {
  if (atEnd) {
    return gFalse;
  }
  return method == cryptRC4 ? refillRC4() : refillAES();
}

GBool DecryptStream::refillRC4() {
  int n = str->read(buf, (int)sizeof(buf));
  rc4->process(buf, buf, n);
  bufPtr = buf;
  bufEnd = buf + n;
  if (n == 0) {
    atEnd = gTrue;
  }
  return n > 0;
}

// Decrypts the whole blocks that fit the buffer. The block after them is
// read first, to know whether the last one, which carries the padding, is
// among them. A tail of fewer than 16 bytes cannot be decrypted: the data
// ends with the whole blocks before it, padding kept.
GBool DecryptStream::refillAES() {
  unsigned char *p = buf;
  while (p + 16 <= buf + sizeof(buf) && nextLen == 16) {
    unsigned char cur[16];
    memcpy(cur, next, 16);
    nextLen = str->read(next, 16);
    aes->decryptCBC(iv, cur, p, 1);
    p += 16;
    if (nextLen == 0) {
      int pad = AES::paddingLength(p - 16);
      if (pad < 0) {
        report("bad padding");
      } else {
        p -= pad;
      }
    } else if (nextLen < 16) {
      report("length not a multiple of 16 bytes");
    }
  }
  if (nextLen < 16) {
    atEnd = gTrue;
  }
  bufPtr = buf;
  bufEnd = p;
  return p > buf;
}

void DecryptStream::report(const char *what) {
  if (!reported) {
    reported = gTrue;
    error(getPos(), "Bad encrypted stream: %s", what);
  }
}
