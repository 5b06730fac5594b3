// Params: reads the per-user configuration file into the font-directory
// and font-name-mapping tables. Silent by design: a missing file, unknown
// keywords and malformed lines are all ignored.
#include "Params.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "GString.h"
#include "gfile.h"
#include "gmem.h"

char **fontPath = nullptr;
int fontPathLen = 0;
int fontPathSize = 0;

TextEncoding textEncoding = textEncodingLatin1;

GBool drawAnnotations = gFalse;
TextLayout textLayout = textLayoutPhysical;
int jobs = 1;

DevFontMapEntry *devFontMap = nullptr;
int devFontMapLen = 0;
int devFontMapSize = 0;

// Both tables start at and grow by this many entries.
static const int paramsGrowStep = 8;

static void addFontPath(const char *dir) {
  // There must always be room for the terminating entry.
  if (fontPathLen + 1 >= fontPathSize) {
    fontPathSize += paramsGrowStep;
    fontPath = (char **)grealloc(fontPath, fontPathSize * (int)sizeof(char *));
  }
  fontPath[fontPathLen++] = copyString(dir);
  fontPath[fontPathLen] = nullptr;
}

static void addDevFontMap(const char *pdfName, const char *mappedName) {
  if (devFontMapLen + 1 >= devFontMapSize) {
    devFontMapSize += paramsGrowStep;
    devFontMap = (DevFontMapEntry *)grealloc(
        devFontMap, devFontMapSize * (int)sizeof(DevFontMapEntry));
  }
  devFontMap[devFontMapLen].pdfName = copyString(pdfName);
  devFontMap[devFontMapLen].mappedName = copyString(mappedName);
  ++devFontMapLen;
  devFontMap[devFontMapLen].pdfName = nullptr;
  devFontMap[devFontMapLen].mappedName = nullptr;
}

// One line of the file (or a 254-byte piece of a longer one); the line is
// changed in place.
static void parseLine(char *line) {
  static const char *delims = " \t\r\n";
  char *p1 = strtok(line, delims);
  if (!p1) {
    return;
  }
  if (!strcmp(p1, "fontpath")) {
    char *dir = strtok(nullptr, delims);
    if (dir) {
      addFontPath(dir);
    }
  } else if (!strcmp(p1, "textEncoding")) {
    // An unknown encoding name is as silent as an unknown keyword.
    char *encName = strtok(nullptr, delims);
    if (!encName) {
      return;
    }
    if (!strcmp(encName, "UTF-8")) {
      textEncoding = textEncodingUTF8;
    } else if (!strcmp(encName, "Latin1")) {
      textEncoding = textEncodingLatin1;
    } else if (!strcmp(encName, "ASCII7")) {
      textEncoding = textEncodingASCII7;
    }
  } else if (!strcmp(p1, "textLayout")) {
    // An unknown layout name is as silent as an unknown keyword.
    char *layoutName = strtok(nullptr, delims);
    if (!layoutName) {
      return;
    }
    if (!strcmp(layoutName, "physical")) {
      textLayout = textLayoutPhysical;
    } else if (!strcmp(layoutName, "reading")) {
      textLayout = textLayoutReading;
    }
  } else if (!strcmp(p1, "jobs")) {
    // Only digits count; a count that is too large is taken as the
    // largest, which the tool bounds anyway.
    char *count = strtok(nullptr, delims);
    if (!count || !*count || strspn(count, "0123456789") != strlen(count)) {
      return;
    }
    long n = 0;
    for (const char *p = count; *p && n <= INT_MAX; ++p) {
      n = n * 10 + (*p - '0');
    }
    jobs = n > INT_MAX ? INT_MAX : (int)n;
  } else if (!strcmp(p1, "fontmap")) {
    char *pdfName = strtok(nullptr, delims);
    if (!pdfName) {
      return;
    }
    // The mapped name is the rest of the line: inner spaces belong to it.
    char *rest = strtok(nullptr, "\t\r\n");
    if (!rest) {
      return;
    }
    while (*rest == ' ') {
      ++rest;
    }
    char *end = rest + strlen(rest);
    while (end > rest && end[-1] == ' ') {
      --end;
    }
    *end = '\0';
    // A mapped name of spaces only counts as missing, because
    // nothing is left of it once the spaces are removed.
    if (*rest) {
      addDevFontMap(pdfName, rest);
    }
  } else if (!strcmp(p1, "drawAnnotations")) {
    // Any other word, or none, is as silent as an unknown keyword.
    char *value = strtok(nullptr, delims);
    if (value && !strcmp(value, "yes")) {
      drawAnnotations = gTrue;
    } else if (value && !strcmp(value, "no")) {
      drawAnnotations = gFalse;
    }
  }
}

void initParams(const char *userConfigFile) {
  textEncoding = textEncodingLatin1;
  drawAnnotations = gFalse;
  textLayout = textLayoutPhysical;
  jobs = 1;
  fontPathSize = paramsGrowStep;
  fontPathLen = 0;
  fontPath = (char **)gmalloc(fontPathSize * (int)sizeof(char *));
  fontPath[0] = nullptr;
  devFontMapSize = paramsGrowStep;
  devFontMapLen = 0;
  devFontMap = (DevFontMapEntry *)gmalloc(devFontMapSize * (int)sizeof(DevFontMapEntry));
  devFontMap[0].pdfName = nullptr;
  devFontMap[0].mappedName = nullptr;

  GString *fileName = appendToPath(getHomeDir(), userConfigFile);
  FILE *f = fopen(fileName->getCString(), "r");
  delete fileName;
  if (!f) {
    return;
  }
  char buf[256];
  // Each read takes at most 254 characters; the rest of a longer line is
  // read as a line of its own.
  while (fgets(buf, (int)sizeof(buf) - 1, f)) {
    parseLine(buf);
  }
  fclose(f);
}

void freeParams() {
  if (fontPath) {
    for (int i = 0; i < fontPathLen; ++i) {
      gfree(fontPath[i]);
    }
    gfree(fontPath);
    fontPath = nullptr;
  }
  fontPathLen = fontPathSize = 0;
  if (devFontMap) {
    for (int i = 0; i < devFontMapLen; ++i) {
      gfree(devFontMap[i].pdfName);
      gfree(devFontMap[i].mappedName);
    }
    gfree(devFontMap);
    devFontMap = nullptr;
  }
  devFontMapLen = devFontMapSize = 0;
  textEncoding = textEncodingLatin1;
  drawAnnotations = gFalse;
  textLayout = textLayoutPhysical;
  jobs = 1;
}
