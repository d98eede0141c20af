// Builds the new files of a table family for a statement that changes the
// table, and puts them in place at the end.
//
// The new .DB is built in a replacement file beside the target: the target's
// header bytes (every byte kept; only the counters of a packed table are
// rewritten at the end), then the records packed into blocks 1..n in the
// order they are added, zero tails. Blob values of added records are copied
// into a replacement of the .MB (a copy of the existing one, or a fresh one
// when there is none and the table has blob fields). A .PX beside a keyed
// table is rebuilt from the first keys of the new blocks; one that cannot be
// rebuilt (its header does not fit the table) is removed, and so is every
// secondary index, which this engine cannot rebuild.
//
// commit() puts the files in place so that the family is valid at every
// moment: a new .MB that only adds blocks to the old one goes first (the
// old .DB stays valid beside it); an emptied .MB goes after the .DB (the old
// .DB's records point into the old .MB); the .PX goes last: a stop before it
// leaves an index the engine reports as out of date, which is rebuilt by
// running the statement again. Once the .DB is in place the statement has
// happened: what is left to do (removing out-of-date indexes, flushing the
// folder) cannot fail it any more; a failure there becomes a note. Without
// commit() nothing of the target's family changes.
//
// Memory: one data block, the write buffers, one blob value, and one index
// entry per data block for the .PX.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tables/engine/replacement_file.h"
#include "tables/engine/table_reader.h"
#include "tables/engine/write_target.h"
#include "tables/format/block_packer.h"
#include "tables/format/mb_writer.h"
#include "tables/format/px_builder.h"

namespace goodsfix::engine {

class TableBuilder {
 public:
  // Starts an empty table with target's header. Throws SystemError.
  explicit TableBuilder(WriteTarget& target);
  ~TableBuilder();

  // Appends a record of the target itself (its blobs are already in the
  // target's .MB and stay where they are).
  void addOwn(format::Bytes record);
  // Appends a record read by source; blob values stored in the source's .MB
  // are copied. A value that cannot be read is counted: a memo keeps the
  // text of its leader, any other blob becomes empty.
  void addFrom(format::Bytes record, TableReader& source);
  // Replaces the .MB, if there is one, by its header block alone: no record
  // points into it any more.
  void emptyBlobFile();
  // Forgets every record added so far.
  void restart();

  std::uint64_t records() const { return packer_->records(); }
  std::uint64_t blobsUnreadable() const { return blobsUnreadable_; }

  // Finishes the files and puts them in place. Returns notes on the
  // companion files (rebuilt, created, removed).
  std::vector<std::string> commit();

 private:
  void onBlock(const format::PackedBlock& block);
  void copyBlob(std::vector<std::uint8_t>& record, std::size_t field, TableReader& source);
  void noteAutoInc(format::Bytes record);
  format::MbWriter& blobWriter();
  void openBlobFile();
  void resetBlobWriter();
  void buildIndex(std::vector<std::string>* notes);
  void finishFiles(std::vector<std::string>* notes);
  void installFiles(std::vector<std::string>* notes);
  void removeOutOfDate(std::vector<std::string>* notes);

  WriteTarget& target_;
  std::size_t keySize_ = 0;
  std::vector<std::size_t> blobFields_;     // indexes of M B F O G fields
  std::vector<std::size_t> autoIncFields_;  // indexes of + fields
  ReplacementFile db_;
  std::unique_ptr<format::BlockPacker> packer_;
  std::vector<format::IndexEntry> leaves_;
  std::optional<std::int64_t> maxAutoInc_;
  std::uint64_t blobsUnreadable_ = 0;
  std::vector<std::uint8_t> scratch_;

  std::string blobPath_;
  std::unique_ptr<ReplacementFile> mb_;
  std::unique_ptr<format::MbWriter> mbWriter_;
  bool mbShrinks_ = false;  // the new .MB drops the old one's values
  std::uint64_t mbStart_ = 0;
  std::uint16_t mbModification_ = 1;
  std::unique_ptr<ReplacementFile> px_;
};

}  // namespace goodsfix::engine
