// The remembered folders, recent pictures and settings.
#include "app/remembered_settings.h"

#include <QFileInfo>
#include <type_traits>

namespace zarbex {
namespace {

// The slash puts these keys into QSettings groups. conversion() reads the keys under "conversion/"
// together.
constexpr char kOpenFolder[] = "folders/open";
constexpr char kSaveFolder[] = "folders/save";
constexpr char kRecentFiles[] = "recent_files";
constexpr char kMode[] = "conversion/mode";
constexpr char kMethod[] = "conversion/method";
constexpr char kStrength[] = "conversion/strength";
constexpr char kSmoothScaling[] = "conversion/smooth_scaling";
constexpr char kSerpentine[] = "conversion/serpentine";
constexpr char kPerceptual[] = "conversion/perceptual";
constexpr char kViewingDistance[] = "conversion/viewing_distance";

// A value from a file anyone can edit: none unless it is there and reads as the type.
template <typename T>
std::optional<T> Stored(const QSettings& store, const char* key) {
  const QVariant value = store.value(key);
  // A string such as "abc" passes canConvert for int, so the numeric branches also check the parse
  // itself.
  if (!value.isValid() || !value.canConvert<T>()) return std::nullopt;
  if constexpr (std::is_same_v<T, int>) {
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok) return std::nullopt;
    return number;
  } else if constexpr (std::is_same_v<T, double>) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok) return std::nullopt;
    return number;
  } else {
    // Other types, such as bool, take QVariant's own conversion.
    return value.value<T>();
  }
}

}  // namespace

// Moves the path to the front without a duplicate, then trims the list to kRecentFileCount. For
// example, [a, b, c] with b added becomes [b, a, c].
QStringList WithRecentFile(QStringList recent, const QString& path) {
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > kRecentFileCount) recent.removeLast();
  return recent;
}

// For example, "photo.tar.gz" suggests "photo.tar", ".profile" stays ".profile", and "name" stays
// "name".
QString SuggestedSaveName(const QString& picture_path) {
  const QString name = QFileInfo(picture_path).fileName();
  const qsizetype dot = name.lastIndexOf('.');
  // A leading dot starts a hidden name; it is no extension.
  return dot > 0 ? name.left(dot) : name;
}

QString RememberedSettings::open_folder() const { return store_.value(kOpenFolder).toString(); }

void RememberedSettings::set_open_folder(const QString& folder) {
  store_.setValue(kOpenFolder, folder);
}

QString RememberedSettings::save_folder() const { return store_.value(kSaveFolder).toString(); }

void RememberedSettings::set_save_folder(const QString& folder) {
  store_.setValue(kSaveFolder, folder);
}

QStringList RememberedSettings::recent_files() const {
  // An edited store may hold empty entries, repeats or too many paths. Reading drops empty
  // entries, keeps the first of each repeat and cuts the tail.
  QStringList recent = store_.value(kRecentFiles).toStringList();
  recent.removeAll(QString());
  recent.removeDuplicates();
  while (recent.size() > kRecentFileCount) recent.removeLast();
  return recent;
}

void RememberedSettings::AddRecentFile(const QString& path) {
  // The list is read through recent_files() first, so what is written back is cleaned as well.
  store_.setValue(kRecentFiles, WithRecentFile(recent_files(), path));
}

void RememberedSettings::RemoveRecentFile(const QString& path) {
  QStringList recent = recent_files();
  recent.removeAll(path);
  store_.setValue(kRecentFiles, recent);
}

// Removing the key makes the next read an empty list.
void RememberedSettings::ClearRecentFiles() { store_.remove(kRecentFiles); }

RememberedConversion RememberedSettings::conversion() const {
  // Each value is read on its own and is none when missing or unreadable, so one bad entry leaves
  // the others usable.
  return {Stored<int>(store_, kMode), Stored<int>(store_, kMethod),
          Stored<int>(store_, kStrength), Stored<bool>(store_, kSmoothScaling),
          Stored<bool>(store_, kSerpentine), Stored<bool>(store_, kPerceptual),
          Stored<double>(store_, kViewingDistance)};
}

void RememberedSettings::set_mode(int mode) { store_.setValue(kMode, mode); }

void RememberedSettings::set_method(int method) { store_.setValue(kMethod, method); }

void RememberedSettings::set_strength(int strength) { store_.setValue(kStrength, strength); }

void RememberedSettings::set_smooth_scaling(bool smooth) {
  store_.setValue(kSmoothScaling, smooth);
}

void RememberedSettings::set_serpentine(bool serpentine) {
  store_.setValue(kSerpentine, serpentine);
}

void RememberedSettings::set_perceptual(bool perceptual) {
  store_.setValue(kPerceptual, perceptual);
}

void RememberedSettings::set_viewing_distance(double distance) {
  store_.setValue(kViewingDistance, distance);
}

}  // namespace zarbex
