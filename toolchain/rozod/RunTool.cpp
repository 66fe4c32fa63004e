/*
 * Runs a tool with its standard output and error joined in one pipe and passes the text on line by
 * line, with alias paths replaced by real names. RunTool starts the child, cuts what it reads into
 * lines, and gives each to Rewritten, IsErrorLine and WriteAll in turn. The pipe is read to its
 * end before the child is waited for; otherwise a child blocked on a full pipe would never exit.
 */
#include "RunTool.h"

#include "RozodArguments.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void WriteAll(const std::string& text)
{
    const char* data = text.data();
    std::size_t size = text.size();
    while (size > 0) {
        // write may take only part of the text, so the loop goes on from where it stopped. An
        // interrupted call is repeated; on other errors the rest is dropped.
        const ssize_t n = write(STDOUT_FILENO, data, size);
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

std::string Rewritten(std::string line, const Rewrites& rewrites)
{
    for (const auto& [from, to] : rewrites) {
        if (from.empty()) {
            continue;
        }
        // The search goes on behind the inserted text, so a replacement that contains the searched
        // text cannot loop forever. Later pairs see the result of earlier ones.
        for (std::size_t at = line.find(from); at != std::string::npos;
             at = line.find(from, at + to.size())) {
            line.replace(at, from.size(), to);
        }
    }
    return line;
}

}  // namespace

ToolRun RunTool(const char* program, const char* argv0, const std::vector<std::string>& arguments,
                const Rewrites& rewrites)
{
    ToolRun run;
    int fds[2];
    if (pipe(fds) != 0) {
        WriteAll(std::string(argv0) + ": pipe: " + std::strerror(errno) + "\n");
        run.exitCode = 127;
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these out in order: both copies must exist before the original ends are
    // closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv{const_cast<char*>(argv0)};
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held its own writing end, read would never report the end of the output.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        WriteAll(std::string(argv0) + ": cannot start " + program + ": " + std::strerror(spawned) +
                 "\n");
        run.exitCode = 127;
        return run;
    }
    std::string pending;
    auto flushLine = [&](bool withNewline) {
        const std::string line = Rewritten(pending, rewrites);
        run.errorSeen = run.errorSeen || IsErrorLine(line);
        WriteAll(withNewline ? line + "\n" : line);
        pending.clear();
    };
    // A read can end in the middle of a line; pending keeps the piece until its newline arrives.
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                flushLine(true);
            } else {
                pending += buffer[i];
            }
        }
    }
    if (!pending.empty()) {
        flushLine(false);
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal exit keeps its code; death by a signal gives 128 plus its number, so signal 9
    // becomes 137, as in a shell.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}
