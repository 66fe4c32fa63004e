// rozod: the New-style compiler command of the installation (bin/new/rozod). It runs sdcc with
// the command line PlanRozod makes, passes sdcc's output through as it comes, and exits
// non-zero whenever sdcc reported an error, even where sdcc itself exits 0. A link that failed
// leaves no output file behind, so a half-linked image is never taken for a build.
//
// Plain POSIX instead of Qt: the command runs once per source file, and loading Qt would cost
// more than the rest of the wrapper.
#include "RozodArguments.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string CurrentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    return getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data()) : ".";
}

std::string Parent(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// <root>/include_new, where this program is <root>/bin/new/rozod.
std::string IncludeDirectory()
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (n <= 0) {
        return std::string();
    }
    const std::string root = Parent(Parent(Parent(std::string(buffer.data(), n))));
    const std::string dir = (root == "/" ? std::string() : root) + "/include_new";
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? dir : std::string();
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const RozodPlan plan =
        PlanRozod(arguments, {CurrentDirectory(), IncludeDirectory(), FileExists});

    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        std::perror("rozod: pipe");
        return 1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

    std::vector<char*> sdccArgv;
    sdccArgv.push_back(const_cast<char*>("sdcc"));
    for (const std::string& a : plan.sdccArguments) {
        sdccArgv.push_back(const_cast<char*>(a.c_str()));
    }
    sdccArgv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "sdcc", &actions, nullptr, sdccArgv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        std::fprintf(stdout, "rozod: cannot start sdcc: %s\n", std::strerror(spawned));
        close(pipeFds[0]);
        return 1;
    }

    bool error = false;
    std::string line;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        WriteAll(STDOUT_FILENO, buffer, static_cast<std::size_t>(n));
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                error = error || IsErrorLine(line);
                line.clear();
            } else if (line.size() < 4096) {
                line += buffer[i];
            }
        }
    }
    error = error || IsErrorLine(line);
    close(pipeFds[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == 0 && error) {
        code = 1;
    }
    if (code != 0 && plan.link && !plan.output.empty()) {
        std::remove(plan.output.c_str());
    }
    return code;
}
