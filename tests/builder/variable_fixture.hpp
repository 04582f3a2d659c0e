#ifndef QOV_TESTS_VARIABLE_FIXTURE_HPP
#define QOV_TESTS_VARIABLE_FIXTURE_HPP

// Inter, a variable font (wght 100-900, slnt -10-0), at three instances in one build, each
// told to FreeType and HarfBuzz directly as a user would: named instances found by HarfBuzz's
// reading of the name table, coordinates as numbers.

#include <hb-ot.h>
#include <hb.h>

#include <string>

#include "font/builder/builder.hpp"
#include "font/builder/charset.hpp"

namespace qov
{
namespace testing_builder
{

inline const std::string& inter()
{
    static const std::string p = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
    return p;
}

// One face slot of the build: the builder's text, and the same instance for the direct calls:
// a named instance's name as the font spells it, or the design weight (slant 0).
struct inter_instance
{
    int32_t typeface;
    const char* variation;
    const char* named;  // null: coordinates
    float wght;
};

const inter_instance inter_instances[] = {
    {0, "Regular", "Regular", 0},
    {2, "wght=600", nullptr, 600},
    {1, "bold", "Bold", 0},  // the case a user may type
};

// The number (from 0) of the named instance HarfBuzz reads as `name`; -1 when none.
inline int hb_instance_named(const char* path, const char* name)
{
    hb_blob_t* blob = hb_blob_create_from_file(path);
    hb_face_t* face = hb_face_create(blob, 0);
    int found = -1;
    const unsigned n = hb_ot_var_get_named_instance_count(face);
    for (unsigned i = 0; i < n && found < 0; i++) {
        const hb_ot_name_id_t id = hb_ot_var_named_instance_get_subfamily_name_id(face, i);
        char text[128];
        unsigned size = sizeof text;
        hb_ot_name_get_utf8(face, id, hb_language_from_string("en", -1), &size, text);
        if (std::string(text) == name) found = (int)i;
    }
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return found;
}

// The options of the three-instance build of `charset`.
inline atlas::build_options inter_options(const char* charset)
{
    atlas::build_options o;
    for (const inter_instance& i : inter_instances) {
        o.faces[i.typeface].path = inter().c_str();
        o.faces[i.typeface].variation = i.variation;
    }
    atlas::charset_add_named(charset, &o.codepoints);
    atlas::charset_normalize(&o.codepoints);
    return o;
}

}  // namespace testing_builder
}  // namespace qov

#endif
