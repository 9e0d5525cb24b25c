#pragma once
#include <unistd.h>

namespace testsupport {

// While it lives, this process acts as an ordinary user (65534): as root, file modes would not
// stop it.
struct OrdinaryUser {
    bool switched = false;
    OrdinaryUser()
    {
        if (::geteuid() == 0)
            switched = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~OrdinaryUser()
    {
        if (switched) {
            (void)::seteuid(0);
            (void)::setegid(0);
        }
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;
};

} // namespace testsupport
