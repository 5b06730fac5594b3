// Function: the functions of PDF with one input
// and up to four outputs, as used for the tint transforms of Separation
// and DeviceN spaces: sampled (type 0, read completely into memory and
// interpolated linearly), exponential (type 2), stitching (type 3) and
// PostScript calculator programs (type 4, compiled once into a flat list
// of instructions whose branches only jump forward, so that a run takes at
// most as many steps as the program has instructions).
#include "Function.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Error.h"
#include "Stream.h"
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

// Clamps v to [lo, hi]; NaN gives lo.
static double clampTo(double v, double lo, double hi) {
  if (!(v >= lo)) {
    return lo;
  }
  return v > hi ? hi : v;
}

Function::Function() {
  type = 0;
  m = n = 0;
  hasRange = gFalse;
  memset(domain, 0, sizeof(domain));
  memset(range, 0, sizeof(range));
  sampleSize[0] = 0;
  memset(encode, 0, sizeof(encode));
  memset(decode, 0, sizeof(decode));
  samples = nullptr;
  memset(c0, 0, sizeof(c0));
  memset(c1, 0, sizeof(c1));
  exponent = 1;
  k = 0;
  funcs = nullptr;
  bounds = nullptr;
  stitchEncode = nullptr;
  code = nullptr;
  codeLen = 0;
  psErrorReported = gFalse;
  ok = gFalse;
}

Function::Function(Object *funcObj) : Function() {
  int budget = maxParts;
  ok = init(funcObj, 0, &budget);
}

GBool Function::init(Object *funcObj, int depth, int *budget) {
  Dict *dict;
  double buf[8];

  if (funcObj->isStream()) {
    dict = funcObj->streamGetDict();
  } else if (funcObj->isDict()) {
    dict = funcObj->getDict();
  } else {
    dict = nullptr;
  }
  if (!dict) {
    error(-1, "Expected function dictionary");
    return gFalse;
  }
  if (--*budget < 0) {
    error(-1, "Function has too many parts");
    return gFalse;
  }

  ScopedObject typeObj;
  GBool good = dict->lookup("FunctionType", &typeObj)->isInt() &&
               (typeObj.getInt() == 0 || typeObj.getInt() == 2 || typeObj.getInt() == 3 ||
                typeObj.getInt() == 4);
  type = good ? typeObj.getInt() : 0;
  if (!good) {
    error(-1, "Unknown function type");
    return gFalse;
  }
  // Sampled functions and calculator programs carry their data in a stream.
  if ((type == 0 || type == 4) && !funcObj->isStream()) {
    error(-1, "Expected function dictionary");
    return gFalse;
  }

  // Domain: one input.
  ScopedObject domainObj;
  if (!dict->lookup("Domain", &domainObj)->isArray()) {
    error(-1, "Function is missing domain");
    return gFalse;
  }
  m = domainObj.arrayGetLength() / 2;
  if (m > 1) {
    error(-1, "Functions with more than 1 input are unsupported");
    return gFalse;
  }
  // A Domain with fewer than two numbers counts as missing,
  // because a function without an input has nothing to evaluate.
  if (m < 1) {
    error(-1, "Function is missing domain");
    return gFalse;
  }
  if (!readNumbers(&domainObj, 2 * m, &domain[0][0])) {
    error(-1, "Illegal value in function domain array");
    return gFalse;
  }

  // Range: up to four outputs; optional for types 2 and 3, whose outputs
  // are then not clamped.
  ScopedObject rangeObj;
  if (!dict->lookup("Range", &rangeObj)->isArray()) {
    if (type == 0 || type == 4) {
      error(-1, "Function is missing range");
      return gFalse;
    }
  } else {
    n = rangeObj.arrayGetLength() / 2;
    if (n > 4) {
      error(-1, "Functions with more than 4 outputs are unsupported");
      return gFalse;
    }
    if (!readNumbers(&rangeObj, 2 * n, buf)) {
      error(-1, "Illegal value in function range array");
      return gFalse;
    }
    for (int j = 0; j < n; ++j) {
      range[j][0] = buf[2 * j];
      range[j][1] = buf[2 * j + 1];
    }
    hasRange = gTrue;
  }

  switch (type) {
  case 0:
    return initSampled(funcObj, dict);
  case 2:
    return initExponential(dict);
  case 3:
    return initStitching(dict, depth, budget);
  default:
    return initPostScript(funcObj);
  }
}

