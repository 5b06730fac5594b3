// Function: the functions of colour spaces (the tint transforms of
// Separation and DeviceN spaces). Implemented in Function.cc.
#ifndef FUNCTION_H
#define FUNCTION_H

#include "Object.h"
#include "gtypes.h"

//------------------------------------------------------------------------
// Function: a function with one input and up to four outputs: sampled
// (type 0), exponential (type 2), stitching (type 3) or a PostScript
// calculator program (type 4). Sampled functions are read completely into
// memory, calculator programs compiled once.
//------------------------------------------------------------------------

// One instruction of a compiled calculator program.
struct PSOp {
  int op;        // PSOpCode (in Function.cc)
  double val;    // a number to push, or a jump target for the branches
};

class Function {
public:
  // Reads a function from a stream (any type) or a dictionary (types 2
  // and 3); reports what is wrong and leaves isOk() false on failure. Does
  // not take over funcObj.
  explicit Function(Object *funcObj);
  // Copies every field, the samples, the sub-functions and the program.
  explicit Function(Function *func);
  ~Function();
  Function(const Function &) = delete;
  Function &operator=(const Function &) = delete;
  Function *copy() { return new Function(this); }

  GBool isOk() const { return ok; }
  int getType() const { return type; }
  int getInputSize() const { return m; }
  int getOutputSize() const { return n; }
  int getSampleSize() const { return sampleSize[0]; }
  // Reads in[0] and writes out[0 ... n-1].
  void transform(double *in, double *out);

  // Largest accepted entry of the Size array.
  static const int maxSampleSize = 65536;
  // Largest number of functions one function may consist of, itself and
  // every stitched function at any depth counted.
  static const int maxParts = 256;
  // Deepest nesting of stitching functions.
  static const int maxDepth = 8;
  // Largest calculator program, in source bytes and in instructions.
  static const int maxCodeBytes = 1 << 20;
  static const int maxCodeOps = 65536;
  // Depth of the calculator's operand stack.
  static const int psStackSize = 100;

private:
  Function();
  // budget: functions that may still be built for the outermost one.
  GBool init(Object *funcObj, int depth, int *budget);
  GBool initSampled(Object *funcObj, Dict *dict);
  GBool initExponential(Dict *dict);
  GBool initStitching(Dict *dict, int depth, int *budget);
  GBool initPostScript(Object *funcObj);
  // Reads n * sampleSize samples of bps bits each from the start of str.
  void readSamples(Stream *str, int bps);
  void transformSampled(double x, double *out);
  void transformExponential(double x, double *out);
  void transformStitching(double x, double *out);
  void transformPostScript(double x, double *out);

  int type;                // 0, 2, 3 or 4
  int m;                   // inputs
  int n;                   // outputs, at most 4
  GBool hasRange;          // types 2 and 3 may leave the outputs unclamped
  double domain[1][2];
  double range[4][2];
  // Type 0.
  int sampleSize[1];
  double encode[1][2];
  double decode[4][2];
  double *samples;         // owned (gmalloc); n * sampleSize[0] values in 0 ... 1
  // Type 2.
  double c0[4], c1[4];
  double exponent;
  // Type 3: k functions, k - 1 bounds, 2k encode values.
  int k;
  Function **funcs;        // owned (gmalloc), each function owned
  double *bounds;          // owned (gmalloc)
  double *stitchEncode;    // owned (gmalloc)
  // Type 4.
  PSOp *code;              // owned (gmalloc)
  int codeLen;
  GBool psErrorReported;   // a run-time fault of the program is reported once
  GBool ok;
};

#endif
