/*
 * Carries out the parts of a tagged value that depend on its payload: creating containers,
 * duplicating, resolving, releasing and printing. copy() and freePayload() are a pair: what one
 * duplicates or counts up, the other deletes or counts down, so a new owning type needs a case in
 * both.
 */
#include "Object.h"

#include "XRef.h"

// The order must follow ObjectType, since getTypeName() uses the tag as the index.
const char *objTypeNames[numObjTypes] = {
    "boolean", "integer", "real", "string", "name", "null", "array",
    "dictionary", "stream", "ref", "cmd", "error", "eof", "none"};

Object *Object::initArray() {
  type = typeArray;
  array = new Array();
  return this;
}

Object *Object::initDict() {
  type = typeDictionary;
  dict = new Dict();
  return this;
}

// The old payload of obj is overwritten, not released, so obj must own nothing on entry.
Object *Object::copy(Object *obj) {
  *obj = *this;
  switch (type) {
  case typeString:
    obj->string = string->copy();
    break;
  case typeName:
    obj->name = copyString(name);
    break;
  case typeArray:
    array->incRef();
    break;
  case typeDictionary:
    dict->incRef();
    break;
  case typeStream:
    stream->incRef();
    break;
  case typeCmd:
    // A shared command needs only the pointer that the assignment above has already copied.
    if (!cmdShared) {
      obj->cmd = copyString(cmd);
    }
    break;
  default:
    break;
  }
  return obj;
}

// Without an xref, a reference comes back as a reference.
Object *Object::fetch(Object *obj) {
  return (type == typeRef && xref) ? xref->fetch(ref.num, ref.gen, obj) : copy(obj);
}

// Leaves the tag as it is; free() then sets typeNone, which prevents a second release.
void Object::freePayload() {
  switch (type) {
  case typeString:
    delete string;
    break;
  case typeName:
    gfree(name);
    break;
  case typeArray:
    // The container is deleted only when decRef() returns zero.
    if (!array->decRef()) {
      delete array;
    }
    break;
  case typeDictionary:
    if (!dict->decRef()) {
      delete dict;
    }
    break;
  case typeStream:
    if (!stream->decRef()) {
      delete stream;
    }
    break;
  case typeCmd:
    if (!cmdShared) {
      gfree(cmd);
    }
    break;
  default:
    break;
  }
}

void Object::print(FILE *f) {
  Object obj;
  switch (type) {
  case typeBoolean:
    fprintf(f, "%s", booln ? "true" : "false");
    break;
  case typeInteger:
    fprintf(f, "%d", intg);
    break;
  case typeReal:
    fprintf(f, "%g", real);
    break;
  case typeString:
    fprintf(f, "(%s)", string->getCString());
    break;
  case typeName:
    fprintf(f, "/%s", name);
    break;
  case typeNull:
    fprintf(f, "null");
    break;
  case typeArray:
    fprintf(f, "[");
    for (int i = 0; i < arrayGetLength(); ++i) {
      if (i > 0) {
        fprintf(f, " ");
      }
      arrayGetNF(i, &obj);
      obj.print(f);
      obj.free();
    }
    fprintf(f, "]");
    break;
  case typeDictionary:
    fprintf(f, "<<");
    for (int i = 0; i < dictGetLength(); ++i) {
      // A single entry Length 12 prints as "<< /Length 12 >>".
      fprintf(f, " /%s ", dictGetKey(i));
      dictGetValNF(i, &obj);
      obj.print(f);
      obj.free();
    }
    fprintf(f, " >>");
    break;
  case typeStream:
    fprintf(f, "<stream>");
    break;
  case typeRef:
    fprintf(f, "%d %d R", ref.num, ref.gen);
    break;
  case typeCmd:
    fprintf(f, "%s", cmd);
    break;
  case typeError:
    fprintf(f, "<error>");
    break;
  case typeEOF:
    fprintf(f, "<EOF>");
    break;
  case typeNone:
    fprintf(f, "<none>");
    break;
  }
}

void Object::memCheck(FILE *) {}
