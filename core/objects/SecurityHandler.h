// SecurityHandler: the standard security handler (/Filter /Standard) of
// encrypted documents, revisions 2 to 6, opened with the empty user
// password: RC4 of 40 to 128 bits, AES-128 and AES-256 through crypt
// filters. It derives the file key from the encryption dictionary and the
// file identifier, and decrypts the strings and streams of each object
// with that object's key. Permissions (/P) do not stop reading.
#ifndef SECURITYHANDLER_H
#define SECURITYHANDLER_H

#include "DecryptStream.h"
#include "Object.h"

class GString;

class SecurityHandler {
public:
  // The handler for the encryption dictionary encryptDict (fetched) and the
  // first string of the trailer's ID (fileID, may be null), once the empty
  // user password opens it. Otherwise null, after reporting "PDF file is
  // encrypted and cannot be displayed" and one line with the reason (a user
  // password is needed, the handler or revision is not supported, or the
  // dictionary is damaged). The caller deletes the handler.
  static SecurityHandler *make(Object *encryptDict, GString *fileID);
  ~SecurityHandler();
  SecurityHandler(const SecurityHandler &) = delete;
  SecurityHandler &operator=(const SecurityHandler &) = delete;

  // Decrypts s, a string of object num gen, in place.
  void decryptString(GString *s, int num, int gen);
  // The data of stream object num gen (dictionary dict, may be null): str
  // with a DecryptStream over it, or str itself for streams that are not
  // encrypted (cross-reference streams, metadata left in the clear, the
  // Identity crypt filter). The result owns str.
  Stream *decryptStream(Stream *str, Dict *dict, int num, int gen);

  int getRevision() const { return revision; }
  CryptMethod getStreamMethod() const { return stmMethod; }
  CryptMethod getStringMethod() const { return strMethod; }

private:
  SecurityHandler() = default;
  // The key of object num gen for method into out; returns its length.
  int objectKey(CryptMethod method, int num, int gen, unsigned char *out);

  int revision = 0;
  unsigned char fileKey[32] = {};
  int fileKeyLen = 0;
  CryptMethod stmMethod = cryptNone;
  CryptMethod strMethod = cryptNone;
  CryptMethod effMethod = cryptNone;  // embedded files
  GBool encryptMetadata = gTrue;
};

#endif