//------------------------------------------------------------------------
// Type 0: sampled
//------------------------------------------------------------------------

GBool Function::initSampled(Object *funcObj, Dict *dict) {
  double buf[8];

  // Size: one entry per input.
  ScopedObject sizeObj;
  if (!dict->lookup("Size", &sizeObj)->isArray() || sizeObj.arrayGetLength() != m) {
    error(-1, "Function has missing or invalid size array");
    return gFalse;
  }
  ScopedObject elem;
  sizeObj.arrayGet(0, &elem);
  // A Size below 1 or above maxSampleSize is an illegal value,
  // because there would be no sample to read or the file could demand
  // gigabytes of samples.
  GBool good = elem.isInt() && elem.getInt() >= 1 && elem.getInt() <= maxSampleSize;
  sampleSize[0] = good ? elem.getInt() : 0;
  if (!good) {
    error(-1, "Illegal value in function size array");
    return gFalse;
  }

  // BitsPerSample.
  // Widths outside 1 ... 32 are invalid, because a sample is read
  // into 32 bits and PDF defines nothing wider.
  ScopedObject bpsObj;
  good = dict->lookup("BitsPerSample", &bpsObj)->isInt() && bpsObj.getInt() >= 1 &&
         bpsObj.getInt() <= 32;
  int bps = good ? bpsObj.getInt() : 0;
  if (!good) {
    error(-1, "Function has missing or invalid BitsPerSample");
    return gFalse;
  }

  // Encode: sample positions; default 0 ... Size - 1.
  ScopedObject encodeObj;
  if (dict->lookup("Encode", &encodeObj)->isArray() && encodeObj.arrayGetLength() == 2 * m) {
    if (!readNumbers(&encodeObj, 2 * m, &encode[0][0])) {
      error(-1, "Illegal value in function encode array");
      return gFalse;
    }
  } else {
    encode[0][0] = 0;
    encode[0][1] = sampleSize[0] - 1;
  }

  // Decode: default is the range.
  ScopedObject decodeObj;
  if (dict->lookup("Decode", &decodeObj)->isArray() && decodeObj.arrayGetLength() == 2 * n) {
    if (!readNumbers(&decodeObj, 2 * n, buf)) {
      error(-1, "Illegal value in function decode array");
      return gFalse;
    }
    for (int j = 0; j < n; ++j) {
      decode[j][0] = buf[2 * j];
      decode[j][1] = buf[2 * j + 1];
    }
  } else {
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

void Function::transformSampled(double x, double *out) {
  double width = domain[0][1] - domain[0][0];
  // An empty domain maps every input to the start of the encode
  // interval, because the input cannot be placed within it.
  double e = width != 0 ? (x - domain[0][0]) / width * (encode[0][1] - encode[0][0]) +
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
    out[j] = decode[j][0] + s * (decode[j][1] - decode[j][0]);
  }
}

//------------------------------------------------------------------------
// Type 2: exponential interpolation, C0 + x^N (C1 - C0)
//------------------------------------------------------------------------

GBool Function::initExponential(Dict *dict) {
  Object obj0, obj1, objN;
  dict->lookup("C0", &obj0);
  dict->lookup("C1", &obj1);
  // The outputs are as many as C0 (or C1) has entries; without either,
  // one output running from 0 to 1.
  int n0 = obj0.isArray() ? obj0.arrayGetLength() : -1;
  int n1 = obj1.isArray() ? obj1.arrayGetLength() : -1;
  int count = n0 >= 0 ? n0 : n1 >= 0 ? n1 : 1;
  GBool good = gTrue;
  if ((!obj0.isNull() && !obj0.isArray()) || (!obj1.isNull() && !obj1.isArray()) ||
      (n0 >= 0 && n1 >= 0 && n0 != n1) || count < 1 || count > 4) {
    good = gFalse;
  } else {
    for (int j = 0; j < count; ++j) {
      c0[j] = 0;
      c1[j] = 1;
    }
    good = (n0 < 0 || readNumbers(&obj0, count, c0)) && (n1 < 0 || readNumbers(&obj1, count, c1));
  }
  obj0.free();
  obj1.free();
  if (!good) {
    error(-1, "Function has missing or invalid C0 or C1 array");
    return gFalse;
  }
  good = dict->lookup("N", &objN)->isNum();
  exponent = good ? objN.getNum() : 1;
  objN.free();
  if (!good) {
    error(-1, "Function has missing or invalid exponent");
    return gFalse;
  }
  // A Range of another length than C0 does not fit the outputs and is
  // not used.
  if (hasRange && n != count) {
    hasRange = gFalse;
  }
  n = count;
  return gTrue;
}

void Function::transformExponential(double x, double *out) {
  x = clampTo(x, domain[0][0], domain[0][1]);
  double p = pow(x, exponent);
  // x^N is undefined for a negative x with a fractional N and for 0 with a
  // negative N: such inputs give C0.
  if (!std::isfinite(p)) {
    p = 0;
  }
  for (int j = 0; j < n; ++j) {
    out[j] = c0[j] + p * (c1[j] - c0[j]);
  }
}

//------------------------------------------------------------------------
// Type 3: stitching of k one-input functions over the subintervals that
// Bounds divides the domain into
//------------------------------------------------------------------------

GBool Function::initStitching(Dict *dict, int depth, int *budget) {
  // Stitching functions within stitching functions are bounded in depth
  // (and, through the budget, in number), because the file could
  // otherwise nest them, or refer back to them, without end.
  if (depth >= maxDepth) {
    error(-1, "Function has too many parts");
    return gFalse;
  }
  Object arr;
  if (!dict->lookup("Functions", &arr)->isArray() || arr.arrayGetLength() < 1) {
    arr.free();
    error(-1, "Function has missing or invalid Functions array");
    return gFalse;
  }
  int count = arr.arrayGetLength();
  if (count > maxParts) {
    arr.free();
    error(-1, "Function has too many parts");
    return gFalse;
  }
  funcs = (Function **)gmalloc(count * (int)sizeof(Function *));
  for (int i = 0; i < count; ++i) {
    funcs[i] = nullptr;
  }
  k = count;
  for (int i = 0; i < count; ++i) {
    Object elem;
    arr.arrayGet(i, &elem);
    Function *f = new Function();
    f->ok = f->init(&elem, depth + 1, budget);
    elem.free();
    funcs[i] = f;
    if (!f->ok) {
      arr.free();
      return gFalse;
    }
    // Every part has to give the same outputs, which are the function's.
    if (i > 0 && f->n != funcs[0]->n) {
      arr.free();
      error(-1, "Functions in stitching function have different output sizes");
      return gFalse;
    }
  }
  arr.free();

  bounds = (double *)gmalloc((k + 1) * (int)sizeof(double));
  bounds[0] = domain[0][0];
  bounds[k] = domain[0][1];
  Object obj;
  GBool good = dict->lookup("Bounds", &obj)->isArray() && obj.arrayGetLength() == k - 1 &&
               readNumbers(&obj, k - 1, bounds + 1);
  obj.free();
  if (!good) {
    error(-1, "Function has missing or invalid Bounds array");
    return gFalse;
  }
  stitchEncode = (double *)gmalloc(2 * k * (int)sizeof(double));
  good = dict->lookup("Encode", &obj)->isArray() && obj.arrayGetLength() == 2 * k &&
         readNumbers(&obj, 2 * k, stitchEncode);
  obj.free();
  if (!good) {
    error(-1, "Function has missing or invalid Encode array");
    return gFalse;
  }
  int count0 = funcs[0]->n;
  if (hasRange && n != count0) {
    hasRange = gFalse;
  }
  n = count0;
  return gTrue;
}

void Function::transformStitching(double x, double *out) {
  x = clampTo(x, domain[0][0], domain[0][1]);
  // Subinterval i holds bounds[i] <= x < bounds[i + 1]; the last one also
  // holds the end of the domain.
  int i = 0;
  while (i < k - 1 && x >= bounds[i + 1]) {
    ++i;
  }
  double lo = bounds[i], hi = bounds[i + 1];
  double e0 = stitchEncode[2 * i], e1 = stitchEncode[2 * i + 1];
  double e = hi != lo ? e0 + (x - lo) / (hi - lo) * (e1 - e0) : e0;
  funcs[i]->transform(&e, out);
}

//------------------------------------------------------------------------
// Type 4: PostScript calculator
//------------------------------------------------------------------------

namespace {

const double psPi = 3.14159265358979323846;

enum PSOpCode {
  psPush,  // val
  psJumpIfFalse,  // pops a boolean; val is the target
  psJump,  // val is the target
  psBlock,  // a procedure not yet taken by if or ifelse (never run)
  psAbs, psAdd, psAnd, psAtan, psBitshift, psCeiling, psCopy, psCos, psCvi, psCvr, psDiv,
  psDup, psEq, psExch, psExp, psFalse, psFloor, psGe, psGt, psIdiv, psIndex, psLe, psLn,
  psLog, psLt, psMod, psMul, psNe, psNeg, psNot, psOr, psPop, psRoll, psRound, psSin,
  psSqrt, psSub, psTrue, psTruncate, psXor,
  psPushInt,  // val, an integer
  psIf, psIfelse  // only while compiling
};

struct PSOpName {
  const char *name;
  PSOpCode op;
};

// The operators of the calculator, in the order of their names.
static const PSOpName psOpNames[] = {
    {"abs", psAbs},       {"add", psAdd},     {"and", psAnd},           {"atan", psAtan},
    {"bitshift", psBitshift}, {"ceiling", psCeiling}, {"copy", psCopy}, {"cos", psCos},
    {"cvi", psCvi},       {"cvr", psCvr},     {"div", psDiv},           {"dup", psDup},
    {"eq", psEq},         {"exch", psExch},   {"exp", psExp},           {"false", psFalse},
    {"floor", psFloor},   {"ge", psGe},       {"gt", psGt},             {"idiv", psIdiv},
    {"if", psIf},         {"ifelse", psIfelse}, {"index", psIndex},     {"le", psLe},
    {"ln", psLn},         {"log", psLog},     {"lt", psLt},             {"mod", psMod},
    {"mul", psMul},       {"ne", psNe},       {"neg", psNeg},           {"not", psNot},
    {"or", psOr},         {"pop", psPop},     {"roll", psRoll},         {"round", psRound},
    {"sin", psSin},       {"sqrt", psSqrt},   {"sub", psSub},           {"true", psTrue},
    {"truncate", psTruncate}, {"xor", psXor},
};

inline GBool isPSWhite(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}

inline GBool isPSDelim(int c) {
  return c == '{' || c == '}' || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' ||
         c == ']' || c == '/' || c == '%';
}

// A number token: an optional sign, digits with at most one point and an
// optional exponent. Sets *isInt when it has neither point nor exponent
// and fits in 32 bits.
GBool parsePSNumber(const std::string &tok, double *val, GBool *isInt) {
  const char *s = tok.c_str();
  char *end;
  double v = strtod(s, &end);
  if (end == s || *end != '\0' || !std::isfinite(v)) {
    return gFalse;
  }
  // strtod also takes "inf", "nan" and hexadecimal forms: only digits,
  // signs, points and exponents make a number here.
  for (const char *p = s; *p; ++p) {
    if (!((*p >= '0' && *p <= '9') || *p == '+' || *p == '-' || *p == '.' || *p == 'e' ||
          *p == 'E')) {
      return gFalse;
    }
  }
  *isInt = strpbrk(s, ".eE") == nullptr && v >= -2147483648.0 && v <= 2147483647.0;
  *val = v;
  return gTrue;
}

// The calculator's operands: booleans, integers and reals.
enum PSType { psTypeBool, psTypeInt, psTypeReal };
struct PSValue {
  double v;
  PSType t;
};

}  // namespace

GBool Function::initPostScript(Object *funcObj) {
  Stream *str = funcObj->getStream();
  std::string text;
  str->reset();
  int c;
  while ((c = str->getChar()) != EOF) {
    if ((int)text.size() >= maxCodeBytes) {
      error(-1, "PostScript function is too long");
      return gFalse;
    }
    text.push_back((char)c);
  }

  // Each open procedure: where its placeholder instruction stands, and the
  // procedures just closed inside it that are waiting for if or ifelse.
  struct Level {
    int start;
    int closed[2];
    int nClosed;
  };
  std::vector<Level> levels;
  std::vector<PSOp> ops;
  GBool done = gFalse;
  size_t pos = 0;
  while (pos < text.size() && !done) {
    c = (unsigned char)text[pos];
    if (isPSWhite(c)) {
      ++pos;
      continue;
    }
    if (c == '%') {
      while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r') {
        ++pos;
      }
      continue;
    }
    if ((int)ops.size() >= maxCodeOps) {
      error(-1, "PostScript function is too long");
      return gFalse;
    }
    if (c == '{') {
      ++pos;
      if (!levels.empty() && levels.back().nClosed > 0 && levels.back().nClosed == 2) {
        error(-1, "Syntax error in PostScript function");
        return gFalse;
      }
      // The outermost braces enclose the program itself: no instruction.
      int start = -1;
      if (!levels.empty()) {
        start = (int)ops.size();
        ops.push_back({psBlock, 0});
      }
      levels.push_back({start, {0, 0}, 0});
      continue;
    }
    if (c == '}') {
      ++pos;
      if (levels.empty() || levels.back().nClosed > 0) {
        error(-1, "Syntax error in PostScript function");
        return gFalse;
      }
      int start = levels.back().start;
      levels.pop_back();
      if (levels.empty()) {
        done = gTrue;
      } else {
        Level &outer = levels.back();
        outer.closed[outer.nClosed++] = start;
        // The end of the procedure, for the branch that skips it.
        ops[start].val = (double)ops.size();
      }
      continue;
    }
    if (levels.empty()) {
      error(-1, "Syntax error in PostScript function");
      return gFalse;
    }
    size_t end = pos;
    while (end < text.size() && !isPSWhite((unsigned char)text[end]) &&
           !isPSDelim((unsigned char)text[end])) {
      ++end;
    }
    if (end == pos) {
      // A delimiter the calculator has no use for.
      error(-1, "Syntax error in PostScript function");
      return gFalse;
    }
    std::string tok = text.substr(pos, end - pos);
    pos = end;
    Level &lev = levels.back();
    double val;
    GBool isInt;
    if (parsePSNumber(tok, &val, &isInt)) {
      if (lev.nClosed > 0) {
        error(-1, "Syntax error in PostScript function");
        return gFalse;
      }
      ops.push_back({isInt ? psPushInt : psPush, val});
      continue;
    }
    int lo = 0, hi = (int)(sizeof(psOpNames) / sizeof(psOpNames[0])) - 1, found = -1;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      int cmp = strcmp(tok.c_str(), psOpNames[mid].name);
      if (cmp == 0) {
        found = mid;
        break;
      } else if (cmp < 0) {
        hi = mid - 1;
      } else {
        lo = mid + 1;
      }
    }
    if (found < 0) {
      error(-1, "Unknown operator '%.64s' in PostScript function", tok.c_str());
      return gFalse;
    }
    PSOpCode op = psOpNames[found].op;
    if (op == psIf) {
      if (lev.nClosed != 1) {
        error(-1, "Syntax error in PostScript function");
        return gFalse;
      }
      ops[lev.closed[0]].op = psJumpIfFalse;
      lev.nClosed = 0;
    } else if (op == psIfelse) {
      if (lev.nClosed != 2) {
        error(-1, "Syntax error in PostScript function");
        return gFalse;
      }
      // cond {A} {B} ifelse: the first branch skips to B's instructions, the
      // end of A jumps over them.
      int a = lev.closed[0], b = lev.closed[1];
      ops[a].op = psJumpIfFalse;
      ops[a].val = b + 1;
      ops[b].op = psJump;
      lev.nClosed = 0;
    } else {
      if (lev.nClosed > 0) {
        error(-1, "Syntax error in PostScript function");
        return gFalse;
      }
      ops.push_back({op, 0});
    }
  }
  if (!done) {
    error(-1, "Syntax error in PostScript function");
    return gFalse;
  }
  codeLen = (int)ops.size();
  code = (PSOp *)gmalloc((codeLen > 0 ? codeLen : 1) * (int)sizeof(PSOp));
  if (codeLen > 0) {
    memcpy(code, ops.data(), codeLen * sizeof(PSOp));
  }
  return gTrue;
}

