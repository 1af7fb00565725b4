// Account passwords: the secret store when it answers, this run's memory when it does not, and the desktop's
// Secret Service itself on a private session bus with an unlocked keyring.
#include "platform/secret/secret.h"
#include "tests/support/platform/FakeSecretStore.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Secret_test {

namespace {

using platform::SecretPlace;

class AccountSecretTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::SetAccountSecretStore(&store); }
    void TearDown() override { platform::SetAccountSecretStore(nullptr); }
    testsupport::FakeSecretStore store;
};

TEST_F(AccountSecretTest, PasswordsGoToTheStoreKeyedByProductAndUser) {
    EXPECT_EQ(platform::StoreAccountSecret("game", "mia", "pw1"), SecretPlace::kStore);
    EXPECT_EQ(platform::StoreAccountSecret("game", "kai", "pw2"), SecretPlace::kStore);
    EXPECT_EQ(platform::StoreAccountSecret("other", "mia", "pw3"), SecretPlace::kStore);
    EXPECT_EQ(store.secrets.size(), 3u);
    std::string password;
    ASSERT_TRUE(platform::LookupAccountSecret("game", "mia", &password));
    EXPECT_EQ(password, "pw1");
    platform::EraseAccountSecret("game", "mia");
    EXPECT_FALSE(platform::LookupAccountSecret("game", "mia", &password));
    ASSERT_TRUE(platform::LookupAccountSecret("other", "mia", &password));
    EXPECT_EQ(password, "pw3");
}

TEST_F(AccountSecretTest, WithoutAStoreThePasswordLivesForTheRunOnly) {
    store.reachable = false;
    EXPECT_EQ(platform::StoreAccountSecret("game", "mia", "pw"), SecretPlace::kSession);
    EXPECT_TRUE(store.secrets.empty());
    std::string password;
    ASSERT_TRUE(platform::LookupAccountSecret("game", "mia", &password));
    EXPECT_EQ(password, "pw");
    // A store that answers again takes the password over; the memory copy goes.
    store.reachable = true;
    EXPECT_EQ(platform::StoreAccountSecret("game", "mia", "new"), SecretPlace::kStore);
    store.secrets.clear();
    EXPECT_FALSE(platform::LookupAccountSecret("game", "mia", &password));
    // Erasing forgets the memory copy as well.
    store.reachable = false;
    platform::StoreAccountSecret("game", "kai", "pw");
    platform::EraseAccountSecret("game", "kai");
    EXPECT_FALSE(platform::LookupAccountSecret("game", "kai", &password));
}

// The real Secret Service: only inside the private bus and keyring that the "platform_secret_keyring" test
// starts (never the desktop's own keyring of a developer running the tests).
TEST(DesktopSecretStore, StoresFindsAndErasesOnAnUnlockedKeyring) {
    if (!std::getenv("VELMORRA_SECRET_TEST"))
        GTEST_SKIP() << "runs only inside its private session bus and keyring (platform_secret_keyring)";
    platform::SecretStore& store = platform::DesktopSecretStore();
    if (!store.Reachable())
        GTEST_SKIP() << "no Secret Service answers on the session bus";
    const std::string product = "velmorra_test", user = "tester&co";
    ASSERT_TRUE(store.Store(product, user, "p@ss word"));
    std::string found;
    ASSERT_TRUE(store.Lookup(product, user, &found));
    EXPECT_EQ(found, "p@ss word");
    EXPECT_FALSE(store.Lookup(product, "someone else", &found));
    EXPECT_TRUE(store.Erase(product, user));
    EXPECT_FALSE(store.Lookup(product, user, &found));
}

} // namespace

} // namespace Secret_test
