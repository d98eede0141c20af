// Text in a table's code page decoded to UTF-8 by the system's converter,
// the same on Linux and on Windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_page_decoder.h"

namespace goodsfix::platform {
namespace {

std::string Decode(int codePage, const std::vector<std::uint8_t>& bytes) {
  CodePageDecoder decoder(codePage);
  // The marker stands in for text already in the string: appendUtf8 must add after it, so a
  // decoder that overwrote its output would fail each case, even the one with no bytes.
  std::string out = "<";
  decoder.appendUtf8(out, bytes.data(), bytes.size());
  return out;
}

TEST(CodePageDecoderTest, DecodesTheCodePagesOfRealTables) {
  // Bytes and characters need not match one to one: in 936 the pair D6 D0 gives one character, E4
  // B8 AD in UTF-8, and 41 stays a single A.
  struct Case {
    int codePage;
    std::vector<std::uint8_t> bytes;
    const char* utf8;
  } cases[] = {
      {1251, {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}, "<\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {866, {0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2}, "<\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {437, {0x82, 0x74, 0xE9, 0x20, 0xB0, 0xE1}, "<\xC3\xA9t\xCE\x98 \xE2\x96\x91\xC3\x9F"},
      {850, {0x90, 0xA4}, "<\xC3\x89\xC3\xB1"},
      {1252, {0x80, 0xE4}, "<\xE2\x82\xAC\xC3\xA4"},
      {1250, {0x8A, 0xE8}, "<\xC5\xA0\xC4\x8D"},
      {936, {0xD6, 0xD0, 0x41}, "<\xE4\xB8\xAD" "A"},
      {1251, {'a', 'b', 0x09, 'c'}, "<ab\tc"},
      {1251, {}, "<"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.codePage, c.bytes), c.utf8) << c.codePage;
}

TEST(CodePageDecoderTest, BytesTheCodePageLeavesUndefinedBecomeReplacementCharacters) {
  // The literal is split because b is a hex digit and would otherwise be read into the \xBD
  // escape.
  EXPECT_EQ(Decode(1251, {'a', 0x98, 'b'}), "<a\xEF\xBF\xBD" "b");
  // Two undefined bytes in a row give two replacement characters, not one, and the valid E4 after
  // them still decodes.
  EXPECT_EQ(Decode(1252, {0x81, 0x8D, 0xE4}), "<\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xA4");
}

TEST(CodePageDecoderTest, CodePagesTheSystemCannotDecodeAreRefused) {
  EXPECT_TRUE(CodePageDecoder::Supported(866));
  // Windows takes 0 and 1 as its current ANSI and OEM code pages, whose meaning varies between
  // machines.
  for (int codePage : {0, -1, 1, 65535}) {
    EXPECT_FALSE(CodePageDecoder::Supported(codePage)) << codePage;
    EXPECT_THROW(CodePageDecoder decoder(codePage), std::runtime_error) << codePage;
  }
}

}  // namespace
}  // namespace goodsfix::platform
