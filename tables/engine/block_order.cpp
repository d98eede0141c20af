#include "tables/engine/block_order.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace goodsfix::engine {

namespace {

using Kind = BlockFacts::Kind;

// How a block came by its place, weakest first.
enum class Claim : std::uint8_t { kNone, kUnconfirmed, kMoved, kConfirmed };

class Orderer {
 public:
  Orderer(const std::vector<BlockFacts>& facts, std::uint32_t tail, bool byKey)
      : f_(facts), n_(facts.empty() ? 0 : static_cast<std::uint32_t>(facts.size() - 1)),
        tail_(tail), byKey_(byKey), place_(n_ + 1, 0), claim_(n_ + 1, Claim::kNone),
        holder_(n_ + 1, 0), contested_(n_ + 1, false), succ_(n_ + 1, 0), pred_(n_ + 1, 0),
        joinNext_(n_ + 1, 0), joinPrev_(n_ + 1, 0), group_(n_ + 1, 0), emitted_(n_ + 1, false),
        placedEmitted_(n_ + 1, false), copied_(n_ + 1, false) {}

  RestOrder run() {
    for (std::uint32_t k = 1; k <= n_; ++k)
      if (linkable(k)) confirm(k);
    for (std::uint32_t k = 1; k <= n_; ++k)
      if (linkable(k) && claim_[k] == Claim::kUnconfirmed) inferPlace(k);
    indexLinks();
    anchorHead();
    for (bool more = true; more;) {
      more = false;
      for (std::uint32_t k = 1; k <= n_; ++k)
        if (linkable(k) && claim_[k] == Claim::kUnconfirmed) more |= inferPlaceTwoAway(k);
    }
    rejectLinkCopies();
    keepConfirmedPlaces();
    assignHolders();
    linkPieces();
    joinPieces();
    emitAfterChain();
    emitRuns();
    findLinksPastEnd();
    return std::move(order_);
  }

 private:
  bool linkable(std::uint32_t k) const {
    return k >= 1 && k <= n_ && (f_[k].kind == Kind::kData || f_[k].inChain);
  }
  bool rest(std::uint32_t k) const { return k >= 1 && k <= n_ && f_[k].kind == Kind::kData && !f_[k].inChain; }
  // A neighbour named by a link of block k whose own links can be asked.
  bool neighbour(std::uint32_t x, std::uint32_t k) const { return x != k && linkable(x); }
  bool validPlace(std::uint32_t x, std::uint32_t k) const { return x != 0 && x != k && x <= n_; }

  void confirm(std::uint32_t k) {
    const format::BlockHeader& h = f_[k].head;
    const bool back = neighbour(h.prev, k) && f_[h.prev].head.next == k;
    const bool fwd = neighbour(h.next, k) && f_[h.next].head.prev == k;
    place_[k] = k;
    claim_[k] = back || fwd ? Claim::kConfirmed : Claim::kUnconfirmed;
  }

  // A block no link confirms takes the place that its confirmed
  // neighbours' links name (a neighbour that is itself unconfirmed may have
  // moved, and its links then name other places).
  void inferPlace(std::uint32_t k) {
    const format::BlockHeader& h = f_[k].head;
    auto asks = [&](std::uint32_t x) { return neighbour(x, k) && claim_[x] == Claim::kConfirmed; };
    // A link naming its own block is damaged: it names no place.
    const std::uint32_t a = asks(h.prev) && f_[h.prev].head.next != h.prev ? f_[h.prev].head.next : 0;
    const std::uint32_t b = asks(h.next) && f_[h.next].head.prev != h.next ? f_[h.next].head.prev : 0;
    moveTo(k, a, b);
  }

  // Moves block k to the place its neighbours' links name: a from the block
  // before, b from the block after (0: unknown), when they agree or only one
  // is known. False when they name no place.
  bool moveTo(std::uint32_t k, std::uint32_t a, std::uint32_t b) {
    if (!validPlace(a, k)) a = 0;
    if (!validPlace(b, k)) b = 0;
    const std::uint32_t named = a != 0 && b != 0 ? (a == b ? a : 0) : (a != 0 ? a : b);
    if (named == 0) return false;
    place_[k] = named;
    claim_[k] = Claim::kMoved;
    return true;
  }