void Function::transformPostScript(double x, double *out) {
  PSValue stack[psStackSize];
  int sp = 0;
  const char *fault = nullptr;
  stack[sp++] = {clampTo(x, domain[0][0], domain[0][1]), psTypeReal};

  // Operand checks: need(k) for k operands, room(k) for k more results.
#define NEED(cnt)                                                   \
  if (sp < (cnt)) {                                                 \
    fault = "Stack underflow in PostScript function";               \
    break;                                                          \
  }
#define ROOM(cnt)                                                   \
  if (sp + (cnt) > psStackSize) {                                   \
    fault = "Stack overflow in PostScript function";                \
    break;                                                          \
  }
#define NUMS(cnt)                                                   \
  NEED(cnt);                                                        \
  {                                                                 \
    GBool bad = gFalse;                                             \
    for (int q = 1; q <= (cnt); ++q) {                              \
      bad |= stack[sp - q].t == psTypeBool;                         \
    }                                                               \
    if (bad) {                                                      \
      fault = "Type error in PostScript function";                  \
      break;                                                        \
    }                                                               \
  }
#define INTS(cnt)                                                   \
  NEED(cnt);                                                        \
  {                                                                 \
    GBool bad = gFalse;                                             \
    for (int q = 1; q <= (cnt); ++q) {                              \
      bad |= stack[sp - q].t != psTypeInt;                          \
    }                                                               \
    if (bad) {                                                      \
      fault = "Type error in PostScript function";                  \
      break;                                                        \
    }                                                               \
  }

  // An integer result that does not fit in 32 bits becomes a real, as in
  // PostScript.
  auto numResult = [](double v, GBool ints) -> PSValue {
    if (ints && v >= -2147483648.0 && v <= 2147483647.0) {
      return {v, psTypeInt};
    }
    return {v, psTypeReal};
  };

  for (int ip = 0; ip < codeLen && !fault; ++ip) {
    const PSOp &o = code[ip];
    PSValue *a = sp >= 2 ? &stack[sp - 2] : nullptr;
    PSValue *b = sp >= 1 ? &stack[sp - 1] : nullptr;
    switch (o.op) {
    case psPush:
      ROOM(1);
      stack[sp++] = {o.val, psTypeReal};
      break;
    case psPushInt:
      ROOM(1);
      stack[sp++] = {o.val, psTypeInt};
      break;
    case psJumpIfFalse:
      NEED(1);
      if (b->t != psTypeBool) {
        fault = "Type error in PostScript function";
        break;
      }
      --sp;
      if (b->v == 0) {
        ip = (int)o.val - 1;
      }
      break;
    case psJump:
      ip = (int)o.val - 1;
      break;
    case psBlock:
      break;
    case psAbs:
      NUMS(1);
      b->v = fabs(b->v);
      *b = numResult(b->v, b->t == psTypeInt);
      break;
    case psNeg:
      NUMS(1);
      *b = numResult(-b->v, b->t == psTypeInt);
      break;
    case psAdd:
      NUMS(2);
      *a = numResult(a->v + b->v, a->t == psTypeInt && b->t == psTypeInt);
      --sp;
      break;
    case psSub:
      NUMS(2);
      *a = numResult(a->v - b->v, a->t == psTypeInt && b->t == psTypeInt);
      --sp;
      break;
    case psMul:
      NUMS(2);
      *a = numResult(a->v * b->v, a->t == psTypeInt && b->t == psTypeInt);
      --sp;
      break;
    case psDiv:
      NUMS(2);
      if (b->v == 0) {
        fault = "Division by zero in PostScript function";
        break;
      }
      *a = {a->v / b->v, psTypeReal};
      --sp;
      break;
    case psIdiv:
    case psMod: {
      INTS(2);
      long long p = (long long)a->v, q = (long long)b->v;
      if (q == 0) {
        fault = "Division by zero in PostScript function";
        break;
      }
      *a = numResult((double)(o.op == psIdiv ? p / q : p % q), gTrue);
      --sp;
      break;
    }
    case psAtan: {
      NUMS(2);
      if (a->v == 0 && b->v == 0) {
        fault = "Range error in PostScript function";
        break;
      }
      double deg = atan2(a->v, b->v) * 180 / psPi;
      if (deg < 0) {
        deg += 360;
      }
      *a = {deg, psTypeReal};
      --sp;
      break;
    }
    case psExp: {
      NUMS(2);
      double r = pow(a->v, b->v);
      if (!std::isfinite(r)) {
        fault = "Range error in PostScript function";
        break;
      }
      *a = {r, psTypeReal};
      --sp;
      break;
    }
    case psCos:
      NUMS(1);
      *b = {cos(b->v * psPi / 180), psTypeReal};
      break;
    case psSin:
      NUMS(1);
      *b = {sin(b->v * psPi / 180), psTypeReal};
      break;
    case psLn:
    case psLog:
      NUMS(1);
      if (!(b->v > 0)) {
        fault = "Range error in PostScript function";
        break;
      }
      *b = {o.op == psLn ? log(b->v) : log10(b->v), psTypeReal};
      break;
    case psSqrt:
      NUMS(1);
      if (b->v < 0) {
        fault = "Range error in PostScript function";
        break;
      }
      *b = {sqrt(b->v), psTypeReal};
      break;
    case psCeiling:
      NUMS(1);
      b->v = ceil(b->v);
      break;
    case psFloor:
      NUMS(1);
      b->v = floor(b->v);
      break;
    case psRound:
      NUMS(1);
      // PostScript rounds halves up (toward positive infinity).
      b->v = floor(b->v + 0.5);
      break;
    case psTruncate:
      NUMS(1);
      b->v = trunc(b->v);
      break;
    case psCvi:
      NUMS(1);
      if (!(trunc(b->v) >= -2147483648.0 && trunc(b->v) <= 2147483647.0)) {
        fault = "Range error in PostScript function";
        break;
      }
      *b = {trunc(b->v), psTypeInt};
      break;
    case psCvr:
      NUMS(1);
      b->t = psTypeReal;
      break;
    case psBitshift: {
      INTS(2);
      long long v = (long long)a->v;
      long long s = (long long)b->v;
      unsigned int u = (unsigned int)(int)v;
      if (s >= 32 || s <= -32) {
        u = 0;
      } else if (s >= 0) {
        u <<= s;
      } else {
        u >>= -s;
      }
      *a = {(double)(int)u, psTypeInt};
      --sp;
      break;
    }
    case psAnd:
    case psOr:
    case psXor: {
      NEED(2);
      if (a->t != b->t || a->t == psTypeReal) {
        fault = "Type error in PostScript function";
        break;
      }
      int p = (int)a->v, q = (int)b->v;
      int r = o.op == psAnd ? (p & q) : o.op == psOr ? (p | q) : (p ^ q);
      *a = {(double)r, a->t};
      --sp;
      break;
    }
    case psNot:
      NEED(1);
      if (b->t == psTypeReal) {
        fault = "Type error in PostScript function";
        break;
      }
      b->v = b->t == psTypeBool ? (b->v == 0 ? 1 : 0) : (double)~(int)b->v;
      break;
    case psTrue:
    case psFalse:
      ROOM(1);
      stack[sp++] = {o.op == psTrue ? 1.0 : 0.0, psTypeBool};
      break;
    case psEq:
    case psNe: {
      NEED(2);
      // Booleans equal only booleans; numbers compare by value.
      GBool eq = (a->t == psTypeBool) == (b->t == psTypeBool) && a->v == b->v;
      *a = {(o.op == psEq) == eq ? 1.0 : 0.0, psTypeBool};
      --sp;
      break;
    }
    case psGt:
    case psGe:
    case psLt:
    case psLe: {
      NUMS(2);
      GBool r = o.op == psGt ? a->v > b->v
                : o.op == psGe ? a->v >= b->v
                : o.op == psLt ? a->v < b->v
                               : a->v <= b->v;
      *a = {r ? 1.0 : 0.0, psTypeBool};
      --sp;
      break;
    }
    case psDup:
      NEED(1);
      ROOM(1);
      stack[sp] = stack[sp - 1];
      ++sp;
      break;
    case psPop:
      NEED(1);
      --sp;
      break;
    case psExch: {
      NEED(2);
      PSValue t = *a;
      *a = *b;
      *b = t;
      break;
    }
    case psCopy: {
      INTS(1);
      int cnt = (int)b->v;
      --sp;
      if (cnt < 0 || cnt > sp) {
        fault = cnt < 0 ? "Range error in PostScript function"
                        : "Stack underflow in PostScript function";
        break;
      }
      ROOM(cnt);
      for (int q = 0; q < cnt; ++q) {
        stack[sp + q] = stack[sp - cnt + q];
      }
      sp += cnt;
      break;
    }
    case psIndex: {
      INTS(1);
      int idx = (int)b->v;
      if (idx < 0 || idx >= sp - 1) {
        fault = idx < 0 ? "Range error in PostScript function"
                        : "Stack underflow in PostScript function";
        break;
      }
      *b = stack[sp - 2 - idx];
      break;
    }
    case psRoll: {
      INTS(2);
      int cnt = (int)a->v;
      long long j = (long long)b->v;
      sp -= 2;
      if (cnt < 0 || cnt > sp) {
        fault = cnt < 0 ? "Range error in PostScript function"
                        : "Stack underflow in PostScript function";
        break;
      }
      if (cnt == 0) {
        break;
      }
      int shift = (int)(((j % cnt) + cnt) % cnt);
      PSValue tmp[psStackSize];
      for (int q = 0; q < cnt; ++q) {
        tmp[(q + shift) % cnt] = stack[sp - cnt + q];
      }
      memcpy(&stack[sp - cnt], tmp, cnt * sizeof(PSValue));
      break;
    }
    default:
      break;
    }
  }
#undef NEED
#undef ROOM
#undef NUMS
#undef INTS

  // The outputs are the top n operands, the last output on top.
  if (!fault && sp < n) {
    fault = "Stack underflow in PostScript function";
  }
  if (fault) {
    // A program that fails gives the low end of each output range, and
    // its fault is reported the first time only, because the same program
    // runs once per colour.
    if (!psErrorReported) {
      error(-1, "%s", fault);
      psErrorReported = gTrue;
    }
    for (int j = 0; j < n; ++j) {
      out[j] = range[j][0];
    }
    return;
  }
  for (int j = 0; j < n; ++j) {
    out[j] = stack[sp - n + j].v;
  }
}

