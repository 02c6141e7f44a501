// A window test's fixture member that makes the window start as a first start does.
#pragma once

#include <QSettings>

namespace zarbex {

// Clears what an earlier test remembered. Made before the window, so the window never sees
// an earlier test's settings.
struct NothingRemembered {
  NothingRemembered() {
    QSettings settings;
    settings.clear();
    settings.sync();
  }
};

}  // namespace zarbex
