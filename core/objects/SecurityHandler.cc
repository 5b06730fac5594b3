#include "SecurityHandler.h"

#include <cstring>
#include <string>

#include "Dict.h"
#include "Error.h"
#include "GString.h"
#include "MD5.h"
#include "SHA2.h"
#include "Stream.h"

// The padding that the standard security handler appends to a password of
// fewer than 32 bytes; the empty password is all of it.
static const unsigned char passwordPadding[32] = {
    0x28, 0xbf, 0x4e, 0x5e, 0x4e, 0x75, 0x8a, 0x41, 0x64, 0x00, 0x4e, 0x56, 0xff, 0xfa, 0x01, 0x08,
    0x2e, 0x2e, 0x00, 0xb6, 0xd0, 0x68, 0x3e, 0x80, 0x2f, 0x0c, 0xa9, 0xfe, 0x64, 0x53, 0x69, 0x7a,
};

static const char *refusedMsg = "PDF file is encrypted and cannot be displayed";

static void refuseDamaged(const char *what) {
  error(-1, "%s", refusedMsg);
  error(-1, "* its encryption dictionary is damaged: %s", what);
}

static void refuseUnsupported(const char *filter, int revision) {
  error(-1, "%s", refusedMsg);
  error(-1, "* its security handler ('%s', revision %d) is not supported", filter, revision);
}

