#ifndef FOUNDATION_TESTUTIL_HPP
#define FOUNDATION_TESTUTIL_HPP

// Byte-exact conversions between qovstring and std::string for the string tests: both keep
// every byte, zeros included.

#include <string>

#include <gtest/gtest.h>

#include "foundation/qovstring4_class.hpp"

namespace foundationtest
{

inline std::string bytes(const qov::qovstring& s)
{
    return std::string(s.cstring, (size_t)s.length);
}

inline qov::qovstring from_bytes(const std::string& b)
{
    qov::qovstring s;
    EXPECT_EQ(s.resize((int)b.size()), qov::qovstring_success);
    for (size_t i = 0; i < b.size(); i++) s[(int)i] = b[i];
    return s;
}

}  // namespace foundationtest

#endif
