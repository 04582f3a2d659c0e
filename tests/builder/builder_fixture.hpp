#ifndef QOV_TESTS_BUILDER_FIXTURE_HPP
#define QOV_TESTS_BUILDER_FIXTURE_HPP

// Shared pieces of the builder tests: the DejaVu faces, a face with only a kern table, and a
// build in memory.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// DejaVu Sans with its GPOS table hidden (the tag renamed in the table directory): a face with
// only a kern table, made from an installed font at test time.
inline std::string kern_table_only_font()
{
    FILE* in = std::fopen(sans().c_str(), "rb");
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    size_t got;
    while (in && (got = std::fread(buf, 1, sizeof buf, in)) > 0)
        bytes.insert(bytes.end(), buf, buf + got);
    if (in) std::fclose(in);
    const int tables = bytes.size() > 12 ? bytes[4] << 8 | bytes[5] : 0;
    for (int i = 0; i < tables; i++) {
        unsigned char* tag = &bytes[12 + 16 * i];
        if (std::memcmp(tag, "GPOS", 4) == 0) std::memcpy(tag, "GPOR", 4);  // keeps the order
    }
    // Test programs run side by side and each makes the font: written aside and renamed into
    // place, so that no reader ever sees it half written.
    const std::string path = ::testing::TempDir() + "kern_table_only.ttf";
    const std::string aside = path + "." + std::to_string((long)getpid());
    FILE* out = std::fopen(aside.c_str(), "wb");
    if (out) {
        const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (std::fclose(out) == 0 && wrote) std::rename(aside.c_str(), path.c_str());
        else std::remove(aside.c_str());
    }
    return path;
}

}  // namespace testing_builder
}  // namespace qov

#endif
