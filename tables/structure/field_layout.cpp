#include "tables/structure/field_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "tables/format/field_codec.h"

namespace goodsfix::structure {

namespace {

constexpr std::size_t kMaxTextWidth = 255;
constexpr std::size_t kMaxLeader = 240;
constexpr std::size_t kDescriptor = 10;
constexpr std::uint32_t kSingleBlobIndex = 0xFF;
constexpr std::size_t kMaxSlotIndex = 63;
// How strongly a text field's lengths are expected to spread over its width.
constexpr double kLengthConcentration = 1.0;

// Per record and byte position: where the next zero and the next non-zero
// byte are, where the last non-zero byte before it is, and the text log
// probability of the bytes before it.
class Columns {
 public:
  explicit Columns(const RecordSet& records)
      : records_(records), n_(records.count()), size_(records.recordSize), stride_(size_ + 1) {
    nextZero_.resize(n_ * stride_);
    nextNonzero_.resize(n_ * stride_);
    lastNonzero_.resize(n_ * stride_);
    text_.resize(n_ * stride_);
    // Which byte of its class a character is: half every byte of the class
    // alike, half as often as the table holds it (its letters, in whatever
    // code page).
    std::array<double, 256> counts{};
    std::array<double, kTextClasses> classTotals{};
    for (std::uint8_t b : records.bytes) {
      if (b == 0) continue;
      counts[b] += 1;
      classTotals[static_cast<std::size_t>(ClassOf(b))] += 1;
    }
    std::array<double, 256> inClass{};
    for (int b = 1; b < 256; ++b) {
      const auto c = ClassOf(static_cast<std::uint8_t>(b));
      const double size = static_cast<double>(ClassSize(c));
      const double seen = (counts[static_cast<std::size_t>(b)] + 0.5) /
                          (classTotals[static_cast<std::size_t>(c)] + 0.5 * size);
      inClass[static_cast<std::size_t>(b)] = std::log(0.5 / size + 0.5 * seen);
      start_[static_cast<std::size_t>(b)] = TextStartLog(c) + inClass[static_cast<std::size_t>(b)];
    }
    for (std::size_t r = 0; r < n_; ++r) {
      const format::Bytes rec = records.record(r);
      std::uint32_t zero = static_cast<std::uint32_t>(size_), nonzero = zero;
      for (std::size_t p = size_ + 1; p-- > 0;) {
        if (p < size_) (rec[p] == 0 ? zero : nonzero) = static_cast<std::uint32_t>(p);
        nextZero_[r * stride_ + p] = zero;
        nextNonzero_[r * stride_ + p] = nonzero;
      }
      // text_: the sum over the bytes before p of each byte's log
      // probability as the next character after the byte before it (as a
      // text's first character after a zero byte or at the start).
      std::uint32_t last = 0;  // one past the last non-zero byte before p
      double sum = 0;
      for (std::size_t p = 0; p <= size_; ++p) {
        lastNonzero_[r * stride_ + p] = last;
        text_[r * stride_ + p] = sum;
        if (p < size_ && rec[p] != 0) {
          last = static_cast<std::uint32_t>(p + 1);
          sum += p > 0 && rec[p - 1] != 0 ? TextNextLog(ClassOf(rec[p - 1]), ClassOf(rec[p])) + inClass[rec[p]]
                                          : start_[rec[p]];
        }
      }
    }
  }

  std::size_t records() const { return n_; }
  std::size_t size() const { return size_; }
  const RecordSet& set() const { return records_; }
  std::uint8_t byte(std::size_t r, std::size_t p) const { return records_.bytes[r * size_ + p]; }
  format::Bytes value(std::size_t r, std::size_t start, std::size_t width) const {
    return records_.record(r).subspan(start, width);
  }
  std::size_t nextZero(std::size_t r, std::size_t p) const { return nextZero_[r * stride_ + p]; }
  std::size_t nextNonzero(std::size_t r, std::size_t p) const { return nextNonzero_[r * stride_ + p]; }
  std::size_t lastNonzero(std::size_t r, std::size_t p) const { return lastNonzero_[r * stride_ + p]; }
  // The log probability of the bytes [from, to) of record r as one text:
  // its first byte as a text's start, each next one after the one before,
  // and its last as a text's end.
  double text(std::size_t r, std::size_t from, std::size_t to) const {
    if (to <= from) return 0;
    return start_[byte(r, from)] + text_[r * stride_ + to] - text_[r * stride_ + from + 1] +
           TextEndLog(ClassOf(byte(r, to - 1)));
  }
  bool zeroRange(std::size_t r, std::size_t from, std::size_t to) const { return nextNonzero(r, from) >= to; }

