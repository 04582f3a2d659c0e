// BMP reading and writing: header bytes, row padding, orientation rules, depths and damaged
// files. Expected pixels come from hand-built files, not from the library.
#include "tests/cimglib/cimglib_builders.hpp"

#include <algorithm>
#include <climits>

using namespace cimglibtest;

namespace
{

// Reads a file through the library into a record that starts as a 1 x 1 marker image.
struct ReadResult
{
    // Image the reader left in the record, copied out by picture_of so it outlives the record.
    Picture pic;
    // Everything the reader printed to stdout. Tests compare it against exact message text, or
    // require it to be empty.
    std::string out;
    // True only when the record still looks like the 1 x 1 marker image built in read_bmp, which
    // is how refusal cases show the reader kept its hands off the image.
    bool unchanged = false;
};

// Every call writes to the same in.bmp in dir, so looping cases overwrite one file. Refusal
// messages in the tests embed that path for that reason.
ReadResult read_bmp(const TempDir &dir, const Bytes &file)
{
    std::string path = dir.file("in.bmp");
    write_file(path, file);
    Image img(1, 1);
    // The marker gives a refused read something to leave untouched. A read that replaces the image
    // changes the size or these bytes.
    qovcimglib4_set_pixel(img.get(), 0, 0, 0x44332211u);
    ReadResult r;
    r.out = stdout_of([&] { qovcimglib4_readimage_bmp(path.c_str(), img.get()); });
    // Checked on every read, accepted or refused: the record must stay consistent either way.
    EXPECT_TRUE(record_is_valid(img.get()));
    r.pic = picture_of(img.get());
    // With the marker 0x44332211, this check expects 0x11 in the first byte and 0x44 in the
    // fourth. Both must still be there, with the size still 1 x 1.
    r.unchanged = img.w() == 1 && img.h() == 1 && img->data[0] == 0x11 && img->data[3] == 0x44;
    return r;
}

// 24-bit files carry no alpha, and the reader yields 255 for it. Expectations built from
// make_picture, whose alpha varies, are forced opaque to match.
Picture opaque(Picture p)
{
    for (Rgba &c : p.px)
        c[3] = 255;
    return p;
}

// make_bmp stores the red channel as the 8-bit index. The reader puts that index into all three
// colour channels with alpha 255, as the depth test expects.
Picture grey_from_red(Picture p)
{
    for (Rgba &c : p.px)
        c = {c[0], c[0], c[0], 255};
    return p;
}

} // namespace

TEST(cimglib_bmp, WriterHeaderAndRowsOfA2x2Image)
{
    TempDir dir;
    Image img(2, 2);
    qovcimglib4_set_pixel_RGBA(img.get(), 0, 0, 1, 2, 3, 4);
    qovcimglib4_set_pixel_RGBA(img.get(), 1, 0, 5, 6, 7, 8);
    qovcimglib4_set_pixel_RGBA(img.get(), 0, 1, 9, 10, 11, 12);
    qovcimglib4_set_pixel_RGBA(img.get(), 1, 1, 13, 14, 15, 16);
    std::string path = dir.file("two.bmp");
    qovcimglib4_writeimage_bmp(path.c_str(), img.get());
    // Worked layout for 2 x 2 at 24 bits: each row is 6 bytes padded to 8, so the file size is 54
    // + 2 * 8 = 70 and the pixel offset is 54. Row y = 1 is stored first, each pixel as B, G, R,
    // and the alpha values 4, 8, 12 and 16 are not written at all.
    const Bytes want = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,          // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,        // size, w, h, planes, bpp
        0, 0, 0, 0, 0, 0, 0, 0, 0xC4, 0x0E, 0, 0, 0xC4, 0x0E, 0, // compression, size, res
        0, 0, 0, 0, 0, 0, 0, 0, 0,                               // colours
        11, 10, 9, 15, 14, 13, 0, 0,                             // bottom row first, B G R
        3, 2, 1, 7, 6, 5, 0, 0};
    EXPECT_EQ(read_file(path), want);
}

