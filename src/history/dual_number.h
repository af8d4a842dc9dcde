#pragma once
// A number that carries its derivatives by N inputs along with its value (forward-mode
// automatic differentiation): the optimiser runs the memory model's templates on these to get
// the exact gradient of the loss by all the weights in one pass.

#include <array>
#include <cmath>
#include <cstddef>

namespace sk::fsrs {

template <std::size_t N>
struct Dual {
    double value = 0;
    std::array<double, N> slope{};

    Dual() = default;
    Dual(double v) : value(v) {}  // NOLINT: a constant has no slope

    // The input number i: its slope is 1 by itself and 0 by every other.
    static Dual variable(double v, std::size_t i) {
        Dual d(v);
        d.slope[i] = 1;
        return d;
    }
};

namespace detail {

// value f, and f' for the chain rule: the result's slope is f' times the argument's
template <std::size_t N>
Dual<N> chain(const Dual<N>& x, double f, double derivative) {
    Dual<N> out(f);
    for (std::size_t i = 0; i < N; ++i) out.slope[i] = derivative * x.slope[i];
    return out;
}

}  // namespace detail

template <std::size_t N>
Dual<N> operator-(const Dual<N>& x) {
    return detail::chain(x, -x.value, -1.0);
}

template <std::size_t N>
Dual<N> operator+(const Dual<N>& a, const Dual<N>& b) {
    Dual<N> out(a.value + b.value);
    for (std::size_t i = 0; i < N; ++i) out.slope[i] = a.slope[i] + b.slope[i];
    return out;
}
template <std::size_t N>
Dual<N> operator-(const Dual<N>& a, const Dual<N>& b) {
    Dual<N> out(a.value - b.value);
    for (std::size_t i = 0; i < N; ++i) out.slope[i] = a.slope[i] - b.slope[i];
    return out;
}
template <std::size_t N>
Dual<N> operator*(const Dual<N>& a, const Dual<N>& b) {
    Dual<N> out(a.value * b.value);
    for (std::size_t i = 0; i < N; ++i) out.slope[i] = a.slope[i] * b.value + a.value * b.slope[i];
    return out;
}
template <std::size_t N>
Dual<N> operator/(const Dual<N>& a, const Dual<N>& b) {
    Dual<N> out(a.value / b.value);
    for (std::size_t i = 0; i < N; ++i) {
        out.slope[i] = (a.slope[i] - out.value * b.slope[i]) / b.value;
    }
    return out;
}

template <std::size_t N>
Dual<N> operator+(const Dual<N>& a, double b) {
    Dual<N> out = a;
    out.value += b;
    return out;
}
template <std::size_t N>
Dual<N> operator+(double a, const Dual<N>& b) {
    return b + a;
}
template <std::size_t N>
Dual<N> operator-(const Dual<N>& a, double b) {
    return a + -b;
}
template <std::size_t N>
Dual<N> operator-(double a, const Dual<N>& b) {
    return -b + a;
}
template <std::size_t N>
Dual<N> operator*(const Dual<N>& a, double b) {
    return detail::chain(a, a.value * b, b);
}
template <std::size_t N>
Dual<N> operator*(double a, const Dual<N>& b) {
    return b * a;
}
template <std::size_t N>
Dual<N> operator/(const Dual<N>& a, double b) {
    return a * (1.0 / b);
}
template <std::size_t N>
Dual<N> operator/(double a, const Dual<N>& b) {
    const double q = a / b.value;
    return detail::chain(b, q, -q / b.value);
}

template <std::size_t N>
bool operator<(const Dual<N>& a, const Dual<N>& b) {
    return a.value < b.value;
}

template <std::size_t N>
Dual<N> exp(const Dual<N>& x) {
    const double e = std::exp(x.value);
    return detail::chain(x, e, e);
}
template <std::size_t N>
Dual<N> log(const Dual<N>& x) {
    return detail::chain(x, std::log(x.value), 1.0 / x.value);
}
template <std::size_t N>
Dual<N> pow(const Dual<N>& base, double exponent) {
    const double p = std::pow(base.value, exponent);
    return detail::chain(base, p, exponent * p / base.value);
}
// base^exponent, both varying: d = p * (exponent' ln base + exponent base' / base)
template <std::size_t N>
Dual<N> pow(const Dual<N>& base, const Dual<N>& exponent) {
    const double p = std::pow(base.value, exponent.value);
    const double byBase = exponent.value * p / base.value;
    const double byExponent = p * std::log(base.value);
    Dual<N> out(p);
    for (std::size_t i = 0; i < N; ++i) {
        out.slope[i] = byBase * base.slope[i] + byExponent * exponent.slope[i];
    }
    return out;
}

}  // namespace sk::fsrs
