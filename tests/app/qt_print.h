// Lets GoogleTest print Qt strings in failure messages.
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Declared at global scope, where QString lives, so argument-dependent lookup lets GoogleTest find
// it and print the text quoted.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '{';
  // A space follows every entry, so {"a", "b"} prints as {"a" "b" }.
  for (const QString& text : list) *out << '"' << text.toStdString() << "\" ";
  *out << '}';
}

#include <QRect>

// Prints as "x,y wxh"; for example, the selector's client area prints as 2,2 239x29.
inline std::ostream& operator<<(std::ostream& out, const QRect& rect) {
  return out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}
