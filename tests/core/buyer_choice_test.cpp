#include <gtest/gtest.h>

#include "data/buyer_choice.h"
#include "support/data_fixture.h"

// The buyer a run works for: chosen by its exact code on the buyer table ZQ60 holds, with the
// run values tickets, voidings and prints take from it.
TEST(BuyerChoice, TheChosenBuyersRowAndRunValues) {
    DataFixture f;
    // Listed before "1", a code that starts with "1" must not be taken for it.
    f.exec("UPDATE atvevo SET v_akod = '12', v_nyilatk = 'Első', v_verzio = 'L'");
    f.exec(
        "INSERT INTO atvevo (v_akod, v_neve, v_nyilatk, v_verzio) "
        "VALUES ('1', 'Alföldi Termény Bt.', 'Második', ' ')");

    struct Case {
        const char* code;
        const char* name;
        const char* statement;
        const char* variant;
    };
    for (const Case& c : {Case{"1", "Alföldi Termény Bt.", "Második", ""},
                          Case{"12", "Tisza-Mező Termény Kft.", "Első", "L"}}) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(chooseBuyer(f.data(), f.run(), c.code));
        EXPECT_EQ(f.data().query("ZQ60").text("V_NEVE"), c.name);
        EXPECT_EQ(f.data().query("ZQ60").rowCount(), 2);  // the selection's list stays whole
        EXPECT_EQ(f.run().buyerCode, c.code);
        EXPECT_EQ(f.run().typeTicket, "1");
        EXPECT_EQ(f.run().typeVoiding, "4");
        EXPECT_EQ(f.run().defaultStatement, c.statement);
        EXPECT_EQ(f.run().printVariant, c.variant);
    }

    // An unknown code changes nothing.
    EXPECT_FALSE(chooseBuyer(f.data(), f.run(), "3"));
    EXPECT_FALSE(chooseBuyer(f.data(), f.run(), ""));
    EXPECT_EQ(f.run().buyerCode, "12");
    EXPECT_EQ(f.run().printVariant, "L");
}

TEST(BuyerChoice, PrintVariantIsTheFirstCharacterOfTheVersion) {
    EXPECT_EQ(printVariantOf(""), "");
    EXPECT_EQ(printVariantOf("   "), "");
    EXPECT_EQ(printVariantOf("L"), "L");
    EXPECT_EQ(printVariantOf("Ox"), "O");
}
