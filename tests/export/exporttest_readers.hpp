#ifndef EXPORTTEST_READERS_HPP
#define EXPORTTEST_READERS_HPP

// The npm BMFont readers, run through node on exported descriptors. The install test puts them
// into the build tree (QOV_NPM_CACHE); without npm or node the reader tests skip.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace exporttest
{

inline bool have_command(const char* name)
{
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

inline bool readers_installed()
{
    for (const char* m : {"parse-bmfont-ascii", "parse-bmfont-xml", "parse-bmfont-binary",
                          "load-bmfont"}) {
        const std::string p = std::string(QOV_NPM_CACHE) + "/node_modules/" + m + "/package.json";
        if (std::FILE* f = std::fopen(p.c_str(), "rb")) {
            std::fclose(f);
        } else {
            return false;
        }
    }
    return true;
}

// What each (reader, file) pair read, as parsed JSON; null when node failed.
inline nlohmann::json read_bmfont(const std::vector<std::pair<std::string, std::string>>& jobs)
{
    std::string cmd = std::string("node '") + QOV_EXPORT_TEST_SRC + "/read_bmfont.js' '" +
                      QOV_NPM_CACHE + "'";
    for (const auto& j : jobs) cmd += " " + j.first + " '" + j.second + "'";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return nullptr;
    std::string out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (pclose(p) != 0) return nullptr;
    return nlohmann::json::parse(out, nullptr, false);
}

// Skips without npm or node; fails when npm is there but the readers were not installed.
class ReaderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!have_command("npm") || !have_command("node"))
            GTEST_SKIP() << "npm not found: BMFont reader tests skipped";
        ASSERT_TRUE(readers_installed())
            << "the npm readers are missing from " << QOV_NPM_CACHE
            << "; run the tests through ctest, whose install test puts them there";
    }
};

}  // namespace exporttest

#endif