// File sizes, padding bytes and pixels of written files, decoded here by hand.
TEST(cimglib_bmp, WrittenFilesHavePaddedBottomUpRows)
{
    TempDir dir;
    // Widths 1 to 6 give 3w mod 4 every value from 0 to 3, so each amount of padding is written at
    // least once.
    for (int32_t w = 1; w <= 6; w++)
        for (int32_t h = 1; h <= 3; h++)
        {
            SCOPED_TRACE(testing::Message() << w << "x" << h);
            Image img(w, h);
            img.fill_pattern((unsigned)(w * 10 + h));
            std::string path = dir.file("pad.bmp");
            qovcimglib4_writeimage_bmp(path.c_str(), img.get());
            Bytes f = read_file(path);
            // Rounds 3w up to a multiple of 4. For example w = 2 gives (6 + 3) / 4 * 4 = 8, and w
            // = 5 gives (15 + 3) / 4 * 4 = 16.
            const size_t rowlen = ((size_t)w * 3 + 3) / 4 * 4;
            ASSERT_EQ(f.size(), 54 + rowlen * h);
            // The size field at offset 2 must equal the actual byte count.
            EXPECT_EQ(get32(f, 2), f.size());
            EXPECT_EQ(get32(f, 18), (uint32_t)w);
            EXPECT_EQ(get32(f, 22), (uint32_t)h);
            for (int32_t r = 0; r < h; r++)
            {
                // Stored rows run bottom-up, so stored row r holds image row h - 1 - r, as the
                // pixel lookup below uses.
                const unsigned char *row = f.data() + 54 + r * rowlen;
                // Bytes between the last pixel and rowlen must be zero.
                for (size_t pad = (size_t)w * 3; pad < rowlen; pad++)
                    EXPECT_EQ(row[pad], 0);
                for (int32_t x = 0; x < w; x++)
                {
                    unsigned char rr, gg, bb;
                    qovcimglib4_get_pixel_RGBA(img.get(), x, h - 1 - r, &rr, &gg, &bb, nullptr);
                    EXPECT_EQ(row[x * 3], bb);
                    EXPECT_EQ(row[x * 3 + 1], gg);
                    EXPECT_EQ(row[x * 3 + 2], rr);
                }
            }
        }
    Image one(1, 1);
    qovcimglib4_writeimage_bmp(dir.file("one.bmp").c_str(), one.get());
    // A 1 x 1 file is 54 header bytes plus one 3-byte row padded to 4, which makes 58.
    EXPECT_EQ(read_file(dir.file("one.bmp")).size(), 58u);
}

// Writing then reading must return the same orientation and colours. Only alpha changes, to 255,
// since the written file has 24 bits per pixel.
TEST(cimglib_bmp, WriteThenReadKeepsColoursAndOrientation)
{
    TempDir dir;
    Image img(7, 5);
    img.fill_pattern(3);
    Picture p = picture_of(img.get());
    std::string path = dir.file("rt.bmp");
    qovcimglib4_writeimage_bmp(path.c_str(), img.get());
    ReadResult r = read_bmp(dir, read_file(path));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.pic, opaque(p));
}

TEST(cimglib_bmp, WritingAnEmptyImageTruncatesTheFile)
{
    TempDir dir;
    std::string path = dir.file("empty.bmp");
    // The 500 existing bytes show that the write truncates the file rather than leaving old
    // content behind.
    write_file(path, Bytes(500, 7));
    Image empty;
    qovcimglib4_writeimage_bmp(path.c_str(), empty.get());
    ASSERT_TRUE(file_exists(path));
    EXPECT_EQ(read_file(path).size(), 0u);
}

TEST(cimglib_bmp, WriterReportsAFileItCannotOpen)
{
    TempDir dir;
    Image img(1, 1);
    std::string path = dir.file("no/such/dir.bmp");
    // The missing parent folder makes the open fail. The writer reports it on stdout with the path
    // as given.
    std::string out = stdout_of([&] { qovcimglib4_writeimage_bmp(path.c_str(), img.get()); });
    EXPECT_EQ(out, "qovcimglib4_writeimage_bmp: " + path + " could not be opened!\n");
}

