// DecryptStream: the data of one stream object of an encrypted document,
// decrypted with the object's key: RC4, or AES-128 / AES-256 in CBC mode
// with the 16-byte initialization vector in front and the padding of the
// last block removed. It sits at the head of the stream's chain, below the
// decoders of its Filter entry. Owns its source stream.
#ifndef DECRYPTSTREAM_H
#define DECRYPTSTREAM_H

#include <memory>

#include "AES.h"
#include "RC4.h"
#include "Stream.h"

// How strings and streams of an encrypted document are encrypted.
enum CryptMethod { cryptNone, cryptRC4, cryptAES128, cryptAES256 };

class DecryptStream : public FilterStream {
public:
  // Takes ownership of strA. method: cryptRC4 (key of 1 to 16 bytes),
  // cryptAES128 (16 bytes) or cryptAES256 (32 bytes).
  DecryptStream(Stream *strA, CryptMethod methodA, const unsigned char *keyA, int keyLenA);
  ~DecryptStream() override;
  // A filter that is none of the standard decoders.
  FilterKind getKind() override { return filterOther; }
  void reset() override;
  // Encrypted data has no PostScript form.
  GString *getPSFilter(const char *) override { return nullptr; }
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gTrue); }

protected:
  // Decrypts the next piece into buf, the stream's buffer.
  int refill(GBool advance) override {
    if (!decryptMore()) {
      return EOF;
    }
    return advance ? *bufPtr++ : *bufPtr;
  }

private:
  GBool decryptMore();
  GBool refillRC4();
  GBool refillAES();
  // Reports "Bad encrypted stream: <what>", the first time only.
  void report(const char *what);

  CryptMethod method;
  unsigned char key[32];
  int keyLen;
  std::unique_ptr<RC4> rc4;  // made afresh at every reset
  std::unique_ptr<AES> aes;
  unsigned char iv[16];
  unsigned char next[16];  // the cipher block after the ones decrypted
  int nextLen;             // bytes in next: 16, or fewer at the end of the data
  unsigned char buf[256];
  GBool atEnd;
  GBool reported;  // a problem was reported: once per stream
};

#endif
