// An outside judge of --best at a viewing distance, by measures that are not the score's own:
//
//  - S-CIELAB (Zhang and Wandell 1997): both images on the display area (640 x 512 units),
//    taken to the opponent channels of Poirson and Wandell, each filtered by its published sum
//    of Gaussians (spreads in degrees, so in units at the distance), back to XYZ and CIELAB,
//    and compared by the mean Delta E*ab;
//  - the mean colour difference after a light blur (a Gaussian of one display unit in linear
//    light), by Delta E*ab and by CIEDE2000, which weighs differences of strong colours less.
//
// Each picture is first scaled to the mode's grid (as given to any converter); the judges
// compare with that scaled picture as displayed. --best, at the distance, is set against
// simple converters made here with the mode's default palette: serpentine Floyd-Steinberg at
// strengths from 35 to 100 with either matching, Atkinson, Jarvis-Judice-Ninke, Stucki and
// two-row Sierra at the strengths other tools offer, Bayer and blue noise ordered dithers, and
// the nearest colour; for each mode and distance the one setting
// whose mean S-CIELAB is lowest is "the best other".
//
//   viewing_judge [--modes 0,1,2,5,8] [--distances 3.5,7] [--sheets DIR] [--workers N] FOLDER...
//
// --workers: pictures judged at once (4 by default), each --best on one thread.
//
// --sheets writes, for each mode and distance, each picture's scaled picture, the best other
// and --best side by side at the display's size, as PNGs.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "convert/conversion/pipeline.h"
#include "convert/dither/dither_kernels.h"
#include "convert/search/best_settings.h"
#include "convert/search/quality_score.h"
#include "convert/search/remap_stage.h"
#include "convert/search/share_out.h"
#include "convert/settings/conversion_settings.h"
#include "imaging/colour_space.h"
#include "imaging/decoder_registry.h"
#include "imaging/png_writer.h"
#include "picture_set.h"

namespace zarbex {
namespace {

constexpr int kW = 640, kH = 512;

using Plane = std::vector<float>;
struct Planes {
  Plane a, b, c;
};

// The image pixel-exact over the display area, in linear light.
Planes OnDisplay(const RasterImage& image) {
  Planes p{Plane(kW * kH), Plane(kW * kH), Plane(kW * kH)};
  for (int y = 0; y < kH; ++y) {
    const Colour* row = image.row(y * image.height() / kH);
    for (int x = 0; x < kW; ++x) {
      const LinearRgb l = ToLinear(row[x * image.width() / kW]);
      p.a[y * kW + x] = l.r, p.b[y * kW + x] = l.g, p.c[y * kW + x] = l.b;
    }
  }
  return p;
}

// A Gaussian of spread sigma (units), normalised over the taps inside the area, along x then y.
// Wide ones by three box filters of the same variance.
void Gaussian(Plane& plane, double sigma) {
  Plane tmp(plane.size());
  const auto pass = [&](const Plane& in, Plane& out, bool across) {
    const int n = across ? kW : kH, lines = across ? kH : kW;
    const auto at = [&](int line, int i) { return across ? line * kW + i : i * kW + line; };
    if (sigma < 3) {
      const int r = static_cast<int>(std::ceil(3 * sigma));
      std::vector<double> taps(r + 1);
      for (int k = 0; k <= r; ++k) taps[k] = std::exp(-k * k / (2 * sigma * sigma));
      for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < n; ++i) {
          double sum = 0, weight = 0;
          for (int k = -r; k <= r; ++k) {
            if (i + k < 0 || i + k >= n) continue;
            sum += taps[std::abs(k)] * in[at(line, i + k)];
            weight += taps[std::abs(k)];
          }
          out[at(line, i)] = static_cast<float>(sum / weight);
        }
      }
      return;
    }
    // Three boxes of width w: variance 3 (w^2 - 1) / 12.
    const int half = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    std::vector<double> line_in(n), line_out(n);
    for (int line = 0; line < lines; ++line) {
      for (int i = 0; i < n; ++i) line_in[i] = in[at(line, i)];
      for (int round = 0; round < 3; ++round) {
        std::vector<double> prefix(n + 1, 0);
        for (int i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + line_in[i];
        for (int i = 0; i < n; ++i) {
          const int lo = std::max(0, i - half), hi = std::min(n, i + half + 1);
          line_out[i] = (prefix[hi] - prefix[lo]) / (hi - lo);
        }
        std::swap(line_in, line_out);
      }
      for (int i = 0; i < n; ++i) out[at(line, i)] = static_cast<float>(line_in[i]);
    }
  };
  pass(plane, tmp, true);
  pass(tmp, plane, false);
}

// Linear sRGB to CIE XYZ (D65).
constexpr double kRgbToXyz[3][3] = {{0.4124, 0.3576, 0.1805},
                                    {0.2126, 0.7152, 0.0722},
                                    {0.0193, 0.1192, 0.9505}};
// XYZ to the opponent channels of Poirson and Wandell, as S-CIELAB uses.
constexpr double kXyzToOpp[3][3] = {{0.279, 0.72, -0.107},
                                    {-0.449, 0.29, -0.077},
                                    {0.086, -0.59, 0.501}};

std::array<std::array<double, 3>, 3> Inverse(const double m[3][3]) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  std::array<std::array<double, 3>, 3> r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
      r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
    }
  }
  return r;
}

