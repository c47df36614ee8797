#ifndef OMBRIX_M3G_MATRIX_H
#define OMBRIX_M3G_MATRIX_H

namespace ombrix_m3g {

// 16 floats in the order a file stores them (row-major); no identity flag.
class Matrix {
public:
    Matrix();
    void set(const float* m);
    void getMatrix(float* out) const;
    const float* data() const { return m_values; }

private:
    float m_values[16];
};

}

#endif
