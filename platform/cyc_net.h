// Our small socket layer: a non-blocking TCP listener on the loopback
// address only, its accepted clients, sends that never raise SIGPIPE, and
// the owner of a loopback peer.
#pragma once

#include <cstddef>
#include <cstdint>

// Listens on 127.0.0.1:port (address reuse, backlog 1, non-blocking,
// close-on-exec). Returns the socket, or -1 (nothing stays open).
int cyc_net_listen_loopback(int port);

// One waiting client, non-blocking, close-on-exec, without send delay; -1 when none waits
// (or accept failed).
int cyc_net_accept(int listener);

// Results of cyc_net_recv and cyc_net_send besides a byte count.
enum { CYC_NET_WOULD_BLOCK = -1, CYC_NET_FAILED = -2 };

// Receives at most size bytes: the count, 0 when the peer closed, or one of
// the two codes above.
long cyc_net_recv(int fd, void* buf, size_t size);

// Sends at most size bytes without waiting and without SIGPIPE: the count
// sent, or one of the two codes above.
long cyc_net_send(int fd, const void* buf, size_t size);

void cyc_net_close(int fd);

// Whether a UDP socket (IPv4) binds to address:port right now: a socket is
// opened, bound (no address reuse) and closed. Ports outside 1..65535 and
// addresses that are no IPv4 text answer no without a socket.
bool cyc_net_udp_port_free(const char* address, int port);
// Sockets the probe has opened in this process (tests).
extern uint64_t g_cyc_net_udp_probes;

// The user owning the other end of an accepted loopback connection, found
// in /proc/net/tcp (and tcp6 for a v4-mapped peer). False when not found.
bool cyc_net_peer_uid(int fd, uint32_t* uid);

// Pure part: finds in a /proc/net/tcp or tcp6 table the socket whose local
// end is (local_ip, local_port) and remote end (remote_ip, remote_port),
// addresses as in memory (network order); tcp6 rows match the v4-mapped form.
bool cyc_net_find_uid(const char* table, uint32_t local_ip, int local_port, uint32_t remote_ip, int remote_port,
                      uint32_t* uid);
