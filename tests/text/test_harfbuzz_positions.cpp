// Our pens against HarfBuzz's shaping of the same lines: DejaVu Sans and Serif in aa and sdf
// atlases at 32 px, drawn at 1x, 2.5x and 4x. Which HarfBuzz font stands for which layout rule,
// and how close the pens must come, is in bench/check_positions.hpp.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "bench/check_positions.hpp"
#include "tests/font/fonttest_util.hpp"

namespace
{

using qov::atlas::glyph_mode;

const std::string dejavu_serif = fonttest::dejavu_dir + "DejaVuSerif.ttf";

// (font, mode, output size, text): every combination is a case.
using position_case = std::tuple<std::string, glyph_mode, float, std::string>;

class HarfBuzzPositions : public ::testing::TestWithParam<position_case>
{
};

TEST_P(HarfBuzzPositions, PensFollowHarfBuzzShaping)
{
    const auto& [font, mode, size, text] = GetParam();
    if (!std::filesystem::exists(font)) GTEST_SKIP() << font << " is not installed";
    qov::atlas::atlas a;
    ASSERT_TRUE(poscheck::build_atlas(font, mode, {text}, &a));
    const poscheck::line_check c = poscheck::check_line(font, a, text, size);
    for (const std::string& f : c.faults) ADD_FAILURE() << f;
    // Every inked character compared: all but the spaces.
    long inked = 0;
    for (uint32_t ch : poscheck::code_points(text)) inked += ch != ' ';
    EXPECT_EQ(c.compared, inked);
}

std::string case_name(const ::testing::TestParamInfo<position_case>& info)
{
    const auto& [font, mode, size, text] = info.param;
    std::string name = std::filesystem::path(font).stem().string();
    name += mode == glyph_mode::sdf ? "_sdf_" : "_aa_";
    name += std::to_string((int)size) + "px_";
    for (char ch : text) {
        if (ch == ' ') break;
        if (std::isalnum((unsigned char)ch)) name += ch;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    DejaVu, HarfBuzzPositions,
    ::testing::Combine(::testing::Values(fonttest::dejavu_sans, dejavu_serif),
                       ::testing::Values(glyph_mode::aa, glyph_mode::sdf),
                       ::testing::Values(32.0f, 80.0f, 128.0f),
                       ::testing::ValuesIn(std::vector<std::string>(
                           std::begin(poscheck::sample_lines), std::end(poscheck::sample_lines)))),
    case_name);

// What the exact rule is for: a distance field drawn at four times its size. Its line keeps
// HarfBuzz's width at that size, where advances and kerning rounded to whole pixels at the
// atlas's size, times four, would drift by pixels.
TEST(HarfBuzzPositionsScaled, SdfLineKeepsItsWidthWhereWholePixelsWouldDrift)
{
    const std::string text = "Typography LTAV";
    const std::vector<uint32_t> chars = poscheck::code_points(text);
    qov::atlas::atlas a;
    ASSERT_TRUE(poscheck::build_atlas(fonttest::dejavu_sans, glyph_mode::sdf, {text}, &a));
    std::vector<double> ours;
    ASSERT_TRUE(poscheck::our_pens(a, text, 128.0f, &ours));

    const poscheck::font_ptr at_128 = poscheck::ot_font(fonttest::dejavu_sans, 128.0);
    const poscheck::font_ptr at_32 = poscheck::ot_font(fonttest::dejavu_sans, 32.0);
    ASSERT_TRUE(at_128 && at_32);
    const double theirs =
        poscheck::exact_pens(poscheck::shape(at_128.get(), chars, true), 1.0).back();
    const double rounded = 4.0 * poscheck::whole_pens(poscheck::shape(at_32.get(), chars, false),
                                                      poscheck::shape(at_32.get(), chars, true))
                                     .back();
    EXPECT_LE(std::fabs(ours.back() - theirs), 4.0 / 64.0) << ours.back() << " against " << theirs;
    EXPECT_GE(std::fabs(rounded - theirs), 3.0) << rounded << " against " << theirs;
}

}  // namespace
