// Scalar math helpers: tables of mod, truediv, arg, sgn, abs and the NaN/infinity tests.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/qovmathutil25_mathfns1.hpp"

TEST(foundation_mathfns, ConstantsHaveTheirBitPatterns)
{
    uint64_t dbits;
    // The test compares bit patterns rather than values, because a NaN never equals itself, so
    // only the exact bits show which NaN was chosen.
    std::memcpy(&dbits, &qov::nan, sizeof(dbits));
    EXPECT_EQ(dbits, 0x7FF8000000000000ULL);
    uint32_t fbits;
    std::memcpy(&fbits, &qov::fnan, sizeof(fbits));
    EXPECT_EQ(fbits, 0x7FC00000u);
    EXPECT_TRUE(std::isinf(qov::inf) && qov::inf > 0);
    EXPECT_TRUE(std::isinf(qov::finf) && qov::finf > 0);
    // These are exact comparisons, so each constant must be the one nearest value that acos(-1)
    // gives in its type.
    EXPECT_EQ(qov::pi, std::acos(-1.0));
    EXPECT_EQ(qov::pif, (float)std::acos(-1.0));
}

TEST(foundation_mathfns, IntegerModTable)
{
    struct Case {
        long a, b, want;
    };
    // When the C remainder a % b is negative, b is added to it. For example, -7 mod 3 is -1 + 3 =
    // 2, and -7 mod -3 is -1 + -3 = -4. A zero divisor yields 0, and INT_MIN mod -1 yields 0
    // instead of overflowing.
    const Case cases[] = {
        {-7, 3, 2}, {7, -3, 1}, {-7, -3, -4}, {7, 3, 1}, {6, 3, 0}, {-6, 3, 0},
        {0, 5, 0},  {5, 0, 0},  {-1, 1000, 999}, {INT_MIN, -1, 0}, {INT_MIN, 3, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qov::mod((int)c.a, (int)c.b), (int)c.want) << c.a << " mod " << c.b;
        // INT_MIN rows are checked only in the int form; the long form's own extreme, LONG_MIN, is
        // checked after the loop.
        if (c.a != INT_MIN) {
            EXPECT_EQ(qov::mod(c.a, c.b), c.want) << c.a << " mod " << c.b;
        }
    }
    EXPECT_EQ(qov::mod(LONG_MIN, -1L), 0L);
    // The operands exceed 32 bits, so a long overload that narrowed them would fail. The remainder
    // -1 plus 2^40 gives 2^40 - 1.
    EXPECT_EQ(qov::mod(-(1L << 40) - 1, 1L << 40), (1L << 40) - 1);
}