 private:
  const RecordSet& records_;
  std::size_t n_, size_, stride_;
  std::vector<std::uint32_t> nextZero_, nextNonzero_, lastNonzero_;
  std::vector<double> text_;
  std::array<double, 256> start_{};
};

double LogChoose(std::size_t n, std::size_t k) {
  return std::lgamma(static_cast<double>(n) + 1) - std::lgamma(static_cast<double>(k) + 1) -
         std::lgamma(static_cast<double>(n - k) + 1);
}

// What a blob descriptor says, once per record and descriptor end.
enum class Descriptor : std::uint8_t { kZero, kInline, kExternal, kBad };

class Scorer {
 public:
  Scorer(const Columns& columns, BlobFile* blobs) : c_(columns), blobs_(blobs) {}

  // Text fields from start: every width the values allow, the longest first
  // found by where a zero byte is followed by a non-zero one.
  std::size_t textLimit(std::size_t start) const {
    std::size_t limit = std::min(c_.size(), start + kMaxTextWidth);
    for (std::size_t r = 0; r < c_.records() && limit > start; ++r) {
      const std::size_t zero = c_.nextZero(r, start);
      if (zero < c_.size()) limit = std::min(limit, c_.nextNonzero(r, zero));
    }
    return limit;
  }

  LaidField text(std::size_t start, std::size_t width, bool allowEmpty) const {
    LaidField f = make(Kind::kAlpha, start, width);
    const std::size_t end = start + width;
    if (end > textLimit(start)) return impossible(f);
    f.dataEnd = start;
    // The texts' lengths: how often each length occurs, as likely as a
    // column of lengths drawn from an unknown distribution over 1..width
    // (Dirichlet-multinomial of a fixed total concentration, every length
    // equally likely beforehand): each length a field's texts have costs
    // about log(width) once, not once a text.
    lengths_.assign(width + 1, 0);
    std::size_t texts = 0;
    for (std::size_t r = 0; r < c_.records(); ++r) {
      const std::size_t stop = std::min(c_.nextZero(r, start), end);
      if (stop == start) {
        ++f.emptyValues;
        continue;
      }
      ++lengths_[stop - start];
      ++texts;
      f.score += c_.text(r, start, stop);
      f.dataEnd = std::max(f.dataEnd, stop);
    }
    const double all = kLengthConcentration, a = all / static_cast<double>(width);
    f.score += std::lgamma(all) - std::lgamma(all + static_cast<double>(texts));
    for (std::size_t l = 1; l <= width; ++l) {
      if (lengths_[l] != 0) f.score += std::lgamma(a + lengths_[l]) - std::lgamma(a);
    }
    f.joinLog = joinLog(start, end);
    return finish(f, allowEmpty);
  }

  // For a text field [start, end) followed by a text field: the chance,
  // fields being independent, that the next one is non-empty only in
  // records where this one is full, when that is so (0 otherwise: some
  // record's next text starts after this one's zero padding).
  double joinLog(std::size_t start, std::size_t end) const {
    if (end >= c_.size()) return 0;
    std::size_t full = 0, next = 0;
    for (std::size_t r = 0; r < c_.records(); ++r) {
      const bool reaches = c_.nextZero(r, start) >= end;
      if (reaches) ++full;
      if (c_.byte(r, end) != 0) {
        if (!reaches) return 0;
        ++next;
      }
    }
    return LogChoose(full, next) - LogChoose(c_.records(), next);
  }

  // Y: any bytes, zero padded; as likely as random bytes up to the last
  // non-zero one.
  LaidField bytes(std::size_t start, std::size_t width, bool allowEmpty) const {
    LaidField f = make(Kind::kBytes, start, width);
    f.dataEnd = start + width;
    const double perByte = 8 * std::log(2.0), widthLog = std::log(static_cast<double>(width));
    for (std::size_t r = 0; r < c_.records(); ++r) {
      const std::size_t last = c_.lastNonzero(r, start + width);
      if (last <= start) {
        ++f.emptyValues;
        continue;
      }
      f.score += -widthLog - perByte * static_cast<double>(last - start);
    }
    return finish(f, allowEmpty);
  }

