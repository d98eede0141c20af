/*
 * Turns verdicts on tables into output, as plain lines or as one JSON document, and counts them by
 * status. add() raises the counter for the verdict's status and then passes the verdict to the
 * format's own write(), so both formats share the same counters and the exit status follows from
 * them. finish() belongs after the last add(): the JSON document is opened by its constructor and
 * stays incomplete until finish() closes the list and appends the totals.
 */
#include "cli/check_report.h"

#include <cstdio>
#include <string>

#include "platform/code_page_decoder.h"

namespace goodsfix::cli {

namespace {

// "ok          PATH", or "damaged     PATH: reason; reason".
class TextReport : public CheckReport {
 public:
  explicit TextReport(std::ostream& out) : out_(out) {}

 private:
  void write(const TableVerdict& check) override {
    std::string status = StatusName(check.status);
    // resize() pads or cuts to exactly 11 characters, so the paths start in one column: "ok" gets
    // nine spaces, "unreadable" one.
    status.resize(11, ' ');
    out_ << status << check.path;
    for (std::size_t i = 0; i < check.reasons.size(); ++i) out_ << (i == 0 ? ": " : "; ") << check.reasons[i];
    out_ << std::endl;
  }
  void writeEnd() override {}

  std::ostream& out_;
};

// {"tables": [{"path": ..., "status": ..., "reasons": [...]}, ...],
//  "ok": n, "damaged": n, "unreadable": n}, in UTF-8.
class JsonReport : public CheckReport {
 public:
  explicit JsonReport(std::ostream& out) : out_(out), decoder_(platform::SystemCodePage()) {
    out_ << "{\"tables\": [";
  }

 private:
  void write(const TableVerdict& check) override {
    // add() has counted this verdict already, so tables() is 1 for the first element and the
    // separating comma starts with the second.
    out_ << (tables() > 1 ? ",\n  " : "\n  ") << "{\"path\": " << quoted(check.path)
         << ", \"status\": \"" << StatusName(check.status) << "\", \"reasons\": [";
    for (std::size_t i = 0; i < check.reasons.size(); ++i) out_ << (i ? ", " : "") << quoted(check.reasons[i]);
    out_ << "]}" << std::flush;
  }
  void writeEnd() override {
    out_ << (tables() ? "\n" : "") << "], \"ok\": " << ok_ << ", \"damaged\": " << damaged_
         << ", \"unreadable\": " << unreadable_ << "}\n";
  }

  // Paths and texts are in the system's code page; JSON is UTF-8.
  std::string quoted(const std::string& text) {
    utf8_.clear();
    decoder_.appendUtf8(utf8_, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::string q = "\"";
    for (char c : utf8_) {
      // As a signed char, a UTF-8 byte of 0x80 or above would be negative and pass for a control
      // character below.
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        q += '\\';
        q += c;
      } else if (u < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X", u);
        q += escape;
      } else {
        q += c;
      }
    }
    return q + '"';
  }

  std::ostream& out_;
  platform::CodePageDecoder decoder_;
  std::string utf8_;
};

}  // namespace

void CheckReport::add(const TableVerdict& check) {
  switch (check.status) {
    case TableVerdict::Status::kOk: ++ok_; break;
    case TableVerdict::Status::kDamaged: ++damaged_; break;
    case TableVerdict::Status::kUnreadable: ++unreadable_; break;
  }
  write(check);
}

void CheckReport::finish() { writeEnd(); }

int CheckReport::exitStatus() const { return damaged_ + unreadable_ == 0 ? 0 : 1; }

std::unique_ptr<CheckReport> CheckReport::Text(std::ostream& out) { return std::make_unique<TextReport>(out); }
std::unique_ptr<CheckReport> CheckReport::Json(std::ostream& out) { return std::make_unique<JsonReport>(out); }

}  // namespace goodsfix::cli
