#ifndef QOVFONTCONVERTER4_TESTS1_HPP
#define QOVFONTCONVERTER4_TESTS1_HPP

// Self-check routines of the font library. Each returns 1 when the check holds and -1 after
// printing one line that names the first thing that did not.

#include "font/qovcppfont4_fontatlas.hpp"

namespace qov
{
namespace font4
{

// Every header field, range table, slot, metric and texture pixel of two atlases.
int fonttests1_atlases_equal(const qovfontatlas& a, const qovfontatlas& b);

// Builds the maker's atlas with fontpath as all four faces, saves it to atlaspath, loads it
// into a fresh atlas and compares the two.
int fonttests1_roundtrip(const char* fontpath, int charheight, const char* atlaspath);

// Loads the first n bytes of the atlas file atlaspath, for every n shorter than the file,
// through a copy at scratchpath: each must fail and leave the loading atlas as it was.
int fonttests1_truncations(const char* atlaspath, const char* scratchpath);

}  // namespace font4
}  // namespace qov

#endif
