#ifndef SEQMETER_MEASURE_MSSSIM_PYRAMID_H
#define SEQMETER_MEASURE_MSSSIM_PYRAMID_H

#include <cstdint>
#include <vector>

#include "kernels/msssim/msssim.h"
#include "kernels/msssim/msssim_kernels.h"

// The MS-SSIM of one plane pair, taken row by row as the rows are read, so
// that no scale is ever held whole: each scale keeps the last 12 rows of its
// row-filtered moments (x, y, x^2, y^2, x y), filters them down the columns
// two output rows at a time (which share 10 of their 11 rows, so each row is
// loaded once for both), and halves its rows two by two into the next scale.
// For a 1920-wide plane that is about 2 MB in all.
class MsssimPyramid {
public:
    // A plane of width x height samples, both at least kMsssimMinSize. Memory
    // is kept from plane to plane and grows only for a wider one.
    void Start(int64_t width, int64_t height, MsssimConstants constants, const MsssimVariant& kernels);

    // The plane's next row of each side, as doubles.
    void PushRow(const double* org, const double* rec);

    // Once every row is in: the plane's MS-SSIM.
    double Finish();

private:
    struct Scale {
        int64_t width = 0;
        int64_t height = 0;
        int64_t rowsIn = 0;
        double sumCs = 0;
        double sumSsim = 0;
        std::vector<double> products;  // x^2, y^2, x y of the row pushed: 3 rows of width
        std::vector<double> filtered;  // 5 moments x 12 rows x (width - 10), a ring of rows
        std::vector<double> moments;   // 2 x 5 x (width - 10): two window rows' means
        std::vector<double> pending;   // 2 x width: the even row waiting for its pair
        std::vector<double> halved;    // 2 x ceil(width / 2): the next scale's row
    };

    void Push(int scale, const double* org, const double* rec);
    // The window rows whose last input row is newest (and the one before it, for two).
    void FilterRows(Scale& scale, int64_t newest, int rows);
    void AddRow(Scale& scale, const double* moments);
    void HalveInto(int scale, const double* orgBelow, const double* recBelow);

    Scale scales_[kMsssimScales];
    MsssimConstants constants_{};
    const MsssimVariant* kernels_ = nullptr;
};

#endif
