/* Format detection by signature, reading by signature, writing by extension or format code. */
#include "cimglib/qovcimglib4_intl.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

/* The longest extension kept, counting its dot; callers' buffers add one byte for the terminator. */
#define EXTENSION_MAX 19

/* The file is opened only for this check and closed again before a decoder reopens it by path. */
int32_t qovcimglib4_magic_type(const char *path)
{
    if (path == NULL)
        return qovcimglib4_type_unknown;
    FILE *f = fopen(path, "rb");
    if (f == NULL)
    {
        printf("qovcimglib4magic_type: %s could not be opened!\n", path);
        return qovcimglib4_type_unknown;
    }
    unsigned char b[8] = {0};
    /* On a short read, the bytes not filled keep the zero initialiser, so a file of fewer bytes
       than a signature needs is reported as unknown. */
    if (fread(b, 1, sizeof(b), f) == 0)
        memset(b, 0, sizeof(b));
    fclose(f);

    static const unsigned char png_rest[7] = {0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    /* A BMP is recognised from two bytes, a PNG from all eight, and a JPEG from four, where the
       fourth may take any of three values. Every other start gives unknown. */
    if (b[0] == 0x42)
        return b[1] == 0x4D ? qovcimglib4_type_bmp : qovcimglib4_type_unknown;
    if (b[0] == 0x89)
        return memcmp(b + 1, png_rest, 7) == 0 ? qovcimglib4_type_png : qovcimglib4_type_unknown;
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF &&
        (b[3] == 0xE0 || b[3] == 0xE1 || b[3] == 0xDB))
        return qovcimglib4_type_jpg;
    return qovcimglib4_type_unknown;
}

void qovcimglib4_readimage(const char *path, qovcimglib4_image *img)
{
    if (path == NULL)
        return;
    /* An unrecognised or unopenable file leaves img untouched. img itself is not checked here but
       passed on to the chosen reader. */
    switch (qovcimglib4_magic_type(path))
    {
    case qovcimglib4_type_bmp:
        qovcimglib4_readimage_bmp(path, img);
        break;
    case qovcimglib4_type_png:
        qovcimglib4_readimage_png(path, img);
        break;
    case qovcimglib4_type_jpg:
        qovcimglib4_readimage_jpeg(path, img);
        break;
    default:
        printf("qovcimglib4readimage: %s: unrecognized file type!\n", path);
        break;
    }
}

/* The lowercased text from the path's last '.' (at most EXTENSION_MAX characters); empty when
 * there is no dot or the only candidate is the path's first character. */
static void _intl_extension(const char *path, char ext[EXTENSION_MAX + 1])
{
    /* Defaults to empty, so a failed lookup makes the caller fall back to PNG. */
    ext[0] = '\0';
    const char *dot = strrchr(path, '.');
    /* strrchr finds the last dot anywhere in the path, including inside a folder name. For example
       "a.b/c" yields ".b/c", which matches nothing, while "./out" has its only dot at the start
       and yields an empty extension. */
    if (dot == NULL || dot == path)
        return;
    size_t n = 0;
    /* Copies the dot as well and lowercases ASCII letters, so "x.PNG" gives ".png". Text past 19
       characters is cut off. */
    for (; n < EXTENSION_MAX && dot[n] != '\0'; n++)
    {
        char c = dot[n];
        ext[n] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    ext[n] = '\0';
}

/* Every code other than bmp and jpg, including unknown codes handed to writeimage_select, is
   written as PNG. JPEG output is fixed at quality 100. */
static int32_t _intl_write_format(const char *path, const qovcimglib4_image *img, int32_t type)
{
    if (type == qovcimglib4_type_bmp)
        return _intl_write_bmp(path, img);
    if (type == qovcimglib4_type_jpg)
        return _intl_write_jpeg(path, img, 100);
    return _intl_write_png(path, img);
}

/* Writes img, or a 1 x 1 transparent black image in place of an empty one. */
static int32_t _intl_write_typed(const char *path, const qovcimglib4_image *img, int32_t type)
{
    if (img != NULL && img->data != NULL && img->width > 0 && img->height > 0)
        return _intl_write_format(path, img, type);
    qovcimglib4_image *one = NULL;
    int32_t res = qovcimglib4_failure;
    /* The substitute pixel comes zero-filled from image_new, so all four of its bytes are 0. */
    if (qovcimglib4_image_new(&one, 1, 1) == qovcimglib4_success)
        res = _intl_write_format(path, one, type);
    else
        errno = ENOMEM;
    /* The writer's errno is saved before cleanup and restored afterwards, so the cleanup cannot
       replace the reason that _intl_report_write then reports. */
    const int err = errno;
    qovcimglib4_image_delete(&one);
    errno = err;
    return res;
}

void qovcimglib4_writeimage(const char *path, const qovcimglib4_image *img)
{
    static const struct
    {
        const char *ext;
        int32_t type;
    } table[] = {{".png", qovcimglib4_type_png},
                 {".bmp", qovcimglib4_type_bmp},
                 {".jpg", qovcimglib4_type_jpg},
                 {".jpeg", qovcimglib4_type_jpg}};
    if (path == NULL)
    {
        /* A NULL path writes and reports nothing; the caller sees only errno set to EINVAL. */
        errno = EINVAL;
        return;
    }
    char ext[EXTENSION_MAX + 1];
    _intl_extension(path, ext);
    int32_t type = qovcimglib4_type_unknown;
    for (size_t i = 0; i < sizeof(table) / sizeof(table[0]); i++)
        if (strcmp(ext, table[i].ext) == 0)
            type = table[i].type;
    if (type == qovcimglib4_type_unknown)
    {
        /* The extension printed may be empty, for example when the path has no dot. */
        printf("qovcimglib4_writeimage: Warning: %s is unidentified extension. Writing file "
               "with default format of PNG.\n",
               ext);
        type = qovcimglib4_type_png;
    }
    /* errno is cleared so the report reflects only this write. */
    errno = 0;
    _intl_report_write(_intl_write_typed(path, img, type));
}

void qovcimglib4_writeimage_select(const char *path, const qovcimglib4_image *img, int32_t type)
{
    /* The type is used as given, with no warning for unknown codes, and the path is passed on
       without a NULL check. */
    errno = 0;
    _intl_report_write(_intl_write_typed(path, img, type));
}
