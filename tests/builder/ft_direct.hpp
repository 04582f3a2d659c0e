#ifndef QOV_TESTS_FT_DIRECT_HPP
#define QOV_TESTS_FT_DIRECT_HPP

// FreeType called directly, as a user would, to check the builder's glyphs against.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_MULTIPLE_MASTERS_H

#include <cstdint>
#include <vector>

#include "font/atlas/atlas.hpp"

namespace qov
{
namespace testing_builder
{

struct ft_glyph
{
    int width = 0, height = 0, left = 0, top = 0, advance = 0;
    int64_t advance64 = 0;  // 26.6, as FreeType gives it
    std::vector<unsigned char> pixels;  // width x height, 0-255 (1-bit as 0/255)
};

class ft_direct
{
  public:
    // size_pt at 100 dpi, or px when non-zero; spread for the distance fields.
    ft_direct(const char* path, int index, int size_pt, int px, int spread)
    {
        FT_Init_FreeType(&library);
        FT_Int s = spread;
        FT_Property_Set(library, "sdf", "spread", &s);
        if (FT_New_Face(library, path, index, &face) != 0) face = nullptr;
        if (face == nullptr) return;
        this->size_pt = size_pt;
        this->px = px;
        set_size();
    }
    ~ft_direct()
    {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    ft_direct(const ft_direct&) = delete;
    ft_direct& operator=(const ft_direct&) = delete;

    FT_Face ft() const { return face; }

    // A named instance (FreeType numbers them from 1) or design coordinates of every axis
    // (16.16), then the size again, as a user would switch instances.
    bool set_named_instance(FT_UInt instance)
    {
        return FT_Set_Named_Instance(face, instance) == 0 && set_size();
    }
    bool set_design(std::vector<FT_Fixed> coords)
    {
        return FT_Set_Var_Design_Coordinates(face, (FT_UInt)coords.size(), coords.data()) == 0 &&
               set_size();
    }
    bool maps(uint32_t c) const { return FT_Get_Char_Index(face, c) != 0; }

    // Glyph of code point c (glyph 0 when notdef) in the mode; FreeType's sdf for any
    // distance field mode.
    ft_glyph render(uint32_t c, bool notdef, atlas::glyph_mode mode) const
    {
        FT_Int32 flags = FT_LOAD_NO_HINTING;  // distance fields: the outline unhinted
        if (mode == atlas::glyph_mode::aa) flags = FT_LOAD_RENDER;
        if (mode == atlas::glyph_mode::mono) flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO;
        ft_glyph g;
        if ((notdef ? FT_Load_Glyph(face, 0, flags) : FT_Load_Char(face, c, flags)) != 0) return g;
        g.advance = (int)((face->glyph->advance.x + 32) >> 6);
        g.advance64 = (int64_t)face->glyph->advance.x;
        if (atlas::is_distance_field(mode) &&
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF) != 0)
            return g;
        const FT_Bitmap& b = face->glyph->bitmap;
        g.width = (int)b.width;
        g.height = (int)b.rows;
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        for (unsigned y = 0; y < b.rows; y++)
            for (unsigned x = 0; x < b.width; x++) {
                const unsigned char* row = b.buffer + (long)y * b.pitch;
                g.pixels.push_back(b.pixel_mode == FT_PIXEL_MODE_MONO
                                       ? ((row[x / 8] >> (7 - x % 8)) & 1) * 255
                                       : row[x]);
            }
        return g;
    }

  private:
    bool set_size()
    {
        if (px > 0) return FT_Set_Pixel_Sizes(face, 0, px) == 0;
        return FT_Set_Char_Size(face, size_pt * 64, 0, 100, 0) == 0;
    }

    int size_pt = 0, px = 0;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

}  // namespace testing_builder
}  // namespace qov

#endif
