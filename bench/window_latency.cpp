// How the window answers while slow work runs, as the user meets it. For each slow action on a
// large photo (opening it, choosing "Optimised (slow)", Best Palette, a strength step during a
// search, Cancel), prints the time from the action to its progress dialog, the longest the
// event loop was held up until the work was applied (the window cannot repaint for longer than
// that), and the time until the result was shown. Run it under a display (xvfb-run) or offscreen.
// Usage: window_latency PHOTO
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "app/main_window.h"
#include "convert/dither/dither_kernels.h"
#include "imaging/decoder_registry.h"

namespace zarbex {
namespace {

// The window, counting the previews it is given.
class CountingWindow : public MainWindow {
 public:
  void ShowPreviewImage(const RasterImage* image) override {
    if (image) ++previews;
    MainWindow::ShowPreviewImage(image);
  }
  int previews = 0;
};

class Probe {
 public:
  explicit Probe(CountingWindow& window) : window_(window) {
    QObject::connect(&ticker_, &QTimer::timeout, [this] {
      longest_ = std::max(longest_, since_tick_.restart());
    });
    ticker_.start(2);
  }

  void Idle(int ms) {
    QElapsedTimer clock;
    clock.start();
    since_tick_.start();
    longest_ = 0;
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    std::printf("%-44s longest stall %4lld ms\n", "idle, no work running",
                static_cast<long long>(longest_));
  }

  // Runs the action, then the event loop until the work it started is applied; `meanwhile` is
  // called once the progress has shown, to cancel or change something.
  void Measure(const char* what, const std::function<void()>& action,
               const std::function<void()>& meanwhile = {}) {
    const int previews = window_.previews;
    QElapsedTimer clock;
    clock.start();
    action();
    const qint64 handled = clock.elapsed();
    since_tick_.start();
    longest_ = handled;
    qint64 shown = -1;
    while (window_.busy()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      const auto* dialog = window_.findChild<QProgressDialog*>("progress");
      if (shown < 0 && dialog && dialog->isVisible()) {
        shown = clock.elapsed();
        if (meanwhile) meanwhile();
      }
    }
    const qint64 done = clock.elapsed();
    std::printf("%-44s handler %4lld ms, progress at %5lld ms, longest stall %4lld ms, "
                "done at %5lld ms, previews shown %d\n",
                what, static_cast<long long>(handled), static_cast<long long>(shown),
                static_cast<long long>(longest_), static_cast<long long>(done),
                window_.previews - previews);
  }

 private:
  CountingWindow& window_;
  QTimer ticker_;
  QElapsedTimer since_tick_;
  qint64 longest_ = 0;
};

void Key(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QCoreApplication::sendEvent(widget, &release);
}

void Cancel(MainWindow& window) {
  if (auto* dialog = window.findChild<QProgressDialog*>("progress")) {
    if (auto* button = dialog->findChild<QPushButton*>()) button->click();
  }
}

}  // namespace
}  // namespace zarbex

int main(int argc, char** argv) {
  using namespace zarbex;
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_latency PHOTO\n");
    return 2;
  }
  QCoreApplication::setOrganizationName("zarbex-window-latency");
  QSettings().clear();
  QApplication::setStyle("windows");
  RegisterPictureDecoders();
  CountingWindow window;
  window.show();
  Probe probe(window);
  const std::string photo = argv[1];
  auto* methods = window.findChild<QComboBox*>("methodList");
  auto* strength = window.findChild<QSlider*>("strength");
  const auto choose = [methods](int method) {
    methods->setCurrentIndex(methods->findData(method));
  };

  // What the machine itself holds the loop up by, with no work running.
  probe.Idle(2000);
  probe.Measure("open the photo", [&] { window.OpenPath(photo); });
  probe.Measure("choose Optimised (slow)", [&] { choose(kDitherOptimised); });
  probe.Measure("strength step, another step once shown", [&] { Key(strength, Qt::Key_Right); },
                [&] { Key(strength, Qt::Key_Right); });
  probe.Measure("strength step, Cancel once shown", [&] { Key(strength, Qt::Key_Right); },
                [&] { Cancel(window); });
  probe.Measure("Best Palette (optimising)", [&] { window.best_palette_action()->trigger(); });
  choose(kDitherFloydSteinberg);
  probe.Measure("Best Palette (Floyd-Steinberg)", [&] { window.best_palette_action()->trigger(); });
  probe.Measure("Best Palette, Cancel once shown", [&] { window.best_palette_action()->trigger(); },
                [&] { Cancel(window); });
  probe.Measure("open the photo again", [&] { window.OpenPath(photo); });
  QSettings().clear();
  return 0;
}
