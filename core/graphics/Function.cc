// Function (declared in GfxState.h): sampled functions (FunctionType 0)
// with one input and up to four outputs, as used for the tint transforms
// of Separation and DeviceN spaces. The samples are read completely into
// memory, normalised to 0 ... 1; evaluation interpolates linearly.
#include "GfxState.h"

#include <cmath>
#include <cstring>

#include "Error.h"
#include "gmem.h"

// Reads the numbers of an array object into out[0 ... count-1]; false at
// the first element that is not a number.
static GBool readNumbers(Object *arr, int count, double *out) {
  for (int i = 0; i < count; ++i) {
    Object obj;
    arr->arrayGet(i, &obj);
    if (!obj.isNum()) {
      obj.free();
      return gFalse;
    }
    out[i] = obj.getNum();
    obj.free();
  }
  return gTrue;
}

Function::Function(Object *funcObj) {
  m = n = 0;
  memset(domain, 0, sizeof(domain));
  memset(range, 0, sizeof(range));
  sampleSize[0] = 0;
  memset(encode, 0, sizeof(encode));
  memset(decode, 0, sizeof(decode));
  samples = nullptr;
  ok = init(funcObj);
}

GBool Function::init(Object *funcObj) {
  Object obj;
  Dict *dict;
  double buf[8];
  GBool good;

  if (!funcObj->isStream() || !(dict = funcObj->streamGetDict())) {
    error(-1, "Expected function dictionary");
    return gFalse;
  }

  good = dict->lookup("FunctionType", &obj)->isInt() && obj.getInt() == 0;
  obj.free();
  if (!good) {
    error(-1, "Unknown function type");
    return gFalse;
  }

  // Domain: one input.
  if (!dict->lookup("Domain", &obj)->isArray()) {
    obj.free();
    error(-1, "Function is missing domain");
    return gFalse;
  }
  m = obj.arrayGetLength() / 2;
  if (m > 1) {
    obj.free();
    error(-1, "Functions with more than 1 input are unsupported");
    return gFalse;
  }
  // A Domain with fewer than two numbers counts as missing,
  // because a function without an input has no sample to select.
  if (m < 1) {
    obj.free();
    error(-1, "Function is missing domain");
    return gFalse;
  }
  good = readNumbers(&obj, 2 * m, &domain[0][0]);
  obj.free();
  if (!good) {
    error(-1, "Illegal value in function domain array");
    return gFalse;
  }

  // Range: up to four outputs.
  if (!dict->lookup("Range", &obj)->isArray()) {
    obj.free();
    error(-1, "Function is missing range");
    return gFalse;
  }
  n = obj.arrayGetLength() / 2;
  if (n > 4) {
    obj.free();
    error(-1, "Functions with more than 4 outputs are unsupported");
    return gFalse;
  }
  good = readNumbers(&obj, 2 * n, buf);
  obj.free();
  if (!good) {
    error(-1, "Illegal value in function range array");
    return gFalse;
  }
  for (int j = 0; j < n; ++j) {
    range[j][0] = buf[2 * j];
    range[j][1] = buf[2 * j + 1];
  }

  // Size: one entry per input.
  if (!dict->lookup("Size", &obj)->isArray() || obj.arrayGetLength() != m) {
    obj.free();
    error(-1, "Function has missing or invalid size array");
    return gFalse;
  }
  Object elem;
  obj.arrayGet(0, &elem);
  obj.free();
  // A Size below 1 or above maxSampleSize is an illegal value,
  // because there would be no sample to read or the file could demand
  // gigabytes of samples.
  good = elem.isInt() && elem.getInt() >= 1 && elem.getInt() <= maxSampleSize;
  sampleSize[0] = good ? elem.getInt() : 0;
  elem.free();
  if (!good) {
    error(-1, "Illegal value in function size array");
    return gFalse;
  }

  // BitsPerSample.
  // Widths outside 1 ... 32 are invalid, because a sample is read
  // into 32 bits and PDF defines nothing wider.
  good = dict->lookup("BitsPerSample", &obj)->isInt() && obj.getInt() >= 1 &&
         obj.getInt() <= 32;
  int bps = good ? obj.getInt() : 0;
  obj.free();
  if (!good) {
    error(-1, "Function has missing or invalid BitsPerSample");
    return gFalse;
  }

  // Encode: sample positions; default 0 ... Size - 1.
  if (dict->lookup("Encode", &obj)->isArray() && obj.arrayGetLength() == 2 * m) {
    good = readNumbers(&obj, 2 * m, &encode[0][0]);
    obj.free();
    if (!good) {
      error(-1, "Illegal value in function encode array");
      return gFalse;
    }
  } else {
    obj.free();
    encode[0][0] = 0;
    encode[0][1] = sampleSize[0] - 1;
  }

  // Decode: default is the range.
  if (dict->lookup("Decode", &obj)->isArray() && obj.arrayGetLength() == 2 * n) {
    good = readNumbers(&obj, 2 * n, buf);
    obj.free();
    if (!good) {
      error(-1, "Illegal value in function decode array");
      return gFalse;
    }
    for (int j = 0; j < n; ++j) {
      decode[j][0] = buf[2 * j];
      decode[j][1] = buf[2 * j + 1];
    }
  } else {
    obj.free();
    memcpy(decode, range, sizeof(decode));
  }

  readSamples(funcObj->getStream(), bps);
  return gTrue;
}

