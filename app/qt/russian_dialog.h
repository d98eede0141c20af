// What Qt's own file dialog lacks in Russian: a few words its Russian
// translation does not cover ("Folder", "Drive"), and file sizes, which Qt
// writes with the system locale's units ("972 bytes", "680.00 KiB").
#pragma once

class QCoreApplication;
class QFileDialog;

namespace goodsfix::app {

// Installs the missing words in front of Qt's own Russian texts.
void InstallMissingRussianTexts(QCoreApplication& app);

// The dialog in its detailed view, sizes written in Russian ("972 байт",
// "680,0 кБ"), every column but the name as wide as its contents.
void ShowFullRussianColumns(QFileDialog& dialog);

}  // namespace goodsfix::app
