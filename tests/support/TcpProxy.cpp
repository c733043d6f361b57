/*
 * A single background thread runs a loopback proxy. It accepts clients on a kernel-chosen port,
 * opens a fresh connection to the target port for each one, and copies bytes both ways. Other
 * threads only set fields under the mutex and write a byte to the wake pipe, so the thread's poll
 * returns at once instead of after its 200 ms timeout. A cut closes the client sockets and parks
 * the server sockets in orphans. The destructor closes those only after joining the thread.
 * cutClients blocks on the condition variable until the thread reports the cut, while
 * cutClientsAfter only sets a byte budget that the server-to-client copy draws down.
 */
#include "support/TcpProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vez::test {

namespace {

// Binding to port 0 lets the kernel choose the port, which getsockname then reads back into port.
int listenLoopback(int& port)
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 16) != 0) {
        ::close(s);
        throw std::runtime_error("the proxy cannot listen");
    }
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}

// Returns -1 rather than throwing, so a failed upstream connect drops only the one accepted
// client.
int connectLoopback(int port)
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Copies what is readable on from to to, at most limit bytes; the bytes copied, 0 when from is
// closed or failed.
ssize_t pump(int from, int to, long long limit = 16384)
{
    char buf[16384];
    // The read is capped at the limit, so a budget of 5 reads at most 5 bytes even when more are
    // waiting.
    const ssize_t n = ::read(from, buf, static_cast<size_t>(std::min<long long>(limit, sizeof buf)));
    if (n <= 0)
        return 0;
    ssize_t off = 0;
    // Writes may be partial, so this loops; a failed write counts as a dead link, just as end of
    // file does.
    while (off < n) {
        const ssize_t w = ::write(to, buf + off, static_cast<size_t>(n - off));
        if (w <= 0)
            return 0;
        off += w;
    }
    return n;
}

}  // namespace

struct TcpProxy::Impl {
    struct Link {
        int client;
        int server;
    };
    int target = 0;
    int port = 0;
    int listener = -1;
    // The read end [0] is polled and drained; the write end [1] is written by cutClients,
    // cutClientsAfter and the destructor.
    int wake[2] = {-1, -1};
    std::vector<Link> links;
    std::vector<int> orphans;  // server sides whose client side was cut
    std::mutex mutex;
    std::condition_variable done;
    bool cutAsked = false;
    long long cutAfter = -1;  // server bytes still to pass before a cut; -1 for none asked
    // Set when a budget from cutClientsAfter runs out and the cut is made; each cutClientsAfter
    // call clears it.
    bool cutHappened = false;
    std::atomic<bool> stop{false};
    std::thread thread;

    void run()
    {
        while (!stop) {
            // Rebuilt on each pass: fds[0] is the listener, fds[1] the wake pipe, then a
            // client/server pair per link, and the pumping below relies on this layout.
            std::vector<pollfd> fds{{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
            for (const Link& l : links) {
                fds.push_back({l.client, POLLIN, 0});
                fds.push_back({l.server, POLLIN, 0});
            }
            // A failed poll simply retries; the timeout lets stop be seen even without a wake
            // byte.
            if (::poll(fds.data(), fds.size(), 200) < 0)
                continue;
            if (fds[1].revents) {
                char c;
                // The pipe is nonblocking, so this loop ends once every queued wake byte is read.
                while (::read(wake[0], &c, 1) == 1) {
                }
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                // A cut is made either on request or when the budget reaches 0. The continue skips
                // pumping because links is now empty and fds is stale.
                if (cutAsked || cutAfter == 0) {
                    if (cutAfter == 0) {
                        cutAfter = -1;
                        cutHappened = true;
                    }
                    for (const Link& l : links) {
                        ::shutdown(l.client, SHUT_RDWR);
                        ::close(l.client);
                        // Server sockets stay open and unread, so the server sees no disconnect.
                        orphans.push_back(l.server);
                    }
                    links.clear();
                    cutAsked = false;
                    done.notify_all();
                    continue;
                }
            }
            // A link accepted here has no pollfd in this pass; the size checks below give it an
            // empty pollfd, so it is first pumped on the next pass.
            if (fds[0].revents & POLLIN) {
                const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    const int s = connectLoopback(target);
                    if (s < 0)
                        ::close(c);
                    else
                        links.push_back({c, s});
                }
            }
            std::vector<Link> kept;
            for (std::size_t i = 0; i < links.size(); ++i) {
                const Link& l = links[i];
                // the fds after the first two are in links' order, client then server
                const pollfd& pc = fds.size() > 2 + 2 * i ? fds[2 + 2 * i] : pollfd{};
                const pollfd& ps = fds.size() > 3 + 2 * i ? fds[3 + 2 * i] : pollfd{};
                bool alive = true;
                if (pc.fd == l.client && pc.revents)
                    alive = pump(l.client, l.server) > 0;
                // Runs under the mutex because cutAfter is shared with cutClientsAfter.
                if (alive && ps.fd == l.server && ps.revents) {
                    std::lock_guard<std::mutex> lock(mutex);
                    // once the asked bytes have passed, nothing more does: the cut comes next
                    if (cutAfter != 0) {
                        // With a budget of 100 and 300 bytes ready, pump passes 100 and cutAfter
                        // becomes 0; the next pass cuts before any more bytes pass.
                        const ssize_t n = pump(l.server, l.client, cutAfter > 0 ? cutAfter : 16384);
                        alive = n > 0;
                        if (alive && cutAfter > 0)
                            cutAfter -= n;
                    }
                }
                if (alive) {
                    kept.push_back(l);
                } else {
                    ::close(l.client);
                    ::close(l.server);
                }
            }
            // Links that failed either way were closed above and are left out here.
            links = std::move(kept);
        }
    }
};

TcpProxy::TcpProxy(int targetPort) : impl_(std::make_unique<Impl>())
{
    impl_->target = targetPort;
    impl_->listener = listenLoopback(impl_->port);
    if (::pipe2(impl_->wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("the proxy cannot make its pipe");
    // The listener and the pipe exist before the thread starts, because run reads them.
    impl_->thread = std::thread([this] { impl_->run(); });
}

TcpProxy::~TcpProxy()
{
    // Sets stop, then wakes the poll so the thread ends promptly; the join comes before any socket
    // it uses is closed.
    impl_->stop = true;
    (void)!::write(impl_->wake[1], "x", 1);
    impl_->thread.join();
    for (const Impl::Link& l : impl_->links) {
        ::close(l.client);
        ::close(l.server);
    }
    for (int s : impl_->orphans)
        ::close(s);
    ::close(impl_->listener);
    ::close(impl_->wake[0]);
    ::close(impl_->wake[1]);
}

void TcpProxy::cutClientsAfter(long long bytes)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->cutHappened = false;
    // A negative count becomes 0, so the next pass cuts without letting more bytes through.
    impl_->cutAfter = std::max(bytes, 0LL);
    (void)!::write(impl_->wake[1], "x", 1);
}

bool TcpProxy::cutDone() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->cutHappened;
}

int TcpProxy::port() const
{
    return impl_->port;
}

void TcpProxy::cutClients()
{
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->cutAsked = true;
    (void)!::write(impl_->wake[1], "x", 1);
    // The thread clears cutAsked only after closing every client side, so returning here means the
    // cut is done.
    impl_->done.wait(lock, [this] { return !impl_->cutAsked; });
}

}  // namespace vez::test
