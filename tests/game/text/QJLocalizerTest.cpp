/*
 * Tests the localizer that keeps one text table per topic: expanding $Topic.Key$ references,
 * escaping text so that expansion gives it back, reloading on a change of language, and the calls
 * scripts make. The fixture writes two topics but loads only InGame, so Online serves as a topic
 * that exists on the device and is not loaded. Reloading reads the files again, so a test can
 * change a file and see whether a call really went back to it.
 */
#include "game/text/QJLocalizer.h"

#include "base/containers/TextUtilities.h"
#include "core/script/CoreScript.h"
#include "tests/game/text/LocalizerTestSupport.h"
#include "tests/support/ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
class QJLocalizerTest : public LocalizerWorld
{
protected:
    QJLocalizerTest()
    {
        // "Lines" holds a backslash and the letter n as two characters, not a line break. "Nested"
        // and "Cost" hold dollars that would change if inserted text were expanded a second time.
        SetTopic(
            "English", "InGame",
            {{"Added", "Objective added"}, {"Lines", "one\\ntwo"}, {"Nested", "see $InGame.Added$"}, {"Cost", "$$5"}});
        SetTopic("English", "Online", {{"LoadingSettings", "Loading..."}});
        mLocalizer->SetLanguageName(String("English"));
        EXPECT_TRUE(mLocalizer->LoadStrings(String("InGame")));
    }

    // An unknown topic gives the "not found" message, while an unknown key in a loaded topic gives
    // "ERROR!", so the tests can tell the two apart.
    std::string Get(const char* topic, const char* key)
    {
        return mLocalizer->GetStringByInGameID(String(topic), String(key)).GetText();
    }

    // The localizer is passed explicitly, so these tests need no application.
    std::string Expand(const char* text) { return ExpandLocalizedText(String(text), mLocalizer.Get()).GetText(); }

    Counted<QJLocalizer> mLocalizer{new QJLocalizer()};
};

TEST_F(QJLocalizerTest, ExpandsReferencesAndDoubledDollars)
{
    // Text is read from left to right. In "$$$InGame.Added$" the first two dollars become one and
    // the third opens a reference. In the last row the dollar after "Cost" closes its reference,
    // so the next one opens a new reference and the two are not taken as a pair.
    const struct
    {
        const char* mText;
        const char* mExpanded;
    } cases[] = {
        {"plain", "plain"},
        {"Now: $InGame.Added$!", "Now: Objective added!"},
        {"$$", "$"},
        {"a$$b$$", "a$b$"},
        {"$$$InGame.Added$", "$Objective added"},
        {"[$InGame.Added", "[Objective added"},                        // an unterminated reference runs to the end
        {"tail $", "tail Localization topic not found."},              // empty topic and key
        {"$Online.LoadingSettings$", "Localization topic not found."}, // not loaded
        {"$InGame.Missing$", "ERROR!"},
        {"$NoDot$", "Localization topic not found."},
        {"$ingame.Added$", "Objective added"},     // topics match without regard to case
        {"$InGame.Lines$", "onetwo"},              // the "\n" pairs are taken out
        {"$InGame.Nested$", "see $InGame.Added$"}, // the inserted text is not expanded again
        {"$InGame.Cost$$InGame.Added$", "$$5Objective added"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mText);
        EXPECT_EQ(Expand(c.mText), c.mExpanded);
    }
    EXPECT_EQ(std::string(ExpandLocalizedText(String("$InGame.Added$"), nullptr).GetText()),
              "Localization topic not found.");
}

TEST_F(QJLocalizerTest, EscapedTextsExpandBackToThemselves)
{
    // Includes texts that look like references: they must come back as written and not be looked
    // up.
    for (const char* text : {"", "$", "$$", "costs $5", "$InGame.Added$", "name$", "a$b$$c$$$"})
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(Expand(EscapeMenuText(String(text)).GetText()), text);
    }
    // Markup characters come out escaped for the markup parser, which gives them back.
    String markup;
    // The expected text comes from EscapeMarkup itself, so the check holds whatever escapes it
    // uses.
    EscapeMarkup(String("<b>$&"), markup);
    EXPECT_EQ(Expand(EscapeMenuText(String("<b>$&")).GetText()), markup.GetText());
}

