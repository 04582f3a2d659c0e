#ifndef QOV_TESTS_BUILDER_FIXTURE_HPP
#define QOV_TESTS_BUILDER_FIXTURE_HPP

// Shared pieces of the builder tests: the DejaVu faces and a build in memory.

#include <gtest/gtest.h>

#include <string>

#include "font/builder/builder.hpp"
#include "font/builder/charset.hpp"

namespace qov
{
namespace testing_builder
{

inline std::string dejavu(const char* file)
{
    return std::string("/usr/share/fonts/truetype/dejavu/") + file;
}

// Paths live as long as the test program: options borrow them.
inline const std::string& sans()
{
    static const std::string p = dejavu("DejaVuSans.ttf");
    return p;
}
inline const std::string& sans_bold()
{
    static const std::string p = dejavu("DejaVuSans-Bold.ttf");
    return p;
}
inline const std::string& sans_oblique()
{
    static const std::string p = dejavu("DejaVuSans-Oblique.ttf");
    return p;
}
inline const std::string& sans_bold_oblique()
{
    static const std::string p = dejavu("DejaVuSans-BoldOblique.ttf");
    return p;
}
inline const std::string& serif()
{
    static const std::string p = dejavu("DejaVuSerif.ttf");
    return p;
}

// Options for the four DejaVu Sans faces and a named set.
inline atlas::build_options four_faces(const char* charset)
{
    atlas::build_options o;
    o.faces[0].path = sans().c_str();
    o.faces[1].path = sans_bold().c_str();
    o.faces[2].path = sans_oblique().c_str();
    o.faces[3].path = sans_bold_oblique().c_str();
    atlas::charset_add_named(charset, &o.codepoints);
    atlas::charset_normalize(&o.codepoints);
    return o;
}

}  // namespace testing_builder
}  // namespace qov

#endif
