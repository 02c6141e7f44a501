// What the window remembers from one run to the next: the folders last used, the pictures last
// opened and the last conversion settings. Kept in the application's QSettings.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <optional>

namespace zarbex {

// Most recent first, each path once.
inline constexpr int kRecentFileCount = 8;
QStringList WithRecentFile(QStringList recent, const QString& path);

// The name the save requesters suggest for a picture: its file name without the last extension.
QString SuggestedSaveName(const QString& picture_path);

// The settings remembered; a value never stored is none, and the window keeps its default.
struct RememberedConversion {
  std::optional<int> mode;
  std::optional<int> method;
  std::optional<int> strength;
  std::optional<bool> smooth_scaling;
  std::optional<bool> serpentine;
  std::optional<bool> perceptual;  // the colour matching: perceptual, or else classic
  std::optional<double> viewing_distance;  // in picture heights
};

class RememberedSettings {
 public:
  QString open_folder() const;
  void set_open_folder(const QString& folder);
  QString save_folder() const;
  void set_save_folder(const QString& folder);

  QStringList recent_files() const;
  void AddRecentFile(const QString& path);
  void RemoveRecentFile(const QString& path);
  void ClearRecentFiles();

  RememberedConversion conversion() const;
  void set_mode(int mode);
  void set_method(int method);
  void set_strength(int strength);
  void set_smooth_scaling(bool smooth);
  void set_serpentine(bool serpentine);
  void set_perceptual(bool perceptual);
  void set_viewing_distance(double distance);

 private:
  QSettings store_;
};

}  // namespace zarbex