  LaidField fixed(Kind kind, std::size_t start, bool allowEmpty, unsigned decimals = 0) const {
    const std::size_t width = FixedWidth(kind);
    LaidField f = make(kind, start, width);
    f.dataEnd = start + width;
    if (start + width > c_.size()) return impossible(f);
    bool decimalsKnown = kind != Kind::kBcd || decimals != kUnknownDecimals;
    for (std::size_t r = 0; r < c_.records(); ++r) {
      const format::Bytes v = c_.value(r, start, width);
      if (c_.zeroRange(r, start, start + width) || (kind == Kind::kBcd && BcdEmptyForm(v))) {
        ++f.emptyValues;
        continue;
      }
      if (kind == Kind::kBcd && !decimalsKnown) {
        const int named = BcdDecimals(v);
        if (named < 0) return impossible(f);
        decimals = static_cast<unsigned>(named);
        decimalsKnown = true;
      }
      const double log = ValueLog(kind, v, decimals);
      if (log == kImpossible) return impossible(f);
      f.score += log;
    }
    f.decimals = decimalsKnown ? decimals : 0;
    if (kind == Kind::kBcd) f.score += FieldPriorLog(kind, width);
    return finish(f, allowEmpty, kind != Kind::kBcd);
  }

  // Blob fields whose descriptor ends at end, for every leader the values
  // allow (or only the given width).
  std::vector<LaidField> blobsEndingAt(std::size_t end, bool allowEmpty,
                                       std::optional<std::size_t> onlyWidth = std::nullopt) {
    std::vector<LaidField> found;
    if (end < kDescriptor) return found;
    const std::size_t at = end - kDescriptor;
    std::size_t minLeader = 0, maxLeader = std::min(kMaxLeader, at);
    std::vector<Descriptor> kinds(c_.records());
    for (std::size_t r = 0; r < c_.records(); ++r) {
      const format::Bytes d = c_.value(r, at, kDescriptor);
      const std::uint32_t pointer = format::DecodeLe32(d, 0), length = format::DecodeLe32(d, 4);
      if (c_.zeroRange(r, at, end)) kinds[r] = Descriptor::kZero;
      else if (length == 0) return found;
      else if (pointer == 0) {
        kinds[r] = Descriptor::kInline;
        minLeader = std::max<std::size_t>(minLeader, length);
      } else if (externalValue(pointer, length)) {
        kinds[r] = Descriptor::kExternal;
        if (length <= minLeader) return found;
        maxLeader = std::min<std::size_t>(maxLeader, length - 1);
      } else {
        return found;
      }
    }
    for (std::size_t leader = minLeader; leader <= maxLeader; ++leader) {
      if (onlyWidth && leader + kDescriptor != *onlyWidth) continue;
      LaidField f = blobWithLeader(at, leader, kinds, allowEmpty);
      if (f.score != kImpossible) found.push_back(f);
    }
    return found;
  }

  LaidField empty(std::size_t start, std::size_t width) const {
    LaidField f = make(Kind::kEmpty, start, width);
    f.dataEnd = start;
    f.emptyValues = c_.records();
    f.score = FieldPriorLog(Kind::kEmpty, width);
    return f;
  }

  static constexpr unsigned kUnknownDecimals = 255;

 private:
  LaidField make(Kind kind, std::size_t start, std::size_t width) const {
    LaidField f;
    f.kind = kind;
    f.start = start;
    f.width = width;
    return f;
  }
  static LaidField impossible(LaidField f) {
    f.score = kImpossible;
    return f;
  }
  LaidField finish(LaidField f, bool allowEmpty, bool addPrior = true) const {
    if (f.score == kImpossible) return f;
    if (!allowEmpty && f.emptyValues == c_.records()) return impossible(f);
    f.score += EmptyCountLog(f.emptyValues, c_.records());
    if (addPrior) f.score += FieldPriorLog(f.kind, f.width);
    return f;
  }

