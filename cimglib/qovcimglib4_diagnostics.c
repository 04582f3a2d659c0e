/* Diagnostic exports that nothing else calls: each exercises a group of operations and prints
 * what happened. The load/save ones work on files under ./testimages/ of the current folder. */
#include "cimglib/qovcimglib4_intl.h"

#include <stdio.h>
#include <stdlib.h>

/* Joined to each file name at compile time, so every path is relative to the current working
   directory rather than to the program's location. */
#define DIAG_DIR "./testimages/"
/* Ten million bytes. It is the heap buffer's size, the most the whole-file read may store, the
   room given to the PNG encoder, and the bound checked before the re-encoded stream is written
   out. */
#define DIAG_BINBUFFER 10000000L

/* Called with the return value of a resize, so it shows the code together with the size that call
   left behind. */
static void _intl_print_resize(const qovcimglib4_image *img, int32_t res)
{
    printf("res=%d (%d,%d)\n", (int)res, (int)img->width, (int)img->height);
}

static void _intl_print_copy(const qovcimglib4_image *img2, const qovcimglib4_image *img1,
                             int32_t res)
{
    printf("res=%d, img2=(%d,%d), img1=(%d,%d)\n", (int)res, (int)img2->width, (int)img2->height,
           (int)img1->width, (int)img1->height);
}

void qovcimglib4_test_init(void)
{
    printf("Testing basic image operations for memory leaks...\n");
    printf("use valgrind...\n");
    qovcimglib4_image *img1 = NULL, *img2 = NULL;
    /* The second record is made only if the first succeeded. On any failure both handles are
       deleted, which is harmless for one that is still NULL. */
    int32_t res = qovcimglib4_image_new(&img1, 1000, 1000);
    if (res == qovcimglib4_success)
        res = qovcimglib4_image_new(&img2, 200, 1000);
    if (res != qovcimglib4_success)
    {
        printf("res=%d\n", (int)res);
        qovcimglib4_image_delete(&img1);
        qovcimglib4_image_delete(&img2);
        return;
    }
    _intl_print_resize(img1, res);
    _intl_print_resize(img2, res);
    /* Resizing to 500 x 500 keeps the top-left 500 x 500 pixels. The sizes -10 x 3 and 0 x 0 both
       empty the record yet still report success, since resize treats any non-positive side as a
       request for an empty record. */
    _intl_print_resize(img1, qovcimglib4_image_resize(img1, 500, 500));
    _intl_print_copy(img2, img1, qovcimglib4_image_copy(img2, img1));
    _intl_print_resize(img1, qovcimglib4_image_resize(img1, -10, 3));
    _intl_print_resize(img1, qovcimglib4_image_resize(img1, 0, 0));
    _intl_print_copy(img2, img1, qovcimglib4_image_copy(img2, img1));
    qovcimglib4_image_delete(&img1);
    qovcimglib4_image_delete(&img2);
}

