/*
 * Turns the filter entries of a stream dictionary into nested decoder objects. addFilters reads
 * the names and parameters and hands them one pair at a time to makeFilter, which wraps the stream
 * built so far and returns the new outermost one. Reading from the result therefore pulls data
 * through the last named filter, down to the stream addFilters was called on.
 */
#include "Stream.h"

#include <cstring>

#include "ASCII85Stream.h"
#include "ASCIIHexStream.h"
#include "CCITTFaxStream.h"
#include "DCTStream.h"
#include "Error.h"
#include "FlateStream.h"
#include "JBIG2Stream.h"
#include "JPXStream.h"
#include "LZWStream.h"
#include "PredictorStream.h"
#include "RunLengthStream.h"

// Filter chains: the decoders that a stream dictionary's Filter and
// DecodeParms entries name, built from the inside out.

Stream *Stream::addFilters(Object *dict) {
  Stream *str = this;
  if (!dict->isDict()) {
    return str;
  }
  Object filter, params;
  dict->dictLookup("Filter", &filter);
  // The short keys F and DP are looked up only when the long ones give null; the null is freed
  // before its Object is filled again.
  if (filter.isNull()) {
    filter.free();
    dict->dictLookup("F", &filter);
  }
  dict->dictLookup("DecodeParms", &params);
  if (params.isNull()) {
    params.free();
    dict->dictLookup("DP", &params);
  }
  if (filter.isName()) {
    str = makeFilter(filter.getName(), str, &params);
  } else if (filter.isArray()) {
    // The first name wraps this stream and the last ends up outermost: ASCII85Decode followed by
    // FlateDecode gives a FlateStream that reads from an ASCII85Stream.
    for (int i = 0; i < filter.arrayGetLength(); ++i) {
      Object name, params1;
      filter.arrayGet(i, &name);
      // Parameters pair with filters by index. A lone dictionary beside a filter array, or a
      // parameter array that is too short, leaves null here, which makes the filter use its
      // defaults.
      if (params.isArray() && i < params.arrayGetLength()) {
        params.arrayGet(i, &params1);
      } else {
        params1.initNull();
      }
      if (name.isName()) {
        str = makeFilter(name.getName(), str, &params1);
      } else {
        error(getPos(), "Bad filter name");
        // The loop goes on, so later filters are stacked on this EOFStream.
        str = new EOFStream(str);
      }
      name.free();
      params1.free();
    }
  } else if (!filter.isNull()) {
    error(getPos(), "Bad 'Filter' attribute in stream");
  }
  filter.free();
  params.free();
  return str;
}

// A decode parameter is taken only when its (fetched) value has the right
// type; anything else leaves the default.
static int intParam(Object *params, const char *key, int def) {
  if (!params->isDict()) {
    return def;
  }
  Object obj;
  int val = params->dictLookup(key, &obj)->isInt() ? obj.getInt() : def;
  obj.free();
  return val;
}

static GBool boolParam(Object *params, const char *key, GBool def) {
  if (!params->isDict()) {
    return def;
  }
  Object obj;
  GBool val = params->dictLookup(key, &obj)->isBool() ? obj.getBool() : def;
  obj.free();
  return val;
}

// A Predictor other than 1 puts the row predictor over the decoder.
static Stream *withPredictor(Stream *decoder, int predictor, int columns, int colors, int bits) {
  if (predictor == 1) {
    return decoder;
  }
  return new PredictorStream(decoder, predictor, columns, colors, bits);
}

Stream *Stream::makeFilter(const char *name, Stream *str, Object *params) {
  if (!strcmp(name, "FlateDecode") || !strcmp(name, "Fl")) {
    int predictor = intParam(params, "Predictor", 1);
    int columns = intParam(params, "Columns", 1);
    int colors = intParam(params, "Colors", 1);
    int bits = intParam(params, "BitsPerComponent", 8);
    // Without parameters the predictor is 1 and the FlateStream itself is returned; with a
    // Predictor of 12 it comes back inside a PredictorStream.
    return withPredictor(new FlateStream(str), predictor, columns, colors, bits);
  }
  if (!strcmp(name, "LZWDecode") || !strcmp(name, "LZW")) {
    int predictor = intParam(params, "Predictor", 1);
    int columns = intParam(params, "Columns", 1);
    int colors = intParam(params, "Colors", 1);
    int bits = intParam(params, "BitsPerComponent", 8);
    int early = intParam(params, "EarlyChange", 1);
    return withPredictor(new LZWStream(str, early), predictor, columns, colors, bits);
  }
  if (!strcmp(name, "CCITTFaxDecode") || !strcmp(name, "CCF")) {
    // Each field serves as its own default, so a missing or mistyped key keeps the value
    // CCITTFaxParams was constructed with.
    CCITTFaxParams p;
    p.encoding = intParam(params, "K", p.encoding);
    p.endOfLine = boolParam(params, "EndOfLine", p.endOfLine);
    p.byteAlign = boolParam(params, "EncodedByteAlign", p.byteAlign);
    p.columns = intParam(params, "Columns", p.columns);
    p.rows = intParam(params, "Rows", p.rows);
    p.endOfBlock = boolParam(params, "EndOfBlock", p.endOfBlock);
    p.black = boolParam(params, "BlackIs1", p.black);
    return new CCITTFaxStream(str, p.encoding, p.endOfLine, p.byteAlign, p.columns, p.rows,
                              p.endOfBlock, p.black);
  }
  if (!strcmp(name, "ASCIIHexDecode") || !strcmp(name, "AHx")) {
    return new ASCIIHexStream(str);
  }
  if (!strcmp(name, "ASCII85Decode") || !strcmp(name, "A85")) {
    return new ASCII85Stream(str);
  }
  if (!strcmp(name, "RunLengthDecode") || !strcmp(name, "RL")) {
    return new RunLengthStream(str);
  }
  if (!strcmp(name, "DCTDecode") || !strcmp(name, "DCT")) {
    return new DCTStream(str);
  }
  if (!strcmp(name, "JBIG2Decode")) {
    Object globals;
    if (params->isDict()) {
      params->dictLookup("JBIG2Globals", &globals);
    } else {
      globals.initNull();
    }
    Stream *jbig2 = new JBIG2Stream(str, &globals);
    // Freed as soon as the constructor returns, so JBIG2Stream must not rely on this local Object
    // afterwards.
    globals.free();
    return jbig2;
  }
  if (!strcmp(name, "JPXDecode")) {
    return new JPXStream(str);
  }
  // The position reported is that of the stream addFilters was called on, not of str.
  error(getPos(), "Unknown filter '%s'", name);
  return new EOFStream(str);
}

