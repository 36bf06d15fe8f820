#pragma once
// The about box: version, copyright, the home page and support links and the
// running system, placed next to the tray icon.
#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class TGradientLabel;
class TLinkLabel;
class TVersionInfo;

class TfrmAbout : public QDialog
{
    Q_OBJECT

public:
    // Builds the box and places it. Closing the box destroys it.
    explicit TfrmAbout(QWidget *parent = nullptr);
    ~TfrmAbout() override;

    // The version line and the copyright of `info`; empty strings leave the
    // version line without numbers and the copyright line empty.
    void ShowVersion(const TVersionInfo &info);

    QLabel *Image1 = nullptr;       // the banner on the left; sets the box's height
    QLabel *Image2 = nullptr;       // the title picture
    QLabel *IcoImage = nullptr;     // the application icon
    QLabel *lblVersion = nullptr;   // "Version 1.0 (Build 0.0)"
    QLabel *lblCopyright = nullptr;
    QLabel *Label1 = nullptr;       // "For the latest updates ..."
    TLinkLabel *LinkLabel1 = nullptr; // the home page
    QLabel *Label2 = nullptr;       // "Questions? Comments? ..."
    TLinkLabel *LinkLabel2 = nullptr; // "Email: " + the support address
    TGradientLabel *RzSeparator1 = nullptr;
    QLabel *OS = nullptr;           // OsDescription()
    QPushButton *Button1 = nullptr; // "OK"

    void LinkLabel1Click();
    void LinkLabel2Click();
    void Button1Click();

private:
    void FormCreate();
    void LayOutControls();
};

// Brings the about box `open` holds to the front, or creates and shows one
// (modeless) and keeps it there.
TfrmAbout *ShowAboutBox(QPointer<TfrmAbout> &open);

namespace pv {

// "Version 1.2.3" from the product version (the project's version, which
// "sticker --version" prints too); an empty line when there is none.
QString AboutVersionText(const QString &productVersion);

struct AboutBoxPlacement {
    QRect screen;     // full geometry of the screen the tray icon is on
    QRect workArea;   // that screen without its panels; empty = the whole screen
    QRect trayIcon;   // the tray icon's geometry; empty when unknown
    bool managerOpen = false;
    QSize box;        // the about box's size
};

// Where the about box's top-left corner goes. Centred on the screen when the
// tray icon's place is unknown or implausible (less than 10 pixels high, off
// the screen) or the manager window is open. Otherwise the box sits against
// the icon on the side away from the screen edge the icon's panel is on
// (the nearest edge; ties go bottom, right, top, left), centred on the icon
// along that edge and kept inside the work area.
QPoint AboutBoxPosition(const AboutBoxPlacement &placement);

// Where the about box learns the tray icon's geometry and whether the manager
// window is open. Unset (or set to an empty function), it looks for a shown
// QSystemTrayIcon among the top-level windows' children and for a shown
// top-level window named "frmManager".
void SetAboutBoxTrayGeometrySource(std::function<QRect()> source);
void SetAboutBoxManagerOpenQuery(std::function<bool()> query);

} // namespace pv
