// Text streams: freadline, freadlines, fwritelines, and freadtxtfile checked against the
// plain loop it replaces ("while not at end: freadline, add LF unless now at end, append") on
// files made to hit every corner of the line reader.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/qovstring4_class.hpp"
#include "tests/foundation/foundation_testutil.hpp"

using qov::qovstring;

namespace
{

using foundationtest::bytes;
using foundationtest::from_bytes;

// Each test gets a fresh directory from SetUp; write_file records every path in made_, so TearDown
// can remove the files first, since rmdir only removes an empty directory.
class foundation_textfile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qov_textfile_XXXXXX";
        // mkdtemp replaces the XXXXXX in tmpl in place, so dir_ copies it only after the call.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }

    void TearDown() override
    {
        for (const std::string& p : made_) std::remove(p.c_str());
        rmdir(dir_.c_str());
    }

    std::string write_file(const std::string& content)
    {
        // Numbering by made_.size() gives each file in a test its own name.
        const std::string path = dir_ + "/f" + std::to_string(made_.size()) + ".txt";
        made_.push_back(path);
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f == nullptr) return path;
        EXPECT_EQ(std::fwrite(content.data(), 1, content.size(), f), content.size());
        EXPECT_EQ(std::fclose(f), 0);
        return path;
    }

    std::string read_file(const std::string& path)
    {
        std::string out;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) return out;
        int c;
        while ((c = std::fgetc(f)) != EOF) out.push_back((char)c);
        std::fclose(f);
        return out;
    }

    // The loop freadtxtfile stands for, run on a stream after `skip` bytes were read from it.
    static qovstring reference(const std::string& path, const qovstring& start, int skip)
    {
        // Copies start, optionally drops `skip` bytes, then appends each line, adding an LF only
        // when the stream has not reached its end, so the last line gets none.
        qovstring text(start);
        FILE* f = std::fopen(path.c_str(), "rb");
        for (int i = 0; i < skip; i++) std::fgetc(f);
        qovstring line;
        while (!std::feof(f)) {
            qov::freadline(f, &line);
            if (!std::feof(f)) line.append(qov::qov_char_lf);
            text.append(line);
        }
        std::fclose(f);
        return text;
    }

    static qovstring fast(const std::string& path, const qovstring& start, int skip)
    {
        qovstring text(start);
        FILE* f = std::fopen(path.c_str(), "rb");
        for (int i = 0; i < skip; i++) std::fgetc(f);
        // freadtxtfile must append to the existing text and leave the stream at its end.
        EXPECT_EQ(qov::freadtxtfile(f, &text), qov::qovstring_success);
        EXPECT_TRUE(std::feof(f));
        std::fclose(f);
        return text;
    }

    void expect_same_as_loop(const std::string& name, const std::string& content,
                             const qovstring& start = qovstring(), int skip = 0)
    {
        const std::string path = write_file(content);
        const qovstring want = reference(path, start, skip);
        const qovstring got = fast(path, start, skip);
        EXPECT_EQ(got.length, want.length) << name;
        // Compares bytes instead of using qovstring ==, which would stop at the first zero and
        // miss differences after it.
        EXPECT_TRUE(bytes(got) == bytes(want)) << name;
        EXPECT_EQ(got.cstring[got.length], 0) << name;
    }

    std::string dir_;
    std::vector<std::string> made_;
};

std::string xs(size_t n)
{
    return std::string(n, 'x');
}

}  // namespace

