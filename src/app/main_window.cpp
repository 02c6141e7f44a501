// The main window: controls, menus, their events, and the view of the conversion state.
#include "app/main_window.h"
#include "app/path_text.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QWindow>
#include <utility>
#include <vector>

#include "app/colour_swatch.h"
#include "app/file_requesters.h"
#include "app/message_boxes.h"
#include "app/palette_selector.h"
#include "app/picture_dialog.h"
#include "app/picture_display.h"
#include "app/qt_image.h"
#include "app/settings_history.h"
#include "app/window_layout.h"
#include "app/window_placement.h"
#include "app/zoom_view.h"
#include "convert/dither/dither_kernels.h"
#include "convert/machine/screen_decoder.h"

namespace zarbex {
namespace {

// The widest a name in the recent pictures may be, in pixels.
constexpr int kRecentNameWidth = 320;

constexpr const char* kPaletteFrameTitle = "Palette Options";
constexpr const char* kTeletextPaletteTitle = "Palette Options: none in mode 7 (codes)";

// The image displays: 320 x 256 inside a two-pixel sunken edge.
PictureDisplay* MakeImageDisplay(const char* name, int x, int y, QWidget* parent) {
  auto* display = new PictureDisplay(parent);
  display->setObjectName(name);
  display->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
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

// The room a group box has for its caption: the style insets it from both ends and adds a space.
int CaptionRoom(const QGroupBox& frame) {
  QStyleOptionGroupBox option;
  option.initFrom(&frame);
  option.rect = frame.rect();
  option.text = " ";
  option.textAlignment = frame.alignment();
  option.subControls = QStyle::SC_GroupBoxLabel;
  const QRect label =
      frame.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &frame);
  return frame.width() - 2 * label.x() - label.width();
}

// The source caption cut to the room: a long file name loses its middle, so its start, its
// extension and the picture's size stay readable.
QString FittedCaption(const QString& caption, const QFontMetrics& metrics, int room) {
  if (metrics.horizontalAdvance(caption) <= room) return caption;
  static const QRegularExpression kParts(
      R"(^(Source Image: )(.*)( \(\d+ x \d+ pixels(, incomplete)?\))$)");
  const QRegularExpressionMatch parts = kParts.match(caption);
  if (!parts.hasMatch()) return metrics.elidedText(caption, Qt::ElideRight, room);
  const int fixed = metrics.horizontalAdvance(parts.captured(1) + parts.captured(3));
  return parts.captured(1) + metrics.elidedText(parts.captured(2), Qt::ElideMiddle, room - fixed) +
         parts.captured(3);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(kTitle);
  setAcceptDrops(true);
  dialogs_.ask_open_path = [this](const QString& folder) { return AskOpenPath(this, folder); };
  dialogs_.ask_auto_method = [this] { return AskAutoPaletteMethod(this); };
  dialogs_.pick_colour = [this](Colour current, QPoint top_left) {
    return PickColour(this, current, top_left);
  };
  dialogs_.ask_save_path = [this](const QString& folder, const QString& name) {
    return AskSavePath(this, folder, name);
  };
  dialogs_.ask_disc_path = [this](const QString& folder, const QString& name) {
    return AskDiscPath(this, folder, name);
  };
  dialogs_.ask_pictures_to_convert = [this](const QString& folder) {
    return AskPicturesToConvert(this, folder);
  };
  dialogs_.ask_convert_dropped = [this](int count) { return AskConvertDropped(this, count); };
  dialogs_.ask_batch_folder = [this](int count, const QString& folder) {
    return AskBatchFolder(this, count, folder);
  };
  dialogs_.show_batch_summary = [this](const QString& summary) {
    ShowBatchSummary(this, summary);
  };
  dialogs_.show_about = [this] { ShowAboutBox(this); };
  dialogs_.ask_caption = [this](const std::string& current) { return AskCaption(this, current); };
  dialogs_.ask_screen_dump = [this] { return AskScreenDump(this, state_->mode().number); };
  dialogs_.show_picture_options = [this] { ShowPictureOptions(); };
  dialogs_.ask_viewing_distance = [this](double current) -> std::optional<double> {
    bool ok = false;
    const double distance = QInputDialog::getDouble(
        this, "Viewing Distance", "Picture heights away:", current, kMinViewingDistance,
        kMaxViewingDistance, 1, &ok);
    if (!ok) return std::nullopt;
    return distance;
  };

  CreateActions();
  CreateControls();
  FitFont();
  RecordLayoutHomes();
  // The default size at the start; the window may be made larger (or, on a small screen, is
  // made smaller), and the controls follow its client area.
  setMinimumSize(kClientWidth, kClientHeight);
  resize(kClientWidth, kClientHeight);
  centralWidget()->installEventFilter(this);
  CentreOnScreen();
  work_thread_ = std::make_unique<WorkThread>();
  work_thread_->on_started = [this](const std::shared_ptr<WorkToken>& token) {
    WorkStarted(token);
  };
  work_thread_->on_finished = [this](const std::shared_ptr<WorkToken>& token) {
    WorkFinished(token);
  };
  state_ = std::make_unique<ConversionState>(*this, ConversionSettings{}, work_thread_.get());
  RestoreSettings();
  history_ = std::make_unique<SettingsHistory>(CurrentSettings());
  UpdateUndoActions();
  ConnectControls();
  UpdatePictureActions();
  // The first control, not the last: the keys then choose a mode rather than move the
  // strength unseen.
  mode_list_->setFocus(Qt::OtherFocusReason);
}

MainWindow::~MainWindow() { EndBatches(); }

void MainWindow::CreateActions() {
  QMenu* file = menuBar()->addMenu("&File");
  open_action_ = file->addAction("&Open...", this, &MainWindow::Open);
  open_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  save_action_ = file->addAction("&Save...", this, &MainWindow::Save);
  save_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  save_disc_action_ = file->addAction("Save &Disc Image...", this, &MainWindow::SaveDiscImage);
  file->addSeparator();
  open_screen_action_ = file->addAction("Open &BBC Screen...", this, &MainWindow::OpenScreen);
  recent_menu_ = file->addMenu("Open &Recent");
  recent_menu_->setObjectName("recentMenu");
  recent_menu_->setToolTipsVisible(true);
  convert_pictures_action_ = file->addAction("&Convert Pictures to Folder...", this,
                                             &MainWindow::ConvertPicturesToFolder);
  file->addSeparator();
  exit_action_ = file->addAction("E&xit", this, &QWidget::close);
  // Spelt out rather than the platform's standard keys: some platforms have no Quit key.
  exit_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  // Undo and redo take back changes of the settings, never an opened picture.
  QMenu* edit = menuBar()->addMenu("&Edit");
  undo_action_ = edit->addAction("&Undo", this, &MainWindow::Undo);
  undo_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  redo_action_ = edit->addAction("&Redo", this, &MainWindow::Redo);
  redo_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  // From the picture options and the zoom view too, where the changes are made and seen.
  for (QAction* action : {undo_action_, redo_action_}) {
    action->setShortcutContext(Qt::ApplicationShortcut);
  }

  QMenu* view = menuBar()->addMenu("&View");
  zoom_action_ = view->addAction("&Zoom View", this, &MainWindow::ShowZoomView);
  // How the remap chooses and spreads, beside the method list.
  options_menu_ = menuBar()->addMenu("&Options");
  options_menu_->setObjectName("optionsMenu");
  serpentine_action_ = options_menu_->addAction("&Serpentine Scan");
  serpentine_action_->setCheckable(true);
  connect(serpentine_action_, &QAction::toggled, this, [this](bool on) {
    state_->SetScanOrder(on ? ScanOrder::kSerpentine : ScanOrder::kLeftToRight);
    remembered_.set_serpentine(on);
    NoteSettings();
  });
  QMenu* matching = options_menu_->addMenu("Colour &Matching");
  auto* matches = new QActionGroup(this);
  for (const auto& [label, match] : {std::pair{"&Classic (RGB distance)", ColourMatch::kClassic},
                                     std::pair{"&Perceptual (OKLab, linear light)",
                                               ColourMatch::kPerceptual}}) {
    QAction* action = matching->addAction(label);
    action->setCheckable(true);
    action->setChecked(match == ConversionSettings{}.match);
    matches->addAction(action);
    connect(action, &QAction::triggered, this, [this, match] {
      state_->SetColourMatch(match);
      remembered_.set_perceptual(match == ColourMatch::kPerceptual);
      NoteSettings();
    });
    match_actions_.push_back(action);
  }
  // Beside the Auto Palette button's two methods, whose question stays as it is.
  best_palette_action_ = options_menu_->addAction("&Best Palette", this, [this] {
    if (state_->HasPicture()) state_->RunBestPalette();
    NoteSettings();
  });
  // The codes mode 7's search may use, after the palette's options.
  teletext_menu_ = options_menu_->addMenu("Mode &7");
  teletext_menu_->setObjectName("teletextMenu");
  const char* teletext_labels[] = {"&Hold Graphics", "&Separated Graphics",
                                   "&Background Changes"};
  for (int option = 0; option < 3; ++option) {
    QAction* action = teletext_menu_->addAction(teletext_labels[option]);
    action->setCheckable(true);
    action->setChecked(true);
    connect(action, &QAction::toggled, this, [this, option](bool on) {
      TeletextOptions options = state_->settings().teletext;
      bool* fields[] = {&options.hold, &options.separated, &options.background};
      *fields[option] = on;
      state_->SetTeletextOptions(options);
      NoteSettings();
    });
    teletext_actions_[option] = action;
  }
  // Text over the picture: a line in the bottom row, or the top one.
  teletext_menu_->addSeparator();
  caption_action_ = teletext_menu_->addAction("&Caption...", this, [this] {
    const std::optional<std::string> text =
        dialogs_.ask_caption(state_->settings().teletext.caption);
    if (!text) return;
    TeletextOptions options = state_->settings().teletext;
    options.caption = *text;
    state_->SetTeletextOptions(options);
    NoteSettings();
  });
  caption_action_->setObjectName("captionAction");
  caption_top_action_ = teletext_menu_->addAction("Caption at &Top");
  caption_top_action_->setCheckable(true);
  connect(caption_top_action_, &QAction::toggled, this, [this](bool on) {
    TeletextOptions options = state_->settings().teletext;
    options.caption_top = on;
    state_->SetTeletextOptions(options);
    NoteSettings();
  });
  // Where the searches by the score take the viewer to sit.
  QMenu* distances = options_menu_->addMenu("Viewing &Distance");
  distances->setObjectName("viewingDistanceMenu");
  auto* distance_group = new QActionGroup(this);
  for (const NamedViewingDistance& named : kNamedViewingDistances) {
    QAction* action = distances->addAction(QString("%1: %2 picture heights")
                                               .arg(named.label)
                                               .arg(named.distance));
    action->setCheckable(true);
    action->setChecked(named.distance == ConversionSettings{}.viewing_distance);
    distance_group->addAction(action);
    const double distance = named.distance;
    connect(action, &QAction::triggered, this, [this, distance] {
      UseViewingDistance(distance);
      NoteSettings();
    });
    distance_actions_.push_back(action);
  }
  QAction* custom = distances->addAction("&Custom...");
  custom->setCheckable(true);
  distance_group->addAction(custom);
  connect(custom, &QAction::triggered, this, [this] {
    if (const auto distance = dialogs_.ask_viewing_distance(state_->settings().viewing_distance)) {
      UseViewingDistance(*distance);
      NoteSettings();
    } else {
      ShowViewingDistance(state_->settings().viewing_distance);  // the ticks as they were
    }
  });
  distance_actions_.push_back(custom);
  options_menu_->addSeparator();
  picture_options_action_ = options_menu_->addAction(
      "&Picture Options...", this, [this] { dialogs_.show_picture_options(); });

  QMenu* help = menuBar()->addMenu("&Help");
  about_action_ = help->addAction("&About", this, [this] { dialogs_.show_about(); });
  about_action_->setShortcut(QKeySequence(Qt::Key_F1));

  // Beside the menus, where it takes none of the fixed layout's room.
  status_ = new QLabel(menuBar());
  status_->setObjectName("status");
  status_->setContentsMargins(0, 0, 6, 0);
  status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The menu bar sizes its corner once, so the room is kept from the start.
  status_->setFixedWidth(kStatusWidth);
  menuBar()->setCornerWidget(status_, Qt::TopRightCorner);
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
  palette_frame_ = MakeFrame("paletteFrame", kPaletteFrameTitle, {200, 295, 260, 80}, client);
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
                           palette_frame_}) {
    frame->lower();
  }
  // Tab reads the controls as a page is read: the top row left to right, then the bottom row.
  std::vector<QWidget*> reading_order = {mode_list_};
  reading_order.insert(reading_order.end(), swatches_.begin(), swatches_.end());
  reading_order.insert(reading_order.end(),
                       {method_list_, smooth_, auto_palette_, reset_palette_, strength_});
  for (std::size_t i = 1; i < reading_order.size(); ++i) {
    setTabOrder(reading_order[i - 1], reading_order[i]);
  }

