// pxlib, an independent reader, on one table file: opened on construction,
// its errors collected instead of printed.
#pragma once

#include <string>
#include <vector>

extern "C" {
#include <paradox.h>
}

namespace goodsfix::testing {

// Wraps one pxlib document for its whole life: the constructor creates it and tries to open the
// file, and the destructor closes it if that worked and frees it. A failed open does not throw, so
// callers check opened() before using doc() or records(). Messages pxlib reports go into errors().
class PxlibFile {
 public:
  using Record = std::vector<std::uint8_t>;

  explicit PxlibFile(const std::string& path)
      : doc_(PX_new3(RecordError, nullptr, nullptr, nullptr, &errors_)) {
    opened_ = PX_open_file(doc_, path.c_str()) == 0;
  }
  ~PxlibFile() {
    if (opened_) PX_close(doc_);
    PX_delete(doc_);
  }
  // A copy would close and free the same document twice.
  PxlibFile(const PxlibFile&) = delete;
  PxlibFile& operator=(const PxlibFile&) = delete;

  bool opened() const { return opened_; }
  pxdoc_t* doc() { return doc_; }
  const std::vector<std::string>& errors() const { return errors_; }

  // Every record pxlib reads, raw.
  std::vector<Record> records() {
    std::vector<Record> out;
    const int n = PX_get_num_records(doc_);
    Record buffer(static_cast<std::size_t>(doc_->px_head->px_recordsize));
    for (int i = 0; i < n; ++i) {
      // Stops at the first record pxlib cannot give, so the result may be shorter than n.
      if (PX_get_record(doc_, i, reinterpret_cast<char*>(buffer.data())) == nullptr) break;
      out.push_back(buffer);
    }
    return out;
  }

 private:
  // Static, to fit pxlib's C callback; data is the address of errors_ given to PX_new3.
  static void RecordError(pxdoc_t*, int, const char* message, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(message);
  }

  // Must stay above doc_: members are initialised in this order, and PX_new3 is handed this list's
  // address.
  std::vector<std::string> errors_;
  pxdoc_t* doc_;
  bool opened_ = false;
};

}  // namespace goodsfix::testing
