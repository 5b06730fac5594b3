// Fuzz target: a whole document through the image device, every image
// written (as PBM, PPM or, for inputs of odd length, JPEG) into a private
// directory that is emptied after each input. The annotations' appearances
// are drawn for every other pair of lengths. JBIG2 bitmaps are held to
// 64 KiB, and with them the JBIG2 decoding work (as in fuzz_jbig2), so that
// the fuzzer's time limit is not the first bound reached.
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "GString.h"
#include "ImageOutputDev.h"
#include "JBIG2Stream.h"
#include "PDFDoc.h"
#include "Params.h"
#include "XRef.h"

static std::string outDir() {
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/fuzz-images-XXXXXX";
    const char *d = mkdtemp(tmpl);
    dir = d ? d : "/tmp";
  }
  return dir;
}

static void emptyDir(const std::string &dir) {
  DIR *d = opendir(dir.c_str());
  if (!d) {
    return;
  }
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") {
      unlink((dir + "/" + n).c_str());
    }
  }
  closedir(d);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  quietErrors();
  static bool init = false;
  if (!init) {
    JBIG2Stream::setMaxBitmapBytes(1 << 16);
    init = true;
  }
  FuzzFile file(data, size);
  if (!file.ok()) {
    return 0;
  }
  xref = nullptr;
  drawAnnotations = (size / 2) % 2 == 1;
  PDFDoc *doc = new PDFDoc(new GString(file.name().c_str()));
  if (doc->isOk()) {
    std::string root = outDir() + "/img";
    ImageOutputDev *out = new ImageOutputDev(root.c_str(), size % 2 == 1);
    if (out->isOk()) {
      int n = doc->getNumPages();
      doc->displayPages(out, 1, n < 16 ? n : 16, 72, 0);
    }
    delete out;
  }
  delete doc;
  emptyDir(outDir());
  return 0;
}
