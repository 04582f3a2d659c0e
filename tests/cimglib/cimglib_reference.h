/* Independent encoders and decoders for the codec tests: libpng's low-level interface and
 * libjpeg called directly, never through the library under test. All return 0 on success. */
#ifndef CIMGLIB_REFERENCE_H
#define CIMGLIB_REFERENCE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* A PNG of any colour type and depth; rows are packed as the PNG stores them. palette holds
     * npalette RGB triples, trns ntrns alpha bytes (both optional). */
    int ref_png_write(const char *path, int w, int h, int color_type, int bit_depth,
                      const unsigned char *rows, const unsigned char *palette, int npalette,
                      const unsigned char *trns, int ntrns);

    /* Decodes an 8-bit-or-less PNG to RGBA 8-bit with libpng's expand, grey-to-RGB and filler
     * transforms. *rgba is malloc'ed; the caller frees it. */
    int ref_png_read_rgba8(const char *path, int *w, int *h, unsigned char **rgba);

    /* Samples of `components` bytes a pixel in colour space `space` (a J_COLOR_SPACE value). */
    int ref_jpeg_write(const char *path, int w, int h, int components, int space,
                       const unsigned char *samples, int quality);

    /* Decodes with libjpeg's default output parameters; *samples is malloc'ed. */
    int ref_jpeg_read(const char *path, int *w, int *h, int *components, unsigned char **samples);

#ifdef __cplusplus
}
#endif

#endif