// The orientation rules: mirror left-right when width x horizontal resolution < 0, top-bottom
// when height x vertical resolution > 0; a zero resolution disables its mirror.
TEST(cimglib_bmp, OrientationFollowsSizeAndResolutionSigns)
{
    TempDir dir;
    const Picture p = make_picture(4, 3, 21);
    // Expected mirrors are relative to how make_bmp stores the picture. A bottom-up file needs the
    // reader's top-bottom mirror to come out upright. With height 3 and vres 2835 the product is
    // positive, so it mirrors and fy is false. With vres 0 it does not mirror, so the picture
    // appears upside down and fy is true. Top-down storage with vres -2835 gives a positive
    // product, so it mirrors already upright rows (fy true). Width -4 with hres 2835 gives a
    // negative product, so it mirrors left-right (fx true). Width -4 with hres -2835 does not (fx
    // false).
    struct Case
    {
        const char *name;
        int32_t wsign, hsign, hres, vres;
        bool fx, fy; // expected mirrors of the picture stored by make_bmp
    } cases[] = {
        {"bottom-up", 1, 1, 2835, 2835, false, false},
        {"bottom-up, zero vres", 1, 1, 2835, 0, false, true},
        {"top-down", 1, -1, 2835, 2835, false, false},
        {"top-down, negative vres", 1, -1, 2835, -2835, false, true},
        {"bottom-up, negative vres", 1, 1, 2835, -1, false, true},
        {"negative width", -1, 1, 2835, 2835, true, false},
        {"negative width and hres", -1, 1, -2835, 2835, false, false},
        {"negative hres", 1, 1, -3780, 2835, true, false},
        {"negative width, zero hres", -1, 1, 0, 2835, false, false},
        {"zero resolutions", 1, 1, 0, 0, false, true},
    };
    for (const Case &c : cases)
    {
        BmpLayout s;
        // The signs apply only to the header fields; make_bmp always uses |width| x |height|
        // pixels.
        s.width = c.wsign * p.w;
        s.height = c.hsign * p.h;
        s.hres = c.hres;
        s.vres = c.vres;
        ReadResult r = read_bmp(dir, make_bmp(s, p));
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.pic, opaque(mirrored(p, c.fx, c.fy))) << c.name;
    }
}

TEST(cimglib_bmp, DepthsDecodeAsGreyColourAndAlpha)
{
    TempDir dir;
    Picture p = make_picture(5, 3, 40);
    // A zero alpha in one pixel shows that 32-bit reading keeps stored alpha instead of forcing
    // opaque.
    p.px[0][3] = 0;
    BmpLayout s;
    s.width = p.w;
    s.height = p.h;

    s.bpp = 32;
    ReadResult r32 = read_bmp(dir, make_bmp(s, p));
    EXPECT_EQ(r32.pic, p); // alpha as stored, 0 included

    s.bpp = 8;
    // make_bmp fills the palette with entries unlike their indices. A result equal to
    // grey_from_red therefore shows that the reader uses indices directly.
    s.palette_entries = 256;
    ReadResult r8 = read_bmp(dir, make_bmp(s, p));
    EXPECT_EQ(r8.pic, grey_from_red(p)); // indices, not palette colours

    s.bpp = 16;
    // Dropping the palette returns the pixel offset to 54. 16-bit files are read silently into an
    // image of the right size with every pixel zero.
    s.palette_entries = 0;
    ReadResult r16 = read_bmp(dir, make_bmp(s, p));
    EXPECT_EQ(r16.out, "");
    EXPECT_EQ(r16.pic.w, p.w);
    EXPECT_EQ(r16.pic.h, p.h);
    for (const Rgba &c : r16.pic.px)
        EXPECT_EQ(c, (Rgba{0, 0, 0, 0}));
}

TEST(cimglib_bmp, RefusedFilesLeaveTheImageAndSayWhy)
{
    TempDir dir;
    const std::string path = dir.file("in.bmp");
    Picture p = make_picture(3, 2, 1);
    BmpLayout plain;
    plain.width = 3;
    plain.height = 2;
    // good is a valid 3 x 2 file that the refusal cases derive from.
    Bytes good = make_bmp(plain, p);

    BmpLayout bitfields = plain;
    bitfields.bpp = 32;
    bitfields.compression = 3;
    BmpLayout planes = plain;
    planes.planes = 2;
    // notbm differs from good only in its two signature bytes.
    Bytes notbm = good;
    notbm[0] = 'X';
    notbm[1] = 'Y';
    struct Case
    {
        const char *name;
        Bytes file;
        std::string message;
    } cases[] = {
        {"compression 3", make_bmp(bitfields, p),
         "qovcimglib4_readimage_bmp: " + path +
             " is not an RGB bitmap. qovimglib currently only handles RGB bitmaps...\n"},
        {"two planes", make_bmp(planes, p),
         "qovcimglib4_readimage_bmp: error! non-standard colorplane number 2\n"},
        {"40 bytes", Bytes(good.begin(), good.begin() + 40),
         "qovcimglib4_readimage_bmp: " + path + " has file-signature BM. Not a bitmap (BM)...\n"},
        {"signature", notbm,
         "qovcimglib4_readimage_bmp: " + path + " has file-signature XY. Not a bitmap (BM)...\n"},
    };
    for (const Case &c : cases)
    {
        // Each case needs both the exact message and an untouched marker image.
        ReadResult r = read_bmp(dir, c.file);
        EXPECT_EQ(r.out, c.message) << c.name;
        EXPECT_TRUE(r.unchanged) << c.name;
    }
    // A missing file cannot go through read_bmp, which always writes the file first, so it is read
    // directly here.
    Image img(1, 1);
    std::string missing = dir.file("missing.bmp");
    EXPECT_EQ(stdout_of([&] { qovcimglib4_readimage_bmp(missing.c_str(), img.get()); }),
              "qovcimglib4_readimage_bmp: " + missing + " cannot be opened!\n");
}

