// cuewright: the teleprompter. Runs on the xcb platform (XWayland under Wayland), since
// panels must be placed and Wayland forbids that; a caller that sets QT_QPA_PLATFORM (tests:
// offscreen) keeps its choice.
#include <QApplication>

#include "app/cuewright/CuewrightApp.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication qt(argc, argv);
  QApplication::setApplicationName("cuewright");
  // The panels and the settings window come and go; only Quit ends the run.
  QApplication::setQuitOnLastWindowClosed(false);
  int code = 0;
  {
    cw::CuewrightApp app;
    app.launchWhenLoopRuns();
    code = QApplication::exec();
    app.finish();
  }
  return code;
}