//------------------------------------------------------------------------
// Copying, evaluation
//------------------------------------------------------------------------

Function::Function(Function *func) : Function() {
  type = func->type;
  m = func->m;
  n = func->n;
  hasRange = func->hasRange;
  memcpy(domain, func->domain, sizeof(domain));
  memcpy(range, func->range, sizeof(range));
  memcpy(sampleSize, func->sampleSize, sizeof(sampleSize));
  memcpy(encode, func->encode, sizeof(encode));
  memcpy(decode, func->decode, sizeof(decode));
  if (func->samples) {
    int count = n * sampleSize[0];
    samples = (double *)gmalloc(count * (int)sizeof(double));
    memcpy(samples, func->samples, count * sizeof(double));
  }
  memcpy(c0, func->c0, sizeof(c0));
  memcpy(c1, func->c1, sizeof(c1));
  exponent = func->exponent;
  if (func->funcs) {
    k = func->k;
    funcs = (Function **)gmalloc(k * (int)sizeof(Function *));
    for (int i = 0; i < k; ++i) {
      funcs[i] = func->funcs[i] ? func->funcs[i]->copy() : nullptr;
    }
  }
  if (func->bounds) {
    bounds = (double *)gmalloc((k + 1) * (int)sizeof(double));
    memcpy(bounds, func->bounds, (k + 1) * sizeof(double));
  }
  if (func->stitchEncode) {
    stitchEncode = (double *)gmalloc(2 * k * (int)sizeof(double));
    memcpy(stitchEncode, func->stitchEncode, 2 * k * sizeof(double));
  }
  if (func->code) {
    codeLen = func->codeLen;
    code = (PSOp *)gmalloc((codeLen > 0 ? codeLen : 1) * (int)sizeof(PSOp));
    memcpy(code, func->code, codeLen * sizeof(PSOp));
  }
  // Only usable functions are ever copied; the flag is carried over so
  // that a copy of an unusable one stays unusable.
  ok = func->ok;
}

Function::~Function() {
  gfree(samples);
  if (funcs) {
    for (int i = 0; i < k; ++i) {
      delete funcs[i];
    }
    gfree(funcs);
  }
  gfree(bounds);
  gfree(stitchEncode);
  gfree(code);
}

void Function::transform(double *in, double *out) {
  // An unusable function gives 0 for every output, because it has
  // nothing to evaluate.
  if (!ok) {
    for (int j = 0; j < n; ++j) {
      out[j] = 0;
    }
    return;
  }
  switch (type) {
  case 0:
    transformSampled(in[0], out);
    break;
  case 2:
    transformExponential(in[0], out);
    break;
  case 3:
    transformStitching(in[0], out);
    break;
  default:
    transformPostScript(in[0], out);
    break;
  }
  if (hasRange) {
    for (int j = 0; j < n; ++j) {
      out[j] = clampTo(out[j], range[j][0], range[j][1]);
    }
  }
}
