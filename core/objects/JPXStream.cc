// JPXStream: everything is inline in the header; this file proves that the
// header compiles alone.
#include "JPXStream.h"