  // The block whose prev (next) link is v, when exactly one is: links name
  // places, and only one block follows (precedes) each place.
  void indexLinks() {
    byPrev_.assign(n_ + 1, 0);
    byNext_.assign(n_ + 1, 0);
    auto note = [](std::vector<std::uint32_t>& index, std::uint32_t v, std::uint32_t k) {
      if (v == 0 || v >= index.size()) return;
      index[v] = index[v] == 0 ? k : kMany;
    };
    for (std::uint32_t k = 1; k <= n_; ++k) {
      if (!linkable(k)) continue;
      note(byPrev_, f_[k].head.prev, k);
      note(byNext_, f_[k].head.next, k);
    }
  }
  std::uint32_t only(const std::vector<std::uint32_t>& index, std::uint32_t v) const {
    return v >= 1 && v < index.size() && index[v] != kMany ? index[v] : 0;
  }
  bool placed(std::uint32_t x) const { return x != 0 && (claim_[x] == Claim::kConfirmed || claim_[x] == Claim::kMoved); }

  // Links two blocks away do not depend on where the blocks in between sit:
  // the block T whose prev names k's next place comes two after k, and the
  // block S between them (its next names T's place) names k's place in its
  // prev link. The same backwards.
  bool inferPlaceTwoAway(std::uint32_t k) {
    const format::BlockHeader& h = f_[k].head;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    const std::uint32_t t = only(byPrev_, h.next);
    const std::uint32_t s = placed(t) ? only(byNext_, place_[t]) : 0;
    if (s != 0 && s != k) b = f_[s].head.prev;
    const std::uint32_t w = only(byNext_, h.prev);
    const std::uint32_t x = placed(w) ? only(byPrev_, place_[w]) : 0;
    if (x != 0 && x != k) a = f_[x].head.next;
    return moveTo(k, a, b);
  }

  // The table's first two blocks are known without places: the first has
  // no prev link; the second is the one block whose prev names a place no
  // next link names. They anchor the links two away when nothing else does.
  void anchorHead() {
    std::vector<bool> named(n_ + 1, false);
    std::uint32_t head = 0;
    for (std::uint32_t k = 1; k <= n_; ++k) {
      if (!linkable(k)) continue;
      if (f_[k].head.next <= n_) named[f_[k].head.next] = true;
      if (f_[k].head.prev == 0) head = head == 0 ? k : kMany;
    }
    if (head == 0 || head == kMany || claim_[head] == Claim::kConfirmed) return;
    std::uint32_t second = 0;
    for (std::uint32_t k = 1; k <= n_; ++k) {
      const std::uint32_t p = linkable(k) ? f_[k].head.prev : 0;
      if (p != 0 && p <= n_ && !named[p]) second = second == 0 ? k : kMany;
    }
    if (second == 0 || second == kMany) return;
    const std::uint32_t first = f_[second].head.prev, next = f_[head].head.next;
    if (next == 0 || next > n_ || first == next) return;
    place_[head] = first;
    claim_[head] = Claim::kMoved;
    if (claim_[second] != Claim::kConfirmed) place_[second] = next, claim_[second] = Claim::kMoved;
  }

  // A block outside the chain with the links of a chain block, or one
  // naming its own place with the links of another block, carries a copy of
  // that block's header (a block copied over its neighbour names its own
  // place): links are places, and no two blocks share both.
  void rejectLinkCopies() {
    std::unordered_map<std::uint32_t, std::uint32_t> byLinks;  // prev << 16 | next -> block
    auto links = [this](std::uint32_t k) { return std::uint32_t{f_[k].head.prev} << 16 | f_[k].head.next; };
    for (std::uint32_t k = 1; k <= n_; ++k)
      if (linkable(k) && links(k) != 0 && (f_[k].inChain || !namesItself(k))) byLinks.emplace(links(k), k);
    for (std::uint32_t k = 1; k <= n_; ++k) {
      if (!rest(k) || links(k) == 0) continue;
      const auto other = byLinks.find(links(k));
      if (other == byLinks.end() || other->second == k) continue;
      if (!f_[other->second].inChain && !namesItself(k)) continue;
      order_.headerCopies.push_back({k, other->second});
      copied_[k] = true;
      claim_[k] = Claim::kNone;
    }
  }
  bool namesItself(std::uint32_t k) const { return f_[k].head.prev == k || f_[k].head.next == k; }

  bool sameLinks(std::uint32_t a, std::uint32_t b) const {
    return f_[a].head.prev == f_[b].head.prev && f_[a].head.next == f_[b].head.next;
  }

  // A block moved to the place of a block its neighbours confirm there, with
  // links other than that block's, was moved by one damaged link of a
  // neighbour (a neighbour naming a block already in place): it stays in its
  // own place.
  void keepConfirmedPlaces() {
    for (std::uint32_t k = 1; k <= n_; ++k) {
      if (!linkable(k) || claim_[k] != Claim::kMoved) continue;
      const std::uint32_t p = place_[k];
      if (linkable(p) && claim_[p] == Claim::kConfirmed && place_[p] == p && !sameLinks(k, p)) {
        place_[k] = k;
        claim_[k] = Claim::kUnconfirmed;
      }
    }
  }

