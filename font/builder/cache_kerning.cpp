// The glyph cache's kerning: pairs measured as they are first asked, the way a build measures
// the pairs of its set (collect_kerning over the characters of the new pairs), and kept.

#include <algorithm>

#include "font/builder/cache_state.hpp"
#include "font/builder/kerning.hpp"

namespace qov
{
namespace atlas
{

namespace
{

// Pairs kept before the table starts over: far more than any text meets, a few megabytes.
const long most_kept_pairs = 1L << 20;

const int32_t not_measured = INT32_MIN;

uint64_t kern_key(const kern_pair& p)
{
    return (uint64_t)p.typeface << 42 | (uint64_t)(p.left & 0x1FFFFF) << 21 |
           (p.right & 0x1FFFFF);
}

bool pair_before(const kern_pair& x, const kern_pair& y)
{
    return x.left != y.left ? x.left < y.left : x.right < y.right;
}

// Measures the pairs of face t among pairs[0, n) that `asked` marks, and keeps them.
status measure_face(cache_state* st, int32_t t, kern_pair* pairs, long n,
                    const qovarray<bool>& asked)
{
    qovarray<uint32_t> codes;
    for (long i = 0; i < n; i++) {
        if (!asked[i] || pairs[i].typeface != t) continue;
        if (codes.append(pairs[i].left) != qovarray_success ||
            codes.append(pairs[i].right) != qovarray_success)
            return status::no_memory;
    }
    if (codes.length == 0) return status::ok;
    std::sort(codes.data, codes.data + codes.length);
    codes.length = std::unique(codes.data, codes.data + codes.length) - codes.data;
    qovarray<kern_pair> found;
    const status s = collect_kerning(st->faces.ft_library(), st->faces.face(t), st->build.faces[t],
                                     t, st->build.size.em64, codes.data, codes.length, &found);
    if (s != status::ok) return s;
    for (long i = 0; i < n; i++) {
        if (!asked[i] || pairs[i].typeface != t) continue;
        const kern_pair* e = found.data + found.length;
        const kern_pair* b = found.data;
        const kern_pair* f = std::lower_bound(b, e, pairs[i], pair_before);
        pairs[i].amount64 =
            f != e && f->left == pairs[i].left && f->right == pairs[i].right ? f->amount64 : 0;
        const uint64_t key = kern_key(pairs[i]);
        if (st->kerning.find(key, not_measured) == not_measured &&
            st->kerning.insert(key, pairs[i].amount64) != status::ok)
            return status::no_memory;
    }
    return status::ok;
}

}  // namespace

status glyph_cache::kerning(kern_pair* pairs, long n)
{
    cache_state* st = state.get();
    if (st == nullptr || (pairs == nullptr && n > 0)) return status::bad_argument;
    qovarray<bool> asked;
    if (asked.resize(n) != qovarray_success) return status::no_memory;
    bool any = false;
    for (long i = 0; i < n; i++) {
        kern_pair& p = pairs[i];
        p.amount64 = 0;
        if (!st->options.kerning || p.typeface < 0 || p.typeface >= typeface_count ||
            st->faces.face(p.typeface) == nullptr)
            continue;
        const int32_t kept = st->kerning.find(kern_key(p), not_measured);
        if (kept != not_measured) {
            p.amount64 = kept;
        } else {
            asked[i] = true;
            any = true;
        }
    }
    if (!any) return status::ok;
    if (st->kerning.size() > most_kept_pairs) st->kerning.clear();
    for (int32_t t = 0; t < typeface_count; t++) {
        const status s = measure_face(st, t, pairs, n, asked);
        if (s != status::ok) return s;
    }
    return status::ok;
}

}  // namespace atlas
}  // namespace qov
