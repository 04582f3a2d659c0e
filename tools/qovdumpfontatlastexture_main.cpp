/*
 * Program entry that passes its arguments to dumpfontatlastexture and returns its exit status.
 */
#include "tools/qovfontconverter4_convertfontatlas.hpp"

int main(int argc, char** argv) { return qov::font4::dumpfontatlastexture(argc, argv); }
