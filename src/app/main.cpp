// The window program: registers the decoders, routes errors to message boxes, runs the window.
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/window_arguments.h"
#include "convert/machine/report_error.h"
#include "imaging/decoder_registry.h"

namespace {

int Print(const std::string& text) {
  return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

// On the offscreen platform nothing can be seen or answered: the window is built and shown,
// the picture opened, and the program ends, saying whether all of it worked. Errors go to the
// standard error, since a box there would wait for ever.
int CheckStart(zarbex::MainWindow& window, const std::string& picture) {
  bool failed = false;
  zarbex::SetErrorHandler([&failed](const std::string& message, const std::string& detail) {
    failed = true;
    // The reason alone, as the converter prints it, and the detail on a line of its own.
    const std::string prefix = zarbex::ErrorMessageText("");
    const std::string reason =
        message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
    std::fprintf(stderr, "zarbex: %s\n", reason.c_str());
    if (!detail.empty()) std::fprintf(stderr, "zarbex: %s\n", detail.c_str());
  });
  window.show();
  QApplication::processEvents();
  if (!picture.empty()) {
    // The picture is read on another thread; its answer comes back through the event loop.
    bool answered = false;
    window.OpenPath(picture, [&](bool opened) {
      answered = true;
      if (!opened) failed = true;
    });
    while (!answered) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  QApplication::processEvents();
  zarbex::SetErrorHandler({});
  std::fprintf(stderr,
               "zarbex: the window %s on the offscreen platform, where nothing can be seen, "
               "and is closed again.\n",
               failed ? "started with errors" : "started");
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before Qt looks for a display, so that they work anywhere.
  const zarbex::WindowArguments early =
      zarbex::EarlyWindowRequest(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (early.help) return Print(zarbex::WindowUsage());
  if (early.version) return Print(zarbex::WindowVersion());
  QApplication app(argc, argv);
  // Where the remembered folders, recent pictures and settings are kept.
  QApplication::setOrganizationName("Zarbex");
  QApplication::setApplicationName("Zarbex");
  // Qt has taken out its own options; paths go back to bytes as the open requester gives them.
  std::vector<std::string> arguments;
  for (const QString& argument : QApplication::arguments().mid(1)) {
    arguments.push_back(QFile::encodeName(argument).toStdString());
  }
  const zarbex::WindowArguments parsed = zarbex::ParseWindowArguments(arguments);
  if (parsed.help) return Print(zarbex::WindowUsage());
  if (parsed.version) return Print(zarbex::WindowVersion());
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "zarbex: %s\n%s", parsed.error.c_str(), zarbex::WindowUsage().c_str());
    return 2;
  }
  // The fixed layout assumes frames whose line runs through their caption.
  QApplication::setStyle("windows");
  zarbex::RegisterPictureDecoders();
  zarbex::MainWindow window;
  if (QGuiApplication::platformName() == "offscreen") return CheckStart(window, parsed.picture);
  zarbex::SetErrorHandler(zarbex::ShowErrorBox);
  window.show();
  if (!parsed.picture.empty()) {
    // From the event loop, so that the window is on screen before a failure's box opens over it.
    QTimer::singleShot(0, &window,
                       [&window, &parsed] { window.OpenPath(parsed.picture); });
  }
  QApplication::exec();
  // The error boxes need the application; none may open once it is going away.
  zarbex::SetErrorHandler({});
  return 0;
}
