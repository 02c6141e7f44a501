// Writes a photo-like PPM of the given size to standard output, for the end-to-end benchmark.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  const int width = argc > 1 ? std::atoi(argv[1]) : 4000;
  const int height = argc > 2 ? std::atoi(argv[2]) : 3000;
  if (width < 1 || height < 1) return 2;
  std::printf("P6\n%d %d\n255\n", width, height);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  unsigned noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      noise = noise * 1103515245u + 12345u;
      const int grain = static_cast<int>((noise >> 16) & 15) - 8;
      const auto channel = [&](double value) {
        const int c = static_cast<int>(value) + grain;
        return static_cast<unsigned char>(c < 0 ? 0 : (c > 255 ? 255 : c));
      };
      row[3 * x] = channel(127.5 + 127.5 * std::sin(7.0 * u + 3.0 * v * v));
      row[3 * x + 1] = channel(255.0 * v * (1.0 - 0.4 * u) + 20.0 * std::sin(40.0 * u));
      row[3 * x + 2] = channel(127.5 + 127.5 * std::cos(11.0 * u * v + 1.0));
    }
    std::fwrite(row.data(), 1, row.size(), stdout);
  }
  return 0;
}