// Sizes the record cannot hold are refused before any allocation, naming the file.
TEST(cimglib_bmp, AbsurdSizesAreRefused)
{
    TempDir dir;
    // Each product overflows what a 32-bit count can hold. For example, 46341 * 46341 = 2147488281
    // exceeds INT_MAX, and 536870912 pixels at 4 bytes each is 2^31 bytes. INT_MIN has no positive
    // counterpart in int32_t.
    const int32_t sizes[][2] = {{100000, 100000}, {INT_MIN, 1},     {1, INT_MIN},
                                {INT_MIN, 0},      {0, INT_MIN},    {-100000, 100000},
                                {46341, -46341},   {1, 536870912}};
    for (const auto &s : sizes)
    {
        BmpLayout layout;
        layout.width = 1;
        layout.height = 1;
        // The base is a valid 1 x 1 file. Only the width and height fields at offsets 18 and 22
        // are patched afterwards.
        Bytes f = make_bmp(layout, make_picture(1, 1, 0));
        put32(f, 18, (uint32_t)s[0]);
        put32(f, 22, (uint32_t)s[1]);
        ReadResult r = read_bmp(dir, f);
        EXPECT_TRUE(r.unchanged) << s[0] << "x" << s[1];
        EXPECT_NE(r.out.find(dir.file("in.bmp")), std::string::npos) << r.out;
        // The refusal must be a single line.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
}

// A file that ends early keeps the rows it has; the rest stay transparent black.
TEST(cimglib_bmp, TruncatedFileKeepsTheRowsItHas)
{
    TempDir dir;
    Picture p = make_picture(5, 4, 60);
    BmpLayout s;
    s.width = 5;
    s.height = -4; // top-down, so stored rows are picture rows
    Bytes full = make_bmp(s, p);
    // 5 pixels at 3 bytes is 15, padded to 16.
    const size_t rowlen = 16;
    // keep counts whole rows left in the file. extra adds 7 bytes of a partial row, which the
    // reader must not use.
    for (size_t keep : {0, 1, 2, 3})
        for (size_t extra : {(size_t)0, (size_t)7})
        {
            Bytes cut(full.begin(), full.begin() + (long)(54 + keep * rowlen + extra));
            ReadResult r = read_bmp(dir, cut);
            ASSERT_EQ(r.pic.w, 5);
            ASSERT_EQ(r.pic.h, 4);
            for (int32_t y = 0; y < 4; y++)
                for (int32_t x = 0; x < 5; x++)
                {
                    // Worked case: keep = 2 and extra = 7 leave 54 + 32 + 7 = 93 bytes. Rows 0 and
                    // 1 match the picture, opaque, while rows 2 and 3, including the partial one,
                    // stay {0, 0, 0, 0}.
                    Rgba want = (size_t)y < keep ? opaque(p).at(x, y) : Rgba{0, 0, 0, 0};
                    EXPECT_EQ(r.pic.at(x, y), want) << keep << "+" << extra << " " << x << ","
                                                    << y;
                }
            EXPECT_NE(r.out.find("truncated"), std::string::npos) << r.out;
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        }

    // Bottom-up: the stored rows are the bottom of the picture.
    s.height = 4;
    full = make_bmp(s, p);
    // Only the first stored row survives. Bottom-up, that is picture row 3, so row 3 is filled and
    // row 0 stays empty.
    Bytes cut(full.begin(), full.begin() + 54 + rowlen);
    ReadResult r = read_bmp(dir, cut);
    for (int32_t x = 0; x < 5; x++)
    {
        EXPECT_EQ(r.pic.at(x, 3), opaque(p).at(x, 3));
        EXPECT_EQ(r.pic.at(x, 0), (Rgba{0, 0, 0, 0}));
    }
}

// A later, longer information header is skipped through the pixel data offset.
TEST(cimglib_bmp, PixelOffsetIsHonoured)
{
    TempDir dir;
    Picture p = make_picture(3, 3, 90);
    BmpLayout s;
    s.width = 3;
    s.height = 3;
    s.palette_entries = 17; // 68 bytes between header and pixels
    // Pixels start at 54 + 68 = 122. A reader assuming 54 would decode the palette bytes as
    // pixels.
    ReadResult r = read_bmp(dir, make_bmp(s, p));
    EXPECT_EQ(r.pic, opaque(p));
}
