// What Qt's own file dialog lacks in Russian: a few words its Russian
// translation does not cover ("Folder", "Drive"), and the size, type and
// date columns, which Qt writes in the system locale's language ("972
// bytes", "TSV document", "15 Dec 2026").
#pragma once

class QCoreApplication;
class QFileDialog;

namespace goodsfix::app {

// Installs the missing words in front of Qt's own Russian texts, and makes
// Russian the default locale (file types are described in its language).
void InstallMissingRussianTexts(QCoreApplication& app);

// The dialog in its detailed view, wide enough for its columns, each as wide
// as its contents; sizes ("972 байт", "680,0 кБ"), types and dates in
// Russian.
void ShowFullRussianColumns(QFileDialog& dialog);

}  // namespace goodsfix::app
