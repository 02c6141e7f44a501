// Photo-like rows of any length, made one at a time, for the generators of benchmark pictures.
#pragma once

#include <cmath>
#include <vector>

// Smooth colour fields with a little grain, so the picture compresses like a photograph.
class PhotoRows {
 public:
  // `grain` is the spread of the noise added to every sample; 16 looks like a photograph.
  PhotoRows(int width, int height, int grain = 16)
      : width_(width), height_(height), grain_(grain), row_(width * 3u) {}

  const unsigned char* Row(int y) {
    for (int x = 0; x < width_; ++x) {
      const double u = static_cast<double>(x) / width_, v = static_cast<double>(y) / height_;
      noise_ = noise_ * 1103515245u + 12345u;
      const int grain = static_cast<int>((noise_ >> 16) % grain_) - grain_ / 2;
      const auto channel = [&](double value) {
        const int c = static_cast<int>(value) + grain;
        return static_cast<unsigned char>(c < 0 ? 0 : (c > 255 ? 255 : c));
      };
      row_[3 * x] = channel(127.5 + 127.5 * std::sin(7.0 * u + 3.0 * v * v));
      row_[3 * x + 1] = channel(255.0 * v * (1.0 - 0.4 * u) + 20.0 * std::sin(40.0 * u));
      row_[3 * x + 2] = channel(127.5 + 127.5 * std::cos(11.0 * u * v + 1.0));
    }
    return row_.data();
  }

 private:
  int width_;
  int height_;
  int grain_;
  std::vector<unsigned char> row_;
  unsigned noise_ = 12345;
};
