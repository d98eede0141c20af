#include "tables/structure/infer.h"

namespace goodsfix::structure {

Inference InferStructure(const std::string& /*path*/) {
  Inference inference;
  inference.undetermined.push_back("структура таблицы не определена");
  return inference;
}

}  // namespace goodsfix::structure
