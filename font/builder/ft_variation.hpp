#ifndef QOV_ATLAS_FT_VARIATION_HPP
#define QOV_ATLAS_FT_VARIATION_HPP

// Internal to the builder: a variation set on an open FreeType face, and read back from it for
// HarfBuzz.

#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "font/atlas/status.hpp"
#include "font/builder/variation.hpp"

namespace qov
{
namespace atlas
{

// Sets `text` (a face_spec variation, not null) on face, before its size is set so the size's
// metrics follow the instance: FT_Set_Named_Instance for a name, FT_Set_Var_Design_Coordinates
// with every axis (defaults for those not named) for coordinates. Fills *check; the face is
// left untouched when check->fault is not none. ok, or no_memory.
status apply_variation(FT_Library library, FT_Face face, const char* text,
                       variation_check* check);

// One axis's design coordinate as the face now has it: the tag as FreeType packs it.
struct axis_coordinate
{
    uint32_t tag = 0;
    float value = 0;
};

// Every axis's design coordinate of a variable face (nothing for another). no_memory.
status face_coordinates(FT_Library library, FT_Face face, qovarray<axis_coordinate>* out);

}  // namespace atlas
}  // namespace qov

#endif
