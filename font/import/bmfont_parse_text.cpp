// BMFont text and XML descriptors. Both spell the same records: a tag and key=value fields
// (text: `char id=65 x=0 ...`, values quoted when they hold spaces; XML: `<char id="65" ... />`).
// Each syntax is cut into records here, and one interpreter reads the records of either.

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "font/import/bmfont_descriptor.hpp"

namespace qov
{
namespace import
{

namespace
{

// One record as cut from either syntax: its tag and its key=value fields in file order. Duplicate
// keys are all kept, and find answers with the first.
struct record
{
    std::string tag;
    std::vector<std::pair<std::string, std::string>> fields;
    // For text, the count of '\n'-ended lines up to this one; for XML, line_at of the element's
    // '<'.
    long line = 0;  // where it starts, for messages
};

// '\r' counts as space, so CRLF line ends are trimmed like trailing blanks.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The one alphabet for tags and keys in both syntaxes; unquoted text values are not held to it.
bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-' || c == ':' || c == '.';
}

// ---- text: one record a line ----

// Reads `key=value` pairs of one line [p, e) into r; false for anything else.
bool text_fields(const char* p, const char* e, record* r)
{
    // Each pair needs its '=' right after the key, with no space between. For `face="Open Sans"
    // size=32` this yields ("face", "Open Sans") then ("size", "32").
    while (p < e) {
        while (p < e && is_space(*p)) p++;
        if (p == e) break;
        const char* k = p;
        while (p < e && is_name_char(*p)) p++;
        // Refuses a field with no key, a key that ends the line, or a key followed by anything but
        // '='.
        if (p == k || p == e || *p != '=') return false;
        std::string key(k, p);
        p++;
        std::string value;
        // A quoted value runs to the next '"' on the same line, with no escapes; an unquoted one
        // runs to the next space and may be empty.
        if (p < e && *p == '"') {
            const char* v = ++p;
            while (p < e && *p != '"') p++;
            if (p == e) return false;
            // p++ steps past the closing quote.
            value.assign(v, p++);
        } else {
            const char* v = p;
            while (p < e && !is_space(*p)) p++;
            value.assign(v, p);
        }
        r->fields.emplace_back(std::move(key), std::move(value));
    }
    return true;
}

// Cuts [s, s + n) at each '\n' and makes one record of every line that holds more than spaces.
// Blank lines still advance the count, so messages name the true line.
bool text_records(const char* s, size_t n, std::vector<record>* out, std::string* why)
{
    const char* p = s;
    const char* end = s + n;
    long line = 0;
    while (p < end) {
        const char* e = static_cast<const char*>(std::memchr(p, '\n', (size_t)(end - p)));
        if (e == nullptr) e = end;
        line++;
        const char* q = p;
        while (q < e && is_space(*q)) q++;
        if (q < e) {
            record r;
            r.line = line;
            const char* t = q;
            while (q < e && is_name_char(*q)) q++;
            r.tag.assign(t, q);
            // The tag must end at a space or the line's end, so `char,id=1` is refused rather than
            // read as tag "char".
            if (r.tag.empty() || (q < e && !is_space(*q)) || !text_fields(q, e, &r)) {
                *why = "line " + std::to_string(line) + ": not a BMFont text record";
                return false;
            }
            out->push_back(std::move(r));
        }
        // A last line with no '\n' ends at end instead of reading one byte past it.
        p = e < end ? e + 1 : end;
    }
    return true;
}

// ---- XML: one record an element ----

// The five named entities and numeric ones below 128; false for any other.
bool unescape(const std::string& in, std::string* out)
{
    // Named entities are matched exactly. Numeric ones are '#' and at most four more characters,
    // decimal or with a lowercase 'x' for hex: "#65" and "#x41" both give 'A'.
    static const struct { const char* name; char c; } named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    out->clear();
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] != '&') {
            *out += in[i];
            continue;
        }
        const size_t semi = in.find(';', i);
        if (semi == std::string::npos) return false;
        const std::string ent = in.substr(i + 1, semi - i - 1);
        bool found = false;
        for (const auto& n : named)
            if (ent == n.name) *out += n.c, found = true;
        // "#x" alone leaves v at 0 and so fails below, like "&#0;".
        if (!found && ent.size() > 1 && ent.size() < 6 && ent[0] == '#') {
            char* stop = nullptr;
            const long v = ent[1] == 'x' ? std::strtol(ent.c_str() + 2, &stop, 16)
                                         : std::strtol(ent.c_str() + 1, &stop, 10);
            // *stop == 0 makes the whole entity digits; "#6a" is refused.
            if (*stop == 0 && v > 0 && v < 128) *out += (char)v, found = true;
        }
        if (!found) return false;
        // The loop's i++ then steps past the ';'.
        i = semi;
    }
    return true;
}

