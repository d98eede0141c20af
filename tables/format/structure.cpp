#include "tables/format/structure.h"

namespace goodsfix::format {

std::size_t TableStructure::recordSize() const {
  std::size_t total = 0;
  for (const FieldSpec& field : fields) {
    const std::size_t width = FieldWidth(field.type, field.size);
    if (width == 0) return 0;
    total += width;
  }
  return total;
}

TableStructure StructureOf(const TableHeader& header) {
  TableStructure s;
  s.version = header.fileVersionID;
  s.blockKb = header.maxTableSize;
  s.keyFields = header.keyed() && header.primaryKeyFields > 0
                    ? static_cast<std::uint16_t>(header.primaryKeyFields)
                    : 0;
  s.fields.reserve(header.fields.size());
  for (const Field& field : header.fields) s.fields.push_back({field.name, field.type, field.size});
  s.sortOrder = header.sortOrder;
  s.sortOrderID = header.sortOrderID;
  s.codePage = header.dosCodePage;
  s.tableName = header.tableName;
  return s;
}

}  // namespace goodsfix::format
