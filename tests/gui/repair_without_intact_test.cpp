// The window with the intact table's field left empty repairs without an
// intact table: the real repair behind Button1 and the real inference on a
// table whose first 300 bytes are gone; then, with a stand-in inference (the
// one the repair takes for the damaged file), the message for each outcome:
// in the information dialog, and a structure the inference leaves open
// refused in the error box with nothing written.
#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/message_boxes.h"
#include "app/qt/unit1.h"
#include "tables/format/header.h"
#include "tables/format/structure.h"
#include "tables/repair.h"
#include "tests/gui/gui_support.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/inferable_table.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::app {
namespace {

using goodsfix::testing::Control;
using goodsfix::testing::TempDir;

// Clicks the form's Button1 with the intact table's field empty, then checks the recorded boxes
// and the files in a temporary folder. SetUp writes a damaged Goods.db and fills in the form's
// three file fields. A test either leaves the real inference in place or calls infer() before the
// click to fix its outcome. The inference and the box hook are set outside the form and refer to
// the fixture, so TearDown clears both while it is still alive.
class RepairWithoutIntactTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before the form is made, so a box raised during its construction is recorded too.
    SetMessageBoxHook([this](const ShownBox& box) { boxes.push_back(box); });
    form = std::make_unique<TForm1>(dir.file("goodsfix.INI"));
    table = goodsfix::testing::PatternTable(300);
    std::string bytes = table.bytes();
    // Only this copy loses its first 2048 bytes. The table member stays whole, and infer() and the
    // comparison of the result draw on it.
    std::fill(bytes.begin(), bytes.begin() + 0x800, '\0');
    goodsfix::testing::WriteFileBytes(dir.file("Goods.db"), bytes);
    Control<TFilenameEdit>(form.get(), "FilenameEdit1")->setFileName(dir.file("Goods.db"));
    // The empty name is what makes the repair work out the structure from the damaged file.
    Control<TFilenameEdit>(form.get(), "FilenameEdit4")->setFileName("");
    Control<TFilenameEdit>(form.get(), "FilenameEdit5")->setFileName(dir.file("GoodsRes.db"));
  }
  void TearDown() override {
    SetStructureInference(nullptr);
    SetMessageBoxHook(nullptr);
    form.reset();
  }

  // With settled true the inference answers with the structure of the undamaged table; with false
  // it only names what it could not decide. The path it is given is ignored, so the damaged file's
  // content has no influence.
  void infer(bool settled) {
    SetStructureInference([this, settled](const std::string&) {
      structure::Inference found;
      if (!settled) {
        found.undetermined = {"поля 1–2: одно текстовое поле из 24 символов или два по 12"};
        return found;
      }
      // Held in a local so that data() and size() describe one string that lives through the
      // parse.
      const std::string header = table.header();
      found.structure = format::StructureOf(format::ParseTableHeader(
          format::Bytes(reinterpret_cast<const std::uint8_t*>(header.data()), header.size())));
      found.headerSize = header.size();
      // Leads to the words about recovered field names in the expected message.
      found.namesRecovered = true;
      return found;
    });
  }

  // Declared before the form and so destroyed after it: the folder outlives the form that was
  // given files in it.
  TempDir dir;
  goodsfix::testing::TableFixture table;
  std::unique_ptr<TForm1> form;
  std::vector<ShownBox> boxes;
};

TEST_F(RepairWithoutIntactTest, TheRealInferenceRebuildsTheStructureOfADamagedTable) {
  const goodsfix::testing::TableFixture intact = goodsfix::testing::InferableTable();
  // Replaces the file SetUp wrote, under the same name, so the form's fields still fit. infer() is
  // not called here.
  goodsfix::testing::WriteFileBytes(dir.file("Goods.db"), goodsfix::testing::InferableTableDamaged());
  Control<QPushButton>(form.get(), "Button1")->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, ShownBox::Kind::kInformation) << boxes[0].text.toStdString();
  EXPECT_EQ(boxes[0].text.toStdString().rfind("Восстановление завершено! Создан файл:\r\n" + dir.file("GoodsRes.db") +
                                                  "\r\nСтруктура таблицы восстановлена по поврежденному файлу: "
                                                  "полей\u00A0—\u00A03, имена полей восстановлены.",
                                              0),
            0u)
      << boxes[0].text.toStdString();
  const std::string result = goodsfix::testing::ReadFileBytes(dir.file("GoodsRes.db"));
  const std::string original = intact.bytes();
  // With the total sizes equal, everything behind the header must match byte for byte; the rebuilt
  // header itself is not compared.
  ASSERT_EQ(result.size(), original.size());
  EXPECT_EQ(result.substr(intact.header().size()), original.substr(intact.header().size()));
}

TEST_F(RepairWithoutIntactTest, EmptyIntactFieldRebuildsTheStructureAndSaysSo) {
  infer(true);
  Control<QPushButton>(form.get(), "Button1")->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, ShownBox::Kind::kInformation);
  EXPECT_FALSE(boxes[0].warning);
  // The whole message is compared here, so a change to any of its lines or line ends shows up.
  EXPECT_EQ(boxes[0].text.toStdString(),
            "Восстановление завершено! Создан файл:\r\n" + dir.file("GoodsRes.db") +
                "\r\nСтруктура таблицы восстановлена по поврежденному файлу: полей\u00A0—\u00A02, имена полей восстановлены.\r\n"
                "Поместите восстановленный\r\nфайл в рабочий каталог под именем Goods.db!\r\n"
                "Удалите из этого каталога старые файлы Goods.px и Goods.val\r\n"
                "Они будут созданы автоматически при следующем запуске Тарвел");
  // Compares from the end of the zeroed stretch, 0x800: what the damage left alone must come
  // through unchanged.
  EXPECT_EQ(goodsfix::testing::ReadFileBytes(dir.file("GoodsRes.db")).substr(0x800), table.bytes().substr(0x800));
}

TEST_F(RepairWithoutIntactTest, AStructureLeftOpenIsRefusedInTheErrorBox) {
  infer(false);
  // Taken after SetUp has written the damaged table and before the click, so any file the refused
  // repair left behind would show.
  const auto before = goodsfix::testing::FolderListing(dir.path());
  Control<QPushButton>(form.get(), "Button1")->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, ShownBox::Kind::kError);
  // The middle line is the undetermined entry from infer(false), passed on word for word.
  EXPECT_EQ(boxes[0].text.toStdString(),
            "ОШИБКА! Структуру таблицы не удалось определить по поврежденному файлу. Не определено:\r\n"
            "поля 1–2: одно текстовое поле из 24 символов или два по 12\r\n"
            "Укажите неповрежденную таблицу той же структуры!");
  EXPECT_EQ(goodsfix::testing::FolderListing(dir.path()), before);
}

}  // namespace
}  // namespace goodsfix::app