  drag_settle_ = new QTimer(this);
  drag_settle_->setSingleShot(true);
  drag_settle_->setInterval(kDragSettleMs);
  progress_delay_ = new QTimer(this);
  progress_delay_->setSingleShot(true);
  progress_poll_ = new QTimer(this);
  progress_poll_->setInterval(kProgressPollMs);
}

void MainWindow::ConnectControls() {
  connect(mode_list_, &QComboBox::currentIndexChanged, this, [this](int position) {
    const int mode = mode_list_->itemData(position).toInt();
    state_->SelectMode(mode);
    remembered_.set_mode(mode);
    NoteSettings();
  });
  connect(method_list_, &QComboBox::currentIndexChanged, this, [this](int position) {
    const int method = method_list_->itemData(position).toInt();
    state_->SelectMethod(method);
    remembered_.set_method(method);
    NoteSettings();
  });
  connect(smooth_, &QCheckBox::toggled, this, [this](bool ticked) {
    state_->SetSmoothScaling(ticked);
    remembered_.set_smooth_scaling(ticked);
    NoteSettings();
  });
  connect(auto_palette_, &QPushButton::clicked, this, &MainWindow::AutoPalette);
  connect(reset_palette_, &QPushButton::clicked, this, [this] {
    state_->ResetCurrentPalette();
    NoteSettings();
  });
  connect(strength_, &QSlider::valueChanged, this, &MainWindow::StrengthMoved);
  connect(strength_, &QSlider::sliderReleased, this, [this] {
    FlushStrengthRemap();
    NoteSettings();  // a drag is one step
  });
  connect(drag_settle_, &QTimer::timeout, this, &MainWindow::FlushStrengthRemap);
  connect(progress_delay_, &QTimer::timeout, this, &MainWindow::ShowWorkProgress);
  connect(progress_poll_, &QTimer::timeout, this, &MainWindow::ShowWorkProgress);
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

void MainWindow::UseViewingDistance(double distance) {
  state_->SetViewingDistance(distance);
  remembered_.set_viewing_distance(state_->settings().viewing_distance);
  ShowViewingDistance(state_->settings().viewing_distance);
}

void MainWindow::ShowViewingDistance(double distance) {
  // The named distance ticked when it is one, else Custom with the number shown.
  QAction* custom = distance_actions_.back();
  custom->setText("&Custom...");
  for (std::size_t k = 0; k + 1 < distance_actions_.size(); ++k) {
    if (kNamedViewingDistances[k].distance == distance) {
      distance_actions_[k]->setChecked(true);
      return;
    }
  }
  custom->setText(QString("&Custom: %1 picture heights...").arg(distance));
  custom->setChecked(true);
}

void MainWindow::RestoreSettings() {
  // Each value is checked against the lists: the settings file is anyone's to edit.
  const RememberedConversion saved = remembered_.conversion();
  if (saved.mode && mode_list_->findData(*saved.mode) >= 0) {
    mode_list_->setCurrentIndex(mode_list_->findData(*saved.mode));
    state_->SelectMode(*saved.mode);
  }
  if (saved.method && method_list_->findData(*saved.method) >= 0) {
    method_list_->setCurrentIndex(method_list_->findData(*saved.method));
    state_->SelectMethod(*saved.method);
  }
  if (saved.strength && *saved.strength >= strength_->minimum() &&
      *saved.strength <= strength_->maximum()) {
    strength_->setValue(*saved.strength);
    strength_value_->setText(QString::number(*saved.strength) + "%");
    state_->SetStrength(*saved.strength);
  }
  if (saved.smooth_scaling) {
    smooth_->setChecked(*saved.smooth_scaling);
    state_->SetSmoothScaling(*saved.smooth_scaling);
  }
  if (saved.serpentine) serpentine_action_->setChecked(*saved.serpentine);
  if (saved.perceptual) {
    match_action(*saved.perceptual ? ColourMatch::kPerceptual : ColourMatch::kClassic)->trigger();
  }
  if (saved.viewing_distance && *saved.viewing_distance >= kMinViewingDistance &&
      *saved.viewing_distance <= kMaxViewingDistance) {
    UseViewingDistance(*saved.viewing_distance);
  }
  FillRecentMenu();
}

void MainWindow::CentreOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // The frame is not known before the window is shown: the title bar's height stands in.
  const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
  Place(screen->availableGeometry(), QMargins(0, title, 0, 0));
}

