/*
 * Checks the teletext row and screen search against independent measures. The parameterised test
 * lists every row that a small set of bytes allows, decodes each row with DecodeTeletextRow and
 * sums TeletextCellError over its cells. SearchTeletextRow must then reach the least of those sums
 * and report it. The other tests use SearchTeletextScreen to check thread independence, progress
 * and stopping, a flat picture, forbidden codes and captions, and they probe cells outside the
 * grid. Pictures come from MakePicture with fixed seeds, so every run tests the same pixels.
 */
#include "convert/search/teletext_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "convert/machine/screen_mode.h"

namespace zarbex {
namespace {

// The codes a search may use, no caption.
TeletextOptions CodeOptions(bool hold, bool separated, bool background) {
  TeletextOptions options;
  options.hold = hold;
  options.separated = separated;
  options.background = background;
  return options;
}

// A picture with something for the codes to do: each sixel-sized patch one of the eight colours
// or a mixture of two, changing from cell to cell, with a little noise, from a fixed seed.
std::unique_ptr<RasterImage> MakePicture(unsigned seed) {
  auto picture = CreateBlankImage(kTeletextGridWidth, kTeletextGridHeight);
  // Each seed gives its own fixed sequence, so a failing seed always rebuilds the same picture.
  unsigned state = seed * 2654435761u + 1;
  const auto next = [&state] {
    // This is a linear congruential step modulo 2^32, done through unsigned wrap-around. The shift
    // drops the low 8 bits, which repeat with short periods in such a generator, and leaves values
    // below 2^24.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int y = 0; y < kTeletextGridHeight; y += 2) {
    for (int x = 0; x < kTeletextGridWidth; x += 4) {
      // The draws come in a fixed order: a, then b, then the mix for each patch, then one noise
      // value for each pixel. Reordering them changes every picture, and so changes which rows the
      // brute-force cases examine.
      const Colour a = FixedColours[next() % 8], b = FixedColours[next() % 8];
      const int mix = static_cast<int>(next() % 3);  // 0: a, 1: half and half, 2: b
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 4; ++dx) {
          const int noise = static_cast<int>(next() % 31) - 15;
          const auto channel = [&](int ca, int cb) {
            // The weights are (2 - mix) and mix, over 2. Mix 0 gives ca, mix 2 gives cb and mix 1
            // gives the truncated mean. For ca 255, cb 0 and noise 3 that is 127 + 3 = 130. The
            // clamp keeps each channel within 0..255.
            return std::clamp((ca * (2 - mix) + cb * mix) / 2 + noise, 0, 255);
          };
          picture->row(y + dy)[x + dx] =
              MakeColour(channel(RedOf(a), RedOf(b)), channel(GreenOf(a), GreenOf(b)),
                         channel(BlueOf(a), BlueOf(b)));
        }
      }
    }
  }
  return picture;
}

// One brute-force size. cells is how many leading columns are searched, colours is a bitmask whose
// bit n allows colour code n (bit 0 is never read), and patterns lists the graphics patterns
// allowed. The counts keep the enumeration bounded: with every option on, FourCells has 4 + 7 + 6
// = 17 symbols and 17^4 = 83521 rows, FiveCells has 12^5 = 248832 rows and SixCells has 10^6 rows.
struct BruteCase {
  const char* name;
  int cells;
  std::uint8_t colours;
  std::vector<std::uint8_t> patterns;
};

const BruteCase kBruteCases[] = {
    {"FourCells", 4, 0xFE, {0, 63, 21, 42}},                        // every colour
    {"FiveCells", 5, (1 << 1) | (1 << 2) | (1 << 7), {0, 63, 21}},  // three colours
    {"SixCells", 6, (1 << 1) | (1 << 7), {0, 63}},                  // two colours
};

void PrintTo(const BruteCase& c, std::ostream* out) { *out << c.name; }