  // A descriptor pointing into the .MB: a 4096-byte block past the header
  // block and a slot index (0xFF for a block of its own); the .MB, when
  // there is one, must hold a value of that length there.
  bool externalValue(std::uint32_t pointer, std::uint32_t length) {
    const std::uint32_t index = pointer & 0xFF;
    if ((pointer & 0xF00) != 0 || (pointer >> 12) == 0) return false;
    if (index != kSingleBlobIndex && index > kMaxSlotIndex) return false;
    if (blobs_ == nullptr) return true;
    const auto key = std::make_pair(pointer, length);
    const auto known = checked_.find(key);
    if (known != checked_.end()) return known->second;
    return checked_[key] = blobs_->holds(pointer, length);
  }

  LaidField blobWithLeader(std::size_t at, std::size_t leader, const std::vector<Descriptor>& kinds,
                           bool allowEmpty) const {
    const std::size_t start = at - leader;
    LaidField f = make(Kind::kBlob, start, leader + kDescriptor);
    f.dataEnd = f.end();
    for (std::size_t r = 0; r < c_.records(); ++r) {
      const format::Bytes d = c_.value(r, at, kDescriptor);
      const std::uint32_t length = format::DecodeLe32(d, 4);
      switch (kinds[r]) {
        case Descriptor::kZero:
          if (!c_.zeroRange(r, start, at)) return impossible(f);
          ++f.emptyValues;
          break;
        case Descriptor::kInline:
          // The value in the leader, zero bytes after it.
          if (!c_.zeroRange(r, start + length, at)) return impossible(f);
          f.score += std::log(0.5) + TextLengthLog(length) +
                     std::max(c_.text(r, start, start + length), -8.0 * std::log(2.0) * length);
          break;
        case Descriptor::kExternal:
          // The leader holds the value's first bytes.
          f.score += std::log(0.5) - std::log(32.0) - std::log(static_cast<double>(length)) +
                     (blobs_ != nullptr ? 0.0 : -std::log(65536.0) * 2) +
                     std::max(c_.text(r, start, at), -8.0 * std::log(2.0) * static_cast<double>(leader));
          break;
        case Descriptor::kBad:
          return impossible(f);
      }
    }
    return finish(f, allowEmpty);
  }

  const Columns& c_;
  BlobFile* blobs_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, bool> checked_;
  mutable std::vector<double> lengths_;
};

// The candidate fields of a record, by start. With a known number of
// fields, a run of empty bytes may hold any number of empty fields; else
// one stretch stands for the whole run.
std::vector<std::vector<LaidField>> Candidates(Scorer& scorer, const Columns& c, std::size_t from,
                                               bool counted, const std::vector<Kind>& allowed) {
  std::vector<std::vector<LaidField>> byStart(c.size() + 1);
  auto permitted = [&](Kind kind) {
    return kind == Kind::kEmpty || allowed.empty() || std::find(allowed.begin(), allowed.end(), kind) != allowed.end();
  };
  auto add = [&](LaidField f) {
    if (f.score != kImpossible && f.start >= from && permitted(f.kind)) byStart[f.start].push_back(std::move(f));
  };
  for (std::size_t s = from; s < c.size(); ++s) {
    for (Kind kind : {Kind::kShort, Kind::kLong, Kind::kDate, Kind::kTime, Kind::kLogical, Kind::kNumber,
                      Kind::kTimestamp, Kind::kBcd}) {
      if (s + FixedWidth(kind) <= c.size() && permitted(kind))
        add(scorer.fixed(kind, s, false, kind == Kind::kBcd ? Scorer::kUnknownDecimals : 0));
    }
    const std::size_t limit = scorer.textLimit(s);
    for (std::size_t e = s + 1; e <= limit; ++e) add(scorer.text(s, e - s, false));
    // Bytes fields where no text field fits (a text of zero-padded bytes
    // reads the same as text).
    if (permitted(Kind::kBytes)) {
      for (std::size_t e = limit + 1; e <= std::min(c.size(), s + kMaxTextWidth); ++e) add(scorer.bytes(s, e - s, false));
    }
    // An empty run: to its end.
    std::size_t zeroEnd = c.size();
    for (std::size_t r = 0; r < c.records(); ++r) zeroEnd = std::min(zeroEnd, c.nextNonzero(r, s));
    if (zeroEnd > s && counted) {
      for (std::size_t e = s + 1; e <= std::min(zeroEnd, s + kMaxTextWidth); ++e) add(scorer.empty(s, e - s));
    } else if (zeroEnd > s) {
      add(scorer.empty(s, zeroEnd - s));
    }
  }
  for (std::size_t e = from + kDescriptor; e <= c.size() && permitted(Kind::kBlob); ++e) {
    for (LaidField& f : scorer.blobsEndingAt(e, false)) add(std::move(f));
  }
  return byStart;
}

bool IsText(const LaidField& f) { return f.kind == Kind::kAlpha; }

// The best layouts of [0, p) and of [p, size) with a number of fields (one
// layer when the count is free), and the field each one continues with.
// Two text fields side by side also pay their joinLog (field_layout.h), so
// the forward pass keeps, beside the best layout of [0, p), the best as a
// text field starting at p sees it, and the backward pass keeps the best
// layouts of [p, size) that start with a text field apart from the others.
class Search {
 public:
  Search(const Columns& c, std::vector<std::vector<LaidField>> candidates, std::optional<std::size_t> count)
      : size_(c.size()), byStart_(std::move(candidates)), count_(count), layers_(count ? *count + 1 : 1) {
    const std::size_t cells = (size_ + 1) * layers_;
    for (auto* v : {&f_, &x_, &n_, &t_}) v->assign(cells, kImpossible);
    for (auto* v : {&fField_, &xField_, &nField_, &tField_}) v->assign(cells, nullptr);
    run();
  }

