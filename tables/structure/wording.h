// The inference's findings in words a technician understands (Russian):
// what stays undetermined, what may differ, which choices change no value.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tables/format/field_type.h"
#include "tables/structure/field_layout.h"

namespace goodsfix::structure {

// "поле 5", "поля 5–6" (1-based numbers).
std::string FieldNumbers(std::size_t first, std::size_t last);
// A field as read: "текст (20 символов)", "целое число", "дата", ...
std::string KindWords(const LaidField& field);
// Fields as read: "одно поле: текст (20 символов)", "2 поля: текст (10
// символов), текст (10 символов)".
std::string FieldsWords(const std::vector<LaidField>& fields);
// "поля 5–6: одно поле: текст (20 символов), или 2 поля: ..." ; index is
// the 0-based position of the alternative's first field in the layout.
std::string AlternativeWords(const OpenAlternative& open);
std::string EmptyRunWords(const LaidField& run);
// Two text fields whose boundary no zero byte shows; index: the first's
// 0-based position.
std::string HiddenBoundaryWords(std::size_t index, const LaidField& first, const LaidField& second);
std::string PaddingDoubtWords(std::size_t index, const LaidField& field);
std::string TypeName(format::FieldType type);
std::string ByteCount(std::size_t n);

}  // namespace goodsfix::structure
