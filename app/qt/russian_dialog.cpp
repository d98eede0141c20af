#include "app/qt/russian_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTranslator>
#include <QTreeView>
#include <cstring>

namespace goodsfix::app {

namespace {

struct Missing {
  const char* context;
  const char* source;
  const char* russian;
};

const Missing kMissing[] = {
    {"QAbstractFileIconProvider", "Folder", "Папка"},
    {"QAbstractFileIconProvider", "Drive", "Диск"},
    {"QAbstractFileIconProvider", "File", "Файл"},
    {"QAbstractFileIconProvider", "%1 File", "Файл %1"},
    {"QShortcut", "Control", "Ctrl"},
};

class MissingRussianTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* source, const char*, int) const override {
    for (const Missing& m : kMissing) {
      if (std::strcmp(context, m.context) == 0 && std::strcmp(source, m.source) == 0)
        return QString::fromUtf8(m.russian);
    }
    return {};
  }
  bool isEmpty() const override { return false; }
};

// The size column in Russian; everything else as the file model says.
class RussianSizes : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files || index.column() != 1 || role != Qt::DisplayRole)
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (files->isDir(source)) return QString();
    const qint64 bytes = files->size(source);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    if (bytes < 1024) return russian.toString(bytes) + QString::fromUtf8(" байт");
    return russian.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
  }
};

}  // namespace

void InstallMissingRussianTexts(QCoreApplication& app) {
  // Asked before the translators installed earlier.
  QCoreApplication::installTranslator(new MissingRussianTexts(&app));
}

void ShowFullRussianColumns(QFileDialog& dialog) {
  dialog.setProxyModel(new RussianSizes(&dialog));
  dialog.setViewMode(QFileDialog::Detail);
  auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!tree) return;
  QHeaderView* header = tree->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); ++column)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

}  // namespace goodsfix::app