void qovcimglib4_test_loadsave(void)
{
    printf("Testing basic image loading/saving and conversion...\n");
    qovcimglib4_image *bmp = NULL, *png = NULL, *jpg = NULL;
    /* The records start at 0 x 0 with no pixels, so each reader can adopt a buffer of whatever
       size its file has. Because of short-circuiting, once one allocation fails the later ones are
       not tried and stay NULL. */
    if (qovcimglib4_image_new(&bmp, 0, 0) != qovcimglib4_success ||
        qovcimglib4_image_new(&png, 0, 0) != qovcimglib4_success ||
        qovcimglib4_image_new(&jpg, 0, 0) != qovcimglib4_success)
    {
        printf("image records failed to allocate.\n");
        qovcimglib4_image_delete(&bmp);
        qovcimglib4_image_delete(&png);
        qovcimglib4_image_delete(&jpg);
        return;
    }

    qovcimglib4_readimage(DIAG_DIR "testimage.bmp", bmp);
    printf("read in (%d,%d) bitmap image.\n", (int)bmp->width, (int)bmp->height);
    qovcimglib4_image_flipx(bmp);
    qovcimglib4_writeimage_bmp(DIAG_DIR "out_bmp_flipx.bmp", bmp);
    qovcimglib4_writeimage_png(DIAG_DIR "out_bmp_flipx.png", bmp);
    qovcimglib4_writeimage_jpeg(DIAG_DIR "out_bmp_flipx.jpg", bmp, 90);

    qovcimglib4_readimage(DIAG_DIR "testimage.png", png);
    printf("read in (%d,%d) png image.\n", (int)png->width, (int)png->height);
    /* Swaps the two sides, so for example a 300 x 200 image becomes 200 x 300. */
    qovcimglib4_transpose_image(png);
    qovcimglib4_writeimage(DIAG_DIR "out_png_transposed.bmp", png);
    qovcimglib4_writeimage(DIAG_DIR "out_png_transposed.png", png);
    qovcimglib4_writeimage(DIAG_DIR "out_png_transposed.jpg", png);

    qovcimglib4_readimage(DIAG_DIR "testimage.jpg", jpg);
    printf("read in (%d,%d) jpg image.\n", (int)jpg->width, (int)jpg->height);
    qovcimglib4_image_flipy(jpg);
    qovcimglib4_writeimage(DIAG_DIR "out_jpg_flipy.bmp", jpg);
    qovcimglib4_writeimage(DIAG_DIR "out_jpg_flipy.png", jpg);
    qovcimglib4_writeimage(DIAG_DIR "out_jpg_flipy.jpg", jpg);

    qovcimglib4_image_delete(&bmp);
    qovcimglib4_image_delete(&png);
    qovcimglib4_image_delete(&jpg);
}

void qovcimglib4_test_binreadwrite(void)
{
    const char *inpath = DIAG_DIR "testimage.png";
    unsigned char *bytebuff = (unsigned char *)malloc(DIAG_BINBUFFER);
    if (bytebuff == NULL)
    {
        printf("bytebuff failed to allocate.\n");
        return;
    }
    long nread = 0;
    /* nread receives the number of bytes stored; everything that follows runs only when the read
       succeeded. */
    if (qovcimglib4_readbinfile(inpath, bytebuff, DIAG_BINBUFFER, &nread) == qovcimglib4_success)
    {
        printf("Read %ld bytes into byte buffer from %s\n", nread, inpath);
        /* The raw bytes are written back unchanged, so this output should equal the input file
           byte for byte. */
        qovcimglib4_writebinfile(DIAG_DIR "out_binreadwrite_copy.png", bytebuff, nread);

        qovcimglib4_image *img = NULL;
        if (qovcimglib4_image_new(&img, 0, 0) == qovcimglib4_success)
        {
            qovcimglib4_pngbytebuffer_to_img(img, bytebuff, nread);
            printf("Interpreted png as (%d, %d) image.\n", (int)img->width, (int)img->height);
            /* Encodes the image once just to measure the stream. It returns 0 when encoding fails
               or when the length does not fit a long. */
            long need = qovcimglib4_pngbytebufferlen(img);
            printf("To write the image to a bytebuffer, I need %ld bytes\n", need);
            long written = 0;
            qovcimglib4_pngbytebuffer_from_img(img, bytebuff, DIAG_BINBUFFER, &written);
            printf("Wrote %ld bytes to buffer\n.", written);
            if (written <= DIAG_BINBUFFER)
                qovcimglib4_writebinfile(DIAG_DIR "out_binreadwrite_reencoded.png", bytebuff,
                                         written);
        }
        /* Placed outside the inner if because delete accepts a handle whose record is still NULL. */
        qovcimglib4_image_delete(&img);
    }
    free(bytebuff);
}

/* Computes a*a + b*b modulo 2^32. For example 3 and 4 give 25, while 65536 and 0 give 0 because
   2^32 wraps around. */
int32_t qovcimglib4_exportedtestfn(int32_t a, int32_t b)
{
    /* Wrapping 32-bit arithmetic, done unsigned to stay defined. */
    uint32_t ua = (uint32_t)a, ub = (uint32_t)b;
    return (int32_t)(ua * ua + ub * ub);
}
