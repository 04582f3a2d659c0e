// The PNG writer of the new code: each kind of image stored in its smallest lossless colour
// type, and every stream decoded by libpng's own row reader (no transforms) to the same bytes.

#include <gtest/gtest.h>

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "font/atlas/png_write.hpp"

using namespace qov;
using qov::atlas::png_layout;
using qov::atlas::status;

namespace
{

using bytes = std::vector<unsigned char>;

// A PNG as libpng reads it without transforms: the header's facts and the raw rows.
struct decoded
{
    png_uint_32 width = 0, height = 0;
    int colour_type = -1, bit_depth = 0, interlace = -1;
    bytes pixels;  // rows of width * channels bytes
};

struct reader_input
{
    const unsigned char* at;
    size_t left;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t n)
{
    auto* in = (reader_input*)png_get_io_ptr(png);
    if (n > in->left) png_error(png, "stream ends early");
    std::memcpy(out, in->at, n);
    in->at += n;
    in->left -= n;
}

// False when libpng rejects the stream. Only pointers live across setjmp here.
bool decode(const atlas::png_bytes& png, decoded* out)
{
    reader_input in = {png.data.get(), png.size};
    png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(read);
    if (setjmp(png_jmpbuf(read))) {
        png_destroy_read_struct(&read, &info, nullptr);
        return false;
    }
    png_set_read_fn(read, &in, read_from_memory);
    png_read_info(read, info);
    out->width = png_get_image_width(read, info);
    out->height = png_get_image_height(read, info);
    out->colour_type = png_get_color_type(read, info);
    out->bit_depth = png_get_bit_depth(read, info);
    out->interlace = png_get_interlace_type(read, info);
    const size_t row = png_get_rowbytes(read, info);
    out->pixels.resize(row * out->height);
    for (png_uint_32 y = 0; y < out->height; y++)
        png_read_row(read, &out->pixels[y * row], nullptr);
    png_read_end(read, nullptr);
    png_destroy_read_struct(&read, &info, nullptr);
    return true;
}

// An image whose pixels are all `fill`, except the last, which is `last`: a fault in how far
// the layout scan looks shows only there (the image is past one scan block of 4096 pixels).
qovimage image_of(int w, int h, const unsigned char (&fill)[4], const unsigned char (&last)[4])
{
    qovimage image;
    image.resize(w, h);
    const size_t n = (size_t)w * h;
    for (size_t i = 0; i < n; i++) std::memcpy(image.data + 4 * i, i + 1 < n ? fill : last, 4);
    return image;
}

// The bytes each layout keeps of an RGBA image, taken from the pixels one by one.
bytes expected_rows(const qovimage& image, png_layout layout)
{
    static const int keep[5][4] = {{0}, {0, 3}, {0, 1, 2}, {0, 1, 2, 3}, {3}};
    static const int count[5] = {1, 2, 3, 4, 1};
    bytes out;
    for (size_t i = 0; i < (size_t)image.Nx * image.Ny; i++)
        for (int c = 0; c < count[(int)layout]; c++)
            out.push_back(image.data[4 * i + keep[(int)layout][c]]);
    return out;
}

struct kind
{
    const char* what;
    unsigned char fill[4], last[4];
    png_layout smallest;
    int colour_type;
};

const kind kinds[] = {
    {"opaque grey", {40, 40, 40, 255}, {200, 200, 200, 255}, png_layout::grey,
     PNG_COLOR_TYPE_GRAY},
    {"grey, last pixel translucent", {40, 40, 40, 255}, {90, 90, 90, 128},
     png_layout::grey_alpha, PNG_COLOR_TYPE_GRAY_ALPHA},
    {"grey text on transparent", {255, 255, 255, 0}, {255, 255, 255, 77},
     png_layout::grey_alpha, PNG_COLOR_TYPE_GRAY_ALPHA},
    {"opaque, last pixel coloured", {10, 10, 10, 255}, {10, 11, 10, 255}, png_layout::rgb,
     PNG_COLOR_TYPE_RGB},
    {"colour, last pixel translucent", {255, 128, 0, 255}, {255, 128, 0, 254},
     png_layout::rgba, PNG_COLOR_TYPE_RGB_ALPHA},
    {"colour and alpha from the first pixel", {1, 2, 3, 4}, {5, 6, 7, 8}, png_layout::rgba,
     PNG_COLOR_TYPE_RGB_ALPHA},
};

TEST(png_write, each_kind_of_image_takes_its_smallest_colour_type_and_round_trips)
{
    for (const kind& k : kinds) {
        SCOPED_TRACE(k.what);
        const qovimage image = image_of(71, 59, k.fill, k.last);
        EXPECT_EQ(atlas::smallest_png_layout(image), k.smallest);

        atlas::png_bytes png;
        ASSERT_EQ(atlas::encode_png(image, k.smallest, &png), status::ok);
        decoded d;
        ASSERT_TRUE(decode(png, &d));
        EXPECT_EQ(d.colour_type, k.colour_type);
        EXPECT_EQ(d.bit_depth, 8);
        EXPECT_EQ(d.interlace, PNG_INTERLACE_NONE);
        EXPECT_EQ(d.width, 71u);
        EXPECT_EQ(d.height, 59u);
        EXPECT_EQ(d.pixels, expected_rows(image, k.smallest));

        // Packing in place gives the same stream and empties the image.
        qovimage copy = image_of(71, 59, k.fill, k.last);
        atlas::png_bytes in_place;
        ASSERT_EQ(atlas::encode_png_consuming(&copy, k.smallest, &in_place), status::ok);
        EXPECT_EQ(copy.data, nullptr);
        ASSERT_EQ(in_place.size, png.size);
        EXPECT_EQ(std::memcmp(in_place.data.get(), png.data.get(), png.size), 0);
        // So does the unchecked path for the layout the scan chose.
        qovimage trusted = image_of(71, 59, k.fill, k.last);
        atlas::png_bytes fitting;
        ASSERT_EQ(atlas::encode_fitting_png_consuming(&trusted, k.smallest, &fitting),
                  status::ok);
        EXPECT_EQ(trusted.data, nullptr);
        ASSERT_EQ(fitting.size, png.size);
        EXPECT_EQ(std::memcmp(fitting.data.get(), png.data.get(), png.size), 0);
    }
}

TEST(png_write, a_texture_is_stored_as_grey_alpha_of_white)
{
    // A 4.1 grid's background is transparent black; its colour carries nothing.
    const unsigned char clear_black[4] = {0, 0, 0, 0}, ink[4] = {255, 255, 255, 180};
    const qovimage texture = image_of(80, 60, clear_black, ink);
    atlas::png_bytes png;
    ASSERT_EQ(atlas::encode_png(texture, png_layout::alpha_of_white, &png), status::ok);
    decoded d;
    ASSERT_TRUE(decode(png, &d));
    EXPECT_EQ(d.colour_type, PNG_COLOR_TYPE_GRAY);
    EXPECT_EQ(d.pixels, expected_rows(texture, png_layout::alpha_of_white));
    EXPECT_EQ(d.pixels.back(), 180);
}

TEST(png_write, pixels_a_layout_cannot_hold_are_refused)
{
    struct refusal
    {
        const char* what;
        unsigned char fill[4], last[4];
        png_layout layout;
    };
    const refusal cases[] = {
        {"colour as grey", {9, 9, 9, 255}, {9, 9, 8, 255}, png_layout::grey},
        {"alpha as grey", {9, 9, 9, 255}, {9, 9, 9, 254}, png_layout::grey},
        {"colour as grey_alpha", {9, 9, 9, 0}, {9, 8, 9, 0}, png_layout::grey_alpha},
        {"alpha as rgb", {9, 8, 7, 255}, {9, 8, 7, 0}, png_layout::rgb},
        {"visible grey as alpha of white", {255, 255, 255, 9}, {254, 254, 254, 1},
         png_layout::alpha_of_white},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const qovimage image = image_of(70, 70, c.fill, c.last);
        atlas::png_bytes png;
        EXPECT_EQ(atlas::encode_png(image, c.layout, &png), status::bad_argument);
        EXPECT_EQ(png.data, nullptr);
        qovimage copy = image_of(70, 70, c.fill, c.last);
        EXPECT_EQ(atlas::encode_png_consuming(&copy, c.layout, &png), status::bad_argument);
        EXPECT_EQ(copy.data, nullptr);
    }
}

TEST(png_write, empty_and_too_wide_images_are_refused_before_encoding)
{
    atlas::png_bytes png;
    EXPECT_EQ(atlas::encode_png(qovimage(), png_layout::rgba, &png), status::bad_argument);
    const unsigned char white[4] = {255, 255, 255, 255};
    const qovimage wide = image_of(PNG_USER_WIDTH_MAX + 1, 1, white, white);
    EXPECT_EQ(atlas::encode_png(wide, png_layout::grey, &png), status::png_too_large);
    EXPECT_EQ(png.data, nullptr);
}

}  // namespace
