// SPDX-License-Identifier: MIT
// A complex number of two doubles, just what the Mandelbrot iteration needs.
#ifndef CORVELLASYNE_COMPLEX_H
#define CORVELLASYNE_COMPLEX_H

class CComplex
{
public:
    double re;
    double im;

    CComplex(double re, double im);

    CComplex operator+(CComplex other) const;
    CComplex operator*(CComplex other) const;
    double Norm() const;  // the squared magnitude: cheaper than Abs and enough for a bound
    // The magnitude. The type offers it; the program does not use it, as
    // the bound on Norm needs no square root.
    double Abs() const;
};

#endif
