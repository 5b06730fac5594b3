/*
 * Runs a document through the text device by way of temporary files and returns the output file's
 * bytes.
 */
#include "support/ExtractText.h"

#include <gtest/gtest.h>

#include <memory>

#include "GString.h"
#include "PDFDoc.h"
#include "TextOutputDev.h"
#include "XRef.h"
#include "support/TempFile.h"

std::string extractText(const std::string &pdf, TextEncoding enc) {
  TextEncoding saved = textEncoding;
  textEncoding = enc;
  TempFile file(pdf);
  TempDir dir;
  std::string out = dir.file("out.txt");
  xref = nullptr;
  {
    // The block destroys the device, then the document, before the output file is read back.
    std::unique_ptr<PDFDoc> doc(new PDFDoc(new GString(file.path().c_str())));
    EXPECT_TRUE(doc->isOk());
    TextOutputDev dev(out.c_str(), enc, gFalse);
    doc->displayPages(&dev, 1, doc->getNumPages(), 72, 0);
  }
  textEncoding = saved;
  return readFile(out);
}