  // One block per place: the strongest claim holds it; equal claims leave it
  // to nobody. A moved block beaten by a confirmed one with the same links
  // has a copied header.
  void assignHolders() {
    std::vector<Claim> best(n_ + 1, Claim::kNone);
    std::vector<std::uint32_t> count(n_ + 1, 0);
    for (std::uint32_t k = 1; k <= n_; ++k) {
      if (!linkable(k) || copied_[k]) continue;
      const std::uint32_t p = place_[k];
      if (claim_[k] > best[p]) best[p] = claim_[k], count[p] = 0;
      if (claim_[k] == best[p]) ++count[p], holder_[p] = k;
    }
    for (std::uint32_t p = 1; p <= n_; ++p) {
      if (count[p] > 1) contested_[p] = true, holder_[p] = 0;
    }
    for (std::uint32_t k = 1; k <= n_; ++k) {
      if (!linkable(k) || copied_[k] || holder_[place_[k]] == k) continue;
      const std::uint32_t winner = holder_[place_[k]];
      if (claim_[k] == Claim::kMoved && winner != 0 && claim_[winner] == Claim::kConfirmed && rest(k) &&
          sameLinks(k, winner)) {
        order_.headerCopies.push_back({k, winner});
        copied_[k] = true;
      }
      claim_[k] = Claim::kNone;  // holds no place
    }
  }

  std::uint32_t holderOf(std::uint32_t place) const { return place >= 1 && place <= n_ ? holder_[place] : 0; }
  bool held(std::uint32_t k) const { return linkable(k) && claim_[k] != Claim::kNone; }

  // Links that agree both ways, place to place.
  void linkPieces() {
    for (std::uint32_t k = 1; k <= n_; ++k) {
      if (!held(k)) continue;
      const std::uint32_t c = holderOf(f_[k].head.next);
      if (c == 0 || c == k || f_[c].head.prev != place_[k]) continue;
      if (f_[k].inChain != f_[c].inChain && k != tail_) continue;
      succ_[k] = c;
      pred_[c] = k;
    }
  }

  bool pieceHead(std::uint32_t k) const { return rest(k) && held(k) && (pred_[k] == 0 || f_[pred_[k]].inChain); }
  std::uint32_t pieceTail(std::uint32_t k) const {
    while (succ_[k] != 0 && !f_[succ_[k]].inChain) k = succ_[k];
    return k;
  }
  std::uint32_t find(std::uint32_t x) {
    while (group_[x] != x) x = group_[x] = group_[group_[x]];
    return x;
  }

  void joinPieces();
  void emitAfterChain();
  void emitRuns();
  void emitFrom(std::uint32_t head, bool placed);
  void findLinksPastEnd();

