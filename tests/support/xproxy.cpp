// SPDX-License-Identifier: MIT
#include "support/xproxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A local X server listens on the socket file /tmp/.X11-unix/X<N> and, on
// Linux, on the abstract socket of the same name, which clients try first.
// The proxy takes only an abstract one, so it leaves no file behind, needs
// no network (not even loopback), and binding it is what reserves the
// number. The numbers are far above those that Xvfb -displayfd and
// xvfb-run -a count up to; one with a server's lock file or socket file is
// passed over.
constexpr int kFirstDisplay = 600;
constexpr int kLastDisplay = 699;

std::string SocketName(const std::string &number)
{
    return "/tmp/.X11-unix/X" + number;
}

// A Unix-domain socket address: the file `path`, or the abstract `path`.
sockaddr_un Address(const std::string &path, bool abstract, socklen_t &size)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t at = abstract ? 1 : 0;  // an abstract name starts with a zero byte
    std::memcpy(address.sun_path + at, path.data(),
                std::min(path.size(), sizeof address.sun_path - 1 - at));
    size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size());
    return address;
}

int ConnectTo(const std::string &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t size = 0;
    const sockaddr_un address = Address(path, false, size);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr *>(&address), size) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

bool Exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

bool WriteAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, static_cast<std::size_t>(size));
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

XRecordingProxy::XRecordingProxy(const std::string &display)
    : serverSocket_(SocketName(display.substr(1)))
{
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    for (int number = kFirstDisplay; listener_ >= 0 && number <= kLastDisplay; ++number) {
        const std::string name = SocketName(std::to_string(number));
        if (Exists(name) || Exists("/tmp/.X" + std::to_string(number) + "-lock"))
            continue;
        socklen_t size = 0;
        const sockaddr_un address = Address(name, true, size);
        if (bind(listener_, reinterpret_cast<const sockaddr *>(&address), size) == 0 &&
            listen(listener_, 4) == 0) {
            display_ = ":" + std::to_string(number);
            break;
        }
    }
    if (display_.empty() || pipe2(stop_, O_CLOEXEC) != 0) {
        display_.clear();
        return;
    }
    thread_ = std::thread(&XRecordingProxy::Forward, this);
}

XRecordingProxy::~XRecordingProxy()
{
    if (thread_.joinable()) {
        const char stop = 0;
        WriteAll(stop_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : {listener_, stop_[0], stop_[1]}) {
        if (fd >= 0)
            close(fd);
    }
}

std::string XRecordingProxy::Received()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

// One thread for all the connections: a client's bytes are kept and passed
// on, the server's passed back.
void XRecordingProxy::Forward()
{
    constexpr std::size_t kChunk = 65536;
    std::vector<std::pair<int, int>> connections;  // client, server
    std::vector<char> buffer(kChunk);
    for (;;) {
        std::vector<pollfd> watched = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const auto &connection : connections) {
            watched.push_back({connection.first, POLLIN, 0});
            watched.push_back({connection.second, POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents != 0)
            break;
        std::vector<std::pair<int, int>> open;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            const auto [client, server] = connections[i];
            bool alive = true;
            if (watched[2 + 2 * i].revents != 0) {
                const ssize_t size = read(client, buffer.data(), buffer.size());
                if (size > 0) {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    received_.append(buffer.data(), static_cast<std::size_t>(size));
                }
                alive = size > 0 && WriteAll(server, buffer.data(), size);
            }
            if (alive && watched[3 + 2 * i].revents != 0) {
                const ssize_t size = read(server, buffer.data(), buffer.size());
                alive = size > 0 && WriteAll(client, buffer.data(), size);
            }
            if (alive) {
                open.emplace_back(client, server);
            } else {
                close(client);
                close(server);
            }
        }
        // Accepted after the others are served: `watched` knows only those.
        if (watched[1].revents & POLLIN) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? ConnectTo(serverSocket_) : -1;
            if (server >= 0)
                open.emplace_back(client, server);
            else if (client >= 0)
                close(client);
        }
        connections = std::move(open);
    }
    for (const auto &connection : connections) {
        close(connection.first);
        close(connection.second);
    }
}
