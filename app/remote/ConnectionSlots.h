// ConnectionSlots: which connections the remote server keeps, so that a host without the key
// cannot lock the phones (or the server's own self-test) out by holding idle connections.
// A connection is "without the key" from its accept until its request has shown the right
// key (a page or an upgrade); answered or not, it stays so until it closes.
//
//   ConnectionSlots slots;
//   ConnectionSlots::Admission a = slots.admit(id, "192.168.1.30");
//   for (std::uint64_t old : a.pushedOut) cancel(old);   // already released here
//   if (!a.admitted) cancel(id);
//   slots.showedKey(id);                                  // its request carried the key
//   slots.release(id);                                    // its connection closed
//
// A newcomer is never refused for a connection without the key: the oldest such connection
// makes way for it (first one of its own host when that host is at its limit), so holding a
// slot is worth nothing and the self-test and a phone always get in. Only when every slot is
// held by a connection that has shown the key is a newcomer refused.
//
// Plain data; one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cw {

// The numbers, as constants with their reasons; tests may choose others.
struct ConnectionLimits {
  // Open connections at once, with the key or without.
  static constexpr std::size_t kMaxConnections = 32;
  // Connections without the key from one address: a quarter of all, so a single host's own
  // newcomers push out only its own connections and never touch anyone else's.
  static constexpr std::size_t kMaxWithoutKeyPerPeer = 8;
  // The last slots, which connections without the key never hold: several hosts together
  // still leave room for the phones that have the key.
  static constexpr std::size_t kReservedForKeyHolders = 4;

  std::size_t maxConnections = kMaxConnections;
  std::size_t maxWithoutKeyPerPeer = kMaxWithoutKeyPerPeer;
  std::size_t reservedForKeyHolders = kReservedForKeyHolders;
};

class ConnectionSlots {
 public:
  struct Admission {
    bool admitted = false;
    std::vector<std::uint64_t> pushedOut;  // connections without the key to close now
  };

  explicit ConnectionSlots(ConnectionLimits limits = {});

  // A newly accepted connection from `peer` (its address). Ids must grow with age.
  [[nodiscard]] Admission admit(std::uint64_t id, const std::string& peer);
  // Its request showed the right key: it is never pushed out.
  void showedKey(std::uint64_t id);
  // It closed; unknown ids are ignored.
  void release(std::uint64_t id);

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] std::size_t withoutKey() const;

 private:
  struct Entry {
    std::string peer;
    bool showedKey = false;
  };
  // The oldest connection without the key, of `peer` when given.
  [[nodiscard]] std::optional<std::uint64_t> oldestWithoutKey(const std::string* peer) const;

  ConnectionLimits limits_;
  std::map<std::uint64_t, Entry> entries_;  // by id, so oldest first
};

}  // namespace cw