struct Lab {
  double l, a, b;
};

Lab XyzToLab(double x, double y, double z) {
  const auto f = [](double t) {
    return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
  };
  const double fx = f(x / 0.95047), fy = f(y), fz = f(z / 1.08883);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// The S-CIELAB filters: weights and spreads (degrees, in exp(-r^2 / s^2)) of each channel.
struct Component {
  double weight, spread;
};
const std::vector<Component> kFilters[3] = {
    {{1.00327, 0.0500}, {0.114416, 0.2250}, {-0.117686, 7.0000}},
    {{0.616725, 0.0685}, {0.383275, 0.8260}},
    {{0.567885, 0.0920}, {0.432115, 0.6451}},
};

double UnitsPerDegree(double distance) {
  return kH / (2 * std::atan(1 / (2 * distance)) * 180 / std::numbers::pi);
}

// The image as S-CIELAB sees it, in CIELAB, one value a unit.
std::vector<Lab> SCielab(const Planes& rgb, double distance) {
  const std::size_t n = rgb.a.size();
  std::array<Plane, 3> opp;
  for (Plane& p : opp) p.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double c[3] = {rgb.a[i], rgb.b[i], rgb.c[i]};
    double xyz[3];
    for (int k = 0; k < 3; ++k) xyz[k] = kRgbToXyz[k][0] * c[0] + kRgbToXyz[k][1] * c[1] + kRgbToXyz[k][2] * c[2];
    for (int k = 0; k < 3; ++k) {
      opp[k][i] = static_cast<float>(kXyzToOpp[k][0] * xyz[0] + kXyzToOpp[k][1] * xyz[1] + kXyzToOpp[k][2] * xyz[2]);
    }
  }
  const double per_degree = UnitsPerDegree(distance);
  for (int k = 0; k < 3; ++k) {
    Plane total(n, 0.0f);
    double weights = 0;
    for (const Component& comp : kFilters[k]) weights += comp.weight;
    for (const Component& comp : kFilters[k]) {
      Plane blurred = opp[k];
      // exp(-r^2 / s^2) is a Gaussian of standard deviation s / sqrt 2.
      Gaussian(blurred, comp.spread * per_degree / std::numbers::sqrt2);
      for (std::size_t i = 0; i < n; ++i) total[i] += static_cast<float>(comp.weight / weights) * blurred[i];
    }
    opp[k] = std::move(total);
  }
  static const auto back = Inverse(kXyzToOpp);
  std::vector<Lab> lab(n);
  for (std::size_t i = 0; i < n; ++i) {
    double xyz[3];
    for (int k = 0; k < 3; ++k) xyz[k] = back[k][0] * opp[0][i] + back[k][1] * opp[1][i] + back[k][2] * opp[2][i];
    lab[i] = XyzToLab(xyz[0], xyz[1], xyz[2]);
  }
  return lab;
}

std::vector<Lab> Blurred(const Planes& rgb) {
  Planes p = rgb;
  for (Plane* plane : {&p.a, &p.b, &p.c}) Gaussian(*plane, 1.0);
  std::vector<Lab> lab(p.a.size());
  for (std::size_t i = 0; i < lab.size(); ++i) {
    const double c[3] = {p.a[i], p.b[i], p.c[i]};
    double xyz[3];
    for (int k = 0; k < 3; ++k) xyz[k] = kRgbToXyz[k][0] * c[0] + kRgbToXyz[k][1] * c[1] + kRgbToXyz[k][2] * c[2];
    lab[i] = XyzToLab(xyz[0], xyz[1], xyz[2]);
  }
  return lab;
}