  double best() const { return f_[at(size_, count_ ? *count_ : 0)]; }

  // The best layout through field g, and the layer before it.
  double through(const LaidField& g, std::size_t* layerBefore = nullptr) const {
    double best = kImpossible;
    for (std::size_t k = 0; k < layers_; ++k) {
      if (count_ && k + 1 > *count_) break;
      const std::size_t rest = count_ ? *count_ - k - 1 : 0;
      const double v = prefix(g, k) + g.score + after(g, rest);
      if (v > best) {
        best = v;
        if (layerBefore) *layerBefore = k;
      }
    }
    return best;
  }

  std::vector<LaidField> path(const LaidField& g, std::size_t layerBefore) const {
    std::vector<LaidField> fields;
    // Back from g's start.
    std::size_t p = g.start, k = layerBefore;
    bool text = IsText(g);
    while (p > 0) {
      const LaidField* f = (text ? xField_ : fField_)[at(p, k)];
      fields.push_back(*f);
      p = f->start;
      text = IsText(*f);
      if (count_) --k;
    }
    std::reverse(fields.begin(), fields.end());
    fields.push_back(g);
    // On from g's end.
    const LaidField* last = &g;
    p = g.end();
    k = count_ ? *count_ - layerBefore - 1 : 0;
    while (p < size_) {
      const double join = IsText(*last) ? last->joinLog : 0;
      const LaidField* f = n_[at(p, k)] >= t_[at(p, k)] + join ? nField_[at(p, k)] : tField_[at(p, k)];
      fields.push_back(*f);
      last = f;
      p = f->end();
      if (count_) --k;
    }
    return fields;
  }

  std::vector<LaidField> bestPath() const {
    std::vector<LaidField> fields;
    std::size_t p = size_, k = count_ ? *count_ : 0;
    bool viaX = false;
    while (p > 0) {
      const LaidField* f = (viaX ? xField_ : fField_)[at(p, k)];
      if (f == nullptr) return {};
      fields.push_back(*f);
      p = f->start;
      viaX = IsText(*f);
      if (count_) --k;
    }
    std::reverse(fields.begin(), fields.end());
    return fields;
  }

  const std::vector<std::vector<LaidField>>& candidates() const { return byStart_; }

 private:
  std::size_t at(std::size_t p, std::size_t k) const { return p * layers_ + k; }
  double prefix(const LaidField& g, std::size_t k) const { return (IsText(g) ? x_ : f_)[at(g.start, k)]; }
  double after(const LaidField& g, std::size_t k) const {
    const double join = IsText(g) ? g.joinLog : 0;
    return std::max(n_[at(g.end(), k)], t_[at(g.end(), k)] + join);
  }