void MainWindow::FitOnScreen(QRect available, QMargins frame) {
  placed_with_frame_ = true;
  Place(available, frame);
}

void MainWindow::Place(QRect available, QMargins frame) {
  const QSize wanted(kClientWidth, kClientHeight);
  const QRect placed = PlaceOnScreen(wanted, frame, available);
  const QSize smallest = SmallestClient(HomeClient()) + QSize(0, kClientHeight - HomeClient().height());
  if ((placed.width() < smallest.width() || placed.height() < smallest.height()) && !scroll_) {
    // Cut smaller than even the narrowest layout, the window scrolls its controls so every
    // one of them can still be reached.
    QWidget* client = takeCentralWidget();
    client->setFixedSize(SmallestClient(HomeClient()));
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("clientScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidget(client);
    setCentralWidget(scroll_);
  }
  // At its default size the window grows by whole images, so a window manager that honours
  // size steps offers only the sizes the images fill; cut to a small screen, it may grow back
  // to any size up to the default and beyond.
  setMinimumSize(placed.size());
  const QSize step = placed.size() == wanted
                         ? QSize(2 * ClientLayout::kImageWidth, ClientLayout::kImageHeight)
                         : QSize(0, 0);
  setBaseSize(wanted);
  setSizeIncrement(step);
  PassSizeSteps();
  setGeometry(placed);
}

void MainWindow::PassSizeSteps() {
  // The widget hands these hints to the window system only as they change, and drops them
  // while it has no window there. The offscreen platform keeps no hints, and says so at each.
  if (QGuiApplication::platformName() == "offscreen") return;
  if (QWindow* window = windowHandle()) {
    window->setBaseSize(baseSize());
    window->setSizeIncrement(sizeIncrement());
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  PassSizeSteps();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // The window manager's frame is known only once the window is on the screen: the first time
  // it is, the window is placed again with it.
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  if (placed_with_frame_ || !isVisible() || frame == client || !screen()) return;
  placed_with_frame_ = true;
  Place(screen()->availableGeometry(),
        QMargins(client.left() - frame.left(), client.top() - frame.top(),
                 frame.right() - client.right(), frame.bottom() - client.bottom()));
}

void MainWindow::OpenPath(const std::string& path, std::function<void(bool opened)> done) {
  state_->OpenPicture(path, [this, path, done = std::move(done)](bool opened) {
    const QString text = PathText(path);
    if (!opened) {
      ShowStatus(QString("Not opened: %1").arg(QFileInfo(text).fileName()));
      // A recent picture that has gone is dropped from the list; one that only failed to load
      // stays, since the file may be mended.
      if (!QFileInfo::exists(text)) {
        remembered_.RemoveRecentFile(QFileInfo(text).absoluteFilePath());
        FillRecentMenu();
      }
      if (done) done(false);
      return;
    }
    const QFileInfo picture(text);
    remembered_.set_open_folder(picture.absolutePath());
    remembered_.AddRecentFile(picture.absoluteFilePath());
    FillRecentMenu();
    ShowOpened(picture);
    if (done) done(true);
  });
}

void MainWindow::OpenScreen() {
  const std::optional<ScreenDumpChoice> choice = dialogs_.ask_screen_dump();
  if (!choice) return;
  const RasterImage* before = state_->picture();
  state_->OpenScreenDump(choice->path, choice->mode);
  const QFileInfo dump(PathText(choice->path));
  // A dump that could not be read leaves the earlier picture in place.
  if (state_->picture() != before) {
    ShowOpened(dump);
  } else {
    ShowStatus(QString("Not opened: %1").arg(dump.fileName()));
  }
}

void MainWindow::ShowOpened(const QFileInfo& picture) {
  // Opening is no step of its own, but may drop a crop the new picture cannot hold.
  history_->Replace(CurrentSettings());
  setWindowTitle(picture.fileName() + " - " + kTitle);
  source_frame_->setToolTip(picture.absoluteFilePath());
  ShowStatus({});
  UpdatePictureActions();
}

void MainWindow::Open() {
  const std::string path = dialogs_.ask_open_path(remembered_.open_folder());
  if (!path.empty()) OpenPath(path);
}

QString MainWindow::SaveFolder() const {
  // Until something has been saved, the picture's own folder.
  const QString folder = remembered_.save_folder();
  if (!folder.isEmpty() || state_->picture_path().empty()) return folder;
  return QFileInfo(PathText(state_->picture_path())).absolutePath();
}

void MainWindow::FinishWork() {
  // Every change has started the work that will show it, so this ends.
  while (state_->busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void MainWindow::Save() {
  // What is saved is what the controls now ask for, not a result of earlier settings.
  FinishWork();
  std::string chosen;
  const QString name = SuggestedSaveName(PathText(state_->picture_path()));
  if (!state_->SaveScreen([&] { return chosen = dialogs_.ask_save_path(SaveFolder(), name); })) {
    ShowSaveFailed(chosen);
    return;
  }
  const QFileInfo screen(PathText(chosen));
  remembered_.set_save_folder(screen.absolutePath());
  ShowStatus(QString("Saved %1: %2 bytes and %1.inf").arg(screen.fileName()).arg(screen.size()));
}

void MainWindow::SaveDiscImage() {
  FinishWork();
  std::string chosen;
  const QString name = SuggestedSaveName(PathText(state_->picture_path()));
  if (!state_->SaveDiscImage(
          [&] { return chosen = dialogs_.ask_disc_path(SaveFolder(), name); })) {
    ShowSaveFailed(chosen);
    return;
  }
  const QFileInfo disc(PathText(chosen));
  remembered_.set_save_folder(disc.absolutePath());
  ShowStatus(QString("Saved %1: %2 bytes").arg(disc.fileName()).arg(disc.size()));
}

void MainWindow::ShowSaveFailed(const std::string& chosen) {
  // A cancelled requester chose nothing, and the line keeps what it said; a failure must not
  // leave an earlier save's news standing as if it were this one's.
  if (chosen.empty()) return;
  ShowStatus(QString("Not saved: %1").arg(QFileInfo(PathText(chosen)).fileName()));
}

void MainWindow::ShowStatus(const QString& text) {
  status_->setText(status_->fontMetrics().elidedText(text, Qt::ElideMiddle, status_->width() - 6));
  status_->setToolTip(text);
}

void MainWindow::UpdatePictureActions() {
  // A boot disc shows any mode's screen, as Save saves it.
  save_action_->setEnabled(state_->HasPicture());
  save_disc_action_->setEnabled(state_->HasPicture());
  UpdatePaletteControls();
}

bool MainWindow::PaletteApplies() const { return state_->HasPalette(); }

void MainWindow::UpdatePaletteControls() {
  const bool applies = PaletteApplies();
  const bool usable = applies && state_->HasPicture();
  for (QPushButton* button : {auto_palette_, reset_palette_}) button->setEnabled(usable);
  best_palette_action_->setEnabled(usable);
  palette_frame_->setTitle(applies ? kPaletteFrameTitle : kTeletextPaletteTitle);
  teletext_menu_->setEnabled(!applies);
  // Mode 7's search dithers as it chooses the codes: the method, its strength, the scan and the
  // colour matching have no say there.
  method_list_->setEnabled(applies);
  strength_->setEnabled(applies);
  serpentine_action_->setEnabled(applies);
  for (QAction* action : match_actions_) action->setEnabled(applies);
  if (!applies) {
    for (ColourSwatch* swatch : swatches_) swatch->SetClickable(false);
  }
}

void MainWindow::ShowTeletextOptions(const TeletextOptions& options) {
  const bool checked[] = {options.hold, options.separated, options.background};
  for (int option = 0; option < 3; ++option) {
    const QSignalBlocker blocker(teletext_actions_[option]);
    teletext_actions_[option]->setChecked(checked[option]);
  }
  const QSignalBlocker blocker(caption_top_action_);
  caption_top_action_->setChecked(options.caption_top);
}

void MainWindow::FillRecentMenu() {
  // The menu may be refilled from one of its own items, so the old items go later.
  for (QAction* old : recent_menu_->actions()) {
    recent_menu_->removeAction(old);
    old->deleteLater();
  }
  const QStringList recent = remembered_.recent_files();
  for (int i = 0; i < recent.size(); ++i) {
    const QString path = recent[i];
    // A long name loses its middle, so the menu keeps its width; the tip holds the whole path.
    QString name = recent_menu_->fontMetrics().elidedText(QFileInfo(path).fileName(),
                                                          Qt::ElideMiddle, kRecentNameWidth);
    name.replace('&', "&&");
    QAction* item = new QAction(QString("&%1 %2").arg(i + 1).arg(name), recent_menu_);
    item->setToolTip(path);
    connect(item, &QAction::triggered, this, [this, path] { OpenPath(PathBytes(path)); });
    recent_menu_->addAction(item);
  }
  if (!recent.isEmpty()) {
    recent_menu_->addSeparator();
    QAction* clear = new QAction("&Clear List", recent_menu_);
    connect(clear, &QAction::triggered, this, [this] {
      remembered_.ClearRecentFiles();
      FillRecentMenu();
    });
    recent_menu_->addAction(clear);
  }
  recent_menu_->setEnabled(!recent.isEmpty());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile()) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  // Whether it is a picture is for the loader to say, from its content.
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  // Opened once the drop has ended: an error box opened inside it would hold the program the
  // file was dragged from until the box closed.
  std::vector<std::string> paths;
  for (const QUrl& url : urls) {
    if (url.isLocalFile()) paths.push_back(PathBytes(url.toLocalFile()));
  }
  QTimer::singleShot(0, this, [this, paths] {
    // Several at once may be a batch to convert, or a slip of the mouse: the user says which.
    if (paths.size() > 1) {
      const std::optional<bool> all = dialogs_.ask_convert_dropped(static_cast<int>(paths.size()));
      if (!all) return;
      if (*all) {
        ConvertSeveral(paths);
        return;
      }
    }
    OpenPath(paths.front());
  });
}

void MainWindow::AutoPalette() {
  if (!state_->HasPicture()) return;
  // A dismissed question leaves the palette as it was.
  if (const std::optional<AutoPaletteChoice> choice = dialogs_.ask_auto_method()) {
    state_->RunAutoPalette(*choice);
    NoteSettings();
  }
}

void MainWindow::PickSlotColour(int slot) {
  ColourSwatch* swatch = swatches_[slot];
  QPoint corner = QCursor::pos();
  // Opened from the keyboard, the selector drops below its swatch rather than wherever the
  // pointer happens to be.
  if (!swatch->rect().contains(swatch->mapFromGlobal(corner))) {
    corner = swatch->mapToGlobal(QPoint(0, swatch->height()));
  }
  // A selector dismissed without a choice leaves the slot as it was.
  if (const std::optional<Colour> colour = dialogs_.pick_colour(swatch->colour(), corner)) {
    state_->SetPaletteSlot(slot, *colour);
    NoteSettings();
  }
}

void MainWindow::ShowZoomView() {
  if (!zoom_view_) {
    zoom_view_ = new ZoomView(this, screen() ? screen()->availableGeometry() : QRect());
    zoom_view_->setObjectName("zoomView");
    if (const QScreen* on = screen()) {
      const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
      zoom_view_->setGeometry(
          PlaceOnScreen(zoom_view_->size(), QMargins(0, title, 0, 0), on->availableGeometry()));
    }
  }
  zoom_view_->show();
  zoom_view_->raise();
  zoom_view_->activateWindow();
  UpdateZoomView();
}

void MainWindow::UpdateZoomView() {
  if (!zoom_view_ || !zoom_view_->isVisible()) return;
  // The preview is shown right after each remap, so the state's result and working copy are
  // the ones it was made from; a cleared preview clears the zoom view too.
  if (preview_image_->image().isNull() || state_->remapped() == nullptr) {
    zoom_view_->ShowScreen(nullptr, nullptr);
  } else if (state_->remapped_mode().kind == ScreenKind::kBitmap) {
    zoom_view_->ShowScreen(state_->remapped(), state_->working());
  } else {
    // A teletext result is its codes: the view shows them drawn.
    const auto shown = ScreenAsShown(*state_->remapped(), state_->remapped_mode());
    zoom_view_->ShowScreen(shown.get(), state_->source_view());
  }
}

void MainWindow::StrengthMoved(int value) {
  strength_value_->setText(QString::number(value) + "%");
  remembered_.set_strength(value);
  if (!strength_->isSliderDown()) NoteSettings();
  if (state_->method() != kDitherNone && strength_->isSliderDown()) {
    // A drag remaps only where the pointer rests or is released; no event is held back.
    strength_remap_pending_ = true;
    drag_settle_->start();
    return;
  }
  strength_remap_pending_ = false;
  drag_settle_->stop();
  state_->SetStrength(value);
}

void MainWindow::FlushStrengthRemap() {
  drag_settle_->stop();
  // Slow work started by an earlier rest is superseded by this one.
  if (std::exchange(strength_remap_pending_, false)) state_->SetStrength(strength_->value());
}

void MainWindow::WorkStarted(const std::shared_ptr<WorkToken>& token) {
  watched_ = token;
  // A dialog whose Cancel was pressed belonged to the work that was stopped.
  if (progress_ && progress_->wasCanceled()) {
    delete progress_;
    progress_ = nullptr;
  }
  if (progress_) {
    ShowWorkProgress();
  } else if (!progress_delay_->isActive()) {
    progress_delay_->start(progress_delay_ms_);
  }
}

void MainWindow::WorkFinished(const std::shared_ptr<WorkToken>& token) {
  // Older work that finished after a newer one started leaves the newer one's progress.
  if (token != watched_) return;
  watched_.reset();
  progress_delay_->stop();
  progress_poll_->stop();
  delete progress_;
  progress_ = nullptr;
}

void MainWindow::ShowWorkProgress() {
  constexpr int kSteps = 1000;
  if (!watched_) return;
  const bool fresh = progress_ == nullptr;
  if (fresh) {
    progress_ = new QProgressDialog(this);
    progress_->setObjectName("progress");
    progress_->setWindowTitle(kTitle);
    progress_->setCancelButtonText("Cancel");
    // The window stays free: a change made there supersedes the work.
    progress_->setWindowModality(Qt::NonModal);
    progress_->setAutoReset(false);
    progress_->setAutoClose(false);
    // Cancel, the close box and Escape all stop the work.
    const auto cancel = [this] {
      if (watched_) watched_->Cancel();
    };
    connect(progress_, &QProgressDialog::canceled, this, cancel);
    connect(progress_, &QDialog::rejected, this, cancel);
  }
  // Cancelled, it stays hidden until its work has stopped.
  if (progress_->wasCanceled()) return;
  progress_->setLabelText(QString::fromStdString(watched_->doing()));
  // Work that cannot tell how far it has gone shows that it is busy.
  const double fraction = watched_->fraction();
  progress_->setRange(0, fraction > 0 ? kSteps : 0);
  if (fraction > 0) progress_->setValue(static_cast<int>(fraction * kSteps));
  if (fresh) {
    progress_->show();
    progress_poll_->start();
  }
}

void MainWindow::ShowPictureOptions() {
  if (!picture_dialog_) {
    picture_dialog_ = new PictureDialog(*state_, this, source_image_);
    connect(picture_dialog_, &PictureDialog::Changed, this, &MainWindow::NoteSettings);
    PlacePictureDialog();
  }
  picture_dialog_->Sync();
  picture_dialog_->show();
  picture_dialog_->raise();
  picture_dialog_->activateWindow();
}

void MainWindow::ShowSourceImage(const RasterImage* image) {
  if (image) {
    source_image_->SetImage(ToQImage(*image), image_shown_);
  } else {
    source_image_->Clear();
  }
}

void MainWindow::ShowPreviewImage(const RasterImage* image) {
  if (image) {
    preview_image_->SetImage(ToQImage(*image), image_shown_);
  } else {
    preview_image_->Clear();
  }
  UpdateZoomView();
}

void MainWindow::SetSourceCaption(const std::string& text) {
  source_caption_ = QString::fromLocal8Bit(text);
  FitSourceCaption();
}

void MainWindow::FitSourceCaption() {
  if (source_caption_.isEmpty()) return;
  source_frame_->setTitle(
      FittedCaption(source_caption_, source_frame_->fontMetrics(), CaptionRoom(*source_frame_)));
}

void MainWindow::ShowPaletteSwatches(const PaletteTable& palette, int mode) {
  for (int slot = 0; slot < PaletteTable::kSlots; ++slot) {
    swatches_[slot]->SetColour(palette.Get(mode, slot));
    swatches_[slot]->SetClickable(true);
  }
  // A mode number without a row keeps all eight clickable; mode 7 has none.
  if (const ScreenMode* row = FindScreenMode(mode)) {
    const int usable = row->kind == ScreenKind::kBitmap ? row->colours : 0;
    for (int slot = usable; slot < PaletteTable::kSlots; ++slot) {
      swatches_[slot]->SetClickable(false);
    }
  }
  // Every refresh passes here: the picture options follow the mode, palette and picture, and
  // the palette's controls the mode (an undo may bring mode 7 back).
  if (picture_dialog_) picture_dialog_->Sync();
  UpdatePaletteControls();
}


}  // namespace zarbex
