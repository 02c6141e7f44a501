// Paths as the file system spells them (bytes) and as Qt shows them.
#pragma once

#include <QFile>
#include <QString>
#include <string>

namespace zarbex {

inline QString PathText(const std::string& path) { return QFile::decodeName(path.c_str()); }

inline std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace zarbex
