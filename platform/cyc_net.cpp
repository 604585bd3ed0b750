// Loopback TCP sockets on BSD calls.
#include "platform/cyc_net.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int cyc_net_listen_loopback(int port) {
  if (port < 1 || port > 65535) return -1;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int on = 1;
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The reuse option has to be set before bind to count. The tests run left to right, so listen is
  // reached only on a bound socket.
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 || bind(fd, (sockaddr*)&a, sizeof a) != 0 ||
      listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

uint64_t g_cyc_net_udp_probes = 0;

bool cyc_net_udp_port_free(const char* address, int port) {
  if (port < 1 || port > 65535 || !address) return false;
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)port);
  // Host names such as "localhost" fail here too, before a socket is opened or counted.
  if (inet_pton(AF_INET, address, &a.sin_addr) != 1) return false;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  g_cyc_net_udp_probes++;
  // The result is a snapshot: close gives the port back, so the caller still has to handle a
  // failing bind.
  const bool bound = bind(fd, (sockaddr*)&a, sizeof a) == 0;
  close(fd);
  return bound;
}

int cyc_net_accept(int listener) {
  if (listener < 0) return -1;
  for (;;) {
    // On Linux an accepted socket does not inherit the listener's non-blocking flag, so it is
    // asked for again.
    int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      // Replies are whole lines; holding one back for an acknowledgement only delays it.
      int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      return fd;
    }
    if (errno != EINTR) return fd;
  }
}

long cyc_net_recv(int fd, void* buf, size_t size) {
  for (;;) {
    ssize_t n = recv(fd, buf, size, MSG_DONTWAIT);
    if (n >= 0) return (long)n;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? CYC_NET_WOULD_BLOCK : CYC_NET_FAILED;
  }
}

long cyc_net_send(int fd, const void* buf, size_t size) {
  for (;;) {
    // With MSG_NOSIGNAL a closed peer shows up as EPIPE, thus CYC_NET_FAILED. The count may be
    // below size; the caller sends the rest.
    ssize_t n = send(fd, buf, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return (long)n;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? CYC_NET_WOULD_BLOCK : CYC_NET_FAILED;
  }
}

void cyc_net_close(int fd) {
  if (fd >= 0) close(fd);
}

// One hexadecimal address of a table row into words as in memory.
static bool parse_address(const char* hex, size_t len, uint32_t* words, int count) {
  if (len != (size_t)count * 8) return false;
  for (int i = 0; i < count; i++) {
    char part[9];
    memcpy(part, hex + 8 * i, 8);
    part[8] = 0;
    char* end = nullptr;
    words[i] = (uint32_t)strtoul(part, &end, 16);
    if (*end) return false;
  }
  return true;
}

bool cyc_net_find_uid(const char* table, uint32_t local_ip, int local_port, uint32_t remote_ip, int remote_port,
                      uint32_t* uid) {
  // The v4-mapped form ::ffff:a.b.c.d, word by word as the kernel prints it.
  const uint8_t mapped_bytes[4] = {0, 0, 0xFF, 0xFF};
  uint32_t mapped_word;
  memcpy(&mapped_word, mapped_bytes, 4);
  for (const char* line = table; line && *line;) {
    const char* next = strchr(line, '\n');
    std::string row(line, next ? (size_t)(next - line) : strlen(line));
    line = next ? next + 1 : nullptr;
    char la[40], ra[40];
    unsigned lp = 0, rp = 0, owner = 0;
    // The heading row has no leading number and fails the scan. Suppressed fields do not count, so
    // a full row gives 5. The width 39 leaves room for the terminator.
    if (sscanf(row.c_str(), " %*u: %39[0-9A-Fa-f]:%x %39[0-9A-Fa-f]:%x %*x %*x:%*x %*x:%*x %*x %u", la, &lp, ra, &rp,
               &owner) != 5)
      continue;
    // Ports are printed as host-order hex: 1F90 is 8080.
    if ((int)lp != local_port || (int)rp != remote_port) continue;
    uint32_t l[4], r[4];
    size_t ll = strlen(la), rl = strlen(ra);
    bool match = false;
    if (ll == 8 && rl == 8 && parse_address(la, 8, l, 1) && parse_address(ra, 8, r, 1)) {
      match = l[0] == local_ip && r[0] == remote_ip;
    } else if (ll == 32 && rl == 32 && parse_address(la, 32, l, 4) && parse_address(ra, 32, r, 4)) {
      match = l[0] == 0 && l[1] == 0 && l[2] == mapped_word && l[3] == local_ip && r[0] == 0 && r[1] == 0 &&
              r[2] == mapped_word && r[3] == remote_ip;
    }
    if (match) {
      *uid = owner;
      return true;
    }
  }
  return false;
}

static std::string read_proc(const char* path) {
  std::string s;
  FILE* f = fopen(path, "re");
  if (!f) return s;
  char buf[8192];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

bool cyc_net_peer_uid(int fd, uint32_t* uid) {
  sockaddr_in self = {}, peer = {};
  socklen_t sl = sizeof self, pl = sizeof peer;
  if (getsockname(fd, (sockaddr*)&self, &sl) != 0 || getpeername(fd, (sockaddr*)&peer, &pl) != 0 ||
      self.sin_family != AF_INET || peer.sin_family != AF_INET)
    return false;
  // The peer's own socket has our two ends swapped.
  const char* tables[2] = {"/proc/net/tcp", "/proc/net/tcp6"};
  for (const char* t : tables) {
    std::string text = read_proc(t);
    // Addresses stay in network order, ports are converted, as cyc_net_find_uid compares them.
    if (cyc_net_find_uid(text.c_str(), peer.sin_addr.s_addr, ntohs(peer.sin_port), self.sin_addr.s_addr,
                         ntohs(self.sin_port), uid))
      return true;
  }
  return false;
}