  const std::vector<BlockFacts>& f_;
  std::uint32_t n_;
  std::uint32_t tail_;
  bool byKey_;
  std::vector<std::uint32_t> place_;
  std::vector<Claim> claim_;
  std::vector<std::uint32_t> holder_;
  std::vector<bool> contested_;
  std::vector<std::uint32_t> succ_, pred_;          // links that agree both ways
  std::vector<std::uint32_t> joinNext_, joinPrev_;  // piece tail -> next piece's head
  std::vector<std::uint32_t> group_;                // pieces joined so far (union-find)
  std::vector<bool> emitted_;
  std::vector<bool> placedEmitted_;  // emitted, placed by a link
  std::vector<bool> copied_;  // rejected: a copied header
  std::vector<std::uint32_t> byPrev_, byNext_;  // link value -> the one block with it
  static constexpr std::uint32_t kMany = 0xFFFFFFFFu;
  RestOrder order_;
};

// Candidate joins, strongest first: links agreeing both ways (from the
// chain's last block), a link one way, both links naming one lost place.
void Orderer::joinPieces() {
  std::vector<std::uint32_t> tails;
  std::vector<std::size_t> rankOf(n_ + 1, 0);  // tail -> 1 + its index in tails
  auto addTail = [&](std::uint32_t t, std::uint32_t head) {
    tails.push_back(t);
    rankOf[t] = tails.size();
    group_[t] = head;  // a piece's ends are one group from the start
  };
  for (std::uint32_t k = 1; k <= n_; ++k) group_[k] = k;
  if (tail_ != 0 && linkable(tail_)) addTail(tail_, tail_);
  for (std::uint32_t k = 1; k <= n_; ++k)
    if (pieceHead(k)) addTail(pieceTail(k), k);
  std::vector<std::uint32_t> headAt(n_ + 1, 0);  // lost place -> head whose prev names it
  for (std::uint32_t k = 1; k <= n_; ++k) {
    const std::uint32_t lost = f_[k].head.prev;
    if (pieceHead(k) && lost >= 1 && lost <= n_ && holder_[lost] == 0 && !contested_[lost]) headAt[lost] = k;
  }
  std::vector<std::tuple<int, std::size_t, std::uint32_t>> joins;  // strength, tail's rank, head
  for (std::size_t rank = 0; rank < tails.size(); ++rank) {
    const std::uint32_t t = tails[rank];
    const std::uint32_t next = f_[t].head.next;
    if (succ_[t] != 0 && pieceHead(succ_[t])) joins.emplace_back(0, rank, succ_[t]);
    const std::uint32_t h = holderOf(next);
    if (h != 0 && pieceHead(h)) joins.emplace_back(1, rank, h);
    if (h == 0 && next >= 1 && next <= n_ && headAt[next] != 0) joins.emplace_back(2, rank, headAt[next]);
  }
  for (std::uint32_t h = 1; h <= n_; ++h) {
    const std::uint32_t t = pieceHead(h) ? holderOf(f_[h].head.prev) : 0;
    if (t != 0 && rankOf[t] != 0) joins.emplace_back(1, rankOf[t] - 1, h);
  }
  std::sort(joins.begin(), joins.end());
  for (const auto& [strength, rank, h] : joins) {
    const std::uint32_t t = tails[rank];
    if (joinNext_[t] != 0 || joinPrev_[h] != 0 || find(t) == find(h)) continue;
    joinNext_[t] = h;
    joinPrev_[h] = t;
    group_[find(h)] = find(t);
  }
}

void Orderer::emitFrom(std::uint32_t head, bool placed) {
  for (std::uint32_t k = head; k != 0 && !emitted_[k];) {
    emitted_[k] = true;
    placedEmitted_[k] = placed;
    order_.blocks.push_back({k, placed});
    if (succ_[k] != 0 && !f_[succ_[k]].inChain) {
      k = succ_[k];
    } else {
      k = joinNext_[k];
    }
  }
}

void Orderer::emitAfterChain() {
  if (tail_ != 0 && tail_ <= n_) emitFrom(joinNext_[tail_], true);
}

// The runs not joined to the chain: by first key where keys order bytewise,
// else by place; a block standing alone, confirmed by nothing, is unplaced.
void Orderer::emitRuns() {
  std::vector<std::uint32_t> heads;
  for (std::uint32_t k = 1; k <= n_; ++k) {
    const bool loose = rest(k) && !held(k) && !copied_[k];
    if ((pieceHead(k) && joinPrev_[k] == 0 && !emitted_[k]) || loose) heads.push_back(k);
  }
  auto keyOf = [this](std::uint32_t k) -> const std::vector<std::uint8_t>& { return f_[k].firstKey; };
  std::stable_sort(heads.begin(), heads.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (byKey_ && keyOf(a) != keyOf(b)) return keyOf(a) < keyOf(b);
    return place_[a] < place_[b];
  });
  for (std::uint32_t h : heads) {
    const bool alone = succ_[h] == 0 && joinNext_[h] == 0 && claim_[h] != Claim::kConfirmed &&
                       claim_[h] != Claim::kMoved;
    emitFrom(h, !alone);
  }
}

// The chain's last block's next link, the placed blocks' next links where
// nothing follows them in the order, and their prev links, each past the
// file's end.
void Orderer::findLinksPastEnd() {
  for (std::uint32_t k = 1; k <= n_; ++k) {
    const bool tail = k == tail_ && linkable(k);
    if (!tail && !(rest(k) && placedEmitted_[k])) continue;
    const format::BlockHeader& h = f_[k].head;
    if (h.next > n_ && succ_[k] == 0 && joinNext_[k] == 0) order_.linksPastEnd.push_back({k, h.next, true});
    // A block its neighbours confirm in place, joined after another, has a
    // damaged prev link; one they do not confirm may follow lost blocks.
    if (!tail && h.prev > n_ && (joinPrev_[k] == 0 || claim_[k] != Claim::kConfirmed))
      order_.linksPastEnd.push_back({k, h.prev, false});
  }
}

}  // namespace

RestOrder OrderRest(const std::vector<BlockFacts>& facts, std::uint32_t chainTail, bool byKey) {
  return Orderer(facts, chainTail, byKey).run();
}

}  // namespace goodsfix::engine
