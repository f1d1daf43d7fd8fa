/*
 * Decides, for each accepted connection, whether it may stay and which connections without the key
 * must close to make room for it. Entries sit in an id-ordered map, so the first one without the
 * key is the oldest; admit counts and evicts from that map, showedKey exempts an entry, and
 * release drops it.
 */
#include "app/remote/ConnectionSlots.h"

#include <algorithm>

namespace cw {

// Only the default constants are checked here; limits passed to the constructor are merely
// clamped.
static_assert(ConnectionLimits::kReservedForKeyHolders > 0 &&
                  2 * ConnectionLimits::kMaxWithoutKeyPerPeer <=
                      ConnectionLimits::kMaxConnections - ConnectionLimits::kReservedForKeyHolders,
              "one host at its limit leaves at least as much room for everyone else");

ConnectionSlots::ConnectionSlots(ConnectionLimits limits) : limits_(limits) {
  limits_.maxConnections = std::max<std::size_t>(limits_.maxConnections, 1);
  // Keeps at least one slot open to connections without the key, so the subtraction in admit never
  // wraps: limits of 0 connections with 5 reserved become 1 connection with none reserved.
  limits_.reservedForKeyHolders = std::min(limits_.reservedForKeyHolders, limits_.maxConnections - 1);
  limits_.maxWithoutKeyPerPeer = std::max<std::size_t>(limits_.maxWithoutKeyPerPeer, 1);
}

ConnectionSlots::Admission ConnectionSlots::admit(std::uint64_t id, const std::string& peer) {
  Admission admission;
  const auto pushOut = [&](std::optional<std::uint64_t> old) {
    if (!old) return;
    entries_.erase(*old);
    admission.pushedOut.push_back(*old);
  };
  std::size_t fromPeer = 0;
  for (const auto& [other, entry] : entries_) fromPeer += !entry.showedKey && entry.peer == peer;
  if (fromPeer >= limits_.maxWithoutKeyPerPeer) pushOut(oldestWithoutKey(&peer));
  const std::size_t roomWithoutKey = limits_.maxConnections - limits_.reservedForKeyHolders;
  // With the defaults, 28 slots may be held without the key; a newcomer arriving when 28 are held
  // pushes out the oldest one of any host, which can be a second eviction after the per-host one
  // above.
  if (withoutKey() >= roomWithoutKey || entries_.size() >= limits_.maxConnections) pushOut(oldestWithoutKey(nullptr));
  if (entries_.size() >= limits_.maxConnections) return admission;  // every slot is a key holder's
  entries_.emplace(id, Entry{peer, false});
  admission.admitted = true;
  return admission;
}

void ConnectionSlots::showedKey(std::uint64_t id) {
  if (auto it = entries_.find(id); it != entries_.end()) it->second.showedKey = true;
}

void ConnectionSlots::release(std::uint64_t id) { entries_.erase(id); }

std::size_t ConnectionSlots::withoutKey() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e.second.showedKey; }));
}

std::optional<std::uint64_t> ConnectionSlots::oldestWithoutKey(const std::string* peer) const {
  for (const auto& [id, entry] : entries_) {
    if (!entry.showedKey && (!peer || entry.peer == *peer)) return id;
  }
  return std::nullopt;
}

}  // namespace cw
