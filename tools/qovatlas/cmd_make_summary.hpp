#ifndef QOV_CLI_CMD_MAKE_SUMMARY_HPP
#define QOV_CLI_CMD_MAKE_SUMMARY_HPP

// What qovatlas make tells: progress while glyphs render and the summary at the end.

#include <chrono>
#include <cstdio>

#include "font/builder/builder.hpp"

namespace qov
{
namespace cli
{

// Glyphs done of total on standard error, redrawn in place, once the work has lasted a second;
// silent when disabled (not a terminal, or --quiet).
class progress_display
{
  public:
    explicit progress_display(bool enabled);
    // The builder's progress callback; context is a progress_display.
    static void report(void* context, long done, long total);
    // Ends the progress line if one was drawn.
    void finish();

  private:
    bool enabled;
    bool drawn = false;
    std::chrono::steady_clock::time_point start;
};

// The summary on `to`: plain lines, or one JSON object (every missing code point). Glyphs are
// counted without the missing-glyph box, which the plain summary names apart.
void print_summary(const atlas::build_report& report, double seconds, bool json, FILE* to);

}  // namespace cli
}  // namespace qov

#endif