// The bytes the search may write with these options, as a page writes them.
std::vector<std::uint8_t> Symbols(const BruteCase& c, const TeletextOptions& options) {
  // Patterns come first, then one colour code per allowed colour, then two codes for each option
  // that is on. The order only sets what each odometer digit means, not which rows are visited.
  std::vector<std::uint8_t> symbols;
  for (std::uint8_t p : c.patterns) symbols.push_back(GraphicsCharacter(p));
  for (int colour = 1; colour < 8; ++colour) {
    if (c.colours >> colour & 1) symbols.push_back(static_cast<std::uint8_t>(0x90 + colour));
  }
  if (options.background) symbols.insert(symbols.end(), {0x9C, 0x9D});
  if (options.hold) symbols.insert(symbols.end(), {0x9E, 0x9F});
  if (options.separated) symbols.insert(symbols.end(), {0x99, 0x9A});
  return symbols;
}

std::string OptionsName(const TeletextOptions& options) {
  return std::string(options.hold ? "hold" : "nohold") + "_" +
         (options.separated ? "sep" : "contig") + "_" + (options.background ? "bg" : "black");
}

class TeletextBruteForceTest
    : public testing::TestWithParam<std::tuple<BruteCase, bool, bool, bool>> {};

// Every row the options allow, drawn by the renderer and measured cell by cell: the search must
// find one of the rows with the least error, and say what that error is, from the default
// viewing distance and from either end of the range (the narrowest and the widest blurs).
TEST_P(TeletextBruteForceTest, FindsTheBestRow) {
  const auto& [c, hold, separated, background] = GetParam();
  const TeletextOptions options = CodeOptions(hold, separated, background);
  const std::vector<std::uint8_t> symbols = Symbols(c, options);
  // Each place pairs a picture seed with the row searched and a viewing distance. The last two
  // places use the two ends of the distance range.
  struct Place {
    unsigned seed;
    int row;
    double distance;
  };
  for (const Place& place : {Place{1, 7, kDefaultViewingDistance},
                             Place{2, 14, kDefaultViewingDistance},
                             Place{3, 21, kMinViewingDistance}, Place{4, 3, kMaxViewingDistance}}) {
    const auto picture = MakePicture(place.seed);
    const int row = place.row;
    const ViewingModel eye(place.distance);
    // Each column's error of each look, measured once.
    std::vector<std::map<std::tuple<int, int, int, int, int, int, bool>, double>> errors(c.cells);
    // Results are memoised per column. A cell's error is looked up by the fields in the key, so
    // the cache holds only while TeletextCellError depends on nothing else in the cell. A row's
    // error is the sum of its cells' errors, which is what lets rows share these entries.
    const auto error_of = [&](const std::array<TeletextCell, kTeletextColumns>& drawn) {
      double sum = 0;
      for (int k = 0; k < c.cells; ++k) {
        const TeletextCell& cell = drawn[k];
        const auto key = std::make_tuple(
            cell.character, static_cast<int>(cell.set), cell.foreground, cell.background,
            static_cast<int>(cell.height), static_cast<int>(cell.hidden), cell.flashing);
        auto found = errors[k].find(key);
        if (found == errors[k].end()) {
          found = errors[k].emplace(key, TeletextCellError(*picture, row, k, cell, eye)).first;
        }
        sum += found->second;
      }
      return sum;
    };

    double least = INFINITY;
    // This is an odometer in base symbols.size(), with one digit per searched cell. Columns past
    // c.cells stay spaces, the same padding used later when the found row is measured.
    std::vector<std::size_t> digits(c.cells, 0);
    std::array<std::uint8_t, kTeletextColumns> bytes;
    bytes.fill(kTeletextSpace);
    while (true) {
      for (int k = 0; k < c.cells; ++k) bytes[k] = symbols[digits[k]];
      // The whole row is decoded because codes set state that carries into the cells after them.
      const auto drawn = DecodeTeletextRow(bytes);
      // Text is never written: in alphanumerics only spaces.
      bool text = false;
      for (int k = 0; k < c.cells; ++k) {
        // A row can show text when a pattern byte falls in alphanumerics, as one can before any
        // graphics colour code. Such rows are left out of the minimum because the search may not
        // write them.
        text |= drawn[k].set == TeletextSet::kAlphanumeric && drawn[k].character != kTeletextSpace;
      }
      if (!text) least = std::min(least, error_of(drawn));
      int k = c.cells - 1;
      while (k >= 0 && ++digits[k] == symbols.size()) digits[k--] = 0;
      if (k < 0) break;
    }

    const TeletextRow found =
        SearchTeletextRow(*picture, row, c.cells, options, {c.colours, c.patterns}, eye);
    ASSERT_EQ(found.bytes.size(), static_cast<std::size_t>(c.cells));
    // Every byte written must come from the allowed symbols, so the options and the given colours
    // and patterns bind the search.
    for (const std::uint8_t byte : found.bytes) {
      EXPECT_NE(std::find(symbols.begin(), symbols.end(), byte), symbols.end()) << int{byte};
    }
    std::copy(found.bytes.begin(), found.bytes.end(), bytes.begin());
    std::fill(bytes.begin() + c.cells, bytes.end(), kTeletextSpace);
    // The found row is measured again with the same memoised sums rather than trusting
    // found.error. Both values are then compared with the brute-force least. The relative
    // tolerance allows for sums taken in a different order.
    const double measured = error_of(DecodeTeletextRow(bytes));
    EXPECT_NEAR(measured, least, 1e-4 * least) << "seed " << place.seed;
    EXPECT_NEAR(found.error, least, 1e-4 * least) << "seed " << place.seed;
  }
}