// The 1-based line of p, found by counting every '\n' from the start of s.
long line_at(const char* s, const char* p)
{
    long n = 1;
    for (const char* q = s; q < p; q++) n += *q == '\n';
    return n;
}

// Reads the attributes of an element from p up to its '>' into r; *p moves past the '>'.
bool xml_attributes(const char** pp, const char* end, record* r)
{
    // Unlike the text syntax, spaces may stand around '=', and values may take either quote and
    // hold entities. A '/' not followed by '>' falls to the key scan and fails there.
    const char* p = *pp;
    for (;;) {
        while (p < end && is_space(*p)) p++;
        if (p == end) return false;
        if (*p == '>' || (*p == '/' && p + 1 < end && p[1] == '>')) {
            *pp = p + (*p == '>' ? 1 : 2);
            return true;
        }
        const char* k = p;
        while (p < end && is_name_char(*p)) p++;
        if (p == k) return false;
        std::string key(k, p);
        while (p < end && is_space(*p)) p++;
        if (p == end || *p != '=') return false;
        p++;
        while (p < end && is_space(*p)) p++;
        if (p == end || (*p != '"' && *p != '\'')) return false;
        const char quote = *p++;
        const char* v = p;
        while (p < end && *p != quote) p++;
        if (p == end) return false;
        std::string value;
        if (!unescape(std::string(v, p), &value)) return false;
        p++;
        r->fields.emplace_back(std::move(key), std::move(value));
    }
}

// Skips past `close` from p; false when it never comes.
bool skip_past(const char** p, const char* end, const char* close)
{
    const size_t n = std::strlen(close);
    for (const char* q = *p; q + n <= end; q++)
        if (std::memcmp(q, close, n) == 0) {
            *p = q + n;
            return true;
        }
    return false;
}

// Comments, `<?...?>`, `<!...>` and closing tags are skipped. Text between elements is ignored.
// Every other element becomes a record, containers such as `<chars count="95">` included.
bool xml_records(const char* s, size_t n, std::vector<record>* out, std::string* why)
{
    const char* p = s;
    const char* end = s + n;
    while (p < end) {
        const char* lt = static_cast<const char*>(std::memchr(p, '<', (size_t)(end - p)));
        if (lt == nullptr) break;
        p = lt + 1;
        bool ok = true;
        // Tested before the single '!' so that a comment holding '>' is skipped to its "-->".
        if (end - p >= 3 && std::memcmp(p, "!--", 3) == 0) ok = skip_past(&p, end, "-->");
        else if (p < end && (*p == '?' || *p == '!' || *p == '/')) ok = skip_past(&p, end, ">");
        else {
            record r;
            r.line = line_at(s, lt);
            const char* t = p;
            while (p < end && is_name_char(*p)) p++;
            r.tag.assign(t, p);
            ok = !r.tag.empty() && xml_attributes(&p, end, &r);
            if (ok) out->push_back(std::move(r));
        }
        if (!ok) {
            *why = "line " + std::to_string(line_at(s, lt)) + ": not a well-formed XML element";
            return false;
        }
    }
    return true;
}

// ---- the records, whichever syntax ----

class interpreter
{
  public:
    // Fills *d record by record. parse_bmfont_text hands it a fresh descriptor, so a failure part
    // way leaves the caller's *out untouched.
    interpreter(bmfont_descriptor* d, std::string* why) : d(d), why(why) {}
    bool take(const record& r);
    bool finish();

