// SPDX-License-Identifier: MIT
#include "support/xproxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// X over TCP listens on 6000 + the display number. Xvfb's servers here take
// no TCP at all, so any free port in this range is ours.
constexpr int kXPortBase = 6000;
constexpr int kFirstDisplay = 150;
constexpr int kLastDisplay = 250;

int ConnectTo(const std::string &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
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
    : serverSocket_("/tmp/.X11-unix/X" + display.substr(1))
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    for (int number = kFirstDisplay; listener_ >= 0 && number <= kLastDisplay; ++number) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(kXPortBase + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            listen(listener_, 4) == 0) {
            display_ = "127.0.0.1:" + std::to_string(number);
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
