/*
 * Builds the main window and ties its controls to the rules and the table operations. The
 * constructor's order matters: controls are created and named, the layout finds them by those
 * names, the handlers are connected and the timer started, and then the settings storage is given
 * access to the path fields. The storage restores at the first showing, saves on closing and is
 * called once more at destruction. Clicks and ticks go through RunGuarded(). The blinker's state
 * is split between the global BlinkCount and the colour of Label4.
 */
#include "app/qt/unit1.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "app/qt/form_storage.h"
#include "app/qt/frame_margins.h"
#include "app/qt/message_boxes.h"
#include "app/rules/blinker.h"
#include "app/rules/completion_icon.h"
#include "app/rules/layout.h"
#include "app/rules/placement.h"
#include "app/qt/screen_metrics.h"
#include "app/qt/system_text.h"
#include "app/qt/window_font.h"
#include "tables/repair.h"
#include "tables/table_open_check.h"

namespace goodsfix::app {

// One count for the whole process, not one per window; NextBlinkStep() advances it through a
// reference.
int BlinkCount = 0;

namespace {

// The warning colours, from the system's blue-green-red encoding.
QColor FromBgr(unsigned bgr) {
  // The lowest byte is red and the third is blue, so 0x0000FF would be pure red and 0xFF0000 pure
  // blue.
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}
const QColor kRed = FromBgr(kRedBgr);
const QColor kWhite = FromBgr(kWhiteBgr);

// The text height of a font in the layout's terms: the design font's own
// height counts as 16, so a substitute font scales like the original.
int TextHeight(const QFont& font) {
  const int design = QFontMetrics(WindowFont(kWindowFontHeight)).height();
  // If the design font measures 15 pixels and the given font 30, the result is 30 * 16 / 15 = 32,
  // twice the design height.
  return MulDiv(QFontMetrics(font).height(), kDesignTextHeight, design);
}

void SetTextColour(QWidget* widget, const QColor& colour) {
  // Works on a copy of the palette, so the widget's other colours stay as they are.
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget->setPalette(palette);
}

}  // namespace

TForm1::TForm1(const std::string& iniFileName, RepairFunction repair, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      repair_(std::move(repair)) {
  setObjectName("Form1");
  setWindowTitle(FromUtf8(kCaption));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  createControls();
  applyLayout();
  connectHandlers();
  auto path = [](TFilenameEdit* edit, const char* name) {
    // The storage reads and writes a field through this pair of functions. They hold a bare
    // pointer, which stays valid because the field is a child of the window that owns the storage.
    return TFormStorage::StoredPath{name, [edit] { return edit->fileName(); },
                                    [edit](const std::string& v) { edit->setFileName(v); }};
  };
  FormStorage1 = std::make_unique<TFormStorage>(
      this, iniFileName,
      std::vector<TFormStorage::StoredPath>{path(FilenameEdit1, "FilenameEdit1"),
                                            path(FilenameEdit4, "FilenameEdit4"),
                                            path(FilenameEdit5, "FilenameEdit5")});
  Button1->setFocus(Qt::OtherFocusReason);
}

TForm1::~TForm1() {
  try {
    // The path fields still exist here: child widgets are deleted by the QWidget base destructor,
    // after this body and after the members. An exception leaving a destructor would end the
    // program, hence the catch-all.
    FormStorage1->saveAtDestruction();
  } catch (...) {
    // The window is going away: there is nothing left to show the error in.
  }
}

void TForm1::createControls() {
  auto label = [this] {
    auto* l = new QLabel(this);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
  };
  Label1 = label(), Label2 = label(), Label3 = label(), Label4 = label(), Label5 = label();
  Label6 = label(), Label7 = label(), Label8 = label(), Label9 = label();
  FilenameEdit1 = new TFilenameEdit(this);
  FilenameEdit4 = new TFilenameEdit(this);
  FilenameEdit5 = new TFilenameEdit(this);
  auto button = [this] {
    auto* b = new QPushButton(this);
    b->setAutoDefault(true);  // Enter clicks the focused button, as Space does
    return b;
  };
  Button1 = button(), Button2 = button(), Button3 = button(), Button4 = button();
  Timer1 = new QTimer(this);
  const std::pair<QObject*, const char*> names[] = {
      {Label1, "Label1"}, {Label2, "Label2"}, {Label3, "Label3"},
      {Label4, "Label4"}, {Label5, "Label5"}, {Label6, "Label6"},
      {Label7, "Label7"}, {Label8, "Label8"}, {Label9, "Label9"},
      {FilenameEdit1, "FilenameEdit1"}, {FilenameEdit4, "FilenameEdit4"},
      {FilenameEdit5, "FilenameEdit5"}, {Button1, "Button1"}, {Button2, "Button2"},
      {Button3, "Button3"}, {Button4, "Button4"}, {Timer1, "Timer1"}};
  // These names are the lookup keys for the tab order below and for applyLayout(), so they must be
  // set before either lookup. Neither checks for null, so each name in kTabOrder and Layout()
  // needs a control here.
  for (const auto& [object, name] : names) object->setObjectName(QString::fromLatin1(name));
  // Links neighbours in pairs, so four names take three calls. Writing i + 1 on the left keeps an
  // empty list from wrapping the unsigned size below zero.
  for (std::size_t i = 0; i + 1 < kTabOrder.size(); ++i) {
    auto control = [this](std::string_view name) {
      return findChild<QWidget*>(QString::fromLatin1(name.data(), qsizetype(name.size())),
                                 Qt::FindDirectChildrenOnly);
    };
    setTabOrder(control(kTabOrder[i]), control(kTabOrder[i + 1]));
  }
}

void TForm1::applyLayout() {
  const int ppi = LayoutPixelsPerInch();
  const QFont windowFont = WindowFont(ScaledFontSize(kWindowFontHeight, ppi));
  // The scale depends on the measured height of the chosen font as well as on the density, so the
  // font has to be picked first.
  const Scale scale = LayoutScale(ppi, TextHeight(windowFont));
  // Child controls inherit this font; those of another font kind get their own in the loop.
  setFont(windowFont);
  for (const LayoutControl& p : Layout()) {
    auto* control = findChild<QWidget*>(QString::fromLatin1(p.name.data(), qsizetype(p.name.size())),
                                        Qt::FindDirectChildrenOnly);
    control->setGeometry(scale.apply(p.left), scale.apply(p.top), scale.apply(p.width),
                         scale.apply(p.height));
    if (p.font != FontKind::kWindow)
      control->setFont(WindowFont(scale.apply(FontHeight(p.font)), IsBold(p.font)));
    if (p.font == FontKind::kWarning) SetTextColour(control, kRed);
    const QString text = FromUtf8(p.text);
    // The layout's text is a caption for labels and buttons, but for a path field it is the
    // default path, handed over as system bytes.
    if (auto* l = qobject_cast<QLabel*>(control)) l->setText(text);
    if (auto* b = qobject_cast<QPushButton*>(control)) b->setText(text);
    if (auto* e = qobject_cast<TFilenameEdit*>(control)) e->setDefaultPath(ToSystem(text));
  }
  setFixedSize(scale.apply(kClientWidth), scale.apply(kClientHeight));
}

void TForm1::connectHandlers() {
  // Wraps a handler so that its exceptions end in RunGuarded(): Qt does not support exceptions
  // that leave a slot and pass through its event loop. A new handler should be connected through
  // this too.
  auto guarded = [this](void (TForm1::*handler)()) {
    return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
  };
  connect(Button1, &QPushButton::clicked, this, guarded(&TForm1::Button1Click));
  connect(Button2, &QPushButton::clicked, this, guarded(&TForm1::Button2Click));
  connect(Button3, &QPushButton::clicked, this, guarded(&TForm1::Button3Click));
  connect(Button4, &QPushButton::clicked, this, guarded(&TForm1::Button4Click));
  // The timer ticks from the moment the window is created.
  Timer1->setInterval(kBlinkIntervalMs);
  connect(Timer1, &QTimer::timeout, this, guarded(&TForm1::Timer1Timer));
  Timer1->start();
}

void TForm1::Button1Click() {
  // All three names are read before the repair starts, so if one of them is refused with an
  // exception, repair_ is not called at all.
  const std::string damaged = FilenameEdit1->operationFileName();
  const std::string intact = FilenameEdit4->operationFileName();
  const std::string result = FilenameEdit5->operationFileName();
  const RepairOutcome done = repair_(damaged, intact, result);
  ShowMessage(FromSystem(done.message), CompletionWarns(done.result()));
}

void TForm1::Button2Click() { TestTable(FilenameEdit1->operationFileName()); }
void TForm1::Button3Click() { TestTable(FilenameEdit4->operationFileName()); }
void TForm1::Button4Click() { TestTable(FilenameEdit5->operationFileName()); }

// The qualified name is needed: a plain TestTable would find this member first and not the table
// check.
void TForm1::TestTable(const std::string& path) { ShowMessage(FromSystem(goodsfix::TestTable(path))); }

void TForm1::Timer1Timer() {
  // The colour is read back from the label instead of being kept in a flag. The blink alternates
  // only as long as setWarningColour() sets this same palette role, and red must be exactly kRed
  // to be recognised.
  const bool label4Red = Label4->palette().color(QPalette::WindowText) == kRed;
  switch (NextBlinkStep(BlinkCount, label4Red)) {
    case BlinkStep::kWhite:
      setWarningColour(kWhite);
      break;
    case BlinkStep::kRed:
      setWarningColour(kRed);
      break;
    case BlinkStep::kRedAndStop:
      setWarningColour(kRed);
      // The stop is what ends the blinking; a timer left running would go on flipping the colour
      // after the tenth tick.
      Timer1->stop();
      break;
  }
}

void TForm1::setWarningColour(const QColor& colour) {
  SetTextColour(Label4, colour);
  SetTextColour(Label5, colour);
}

void TForm1::setVisible(bool visible) {
  // The first showing restores the remembered paths and position, then
  // centres the window unless a position was restored; all before it
  // becomes visible.
  if (visible && !shown_) {
    // Set before the restore, so that it is tried only once, even when it fails or the window is
    // hidden and shown again.
    shown_ = true;
    RunGuarded([this] { FormStorage1->restore(); });
    if (!FormStorage1->placementRestored()) centre();
  }
  // Hiding and later showings come straight here.
  QWidget::setVisible(visible);
}

void TForm1::centre() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // The outer size, frame included, as the window manager will draw it.
  const QSize outer = size().grownBy(FrameMargins(*this));
  // Centres on the whole screen, not on its work area. The sum is done in screen pixels and
  // converted back to logical ones; only the corner is used, since the window's size is fixed.
  const WinRect frame =
      CentredFrame(ToScreen(screen->geometry()), ToScreenPixels(outer.width(), DevicePixelRatio()),
                   ToScreenPixels(outer.height(), DevicePixelRatio()));
  PlaceFrame(*this, FromScreen(frame).topLeft());
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The settings are saved first; a failure is shown and the window closes
  // anyway.
  RunGuarded([this] { FormStorage1->save(); });
  event->accept();
}

}  // namespace goodsfix::app