TEST_F(QJLocalizerTest, ANewLanguageReloadsEveryTopicInOrder)
{
    SetTopic("French", "InGame", {{"Added", "Nouvel objectif"}});
    SetTopic("French", "Online", {{"LoadingSettings", "Chargement..."}});
    // The fixture has loaded InGame already, so Online becomes the second topic, and the reload
    // must keep that order.
    EXPECT_TRUE(mLocalizer->LoadStrings(String("Online")));

    mLocalizer->SetLanguageName(String("French"));
    ASSERT_EQ(mLocalizer->GetTopics().GetCount(), 2);
    EXPECT_STREQ(mLocalizer->GetTopics()[0].mTopic.GetText(), "InGame");
    EXPECT_STREQ(mLocalizer->GetTopics()[1].mTopic.GetText(), "Online");
    EXPECT_EQ(Get("InGame", "Added"), "Nouvel objectif");
    EXPECT_EQ(Get("Online", "LoadingSettings"), "Chargement...");
    // The French file lacks this key. The reload drops the English texts and does not fall back to
    // them.
    EXPECT_EQ(Get("InGame", "Lines"), "ERROR!");

    // The language name is compared exactly: another case reloads, the same name does not.
    SetTopic("French", "InGame", {{"Added", "rechargé"}});
    mLocalizer->SetLanguageName(String("French"));
    // The file has changed but the language has not, so the text loaded earlier is still served.
    EXPECT_EQ(Get("InGame", "Added"), "Nouvel objectif");
    // Differing only in case is enough to force a reload, and the in-memory device still finds the
    // "French" folder.
    mLocalizer->SetLanguageName(String("french"));
    EXPECT_EQ(Get("InGame", "Added"), "rechargé");
}

TEST_F(QJLocalizerTest, LoadingALoadedTopicReplacesItsTexts)
{
    SetTopic("English", "InGame", {{"Added", "changed"}});
    // The topic matches the loaded one without regard to case, so its entry is reused and the
    // count stays 1.
    EXPECT_TRUE(mLocalizer->LoadStrings(String("INGAME")));
    EXPECT_EQ(mLocalizer->GetTopics().GetCount(), 1);
    EXPECT_EQ(Get("InGame", "Added"), "changed");
    // The new file has only "Added"; the old texts are replaced as a whole, not merged.
    EXPECT_EQ(Get("InGame", "Lines"), "ERROR!");

    // A topic whose file is cut keeps its entry and answers the table's result.
    SetTopic("English", "EndGame", std::string("\0\0\0\0\5\0\0\0Ab", 10));
    EXPECT_FALSE(mLocalizer->LoadStrings(String("EndGame")));
    EXPECT_NE(mLocalizer->FindTopic(String("endgame")), nullptr);

    mLocalizer->ClearStrings();
    // Clearing removes the topics themselves, so the next lookup reports a missing topic and not a
    // missing key.
    EXPECT_EQ(mLocalizer->GetTopics().GetCount(), 0);
    EXPECT_EQ(Get("InGame", "Added"), "Localization topic not found.");
}

TEST_F(QJLocalizerTest, ScriptsReachTheLookupsAsMethods)
{
    CoreScript script;
    ASSERT_TRUE(LoadScriptSource(script.GetContext(),
                                 "function run() return gLocalizer:GetStringByInGameID('InGame', 'Added') .. '|' .. "
                                 "gLocalizer:GetStringByInGameID2('[$InGame.Added$]') .. '|' .. "
                                 "gLocalizer:GetLanguageName() end"));
    // The function looks the global up when it runs, so it is enough to set it after loading the
    // source and before the call.
    script.SetGlobalObject(String("gLocalizer"), mLocalizer.Get());
    const char* text = nullptr;
    ASSERT_TRUE(script.GetContext().CallFunctionWithResult("run", 's', &text))
        << script.GetContext().GetLastError().GetText();
    EXPECT_STREQ(text, "Objective added|[Objective added]|English");
}
} // namespace
