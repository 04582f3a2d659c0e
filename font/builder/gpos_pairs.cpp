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

// Calls f(glyph, coverage index) for every glyph of a coverage table.
template <typename F>
void for_each_covered(table_reader& t, size_t at, F f)
{
    const uint16_t format = t.u16(at);
    const uint16_t count = t.u16(at + 2);
    if (format == 1) {
        for (uint16_t i = 0; i < count && t.ok(); i++) f(t.u16(at + 4 + 2 * i), (uint32_t)i);
    } else if (format == 2) {
        for (uint16_t r = 0; r < count && t.ok(); r++) {
            const size_t rec = at + 4 + 6 * (size_t)r;
            const uint16_t first = t.u16(rec), last = t.u16(rec + 2), index = t.u16(rec + 4);
            for (uint32_t g = first; g <= last && t.ok(); g++) f(g, index + (g - first));
        }
    } else {
        t.fail();  // an unknown format fails the listing
    }
}

// Class of every glyph id below `glyphs` by a class definition table (0 where not listed).
std::vector<uint16_t> classes_of(table_reader& t, size_t at, size_t glyphs)
{
    std::vector<uint16_t> classes(glyphs, 0);
    const uint16_t format = t.u16(at);
    if (format == 1) {
        const uint16_t start = t.u16(at + 2), count = t.u16(at + 4);
        for (uint32_t i = 0; i < count && t.ok(); i++)
            if (start + i < glyphs) classes[start + i] = t.u16(at + 6 + 2 * i);
    } else if (format == 2) {
        const uint16_t count = t.u16(at + 2);
        for (uint16_t r = 0; r < count && t.ok(); r++) {
            const size_t rec = at + 4 + 6 * (size_t)r;
            const uint16_t first = t.u16(rec), last = t.u16(rec + 2), value = t.u16(rec + 4);
            for (uint32_t g = first; g <= last && g < glyphs; g++) classes[g] = value;
        }
    } else {
        t.fail();
    }
    return classes;
}

void pairs_format1(table_reader& t, size_t at, const std::vector<bool>& wanted,
                   std::vector<glyph_pair>* pairs)
{
    const uint16_t vf1 = t.u16(at + 4), vf2 = t.u16(at + 6), sets = t.u16(at + 8);
    const size_t record = 2 + value_size(vf1) + value_size(vf2);
    for_each_covered(t, at + t.u16(at + 2), [&](uint32_t g, uint32_t index) {
        if (g >= wanted.size() || !wanted[g] || index >= sets) return;
        const size_t set = at + t.u16(at + 10 + 2 * (size_t)index);
        const uint16_t count = t.u16(set);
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
    // The wanted glyphs of every second class.
    std::vector<std::vector<uint32_t>> members(class2_count);
    for (uint32_t g = 0; g < wanted.size(); g++)
        if (wanted[g] && class2[g] < class2_count) members[class2[g]].push_back(g);
    for_each_covered(t, at + t.u16(at + 2), [&](uint32_t g, uint32_t) {
        if (g >= wanted.size() || !wanted[g] || class1[g] >= class1_count) return;
        const size_t row = at + 16 + record * class2_count * class1[g];
        for (uint16_t c = 0; c < class2_count && t.ok(); c++) {
            if (!any_nonzero(t, row + record * c, record)) continue;
            for (uint32_t second : members[c]) pairs->push_back({g, second});
        }
    });
}

}  // namespace

bool gpos_listed_pairs(const unsigned char* gpos, size_t size, const std::vector<unsigned>& lookups,
                       const std::vector<bool>& wanted, std::vector<glyph_pair>* pairs)
{
    table_reader t(gpos, size);
    const size_t list = t.u16(8);
    const uint16_t lookup_count = t.u16(list);
    const size_t first_pair = pairs->size();
    for (unsigned index : lookups) {
        if (index >= lookup_count || !t.ok()) return false;
        const size_t lookup = list + t.u16(list + 2 + 2 * (size_t)index);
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
            const uint16_t format = t.u16(sub);
            if (format == 1) pairs_format1(t, sub, wanted, pairs);
            else if (format == 2) pairs_format2(t, sub, wanted, pairs);
            else return false;
        }
    }
    if (!t.ok()) return false;
    std::sort(pairs->begin() + (long)first_pair, pairs->end());
    pairs->erase(std::unique(pairs->begin() + (long)first_pair, pairs->end()), pairs->end());
    return true;
}

}  // namespace atlas
}  // namespace qov
