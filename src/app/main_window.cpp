// The main window: controls, menus, their events, and the view of the conversion state.
#include "app/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSlider>
#include <QTimer>
#include <utility>

#include "app/colour_swatch.h"
#include "app/file_requesters.h"
#include "app/message_boxes.h"
#include "app/palette_selector.h"
#include "app/picture_dialog.h"
#include "app/qt_image.h"
#include "convert/dither_kernels.h"

namespace zarbex {
namespace {

// The image displays: 320 x 256 inside a two-pixel sunken edge.
QLabel* MakeImageDisplay(const char* name, int x, int y, QWidget* parent) {
  auto* display = new QLabel(parent);
  display->setObjectName(name);
  display->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  display->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const int edge = display->frameWidth();
  display->setGeometry(x, y, ConversionState::kViewWidth + 2 * edge,
                       ConversionState::kViewHeight + 2 * edge);
  return display;
}

QGroupBox* MakeFrame(const char* name, const char* caption, QRect geometry, QWidget* parent) {
  auto* frame = new QGroupBox(caption, parent);
  frame->setObjectName(name);
  frame->setGeometry(geometry);
  return frame;
}

QLabel* MakeText(const char* name, const char* text, QRect geometry, Qt::Alignment alignment,
                 QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  label->setAlignment(alignment | Qt::AlignVCenter);
  return label;
}

QComboBox* MakeList(const char* name, QRect geometry, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->setEditable(false);
  // The table gives the dropped-down height; the closed list keeps the style's own height.
  list->setGeometry(geometry.x(), geometry.y(), geometry.width(), list->sizeHint().height());
  return list;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint) {
  setWindowTitle("Zarbex 0.7");
  dialogs_.ask_open_path = [this] { return AskOpenPath(this); };
  dialogs_.ask_first_auto_method = [this] { return AskFirstAutoPaletteMethod(this); };
  dialogs_.pick_colour = [this] { return PickColour(this); };
  dialogs_.ask_save_path = [this] { return AskSavePath(this); };
  dialogs_.ask_disc_path = [this] { return AskDiscPath(this); };
  dialogs_.show_about = [this] { ShowAboutBox(this); };
  dialogs_.ask_screen_dump = [this] { return AskScreenDump(this, state_->mode().number); };
  dialogs_.show_picture_options = [this] { ShowPictureOptions(); };

  CreateActions();
  CreateControls();
  FitFont();
  setFixedSize(kClientWidth, kClientHeight);
  CentreOnScreen();
  state_ = std::make_unique<ConversionState>(*this);
  ConnectControls();
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateActions() {
  QMenu* file = menuBar()->addMenu("File");
  open_action_ = file->addAction("Open", this, &MainWindow::Open);
  save_action_ = file->addAction("Save", this, &MainWindow::Save);
  save_disc_action_ = file->addAction("Save Disc Image...", this, &MainWindow::SaveDiscImage);
  file->addSeparator();
  open_screen_action_ = file->addAction("Open BBC Screen...", this, [this] {
    if (const std::optional<ScreenDumpChoice> choice = dialogs_.ask_screen_dump()) {
      state_->OpenScreenDump(choice->path, choice->mode);
    }
  });
  file->addSeparator();
  exit_action_ = file->addAction("Exit", this, &QWidget::close);
  QMenu* image = menuBar()->addMenu("Image");
  picture_options_action_ =
      image->addAction("Picture Options...", this, [this] { dialogs_.show_picture_options(); });
  QMenu* help = menuBar()->addMenu("Help");
  about_action_ = help->addAction("About", this, [this] { dialogs_.show_about(); });
}

void MainWindow::CreateControls() {
  auto* client = new QWidget(this);
  client->setObjectName("client");
  setCentralWidget(client);

  source_image_ = MakeImageDisplay("sourceImage", 15, 20, client);
  preview_image_ = MakeImageDisplay("previewImage", 370, 20, client);
  source_frame_ = MakeFrame("sourceFrame", "Source Image", {5, 5, 345, 285}, client);
  auto* preview_frame = MakeFrame("previewFrame", "Preview Image", {360, 5, 345, 285}, client);

  strength_ = new QSlider(Qt::Horizontal, client);
  strength_->setObjectName("strength");
  strength_->setGeometry(520, 350, 140, 20);
  strength_->setRange(0, 100);
  strength_->setValue(50);
  MakeText("strengthCaption", "Strength:", {475, 350, 45, 15}, Qt::AlignLeft, client);
  MakeText("methodCaption", "Method:", {475, 315, 50, 15}, Qt::AlignLeft, client);
  method_list_ = MakeList("methodList", {525, 310, 170, 200}, client);
  // Each entry carries its method code or mode number: the state speaks in those, not in list
  // positions.
  const ConversionSettings defaults;
  for (const auto& method : MethodTable) method_list_->addItem(method.label, method.code);
  method_list_->setCurrentIndex(method_list_->findData(defaults.method));
  MakeText("modeCaption", "Screen Mode:", {15, 315, 70, 15}, Qt::AlignLeft, client);
  mode_list_ = MakeList("modeList", {85, 310, 100, 200}, client);
  for (const ScreenMode& mode : ModeTable) mode_list_->addItem(mode.label, mode.number);
  mode_list_->setCurrentIndex(mode_list_->findData(defaults.mode));

  smooth_ = new QCheckBox("Smooth Image Scaling", client);
  smooth_->setObjectName("smoothScaling");
  smooth_->setGeometry(15, 350, 125, 15);
  smooth_->setChecked(true);
  auto_palette_ = new QPushButton("Auto Palette", client);
  auto_palette_->setObjectName("autoPalette");
  auto_palette_->setGeometry(210, 345, 115, 20);
  reset_palette_ = new QPushButton("Reset Palette", client);
  reset_palette_->setObjectName("resetPalette");
  reset_palette_->setGeometry(335, 345, 115, 20);

  auto* dither_frame = MakeFrame("ditherFrame", "Dither Options", {465, 295, 240, 80}, client);
  auto* image_frame = MakeFrame("imageFrame", "Image Options", {5, 295, 190, 80}, client);
  auto* palette_frame =
      MakeFrame("paletteFrame", "Palette Options", {200, 295, 260, 80}, client);
  strength_value_ =
      MakeText("strengthValue", "50%", {660, 350, 35, 15}, Qt::AlignHCenter, client);

  for (int slot = 0; slot < PaletteTable::kSlots; ++slot) {
    auto* swatch = new ColourSwatch(kSwatchImageSize, FixedColours[slot], client);
    swatch->setObjectName(QString("swatch%1").arg(slot));
    swatch->move(210 + 30 * slot, 310);
    swatches_[slot] = swatch;
  }

  // The frames are drawn behind the controls they surround, or they would take their clicks.
  for (QGroupBox* frame : {source_frame_, preview_frame, dither_frame, image_frame,
                           palette_frame}) {
    frame->lower();
  }
  setTabOrder(strength_, method_list_);
  setTabOrder(method_list_, mode_list_);
  setTabOrder(mode_list_, smooth_);
  setTabOrder(smooth_, auto_palette_);
  setTabOrder(auto_palette_, reset_palette_);

  drag_settle_ = new QTimer(this);
  drag_settle_->setSingleShot(true);
  drag_settle_->setInterval(kDragSettleMs);
}

void MainWindow::ConnectControls() {
  connect(mode_list_, &QComboBox::currentIndexChanged, this,
          [this](int position) { state_->SelectMode(mode_list_->itemData(position).toInt()); });
  connect(method_list_, &QComboBox::currentIndexChanged, this, [this](int position) {
    state_->SelectMethod(method_list_->itemData(position).toInt());
  });
  connect(smooth_, &QCheckBox::toggled, this,
          [this](bool ticked) { state_->SetSmoothScaling(ticked); });
  connect(auto_palette_, &QPushButton::clicked, this, &MainWindow::AutoPalette);
  connect(reset_palette_, &QPushButton::clicked, this,
          [this] { state_->ResetCurrentPalette(); });
  connect(strength_, &QSlider::valueChanged, this, &MainWindow::StrengthMoved);
  connect(strength_, &QSlider::sliderReleased, this, &MainWindow::FlushStrengthRemap);
  connect(drag_settle_, &QTimer::timeout, this, &MainWindow::FlushStrengthRemap);
  for (int slot = 0; slot < PaletteTable::kSlots; ++slot) {
    connect(swatches_[slot], &ColourSwatch::clicked, this, [this, slot] { PickSlotColour(slot); });
  }
}

bool MainWindow::CaptionsFit() const {
  for (const QLabel* caption : findChildren<QLabel*>()) {
    if (caption->text().isEmpty()) continue;  // the image displays
    const QFontMetrics metrics = caption->fontMetrics();
    if (metrics.height() > caption->height() ||
        metrics.horizontalAdvance(caption->text()) > caption->contentsRect().width()) {
      return false;
    }
  }
  if (strength_value_->fontMetrics().horizontalAdvance("100%") > strength_value_->width()) {
    return false;
  }
  if (smooth_->sizeHint().width() > smooth_->width()) return false;
  for (const QPushButton* button : {auto_palette_, reset_palette_}) {
    if (button->fontMetrics().horizontalAdvance(button->text()) + 2 * kButtonMargin >
        button->width()) {
      return false;
    }
  }
  return true;
}

void MainWindow::FitFont() {
  // The layout has fixed pixel sizes; a platform font too large for them is stepped down until
  // every caption fits.
  QFont font = this->font();
  for (int size = QFontInfo(font).pixelSize(); size >= kSmallestFontPixels; --size) {
    font.setPixelSize(size);
    setFont(font);
    if (CaptionsFit()) return;
  }
}

void MainWindow::CentreOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  move(available.center() - QPoint(width() / 2, height() / 2));
}

void MainWindow::Open() {
  const std::string path = dialogs_.ask_open_path();
  if (!path.empty()) state_->OpenPicture(path);
}

void MainWindow::Save() { state_->SaveScreen(dialogs_.ask_save_path); }

void MainWindow::SaveDiscImage() { state_->SaveDiscImage(dialogs_.ask_disc_path); }

void MainWindow::AutoPalette() {
  if (!state_->HasPicture()) return;
  state_->RunAutoPalette(dialogs_.ask_first_auto_method() ? AutoPaletteChoice::kFirstMethod
                                                          : AutoPaletteChoice::kSecondMethod);
}

void MainWindow::PickSlotColour(int slot) {
  // A selector dismissed without a choice leaves the slot as it was.
  if (const std::optional<Colour> colour = dialogs_.pick_colour()) {
    state_->SetPaletteSlot(slot, *colour);
  }
}

void MainWindow::StrengthMoved(int value) {
  strength_value_->setText(QString::number(value) + "%");
  if (state_->method() == kDitherNone) return;
  if (strength_->isSliderDown()) {
    // A drag remaps only where the pointer rests or is released; no event is held back.
    strength_remap_pending_ = true;
    drag_settle_->start();
    return;
  }
  strength_remap_pending_ = false;
  drag_settle_->stop();
  state_->RefreshPreview();
}

void MainWindow::FlushStrengthRemap() {
  drag_settle_->stop();
  if (!std::exchange(strength_remap_pending_, false)) return;
  if (state_->method() != kDitherNone) state_->RefreshPreview();
}

void MainWindow::ShowPictureOptions() {
  if (!picture_dialog_) picture_dialog_ = new PictureDialog(*state_, this, source_image_);
  picture_dialog_->Sync();
  picture_dialog_->show();
  picture_dialog_->raise();
  picture_dialog_->activateWindow();
}

void MainWindow::ShowSourceImage(const RasterImage* image) {
  if (image) {
    source_image_->setPixmap(QPixmap::fromImage(ToQImage(*image)));
  } else {
    source_image_->clear();
  }
}

void MainWindow::ShowPreviewImage(const RasterImage* image) {
  if (image) {
    preview_image_->setPixmap(QPixmap::fromImage(ToQImage(*image)));
  } else {
    preview_image_->clear();
  }
}

void MainWindow::SetSourceCaption(const std::string& text) {
  source_frame_->setTitle(QString::fromLocal8Bit(text));
}

void MainWindow::ShowPaletteSwatches(const PaletteTable& palette, int mode) {
  for (int slot = 0; slot < PaletteTable::kSlots; ++slot) {
    swatches_[slot]->SetColour(palette.Get(mode, slot));
    swatches_[slot]->SetClickable(true);
  }
  // A mode number without a row keeps all eight clickable.
  if (const ScreenMode* row = FindScreenMode(mode)) {
    for (int slot = row->colours; slot < PaletteTable::kSlots; ++slot) {
      swatches_[slot]->SetClickable(false);
    }
  }
  // Every refresh passes here: the picture options follow the mode, palette and picture.
  if (picture_dialog_) picture_dialog_->Sync();
}

int MainWindow::CurrentStrength() { return strength_->value(); }

}  // namespace zarbex
