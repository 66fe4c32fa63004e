#pragma once

#include <cerrno>
#include <cstring>
#include <functional>
#include <pwd.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace KorvanTest {

// Runs `body` as the unprivileged user "nobody", the way users run the programs. As root it
// runs on a thread of its own whose credentials alone are dropped: the kernel keeps them per
// thread, and the raw system calls (unlike the C library's wrappers) change only the calling
// thread, which ends with `body`. Otherwise it runs right here. Empty on success, else why not.
inline std::string RunUnprivileged(const std::function<void()>& body)
{
    if (geteuid() != 0) {
        body();
        return {};
    }
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        return "there is no user nobody";
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    std::string error;
    std::thread thread([&] {
        if (syscall(SYS_setgroups, 0, nullptr) != 0 || syscall(SYS_setresgid, gid, gid, gid) != 0 ||
            syscall(SYS_setresuid, uid, uid, uid) != 0) {
            error = std::string("cannot drop root: ") + std::strerror(errno);
            return;
        }
        body();
    });
    thread.join();
    return error;
}

}  // namespace KorvanTest
