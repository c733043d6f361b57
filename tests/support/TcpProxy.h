#pragma once

// A loopback TCP proxy in front of the test server. cutClients() closes the client side of every
// link it carries while keeping the server side open, as a network cut does: the client sees its
// link gone, the server thread lives on until it is killed or the proxy is destroyed.

#include <memory>

namespace vez::test {

class TcpProxy {
public:
    explicit TcpProxy(int targetPort);
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    int port() const;
    // Returns once every carried link's client side is closed.
    void cutClients();
    // Cuts as cutClients does once bytes more have gone from the server to the clients: a result
    // that is longer breaks off part-way, whatever the client does meanwhile. Returns at once.
    void cutClientsAfter(long long bytes);
    // Whether a cut asked by cutClientsAfter has happened.
    bool cutDone() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vez::test
