// Placeholder entry until the window lands.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label("goodsfix");
  label.show();
  return app.exec();
}
