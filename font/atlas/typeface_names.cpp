// Typeface names: the numbers are font4's typefacetype_* (0 regular to 3 bold italic).

#include "font/atlas/typeface_names.hpp"

#include <cstring>

namespace qov
{
namespace atlas
{

namespace
{

const char* const names[4] = {"regular", "bold", "italic", "bold-italic"};

// Other spellings accepted on input, never printed.
const struct
{
    const char* name;
    int32_t typeface;
} synonyms[] = {{"normal", 0}, {"bolditalic", 3}, {"bold italic", 3}};

}  // namespace

const char* typeface_name(int32_t typeface)
{
    return typeface >= 0 && typeface < 4 ? names[typeface] : "unknown";
}

bool typeface_from_name(const char* name, int32_t* typeface)
{
    if (name == nullptr || typeface == nullptr) return false;
    for (int32_t t = 0; t < 4; t++) {
        if (std::strcmp(name, names[t]) == 0) {
            *typeface = t;
            return true;
        }
    }
    for (const auto& s : synonyms) {
        if (std::strcmp(name, s.name) == 0) {
            *typeface = s.typeface;
            return true;
        }
    }
    return false;
}

}  // namespace atlas
}  // namespace qov
