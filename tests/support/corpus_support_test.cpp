/*
 * Checks the corpus helpers: the hash function against fixed digests for empty, one-block and
 * two-block inputs, and, when the shared corpus folder is present, that reading it yields many
 * rows, some of them with no expected hash.
 */
#include "support/corpus.h"

#include <gtest/gtest.h>

namespace zarbex::testing_support {
namespace {

TEST(CorpusSupportTest, Sha256MatchesKnownDigests) {
  EXPECT_EQ(Sha256Hex(nullptr, 0),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const std::string abc = "abc";
  EXPECT_EQ(Sha256Hex(reinterpret_cast<const unsigned char*>(abc.data()), abc.size()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(Sha256Hex(reinterpret_cast<const unsigned char*>(two_blocks.data()),
                      two_blocks.size()),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(CorpusSupportTest, ReadsEveryRow) {
  ZARBEX_SKIP_WITHOUT_CORPUS();
  const auto entries = ReadCorpus();
  EXPECT_GT(entries.size(), 500u);
  int refused = 0;
  // A row with an empty hash is one whose load must yield no image, so this counts those rows.
  for (const auto& entry : entries) refused += entry.sha256.empty();
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace zarbex::testing_support
