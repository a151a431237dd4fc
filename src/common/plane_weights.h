#ifndef SEQMETER_COMMON_PLANE_WEIGHTS_H
#define SEQMETER_COMMON_PLANE_WEIGHTS_H

#include <optional>
#include <string>

// How the test conditions weigh the Y, U and V planes into one figure.
struct PlaneWeights {
    int y = 6;
    int u = 1;
    int v = 1;
    bool operator==(const PlaneWeights&) const = default;
};

// The weights of a convention's three figures: PSNR YUV of the planes'
// PSNRs, wAverage of the planes' BD-rates, and APSNR YUV of the planes'
// squared errors. AWCY's workbooks weigh each 6:1:1; AVM's current ones
// (CTCv5 to v7.1) PSNR YUV 14:1:1, wAverage 23:1:1 and APSNR YUV 4:1:1.
struct WeightSet {
    PlaneWeights yuv;
    PlaneWeights average;
    PlaneWeights aggregate;
    bool operator==(const WeightSet&) const = default;
};

// -W's word: awcy, avm, or Y:U:V (positive whole numbers below 1000) for
// all three figures; none where it is no such word.
std::optional<WeightSet> WeightSetOf(const std::string& word);
extern const char kWeightWords[];  // what -W takes, for messages

std::string WeightsText(const PlaneWeights& weights);  // "14:1:1"

// The weighted PSNR YUV column's name, as -c takes it: yuv611 where every
// weight is one digit, else yuv14_1_1; and the weights of such a name.
std::string YuvColumnName(const PlaneWeights& weights);
std::optional<PlaneWeights> YuvColumnWeights(const std::string& column);

// (Y y + U u + V v) / (Y + U + V).
double Weighed(const PlaneWeights& weights, double y, double u, double v);

#endif
