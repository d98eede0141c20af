#include "app/rules/placement.h"

#include <algorithm>
#include <cstdint>

namespace goodsfix::app {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = (c > 0 ? c : -c) / 2;
  return static_cast<int>((product + (product >= 0 ? half : -half)) / c);
}

int ScaledFontSize(int designSize, int pixelsPerInch) {
  return MulDiv(designSize, pixelsPerInch, kDesignPixelsPerInch);
}

Scale LayoutScale(int pixelsPerInch, int textHeight) {
  if (pixelsPerInch == kDesignPixelsPerInch || textHeight == kDesignTextHeight || textHeight <= 0)
    return {};
  return {textHeight, kDesignTextHeight};
}

int CentredOrigin(int screenExtent, int windowExtent) {
  return std::max(0, (screenExtent - windowExtent) / 2);
}

}  // namespace goodsfix::app
