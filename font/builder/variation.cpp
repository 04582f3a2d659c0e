// Variable fonts: a variation text read against the font's axes and named instances, and set
// on a FreeType face.

#include "font/builder/ft_variation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include FT_MULTIPLE_MASTERS_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

namespace qov
{
namespace atlas
{

namespace
{

// FT_Get_MM_Var's description, released with its library.
struct mm_var
{
    FT_Library library = nullptr;
    FT_MM_Var* var = nullptr;
    ~mm_var()
    {
        if (var != nullptr) FT_Done_MM_Var(library, var);
    }
};

// Copies at most size - 1 bytes and always ends with a NUL, so size must be at least 1; a 70-byte
// item put into a 64-byte field keeps its first 63 bytes.
void copy_text(const char* from, size_t length, char* out, size_t size)
{
    const size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(out, from, n);
    out[n] = 0;
}

// "wght" from FreeType's packed tag, trailing spaces dropped.
void tag_text(FT_ULong tag, char out[5])
{
    // Takes the tag's bytes from the most significant down, so 0x77676874 yields w, g, h, t in
    // that order.
    for (int k = 0; k < 4; k++) out[k] = (char)((tag >> (24 - 8 * k)) & 0xFF);
    out[4] = 0;
    // Stops at index 1, so even an all-space tag keeps its first character.
    for (int k = 3; k > 0 && out[k] == ' '; k--) out[k] = 0;
}

// A tag of one to four printable characters, padded with spaces as the font stores it.
bool tag_of(const char* text, size_t length, FT_ULong* tag)
{
    if (length < 1 || length > 4) return false;
    FT_ULong t = 0;
    // A missing byte is shifted in as a space: "ab" packs as 'a', 'b', ' ', ' ', which is the same
    // value a font holds for a two-letter tag.
    for (size_t k = 0; k < 4; k++) {
        const unsigned char c = k < length ? (unsigned char)text[k] : ' ';
        if (c < 0x20 || c > 0x7E) return false;
        t = t << 8 | c;
    }
    *tag = t;
    return true;
}

// A name table string as UTF-8: UTF-16BE for Windows and Unicode platforms, bytes otherwise
// (Mac Roman names of instances are ASCII in practice).
void name_text(const FT_SfntName& n, char* out, size_t size)
{
    size_t o = 0;
    const bool wide =
        n.platform_id == TT_PLATFORM_MICROSOFT || n.platform_id == TT_PLATFORM_APPLE_UNICODE;
    // o + 4 < size leaves room for the longest sequence written here (three bytes) and the closing
    // NUL, so a long name is cut between characters, never inside one.
    for (FT_UInt k = 0; k < n.string_len && o + 4 < size;) {
        uint32_t c;
        if (wide) {
            // An odd trailing byte of a UTF-16 string is dropped.
            if (k + 1 >= n.string_len) break;
            c = (uint32_t)n.string[k] << 8 | n.string[k + 1];
            k += 2;
        } else {
            c = n.string[k++];
        }
        // Code units below 0x80 take one byte, below 0x800 two, and the rest three: 0xE9 becomes
        // C3 A9.
        if (c < 0x80) {
            out[o++] = (char)c;
        } else if (c < 0x800) {
            out[o++] = (char)(0xC0 | c >> 6);
            out[o++] = (char)(0x80 | (c & 0x3F));
        } else {  // a surrogate half passes as it is: instance names are not made of them
            out[o++] = (char)(0xE0 | c >> 12);
            out[o++] = (char)(0x80 | ((c >> 6) & 0x3F));
            out[o++] = (char)(0x80 | (c & 0x3F));
        }
    }
    out[o] = 0;
}

// The name of name ID `id`: US English Windows first, then any Windows, then any.
void name_of(FT_Face face, FT_UInt id, char* out, size_t size)
{
    out[0] = 0;
    int best = 0;
    FT_SfntName chosen = {};
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt k = 0; k < count; k++) {
        FT_SfntName n;
        if (FT_Get_Sfnt_Name(face, k, &n) != 0 || n.name_id != id) continue;
        const bool windows = n.platform_id == TT_PLATFORM_MICROSOFT;
        const int rank = windows && n.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 3
                         : windows                                                ? 2
                                                                                  : 1;
        // Strictly greater, so among names of equal rank the first one in the table wins; out
        // stays empty when no record has this ID.
        if (rank > best) {
            best = rank;
            chosen = n;
        }
    }
    if (best > 0) name_text(chosen, out, size);
}

// Names match ignoring ASCII case and spaces: "SemiBold" finds "Semi Bold".
bool same_name(const char* a, const char* b)
{
    // Spaces are skipped on both sides before each compare, and the loop stops when either string
    // ends; a match needs both to end together, so "Bold" does not match "Bolder".
    for (;; a++, b++) {
        while (*a == ' ') a++;
        while (*b == ' ') b++;
        if (*a == 0 || *b == 0) break;
        const char x = *a >= 'A' && *a <= 'Z' ? (char)(*a - 'A' + 'a') : *a;
        const char y = *b >= 'A' && *b <= 'Z' ? (char)(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

status list_offer(FT_Face face, const FT_MM_Var& mm, variation_check* check)
{
    // Both arrays are sized and filled before the text is read, so every fault message can still
    // list the font's axes and instances.
    if (check->axes.resize((long)mm.num_axis) != qovarray_success ||
        check->instances.resize((long)mm.num_namedstyles) != qovarray_success)
        return status::no_memory;
    for (FT_UInt a = 0; a < mm.num_axis; a++) {
        variation_axis& axis = check->axes[a];
        tag_text(mm.axis[a].tag, axis.tag);
        // FreeType gives axis values in 16.16 fixed point: 39321600 is stored as 600.0.
        axis.minimum = mm.axis[a].minimum / 65536.0;
        axis.fallback = mm.axis[a].def / 65536.0;
        axis.maximum = mm.axis[a].maximum / 65536.0;
    }
    for (FT_UInt i = 0; i < mm.num_namedstyles; i++)
        name_of(face, mm.namedstyle[i].strid, check->instances[i].name,
                sizeof check->instances[i].name);
    return status::ok;
}

void fault(variation_check* check, variation_fault f, const char* item, size_t length)
{
    check->fault = f;
    copy_text(item, length, check->item, sizeof check->item);
}

// "wght=600,wdth=87.5" into coords (every axis, defaults first); the fault when it does not
// fit the font, with the style name made of the items as read.
status read_coordinates(const char* text, const FT_MM_Var& mm, FT_Fixed* coords,
                        variation_check* check)
{
    std::unique_ptr<bool[]> given(new (std::nothrow) bool[mm.num_axis + 1]());
    if (!given) return status::no_memory;
    // Axes the text leaves out keep their defaults, so "wght=600" on a font with wght and wdth
    // leaves wdth at its default.
    for (FT_UInt a = 0; a < mm.num_axis; a++) coords[a] = mm.axis[a].def;
    size_t style = 0;
    for (const char* item = text;;) {
        // An empty item, such as the one after the comma in "wght=600,", has no '=' and is
        // reported as malformed.
        const size_t length = std::strcspn(item, ",");
        const char* equals = (const char*)std::memchr(item, '=', length);
        FT_ULong tag = 0;
        char* end = nullptr;
        const double value = equals != nullptr ? std::strtod(equals + 1, &end) : 0;
        // The number must start right after '=' and end exactly at the item's end, so "wght=",
        // "wght=6x" and "wght=inf" are all malformed.
        if (equals == nullptr || !tag_of(item, (size_t)(equals - item), &tag) ||
            end == equals + 1 || end != item + length || !std::isfinite(value)) {
            fault(check, variation_fault::malformed, item, length);
            return status::ok;
        }
        FT_UInt a = 0;
        while (a < mm.num_axis && mm.axis[a].tag != tag) a++;
        if (a == mm.num_axis) {
            // Only the tag is kept as the item here and for repeated_axis, while malformed and
            // out_of_range keep the whole item.
            fault(check, variation_fault::unknown_axis, item, (size_t)(equals - item));
            return status::ok;
        }
        // Compared in the same 16.16 units as the axis limits: 87.5 becomes 5734400.
        const double fixed = std::round(value * 65536.0);
        if (fixed < mm.axis[a].minimum || fixed > mm.axis[a].maximum) {
            fault(check, variation_fault::out_of_range, item, length);
            return status::ok;
        }
        if (given[a]) {
            fault(check, variation_fault::repeated_axis, item, (size_t)(equals - item));
            return status::ok;
        }
        given[a] = true;
        coords[a] = (FT_Fixed)fixed;
        char tag_name[5];
        tag_text(tag, tag_name);
        // The style name is rebuilt from each accepted tag and its %g value, so "wght=600.0"
        // appears as "wght=600".
        const int n = std::snprintf(check->style + style, sizeof check->style - style,
                                    "%s%s=%g", style == 0 ? "" : ",", tag_name, value);
        // snprintf returns the length it wanted, so style is clamped to the last byte; once style
        // is full, later items add nothing to it but are still checked.
        if (n > 0) style = std::min(style + (size_t)n, sizeof check->style - 1);
        if (item[length] == 0) return status::ok;
        item += length + 1;
    }
}

}  // namespace

status apply_variation(FT_Library library, FT_Face face, const char* text,
                       variation_check* check)
{
    *check = variation_check();
    mm_var mm;
    mm.library = library;
    // A face with no variation data, or with zero axes, is not_variable, and the whole text
    // becomes the item.
    if (!FT_HAS_MULTIPLE_MASTERS(face) || FT_Get_MM_Var(face, &mm.var) != 0 ||
        mm.var->num_axis == 0) {
        fault(check, variation_fault::not_variable, text, std::strlen(text));
        return status::ok;
    }
    status s = list_offer(face, *mm.var, check);
    if (s != status::ok) return s;
    // Text without '=' is read as an instance name; instances are tried in font order and the
    // first one same_name accepts is set.
    if (std::strchr(text, '=') == nullptr) {
        for (long i = 0; i < check->instances.length; i++) {
            if (!same_name(text, check->instances[i].name)) continue;
            // The style takes the name as the font spells it, not as the text was typed.
            std::memcpy(check->style, check->instances[i].name, sizeof check->style);
            // FreeType numbers named instances from 1; 0 is the default.
            if (FT_Set_Named_Instance(face, (FT_UInt)i + 1) != 0) {
                fault(check, variation_fault::unknown_instance, text, std::strlen(text));
                check->style[0] = 0;
            }
            return status::ok;
        }
        fault(check, variation_fault::unknown_instance, text, std::strlen(text));
        return status::ok;
    }
    std::unique_ptr<FT_Fixed[]> coords(new (std::nothrow) FT_Fixed[mm.var->num_axis]);
    if (!coords) return status::no_memory;
    s = read_coordinates(text, *mm.var, coords.get(), check);
    // Faults still return ok, and the style is cleared so that it is empty whenever fault is set;
    // only no_memory comes back as a status.
    if (s != status::ok || check->fault != variation_fault::none) {
        if (check->fault != variation_fault::none) check->style[0] = 0;
        return s;
    }
    // A failure here is reported as out_of_range with the whole text as the item.
    if (FT_Set_Var_Design_Coordinates(face, mm.var->num_axis, coords.get()) != 0)
        fault(check, variation_fault::out_of_range, text, std::strlen(text));
    return status::ok;
}

status face_coordinates(FT_Library library, FT_Face face, qovarray<axis_coordinate>* out)
{
    // Emptied first, so a face with no variation data, or one whose coordinates cannot be read,
    // gives ok and no axes.
    out->resize(0);
    mm_var mm;
    mm.library = library;
    if (!FT_HAS_MULTIPLE_MASTERS(face) || FT_Get_MM_Var(face, &mm.var) != 0) return status::ok;
    const FT_UInt n = mm.var->num_axis;
    std::unique_ptr<FT_Fixed[]> coords(new (std::nothrow) FT_Fixed[n + 1]);
    if (!coords || out->resize((long)n) != qovarray_success) return status::no_memory;
    if (FT_Get_Var_Design_Coordinates(face, n, coords.get()) != 0) {
        out->resize(0);
        return status::ok;
    }
    for (FT_UInt a = 0; a < n; a++)
        (*out)[a] = axis_coordinate{(uint32_t)mm.var->axis[a].tag, (float)(coords[a] / 65536.0)};
    return status::ok;
}

status check_variation(const face_spec& spec, variation_check* check)
{
    *check = variation_check();
    if (spec.path == nullptr || spec.variation == nullptr) return status::bad_argument;
    FT_Library library = nullptr;
    // Uses a FreeType library of its own; the face is released before the library, so nothing
    // FreeType opened outlives the call.
    if (FT_Init_FreeType(&library) != 0) return status::no_memory;
    FT_Face face = nullptr;
    // Stays face_unreadable only when FT_New_Face fails; otherwise apply_variation's status is
    // returned, which is ok for every fault.
    status s = status::face_unreadable;
    if (FT_New_Face(library, spec.path, spec.index, &face) == 0) {
        s = apply_variation(library, face, spec.variation, check);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return s;
}

}  // namespace atlas
}  // namespace qov
