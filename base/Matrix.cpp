/*
 * Compares elements as raw bytes, so 0.0 and -0.0 differ.
 */
#include "base/Matrix.h"

#include <cstring>

bool Matrix4x4::Equals(const Matrix4x4& a, const Matrix4x4& b)
{
    return std::memcmp(a.mElements, b.mElements, sizeof(a.mElements)) == 0;
}
