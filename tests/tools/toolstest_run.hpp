#ifndef TOOLSTEST_RUN_HPP
#define TOOLSTEST_RUN_HPP

// Runs one of the programs with its standard output and error captured.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/font/fonttest_util.hpp"

namespace toolstest
{

struct runresult
{
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

inline std::string program(const std::string& name) { return std::string(QOV_TEST_BIN_DIR) + "/" + name; }

inline std::string slurp(const std::string& path)
{
    const std::vector<unsigned char> b = fonttest::readfile(path);
    return std::string(b.begin(), b.end());
}

// Runs name with args; scratch receives the two capture files. A positive fsizelimit caps the
// size of every file the program writes, so that its writes fail part-way.
inline runresult run(const std::string& name, const std::vector<std::string>& args,
                     const fonttest::scratchdir& scratch, long fsizelimit = -1)
{
    runresult r;
    const std::string outpath = scratch.file(".stdout"), errpath = scratch.file(".stderr");
    const std::string exe = program(name);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        const int o = open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
        if (fsizelimit > 0) {
            const struct rlimit lim = {(rlim_t)fsizelimit, (rlim_t)fsizelimit};
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(127);
        }
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = slurp(outpath);
    r.err = slurp(errpath);
    unlink(outpath.c_str());
    unlink(errpath.c_str());
    return r;
}

inline int lines(const std::string& s)
{
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// Files in a directory, capture files excluded.
inline int countfiles(const std::string& dir)
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        n += e.path().filename().string()[0] != '.';
    return n;
}

inline std::vector<std::string> dejavufaces()
{
    return {fonttest::dejavu_sans, fonttest::dejavu_bold, fonttest::dejavu_oblique,
            fonttest::dejavu_boldoblique};
}

}  // namespace toolstest

#endif