std::string BruteCaseName(
    const testing::TestParamInfo<std::tuple<BruteCase, bool, bool, bool>>& info) {
  const BruteCase& c = std::get<0>(info.param);
  return std::string(c.name) + "_" +
         OptionsName(CodeOptions(std::get<1>(info.param), std::get<2>(info.param),
                                 std::get<3>(info.param)));
}

// Three cases times two values of each option gives 24 instantiations, which BruteCaseName names
// like FourCells_hold_sep_bg.
INSTANTIATE_TEST_SUITE_P(Rows, TeletextBruteForceTest,
                         testing::Combine(testing::ValuesIn(kBruteCases), testing::Bool(),
                                          testing::Bool(), testing::Bool()),
                         BruteCaseName);

TEST(TeletextSearchTest, AScreenIsTheSameOnAnyNumberOfThreads) {
  const auto picture = MakePicture(3);
  const std::vector<std::uint8_t> one = *SearchTeletextScreen(*picture, {}, 1);
  ASSERT_EQ(one.size(), static_cast<std::size_t>(kTeletextBytes));
  EXPECT_EQ(*SearchTeletextScreen(*picture, {}, 2), one);
  EXPECT_EQ(*SearchTeletextScreen(*picture, {}, 5), one);
}

TEST(TeletextSearchTest, ReportsEachRowAndStopsWhenTold) {
  const auto picture = MakePicture(7);
  std::vector<double> told;
  const auto whole = SearchTeletextScreen(*picture, {}, 1, [&](double fraction) {
    told.push_back(fraction);
    return true;
  });
  ASSERT_TRUE(whole);
  ASSERT_EQ(told.size(), static_cast<std::size_t>(kTeletextRows));
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_DOUBLE_EQ(told.back(), 1.0);
  int asked = 0;
  // The callback allows the first two rows and refuses at the third. The screen search must then
  // return no result and ask nothing further.
  EXPECT_FALSE(SearchTeletextScreen(*picture, {}, 1, [&](double) { return ++asked < 3; }));
  EXPECT_EQ(asked, 3);
}

TEST(TeletextSearchTest, AFlatColourIsOneCodeThenSolidGraphics) {
  auto picture = CreateBlankImage(kTeletextGridWidth, kTeletextGridHeight);
  for (int y = 0; y < kTeletextGridHeight; ++y) {
    for (int x = 0; x < kTeletextGridWidth; ++x) picture->row(y)[x] = FixedColours[3];
  }
  const std::vector<std::uint8_t> memory = *SearchTeletextScreen(*picture, {});
  const auto drawn = RenderTeletext(memory);
  ASSERT_NE(drawn, nullptr);
  // A row starts in alphanumerics on black, so its first code costs a cell; the search may
  // spend a second one on a white background, nearer yellow than black is. Every other cell is
  // solid yellow.
  for (int y = 0; y < drawn->height(); ++y) {
    // Columns are checked from the third cell on; the first two cells are left to the codes.
    for (int x = 2 * kTeletextCellWidth; x < drawn->width(); ++x) {
      ASSERT_EQ(drawn->row(y)[x], FixedColours[3]) << x << "," << y;
    }
  }
}

