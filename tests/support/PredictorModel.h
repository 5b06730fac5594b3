// PredictorModel: the PNG and TIFF row predictors written plainly, a byte
// and a sample at a time, as the oracle for StreamPredictor and
// PredictorStream.
#ifndef TESTS_SUPPORT_PREDICTORMODEL_H
#define TESTS_SUPPORT_PREDICTORMODEL_H

#include <string>
#include <utility>
#include <vector>

// Every output byte of the predicted data raw (read from a MemStream at
// position 0), with the source position after the row that holds it.
std::vector<std::pair<int, int>> predictBytewise(const std::string &raw, int predictor, int width,
                                                 int comps, int bits);

#endif