namespace {

// The entries of the encryption dictionary that the key derivation uses.
struct EncryptEntries {
  int revision = 0, version = 0;
  std::string o, u, ue;
  unsigned int p = 0;
  int keyLen = 0;  // bytes of the file key
  GBool encryptMetadata = gTrue;
  CryptMethod stm = cryptNone, str = cryptNone, eff = cryptNone;
};

// The string entry key of dict, at least minLen bytes (longer ones are cut to
// minLen, as some producers pad them); false when it is missing or shorter.
GBool getKeyString(Dict *dict, const char *key, size_t minLen, std::string *out) {
  Object obj;
  dict->lookup(key, &obj);
  GBool ok = obj.isString() && (size_t)obj.getString()->getLength() >= minLen;
  if (ok) {
    out->assign(obj.getString()->getCString(), minLen);
  }
  obj.free();
  return ok;
}

// The method of the crypt filter that entry key (/StmF, /StrF, /EFF) names,
// default defName; false (reported) when it cannot be used.
GBool cryptFilterMethod(Dict *dict, const char *key, const char *defName, int revision,
                        CryptMethod *method) {
  Object nameObj;
  dict->lookup(key, &nameObj);
  std::string name = nameObj.isName() ? nameObj.getName() : nameObj.isNull() ? defName : "";
  nameObj.free();
  char what[160];
  if (name.empty()) {
    snprintf(what, sizeof(what), "/%s is not a name", key);
    refuseDamaged(what);
    return gFalse;
  }
  if (name == "Identity") {
    *method = cryptNone;
    return gTrue;
  }
  Object cf, filter, cfm;
  dict->lookup("CF", &cf);
  if (cf.isDict()) {
    cf.dictLookup(name.c_str(), &filter);
  }
  cf.free();
  if (!filter.isDict()) {
    filter.free();
    snprintf(what, sizeof(what), "crypt filter '%.100s' is not defined", name.c_str());
    refuseDamaged(what);
    return gFalse;
  }
  filter.dictLookup("CFM", &cfm);
  filter.free();
  std::string cfmName = cfm.isName() ? cfm.getName() : cfm.isNull() ? "None" : "";
  cfm.free();
  // AES-256 goes only with the keys of revisions 5 and 6, RC4 and AES-128
  // only with those of revisions 2 to 4.
  GBool ok = gTrue;
  if (cfmName == "None") {
    *method = cryptNone;
  } else if (cfmName == "V2" && revision <= 4) {
    *method = cryptRC4;
  } else if (cfmName == "AESV2" && revision <= 4) {
    *method = cryptAES128;
  } else if (cfmName == "AESV3" && revision >= 5) {
    *method = cryptAES256;
  } else {
    ok = gFalse;
  }
  if (!ok) {
    error(-1, "%s", refusedMsg);
    error(-1, "* its crypt filter method ('%.100s') is not supported", cfmName.c_str());
  }
  return ok;
}

// Reads and checks the entries; false (reported) when the dictionary cannot
// be used.
GBool readEntries(Dict *dict, EncryptEntries *e) {
  Object obj;
  dict->lookup("Filter", &obj);
  std::string filter = obj.isName() ? obj.getName() : "";
  obj.free();
  dict->lookup("R", &obj);
  GBool hasRevision = obj.isInt();
  e->revision = hasRevision ? obj.getInt() : 0;
  obj.free();
  if (filter.empty()) {
    refuseDamaged("no /Filter name");
    return gFalse;
  }
  if (filter != "Standard") {
    refuseUnsupported(filter.c_str(), e->revision);
    return gFalse;
  }
  if (!hasRevision) {
    refuseDamaged("no /R");
    return gFalse;
  }
  dict->lookup("V", &obj);
  e->version = obj.isInt() ? obj.getInt() : 0;
  obj.free();
  int r = e->revision, v = e->version;
  // Revision 2 goes with algorithm 1, revision 3 with 1 or 2, revision 4
  // with the crypt filters of 4, revisions 5 and 6 with those of 5.
  GBool known = (r == 2 && v == 1) || (r == 3 && (v == 1 || v == 2)) || (r == 4 && v == 4) ||
                ((r == 5 || r == 6) && v == 5);
  if (!known) {
    refuseUnsupported(filter.c_str(), r);
    return gFalse;
  }

  size_t hashLen = r >= 5 ? 48 : 32;
  char what[160];
  if (!getKeyString(dict, "O", hashLen, &e->o)) {
    snprintf(what, sizeof(what), "no /O string of %d bytes", (int)hashLen);
    refuseDamaged(what);
    return gFalse;
  }
  if (!getKeyString(dict, "U", hashLen, &e->u)) {
    snprintf(what, sizeof(what), "no /U string of %d bytes", (int)hashLen);
    refuseDamaged(what);
    return gFalse;
  }
  if (r >= 5 && !getKeyString(dict, "UE", 32, &e->ue)) {
    refuseDamaged("no /UE string of 32 bytes");
    return gFalse;
  }
  dict->lookup("P", &obj);
  // Written as a signed or an unsigned 32-bit number; a number beyond the
  // int range reads as a real.
  GBool hasP = obj.isNum() && obj.getNum() >= -2147483648.0 && obj.getNum() <= 4294967295.0;
  e->p = hasP ? (unsigned int)(long long)obj.getNum() : 0;
  obj.free();
  if (!hasP && r <= 4) {
    refuseDamaged("no /P");
    return gFalse;
  }
  dict->lookup("EncryptMetadata", &obj);
  e->encryptMetadata = !obj.isBool() || obj.getBool();
  obj.free();

  if (r >= 5) {
    e->keyLen = 32;
  } else if (v == 1) {
    e->keyLen = 5;
  } else {
    dict->lookup("Length", &obj);
    GBool hasLength = obj.isInt();
    int bits = hasLength ? obj.getInt() : v == 4 ? 128 : 40;
    obj.free();
    if (bits < 40 || bits > 128 || bits % 8) {
      snprintf(what, sizeof(what), "/Length %d is not a key length", bits);
      refuseDamaged(what);
      return gFalse;
    }
    e->keyLen = bits / 8;
  }

  if (v < 4) {
    e->stm = e->str = e->eff = cryptRC4;
  } else if (!cryptFilterMethod(dict, "StmF", "Identity", r, &e->stm) ||
             !cryptFilterMethod(dict, "StrF", "Identity", r, &e->str)) {
    return gFalse;
  } else {
    Object eff;
    dict->lookup("EFF", &eff);
    GBool hasEFF = !eff.isNull();
    eff.free();
    e->eff = e->stm;
    if (hasEFF && !cryptFilterMethod(dict, "EFF", "Identity", r, &e->eff)) {
      return gFalse;
    }
  }
  if (r == 4 && e->keyLen != 16 &&
      (e->stm == cryptAES128 || e->str == cryptAES128 || e->eff == cryptAES128)) {
    snprintf(what, sizeof(what), "/Length %d is not a key length of AESV2", e->keyLen * 8);
    refuseDamaged(what);
    return gFalse;
  }
  return gTrue;
}

// Revisions 2 to 4: the file key of the empty user password, and whether the
// password opens the document (its /U answer matches).
GBool authenticateMD5(const EncryptEntries &e, const std::string &id, unsigned char *key) {
  MD5 md5;
  md5.update(passwordPadding, 32);
  md5.update((const unsigned char *)e.o.data(), 32);
  unsigned char p[4] = {(unsigned char)e.p, (unsigned char)(e.p >> 8), (unsigned char)(e.p >> 16),
                        (unsigned char)(e.p >> 24)};
  md5.update(p, 4);
  md5.update((const unsigned char *)id.data(), id.size());
  if (e.revision >= 4 && !e.encryptMetadata) {
    static const unsigned char noMetadata[4] = {0xff, 0xff, 0xff, 0xff};
    md5.update(noMetadata, 4);
  }
  unsigned char hash[16];
  md5.finish(hash);
  int n = e.keyLen;
  if (e.revision >= 3) {
    for (int i = 0; i < 50; ++i) {
      MD5::digest(hash, n, hash);
    }
  }
  memcpy(key, hash, n);

  unsigned char check[32];
  if (e.revision == 2) {
    RC4(key, n).process(passwordPadding, check, 32);
    return memcmp(check, e.u.data(), 32) == 0;
  }
  MD5 md5u;
  md5u.update(passwordPadding, 32);
  md5u.update((const unsigned char *)id.data(), id.size());
  md5u.finish(check);
  for (int i = 0; i < 20; ++i) {
    unsigned char k[16];
    for (int j = 0; j < n; ++j) {
      k[j] = key[j] ^ (unsigned char)i;
    }
    RC4(k, n).process(check, check, 16);
  }
  return memcmp(check, e.u.data(), 16) == 0;
}

// The hash of revision 6 for a password (empty here) and a salt of 8 bytes:
// SHA-256 of password and salt, then at least 64 rounds, each of which
// encrypts 64 copies of password and hash with AES-128 (key and IV from the
// hash) and hashes the result with SHA-256, -384 or -512 as the sum of its
// first 16 bytes modulo 3 says, until the last byte of the encryption is at
// most the round number - 32. Revision 5 takes SHA-256 of password and salt.
void passwordHash(int revision, const unsigned char *salt, unsigned char out[32]) {
  unsigned char k[64];
  SHA2::digest(256, salt, 8, k);
  if (revision == 5) {
    memcpy(out, k, 32);
    return;
  }
  int kLen = 32;
  // The rounds end after at most 288 of them, since the last byte is at
  // most 255.
  std::string k1, e;
  for (int round = 0;; ++round) {
    size_t k1Len = (size_t)64 * kLen;
    k1.resize(k1Len);
    for (int i = 0; i < 64; ++i) {
      memcpy(&k1[(size_t)i * kLen], k, kLen);
    }
    e.resize(k1Len);
    unsigned char iv[16];
    memcpy(iv, k + 16, 16);
    AES(k, 16).encryptCBC(iv, (const unsigned char *)k1.data(), (unsigned char *)&e[0], k1Len / 16);
    int sum = 0;
    for (int i = 0; i < 16; ++i) {
      sum += (unsigned char)e[i];
    }
    static const int hashBits[3] = {256, 384, 512};
    int bits = hashBits[sum % 3];
    SHA2::digest(bits, (const unsigned char *)e.data(), e.size(), k);
    kLen = bits / 8;
    if (round >= 63 && (unsigned char)e[e.size() - 1] <= round - 31) {
      break;
    }
  }
  memcpy(out, k, 32);
}

// Revisions 5 and 6: whether the empty user password opens the document,
// and its file key (decrypted from /UE).
GBool authenticateSHA(const EncryptEntries &e, unsigned char *key) {
  const unsigned char *u = (const unsigned char *)e.u.data();
  unsigned char hash[32];
  passwordHash(e.revision, u + 32, hash);
  if (memcmp(hash, u, 32) != 0) {
    return gFalse;
  }
  passwordHash(e.revision, u + 40, hash);
  unsigned char iv[16] = {0};
  AES(hash, 32).decryptCBC(iv, (const unsigned char *)e.ue.data(), key, 2);
  return gTrue;
}

}  // namespace