  void run() {
    f_[at(0, 0)] = x_[at(0, 0)] = 0;
    for (std::size_t s = 0; s < size_; ++s) {
      for (std::size_t k = 0; k < layers_; ++k) {
        const std::size_t next = count_ ? k + 1 : 0;
        if (next >= layers_) continue;
        for (const LaidField& f : byStart_[s]) {
          const double in = IsText(f) ? x_[at(s, k)] : f_[at(s, k)];
          if (in == kImpossible) continue;
          const double v = in + f.score;
          const std::size_t e = at(f.end(), next);
          if (v > f_[e]) f_[e] = v, fField_[e] = &f;
          const double seen = v + (IsText(f) ? f.joinLog : 0);
          if (seen > x_[e]) x_[e] = seen, xField_[e] = &f;
        }
      }
    }
    n_[at(size_, 0)] = 0;
    for (std::size_t s = size_; s-- > 0;) {
      for (const LaidField& h : byStart_[s]) {
        for (std::size_t k = 0; k < layers_; ++k) {
          const std::size_t here = count_ ? k + 1 : 0;
          if (here >= layers_) continue;
          const double rest = after(h, k);
          if (rest == kImpossible) continue;
          const double v = h.score + rest;
          const std::size_t c = at(s, here);
          if (IsText(h)) {
            if (v > t_[c]) t_[c] = v, tField_[c] = &h;
          } else if (v > n_[c]) {
            n_[c] = v, nField_[c] = &h;
          }
        }
      }
    }
  }

