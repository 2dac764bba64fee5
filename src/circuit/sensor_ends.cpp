#include "circuit/sensor_ends.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace thermtab {

namespace {

// A rational of the form m * 2^e, m a signed integer of any size: every
// double is one, and sums and products of them stay exact.
struct exact {
    bool negative = false;
    std::vector<std::uint32_t> digits;  // magnitude, least significant first; empty is zero
    long exponent = 0;
};

void trim(exact& x) {
    while (!x.digits.empty() && x.digits.back() == 0) x.digits.pop_back();
    if (x.digits.empty()) x.negative = false;
}

exact of(double d) {
    exact x;
    int e = 0;
    double f = std::frexp(d, &e);  // d = f * 2^e, 0.5 <= |f| < 1
    auto m = static_cast<std::int64_t>(std::ldexp(f, 53));  // exact: 53 bits
    x.negative = m < 0;
    std::uint64_t u = static_cast<std::uint64_t>(m < 0 ? -m : m);
    x.digits = {static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(u >> 32)};
    x.exponent = e - 53;
    trim(x);
    return x;
}

std::vector<std::uint32_t> shifted_left(const std::vector<std::uint32_t>& a, long bits) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(bits / 32), 0u);
    unsigned rest = static_cast<unsigned>(bits % 32);
    std::uint32_t carry = 0;
    for (std::uint32_t d : a) {
        out.push_back(rest == 0 ? d : (d << rest) | carry);
        carry = rest == 0 ? 0 : d >> (32 - rest);
    }
    out.push_back(carry);
    return out;
}

// |a| compared with |b|: -1, 0 or 1 (both trimmed of high zeros).
int compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

exact operator*(const exact& a, const exact& b) {
    exact x;
    x.negative = a.negative != b.negative;
    x.exponent = a.exponent + b.exponent;
    x.digits.assign(a.digits.size() + b.digits.size(), 0u);
    for (std::size_t i = 0; i < a.digits.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.digits.size(); ++j) {
            std::uint64_t t = static_cast<std::uint64_t>(a.digits[i]) * b.digits[j] + x.digits[i + j] + carry;
            x.digits[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        x.digits[i + b.digits.size()] = static_cast<std::uint32_t>(carry);
    }
    trim(x);
    return x;
}

exact operator+(const exact& a, const exact& b) {
    if (a.digits.empty()) return b;
    if (b.digits.empty()) return a;
    // Both on the smaller exponent.
    long e = std::min(a.exponent, b.exponent);
    exact p = a, q = b;
    p.digits = shifted_left(a.digits, a.exponent - e);
    q.digits = shifted_left(b.digits, b.exponent - e);
    trim(p);
    trim(q);
    exact x;
    x.exponent = e;
    if (p.negative == q.negative) {
        x.negative = p.negative;
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < std::max(p.digits.size(), q.digits.size()); ++i) {
            std::uint64_t t = carry + (i < p.digits.size() ? p.digits[i] : 0u) + (i < q.digits.size() ? q.digits[i] : 0u);
            x.digits.push_back(static_cast<std::uint32_t>(t));
            carry = t >> 32;
        }
        x.digits.push_back(static_cast<std::uint32_t>(carry));
    } else {
        int order = compare(p.digits, q.digits);
        if (order == 0) return exact{};
        const exact& big = order > 0 ? p : q;
        const exact& small = order > 0 ? q : p;
        x.negative = big.negative;
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < big.digits.size(); ++i) {
            std::int64_t t = static_cast<std::int64_t>(big.digits[i]) - borrow -
                             (i < small.digits.size() ? static_cast<std::int64_t>(small.digits[i]) : 0);
            borrow = t < 0 ? 1 : 0;
            x.digits.push_back(static_cast<std::uint32_t>(t + (borrow << 32)));
        }
    }
    trim(x);
    return x;
}

bool operator==(const exact& a, const exact& b) {
    exact minus_b = b;
    minus_b.negative = !b.negative && !b.digits.empty();
    return (a + minus_b).digits.empty();
}

// The count (a fraction num/den of it) a sensor branch of `branch` ohms
// (series and parallel included; none: infinite) drives the pin to, as the
// circuit's formula gives it: 255 * pin / reference.
struct fraction {
    exact num, den;
    double approximate;
};

struct branch_ohms {
    exact value;
    double approximate;
};

fraction count_at(const wiring& w, const std::optional<branch_ohms>& branch) {
    const divider_circuit& c = w.circuit;
    double ref = c.adc_ref.value_or(5.0), supply = c.supply.value_or(ref);
    exact k = of(255.0) * of(supply), r = of(ref), b = of(w.bias);
    fraction f;
    if (c.divider_top) {
        exact bottom = of(*c.divider_bottom), chain = of(*c.divider_top) + bottom;
        double chain_d = *c.divider_top + *c.divider_bottom;
        if (branch) {
            const exact& x = branch->value;
            double xd = branch->approximate;
            f.num = k * x * bottom;
            f.den = r * (x * chain + b * (x + chain));
            f.approximate = 255.0 * supply * xd * *c.divider_bottom / (ref * (xd * chain_d + w.bias * (xd + chain_d)));
        } else {
            f.num = k * bottom;
            f.den = r * (chain + b);
            f.approximate = 255.0 * supply * *c.divider_bottom / (ref * (chain_d + w.bias));
        }
    } else if (branch) {
        const exact& x = branch->value;
        f.num = k * x;
        f.den = r * (x + b);
        f.approximate = 255.0 * supply * branch->approximate / (ref * (branch->approximate + w.bias));
    } else {
        f.num = k;
        f.den = r;
        f.approximate = 255.0 * supply / ref;
    }
    return f;
}

// The count 1..254 the fraction is exactly, or 0.
int exact_count(const fraction& f) {
    if (!std::isfinite(f.approximate)) return 0;
    double nearest = std::round(f.approximate);
    if (!(nearest >= 1.0 && nearest <= 254.0)) return 0;
    return f.num == of(nearest) * f.den ? static_cast<int>(nearest) : 0;
}

}  // namespace

sensor_end_counts sensor_end_counts_of(const wiring& w) {
    sensor_end_counts ends;
    const divider_circuit& c = w.circuit;
    if (!c.given()) return ends;  // the stock divider: 255 and 0
    // Open: the branch is the parallel resistor and the series one, or nothing.
    std::optional<branch_ohms> open;
    if (c.parallel)
        open = branch_ohms{of(*c.parallel) + of(c.series.value_or(0.0)), *c.parallel + c.series.value_or(0.0)};
    ends.open = exact_count(count_at(w, open));
    // Shorted: the series resistor alone; without one the pin is at 0.
    if (c.series && *c.series > 0.0) ends.shorted = exact_count(count_at(w, branch_ohms{of(*c.series), *c.series}));
    return ends;
}

}  // namespace thermtab