TEST(foundation_mathfns, FloatingModTable)
{
    struct Case {
        double a, b, want;
    };
    // The floating form follows the same rule as the integer one: fmod(-0.5, 2) is -0.5, and
    // adding 2 gives 1.5.
    const Case cases[] = {
        {-0.5, 2.0, 1.5}, {5.5, 2.0, 1.5}, {-7.0, 3.0, 2.0}, {7.0, -3.0, 1.0}, {-7.0, -3.0, -4.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(qov::mod(c.a, c.b), c.want) << c.a << " mod " << c.b;
        EXPECT_FLOAT_EQ(qov::mod((float)c.a, (float)c.b), (float)c.want) << c.a << " mod " << c.b;
    }
}

TEST(foundation_mathfns, TruedivRoundsDownForOppositeSigns)
{
    struct Case {
        long a, b, want;
    };
    // Opposite signs round toward minus infinity, so 7 / -2 is -4, not -3. Division by zero yields
    // 0, INT_MIN / -1 yields INT_MIN instead of trapping, and INT_MAX / -1 is exact.
    const Case cases[] = {
        {7, 2, 3},   {-7, -2, 3}, {5, 0, 0},   {7, -2, -4}, {-7, 2, -4}, {-6, 2, -3},
        {0, -5, 0},  {6, -3, -2}, {-1, 3, -1}, {1, -3, -1}, {0, 5, 0},   {-9, -3, 3},
        {INT_MIN, -1, INT_MIN},   {INT_MIN, 1, INT_MIN},    {INT_MAX, -1, -INT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qov::truediv((int)c.a, (int)c.b), (int)c.want) << c.a << " / " << c.b;
        if (c.a != INT_MIN) {
            EXPECT_EQ(qov::truediv(c.a, c.b), c.want) << c.a << " / " << c.b;
        }
    }
    EXPECT_EQ(qov::truediv(LONG_MIN, -1L), LONG_MIN);
    // Against floor division in floating point for a sweep of small operands.
    for (int a = -20; a <= 20; a++)
        for (int b = -6; b <= 6; b++) {
            // A zero divisor has no floor quotient to compare against; its result of 0 is covered
            // by the table.
            if (b == 0) continue;
            EXPECT_EQ(qov::truediv(a, b), (int)std::floor((double)a / b)) << a << " / " << b;
        }
}

TEST(foundation_mathfns, ArgTable)
{
    struct Case {
        double x, y, want_double, want_float;
    };
    const double pi = std::acos(-1.0);
    // The double form returns the angle in [0, 2 pi). A component of 1e-11 counts as zero in both
    // forms, so (0, -1e-11) gives 0 rather than 3 pi / 2.
    const Case cases[] = {
        {1, 0, 0, 0},
        {0, 1, pi / 2, pi / 2},
        {-1, 0, pi, pi},
        {0, -1, 3 * pi / 2, pi / 2},  // the float form adds pi, not 2 pi
        {1, -1, 7 * pi / 4, 3 * pi / 4},
        {1e-11, 0, 0, 0},
        {0, -1e-11, 0, 0},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(qov::arg(c.x, c.y), c.want_double, 1e-12) << c.x << ", " << c.y;
        EXPECT_NEAR(qov::arg((float)c.x, (float)c.y), (float)c.want_float, 1e-6)
            << c.x << ", " << c.y;
    }
}

TEST(foundation_mathfns, SignAbsAndClassification)
{
    const double nan = std::nan("");
    EXPECT_EQ(qov::sgn(3.5), 1.0);
    EXPECT_EQ(qov::sgn(-1e-300), -1.0);
    // Negative zero and NaN both have sign 0, not -1.
    EXPECT_EQ(qov::sgn(-0.0), 0.0);
    EXPECT_EQ(qov::sgn(nan), 0.0);
    EXPECT_EQ(qov::sgn(-2.0f), -1.0f);
    EXPECT_EQ(qov::sgn((float)nan), 0.0f);

    // abs clears the sign bit of negative zero and of a negative NaN, not just of ordinary
    // negatives.
    EXPECT_FALSE(std::signbit(qov::abs(-0.0)));
    EXPECT_EQ(qov::abs(-2.5), 2.5);
    EXPECT_EQ(qov::abs(-2.5f), 2.5f);
    EXPECT_TRUE(std::isnan(qov::abs(-nan)) && !std::signbit(qov::abs(-nan)));
    EXPECT_EQ(qov::abs(-5), 5);
    // The integer forms wrap on the most negative value and return it unchanged.
    EXPECT_EQ(qov::abs(INT_MIN), INT_MIN);
    EXPECT_EQ(qov::abs(-5L), 5L);
    EXPECT_EQ(qov::abs(LONG_MIN), LONG_MIN);

    struct Case {
        double x;
        bool isnan, isinf;
    };
    const Case cases[] = {
        {nan, true, false},    {HUGE_VAL, false, true}, {-HUGE_VAL, false, true},
        {1e30, false, false},  {0.0, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qov::isnan(c.x), c.isnan) << c.x;
        EXPECT_EQ(qov::isinf(c.x), c.isinf) << c.x;
        EXPECT_EQ(qov::isinfnan(c.x), c.isnan || c.isinf) << c.x;
        EXPECT_EQ(qov::isnan((float)c.x), c.isnan) << c.x;
        EXPECT_EQ(qov::isinfnan((float)c.x), c.isnan || c.isinf) << c.x;
    }
    EXPECT_TRUE(qov::isinf(-HUGE_VALF));
    EXPECT_FALSE(qov::isinf(3e38f));
    // 1e300 would overflow to infinity as a float, so this fails if the double overload narrows
    // its argument.
    EXPECT_FALSE(qov::isinf(1e300));
}