SecurityHandler *SecurityHandler::make(Object *encryptDict, GString *fileID) {
  if (!encryptDict->isDict()) {
    refuseDamaged("not a dictionary");
    return nullptr;
  }
  EncryptEntries e;
  if (!readEntries(encryptDict->getDict(), &e)) {
    return nullptr;
  }
  std::string id = fileID ? std::string(fileID->getCString(), fileID->getLength()) : std::string();
  unsigned char key[32];
  GBool opened = e.revision >= 5 ? authenticateSHA(e, key) : authenticateMD5(e, id, key);
  if (!opened) {
    memset(key, 0, sizeof(key));
    error(-1, "%s", refusedMsg);
    error(-1, "* a user password is needed to read it");
    return nullptr;
  }
  SecurityHandler *h = new SecurityHandler();
  h->revision = e.revision;
  memcpy(h->fileKey, key, e.keyLen);
  memset(key, 0, sizeof(key));
  h->fileKeyLen = e.keyLen;
  h->stmMethod = e.stm;
  h->strMethod = e.str;
  h->effMethod = e.eff;
  // /EncryptMetadata belongs to the crypt filters of revisions 4 and later.
  h->encryptMetadata = e.revision < 4 || e.encryptMetadata;
  return h;
}

SecurityHandler::~SecurityHandler() { memset(fileKey, 0, sizeof(fileKey)); }