// CIEDE2000 (CIE 142-2001), as written out by Sharma, Wu and Dalal (2005).
double DeltaE2000(const Lab& x, const Lab& y) {
  constexpr double pi = std::numbers::pi;
  const auto deg = [](double d) { return d * pi / 180; };
  const auto pow7 = [](double v) { return v * v * v * v * v * v * v; };
  const double c_mean = (std::hypot(x.a, x.b) + std::hypot(y.a, y.b)) / 2;
  const double g = 0.5 * (1 - std::sqrt(pow7(c_mean) / (pow7(c_mean) + pow7(25))));
  const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
  const double c1 = std::hypot(a1, x.b), c2 = std::hypot(a2, y.b);
  const auto hue = [&](double a, double b) {
    if (a == 0 && b == 0) return 0.0;
    const double h = std::atan2(b, a);
    return h < 0 ? h + 2 * pi : h;
  };
  const double h1 = hue(a1, x.b), h2 = hue(a2, y.b);
  double dh = 0;
  if (c1 * c2 != 0) {
    dh = h2 - h1;
    if (dh > pi) dh -= 2 * pi;
    if (dh < -pi) dh += 2 * pi;
  }
  const double dl = y.l - x.l, dc = c2 - c1, dhh = 2 * std::sqrt(c1 * c2) * std::sin(dh / 2);
  const double l_mean = (x.l + y.l) / 2, c_prime_mean = (c1 + c2) / 2;
  double h_mean = h1 + h2;
  if (c1 * c2 != 0) {
    if (std::abs(h1 - h2) > pi) h_mean += h_mean < 2 * pi ? 2 * pi : -2 * pi;
    h_mean /= 2;
  }
  const double t = 1 - 0.17 * std::cos(h_mean - deg(30)) + 0.24 * std::cos(2 * h_mean) +
                   0.32 * std::cos(3 * h_mean + deg(6)) - 0.20 * std::cos(4 * h_mean - deg(63));
  const double turn = deg(30) * std::exp(-std::pow((h_mean * 180 / pi - 275) / 25, 2));
  const double rc = 2 * std::sqrt(pow7(c_prime_mean) / (pow7(c_prime_mean) + pow7(25)));
  const double l50 = (l_mean - 50) * (l_mean - 50);
  const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50), sc = 1 + 0.045 * c_prime_mean,
               sh = 1 + 0.015 * c_prime_mean * t;
  const double rt = -std::sin(2 * turn) * rc;
  return std::sqrt((dl / sl) * (dl / sl) + (dc / sc) * (dc / sc) + (dhh / sh) * (dhh / sh) +
                   rt * (dc / sc) * (dhh / sh));
}

double DeltaE(const Lab& x, const Lab& y) {
  return std::sqrt((x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b));
}

// The mean of a colour difference over the units.
double MeanOf(double (*difference)(const Lab&, const Lab&), const std::vector<Lab>& x,
              const std::vector<Lab>& y) {
  double sum = 0;
  for (std::size_t i = 0; i < x.size(); ++i) sum += difference(x[i], y[i]);
  return sum / x.size();
}

struct Judged {
  double scielab = 0, blurred = 0, blurred2000 = 0;
};

struct Judge {
  std::vector<Lab> scielab, blurred;
  double distance;
  Judge(const RasterImage& picture, double d)
      : scielab(SCielab(OnDisplay(picture), d)), blurred(Blurred(OnDisplay(picture))), distance(d) {}
  Judged Of(const RasterImage& screen) const {
    const Planes p = OnDisplay(screen);
    const std::vector<Lab> seen = Blurred(p);
    return {MeanOf(DeltaE, SCielab(p, distance), scielab), MeanOf(DeltaE, seen, blurred),
            MeanOf(DeltaE2000, seen, blurred)};
  }
};

struct Baseline {
  std::string label;
  int method;
  ScanOrder scan;
  ColourMatch match;
  int strength;
};

