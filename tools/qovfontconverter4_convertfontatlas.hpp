#ifndef QOVFONTCONVERTER4_CONVERTFONTATLAS_HPP
#define QOVFONTCONVERTER4_CONVERTFONTATLAS_HPP

// The command functions of the programs, one each, called from main with argc and argv. Each
// returns the program's exit status: 0 done, 1 the job could not be done (a line on standard
// error says what was not done), 2 the usage lines were printed.

#include "font/qovcppfont4_fontatlas.hpp"

namespace qov
{
namespace font4
{

const int command_done = 0;
const int command_failed = 1;
const int command_usage = 2;

// qovmakefontatlas: four face files (normal, bold, italic, bold italic), a size, the atlas file.
int convertfontatlas_v1(int argc, char** argv);
// qovdumpfontatlastexture: an atlas file and the image file to write its texture to.
int dumpfontatlastexture(int argc, char** argv);
// qov_testrendertextfile: a UTF-8 text file, an atlas file and the image file to render the text
// into (white on transparent black, cropped to the glyph boxes).
int testrendertextfile(int argc, char** argv);

// The size argument truncated toward zero; 15 when it is not a number, does not fit a 32-bit
// signed integer or is -1 or less.
int convertfontatlas_parsecharheight(const char* text);
// The maker's atlas, unsaved: the five fixed ranges of each face, the family's calculations,
// the build, then spacewidth = charheight / 2 and tabwidth = 3 * spacewidth. 1, or -1 when a
// face file does not open or the atlas cannot be built (after the messages of the parts).
int convertfontatlas_build(const char* const facepaths[4], int charheight, qovfontatlas* atlas);

// Writes image to path through write_image, the format chosen by the path's extension: 1, or
// -1 when the file could not be written whole.
int convertfontatlas_writeimage(const char* path, qovimage* image);

}  // namespace font4
}  // namespace qov

#endif
