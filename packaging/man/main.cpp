// usage2man --program PATH --name NAME --section N --source TEXT [--date TEXT]
//           [--see-also TEXT] --output FILE
// Runs PATH --help and writes the manual page made from its text.
#include "UsageToMan.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program's standard output; false when it cannot be run or does not exit with 0.
bool CaptureHelp(const std::string& program, std::string& text)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(program.c_str(), program.c_str(), "--help", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> args;
    for (int i = 1; i + 1 < argc; i += 2) {
        args[argv[i]] = argv[i + 1];
    }
    for (const char* required : {"--program", "--name", "--section", "--source", "--output"}) {
        if (args.count(required) == 0) {
            std::cerr << "usage2man: " << required << " is missing\n";
            return 2;
        }
    }
    std::string help;
    if (!CaptureHelp(args["--program"], help)) {
        std::cerr << "usage2man: " << args["--program"] << " --help failed\n";
        return 1;
    }
    const UsageToMan::Page page{args["--name"], args["--section"], args["--source"], args["--date"],
                                args["--see-also"]};
    std::string error;
    const std::string man = UsageToMan::Convert(help, page, &error);
    if (man.empty()) {
        std::cerr << "usage2man: " << args["--program"] << " --help: " << error << "\n";
        return 1;
    }
    std::ofstream out(args["--output"], std::ios::binary | std::ios::trunc);
    out << man;
    if (!out.flush()) {
        std::cerr << "usage2man: cannot write " << args["--output"] << "\n";
        return 1;
    }
    return 0;
}
