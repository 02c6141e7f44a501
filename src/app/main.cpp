// The window program: registers the decoders, routes errors to message boxes, runs the window.
#include <QApplication>

#include "app/main_window.h"
#include "app/message_boxes.h"
#include "convert/report_error.h"
#include "imaging/decoder_registry.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Where the remembered folders, recent pictures and settings are kept.
  QApplication::setOrganizationName("Zarbex");
  QApplication::setApplicationName("Zarbex");
  // The fixed layout assumes frames whose line runs through their caption.
  QApplication::setStyle("windows");
  zarbex::RegisterPictureDecoders();
  zarbex::SetErrorHandler(zarbex::ShowErrorBox);
  zarbex::MainWindow window;
  window.show();
  QApplication::exec();
  // The error boxes need the application; none may open once it is going away.
  zarbex::SetErrorHandler({});
  return 0;
}
