// argon2id hashes at no less than the minimum cost.
#include <gtest/gtest.h>

#include "server/PasswordHasher.h"

namespace marble::server {
namespace {

TEST(PasswordHasherTest, HashesAtLeastAtTheMinimumCost) {
    PasswordHasher hasher(HashCost{1, 8}, 1);  // below the minimum: raised to it
    auto hash = hasher.hash("correct horse");
    ASSERT_TRUE(hash.has_value());
    EXPECT_EQ(hash->rfind("$argon2id$v=19$m=19456,t=2,", 0), 0u) << *hash;
    EXPECT_EQ(hasher.verify(*hash, "correct horse"), PasswordHasher::Result::match);
    EXPECT_EQ(hasher.verify(*hash, "correct horsf"), PasswordHasher::Result::mismatch);
    EXPECT_EQ(hasher.verify("not a hash", "correct horse"), PasswordHasher::Result::mismatch);
    EXPECT_EQ(hasher.verifyDummy("anything"), PasswordHasher::Result::mismatch);
    EXPECT_NE(*hasher.hash("correct horse"), *hash);  // salted
}

}  // namespace
}  // namespace marble::server
