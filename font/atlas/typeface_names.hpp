#ifndef QOV_ATLAS_TYPEFACE_NAMES_HPP
#define QOV_ATLAS_TYPEFACE_NAMES_HPP

// The names users read and type for the four typefaces, one table for every command.

#include <cstdint>

namespace qov
{
namespace atlas
{

// "regular", "bold", "italic", "bold-italic" for typeface numbers 0 to 3; "unknown" otherwise.
const char* typeface_name(int32_t typeface);

// The typeface number a name means: the four names above, "normal" for regular (what the 4.1
// tools call it), "bolditalic" and "bold italic" for bold-italic. Case-sensitive. false, and
// *typeface untouched, for anything else or a null pointer.
bool typeface_from_name(const char* name, int32_t* typeface);

}  // namespace atlas
}  // namespace qov

#endif