// Revisions 5 and 6 use the file key itself; the others hash it with the
// object number and generation (and "sAlT" for AES) and take n + 5 bytes of
// the hash, at most 16.
int SecurityHandler::objectKey(CryptMethod method, int num, int gen, unsigned char *out) {
  if (revision >= 5) {
    memcpy(out, fileKey, fileKeyLen);
    return fileKeyLen;
  }
  MD5 md5;
  md5.update(fileKey, fileKeyLen);
  unsigned char ref[5] = {(unsigned char)num, (unsigned char)(num >> 8), (unsigned char)(num >> 16),
                          (unsigned char)gen, (unsigned char)(gen >> 8)};
  md5.update(ref, 5);
  if (method == cryptAES128) {
    static const unsigned char salt[4] = {'s', 'A', 'l', 'T'};
    md5.update(salt, 4);
  }
  unsigned char hash[16];
  md5.finish(hash);
  int n = fileKeyLen + 5 > 16 ? 16 : fileKeyLen + 5;
  memcpy(out, hash, n);
  return n;
}

void SecurityHandler::decryptString(GString *s, int num, int gen) {
  if (strMethod == cryptNone || s->getLength() == 0) {
    return;
  }
  unsigned char key[32];
  int keyLen = objectKey(strMethod, num, gen, key);
  unsigned char *data = (unsigned char *)s->getCString();
  int len = s->getLength();
  if (strMethod == cryptRC4) {
    RC4(key, keyLen).process(data, data, len);
    memset(key, 0, sizeof(key));
    return;
  }
  // AES: the IV, then whole blocks, the last one padded. What does not
  // decrypt is dropped; the data that does is kept.
  const char *problem = nullptr;
  int plainLen = 0;
  if (len < 16) {
    problem = "shorter than its initialization vector";
  } else {
    int blocks = (len - 16) / 16;
    if (blocks == 0) {
      problem = "no data after its initialization vector";
    } else if ((len - 16) % 16) {
      problem = "length not a multiple of 16 bytes";
    }
    unsigned char iv[16];
    memcpy(iv, data, 16);
    AES aes(key, keyLen);
    aes.decryptCBC(iv, data + 16, data, blocks);
    plainLen = blocks * 16;
    if (blocks > 0 && !problem) {
      int pad = AES::paddingLength(data + plainLen - 16);
      if (pad < 0) {
        problem = "bad padding";
      } else {
        plainLen -= pad;
      }
    }
  }
  memset(key, 0, sizeof(key));
  s->del(plainLen, len - plainLen);
  if (problem) {
    error(-1, "Bad encrypted string: %s", problem);
  }
}

Stream *SecurityHandler::decryptStream(Stream *str, Dict *dict, int num, int gen) {
  CryptMethod method = stmMethod;
  if (dict) {
    if (dict->is("XRef") || (dict->is("Metadata") && !encryptMetadata)) {
      return str;
    }
    if (dict->is("EmbeddedFile")) {
      method = effMethod;
    }
  }
  if (method == cryptNone) {
    return str;
  }
  unsigned char key[32];
  int keyLen = objectKey(method, num, gen, key);
  Stream *result = new DecryptStream(str, method, key, keyLen);
  memset(key, 0, sizeof(key));
  return result;
}
