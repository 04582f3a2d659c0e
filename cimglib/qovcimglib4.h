/* Image codec library: one plain RGBA image record and a flat set of exported functions that
 * read and write BMP, PNG and JPEG files and convert images to and from PNG bytes in memory.
 * The library keeps no state between calls and starts no threads. Usable from C and C++. */
#ifndef QOVCIMGLIB4_H
#define QOVCIMGLIB4_H

#include <stdint.h>

/* The one export macro: the library's own build defines QOVCIMGLIB4_BUILD. */
#if defined(_WIN32)
#if defined(QOVCIMGLIB4_BUILD)
#define QOVCIMGLIB4_API __declspec(dllexport)
#else
#define QOVCIMGLIB4_API __declspec(dllimport)
#endif
#else
#define QOVCIMGLIB4_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An RGBA picture: 4 bytes a pixel (R, G, B, A, straight alpha), rows packed top row first.
 * Either width > 0, height > 0 and data holds width*height*4 bytes, or the record is empty
 * (0 x 0, data null). width*height*4 stays below 2^31. Records made by
 * qovcimglib4_image_new own their pixels, which come from the library's allocator. */
typedef struct qovcimglib4_image
{
    int32_t width;
    int32_t height;
    unsigned char *data;
} qovcimglib4_image;

/* Results and format codes. */
#ifdef __cplusplus
constexpr int32_t qovcimglib4_success = 0;
constexpr int32_t qovcimglib4_failure = -1;
constexpr int32_t qovcimglib4_type_bmp = 1;
constexpr int32_t qovcimglib4_type_png = 2;
constexpr int32_t qovcimglib4_type_jpg = 3;
constexpr int32_t qovcimglib4_type_unknown = -1;
#else
enum
{
    qovcimglib4_success = 0,
    qovcimglib4_failure = -1,
    qovcimglib4_type_bmp = 1,
    qovcimglib4_type_png = 2,
    qovcimglib4_type_jpg = 3,
    qovcimglib4_type_unknown = -1
};
#endif

/* Record and pixel operations. A handle is a pointer to a record made by image_new; a handle
 * passed to image_new must be null or hold a live record, which is released first. */
QOVCIMGLIB4_API int32_t qovcimglib4_image_new(qovcimglib4_image **handle, int32_t width,
                                              int32_t height);
QOVCIMGLIB4_API int32_t qovcimglib4_image_delete(qovcimglib4_image **handle);
QOVCIMGLIB4_API int32_t qovcimglib4_image_resize(qovcimglib4_image *img, int32_t width,
                                                 int32_t height);
QOVCIMGLIB4_API void qovcimglib4_image_clear(qovcimglib4_image *img);
QOVCIMGLIB4_API int32_t qovcimglib4_image_copy(qovcimglib4_image *dst,
                                               const qovcimglib4_image *src);
QOVCIMGLIB4_API int32_t qovcimglib4_transpose_image(qovcimglib4_image *img);
QOVCIMGLIB4_API void qovcimglib4_image_flipx(qovcimglib4_image *img);
QOVCIMGLIB4_API void qovcimglib4_image_flipy(qovcimglib4_image *img);

/* out receives R, G, B, A in bytes 0-3 (all 0 at an invalid position). */
QOVCIMGLIB4_API int32_t qovcimglib4_get_pixel(const qovcimglib4_image *img, int32_t x, int32_t y,
                                              unsigned char *out);
/* value holds R in bits 0-7, G in 8-15, B in 16-23, A in 24-31. */
QOVCIMGLIB4_API int32_t qovcimglib4_set_pixel(qovcimglib4_image *img, int32_t x, int32_t y,
                                              uint32_t value);
/* Null outputs are skipped. */
QOVCIMGLIB4_API int32_t qovcimglib4_get_pixel_RGBA(const qovcimglib4_image *img, int32_t x,
                                                   int32_t y, unsigned char *r,
                                                   unsigned char *g, unsigned char *b,
                                                   unsigned char *a);
/* Each channel is stored as its low 8 bits. */
QOVCIMGLIB4_API int32_t qovcimglib4_set_pixel_RGBA(qovcimglib4_image *img, int32_t x, int32_t y,
                                                   int32_t r, int32_t g, int32_t b, int32_t a);

/* The file writers return nothing; each leaves errno at 0 when the whole file was written and
 * closed, and at the reason (nonzero) when it was not. A file a writer could not complete is
 * removed if it is a regular file; a device or pipe named as the target is left alone. */

/* PNG files and PNG bytes in memory (8-bit RGBA, libpng's default filtering and compression).
 * Byte counts are signed long. */
QOVCIMGLIB4_API void qovcimglib4_readimage_png(const char *path, qovcimglib4_image *img);
QOVCIMGLIB4_API void qovcimglib4_writeimage_png(const char *path, const qovcimglib4_image *img);
/* Exact length of the stream pngbytebuffer_from_img produces; 0 for an empty image. */
QOVCIMGLIB4_API long qovcimglib4_pngbytebufferlen(const qovcimglib4_image *img);
/* Always 0; *outlen above buflen means the buffer holds only a prefix of the stream. */
QOVCIMGLIB4_API int32_t qovcimglib4_pngbytebuffer_from_img(const qovcimglib4_image *img,
                                                           unsigned char *buffer, long buflen,
                                                           long *outlen);
QOVCIMGLIB4_API int32_t qovcimglib4_pngbytebuffer_to_img(qovcimglib4_image *img,
                                                         const unsigned char *buffer,
                                                         long buflen);

/* BMP: reads uncompressed 8 (as grey), 24 and 32-bit files; writes 24-bit bottom-up files. */
QOVCIMGLIB4_API void qovcimglib4_readimage_bmp(const char *path, qovcimglib4_image *img);
QOVCIMGLIB4_API void qovcimglib4_writeimage_bmp(const char *path, const qovcimglib4_image *img);

/* JPEG: 4-component (CMYK) files are read unconverted into R, G, B, A. The writer drops alpha;
 * quality 1-100, other values are clamped into that range. */
QOVCIMGLIB4_API void qovcimglib4_readimage_jpeg(const char *path, qovcimglib4_image *img);
QOVCIMGLIB4_API void qovcimglib4_writeimage_jpeg(const char *path, const qovcimglib4_image *img,
                                                 int32_t quality);

/* Format by the file's first bytes, by the name's extension, or by a format code. */
QOVCIMGLIB4_API int32_t qovcimglib4_magic_type(const char *path);
QOVCIMGLIB4_API void qovcimglib4_readimage(const char *path, qovcimglib4_image *img);
QOVCIMGLIB4_API void qovcimglib4_writeimage(const char *path, const qovcimglib4_image *img);
QOVCIMGLIB4_API void qovcimglib4_writeimage_select(const char *path, const qovcimglib4_image *img,
                                                   int32_t type);

/* Diagnostics that print what they do; the load/save ones use files under ./testimages/. */
QOVCIMGLIB4_API void qovcimglib4_test_init(void);
QOVCIMGLIB4_API void qovcimglib4_test_loadsave(void);
QOVCIMGLIB4_API void qovcimglib4_test_binreadwrite(void);
QOVCIMGLIB4_API int32_t qovcimglib4_exportedtestfn(int32_t a, int32_t b);

#ifdef __cplusplus
}
#endif

#endif
