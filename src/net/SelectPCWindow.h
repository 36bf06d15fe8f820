#pragma once
// The computer browser (TfrmSelectPC, "Select computer"): lists the
// computers that announce themselves on the local network, from the cache
// network.res, and walks the network again on "Refresh" or when the cache is
// missing or older than 15 days. The walk runs on a TStickerThread; the window
// polls the cache file every 500 ms for the walk's result, and also hears
// from the walk when it ends, so a walk that found nothing (or could not run)
// ends visibly instead of leaving the busy cursor behind.
#include "net/AddressBookWindow.h"
#include "net/ComputerBrowser.h"

#include <QDateTime>
#include <QDialog>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class TGradientLabel;

namespace pv {

struct SelectPCContext
{
    // The cache file; empty when there is no folder for it (found computers
    // are then listed without being kept).
    QString CachePath;
    // The computer has a network; empty = ask the system.
    std::function<bool()> NetworkPresent;
    // Where the walk looks; empty = the Avahi daemon.
    TStickerThread::DiscoveryFactory Discovery;
    int BrowseMilliseconds = pv::BrowseMilliseconds;
};

// network.res in CommonDataFolder, the system's network and Avahi.
SelectPCContext DefaultSelectPCContext();

} // namespace pv

class TfrmSelectPC : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectPC(const pv::SelectPCContext &context, QWidget *parent = nullptr);
    ~TfrmSelectPC() override;

    // Shows the window modally; the selected row's computer name (host) and
    // note after "OK", else nothing (no row, an empty name, or cancelled).
    static std::optional<pv::PickedComputer> PickComputer(const pv::SelectPCContext &context,
                                                          QWidget *parent = nullptr);
    // The selected row as a pick; nothing without a row or with an empty name.
    std::optional<pv::PickedComputer> SelectedComputer() const;

    // A walk started by this window has not reported back yet.
    bool WalkRunning() const { return m_walking; }

    QWidget *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    TGradientLabel *GradientLabel1 = nullptr;
    QFrame *Bevel1 = nullptr;
    QTreeWidget *ListView = nullptr;
    // Says why the list is empty or old (our addition to the layout).
    QLabel *lblStatus = nullptr;
    QPushButton *btnRefresh = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QTimer *Timer1 = nullptr;

    void btnRefreshClick();
    void Timer1Timer();
    // Fills the list from the cache file.
    void LoadList();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void ListViewDblClick();
    void WalkEnded(const pv::EnumResult &result);
    void FillRows(const QList<pv::TComputerRow> &rows);
    void EndBusy();
    void SetStatus(const QString &text);
    QDateTime CacheTime() const;

    pv::SelectPCContext m_context;
    // Last-write time of the cache when it was last looked at (invalid: no file).
    QDateTime m_fileTime;
    // Only the newest walk's report counts.
    int m_walk = 0;
    bool m_walking = false;
    bool m_shown = false;
};
