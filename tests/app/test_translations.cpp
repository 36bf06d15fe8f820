// Every text a user sees goes through translation. A pseudo-translation
// marks each translated text and makes it 40 % longer; the windows are then
// opened and walked: a visible text without the marks never reached a
// translator, and one that no longer fits its control would be cut off in a
// longer language. The German translation is loaded as the program loads it.
#include "ShellTestSupport.h"

#include "manager/ManagerWindow.h"
#include "platform/ProgramFolder.h"
#include "platform/Translations.h"
#include "sticker/StickerMenu.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>

using namespace pv::test;

namespace {

const QString kOpen = QStringLiteral("\u27e6");
const QString kClose = QStringLiteral("\u27e7");

// Each text marked and 40 % longer, as a long language makes it.
class PseudoTranslator : public QTranslator
{
public:
    QString translate(const char *, const char *source, const char *, int) const override
    {
        if (!source || !*source)
            return QString();
        const QString text = QString::fromUtf8(source);
        return kOpen + text + QString((text.size() * 2 + 4) / 5, QLatin1Char('~')) + kClose;
    }
    bool isEmpty() const override { return false; }
};

struct Found
{
    QStringList untranslated; // "<object> <text>"
    QStringList clipped;
};

QString Describe(const QObject *object, const QString &text)
{
    return QStringLiteral("%1 \"%2\"").arg(object->objectName(), text);
}

// A text is data, not wording, when it has no letters (numbers, dates,
// "...") or is one of the values the test itself put in.
bool IsData(const QString &text, const QStringList &data)
{
    const QString plain = QString(text).remove(QLatin1Char('&')).trimmed();
    if (plain.isEmpty())
        return true;
    bool letters = false;
    for (QChar c : plain)
        letters = letters || c.isLetter();
    if (!letters)
        return true;
    for (const QString &value : data)
        if (plain.contains(value))
            return true;
    return false;
}

void Check(const QObject *object, const QString &text, const QStringList &data, Found &found)
{
    if (!IsData(text, data) && !text.contains(kOpen))
        found.untranslated << Describe(object, text);
}

void CheckMenu(const QMenu *menu, const QStringList &data, Found &found)
{
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        Check(action, action->text(), data, found);
        if (action->menu())
            CheckMenu(action->menu(), data, found);
    }
}

// Single-line texts that the control shows whole only when it is at least
// as wide as it asks to be.
bool Clipped(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->wordWrap() || label->text().isEmpty() || label->text().contains(QLatin1Char('\n')))
            return false;
        return label->sizeHint().width() > label->width();
    }
    if (qobject_cast<const QAbstractButton *>(widget))
        return !static_cast<const QAbstractButton *>(widget)->text().isEmpty()
               && widget->sizeHint().width() > widget->width();
    return false;
}

Found Walk(QWidget *window, const QStringList &data)
{
    Found found;
    Check(window, window->windowTitle(), data, found);
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            Check(w, label->text(), data, found);
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            Check(w, button->text(), data, found);
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            Check(w, group->title(), data, found);
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            Check(w, edit->placeholderText(), data, found);
        else if (auto *tabs = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                Check(w, tabs->tabText(i), data, found);
        else if (auto *tree = qobject_cast<QTreeWidget *>(w))
            for (int i = 0; i < tree->columnCount(); ++i)
                Check(w, tree->headerItem()->text(i), data, found);
        else if (auto *bar = qobject_cast<QMenuBar *>(w))
            for (QAction *action : bar->actions()) {
                Check(action, action->text(), data, found);
                if (action->menu())
                    CheckMenu(action->menu(), data, found);
            }
        if (!w->accessibleName().isEmpty())
            Check(w, w->accessibleName(), data, found);
        if (Clipped(w))
            found.clipped << Describe(w, qobject_cast<QLabel *>(w) ? static_cast<QLabel *>(w)->text()
                                                                   : static_cast<QAbstractButton *>(w)->text())
                                 + QStringLiteral(" %1 px wide, needs %2").arg(w->width()).arg(w->sizeHint().width());
    }
    return found;
}

class Translations : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        QCoreApplication::installTranslator(&pseudo);
    }
    void TearDown() override
    {
        QCoreApplication::removeTranslator(&pseudo);
        if (TfrmManager *manager = OpenManagerWindow())
            manager->close();
        ShellTest::TearDown();
    }

    PseudoTranslator pseudo;
};

TEST_F(Translations, EveryTextOfTheNoteItsMenuAndTheManagerGoesThroughTranslation)
{
    TfrmStickerMain form;
    const QStringList data = {QStringLiteral("a note to read"), ProductTitle()};
    TfrmStick *sticker = Restore(data[0]);
    {
        const Found found = Walk(sticker, data);
        EXPECT_EQ(found.untranslated, QStringList());
    }
    {
        Found found;
        CheckMenu(sticker->MakeMenu(), data, found);
        EXPECT_EQ(found.untranslated, QStringList());
    }

    form.RunStartRequest({pv::StartAction::Manager, QString()});
    TfrmManager *manager = OpenManagerWindow();
    ASSERT_TRUE(manager);
    manager->show();
    // The counts as they read in use, and the layout settled.
    manager->stShown->setText(QCoreApplication::translate("TfrmManager", "Shown:%1").arg(100));
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const Found found = Walk(manager, data);
    EXPECT_EQ(found.untranslated, QStringList());
    // The manager lays itself out: 40 % longer texts still show whole.
    EXPECT_EQ(found.clipped, QStringList());
}

TEST(TranslationFiles, GermanLoadsForAGermanLocaleAndNothingForEnglish)
{
    pv::SetProgramDataFolder(QStringLiteral(PV_PROGRAM_DIR));
    QCoreApplication &app = *QCoreApplication::instance();
    const QString before = QCoreApplication::translate("TfrmManager", "Hide All");
    ASSERT_EQ(before, QStringLiteral("Hide All"));

    EXPECT_EQ(pv::InstallTranslations(app, QLocale(QLocale::English, QLocale::UnitedStates)), QString());
    EXPECT_EQ(QCoreApplication::translate("TfrmManager", "Hide All"), QStringLiteral("Hide All"));

    ASSERT_EQ(pv::InstallTranslations(app, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("de_DE"));
    EXPECT_EQ(QCoreApplication::translate("TfrmManager", "Hide All"), QStringLiteral("Alle verbergen"));
    EXPECT_EQ(QCoreApplication::translate("TfrmManager", "Shown:%1").arg(3), QStringLiteral("Sichtbar:3"));
    // Qt's own buttons follow, where Qt's German is installed.
    const QString qtCancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    if (QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm")))
        EXPECT_EQ(qtCancel, QStringLiteral("Abbrechen"));

    for (QTranslator *t : app.findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    pv::SetProgramDataFolder(QString());
}

} // namespace
