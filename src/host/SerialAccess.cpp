/*
 * Builds the advice shown when a serial device cannot be opened. SerialAccessHint() takes a group
 * name and id from AccessGroup(), then MemberSinceLogin() compares the group database with the
 * groups this process carries. The result picks between logging in again and adding the user to
 * the group.
 */
#include "host/SerialAccess.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace Host {
namespace {

constexpr const char* kUsualGroup = "dialout";

// The group whose members may read and write the device, or the usual one.
QString AccessGroup(const QString& devicePath, gid_t* gid)
{
    struct stat st {};
    // Both group bits must be set: mode 0660 qualifies, while 0640 falls through to the usual
    // group, since joining a read-only group would not help.
    if (::stat(devicePath.toLocal8Bit().constData(), &st) == 0 && st.st_gid != 0 &&
        (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
        if (const group* g = ::getgrgid(st.st_gid)) {
            *gid = st.st_gid;
            return QString::fromLocal8Bit(g->gr_name);
        }
    }
    // On a host without this group the id becomes -1, which MemberSinceLogin() answers with false,
    // so the hint is to add the user.
    const group* g = ::getgrnam(kUsualGroup);
    *gid = g != nullptr ? g->gr_gid : static_cast<gid_t>(-1);
    return QString::fromLatin1(kUsualGroup);
}

// True when the group database lists the user in the group although this process, started
// before the change, does not carry it.
bool MemberSinceLogin(gid_t gid)
{
    const passwd* user = ::getpwuid(::getuid());
    if (user == nullptr || gid == static_cast<gid_t>(-1)) {
        return false;
    }
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // A negative result means the buffer was too small, and count then holds the size needed: with
    // 80 groups the first call fails at 64 and the second fits.
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
            return false;
        }
    }
    groups.resize(static_cast<size_t>(count));
    bool listed = false;
    for (const gid_t g : groups) {
        listed = listed || g == gid;
    }
    if (!listed) {
        return false;
    }
    std::vector<gid_t> current(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int n = ::getgroups(static_cast<int>(current.size()), current.data());
    for (int i = 0; i < n; ++i) {
        if (current[static_cast<size_t>(i)] == gid) {
            return false;
        }
    }
    // The effective group need not appear in the getgroups() list, so it is compared separately.
    return ::getegid() != gid;
}

}  // namespace

QString SerialAccessHint(const QString& devicePath)
{
    gid_t gid = 0;
    const QString group = AccessGroup(devicePath, &gid);
    if (MemberSinceLogin(gid)) {
        return QStringLiteral("you are in the %1 group, but this session started before: log "
                              "in again")
            .arg(group);
    }
    return QStringLiteral("add your user to the %1 group (sudo usermod -aG %1 $USER) and log in "
                          "again")
        .arg(group);
}

}  // namespace Host
