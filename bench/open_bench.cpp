// Opening a large photo as the user does: through the conversion state alone, through the
// window with both views shown and painted, and what the window adds to a refresh (the Qt image
// and pixmap made for each view). The photo's path is the first argument.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <string>

#include "app/main_window.h"
#include "app/qt_image.h"
#include "bench/null_view.h"
#include "convert/conversion/conversion_state.h"
#include "imaging/decoder_registry.h"

namespace zarbex {
namespace {

std::string photo_path;

void BM_OpenThroughState(benchmark::State& state) {
  NullView view;
  ConversionState conversion(view);
  for (auto _ : state) {
    conversion.OpenPicture(photo_path);
    benchmark::DoNotOptimize(conversion.preview());
  }
}
BENCHMARK(BM_OpenThroughState)->Unit(benchmark::kMillisecond)->UseRealTime();

// File, Open with the requester answered at once, then the window painted.
void BM_OpenInWindow(benchmark::State& state) {
  MainWindow window;
  window.dialogs().ask_open_path = [](const QString&) { return photo_path; };
  window.show();
  QApplication::processEvents();
  for (auto _ : state) {
    window.open_action()->trigger();
    // The picture is read on another thread; the window shows it once that is applied.
    while (window.busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_OpenInWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the window adds to every refresh that shows a view: the Qt image, the pixmap and the
// label's update, for the source view and the preview.
void BM_WindowShowsBothViews(benchmark::State& state) {
  MainWindow window;
  window.show();
  const auto view = CreateBlankImage(320, 256);
  for (auto _ : state) {
    window.ShowSourceImage(view.get());
    window.ShowPreviewImage(view.get());
  }
}
BENCHMARK(BM_WindowShowsBothViews)->Unit(benchmark::kMicrosecond);

void BM_QtImageAndPixmap(benchmark::State& state) {
  const auto view = CreateBlankImage(320, 256);
  for (auto _ : state) benchmark::DoNotOptimize(QPixmap::fromImage(ToQImage(*view)));
}
BENCHMARK(BM_QtImageAndPixmap)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zarbex

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: open_bench [benchmark options] PHOTO.jpg\n");
    return 2;
  }
  zarbex::photo_path = argv[1];
  zarbex::RegisterPictureDecoders();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