std::vector<Baseline> Baselines() {
  return {
      {"nearest oklab", kDitherNone, ScanOrder::kLeftToRight, ColourMatch::kPerceptual, 0},
      {"fs serp classic 70", kDitherFloydSteinberg, ScanOrder::kSerpentine, ColourMatch::kClassic, 70},
      {"fs serp classic 100", kDitherFloydSteinberg, ScanOrder::kSerpentine, ColourMatch::kClassic, 100},
      {"fs serp oklab 35", kDitherFloydSteinberg, ScanOrder::kSerpentine, ColourMatch::kPerceptual, 35},
      {"fs serp oklab 50", kDitherFloydSteinberg, ScanOrder::kSerpentine, ColourMatch::kPerceptual, 50},
      {"fs serp oklab 70", kDitherFloydSteinberg, ScanOrder::kSerpentine, ColourMatch::kPerceptual, 70},
      {"fs serp oklab 85", kDitherFloydSteinberg, ScanOrder::kSerpentine, ColourMatch::kPerceptual, 85},
      {"fs serp oklab 100", kDitherFloydSteinberg, ScanOrder::kSerpentine, ColourMatch::kPerceptual, 100},
      {"bayer4 oklab 100", kDitherBayer4, ScanOrder::kLeftToRight, ColourMatch::kPerceptual, 100},
      {"blue oklab 70", kDitherBlueNoise, ScanOrder::kLeftToRight, ColourMatch::kPerceptual, 70},
      {"blue oklab 100", kDitherBlueNoise, ScanOrder::kLeftToRight, ColourMatch::kPerceptual, 100},
      {"atkinson classic 100", kDitherAtkinson, ScanOrder::kLeftToRight, ColourMatch::kClassic, 100},
      {"atkinson oklab 100", kDitherAtkinson, ScanOrder::kLeftToRight, ColourMatch::kPerceptual, 100},
      {"jjn serp oklab 70", kDitherJarvisJudiceNinke, ScanOrder::kSerpentine, ColourMatch::kPerceptual, 70},
      {"stucki serp oklab 85", kDitherStucki, ScanOrder::kSerpentine, ColourMatch::kPerceptual, 85},
      {"sierra2 serp oklab 70", kDitherSierra2, ScanOrder::kSerpentine, ColourMatch::kPerceptual, 70},
  };
}

void WritePng(const RasterImage& image, const std::string& path) {
  const auto png = EncodePng(image);
  if (!png) return;
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(png->data(), 1, png->size(), file);
    std::fclose(file);
  }
}

// Three images side by side at the display's size, pixel-exact.
void WriteSheet(const std::vector<const RasterImage*>& images, const std::string& path) {
  auto sheet = CreateBlankImage(kW * static_cast<int>(images.size()) + 8 * (static_cast<int>(images.size()) - 1), kH);
  std::fill(sheet->pixels(), sheet->pixels() + sheet->pixel_count(), MakeColour(128, 128, 128));
  for (std::size_t k = 0; k < images.size(); ++k) {
    const RasterImage& image = *images[k];
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        sheet->row(y)[k * (kW + 8) + x] = image.row(y * image.height() / kH)[x * image.width() / kW];
      }
    }
  }
  WritePng(*sheet, path);
}

std::vector<double> ParseList(const char* text) {
  std::vector<double> values;
  for (const char* p = text; *p;) {
    values.push_back(std::strtod(p, const_cast<char**>(&p)));
    if (*p == ',') ++p;
  }
  return values;
}

}  // namespace
}  // namespace zarbex

