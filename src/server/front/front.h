#pragma once
// The HTTP front: the remote-call port (protocol of the remote class
// TServerMethods1), the web port and the back office's when asked for, with
// the handlers the caller gives. All run on one event loop, their handlers on
// worker pools. GET /health on the remote-call and back-office ports tells a
// balancer, without a login, whether this server can serve.
#include <QString>
#include <chrono>
#include <memory>
#include <string>

#include "server/front/event_front.h"
#include "server/methods/call.h"

namespace orvel::server {

struct FrontSettings {
    std::string bind = "127.0.0.1";
    int rpcPort = 9090;
    int webPort = 8080;
    HttpHandler web;     // answers the web port
    int adminPort = -1;  // the back office; -1: not served
    std::string adminBind = "127.0.0.1";
    HttpHandler admin;  // answers the back office's port
    int threads = 8;
    bool log = true;
    // Both ports speak HTTPS when a certificate and its key are given (PEM files).
    std::string tlsCert, tlsKey;
    HttpLimits limits;
};

class Front {
public:
    Front(ServerSettings settings, FrontSettings front);
    ~Front();
    // Binds both ports (0 = any free port); returns false with `error` set.
    bool bind(std::string &error);
    int rpcPort() const;
    int webPort() const;
    int adminPort() const;  // 0 when not served
    void run();             // serves until stop() or the end of a drain
    void stop();            // safe from any thread
    // A gentle end, both safe from any thread. beginDrain(): /health answers 503
    // from now, so that a balancer sends nothing new; drain(): no new connection,
    // the calls under way finish, then run() returns (after `limit` at most).
    void beginDrain();
    void drain(std::chrono::milliseconds limit);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace orvel::server
