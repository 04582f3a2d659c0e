// Mending multi-channel texels: a check of each texel's own sign, then of the medians a
// renderer interpolates between texels, against the outline itself.

#include "font/sdf/channel_repair.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "font/sdf/union_boundary.hpp"

namespace qov
{
namespace sdf
{

namespace
{

// Rounds of the neighbour checks: mending one texel can leave a pair or square around it
// drawing a false edge still, which the next round sees; a few rounds settle every field seen.
const int rounds = 3;

float median(const float* c)
{
    return std::max(std::min(c[0], c[1]), std::min(std::max(c[0], c[1]), c[2]));
}

// The median's side from which channels are above zero (bits 0 to 2): two of them or more.
bool median_in(int mask) { return mask == 3 || mask >= 5; }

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

// Texels a, b next to each other; the texel mended, or -1.
long mend_pair(const polyline& pl, const frame& f, float* channels, long a, long b)
{
    float* ca = channels + 3 * a;
    float* cb = channels + 3 * b;
    const point pa{f.column_x(a % f.width), f.row_y(a / f.width)};
    const point pb{f.column_x(b % f.width), f.row_y(b / f.width)};
    if (!false_edge_between(pl, ca, cb, pa, pb)) return -1;
    const long both[2] = {a, b};
    const long t = furthest(channels, both, 2);
    if (t >= 0) flatten_to(channels + 3 * t, median(channels + 3 * t));
    return t;
}

// The square of texels with a at its top left; the texel mended, or -1. Its middle is
// checked where the median there has the other side from all four corners.
long mend_square(const polyline& pl, const frame& f, float* channels, long a)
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
    if (mid_in ? in != 0 : in != 4) return -1;
    const point p{f.column_x(a % f.width) + 0.5, f.row_y(a / f.width) - 0.5};
    if (mid_in == (winding_number(pl, p) != 0)) return -1;
    const long m = furthest(channels, t, 4);
    if (m >= 0) flatten_to(channels + 3 * m, median(channels + 3 * m));
    return m;
}

}  // namespace

status repair_channels(const polyline& pl, const frame& f, float* channels, const float* truth)
{
    const long area = (long)f.width * f.height;
    // Which channels are above zero, per texel: between texels whose signs agree in every
    // channel, or differ in one, no interpolated median can change side twice, so most pairs
    // and squares are passed over at the cost of a comparison.
    std::unique_ptr<unsigned char[]> signs(new (std::nothrow) unsigned char[(size_t)area]);
    std::unique_ptr<long[]> mended(new (std::nothrow) long[(size_t)area]);
    if (!signs || !mended) return status::no_memory;
    auto sign_of = [&](long p) {
        const float* c = channels + 3 * p;
        signs[p] = (unsigned char)((c[0] > 0) | (c[1] > 0) << 1 | (c[2] > 0) << 2);
    };
    for (long p = 0; p < area; p++) {
        float* c = channels + 3 * p;
        const float m = median(c);
        if ((m > 0 && truth[p] < 0) || (m < 0 && truth[p] > 0)) flatten_to(c, truth[p]);
        sign_of(p);
    }
    const long w = f.width;
    long count = 0;
    // Mends what the pair or square starting at texel p, column i and row j, shows, noting the
    // texel mended.
    auto check = [&](long p, long i, long j, bool pairs, bool square) {
        const bool right = i + 1 < w, down = j + 1 < f.height;
        long t = -1;
        // The median can change side twice between p and q only when two channels change
        // sign and the medians at both ends agree, or when all three change.
        auto may_clash = [&](long q) {
            const int d = signs[p] ^ signs[q];
            if ((d & (d - 1)) == 0) return false;
            return d == 7 || median_in(signs[p]) == median_in(signs[q]);
        };
        if (pairs && right && may_clash(p + 1)) t = mend_pair(pl, f, channels, p, p + 1);
        if (pairs && t < 0 && down && may_clash(p + w)) t = mend_pair(pl, f, channels, p, p + w);
        // The middle of a square can take the other side from all four corners only when
        // the corners agree on their side and not on every channel.
        if (square && t < 0 && right && down) {
            const int a = signs[p], b = signs[p + 1], c = signs[p + w], d = signs[p + w + 1];
            const bool in = median_in(a);
            if ((a != b || a != c || a != d) && median_in(b) == in && median_in(c) == in &&
                median_in(d) == in)
                t = mend_square(pl, f, channels, p);
        }
        if (t >= 0) sign_of(t), mended[count++] = t;
    };
    for (long j = 0, p = 0; j < f.height; j++) {
        for (long i = 0; i < w; i++, p++) {
            // Most of a field is four texels alike, with nothing to check between them.
            const int a = signs[p];
            if (i + 1 < w && j + 1 < f.height && a == signs[p + 1] && a == signs[p + w] &&
                a == signs[p + w + 1])
                continue;
            check(p, i, j, true, true);
        }
    }
    // Later rounds look again only around what the round before mended.
    for (int r = 1; r < rounds && count > 0; r++) {
        std::unique_ptr<long[]> last(new (std::nothrow) long[(size_t)count]);
        if (!last) return status::no_memory;
        const long n = count;
        std::copy(mended.get(), mended.get() + n, last.get());
        count = 0;
        for (long k = 0; k < n; k++) {
            const long p = last[k], i = p % w, j = p / w;
            for (long dj = -1; dj <= 0; dj++)
                for (long di = -1; di <= 0; di++)
                    if (i + di >= 0 && j + dj >= 0 && count < area)
                        check(p + dj * w + di, i + di, j + dj, di == 0 || dj == 0, true);
        }
    }
    return status::ok;
}

}  // namespace sdf
}  // namespace qov