  private:
    const std::string* find(const record& r, const char* key) const
    {
        for (const auto& f : r.fields)
            if (f.first == key) return &f.second;
        return nullptr;
    }
    bool fail(const record& r, const std::string& what)
    {
        *why = "line " + std::to_string(r.line) + " (" + r.tag + "): " + what;
        return false;
    }
    // A whole number in [-bmfont_max_number, bmfont_max_number]; absent keeps *v.
    template <typename T> bool number(const record& r, const char* key, T* v)
    {
        const std::string* s = find(r, key);
        if (s == nullptr) return true;
        const char* c = s->c_str();
        char* stop = nullptr;
        // strtoll takes leading spaces and a '+'. stop == c refuses "", and *stop != 0 refuses
        // trailing text such as "1.5". The bound keeps the cast to int32_t exact.
        const long long n = std::strtoll(c, &stop, 10);
        if (stop == c || *stop != 0 || n < -bmfont_max_number || n > bmfont_max_number)
            return fail(r, std::string(key) + ": expected a whole number, got '" + *s + "'");
        *v = (T)n;
        return true;
    }
    bool flag(const record& r, const char* key, bool* v)
    {
        // Starting from *v keeps the default when the key is absent. Any nonzero number gives
        // true, and a word like "true" is refused.
        int32_t n = *v ? 1 : 0;
        if (!number(r, key, &n)) return false;
        *v = n != 0;
        return true;
    }
    bool info(const record& r);
    bool common(const record& r);
    bool page(const record& r);
    bool glyph(const record& r);
    bool kerning(const record& r);
    bool field(const record& r);

    bmfont_descriptor* d;
    std::string* why;
    std::vector<bool> page_named;
    bool common_seen = false;
};

bool interpreter::info(const record& r)
{
    // face is taken verbatim; keys info does not read, charset or spacing among them, are ignored.
    if (const std::string* f = find(r, "face")) d->face = *f;
    if (!number(r, "size", &d->size) || !flag(r, "bold", &d->bold) ||
        !flag(r, "italic", &d->italic) || !flag(r, "smooth", &d->smooth))
        return false;
    if (const std::string* p = find(r, "padding")) {
        int32_t v[4] = {0, 0, 0, 0};
        const char* c = p->c_str();
        for (int k = 0; k < 4; k++) {
            char* stop = nullptr;
            const long n = std::strtol(c, &stop, 10);
            // Exactly four numbers, each 0 to 1024, joined by ',' with nothing after the fourth.
            // "2,2,2,2" passes; "2,2,2" fails at k = 3, since its stop is NUL, not ','.
            if (stop == c || n < 0 || n > 1024 || *stop != (k < 3 ? ',' : 0))
                return fail(r, "padding: expected four whole numbers, got '" + *p + "'");
            v[k] = (int32_t)n;
            c = stop + 1;
        }
        // Copied only once all four have parsed.
        std::memcpy(d->padding, v, sizeof v);
    }
    return true;
}

bool interpreter::common(const record& r)
{
    // A second common record is not refused; it overrides only the fields it has.
    common_seen = true;
    // The pages count is read to check it, then dropped; page records alone decide d->pages.
    int32_t pages = 0;
    return number(r, "lineHeight", &d->line_height) && number(r, "base", &d->base) &&
           number(r, "scaleW", &d->scale_w) && number(r, "scaleH", &d->scale_h) &&
           number(r, "pages", &pages) && flag(r, "packed", &d->packed) &&
           number(r, "alphaChnl", &d->alpha_chnl) && number(r, "redChnl", &d->red_chnl) &&
           number(r, "greenChnl", &d->green_chnl) && number(r, "blueChnl", &d->blue_chnl);
}

const int32_t most_pages = 1024;

bool interpreter::page(const record& r)
{
    // Starting at -1, a page without id fails the range test.
    int32_t id = -1;
    if (!number(r, "id", &id)) return false;
    const std::string* file = find(r, "file");
    if (id < 0 || id >= most_pages || file == nullptr)
        return fail(r, "expected id from 0 to 1023 and a file");
    // Grows both vectors to the highest id seen. Ids 0 and 2 give size 3, and finish then reports
    // "page 1 has no file".
    if ((size_t)id >= d->pages.size()) d->pages.resize(id + 1), page_named.resize(id + 1);
    if (page_named[id]) return fail(r, "page " + std::to_string(id) + " named twice");
    d->pages[id] = *file;
    page_named[id] = true;
    return true;
}

