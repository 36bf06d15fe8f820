// Dialogs open above the notes with the focus; file choosers start in the
// last folder used or the documents, at a size that shows their columns.
#include "support/ModalAnswer.h"
#include "common/Dialogs.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using pv::test::WhenModal;

// A stand-in for a note: a stay-on-top tool window the dialog must clear.
class OnTopNote
{
public:
    // The note is shown and activated at once, so a dialog opened afterwards has to take the
    // activation from a window that carries the same stay-on-top hint.
    OnTopNote()
    {
        m_note.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_note.resize(200, 200);
        m_note.show();
        m_note.activateWindow();
    }
    QWidget *widget() { return &m_note; }

private:
    QWidget m_note;
};

// Points the documents folder at a folder of the test's own.
class DialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_documents.isValid());
        // A null result means the variable was not set at all, which TearDown tells apart from a
        // value that is set but empty.
        m_oldDocuments = qgetenv("XDG_DOCUMENTS_DIR");
        qputenv("XDG_DOCUMENTS_DIR", m_documents.path().toUtf8());
        // The remembered folder outlives a single test. It is cleared before and after, or a
        // chooser could start where an earlier test left off instead of in m_documents.
        pv::ForgetFileDialogFolder();
    }
    void TearDown() override
    {
        if (m_oldDocuments.isNull())
            qunsetenv("XDG_DOCUMENTS_DIR");
        else
            qputenv("XDG_DOCUMENTS_DIR", m_oldDocuments);
        pv::ForgetFileDialogFolder();
    }

    QTemporaryDir m_documents;
    QByteArray m_oldDocuments;
};

// Meant to be called from a WhenModal callback, while the dialog is still open. Once it has closed
// it can no longer be the active window.
void ExpectAboveNotesWithFocus(QDialog &dialog)
{
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(QApplication::activeWindow(), &dialog);
}

TEST(FileDialogSize, ShowsTheColumnsAndFitsTheScreen)
{
    // The expected size is 860x540, limited to nine tenths of the available area and rounded down:
    // 800x576 gives 720 and 518.4, so 720x518. At 1024x740 the limits are 921 and 666, so the full
    // size fits. The offset of 24 plays no part.
    const struct {
        QRect available;
        QSize expected;
    } cases[] = {
        {QRect(0, 0, 1920, 1050), QSize(860, 540)},
        {QRect(0, 0, 1024, 740), QSize(860, 540)},
        {QRect(0, 24, 800, 576), QSize(720, 518)},
        {QRect(0, 0, 640, 480), QSize(576, 432)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pv::FileDialogSize(c.available), c.expected) << c.available.width() << "x" << c.available.height();
}

TEST_F(DialogsTest, FileChooserOpensAboveTheNotesInTheDocumentsAtItsSize)
{
    OnTopNote note;
    bool seen = false;
    // The callback is registered first because ChooseOpenFiles does not return until its dialog
    // has closed. It accepts nothing, hence the empty result, and the seen flag shows that these
    // checks ran.
    WhenModal([&](QDialog &dialog) {
        seen = true;
        auto *chooser = qobject_cast<QFileDialog *>(&dialog);
        ASSERT_NE(chooser, nullptr);
        ExpectAboveNotesWithFocus(dialog);
        // Canonical paths are compared so that a temporary folder reached through a symbolic link
        // still matches.
        EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(m_documents.path()).canonicalPath());
        EXPECT_EQ(chooser->viewMode(), QFileDialog::Detail);
        const QSize wanted = pv::FileDialogSize(dialog.screen()->availableGeometry());
        EXPECT_GE(dialog.width(), wanted.width());
        EXPECT_GE(dialog.height(), wanted.height());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open"));
    });
    EXPECT_TRUE(pv::ChooseOpenFiles(note.widget(), QStringLiteral("Open"), QStringLiteral("All files (*)")).isEmpty());
    EXPECT_TRUE(seen);
}

TEST_F(DialogsTest, NextChooserStartsInTheLastFolderUsed)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString file = other.filePath(QStringLiteral("picked.wav"));
    {
        // The inner block closes the file before the chooser opens, so the accepted name refers to
        // a file that exists on disk.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    WhenModal([&](QDialog &dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(&dialog);
        ASSERT_NE(chooser, nullptr);
        // Typed, as a user would: the dialog's list loads its folder later.
        auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // A full path in the name field picks a file outside the documents folder, so the rounds
        // below can tell the two start folders apart.
        name->setText(file);
        dialog.accept(); // QFileDialog::accept, which checks the file
    });
    EXPECT_EQ(pv::ChooseOpenFile(nullptr, QStringLiteral("Open Sound File"), QStringLiteral("WAV files (*.wav)")),
              file);

    // A cancelled chooser leaves the remembered folder alone.
    for (int round = 0; round < 2; ++round) {
        // Empty in each round, so a callback that never ran would fail the comparison. The second
        // round shows that the cancel in the first one did not change the folder.
        QString shownIn;
        WhenModal([&](QDialog &dialog) {
            if (auto *chooser = qobject_cast<QFileDialog *>(&dialog))
                shownIn = chooser->directory().canonicalPath();
        });
        EXPECT_TRUE(pv::ChooseFolder(nullptr, QStringLiteral("Select Folder")).isEmpty());
        EXPECT_EQ(shownIn, QDir(other.path()).canonicalPath()) << "round " << round;
    }

    // A folder that went away: back to the documents.
    ASSERT_TRUE(other.remove());
    EXPECT_EQ(QDir(pv::FileDialogStartFolder()).canonicalPath(), QDir(m_documents.path()).canonicalPath());
}

TEST_F(DialogsTest, QuestionsAndMessagesOpenAboveTheNotesWithTheirIcons)
{
    OnTopNote note;
    const struct {
        bool warning;
        QMessageBox::Icon icon;
    } cases[] = {{false, QMessageBox::Question}, {true, QMessageBox::Warning}};
    for (const auto &c : cases) {
        WhenModal([&](QDialog &dialog) {
            auto *box = qobject_cast<QMessageBox *>(&dialog);
            ASSERT_NE(box, nullptr);
            ExpectAboveNotesWithFocus(dialog);
            EXPECT_EQ(box->icon(), c.icon);
            // Plain text keeps the <b> in the question below as literal characters instead of
            // formatting.
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            // Clicking Yes ends the modal call, and AskYesNo then returns true whichever icon was
            // asked for.
            box->button(QMessageBox::Yes)->click();
        });
        EXPECT_TRUE(pv::AskYesNo(note.widget(), QStringLiteral("Delete <b>a</b>?"), c.warning));
    }

    bool shown = false;
    WhenModal([&](QDialog &dialog) {
        shown = true;
        ExpectAboveNotesWithFocus(dialog);
    });
    pv::ShowMessage(note.widget(), QMessageBox::Critical, QStringLiteral("Cannot create file"));
    EXPECT_TRUE(shown);
}

} // namespace
