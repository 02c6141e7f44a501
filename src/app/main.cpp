// The window program: registers the decoders, routes errors to message boxes, runs the window.
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>

#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/window_arguments.h"
#include "convert/machine/report_error.h"
#include "imaging/decoder_registry.h"

int main(int argc, char** argv) {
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
  if (parsed.help) {
    std::fputs(zarbex::WindowUsage().c_str(), stdout);
    return 0;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "zarbex: %s\n%s", parsed.error.c_str(), zarbex::WindowUsage().c_str());
    return 2;
  }
  // The fixed layout assumes frames whose line runs through their caption.
  QApplication::setStyle("windows");
  zarbex::RegisterPictureDecoders();
  zarbex::SetErrorHandler(zarbex::ShowErrorBox);
  zarbex::MainWindow window;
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
