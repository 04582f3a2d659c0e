// The pair lists of GPOS pair-positioning subtables (formats 1 and 2, directly or through
// extension lookups), read with bounds checked at every step.

#include "font/builder/gpos_pairs.hpp"

#include <algorithm>

namespace qov
{
namespace atlas
{

namespace
{

// A bounds-checked view of the table: every read past the end fails the whole listing.
class table_reader
{
  public:
    table_reader(const unsigned char* data, size_t size) : data(data), size(size) {}
    bool ok() const { return good; }
    uint16_t u16(size_t at)
    {
        if (at + 2 > size) return fail();
        return (uint16_t)(data[at] << 8 | data[at + 1]);
    }
    uint32_t u32(size_t at) { return (uint32_t)u16(at) << 16 | u16(at + 2); }
    uint16_t fail()
    {
        good = false;
        return 0;
    }

  private:
    const unsigned char* data;
    size_t size;
    bool good = true;
};

// Bytes of a value record of this format: two per field present.
size_t value_size(uint16_t format) { return 2 * (size_t)__builtin_popcount(format & 0xFF); }

bool any_nonzero(table_reader& t, size_t at, size_t bytes)
{
    for (size_t k = 0; k < bytes; k += 2)
        if (t.u16(at + k) != 0) return true;
    return false;
}

// Glyphs a coverage or class range names below `glyphs`: first..last clamped to the face.
uint32_t span_within(uint32_t first, uint32_t last, size_t glyphs)
{
    if (first > last || first >= glyphs) return 0;
    return (uint32_t)std::min<size_t>(last, glyphs - 1) - first + 1;
}

// Calls f(glyph, coverage index) for every glyph below `glyphs` of a coverage table. A table
// that names more glyphs than the face has repeats itself: it fails the listing, so a hostile
// one cannot make the walk loop past the glyph count.
template <typename F>
void for_each_covered(table_reader& t, size_t at, size_t glyphs, F f)
{
    const uint16_t format = t.u16(at);
    const uint16_t count = t.u16(at + 2);
    if (format == 1) {
        if (count > glyphs) t.fail();
        for (uint16_t i = 0; i < count && t.ok(); i++) f(t.u16(at + 4 + 2 * i), (uint32_t)i);
    } else if (format == 2) {
        size_t named = 0;
        for (uint16_t r = 0; r < count && t.ok(); r++) {
            const size_t rec = at + 4 + 6 * (size_t)r;
            const uint16_t first = t.u16(rec), last = t.u16(rec + 2), index = t.u16(rec + 4);
            const uint32_t span = span_within(first, last, glyphs);
            named += span;
            if (named > glyphs) t.fail();
            for (uint32_t g = first; g < first + span && t.ok(); g++) f(g, index + (g - first));
        }
    } else {
        t.fail();  // an unknown format fails the listing
    }
}

// Class of every glyph id below `glyphs` by a class definition table (0 where not listed);
// ranges naming more glyphs than the face has fail the listing.
std::vector<uint16_t> classes_of(table_reader& t, size_t at, size_t glyphs)
{
    std::vector<uint16_t> classes(glyphs, 0);
    const uint16_t format = t.u16(at);
    if (format == 1) {
        const uint16_t start = t.u16(at + 2), count = t.u16(at + 4);
        for (uint32_t i = 0; i < count && start + i < glyphs && t.ok(); i++)
            classes[start + i] = t.u16(at + 6 + 2 * i);
    } else if (format == 2) {
        const uint16_t count = t.u16(at + 2);
        size_t named = 0;
        for (uint16_t r = 0; r < count && t.ok(); r++) {
            const size_t rec = at + 4 + 6 * (size_t)r;
            const uint16_t first = t.u16(rec), last = t.u16(rec + 2), value = t.u16(rec + 4);
            const uint32_t span = span_within(first, last, glyphs);
            named += span;
            if (named > glyphs) {
                t.fail();
                break;
            }
            for (uint32_t g = first; g < first + span; g++) classes[g] = value;
        }
    } else {
        t.fail();
    }
    return classes;
}

// Calls f(glyph) once for every wanted glyph of a subtable's coverage, however often the
// coverage repeats it.
template <typename F>
void for_each_wanted_first(table_reader& t, size_t coverage, const std::vector<bool>& wanted,
                           F f)
{
    std::vector<bool> seen(wanted.size(), false);
    for_each_covered(t, coverage, wanted.size(), [&](uint32_t g, uint32_t index) {
        if (g >= wanted.size() || !wanted[g] || seen[g]) return;
        seen[g] = true;
        f(g, index);
    });
}

void pairs_format1(table_reader& t, size_t at, const std::vector<bool>& wanted,
                   std::vector<glyph_pair>* pairs)
{
    const uint16_t vf1 = t.u16(at + 4), vf2 = t.u16(at + 6), sets = t.u16(at + 8);
    const size_t record = 2 + value_size(vf1) + value_size(vf2);
    for_each_wanted_first(t, at + t.u16(at + 2), wanted, [&](uint32_t g, uint32_t index) {
        if (index >= sets) return;
        const size_t set = at + t.u16(at + 10 + 2 * (size_t)index);
        const uint16_t count = t.u16(set);
        if (count > wanted.size()) t.fail();  // more second glyphs than the face has
        for (uint16_t k = 0; k < count && t.ok(); k++) {
            const size_t r = set + 2 + record * k;
            const uint16_t second = t.u16(r);
            if (second < wanted.size() && wanted[second] && any_nonzero(t, r + 2, record - 2))
                pairs->push_back({g, second});
        }
    });
}

void pairs_format2(table_reader& t, size_t at, const std::vector<bool>& wanted,
                   std::vector<glyph_pair>* pairs)
{
    const uint16_t vf1 = t.u16(at + 4), vf2 = t.u16(at + 6);
    const size_t record = value_size(vf1) + value_size(vf2);
    const uint16_t class1_count = t.u16(at + 12), class2_count = t.u16(at + 14);
    const std::vector<uint16_t> class1 = classes_of(t, at + t.u16(at + 8), wanted.size());
    const std::vector<uint16_t> class2 = classes_of(t, at + t.u16(at + 10), wanted.size());
    if (!t.ok()) return;
    // The wanted glyphs by second class: only classes that hold one are read, whatever count
    // the subtable declares.
    std::vector<glyph_pair> by_class;  // (class, glyph)
    for (uint32_t g = 0; g < wanted.size(); g++)
        if (wanted[g] && class2[g] < class2_count) by_class.push_back({class2[g], g});
    std::sort(by_class.begin(), by_class.end());
    for_each_wanted_first(t, at + t.u16(at + 2), wanted, [&](uint32_t g, uint32_t) {
        if (class1[g] >= class1_count) return;
        const size_t row = at + 16 + record * class2_count * class1[g];
        for (size_t k = 0; k < by_class.size() && t.ok();) {
            const uint32_t c = by_class[k].left;
            const bool kerns = any_nonzero(t, row + record * c, record);
            for (; k < by_class.size() && by_class[k].left == c; k++)
                if (kerns) pairs->push_back({g, by_class[k].right});
        }
    });
}

// Sorts pairs[first, end) and drops repeats.
void compact(std::vector<glyph_pair>* pairs, size_t first)
{
    std::sort(pairs->begin() + (long)first, pairs->end());
    pairs->erase(std::unique(pairs->begin() + (long)first, pairs->end()), pairs->end());
}

// Adds `at` to the sorted list *seen; false when it was there already.
bool first_visit(std::vector<size_t>* seen, size_t at)
{
    const auto it = std::lower_bound(seen->begin(), seen->end(), at);
    if (it != seen->end() && *it == at) return false;
    seen->insert(it, at);
    return true;
}

}  // namespace

bool gpos_listed_pairs(const unsigned char* gpos, size_t size, const std::vector<unsigned>& lookups,
                       const std::vector<bool>& wanted, std::vector<glyph_pair>* pairs)
{
    table_reader t(gpos, size);
    const size_t list = t.u16(8);
    const uint16_t lookup_count = t.u16(list);
    const size_t first_pair = pairs->size();
    // A lookup or subtable that several offsets name is walked once; repeated pairs are dropped
    // whenever the list doubles, so it stays near the number of distinct pairs.
    std::vector<size_t> lookups_seen, subtables_seen;
    size_t compact_at = 1 << 16;
    for (unsigned index : lookups) {
        if (index >= lookup_count || !t.ok()) return false;
        const size_t lookup = list + t.u16(list + 2 + 2 * (size_t)index);
        if (!first_visit(&lookups_seen, lookup)) continue;
        const uint16_t type = t.u16(lookup);
        const uint16_t subtables = t.u16(lookup + 4);
        for (uint16_t s = 0; s < subtables && t.ok(); s++) {
            size_t sub = lookup + t.u16(lookup + 6 + 2 * (size_t)s);
            uint16_t sub_type = type;
            if (type == 9) {  // extension: the real subtable lies further away
                sub_type = t.u16(sub + 2);
                sub += t.u32(sub + 4);
            }
            if (sub_type != 2) return false;
            if (!first_visit(&subtables_seen, sub)) continue;
            const uint16_t format = t.u16(sub);
            if (format == 1) pairs_format1(t, sub, wanted, pairs);
            else if (format == 2) pairs_format2(t, sub, wanted, pairs);
            else return false;
            if (pairs->size() - first_pair > compact_at) {
                compact(pairs, first_pair);
                compact_at = std::max(compact_at, 2 * (pairs->size() - first_pair));
            }
        }
    }
    if (!t.ok()) return false;
    compact(pairs, first_pair);
    return true;
}

}  // namespace atlas
}  // namespace qov