TEST_F(foundation_textfile, FreadlinesAndFwritelinesRoundTrip)
{
    // "a\nb\n" reads as three lines, the last one empty.
    const std::string path = write_file("a\nb\n");
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<qovstring> lines;
    qov::freadlines(f, &lines);
    std::fclose(f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(bytes(lines[0]), "a");
    EXPECT_EQ(bytes(lines[1]), "b");
    EXPECT_EQ(bytes(lines[2]), "");

    const std::string out = dir_ + "/written.txt";
    made_.push_back(out);
    FILE* w = std::fopen(out.c_str(), "wb");
    // The lines are joined with LF and no final LF; with the empty last line that gives "a\nb\n",
    // and the qovstring overload then writes "tail" straight after.
    qov::fwritelines(w, lines);
    qov::fwritelines(w, qovstring("tail"));
    std::fclose(w);
    EXPECT_EQ(read_file(out), "a\nb\ntail");
}

TEST_F(foundation_textfile, FreadlineLineEndsAndChunks)
{
    struct Case {
        std::string content;
        std::vector<std::string> lines;  // freadline calls until end of file
    };
    // A long line comes back in pieces of at most 7999 bytes (7999 + 7999 + 4002 = 20000), and a 0
    // byte ends the returned line, dropping the rest of it up to LF.
    const Case cases[] = {
        {"l1\r\nl2", {"l1", "l2"}},
        {"a\rb\n", {"a\rb", ""}},
        {"a\r", {"a"}},
        {std::string("ab\0cd\nef", 8), {"ab", "ef"}},
        {"", {""}},
        {xs(20000) + "\n", {xs(7999), xs(7999), xs(4002), ""}},
        {xs(7998) + "\r\n", {xs(7998), "", ""}},  // the CR ends the first chunk
    };
    for (const Case& c : cases) {
        const std::string path = write_file(c.content);
        FILE* f = std::fopen(path.c_str(), "rb");
        std::vector<std::string> got;
        qovstring line("stale");
        // The cap of 10 reads keeps a reader that never reaches the end from looping forever.
        while (!std::feof(f) && got.size() < 10) {
            qov::freadline(f, &line);
            got.push_back(bytes(line));
        }
        // Resetting to "stale" checks that a read at the end clears the line rather than leaving
        // it as it was.
        line = "stale";
        qov::freadline(f, &line);  // at end of file: the empty line
        EXPECT_EQ(bytes(line), "");
        std::fclose(f);
        EXPECT_EQ(got, c.lines) << "content of " << c.content.size() << " bytes";
    }
    // Null stream and null line must both be accepted without a crash.
    qov::freadline(nullptr, nullptr);
}

TEST_F(foundation_textfile, FreadtxtfileKnownTexts)
{
    struct Case {
        std::string content, text;
    };
    // CR LF becomes LF and a final CR is dropped; 8000 x's split after 7999, so an LF is inserted
    // before the last "x".
    const Case cases[] = {
        {"l1\r\nl2", "l1\nl2"},
        {"l1\nl2\n", "l1\nl2\n"},
        {"l1\r\nl2\r\n", "l1\nl2\n"},
        {"a\nb\r", "a\nb"},
        {"", ""},
        {xs(8000) + "\n", xs(7999) + "\nx\n"},
        {xs(7999), xs(7999) + "\n"},  // a full chunk never sees the end of the file
    };
    for (const Case& c : cases) {
        const std::string path = write_file(c.content);
        EXPECT_EQ(bytes(fast(path, qovstring(), 0)), c.text) << c.content.size() << " bytes";
    }
}

TEST_F(foundation_textfile, FreadtxtfileMatchesTheLineLoop)
{
    struct Case {
        const char* name;
        std::string content;
    };
    // A one-byte string holding 0, so + keeps the zero; a "\0" literal would add nothing.
    const std::string zero(1, '\0');
    // Most cases sit on the 7999-byte piece boundary, with CR, LF or 0 placed just before, on or
    // after it.
    const Case cases[] = {
        {"LF", "l1\nl2\n"},
        {"CR LF", "l1\r\nl2\r\n"},
        {"CR LF, no final LF", "l1\r\nl2"},
        {"lone CR", "a\rb\nc"},
        {"no final LF", "a\nb"},
        {"CR at end", "a\nb\r"},
        {"only CR", "\r"},
        {"CR CR LF", "x\r\r\ny"},
        {"blank lines", "\n\n\r\n\n"},
        {"empty file", ""},
        {"0 inside a line", "ab" + zero + "cd\nef\n"},
        {"0 after CR", "ab\r" + zero + "\nxy"},
        {"0 at start", zero + "abc\n" + zero},
        {"7998 + LF", xs(7998) + "\nz\n"},
        {"7999 + LF", xs(7999) + "\nz\n"},
        {"8000 + LF", xs(8000) + "\nz\n"},
        {"7997 + CR LF", xs(7997) + "\r\nz"},
        {"7998 + CR LF", xs(7998) + "\r\nz"},
        {"7999 + CR LF", xs(7999) + "\r\nz"},
        {"7998 at end", xs(7998)},
        {"7999 at end", xs(7999)},
        {"8000 at end", xs(8000)},
        {"7998 + LF at end", xs(7998) + "\n"},
        {"7999 + LF at end", xs(7999) + "\n"},
        {"7998 + CR at end", xs(7998) + "\r"},
        {"three chunks exactly", xs(3 * 7999)},
        {"three chunks + LF", xs(3 * 7999) + "\n"},
        {"long line, CR mid-chunk", xs(5000) + "\r" + xs(5000) + "\r\n"},
        {"long line, 0 in second chunk", xs(9000) + zero + xs(10) + "\nq"},
        {"16000 + CR LF", xs(15998) + "\r\nend"},
        {"0 then a chunk without LF", "a" + zero + xs(9000) + "\nb"},
        {"two 0 bytes in one line", "a" + zero + "b" + zero + "c\nd" + zero},
        {"0 as the last byte of a chunk", xs(7998) + zero + "x\ny"},
    };
    for (const Case& c : cases) expect_same_as_loop(c.name, c.content);
}

TEST_F(foundation_textfile, FreadtxtfileMatchesTheLineLoopOnRandomFiles)
{
    // The fixed seed makes the 40 files the same on every run; 'a' and '\n' appear twice in the
    // alphabet so they come up more often.
    std::mt19937 gen(20240611u);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\0', 'a', 'a', '\n'};
    std::uniform_int_distribution<int> pick(0, 7);
    std::uniform_int_distribution<int> seglen(0, 12);
    std::uniform_int_distribution<int> longlen(7990, 8010);
    std::uniform_int_distribution<int> segments(1, 6);
    for (int file = 0; file < 40; file++) {
        std::string content;
        const int nseg = segments(gen);
        for (int s = 0; s < nseg; s++) {
            // Odd segments are 7990 to 8010 bytes, around the piece boundary, with a random
            // alphabet byte at every 97th position so CR, LF and 0 fall inside long lines.
            const bool longline = (s % 2 == 1);
            const int len = longline ? longlen(gen) : seglen(gen);
            for (int i = 0; i < len; i++)
                content.push_back(longline && i % 97 != 0 ? 'x' : alphabet[pick(gen)]);
            // A line end is added when pick gives 0 to 5 (6 of 8); it is CR LF for 0 to 2 (3 of 8)
            // and LF otherwise.
            if (pick(gen) < 6) content += (pick(gen) < 3) ? "\r\n" : "\n";
        }
        expect_same_as_loop("random file " + std::to_string(file), content);
    }
}

TEST_F(foundation_textfile, FreadtxtfileAppendsAfterExistingText)
{
    const std::string content = "one\r\ntwo";
    expect_same_as_loop("after text", content, qovstring("pre:"));
    expect_same_as_loop("after text holding 0", content, from_bytes(std::string("p\0q", 3)));
    // Skipping 5 bytes consumes "one\r\n", so reading starts at "two\nthree\n".
    expect_same_as_loop("after 5 bytes were read", content + "\nthree\n", qovstring(), 5);
    expect_same_as_loop("empty file after text holding 0", "", from_bytes(std::string("p\0q", 3)));

    const std::string path = write_file(content);
    EXPECT_EQ(bytes(fast(path, qovstring("pre:"), 0)), "pre:one\ntwo");

    // A stream already at its end changes nothing, not even a text holding 0.
    FILE* f = std::fopen(path.c_str(), "rb");
    // Reads up to EOF so the end-of-file flag is set before freadtxtfile runs.
    while (std::fgetc(f) != EOF) {
    }
    qovstring text = from_bytes(std::string("p\0q", 3));
    EXPECT_EQ(qov::freadtxtfile(f, &text), qov::qovstring_success);
    EXPECT_EQ(bytes(text), std::string("p\0q", 3));
    std::fclose(f);
    // A null stream is reported as failure.
    EXPECT_EQ(qov::freadtxtfile(nullptr, &text), qov::qovstring_failure);
}

TEST_F(foundation_textfile, FreadtxtfileOfAMultiMegabyteFileHasNoSpareBytes)
{
    // 9 MB with mixed line ends (large enough for the huge-page block), checked against the
    // text built alongside the file.
    std::string content;
    std::string want;
    // Line lengths vary with i % 120; every third line ends in CR LF, while the wanted text uses
    // LF for every line, as the reader converts them.
    for (int i = 0; content.size() < 9000000; i++) {
        const std::string line = "line " + std::to_string(i) + std::string((size_t)(i % 120), 'y');
        content += line + ((i % 3 == 0) ? "\r\n" : "\n");
        want += line + "\n";
    }
    const std::string path = write_file(content);
    const qovstring got = fast(path, qovstring(), 0);
    // The exact length check shows no spare bytes were left beyond the text.
    EXPECT_EQ(got.length, (int)want.size());
    EXPECT_TRUE(bytes(got) == want);
}
