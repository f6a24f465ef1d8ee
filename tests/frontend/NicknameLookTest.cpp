// The account screens refuse the names the server's rule refuses, before
// anything is sent; names that only look like an existing one are the
// server's to refuse ("nickname already taken").
#include "FrontendFixture.h"
#include "online/AccountRules.h"

TEST_F(FrontendTest, NamesOutsideTheServersRuleAreRefusedOnTheDevice) {
    for (const char* bad : {"Marble\u200B", "\uFEFFMarble", "Marble ", " Marble", "Mar  ble", "Marble\u00A0",
                            "M\u0430rble", "\u202EelbraM"}) {
        EXPECT_FALSE(AccountRules::nicknameCharactersAllowed(bad)) << bad;
        EXPECT_FALSE(AccountRules::checkCreation(bad, "password", "a@b.cd").empty()) << bad;
        EXPECT_FALSE(AccountRules::checkMigration(bad, "password", "a@b.cd").empty()) << bad;
    }
    // Typed in decomposed form, sent composed: allowed.
    for (const char* good :
         {"Cafe\u0301", "Zo\u00EB M\u00FCller", "\u0414\u043C\u0438\u0442\u0440\u0438\u0439",
          "\u5C71\u7530\u592A\u90CE", "Mar ble", "MARBLE"})
        EXPECT_TRUE(AccountRules::checkCreation(good, "password", "a@b.cd").empty()) << good;
}