int main(int argc, char** argv) {
  using namespace zarbex;
  RegisterPictureDecoders();
  std::vector<double> modes = {0, 1, 2, 5, 8}, distances = {3.5, 7};
  std::string sheets;
  int workers = 4;
  std::vector<NamedPicture> pictures = MakePictureSet();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--modes") == 0 && i + 1 < argc) {
      modes = ParseList(argv[++i]);
    } else if (std::strcmp(argv[i], "--distances") == 0 && i + 1 < argc) {
      distances = ParseList(argv[++i]);
    } else if (std::strcmp(argv[i], "--sheets") == 0 && i + 1 < argc) {
      sheets = argv[++i];
    } else if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc) {
      workers = std::atoi(argv[++i]);
    } else {
      for (NamedPicture& p : PicturesIn(argv[i])) pictures.push_back(std::move(p));
    }
  }
  const std::vector<Baseline> baselines = Baselines();
  for (const double m : modes) {
    const ScreenMode& mode = *FindScreenMode(static_cast<int>(m));
    std::vector<std::unique_ptr<RasterImage>> scaled;
    for (const NamedPicture& p : pictures) scaled.push_back(ScaledCopy(*p.picture, mode.width, 256, Smooth));
    for (const double distance : distances) {
      // [baseline][picture], and --best's.
      std::vector<std::vector<Judged>> other(baselines.size(), std::vector<Judged>(pictures.size()));
      std::vector<Judged> best(pictures.size());
      std::vector<std::string> chosen(pictures.size());
      std::vector<std::unique_ptr<RasterImage>> best_screens(pictures.size());
      // Pictures at once, each --best on one thread: the same choices as on any number.
      ShareOut(static_cast<int>(pictures.size()), workers, [&](int p) {
        const Judge judge(*scaled[p], distance);
        ConversionSettings settings;
        settings.mode = mode.number;
        settings.viewing_distance = distance;
        for (std::size_t b = 0; b < baselines.size(); ++b) {
          ConversionSettings s = settings;
          s.method = baselines[b].method;
          s.scan = baselines[b].scan;
          s.match = baselines[b].match;
          s.strength = baselines[b].strength;
          other[b][p] = judge.Of(*RemapWorking(*scaled[p], s));
        }
        const QualityReference reference(*scaled[p], distance);
        BestSettings found = FindBestSettings(*scaled[p], {0, 0, mode.width, 256}, reference,
                                              settings, {.threads = 1});
        best[p] = judge.Of(*found.screen);
        const ConversionSettings& s = found.settings;
        chosen[p] = std::string(FindDitherMethod(s.method)->name) + " " +
                    std::to_string(s.strength) + (s.match == ColourMatch::kPerceptual ? " oklab" : " classic");
        best_screens[p] = std::move(found.screen);
      });
      std::size_t top = 0;
      std::vector<double> mean(baselines.size(), 0);
      for (std::size_t b = 0; b < baselines.size(); ++b) {
        for (const Judged& j : other[b]) mean[b] += j.scielab / pictures.size();
        if (mean[b] < mean[top]) top = b;
      }
      double best_mean = 0, best_blur = 0, other_blur = 0, best_2000 = 0, other_2000 = 0;
      int wins = 0;
      std::printf("\nmode %d, %.1f picture heights; best other: %s\n", mode.number, distance,
                  baselines[top].label.c_str());
      for (std::size_t p = 0; p < pictures.size(); ++p) {
        best_mean += best[p].scielab / pictures.size();
        best_blur += best[p].blurred / pictures.size();
        other_blur += other[top][p].blurred / pictures.size();
        best_2000 += best[p].blurred2000 / pictures.size();
        other_2000 += other[top][p].blurred2000 / pictures.size();
        wins += best[p].scielab < other[top][p].scielab;
        std::printf("  %-14s best %6.2f (%6.2f)  other %6.2f (%6.2f)  %s\n", pictures[p].name.c_str(),
                    best[p].scielab, best[p].blurred, other[top][p].scielab, other[top][p].blurred,
                    chosen[p].c_str());
        if (!sheets.empty()) {
          ConversionSettings s;
          s.mode = mode.number;
          s.method = baselines[top].method;
          s.scan = baselines[top].scan;
          s.match = baselines[top].match;
          s.strength = baselines[top].strength;
          const auto theirs = RemapWorking(*scaled[p], s);
          char name[256];
          std::snprintf(name, sizeof name, "%s/m%d_d%g_%s.png", sheets.c_str(), mode.number, distance,
                        pictures[p].name.c_str());
          WriteSheet({scaled[p].get(), theirs.get(), best_screens[p].get()}, name);
        }
      }
      std::printf("SUMMARY mode %d distance %.1f: S-CIELAB best %.3f other %.3f ratio %.3f, better on %d/%zu; "
                  "blurred dE best %.2f other %.2f, CIEDE2000 best %.2f other %.2f\n",
                  mode.number, distance, best_mean, mean[top], best_mean / mean[top], wins,
                  pictures.size(), best_blur, other_blur, best_2000, other_2000);
      std::fflush(stdout);
    }
  }
  return 0;
}