  std::size_t size_;
  std::vector<std::vector<LaidField>> byStart_;
  std::optional<std::size_t> count_;
  std::size_t layers_;
  std::vector<double> f_, x_, n_, t_;
  std::vector<const LaidField*> fField_, xField_, nField_, tField_;
};

// Two readings of a field's bytes give every value the same.
bool SameValues(const LaidField& a, const LaidField& b) {
  if (a.kind != b.kind || a.start != b.start) return false;
  if (a.kind == Kind::kAlpha) return a.dataEnd == b.dataEnd && a.end() >= a.dataEnd && b.end() >= b.dataEnd;
  return a.width == b.width && a.decimals == b.decimals;
}

bool Overlaps(const LaidField& g, std::size_t from, std::size_t to) { return g.start < to && g.end() > from; }

// The stretch of fields where two layouts of one record differ.
OpenAlternative Difference(const std::vector<LaidField>& best, const std::vector<LaidField>& other,
                           double margin) {
  OpenAlternative open;
  open.margin = margin;
  // Boundaries both layouts share, with the same field before them.
  std::size_t first = 0;
  while (first < best.size() && first < other.size() && SameValues(best[first], other[first]) &&
         best[first].end() == other[first].end())
    ++first;
  std::size_t bl = best.size(), ol = other.size();
  while (bl > first && ol > first && SameValues(best[bl - 1], other[ol - 1]) &&
         best[bl - 1].start == other[ol - 1].start)
    --bl, --ol;
  open.first = first;
  open.last = bl == 0 ? 0 : bl - 1;
  open.best.assign(best.begin() + static_cast<std::ptrdiff_t>(first), best.begin() + static_cast<std::ptrdiff_t>(bl));
  open.other.assign(other.begin() + static_cast<std::ptrdiff_t>(first), other.begin() + static_cast<std::ptrdiff_t>(ol));
  return open;
}

}  // namespace

LaidField ScoreField(const RecordSet& records, Kind kind, std::size_t start, std::size_t width,
                     unsigned decimals, BlobFile* blobs, bool allowEmpty) {
  const Columns columns(records);
  Scorer scorer(columns, blobs);
  switch (kind) {
    case Kind::kAlpha: return scorer.text(start, width, allowEmpty);
    case Kind::kBytes: return scorer.bytes(start, width, allowEmpty);
    case Kind::kEmpty: return scorer.empty(start, width);
    case Kind::kBlob: {
      auto found = scorer.blobsEndingAt(start + width, allowEmpty, width);
      if (!found.empty()) return found.front();
      LaidField f;
      f.kind = kind;
      f.start = start;
      f.width = width;
      f.score = kImpossible;
      return f;
    }
    default: return scorer.fixed(kind, start, allowEmpty, decimals);
  }
}

Layout FindLayout(const RecordSet& records, const LayoutQuestion& question, BlobFile* blobs) {
  Layout layout;
  if (records.count() == 0 || records.recordSize == 0) return layout;
  const Columns columns(records);
  Scorer scorer(columns, blobs);

  // The given fields first: they must fit the values.
  std::vector<LaidField> given;
  std::size_t at = 0;
  for (const GivenField& g : question.given) {
    LaidField f;
    if (at + g.width > records.recordSize) {
      layout.givenMismatch = "the known fields are wider than the record";
      return layout;
    }
    switch (g.kind) {
      case Kind::kAlpha: f = scorer.text(at, g.width, true); break;
      case Kind::kBytes: f = scorer.bytes(at, g.width, true); break;
      case Kind::kEmpty: f = scorer.empty(at, g.width); break;
      case Kind::kBlob: {
        auto found = scorer.blobsEndingAt(at + g.width, true, g.width);
        f.kind = g.kind;
        f.start = at;
        f.width = g.width;
        f.score = kImpossible;
        if (!found.empty()) f = found.front();
        break;
      }
      default: f = scorer.fixed(g.kind, at, true, g.decimals);
    }
    if (f.score == kImpossible) {
      layout.givenMismatch = "known field " + std::to_string(given.size() + 1) + " does not fit the values";
      return layout;
    }
    f.given = true;
    f.score = 0;
    given.push_back(f);
    at += g.width;
  }
  std::optional<std::size_t> count = question.fieldCount;
  if (count) {
    if (*count < given.size()) return layout;
    *count -= given.size();
  }
  if (at == records.recordSize) {
    if (count && *count != 0) return layout;
    layout.found = true;
    layout.fields = given;
    return layout;
  }

  // The rest, by the values: the candidates from `at` on, weighed over
  // [at, size) as if the record started there.
  auto byStart = Candidates(scorer, columns, at, count.has_value(), question.allowed);
  if (at > 0) {
    // A zero-score bridge over the given fields keeps positions as they are.
    LaidField bridge;
    bridge.kind = Kind::kEmpty;
    bridge.start = 0;
    bridge.width = at;
    bridge.given = true;
    byStart[0].assign(1, bridge);
    if (count) ++*count;
  }
  Search search(columns, std::move(byStart), count);
  if (search.best() == kImpossible) return layout;
  std::vector<LaidField> best = search.bestPath();
  if (at > 0 && !best.empty()) best.erase(best.begin());
  layout.found = true;
  layout.score = search.best();

  // For each field read from the values: the best layout reading it otherwise.
  std::vector<double> rival(best.size(), kImpossible);
  std::vector<const LaidField*> rivalField(best.size(), nullptr);
  std::vector<std::size_t> fieldAt(records.recordSize, 0);
  for (std::size_t i = 0; i < best.size(); ++i) {
    for (std::size_t p = best[i].start; p < best[i].end(); ++p) fieldAt[p] = i;
  }
  for (const auto& list : search.candidates()) {
    for (const LaidField& g : list) {
      if (g.given || g.kind == Kind::kEmpty) continue;
      double score = kImpossible;
      for (std::size_t i = fieldAt[g.start]; i <= fieldAt[g.end() - 1]; ++i) {
        const LaidField& f = best[i];
        if (f.kind == Kind::kEmpty || !Overlaps(g, f.start, f.dataEnd) || SameValues(f, g)) continue;
        if (score == kImpossible) score = search.through(g);
        if (score > rival[i]) {
          rival[i] = score;
          rivalField[i] = &g;
        }
      }
    }
  }
  for (std::size_t i = 0; i < best.size(); ++i) {
    if (rivalField[i] == nullptr || layout.score - rival[i] >= kDecisiveMargin) continue;
    std::size_t layer = 0;
    search.through(*rivalField[i], &layer);
    std::vector<LaidField> other = search.path(*rivalField[i], layer);
    if (at > 0 && !other.empty()) other.erase(other.begin());
    OpenAlternative open = Difference(best, other, layout.score - rival[i]);
    const bool known = std::any_of(layout.open.begin(), layout.open.end(), [&](const OpenAlternative& o) {
      return o.first == open.first && o.last == open.last;
    });
    if (!known) layout.open.push_back(std::move(open));
  }
  layout.fields = given;
  for (std::size_t i = 0; i < best.size(); ++i) layout.fields.push_back(best[i]);
  for (OpenAlternative& o : layout.open) {
    o.first += given.size();
    o.last += given.size();
  }
  return layout;
}

}  // namespace goodsfix::structure