TEST(TeletextSearchTest, ForbiddenCodesAreNeverWritten) {
  const auto picture = MakePicture(4);
  TeletextOptions options;
  options.hold = options.separated = options.background = false;
  const std::vector<std::uint8_t> memory = *SearchTeletextScreen(*picture, options);
  for (const std::uint8_t byte : memory) {
    // The top bit is masked so both forms of a byte are judged alike. A control code below 0x20 is
    // allowed only if it is one of the seven graphics colour codes.
    const int code = byte & 0x7F;
    EXPECT_TRUE(code >= 0x20 || (code > kGraphicsColour && code < kGraphicsColour + 8))
        << int{byte};
  }
}

TEST(TeletextSearchTest, ACaptionShowsInWhiteOnBlackWithTheRowSearchedAroundIt) {
  const auto picture = MakePicture(6);
  for (const bool top : {false, true}) {
    TeletextOptions options;
    options.caption = "Hello, \xC3\xA9";
    options.caption_top = top;
    // Each column holds the byte the caption fixes, or a negative value where the search is free
    // to choose.
    const std::array<int, kTeletextColumns> fixed = CaptionCells(options);
    const std::vector<std::uint8_t> memory = *SearchTeletextScreen(*picture, options);
    const int row = top ? 0 : kTeletextRows - 1;
    // Eight characters, the last with no place in the set: centred after a black background
    // and a white text code.
    const std::string expected = "Hello, ?";
    // Two cells go to the codes, then the eight characters are centred in kMaxCaption. The halving
    // rounds down, so an odd leftover cell falls after the text.
    const int start = 2 + (kMaxCaption - 8) / 2;
    EXPECT_EQ(fixed[start - 2], 0x9C);
    EXPECT_EQ(fixed[start - 1], 0x87);
    std::array<std::uint8_t, kTeletextColumns> bytes;
    std::copy_n(memory.begin() + row * kTeletextColumns, kTeletextColumns, bytes.begin());
    for (int k = 0; k < kTeletextColumns; ++k) {
      if (fixed[k] >= 0) {
        EXPECT_EQ(bytes[k], fixed[k]) << k;
      }
    }
    const auto drawn = DecodeTeletextRow(bytes);
    for (int k = 0; k < 8; ++k) {
      const TeletextCell& cell = drawn[start + k];
      EXPECT_EQ(cell.character, static_cast<std::uint8_t>(expected[k])) << k;
      EXPECT_EQ(cell.set, TeletextSet::kAlphanumeric) << k;
      EXPECT_EQ(cell.foreground, 7) << k;
      EXPECT_EQ(cell.background, 0) << k;
    }
    // The other rows are the search's own, as without a caption.
    const std::vector<std::uint8_t> plain = *SearchTeletextScreen(*picture, {});
    const int other = top ? kTeletextRows - 1 : 0;
    EXPECT_TRUE(std::equal(plain.begin() + other * kTeletextColumns,
                           plain.begin() + (other + 1) * kTeletextColumns,
                           memory.begin() + other * kTeletextColumns));
  }
}

TEST(TeletextSearchTest, PlacesTheSearchNeverReadsHaveNoError) {
  const auto picture = MakePicture(5);
  const TeletextCell cell;
  // A row equal to kTeletextRows and a column equal to kTeletextColumns are each one past the end,
  // and both must give NaN. So must a picture that is not the grid's size; for that picture the
  // row search returns no bytes.
  EXPECT_TRUE(std::isnan(TeletextCellError(*picture, kTeletextRows, 0, cell)));
  EXPECT_TRUE(std::isnan(TeletextCellError(*picture, 0, kTeletextColumns, cell)));
  const auto small = CreateBlankImage(80, 75);
  EXPECT_TRUE(std::isnan(TeletextCellError(*small, 0, 0, cell)));
  EXPECT_TRUE(SearchTeletextRow(*small, 0, 4, {}).bytes.empty());
}

}  // namespace
}  // namespace zarbex
