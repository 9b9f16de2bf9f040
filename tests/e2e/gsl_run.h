/*
 * Forks and runs the tool with its output sent to two files, waits for it to end, then reads both
 * files into the result and deletes them.
 */
#pragma once
// Runs the built tamo-gsl in a folder and collects its exit status and output.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tamo::gsltest {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string out, err;
};

inline std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs tamo-gsl in `cwd`, its output collected through files beside the test's.
inline ToolRun gsl(const fs::path& cwd, const std::vector<std::string>& args) {
    const fs::path tool = fs::path(TAMO_BIN_DIR) / "tamo-gsl";
    // The folder must be an absolute path, since the child opens these names after its chdir. For
    // /tmp/a/work the file is /tmp/a/work.out, so the tool's own folder gains nothing.
    const fs::path outFile = cwd.parent_path() / (cwd.filename().string() + ".out");
    const fs::path errFile = cwd.parent_path() / (cwd.filename().string() + ".err");
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(tool.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        // Reached only if execv fails; _exit keeps the child from running the test process's exit
        // handlers.
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    ToolRun r;
    // An end by signal counts as 128 plus its number: SIGKILL, 9, gives 137.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = slurp(outFile);
    r.err = slurp(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return r;
}

}  // namespace tamo::gsltest
