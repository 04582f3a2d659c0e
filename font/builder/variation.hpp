#ifndef QOV_ATLAS_VARIATION_HPP
#define QOV_ATLAS_VARIATION_HPP

// Instances of variable fonts: what a face_spec's variation text asks for, checked against the
// font's axes and named instances before a build.

#include <cstdint>

#include "font/atlas/status.hpp"
#include "font/builder/builder.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace atlas
{

// One design axis: its tag ("wght", trailing spaces dropped) and range in design units.
struct variation_axis
{
    char tag[5] = {};
    double minimum = 0, fallback = 0, maximum = 0;
};

// One named instance, by the name its fvar entry points to in the name table (UTF-8, cut at
// 63 bytes).
struct variation_instance
{
    char name[64] = {};
};

enum class variation_fault {
    none,
    not_variable,      // the font has no axes
    malformed,         // an item with '=' that is not TAG=NUMBER
    repeated_axis,     // an axis given twice
    unknown_axis,      // a tag the font has no axis for
    out_of_range,      // a value outside its axis's range
    unknown_instance,  // a name no instance has (names match ignoring ASCII case and spaces)
};

// What checking a face's variation found: the fault and the item at fault, the font's axes and
// instances (for a message that says what it has), and the style name an atlas gives the face:
// the instance's name as the font spells it, or the coordinates as "wght=600,wdth=87.5".
struct variation_check
{
    variation_fault fault = variation_fault::none;
    char item[64] = {};
    qovarray<variation_axis> axes;
    qovarray<variation_instance> instances;
    char style[64] = {};
};

// Opens face spec.index of spec.path and checks spec.variation (not null) against it, filling
// *check. ok whatever the fault; face_unreadable when FreeType cannot open the face; no_memory.
status check_variation(const face_spec& spec, variation_check* check);

}  // namespace atlas
}  // namespace qov

#endif
