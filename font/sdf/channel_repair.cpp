// Mending multi-channel texels: a check of each texel's own sign, then of the medians a
// renderer interpolates between texels, against the outline itself.

#include "font/sdf/channel_repair.hpp"

#include <algorithm>
#include <cmath>

#include "font/sdf/union_boundary.hpp"

namespace qov
{
namespace sdf
{

namespace
{

// Repeats of the neighbour checks: mending one texel can leave its neighbour's pair clashing,
// which the next round sees; a few rounds settle every field seen.
const int rounds = 3;

float median(const float* c)
{
    return std::max(std::min(c[0], c[1]), std::min(std::max(c[0], c[1]), c[2]));
}

bool flat(const float* c) { return c[0] == c[1] && c[1] == c[2]; }

void flatten_to(float* c, float v) { c[0] = c[1] = c[2] = v; }

// Two channels of three above zero: the median's side.
bool inside_mix(const float* a, const float* b, double t)
{
    int n = 0;
    for (int k = 0; k < 3; k++) n += (double)a[k] + t * ((double)b[k] - a[k]) > 0;
    return n >= 2;
}

// Whether the median interpolated from texel a (at pa) to b (at pb) crosses the outline
// twice where the outline does not: its side is constant between the points where a channel
// changes sign, and a stretch whose side differs from the stretches either side of it is an
// excursion, checked against the outline at its middle. A single change of side is an edge
// the texels' own signs vouch for, however far it lies from the true one.
bool false_edge_between(const polyline& pl, const float* a, const float* b, point pa, point pb)
{
    double t[5];
    int n = 0;
    t[n++] = 0;
    for (int k = 0; k < 3; k++)
        if ((a[k] > 0) != (b[k] > 0)) t[n++] = (double)a[k] / ((double)a[k] - b[k]);
    t[n++] = 1;
    if (n < 4) return false;
    for (int k = 2; k < n - 1; k++)  // the crossings in order, two or three of them
        for (int q = k; q > 1 && t[q] < t[q - 1]; q--) std::swap(t[q], t[q - 1]);
    bool in[4];
    for (int k = 0; k + 1 < n; k++) in[k] = inside_mix(a, b, (t[k] + t[k + 1]) / 2);
    // Runs of one side: every run but the first and last is an excursion.
    for (int s = 1, e; s + 1 < n - 1; s = e + 1) {
        for (e = s; e + 1 < n - 1 && in[e + 1] == in[s]; e++) {
        }
        if (in[s] == in[s - 1] || e + 1 >= n - 1) continue;
        const double m = (t[s] + t[e + 1]) / 2;
        const point p{pa.x + m * (pb.x - pa.x), pa.y + m * (pb.y - pa.y)};
        if (in[s] != (winding_number(pl, p) != 0)) return true;
    }
    return false;
}

// The texel of those given furthest from the outline that still carries distinct channels,
// or -1.
long furthest(const float* channels, const long* texel, int n)
{
    long best = -1;
    float far = -1;
    for (int k = 0; k < n; k++) {
        const float* c = channels + 3 * texel[k];
        if (flat(c)) continue;
        const float d = std::fabs(median(c));
        if (d > far) far = d, best = texel[k];
    }
    return best;
}

// Texels a, b next to each other; true when one was mended.
bool mend_pair(const polyline& pl, const frame& f, float* channels, long a, long b)
{
    float* ca = channels + 3 * a;
    float* cb = channels + 3 * b;
    const point pa{f.column_x(a % f.width), f.row_y(a / f.width)};
    const point pb{f.column_x(b % f.width), f.row_y(b / f.width)};
    if (!false_edge_between(pl, ca, cb, pa, pb)) return false;
    const long both[2] = {a, b};
    const long t = furthest(channels, both, 2);
    if (t < 0) return false;
    flatten_to(channels + 3 * t, median(channels + 3 * t));
    return true;
}

// The square of texels with a at its top left; true when one was mended. Its middle is
// checked where the median there has the other side from all four corners.
bool mend_square(const polyline& pl, const frame& f, float* channels, long a)
{
    const long t[4] = {a, a + 1, a + f.width, a + f.width + 1};
    float mix[3] = {0, 0, 0};
    int in = 0;
    for (int k = 0; k < 4; k++) {
        const float* c = channels + 3 * t[k];
        for (int q = 0; q < 3; q++) mix[q] += c[q] / 4;
        in += median(c) > 0;
    }
    const bool mid_in = median(mix) > 0;
    if (mid_in ? in != 0 : in != 4) return false;
    const point p{f.column_x(a % f.width) + 0.5, f.row_y(a / f.width) - 0.5};
    if (mid_in == (winding_number(pl, p) != 0)) return false;
    const long m = furthest(channels, t, 4);
    if (m < 0) return false;
    flatten_to(channels + 3 * m, median(channels + 3 * m));
    return true;
}

}  // namespace

void repair_channels(const polyline& pl, const frame& f, float* channels, const float* truth)
{
    const long area = (long)f.width * f.height;
    for (long p = 0; p < area; p++) {
        float* c = channels + 3 * p;
        const float m = median(c);
        if ((m > 0 && truth[p] < 0) || (m < 0 && truth[p] > 0)) flatten_to(c, truth[p]);
    }
    for (int r = 0; r < rounds; r++) {
        bool mended = false;
        for (long j = 0; j < f.height; j++) {
            for (long i = 0; i < f.width; i++) {
                const long p = j * f.width + i;
                if (i + 1 < f.width) mended |= mend_pair(pl, f, channels, p, p + 1);
                if (j + 1 < f.height) mended |= mend_pair(pl, f, channels, p, p + f.width);
                if (i + 1 < f.width && j + 1 < f.height) mended |= mend_square(pl, f, channels, p);
            }
        }
        if (!mended) break;
    }
}

}  // namespace sdf
}  // namespace qov
