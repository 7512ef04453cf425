// The accounts a test takes in a child process (tests run as root): clerks with groups of their own.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace test {

// An account a peer runs under (tests run as root): its user and own group by number (no entry in /etc/passwd is
// needed), the further groups it is a member of, and the umask of a clerk who never changed it.
struct PeerAccount {
    uid_t uid;
    gid_t group;
    std::vector<gid_t> groups;
};

// The install's group and the clerks' accounts the tests take, each with a group of its own: clerk a and b are
// members of the install's group, clerk c is none.
inline constexpr gid_t kInstallGroup = 47110;
inline const PeerAccount kClerkA{47111, 47111, {kInstallGroup}};
inline const PeerAccount kClerkB{47112, 47112, {kInstallGroup}};
inline const PeerAccount kClerkC{47113, 47113, {}};

// Takes the account's identity in a child process before its program runs (from QProcess's child process modifier):
// the child ends at once when it cannot be taken, so nothing of the test process's rights goes on.
inline void takeAccountInChild(const PeerAccount& account) {
    if (::setgroups(account.groups.size(), account.groups.data()) != 0 ||
        ::setresgid(account.group, account.group, account.group) != 0 ||
        ::setresuid(account.uid, account.uid, account.uid) != 0)
        ::_exit(127);
}

} // namespace test
