// The application's translations: the English file translates the alerts, the filter titles, the
// interface definition and the default table; Qt's own file makes the alerts' buttons speak the
// user's language; without a translator every text is its Chinese source text.

#include "engine/FilterCatalogue.h"
#include "shell/Translations.h"

#include "MainWindowFixture.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale chinese(QLocale::Chinese, QLocale::China);

} // namespace

TEST(TranslationsTest, EnglishTranslatesEveryKindOfText)
{
    {
        const auto translator = installTranslations(english);
        ASSERT_NE(translator, nullptr);
        EXPECT_EQ(QCoreApplication::translate("ViewController", "导出成功"), QStringLiteral("Export finished"));
        EXPECT_EQ(QCoreApplication::translate("Main", "打开"), QStringLiteral("Open"));
        EXPECT_EQ(localizedString("Speed Normal"), QStringLiteral("Normal speed"));
        const QStringList titles = FilterCatalogue::effectsTitle();
        ASSERT_EQ(titles.size(), 10);
        EXPECT_EQ(titles[0], QStringLiteral("Original"));
        EXPECT_EQ(titles[2], QStringLiteral("Invert"));
        EXPECT_EQ(titles[7], titles[9]);
    }
    // Gone with its translator: the source texts again.
    EXPECT_EQ(QCoreApplication::translate("ViewController", "导出成功"), QStringLiteral("导出成功"));
    EXPECT_EQ(FilterCatalogue::effectsTitle()[2], QStringLiteral("反色"));
}

TEST(TranslationsTest, ChineseTranslatesTheTextsWrittenInEnglishAndKeepsTheChineseOnes)
{
    const auto translator = installTranslations(chinese);
    ASSERT_NE(translator, nullptr);
    EXPECT_EQ(QCoreApplication::translate("Main", "Open a video"), QStringLiteral("打开视频"));
    EXPECT_EQ(QCoreApplication::translate("Main", "打开"), QStringLiteral("打开"));
    EXPECT_EQ(localizedString("Speed Normal"), QStringLiteral("正常速度"));
}

TEST(TranslationsTest, QtsOwnTextsFollowTheLanguageAndAnUnknownOneLoadsNothing)
{
    const auto qt = installQtTranslations(chinese);
    ASSERT_NE(qt, nullptr) << "qtbase_zh_CN.qm is missing (package qt6-translations-l10n)";
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(installTranslations(QLocale(QLocale::Welsh, QLocale::UnitedKingdom)), nullptr);
}

// The alert a user meets when exporting without an edit, with the English translation installed.
TEST_F(MainWindowTest, AnAlertSpeaksTheInstalledLanguage)
{
    const auto translator = installTranslations(english);
    ASSERT_NE(translator, nullptr);
    vc().outputVideo(nullptr);
    auto* box = window()->findChild<QMessageBox*>(QStringLiteral("alertSheet"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Note"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("You have not edited the video yet!"));
    box->close();
}
