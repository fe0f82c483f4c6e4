// SPDX-License-Identifier: MIT
#include "complex.h"

#include <cmath>

CComplex::CComplex(double re, double im) : re(re), im(im)
{
}

CComplex CComplex::operator+(CComplex other) const
{
    return CComplex(re + other.re, im + other.im);
}

CComplex CComplex::operator*(CComplex other) const
{
    // The imaginary parts' product is subtracted because i * i = -1: (1 + 2i)(3 + 4i) gives -5 +
    // 10i.
    return CComplex(re * other.re - im * other.im, re * other.im + im * other.re);
}

double CComplex::Norm() const
{
    return re * re + im * im;
}

double CComplex::Abs() const
{
    // For 3 + 4i, Norm gives 25 and the root 5.
    return std::sqrt(Norm());
}