void Function::readSamples(Stream *str, int bps) {
  // 2^bps - 1 is exact in a double for every width up to 32.
  double scale = 1.0 / (double)((1ULL << bps) - 1);
  int count = n * sampleSize[0];
  samples = (double *)gmalloc(count * (int)sizeof(double));
  // Samples beyond the end of the stream are 0, because the stream
  // has nothing better to offer and reading stops at its end.
  for (int i = 0; i < count; ++i) {
    samples[i] = 0;
  }

  str->reset();
  unsigned long long bitBuf = 0;
  int bitCount = 0;
  for (int i = 0; i < count; ++i) {
    // Bits are taken most significant first; 8, 16 and 32 bits come out as
    // whole big-endian bytes the same way.
    while (bitCount < bps) {
      int c = str->getChar();
      if (c == EOF) {
        return;
      }
      bitBuf = (bitBuf << 8) | (unsigned)c;
      bitCount += 8;
    }
    bitCount -= bps;
    unsigned long long value = (bitBuf >> bitCount) & ((1ULL << bps) - 1);
    bitBuf &= (1ULL << bitCount) - 1;
    samples[i] = (double)value * scale;
  }
}

Function::Function(Function *func) {
  m = func->m;
  n = func->n;
  memcpy(domain, func->domain, sizeof(domain));
  memcpy(range, func->range, sizeof(range));
  memcpy(sampleSize, func->sampleSize, sizeof(sampleSize));
  memcpy(encode, func->encode, sizeof(encode));
  memcpy(decode, func->decode, sizeof(decode));
  if (func->samples) {
    int count = n * sampleSize[0];
    samples = (double *)gmalloc(count * (int)sizeof(double));
    memcpy(samples, func->samples, count * sizeof(double));
  } else {
    samples = nullptr;
  }
  // Only usable functions are ever copied; the flag is carried over so
  // that a copy of an unusable one stays unusable.
  ok = func->ok;
}

Function::~Function() { gfree(samples); }

void Function::transform(double *in, double *out) {
  // An unusable function gives 0 for every output, because it has
  // no samples to read.
  if (!samples) {
    for (int j = 0; j < n; ++j) {
      out[j] = 0;
    }
    return;
  }

  double width = domain[0][1] - domain[0][0];
  // An empty domain maps every input to the start of the encode
  // interval, because the input cannot be placed within it.
  double e = width != 0 ? (in[0] - domain[0][0]) / width * (encode[0][1] - encode[0][0]) +
                              encode[0][0]
                        : encode[0][0];
  // NaN selects the first sample.
  if (!(e >= 0)) {
    e = 0;
  } else if (e > sampleSize[0] - 1) {
    e = sampleSize[0] - 1;
  }
  int i0 = (int)floor(e);
  int i1 = (int)ceil(e);
  double t = e - i0;

  for (int j = 0; j < n; ++j) {
    double s = (1 - t) * samples[i0 * n + j] + t * samples[i1 * n + j];
    double v = decode[j][0] + s * (decode[j][1] - decode[j][0]);
    if (v < range[j][0]) {
      v = range[j][0];
    } else if (v > range[j][1]) {
      v = range[j][1];
    }
    out[j] = v;
  }
}