bool interpreter::glyph(const record& r)
{
    bmfont_char c;
    // Checked apart because number keeps the default 0 for an absent key. Every other field may be
    // absent, with chnl then 15.
    if (find(r, "id") == nullptr) return fail(r, "a char without id");
    if (!number(r, "id", &c.id) || !number(r, "x", &c.x) || !number(r, "y", &c.y) ||
        !number(r, "width", &c.width) || !number(r, "height", &c.height) ||
        !number(r, "xoffset", &c.xoffset) || !number(r, "yoffset", &c.yoffset) ||
        !number(r, "xadvance", &c.xadvance) || !number(r, "page", &c.page) ||
        !number(r, "chnl", &c.chnl))
        return false;
    d->chars.push_back(c);
    return true;
}

bool interpreter::kerning(const record& r)
{
    bmfont_kerning k;
    // The push is the last operand of the &&, so a kerning with a bad field is never stored.
    // Absent fields stay 0.
    return number(r, "first", &k.first) && number(r, "second", &k.second) &&
           number(r, "amount", &k.amount) && (d->kernings.push_back(k), true);
}

bool interpreter::field(const record& r)
{
    // Stored verbatim; nothing here checks it against "sdf", "msdf" or "mtsdf".
    if (const std::string* t = find(r, "fieldType")) d->field_type = *t;
    return number(r, "distanceRange", &d->distance_range);
}

bool interpreter::take(const record& r)
{
    if (r.tag == "info") return info(r);
    if (r.tag == "common") return common(r);
    if (r.tag == "page") return page(r);
    if (r.tag == "char") return glyph(r);
    if (r.tag == "kerning") return kerning(r);
    if (r.tag == "distanceField") return field(r);
    // Any other tag is ignored too, so unknown records never fail a parse.
    return true;  // chars, kernings, font, pages: counts and containers
}

bool interpreter::finish()
{
    // Checked in this order, so only the first lack found is reported.
    if (!common_seen) *why = "no common record";
    else if (d->pages.empty()) *why = "no page record";
    else if (d->chars.empty()) *why = "no char record";
    else {
        for (size_t p = 0; p < page_named.size(); p++)
            if (!page_named[p]) {
                *why = "page " + std::to_string(p) + " has no file";
                return false;
            }
        return true;
    }
    return false;
}

}  // namespace

bmfont_syntax bmfont_syntax_of(const unsigned char* bytes, size_t size)
{
    // Only the three magic bytes are compared; the version is left to parse_bmfont_binary.
    if (size >= 3 && std::memcmp(bytes, "BMF", 3) == 0) return bmfont_syntax::binary;
    size_t i = 0;
    if (size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) i = 3;  // a UTF-8 mark
    while (i < size && is_space((char)bytes[i])) i++;
    // XML is any first '<' after an optional byte-order mark and spaces.
    if (i < size && bytes[i] == '<') return bmfont_syntax::xml;
    // Text must open with an info or common record whose tag ends in a space or tab.
    static const char* const starts[] = {"info ", "common ", "info\t", "common\t"};
    for (const char* s : starts)
        if (size - i >= std::strlen(s) && std::memcmp(bytes + i, s, std::strlen(s)) == 0)
            return bmfont_syntax::text;
    return bmfont_syntax::unknown;
}

atlas::status parse_bmfont_text(const unsigned char* bytes, size_t size, bool xml,
                                bmfont_descriptor* out, std::string* why)
{
    std::vector<record> records;
    const char* s = reinterpret_cast<const char*>(bytes);
    // Both stages set *why themselves before failing; here the failure becomes corrupt.
    if (!(xml ? xml_records(s, size, &records, why) : text_records(s, size, &records, why)))
        return atlas::status::corrupt;
    bmfont_descriptor d;
    interpreter in(&d, why);
    for (const record& r : records)
        if (!in.take(r)) return atlas::status::corrupt;
    if (!in.finish()) return atlas::status::corrupt;
    *out = std::move(d);
    return atlas::status::ok;
}

}  // namespace import
}  // namespace qov
