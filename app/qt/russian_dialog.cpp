/*
 * Fills the gaps in a Russian file dialog at two levels. A translator answers a short table of
 * texts and leaves the rest to the translators installed before it. A proxy model rewrites the
 * display text of the size, type and date columns on top of the dialog's file model. File types
 * other than folders follow the default locale, so InstallMissingRussianTexts() has to run before
 * the columns are shown.
 */
#include "app/qt/russian_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QTranslator>
#include <QTreeView>
#include <algorithm>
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
  // The disambiguation text and the plural number are ignored: context and source alone pick the
  // entry.
  QString translate(const char* context, const char* source, const char*, int) const override {
    for (const Missing& m : kMissing) {
      if (std::strcmp(context, m.context) == 0 && std::strcmp(source, m.source) == 0)
        return QString::fromUtf8(m.russian);
    }
    // A null string tells Qt that there is no entry here, so it asks the next translator; an empty
    // but non-null one would count as a translation.
    return {};
  }
  // The base class judges by loaded translation data, and none is loaded here, so it would report
  // this translator as empty.
  bool isEmpty() const override { return false; }
};

// Size, type and date in Russian; the name as the file model says.
class RussianColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Names, roles such as icons and alignment, and a source that is not a file system model pass
    // through unchanged.
    if (!files || index.column() == 0 || role != Qt::DisplayRole)
      return QIdentityProxyModel::data(index, role);
    // The file model understands only its own indexes, so the proxy's index is mapped before any
    // question to it.
    const QModelIndex source = mapToSource(index);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    switch (index.column()) {
      case 1: return files->isDir(source) ? QString() : SizeText(russian, files->size(source));
      case 2:
        return files->isDir(source) ? QString::fromUtf8("Папка")
                                    : QMimeDatabase().mimeTypeForFile(files->fileInfo(source)).comment();
      case 3: return russian.toString(files->lastModified(source), QLocale::ShortFormat);
      default: return QIdentityProxyModel::data(index, role);
    }
  }

 private:
  static QString SizeText(const QLocale& russian, qint64 bytes) {
    // Below 1024 the exact count is shown, as in "972 байт". From there on units of 1024 with one
    // decimal are used: 696320 bytes are 680 * 1024 and give "680,0 кБ".
    if (bytes < 1024) return russian.toString(bytes) + QString::fromUtf8(" байт");
    return russian.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
  }
};

}  // namespace

void InstallMissingRussianTexts(QCoreApplication& app) {
  // Qt describes file types in the default locale's language.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  // Asked before the translators installed earlier.
  QCoreApplication::installTranslator(new MissingRussianTexts(&app));
}

void ShowFullRussianColumns(QFileDialog& dialog) {
  // Qt puts the dialog's own file system model under this proxy, which is what the cast in data()
  // relies on.
  dialog.setProxyModel(new RussianColumns(&dialog));
  dialog.setViewMode(QFileDialog::Detail);
  auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  // A native dialog has no such Qt view, and then there are no columns to size.
  if (!tree) return;
  QHeaderView* header = tree->header();
  // A stretched last section would ignore the resize mode set next and take up the leftover width
  // instead.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Room for the columns: as wide as they ask, within the screen.
  if (const QScreen* screen = dialog.screen()) {
    // Adds 40 average characters to the width hint, then caps the result at nine tenths of the
    // work area: at most 900 on one 1000 pixels wide.
    const int wanted = dialog.sizeHint().width() + dialog.fontMetrics().averageCharWidth() * 40;
    dialog.resize(std::min(wanted, screen->availableGeometry().width() * 9 / 10),
                  dialog.sizeHint().height());
  }
}

}  // namespace goodsfix::app
