#include "XRef.h"

XRef *xref = nullptr;

Object *XRef::fetch(int, int, Object *obj) { return obj->initNull(); }
