// A control-server client for tests (127.0.0.1 only), a free port, and a
// program started in the background.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tcpc {

inline double now_s() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// A port nothing listens on right now.
inline int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t l = sizeof a;
  int port = -1;
  if (bind(fd, (sockaddr*)&a, sizeof a) == 0 && getsockname(fd, (sockaddr*)&a, &l) == 0) port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// What a socket holds now, without waiting.
inline std::string drain(int fd) {
  std::string s;
  char buf[65536];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) s.append(buf, (size_t)n);
  return s;
}

struct Client {
  int fd = -1;
  std::string pending;

  Client() = default;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() { hang_up(); }

  // Connects, retrying while the server is not listening yet.
  // A receive buffer of `rcvbuf` bytes (0: the default) keeps the TCP window small.
  bool connect_to(int port, double seconds = 20, int rcvbuf = 0) {
    double end = now_s() + seconds;
    do {
      fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
      sockaddr_in a = {};
      a.sin_family = AF_INET;
      a.sin_port = htons((uint16_t)port);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd, (sockaddr*)&a, sizeof a) == 0) return true;
      close(fd);
      fd = -1;
      usleep(50000);
    } while (now_s() < end);
    return false;
  }
  bool send_text(const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
      ssize_t n = send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += (size_t)n;
    }
    return true;
  }
  // One reply line (without "\n"); false on a time-out or when the server closed.
  bool line(std::string* out, double seconds = 10) {
    double end = now_s() + seconds;
    for (;;) {
      size_t nl = pending.find('\n');
      if (nl != std::string::npos) {
        *out = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        return true;
      }
      double left = end - now_s();
      if (left <= 0) return false;
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, (int)(left * 1000) + 1) <= 0) return false;
      char buf[65536];
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      pending.append(buf, (size_t)n);
    }
  }
  // Sends a line and returns its reply ("" when none came).
  std::string ask(const std::string& request, double seconds = 10) {
    std::string r;
    if (!send_text(request + "\n") || !line(&r, seconds)) return "";
    return r;
  }
  // The server closed the connection (EOF or reset) within the time.
  bool closed_by_peer(double seconds = 5) {
    double end = now_s() + seconds;
    for (;;) {
      double left = end - now_s();
      if (left <= 0) return false;
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, (int)(left * 1000) + 1) <= 0) return false;
      char buf[4096];
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return true;
      pending.append(buf, (size_t)n);
    }
  }
  void hang_up() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// The program running in the background; stdout and stderr go to files.
struct Program {
  pid_t pid = -1;
  std::string out_path, err_path;

  bool start(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
             const std::string& logs) {
    out_path = logs + ".out";
    err_path = logs + ".err";
    pid = fork();
    if (pid == 0) {
      int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      for (const auto& kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid > 0;
  }
  bool running() { return pid > 0 && waitpid(pid, &status_, WNOHANG) == 0; }
  // Exit code, or -1 when it did not end in time (then it is killed).
  int wait(double seconds = 20) {
    if (pid <= 0) return code_;
    double end = now_s() + seconds;
    while (waitpid(pid, &status_, WNOHANG) == 0) {
      if (now_s() > end) {
        kill(pid, SIGKILL);
        waitpid(pid, &status_, 0);
        pid = -1;
        return code_ = -1;
      }
      usleep(20000);
    }
    pid = -1;
    return code_ = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }
  ~Program() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status_, 0);
    }
  }

 private:
  int status_ = 0;
  int code_ = -1;
};

}  // namespace tcpc
