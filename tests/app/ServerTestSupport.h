/*
 * Gives a loopback test a real main form with its receiving server up, and a way to hold one raw
 * conversation with it. SetUp switches the network on through the form's settings and keeps the
 * port the system chose; Exchange sends to that port from a second thread while this one runs
 * events. Error messages and balloon texts collect in lists the test can read afterwards.
 */
#pragma once
// The main form with its receiving server listening on 127.0.0.2 (any free
// port), for the loopback tests.
#include "NetTestSupport.h"
#include "ShellTestSupport.h"

#include "net/ReceivingServer.h"

#include <QDir>

#include <memory>

namespace pv::test {

class ReceivingServerTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ClearDocuments();
        form = std::make_unique<TfrmStickerMain>();
        form->ErrorBox = [this](const QString &message) { errors << message; };
        form->Network().BalloonShown = [this](const QString &text) { balloons << text; };
        TSettingsRec s = form->Settings;
        s.NetworkEnabled = true;
        s.IncomingConnections = true;
        s.AllowAttachments = true;
        s.ListenAddress = QStringLiteral("127.0.0.2");
        s.DefaultPort = 0; // any free port
        form->ApplySettings(s);
        // When this fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(form->Network().IdTCPServer && form->Network().IdTCPServer->IsListening());
        port = form->Network().IdTCPServer->Port();
    }

    void TearDown() override
    {
        // The form, and the server with it, goes before the folder is emptied and before the base
        // class removes the store.
        form.reset();
        ClearDocuments();
        ShellTest::TearDown();
    }

    static void ClearDocuments()
    {
        QDir folder(DocumentsDataFolder);
        for (const QFileInfo &entry : folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (entry.isDir())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }

    // One raw conversation; waits for `replyLines` replies and then for the
    // server to finish with the connection.
    QByteArray Exchange(const QByteArray &bytes, int replyLines = 5)
    {
        // Copied so that the client thread reads no member of the fixture.
        const quint16 p = port;
        const QByteArray replies =
            RunBeside<QByteArray>([p, bytes, replyLines] { return RawExchange(QStringLiteral("127.0.0.2"), p, bytes, replyLines); });
        // The last reply can arrive before the server has dropped the connection, so tests would
        // otherwise look at the folder or the lists too early.
        WaitUntil([this] { return form->Network().IdTCPServer->ActiveConnections() == 0; });
        return replies;
    }

    QStringList DocumentEntries(const QString &sub = QString()) const
    {
        return QDir(DocumentsDataFolder + sub).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                                        QDir::Name);
    }

    std::unique_ptr<TfrmStickerMain> form;
    quint16 port = 0;
    QStringList errors;
    QStringList balloons;
};


} // namespace pv::test
