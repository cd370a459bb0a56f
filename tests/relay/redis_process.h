// A real redis-server for cluster tests: its own free port on 127.0.0.1 and its own
// temporary directory, nothing kept on disk, stopped with the object. Can be stopped and
// started again on the same port, as a Redis that restarts.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gw::relay::test {

class RedisProcess {
  public:
    /// Starts it and waits until it answers; with a password, clients must AUTH first.
    explicit RedisProcess(std::string password = {});
    ~RedisProcess();
    RedisProcess(const RedisProcess&) = delete;
    RedisProcess& operator=(const RedisProcess&) = delete;

    uint16_t port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    void stop();    ///< SIGKILL: gone at once, with everything it held
    void start();   ///< again on the same port, empty
    void pause();   ///< SIGSTOP: connections stay open, nothing is answered
    void resume();  ///< SIGCONT

    // ---- Looking inside (each a short connection) ----
    long long integer(const std::vector<std::string>& command);
    std::vector<std::string> strings(const std::vector<std::string>& command);

  private:
    bool answers();
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    std::string dir_;
    std::string password_;
};

}  // namespace gw::relay::test
