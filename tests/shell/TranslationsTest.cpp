// The application's translations: the English file translates the alerts, the filter titles, the
// interface definition and the default table; Qt's own file makes the alerts' buttons speak the
// user's language; without a translator every text is its Chinese source text. A session speaks one
// language, the filter panel's images included.

#include "engine/FilterCatalogue.h"
#include "platform/ui/Images.h"
#include "shell/FIlterViewController.h"
#include "shell/Translations.h"

#include "MainWindowFixture.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QImage>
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

// One language a session: the interface's, which a locale without a translation (C, POSIX, or a
// language not translated) leaves at the source texts' Chinese; Qt's own texts, the default locale
// and the images with words follow it, and all comes back when the session's language goes.
TEST(TranslationsTest, QtsTextsAndTheImagesFollowTheLanguageTheInterfaceChose)
{
    struct Case {
        const char* what;
        QLocale locale;
        QLocale::Language language;
        const char* exportDone;
        const char* cancel;
        const char* imageFolder;
    };
    const Case cases[] = {
        {"C", QLocale::c(), QLocale::Chinese, "导出成功", "取消", ""},
        {"POSIX", QLocale(QStringLiteral("POSIX")), QLocale::Chinese, "导出成功", "取消", ""},
        {"German, not translated", QLocale(QLocale::German, QLocale::Germany), QLocale::Chinese, "导出成功", "取消", ""},
        {"English", english, QLocale::English, "Export finished", "Cancel", "en/"},
        {"British English", QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale::English, "Export finished", "Cancel", "en/"},
        {"Chinese", chinese, QLocale::Chinese, "导出成功", "取消", ""},
    };
    const QLocale before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            const InterfaceLanguage session(c.locale);
            EXPECT_EQ(session.language().language(), c.language);
            EXPECT_EQ(QLocale().language(), c.language);
            EXPECT_EQ(QCoreApplication::translate("ViewController", "导出成功"), QString::fromUtf8(c.exportDone));
            QDialogButtonBox buttons(QDialogButtonBox::Cancel);
            EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8(c.cancel));
            EXPECT_EQ(platform::ui::imagePathNamed(QStringLiteral("褐色怀旧_selected")),
                      QStringLiteral(":/images/%1褐色怀旧_selected.png").arg(QString::fromUtf8(c.imageFolder)));
            // Images without words have one form for every language.
            EXPECT_EQ(platform::ui::imagePathNamed(QStringLiteral("Play")), QStringLiteral(":/images/Play.png"));
        }
        EXPECT_EQ(QLocale(), before);
        EXPECT_EQ(QCoreApplication::translate("ViewController", "导出成功"), QStringLiteral("导出成功"));
    }
}

// The filter panel's images in each language: the same filtered picture above a caption of that
// language, whole within its strip.
TEST(TranslationsTest, TheFilterPanelsImagesAreCaptionedInEachLanguage)
{
    constexpr int captionHeight = 32;
    constexpr int bottomCorners = 4;
    for (const QString& normal : FIlterViewController::normalImageNames()) {
        for (const QString& name : {normal, normal + QStringLiteral("_selected")}) {
            SCOPED_TRACE(name.toStdString());
            const QImage chinese(QStringLiteral(":/images/%1.png").arg(name));
            const QImage english(QStringLiteral(":/images/en/%1.png").arg(name));
            ASSERT_FALSE(chinese.isNull());
            ASSERT_EQ(english.size(), chinese.size());
            const int pictureHeight = chinese.height() - captionHeight;
            EXPECT_EQ(english.copy(0, 0, english.width(), pictureHeight), chinese.copy(0, 0, chinese.width(), pictureHeight));
            const QImage chineseCaption = chinese.copy(0, pictureHeight, chinese.width(), captionHeight);
            const QImage englishCaption = english.copy(0, pictureHeight, english.width(), captionHeight);
            // "RGB" is the same word in both languages.
            EXPECT_EQ(englishCaption == chineseCaption, normal == QLatin1String("RGB"));
            // No letter reaches the strip's ends: there the English strip is the Chinese one's
            // (its colour, the selected images' rim).
            for (int x : {2, english.width() - 3})
                EXPECT_EQ(englishCaption.copy(x, 0, 1, captionHeight - bottomCorners),
                          chineseCaption.copy(x, 0, 1, captionHeight - bottomCorners)) << "column " << x;
        }
    }
}
