// The one table of typeface names: what each command prints and what --face takes.

#include <gtest/gtest.h>

#include <string>

#include "font/atlas/typeface_names.hpp"

namespace
{

// Each entry pairs an input with the number it must give, where untouched marks a refusal.
// Matching is exact, so capitals, a trailing space and an underscore are all refused. "bolditalic"
// and "bold italic" are accepted besides the printed "bold-italic".
TEST(typeface_names, NamesParseToTheirNumbers)
{
    const int32_t untouched = 99;
    const struct
    {
        const char* name;
        int32_t typeface;  // untouched: refused
    } cases[] = {
        {"regular", 0},
        {"bold", 1},
        {"italic", 2},
        {"bold-italic", 3},
        {"normal", 0},  // the 4.1 tools' word
        {"bolditalic", 3},
        {"bold italic", 3},
        {"Regular", untouched},
        {"NORMAL", untouched},
        {"", untouched},
        {"regular ", untouched},
        {"bold_italic", untouched},
        {"heavy", untouched},
        {"unknown", untouched},
        {nullptr, untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name == nullptr ? "(null)" : c.name);
        // t starts at untouched, so a refused name that still wrote a number fails the second
        // check.
        int32_t t = untouched;
        EXPECT_EQ(qov::atlas::typeface_from_name(c.name, &t), c.typeface != untouched);
        EXPECT_EQ(t, c.typeface);
    }
    // A null out pointer makes even a good name fail.
    EXPECT_FALSE(qov::atlas::typeface_from_name("bold", nullptr));
}

TEST(typeface_names, PrintedNamesAreTheFourAndParseBack)
{
    const char* const printed[4] = {"regular", "bold", "italic", "bold-italic"};
    // Each printed name must parse back to its own number.
    for (int32_t t = 0; t < 4; t++) {
        EXPECT_EQ(std::string(qov::atlas::typeface_name(t)), printed[t]);
        int32_t back = -1;
        EXPECT_TRUE(qov::atlas::typeface_from_name(qov::atlas::typeface_name(t), &back));
        EXPECT_EQ(back, t);
    }
    // Numbers outside 0-3, including both int32 extremes, print as "unknown", which the first test
    // shows does not parse.
    for (int32_t t : {-1, 4, INT32_MAX, INT32_MIN})
        EXPECT_EQ(std::string(qov::atlas::typeface_name(t)), "unknown") << t;
}

}  // namespace
