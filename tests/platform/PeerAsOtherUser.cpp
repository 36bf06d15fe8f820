// A single-instance peer run under another user id (nobody), for the test of
// the channel's same-user check. Started by root; drops its privileges first.
//   peer_as_other_user ask <socket> <line>     connects, sends the line, prints
//                                              the answer; status 3 when it
//                                              cannot connect
//   peer_as_other_user answer <socket>         listens at the path, prints
//                                              "ready", answers one connection
//                                              with "ok", prints what it heard
//   peer_as_other_user ask-as-me ...           the same as ask, keeping the
//                                              caller's user id
#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uid_t kNobody = 65534;

bool BecomeNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0
           && ::getuid() == kNobody;
}

bool FillAddress(sockaddr_un &address, const char *path)
{
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path)
        return false;
    std::strcpy(address.sun_path, path);
    return true;
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    return text;
}

int Ask(const char *path, const std::string &line)
{
    sockaddr_un address = {};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || !FillAddress(address, path)
        || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::perror("connect");
        return 3;
    }
    // The peer either answers and hangs up, or hangs up at once; never wait for ever.
    const timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const std::string request = line + '\n';
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        std::perror("send");
    std::fputs(ReadAll(fd).c_str(), stdout);
    ::close(fd);
    return 0;
}

int Answer(const char *path)
{
    sockaddr_un address = {};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || !FillAddress(address, path)
        || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        std::perror("listen");
        return 3;
    }
    std::puts("ready");
    std::fflush(stdout);
    const int peer = ::accept(fd, nullptr, nullptr);
    if (peer < 0)
        return 4;
    char buffer[256];
    const ssize_t n = ::read(peer, buffer, sizeof buffer);
    ::send(peer, "ok\n", 3, MSG_NOSIGNAL);
    if (n > 0)
        std::printf("heard %.*s", int(n), buffer);
    std::fflush(stdout);
    ::close(peer);
    ::close(fd);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    if (mode != "ask-as-me" && !BecomeNobody()) {
        std::perror("cannot become nobody");
        return 5;
    }
    if ((mode == "ask" || mode == "ask-as-me") && argc == 4)
        return Ask(argv[2], argv[3]);
    if (mode == "answer")
        return Answer(argv[2]);
    return 2;
}
